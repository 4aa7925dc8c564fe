// veltrasat-decode as users run it: the real program, its output parsed.

#include "csvreader.h"
#include "support/wavfile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// Both paths are macros set by the build and must expand to string literals, or QStringLiteral
// does not compile.
const QString Program = QStringLiteral(VELTRASAT_DECODE_PATH);
const QString DataDir = QStringLiteral(VELTRASAT_CLI_DATA);

// What one run of the program left behind. The defaults stand for a run that did not start,
// crashed or took too long: no test expects -1, so such a run fails at its exit code check.
struct Run
{
    int exitCode = -1;
    // Kept as raw bytes, so that line ends and encoding can be checked exactly as written.
    QByteArray out;
    QString err;
};

// Runs the program once to its end and collects its exit code and both output streams. The input
// goes to standard input, and the default is empty input, not an open terminal. A run that cannot
// start, crashes or lasts over 60 seconds gives a default Run; leaving the function then destroys
// the QProcess, which kills a program still running.
Run Decode(const QStringList &arguments, const QByteArray &input = {},
           const QString &locale = u"C.UTF-8"_s)
{
    QProcess process;
    process.setWorkingDirectory(DataDir); // so the records name "golden.log"
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the single LC_ variables, so the locale of the machine running the
    // tests cannot leak in.
    environment.insert(u"LC_ALL"_s, locale);
    environment.insert(u"LANG"_s, locale);
    process.setProcessEnvironment(environment);
    process.start(Program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closes standard input once the pending bytes are written. Without it, a program reading to
    // the end of its input would wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// A file that cannot be opened reads as empty, so a lost golden file shows up as a failed
// comparison with the real output.
QByteArray ReadData(const QString &name)
{
    QFile file(DataDir + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Output that breaks the format becomes a single record saying so, which then appears in the
// message of the failed comparison.
QList<QStringList> Csv(const QByteArray &bytes)
{
    return test::ParseCsv(bytes).value_or(QList<QStringList>{{u"not RFC 4180 CSV"_s}});
}

// One object per line; a line that is no object fails the comparison.
QList<QJsonObject> JsonLines(const QByteArray &bytes)
{
    QList<QJsonObject> objects;
    // A missing last line end adds an object of its own, so the count and contents no longer match
    // even when each line parses.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        objects.append(QJsonObject{{u"error"_s, u"no line end at the end"_s}});
    for (const QByteArray &line : bytes.split('\n')) {
        // Splitting after the final line end leaves one empty piece: "{}\n" gives "{}" and "".
        // Blank lines elsewhere are skipped too.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        objects.append(document.isObject() ? document.object()
                                           : QJsonObject{{u"error"_s, error.errorString()}});
    }
    return objects;
}

// The golden records as read from another file name.
QList<QStringList> GoldenCsvAs(const QString &file)
{
    // Record 0 holds the column names and stays as it is; from record 1 on, the first column is
    // the file name.
    QList<QStringList> records = Csv(ReadData(u"golden.csv"_s));
    for (qsizetype i = 1; i < records.size(); ++i)
        records[i][0] = file;
    return records;
}

} // namespace

// Each test starts the program anew, so tests share nothing but the data folder. Those that create
// files use a temporary folder, and the data folder must not contain the names "missing" and
// "missing.log", which stand for things that do not exist.
class TestDecodeCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void golden_data();
    void golden();
    void standardInput_data();
    void standardInput();
    void noEntryLimit();
    void unreadableFilesAreSkipped_data();
    void unreadableFilesAreSkipped();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void outputFile();
    void outputErrors_data();
    void outputErrors();
    void outputIsNoLog();
    void recordings_data();
    void recordings();
    void textInInputOrder();
    void recordingFromStandardInput();
};

void TestDecodeCommand::golden_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << u"C.UTF-8"_s;
    // Both rows are compared with the same golden files, so a number written with a decimal comma
    // would fail here.
    QTest::newRow("German, decimal comma") << u"de_DE.UTF-8"_s;
}

// All three parts, entries without their shape, missing fields, quoting.
void TestDecodeCommand::golden()
{
    QFETCH(QString, locale);

    const Run csv = Decode({u"golden.log"_s}, {}, locale);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(Csv(csv.out), Csv(ReadData(u"golden.csv"_s)));

    // Compared as objects, so the order of keys within a line is free, but the order of lines is
    // not.
    const Run json = Decode({u"--format"_s, u"json"_s, u"golden.log"_s}, {}, locale);
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(JsonLines(json.out), JsonLines(ReadData(u"golden.jsonl"_s)));
}

void TestDecodeCommand::standardInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no file") << QStringList();
    QTest::newRow("-") << QStringList{u"-"_s};
}

