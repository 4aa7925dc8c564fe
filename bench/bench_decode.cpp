// The command-line decoder's work: a log of a million entries decoded into
// CSV records (written to a device that drops them), against a plain
// chunked read of the same file in the same run. Target: at least a quarter
// of the plain read's speed.

#include "cli/recordwriter.h"
#include "plainread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

using namespace veltrasat;
using namespace veltrasat::bench;

namespace {

constexpr qint64 EntryCount = 1'000'000;

// Takes every byte and keeps none.
class NullDevice : public QIODevice
{
public:
    NullDevice() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override { return length; }
};

// Copies as a log keeps them: a time stamp, the call sign, then the three
// parts, with random values and now and then a part miscopied.
QByteArray Copy(std::mt19937 &random, int number)
{
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    char text[160];
    const int length = std::snprintf(
        text, sizeof text,
        "2024-05-%02d %02d:%02d:%02d UTC, pass %d\r\nQQ0ZZ/1\r\n1 %o %o, 2 %o %o\r\n3 "
        "%d%d%d%d%d%d %o\r\n",
        pick(28) + 1, pick(24), pick(60), pick(60), number / 20, pick(32), pick(64), pick(256),
        pick(256), pick(10), pick(10), pick(10), pick(10), pick(10), pick(10), pick(256));
    QByteArray copy(text, length);
    if (pick(50) == 0)
        copy.replace("2 ", "2 x"); // no longer the shape of part 2
    return copy;
}

const QString &LogPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString path = dir.filePath(QStringLiteral("million.log"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the benchmark log");
        std::mt19937 random(11);
        QByteArray chunk;
        for (int copy = 0; copy < EntryCount / 3 + 1; ++copy) {
            chunk += Copy(random, copy);
            if (chunk.size() >= PlainChunkBytes) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
        return path;
    }();
    return path;
}

// What a script that reads the log as text does before any decoding: every
// line into a string. Not the target's baseline; it shows where the
// decoding stands against reading the text at all.
qint64 TextLineRead(const QString &path)
{
    QFile file(path);
    OpenForReading(file);
    QTextStream stream(&file);
    qint64 lines = 0;
    QString line;
    while (stream.readLineInto(&line))
        ++lines;
    benchmark::DoNotOptimize(line.data());
    return lines;
}

qint64 Decode(const QString &path, RecordFormat format)
{
    QFile file(path);
    OpenForReading(file);
    NullDevice sink;
    RecordWriter writer(sink, format);
    const LogStreamResult result = WriteLogRecords(file, path, writer);
    writer.Flush();
    return result.entryCount;
}

void BM_PlainRead(benchmark::State &state)
{
    const QString &path = LogPath();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += PlainRead(path);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodeIn(benchmark::State &state, RecordFormat format)
{
    const QString &path = LogPath();
    qint64 entries = 0;
    for (auto _ : state)
        entries += Decode(path, format);
    state.counters["entries_per_s"] =
        benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
}

void BM_DecodeToCsv(benchmark::State &state)
{
    DecodeIn(state, RecordFormat::Csv);
}
BENCHMARK(BM_DecodeToCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeToJson(benchmark::State &state)
{
    DecodeIn(state, RecordFormat::JsonLines);
}
BENCHMARK(BM_DecodeToJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The plain read, the decoding and the text line read in turns, so that a
// busy machine slows them alike. "ratio" is the decoding's speed over the
// plain read's (target: at least 0.25); "ratio_to_text_lines" over reading
// the lines as text.
void BM_CsvOverPlainRead(benchmark::State &state)
{
    const QString &path = LogPath();
    qint64 plainNs = 0;
    qint64 decodeNs = 0;
    qint64 linesNs = 0;
    qint64 entries = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PlainRead(path);
        plainNs += timer.nsecsElapsed();
        timer.restart();
        entries += Decode(path, RecordFormat::Csv);
        decodeNs += timer.nsecsElapsed();
        timer.restart();
        TextLineRead(path);
        linesNs += timer.nsecsElapsed();
    }
    const double bytes = double(QFile(path).size()) * double(state.iterations());
    state.counters["plain_GBps"] = bytes / double(plainNs);
    state.counters["decode_GBps"] = bytes / double(decodeNs);
    state.counters["entries_per_s"] = double(entries) / (double(decodeNs) * 1e-9);
    state.counters["ratio"] = double(plainNs) / double(decodeNs);
    state.counters["ratio_to_text_lines"] = double(linesNs) / double(decodeNs);
}
BENCHMARK(BM_CsvOverPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
