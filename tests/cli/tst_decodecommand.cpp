// veltrasat-decode as users run it: the real program, its output parsed.

#include "csvreader.h"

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

const QString Program = QStringLiteral(VELTRASAT_DECODE_PATH);
const QString DataDir = QStringLiteral(VELTRASAT_CLI_DATA);

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Run Decode(const QStringList &arguments, const QByteArray &input = {},
           const QString &locale = u"C.UTF-8"_s)
{
    QProcess process;
    process.setWorkingDirectory(DataDir); // so the records name "golden.log"
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, locale);
    environment.insert(u"LANG"_s, locale);
    process.setProcessEnvironment(environment);
    process.start(Program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QByteArray ReadData(const QString &name)
{
    QFile file(DataDir + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QStringList> Csv(const QByteArray &bytes)
{
    return test::ParseCsv(bytes).value_or(QList<QStringList>{{u"not RFC 4180 CSV"_s}});
}

// One object per line; a line that is no object fails the comparison.
QList<QJsonObject> JsonLines(const QByteArray &bytes)
{
    QList<QJsonObject> objects;
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        objects.append(QJsonObject{{u"error"_s, u"no line end at the end"_s}});
    for (const QByteArray &line : bytes.split('\n')) {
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
    QList<QStringList> records = Csv(ReadData(u"golden.csv"_s));
    for (qsizetype i = 1; i < records.size(); ++i)
        records[i][0] = file;
    return records;
}

} // namespace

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
};

void TestDecodeCommand::golden_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << u"C.UTF-8"_s;
    QTest::newRow("German, decimal comma") << u"de_DE.UTF-8"_s;
}

// All three parts, entries without their shape, missing fields, quoting.
void TestDecodeCommand::golden()
{
    QFETCH(QString, locale);

    const Run csv = Decode({u"golden.log"_s}, {}, locale);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(Csv(csv.out), Csv(ReadData(u"golden.csv"_s)));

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
    QCOMPARE(records.last().value(u"entry"_s).toInteger(), Entries);
}

void TestDecodeCommand::unreadableFilesAreSkipped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"missing.log"_s << u"No such file or directory"_s;
    QTest::newRow("folder") << u"."_s << u"folder"_s;
}

// The message names the file and the reason; the files after it are read.
void TestDecodeCommand::unreadableFilesAreSkipped()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    const Run run = Decode({u"golden.log"_s, name, u"-"_s}, ReadData(u"golden.log"_s));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(u'\'' + name + u'\'') && run.err.contains(reason),
             qPrintable(run.err));
    QList<QStringList> expected = GoldenCsvAs(u"golden.log"_s);
    expected += GoldenCsvAs(u"-"_s).mid(1);
    QCOMPARE(Csv(run.out), expected);
}

void TestDecodeCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << u"bogus"_s;
    QTest::newRow("unknown short option") << QStringList{u"-x"_s, u"golden.log"_s} << u"x"_s;
    QTest::newRow("unknown format") << QStringList{u"--format"_s, u"xml"_s} << u"xml"_s;
    QTest::newRow("format without a value")
        << QStringList{u"golden.log"_s, u"--format"_s} << u"format"_s;
}

// Nothing is read or written; the message says what was wrong and where help is.
void TestDecodeCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Run run = Decode(arguments);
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
    QCOMPARE(version.out, QByteArray("veltrasat-decode 0.4\n"));
}

void TestDecodeCommand::outputFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.jsonl"_s);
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
    QTest::newRow("a full disk") << u"/dev/full"_s;
}

void TestDecodeCommand::outputErrors()
{
    QFETCH(QString, output);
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

    const Run run = Decode({u"golden.log"_s, log, u"-o"_s, dir.filePath(u"./pass.log"_s)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"pass.log"_s), qPrintable(run.err));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), ReadData(u"golden.log"_s));
}

QTEST_GUILESS_MAIN(TestDecodeCommand)
#include "tst_decodecommand.moc"
