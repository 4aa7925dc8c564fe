// veltrasat-decode: the telemetry of logs and recordings as CSV or JSON
// Lines records, or the Morse text heard in recordings.

#include "buildinfo/buildinfo.h"
#include "cli/recordwriter.h"
#include "cw/recording.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// Exit statuses, as the help text states them.
constexpr int AllRead = 0;
constexpr int SomeFailed = 1;
// Returned through UsageError, whose calls all come before the output is opened, so bad usage
// leaves an existing output file untouched.
constexpr int BadUsage = 2;

// The same name after --output stands for standard output; main compares the output name with it
// too.
const QString StandardInput = u"-"_s;

void PrintTo(std::FILE *stream, const QString &text)
{
    // The terminal's own encoding, not UTF-8 as in the records. The length is passed on, so the
    // text need not end in a null.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void Complain(const QString &message)
{
    PrintTo(stderr, QCoreApplication::applicationName() + u": "_s + message + u'\n');
}

// Returns the exit status so that main can complain and leave in one statement. The application
// name must be set before this is called.
int UsageError(const QString &message)
{
    Complain(message);
    PrintTo(stderr,
            u"Try '%1 --help' for more information.\n"_s.arg(QCoreApplication::applicationName()));
    return BadUsage;
}

QString Shown(const QString &name)
{
    return name == StandardInput ? u"standard input"_s : u"'%1'"_s.arg(name);
}

// One input, opened: a log is read from `device` as it streams; a recording
// is decoded from `recording` (a file, or standard input spooled to one).
struct Input
{
    QString name;
    QString error; // why it cannot be read; empty when it can
    // On the heap because a QFile can be neither copied nor moved, while Input is moved into
    // main's vector.
    std::unique_ptr<QFile> device;
    std::optional<QString> recording;
    // Deletes its file when destroyed, so the Input must outlive the decoding of that file.
    std::unique_ptr<QTemporaryFile> spool;
};

// Opens an input and tells a recording from a log by its content.
Input OpenInput(const QString &name)
{
    Input input{name, {}, std::make_unique<QFile>(), {}, {}};
    QFile &file = *input.device;
    if (name == StandardInput) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            input.error = u"cannot read standard input: %1"_s.arg(file.errorString());
            return input;
        }
        // A recording cannot be decoded from a pipe: it is spooled first.
        QByteArray head = file.peek(64 * 1024);
        // Peeking leaves the bytes in the device: when the probe finds no recording, the log is
        // still streamed from its first byte. The buffer lets the probe move about in the head,
        // which a pipe would not allow.
        QBuffer probe(&head);
        probe.open(QIODevice::ReadOnly);
        if (!IsRecording(probe))
            return input;
        input.spool = std::make_unique<QTemporaryFile>();
        if (!input.spool->open()) {
            input.error = u"cannot spool standard input: %1"_s.arg(input.spool->errorString());
            return input;
        }
        // The first chunk starts with the peeked bytes, so the spooled file holds the whole
        // recording. Chunks of 1 MiB keep a long recording out of memory.
        for (QByteArray chunk; !(chunk = file.read(1024 * 1024)).isEmpty();)
            input.spool->write(chunk);
        // Closing writes out what is still buffered, so that the decoder, which opens the file by
        // name, finds all of it. The file itself stays until the spool is destroyed.
        input.spool->close();
        input.recording = input.spool->fileName();
        return input;
    }
    if (QFileInfo(name).isDir()) {
        input.error = u"cannot read '%1': it is a folder"_s.arg(name);
        return input;
    }
    file.setFileName(name);
    if (!file.open(QIODevice::ReadOnly)) {
        input.error = u"cannot open '%1': %2"_s.arg(name, file.errorString());
        return input;
    }
    // A sequential file, such as a named pipe, is not probed and is taken for a log. The device
    // stays open either way, but a recording is decoded by its name.
    if (!file.isSequential() && IsRecording(file))
        input.recording = name;
    return input;
}