void TestDecodeCommand::standardInput()
{
    // Both ways of asking for standard input must name it "-" in the file column.
    QFETCH(QStringList, arguments);
    const Run run = Decode(arguments, ReadData(u"golden.log"_s));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(Csv(run.out), GoldenCsvAs(u"-"_s));
}

void TestDecodeCommand::noEntryLimit()
{
    constexpr int Entries = 5000;
    const Run run = Decode({u"-f"_s, u"json"_s}, QByteArray("1 2 41\n").repeated(Entries));
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> records = JsonLines(run.out);
    QCOMPARE(records.size(), Entries);
    // Entries count from 1 without a gap or restart, so the number of the last one equals the
    // number of lines, 5000.
    QCOMPARE(records.last().value(u"entry"_s).toInteger(), Entries);
}

void TestDecodeCommand::unreadableFilesAreSkipped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"missing.log"_s << u"No such file or directory"_s;
    // The working directory is the data folder, so "." is a folder that exists but cannot be read
    // as a log.
    QTest::newRow("folder") << u"."_s << u"folder"_s;
}

// The message names the file and the reason; the files after it are read.
void TestDecodeCommand::unreadableFilesAreSkipped()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    // The bad name stands between two good inputs: the records of both must come out, and the exit
    // code must still be 1.
    const Run run = Decode({u"golden.log"_s, name, u"-"_s}, ReadData(u"golden.log"_s));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u'\'' + name + u'\'') && run.err.contains(reason),
             qPrintable(run.err));
    QList<QStringList> expected = GoldenCsvAs(u"golden.log"_s);
    // The column names are written once for the whole run, so the second input adds its records
    // without them.
    expected += GoldenCsvAs(u"-"_s).mid(1);
    QCOMPARE(Csv(run.out), expected);
}

void TestDecodeCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << u"bogus"_s;
    // The log named here is readable, so empty output shows that the bad option stopped the run
    // before any record was written.
    QTest::newRow("unknown short option") << QStringList{u"-x"_s, u"golden.log"_s} << u"x"_s;
    QTest::newRow("unknown format") << QStringList{u"--format"_s, u"xml"_s} << u"xml"_s;
    // The option comes last because a name after it would be taken as its value.
    QTest::newRow("format without a value")
        << QStringList{u"golden.log"_s, u"--format"_s} << u"format"_s;
}

// Nothing is read or written; the message says what was wrong and where help is.
void TestDecodeCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Run run = Decode(arguments);
    // Bad usage gives 2, which sets it apart from the 1 of a file that cannot be read or written.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message) && run.err.contains(u"--help"_s), qPrintable(run.err));
}

void TestDecodeCommand::helpAndVersion()
{
    const Run help = Decode({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    for (const char *text : {"--format", "--output", "Exit status", "2 for bad usage"})
        QVERIFY2(help.out.contains(text), text);

    const Run version = Decode({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    // The whole line is compared, so this text must change together with the program's version.
    QCOMPARE(version.out, QByteArray("veltrasat-decode 0.4\n"));
}

void TestDecodeCommand::outputFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.jsonl"_s);
    // Here the value is joined to the option with =, while other tests pass it as a separate
    // argument or use -f.
    const Run run = Decode({u"--output"_s, path, u"--format=json"_s, u"golden.log"_s});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(JsonLines(file.readAll()), JsonLines(ReadData(u"golden.jsonl"_s)));
}

void TestDecodeCommand::outputErrors_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("in a missing folder") << u"missing/out.csv"_s;
    // On Linux this device can be opened, but writing to it fails for lack of space. The error
    // therefore comes later than in the row above, where opening already fails.
    QTest::newRow("a full disk") << u"/dev/full"_s;
}

void TestDecodeCommand::outputErrors()
{
    QFETCH(QString, output);
    // The device does not exist on all platforms; without it the row would test something else.
    if (output.startsWith(u"/dev/") && !QFile::exists(output))
        QSKIP("no such device here");

    const Run run = Decode({u"-o"_s, output, u"golden.log"_s});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u"cannot write '"_s + output + u'\''), qPrintable(run.err));
}

// Writing the records over a log would empty it before it is read.
void TestDecodeCommand::outputIsNoLog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"pass.log"_s);
    QVERIFY(QFile::copy(DataDir + u"/golden.log"_s, log));

    // The output is the second input under another spelling, with "./" in its path. Comparing the
    // names as text, or looking at the first input alone, would miss the clash.
    const Run run = Decode({u"golden.log"_s, log, u"-o"_s, dir.filePath(u"./pass.log"_s)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"pass.log"_s), qPrintable(run.err));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The exit code alone is not enough: the log must also keep its contents.
    QCOMPARE(file.readAll(), ReadData(u"golden.log"_s));
}

