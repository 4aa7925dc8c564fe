// veltrasat-decode: the telemetry of logs as CSV or JSON Lines records.

#include "buildinfo/buildinfo.h"
#include "cli/recordwriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// Exit statuses, as the help text states them.
constexpr int AllRead = 0;
constexpr int SomeFailed = 1;
constexpr int BadUsage = 2;

const QString StandardInput = u"-"_s;

void PrintTo(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void Complain(const QString &message)
{
    PrintTo(stderr, QCoreApplication::applicationName() + u": "_s + message + u'\n');
}

int UsageError(const QString &message)
{
    Complain(message);
    PrintTo(stderr,
            u"Try '%1 --help' for more information.\n"_s.arg(QCoreApplication::applicationName()));
    return BadUsage;
}

// Decodes one log into the writer; false, with a message, when it could not
// be read to its end.
bool DecodeFile(const QString &name, RecordWriter &writer)
{
    QFile file;
    if (name == StandardInput) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            Complain(u"cannot read standard input: %1"_s.arg(file.errorString()));
            return false;
        }
    } else {
        if (QFileInfo(name).isDir()) {
            Complain(u"cannot read '%1': it is a folder"_s.arg(name));
            return false;
        }
        file.setFileName(name);
        if (!file.open(QIODevice::ReadOnly)) {
            Complain(u"cannot open '%1': %2"_s.arg(name, file.errorString()));
            return false;
        }
    }
    const LogStreamResult result = WriteLogRecords(file, name, writer);
    if (!result.errorString.isEmpty()) {
        Complain(u"cannot read '%1': %2"_s.arg(name == StandardInput ? u"standard input"_s : name,
                                               result.errorString));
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
        u"Decodes the telemetry entries of Veltrasat logs into records, one per\n"
        "entry: CSV (RFC 4180, with a header row) or JSON Lines. Reads standard\n"
        "input when no file is given, or for '-'.\n"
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
    parser.addOption(formatOption);
    parser.addOption(outputOption);
    parser.addPositionalArgument(u"files"_s, u"Logs to decode, '-' for standard input."_s,
                                 u"[file...]"_s);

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

    QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        files.append(StandardInput);

    QFile output;
    const QString outputName = parser.value(outputOption);
    const bool toFile = parser.isSet(outputOption) && outputName != StandardInput;
    // Opening the output empties it: it must not be one of the logs.
    const QFileInfo outputInfo(outputName);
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

    RecordWriter writer(output, format);
    int status = AllRead;
    for (const QString &name : std::as_const(files)) {
        if (!DecodeFile(name, writer))
            status = SomeFailed;
        if (!writer.Flush())
            break;
    }
    if (writer.Failed() || !output.flush()) {
        Complain(u"cannot write %1: %2"_s.arg(shownOutput, writer.Failed() ? writer.ErrorString()
                                                                           : output.errorString()));
        return SomeFailed;
    }
    return status;
}