// Decodes the inputs' recordings on up to `jobs` threads at once, ahead of
// the output, which takes them in input order.
class RecordingJobs
{
public:
    RecordingJobs(const std::vector<Input> &inputs, int jobs) : m_results(inputs.size())
    {
        // The queue keeps each recording's input index. For a log, recording A, a log and
        // recording B it holds {1, A} and {3, B}; result slots 0 and 2 stay empty. An input that
        // failed to open has no recording and is not queued.
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i].recording)
                m_queue.push_back({i, *inputs[i].recording});
        }
        // No more threads than recordings: 8 jobs for 3 recordings start 3 threads, and logs alone
        // start none. The queue is complete before the first thread starts.
        const size_t threads = std::min<size_t>(size_t(std::max(jobs, 1)), m_queue.size());
        for (size_t t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { Work(); });
    }
    // A std::thread destroyed while joinable ends the program, so each is joined. Workers stop
    // only when the queue is used up, so leaving early still waits for the recordings left in it.
    ~RecordingJobs()
    {
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // The result of input `index`, once decoded.
    RecordingResult Take(size_t index)
    {
        std::unique_lock lock(m_mutex);
        // Each finished recording wakes the waiter, whichever it was, so the condition looks at
        // this slot alone. Call this once for an index, and only for an input with a recording:
        // otherwise the slot is never filled and the wait does not end.
        m_done.wait(lock, [&] { return m_results[index].has_value(); });
        RecordingResult result = std::move(*m_results[index]);
        // A moved-from optional still holds a value; the reset marks the slot as taken and frees
        // what is left in it.
        m_results[index].reset();
        return result;
    }

private:
    void Work()
    {
        for (;;) {
            std::pair<size_t, QString> job;
            {
                const std::lock_guard lock(m_mutex);
                // The check and the increment below share one lock, so no two workers get the same
                // job.
                if (m_next == m_queue.size())
                    return;
                job = m_queue[m_next++];
            }
            // Decoded without the lock, or the threads would run one after another and Take could
            // not fetch results already finished.
            RecordingResult result = DecodeRecording(job.second);
            const std::lock_guard lock(m_mutex);
            m_results[job.first] = std::move(result);
            m_done.notify_all();
        }
    }

    std::vector<std::pair<size_t, QString>> m_queue; // input index, file
    // The first job not yet handed out; guarded by m_mutex, as are the results.
    size_t m_next = 0;
    // One slot per input, sized once in the constructor, so an input's index is also its slot's.
    std::vector<std::optional<RecordingResult>> m_results;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
};

// A recording's parts as records, numbered in the order sent.
void WriteRecordingRecords(const RecordingResult &result, const QString &name, RecordWriter &writer)
{
    qint64 number = 0;
    // Backs the digits a record is decoded from and is reused for each part. That works because
    // the writer encodes the record before Write returns, so no view into it is needed later.
    QString numeric;
    for (const DecodedPart &part : result.parts) {
        const HeardDetails details{part.timeSeconds, part.frequencyHz, part.speedWpm, part.snrDb,
                                   part.confidence};
        writer.Write(DecodeHeardPart(name, ++number, part.part, part.text, details, numeric));
    }
}

// The text of an input for --text: a recording's transmissions as heard, a
// log's entries as they stand, one a line.
bool WriteText(const Input &input, RecordingJobs &jobs, size_t index, QIODevice &output)
{
    if (input.recording) {
        const RecordingResult result = jobs.Take(index);
        if (!result.error.isEmpty()) {
            Complain(u"cannot read %1: %2"_s.arg(Shown(input.name), result.error));
            return false;
        }
        for (const QString &line : TranscriptLines(result))
            output.write((line + u'\n').toUtf8());
        return true;
    }
    // Only the reading's worker writes to the output while the log streams.
    const LogStreamResult result =
        StreamLogEntries(*input.device, [&output](qint64, QStringView entry) {
            output.write((entry.toString() + u'\n').toUtf8());
        });
    // Entries streamed before the error are already in the output and stay there.
    if (!result.errorString.isEmpty()) {
        Complain(u"cannot read %1: %2"_s.arg(Shown(input.name), result.errorString));
        return false;
    }
    return true;
}