void TestDecodeCommand::recordings_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << u"csv"_s;
    QTest::newRow("json") << u"json"_s;
}

// A recording gives a record per part heard: the call sign as part 0, the
// telemetry parts with the values of their digits, and how each was heard.
void TestDecodeCommand::recordings()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    const SimulatedRecording sent = SimulateBeacon(test::CleanBeacon());
    const QString path = dir.filePath(u"pass.wav"_s);
    QVERIFY(test::WriteWav(path, sent));

    const Run run = Decode({u"--format"_s, format, path});
    QCOMPARE(run.exitCode, 0);
    QList<QJsonObject> records;
    if (format == u"json") {
        records = JsonLines(run.out);
    } else {
        const QList<QStringList> rows = Csv(run.out);
        // Rebuilds each CSV row as an object keyed by the column names of row 0, so that one set
        // of checks serves both formats. A row that is too short leaves keys out, and the checks
        // below then find them empty.
        for (qsizetype i = 1; i < rows.size(); ++i) {
            QJsonObject record;
            for (qsizetype c = 0; c < rows[0].size() && c < rows[i].size(); ++c)
                record.insert(rows[0][c], rows[i][c]);
            records.append(record);
        }
    }

    QStringList heard;
    // CSV values are strings while JSON has numbers and truth values, so the checks go through
    // QVariant, which converts either: "25.3" and 25.3 both give 25.3. The speed must lie strictly
    // between 22.5 and 27.5.
    for (const QJsonObject &record : std::as_const(records)) {
        QCOMPARE(record[u"file"_s].toString(), path);
        QVERIFY(record[u"valid"_s].toVariant().toBool());
        for (const QString &column :
             {u"time_s"_s, u"frequency_hz"_s, u"speed_wpm"_s, u"snr_db"_s, u"confidence"_s})
            QVERIFY2(!record[column].toVariant().toString().isEmpty(), qPrintable(column));
        const int part = record[u"part"_s].toVariant().toInt();
        if (part == 0)
            QCOMPARE(record[u"text"_s].toString(), u"QQ0ZZ/1"_s);
        else
            heard << QString::number(part) + u':' + record[u"text"_s].toString();
        // The speed as sent, within its jitter.
        QVERIFY(std::abs(record[u"speed_wpm"_s].toVariant().toDouble() - 25) < 2.5);
    }
    // The call sign was left out of the heard parts, so only the telemetry parts are compared, in
    // the order sent. A part missed, doubled or misread changes the list.
    QStringList expected;
    for (const SimulatedPart &part : sent.parts)
        expected << QString::number(part.part) + u':' + QString::fromStdString(part.text);
    QCOMPARE(heard, expected);
}

// --text writes each transmission heard, in the order the files were named,
// however many are decoded at once.
void TestDecodeCommand::textInInputOrder()
{
    QTemporaryDir dir;
    // Three jobs for four files, so recordings may finish in another order than the one they were
    // named in.
    QStringList arguments{u"--text"_s, u"-j"_s, u"3"_s};
    QByteArray expected;
    for (std::uint64_t seed : {11, 12, 13, 14}) {
        const SimulatedRecording sent = SimulateBeacon(test::CleanBeacon(seed));
        const QString path = dir.filePath(u"pass%1.wav"_s.arg(seed));
        QVERIFY(test::WriteWav(path, sent));
        arguments << path;
        for (const std::string &line : sent.transmissions)
            expected += QByteArray::fromStdString(line) + '\n';
    }
    const Run run = Decode(arguments);
    QCOMPARE(run.exitCode, 0);
    // Compared byte by byte, so a heading, a file name or a different line end would fail too.
    QCOMPARE(run.out, expected);
}

// A recording piped in is told from a log by its content too.
void TestDecodeCommand::recordingFromStandardInput()
{
    QTemporaryDir dir;
    const SimulatedRecording sent = SimulateBeacon(test::CleanBeacon(21));
    const QString path = dir.filePath(u"pass.wav"_s);
    QVERIFY(test::WriteWav(path, sent));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Run run = Decode({u"--text"_s}, file.readAll());
    QCOMPARE(run.exitCode, 0);
    // The first transmission must be the whole output, so the recording made from this seed has to
    // contain just one.
    QCOMPARE(run.out, QByteArray::fromStdString(sent.transmissions.front()) + '\n');
}

// Needs no display: a QCoreApplication is enough for QProcess and the file classes.
QTEST_GUILESS_MAIN(TestDecodeCommand)
#include "tst_decodecommand.moc"
