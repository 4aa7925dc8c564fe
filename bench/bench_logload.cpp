// Loading a large log: ReadLogEntries against a plain chunked read of the
// same file, which is as fast as a load can get. The load should reach at
// least half the plain read's speed.
//
// Also: bench_logload --load FILE loads one file and prints what it found,
// for checking peak memory with /usr/bin/time -v.

#include "logfile/logreader.h"
#include "plainread.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>

using namespace veltrasat;
using namespace veltrasat::bench;

namespace {

constexpr qint64 LogBytes = 200 * 1024 * 1024;
// As many entries as the window keeps.
constexpr qsizetype LoadedEntries = 1000;

// A receiving log as a radio amateur might keep it, grown to LogBytes: time
// stamps, remarks, long dumps, quoted items, and a few hundred entries.
QByteArray LogLine(std::mt19937 &random, const QByteArray &noise, qint64 lineNumber)
{
    static const char *const Words[] = {"signal",  "fade",  "QSB",      "QRM",    "noise",
                                        "pass",    "weak",  "strong",   "copy",   "partial",
                                        "repeat",  "rotor", "preamp",   "beacon", "doppler",
                                        "antenna", "check", "elevation"};
    static const char *const Entries[] = {"1 2 41",  "2 123 456",     "3 1234567 12",
                                          "  1 7 7", "\"2 7 1 2 3\"", "1 A 3, 3 1 2 3 4 5 6 7"};
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    auto word = [&] { return QByteArray(Words[pick(std::size(Words))]); };

    if (lineNumber % 3000 == 0)
        return Entries[pick(std::size(Entries))];
    const int kind = pick(100);
    if (kind < 45) {
        char line[96];
        std::snprintf(line, sizeof line, "2024-05-%02d %02d:%02d:%02d UTC pass %d el %d az %d",
                      pick(28) + 1, pick(24), pick(60), pick(60), pick(10000), pick(91), pick(360));
        return line;
    }
    if (kind < 70) {
        QByteArray line;
        for (int i = 5 + pick(25); i > 0; --i) {
            line += word();
            line += pick(12) == 0 ? ", " : " ";
        }
        return line;
    }
    if (kind < 75) // a dump of raw samples
        return "raw " + noise.mid(pick(noise.size() - 4096), 500 + pick(3500));
    if (kind < 80)
        return '"' + word() + ", " + word() + "\", " + QByteArray::number(pick(1000)) + ", \"" +
               word() + '"';
    if (kind < 85)
        return {};
    if (kind < 95)
        return "\t  " + word() + ' ' + word();
    return "---- " + word() + " ----";
}

// The log, written once into a temporary folder that lives as long as the
// program.
const QString &LogPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString path = dir.filePath(QStringLiteral("large.log"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the benchmark log");
        std::mt19937 random(2024);
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        for (char &c : noise)
            c = "0123456789ABCDEF "[random() % 17];
        QByteArray chunk;
        qint64 written = 0;
        for (qint64 line = 1; written < LogBytes; ++line) {
            chunk += LogLine(random, noise, line);
            chunk += "\r\n";
            if (chunk.size() >= PlainChunkBytes) {
                written += file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
        return path;
    }();
    return path;
}

// Runs the plain read and `work` in turns, so that a busy machine slows both
// alike, and sets the counter "ratio": work's speed over the plain read's.
template <typename Work> void InTurnsWithPlainRead(benchmark::State &state, Work work)
{
    const QString &path = LogPath();
    qint64 plainNs = 0;
    qint64 workNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PlainRead(path);
        plainNs += timer.nsecsElapsed();
        timer.restart();
        work(path);
        workNs += timer.nsecsElapsed();
    }
    const double bytes = double(QFile(path).size()) * double(state.iterations());
    state.counters["plain_GBps"] = bytes / double(plainNs);
    state.counters["work_GBps"] = bytes / double(workNs);
    state.counters["ratio"] = double(plainNs) / double(workNs);
}

LogReadResult Load(const QString &path)
{
    QFile file(path);
    OpenForReading(file);
    return ReadLogEntries(file, LoadedEntries);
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

void BM_ReadLogEntries(benchmark::State &state)
{
    const QString &path = LogPath();
    const qint64 size = QFile(path).size();
    LogReadResult result;
    for (auto _ : state) {
        result = Load(path);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["entries"] = double(result.entryCount);
}
BENCHMARK(BM_ReadLogEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load against the plain read (target: a ratio of at least 0.5).
void BM_LoadOverPlainRead(benchmark::State &state)
{
    InTurnsWithPlainRead(state, [](const QString &path) {
        const LogReadResult result = Load(path);
        benchmark::DoNotOptimize(result);
    });
}
BENCHMARK(BM_LoadOverPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

int LoadOne(const char *fileName)
{
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", fileName);
        return 1;
    }
    const LogReadResult result = ReadLogEntries(file, LoadedEntries);
    std::printf("%lld entries, %lld kept, error \"%s\"\n", qlonglong(result.entryCount),
                qlonglong(result.entries.size()), qPrintable(result.errorString));
    for (const QString &entry : result.entries.mid(0, 3))
        std::printf("  %s\n", qPrintable(entry.left(40)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0)
        return LoadOne(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