// Decodes one input into the writer; false, with a message, when it could
// not be read to its end.
bool WriteRecords(Input &input, RecordingJobs &jobs, size_t index, RecordWriter &writer)
{
    if (input.recording) {
        const RecordingResult result = jobs.Take(index);
        if (!result.error.isEmpty()) {
            Complain(u"cannot read %1: %2"_s.arg(Shown(input.name), result.error));
            return false;
        }
        WriteRecordingRecords(result, input.name, writer);
        return true;
    }
    // Only a failure to read is reported here. A failed output is kept by the writer, and main
    // reports it once, after its loop.
    const LogStreamResult result = WriteLogRecords(*input.device, input.name, writer);
    if (!result.errorString.isEmpty()) {
        Complain(u"cannot read %1: %2"_s.arg(Shown(input.name), result.errorString));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"veltrasat-decode"_s);
    QCoreApplication::setApplicationVersion(QString::fromUtf16(ProgramVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Decodes the telemetry of Veltrasat logs and recordings into records: one\n"
        "per log entry or per message part heard, as CSV (RFC 4180, with a header\n"
        "row) or JSON Lines. A recording (WAV, FLAC, OGG, Opus, MP3, ...) is told\n"
        "from a log by its content. Reads standard input when no file is given,\n"
        "or for '-'.\n"
        "\n"
        "Exit status: 0 when every file was read, 1 when a file could not be read\n"
        "or the output could not be written (the other files are still decoded),\n"
        "2 for bad usage."_s);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption({u"f"_s, u"format"_s},
                                          u"Record format: csv (default) or json (JSON Lines)."_s,
                                          u"format"_s, u"csv"_s);
    const QCommandLineOption outputOption(
        {u"o"_s, u"output"_s}, u"Write the records to <file> instead of standard output."_s,
        u"file"_s);
    const QCommandLineOption textOption(
        u"text"_s, u"Write the Morse text heard in recordings instead of records, one\n"
                   "transmission a line, cut numbers as letters."_s);
    const QCommandLineOption jobsOption({u"j"_s, u"jobs"_s},
                                        u"Decode up to <n> recordings at once (default: one\n"
                                        "for each processor core)."_s,
                                        u"n"_s, QString::number(QThread::idealThreadCount()));
    parser.addOption(formatOption);
    parser.addOption(outputOption);
    parser.addOption(textOption);
    parser.addOption(jobsOption);
    parser.addPositionalArgument(u"files"_s, u"Logs to decode, '-' for standard input."_s,
                                 u"[file...]"_s);

    // Unlike process(), parse() neither prints nor exits, so errors get this program's own status,
    // and help and version are handled by hand below. They come before the other checks: --help
    // with a wrong format still prints the help.
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        PrintTo(stdout, parser.helpText());
        return AllRead;
    }
    if (parser.isSet(versionOption)) {
        PrintTo(stdout, QCoreApplication::applicationName() + u' ' +
                            QCoreApplication::applicationVersion() + u'\n');
        return AllRead;
    }

    RecordFormat format;
    const QString formatName = parser.value(formatOption);
    if (formatName == u"csv")
        format = RecordFormat::Csv;
    else if (formatName == u"json")
        format = RecordFormat::JsonLines;
    else
        return UsageError(u"unknown format '%1': use csv or json"_s.arg(formatName));

    bool jobsOk = false;
    const int jobs = parser.value(jobsOption).toInt(&jobsOk);
    // Refuses '0' and '-2' by the range, and 'many' and '2.5' because toInt fails on them.
    if (!jobsOk || jobs < 1)
        return UsageError(
            u"--jobs takes a whole number from 1 up, not '%1'"_s.arg(parser.value(jobsOption)));

    QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        files.append(StandardInput);

    QFile output;
    const QString outputName = parser.value(outputOption);
    const bool toFile = parser.isSet(outputOption) && outputName != StandardInput;
    // Opening the output empties it: it must not be one of the logs.
    const QFileInfo outputInfo(outputName);
    // Compares the files rather than their spelling, so 'a.log' and './a.log' match. An output
    // that does not exist yet cannot be one of the inputs.
    if (toFile && outputInfo.exists()) {
        for (const QString &name : std::as_const(files)) {
            if (name != StandardInput && QFileInfo(name) == outputInfo)
                return UsageError(u"the output '%1' is also a log to read"_s.arg(outputName));
        }
    }
    if (toFile) {
        output.setFileName(outputName);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Complain(u"cannot write '%1': %2"_s.arg(outputName, output.errorString()));
            return SomeFailed;
        }
    } else if (!output.open(stdout, QIODevice::WriteOnly)) {
        Complain(u"cannot write standard output: %1"_s.arg(output.errorString()));
        return SomeFailed;
    }
    const QString shownOutput = toFile ? u"'%1'"_s.arg(outputName) : u"standard output"_s;

    int status = AllRead;
    std::vector<Input> inputs;
    // An input that failed keeps its place in the vector, so indexes agree between inputs and
    // results. The loops below skip it by its error.
    for (const QString &name : std::as_const(files)) {
        inputs.push_back(OpenInput(name));
        if (!inputs.back().error.isEmpty()) {
            Complain(inputs.back().error);
            status = SomeFailed;
        }
    }
    // Declared after the inputs and so destroyed before them: the workers are joined while the
    // spooled files still exist.
    RecordingJobs recordings(inputs, jobs);

    if (parser.isSet(textOption)) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i].error.isEmpty() && !WriteText(inputs[i], recordings, i, output))
                status = SomeFailed;
        }
        if (!output.flush()) {
            Complain(u"cannot write %1: %2"_s.arg(shownOutput, output.errorString()));
            return SomeFailed;
        }
        return status;
    }

    // The writer puts the CSV header into its buffer at once, so the output has a header even when
    // no input could be read.
    RecordWriter writer(output, format);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].error.isEmpty() && !WriteRecords(inputs[i], recordings, i, writer))
            status = SomeFailed;
        // Flushed after each input, failed ones included, so a finished input's records do not
        // wait for the next. Once the output fails, the remaining inputs are not written.
        if (!writer.Flush())
            break;
    }
    // The writer's buffer was emptied in the loop, which runs at least once since the file list is
    // never empty. This flush pushes out what QFile itself still holds, where a full disk may
    // first show.
    if (writer.Failed() || !output.flush()) {
        Complain(u"cannot write %1: %2"_s.arg(shownOutput, writer.Failed() ? writer.ErrorString()
                                                                           : output.errorString()));
        return SomeFailed;
    }
    return status;
}
