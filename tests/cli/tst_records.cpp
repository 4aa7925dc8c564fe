/*
 * Decodes log entries, encodes them as CSV and as JSON lines, and parses the bytes back to compare
 * the values with what went in or with fixed texts. Encode() writes a header and one record;
 * CsvRecord() and JsonRecord() turn that into a lookup by column name, or into an empty one when
 * the output is malformed, so that the comparisons fail. The last test instead streams a long log
 * into a device that refuses its writes, and expects the read to stop early.
 */
#include "cli/recordwriter.h"
#include "csvreader.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

QByteArray Encode(RecordFormat format, const DecodedRecord &record)
{
    // The header call is made for both formats. JsonRecord() accepts a single line, so for JSON
    // lines the header must add none.
    RecordEncoder encoder(format);
    QByteArray bytes;
    encoder.AppendHeader(bytes);
    encoder.AppendRecord(record, bytes);
    return bytes;
}

// The one record of a CSV output, by column name.
QHash<QString, QString> CsvRecord(const QByteArray &csv)
{
    const auto records = test::ParseCsv(csv);
    // Two rows are needed, header and record, both as wide as RecordColumns. A comma or line end
    // left unquoted in a value would add cells or rows and end here.
    if (!records || records->size() != 2 ||
        records->at(0).size() != qsizetype(RecordColumns.size()) ||
        records->at(1).size() != records->at(0).size())
        return {};
    QHash<QString, QString> cells;
    // A repeated column name would overwrite its earlier cell and leave fewer cells than columns,
    // which invalidEntryHasNoValues() catches by the size.
    for (qsizetype i = 0; i < records->at(0).size(); ++i)
        cells.insert(records->at(0).at(i), records->at(1).at(i));
    return cells;
}

QJsonObject JsonRecord(const QByteArray &line)
{
    // Line ends within a text must come out escaped: a raw one would raise the count above one.
    if (!line.endsWith('\n') || line.count('\n') != 1)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // value() on an empty object is undefined, which is neither null nor a double, so a parse
    // error can't pass for an empty column.
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// Fails on a write, as a full disk does.
class FullDevice : public QIODevice
{
public:
    FullDevice()
    {
        // The device has to be open, or write() fails before it reaches writeData(). open() clears
        // the error string, so the message is set after it.
        open(QIODevice::WriteOnly);
        setErrorString(u"No space left on device"_s);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void texts_data();
    void texts();
    void fixedDecimals_data();
    void fixedDecimals();
    void heardDetails();
    void invalidEntryHasNoValues();
    void failedWriteStopsTheRead();
};

// Qt Test runs this once, before the tests. Formatting by the German locale would turn 1234.5 into
// 1.234,5 and miss the expected texts.
void TestRecords::initTestCase()
{
    // Numbers must not follow the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestRecords::texts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << u"pass.log"_s << u"1 2 41"_s;
    QTest::newRow("empty") << u"-"_s << QString();
    QTest::newRow("comma") << u"a,b.log"_s << u"2 1,1 3"_s;
    QTest::newRow("quotation marks") << u"\"q\".log"_s << u"1 \"2 41\""_s;
    QTest::newRow("only a quotation mark") << u"x"_s << u"\""_s;
    // CR LF, a lone CR and a closing LF all have to survive in the value without ending the
    // record.
    QTest::newRow("line ends") << u"x"_s << u"1 2\r\n41\r3\n"_s;
    QTest::newRow("non-ASCII") << u"Übung.log"_s << u"3 5é1980 41"_s;
    QTest::newRow("non-ASCII and a comma") << u"x"_s << u"3 é,\"ü\""_s;
    QTest::newRow("blanks kept") << u" x "_s << u" 1 2 41 "_s;
    // One character held as two UTF-16 units; converting each unit by itself would break it.
    QTest::newRow("surrogate pair") << u"x"_s << u"1 \U0001F600 1"_s;
}

void TestRecords::texts()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    const DecodedRecord record = DecodeLogEntry(file, 7, text);

    const QHash<QString, QString> csv = CsvRecord(Encode(RecordFormat::Csv, record));
    QCOMPARE(csv.value(u"file"_s), file);
    QCOMPARE(csv.value(u"text"_s), text);
    QCOMPARE(csv.value(u"entry"_s), u"7"_s);

    const QJsonObject json = JsonRecord(Encode(RecordFormat::JsonLines, record));
    QCOMPARE(json.value(u"file"_s).toString(), file);
    QCOMPARE(json.value(u"text"_s).toString(), text);
    // toInteger() gives 0 for a string, so this also demands that JSON holds a number.
    QCOMPARE(json.value(u"entry"_s).toInteger(), 7);
}

// The voltages fit an octal count times 5/256: 377 is 255, and 255 * 5 / 256 = 4.98. The
// temperatures fit four times the octal last field less 128: 37 is 31, and 4 * 31 - 128 = -4.
void TestRecords::fixedDecimals_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("csvText");
    QTest::addColumn<double>("jsonValue");

    QTest::newRow("zero volts") << u"2 000 001"_s << u"battery1_v"_s << u"0.00"_s << 0.0;
    QTest::newRow("hundredths only") << u"2 000 001"_s << u"battery2_v"_s << u"0.02"_s << 0.02;
    QTest::newRow("tenths") << u"2 005 000"_s << u"battery1_v"_s << u"0.10"_s << 0.1;
    QTest::newRow("largest voltage") << u"2 377 000"_s << u"battery1_v"_s << u"4.98"_s << 4.98;
    QTest::newRow("coldest") << u"3 000000 00"_s << u"battery1_temp_c"_s << u"-128.0"_s << -128.0;
    QTest::newRow("just below zero")
        << u"3 000000 37"_s << u"battery1_temp_c"_s << u"-4.0"_s << -4.0;
    QTest::newRow("zero degrees") << u"3 000000 40"_s << u"battery1_temp_c"_s << u"0.0"_s << 0.0;
    // Three digits where the other temperature rows have two: no value is expected, and the 0.0
    // only fills the row, as it is not compared.
    QTest::newRow("too long for its shape")
        << u"3 000000 377"_s << u"battery1_temp_c"_s << QString() << 0.0;
    QTest::newRow("warmest in shape")
        << u"3 777777 77"_s << u"battery1_temp_c"_s << u"124.0"_s << 124.0;
}

void TestRecords::fixedDecimals()
{
    QFETCH(QString, entry);
    QFETCH(QString, column);
    QFETCH(QString, csvText);
    QFETCH(double, jsonValue);
    const DecodedRecord record = DecodeLogEntry(u"x", 1, entry);

    // The fallback "?" keeps a missing column from passing as an empty one.
    QCOMPARE(CsvRecord(Encode(RecordFormat::Csv, record)).value(column, u"?"_s), csvText);
    const QJsonValue value = JsonRecord(Encode(RecordFormat::JsonLines, record)).value(column);
    if (csvText.isEmpty()) {
        QVERIFY(value.isNull());
    } else {
        QVERIFY(value.isDouble());
        QCOMPARE(value.toDouble(), jsonValue);
    }
}

// What a recording adds fills the columns kept for it, in both formats.
void TestRecords::heardDetails()
{
    DecodedRecord record = DecodeLogEntry(u"pass.ogg", 3, u"1 2 41");
    // Each to the precision it is measured to: milliseconds, tenths of a
    // hertz, a word per minute and a decibel, thousandths of confidence.
    record.heard = HeardDetails{12.25, 1234.54, 20, -6.46, 0.8754};

    const QHash<QString, QString> csv = CsvRecord(Encode(RecordFormat::Csv, record));
    QCOMPARE(csv.value(u"time_s"_s), u"12.250"_s);
    QCOMPARE(csv.value(u"frequency_hz"_s), u"1234.5"_s);
    QCOMPARE(csv.value(u"speed_wpm"_s), u"20.0"_s);
    QCOMPARE(csv.value(u"snr_db"_s), u"-6.5"_s);
    QCOMPARE(csv.value(u"confidence"_s), u"0.875"_s);
    QCOMPARE(csv.value(u"com_error"_s), u"true"_s);

    const QJsonObject json = JsonRecord(Encode(RecordFormat::JsonLines, record));
    QCOMPARE(json.value(u"time_s"_s).toDouble(), 12.25);
    // JSON numbers are rounded like the CSV texts: 1234.54 has to read back as 1234.5.
    QCOMPARE(json.value(u"frequency_hz"_s).toDouble(), 1234.5);
    QCOMPARE(json.value(u"speed_wpm"_s).toDouble(), 20.0);
    QCOMPARE(json.value(u"snr_db"_s).toDouble(), -6.5);
    QCOMPARE(json.value(u"confidence"_s).toDouble(), 0.875);
}

// Every column is there; all values are empty, whatever the part.
void TestRecords::invalidEntryHasNoValues()
{
    // Set against 1 2 41, 2 005 000 and 3 000000 00, the first lacks a field, the second ends in a
    // digit too many and the third in one too few.
    for (const QString &entry : {u"1 2"_s, u"2 311 0011"_s, u"3 571980 4"_s}) {
        const DecodedRecord record = DecodeLogEntry(u"x", 1, entry);
        QVERIFY(!record.valid);
        const QHash<QString, QString> csv = CsvRecord(Encode(RecordFormat::Csv, record));
        const QJsonObject json = JsonRecord(Encode(RecordFormat::JsonLines, record));
        QCOMPARE(csv.size(), qsizetype(RecordColumns.size()));
        QCOMPARE(json.size(), qsizetype(RecordColumns.size()));
        QCOMPARE(csv.value(u"part"_s), entry.first(1));
        QCOMPARE(csv.value(u"valid"_s), u"false"_s);
        QCOMPARE(json.value(u"valid"_s), QJsonValue(false));
        // The first five columns are filled even here: file, entry, text, part and valid. A column
        // inserted before them would push one into this loop and fail it.
        for (std::size_t i = 5; i < RecordColumns.size(); ++i) {
            const QString column = QString::fromLatin1(RecordColumns[i]);
            QVERIFY2(csv.value(column, u"?"_s).isEmpty(), qPrintable(column));
            QVERIFY2(json.value(column).isNull(), qPrintable(column));
        }
    }
}

void TestRecords::failedWriteStopsTheRead()
{
    // More chunks than the reader reads ahead, so that it sees the failure.
    constexpr qsizetype Entries = 1'500'000;
    // Seven bytes an entry, 10.5 million in all. The buffer reads from this array without owning
    // it, so the array is declared first and outlives it.
    QByteArray log = QByteArray("1 2 41\n").repeated(Entries);
    QBuffer input(&log);
    QVERIFY(input.open(QIODevice::ReadOnly));
    FullDevice output;
    RecordWriter writer(output, RecordFormat::Csv);

    const LogStreamResult result = WriteLogRecords(input, u"x", writer);
    QVERIFY(writer.Failed());
    QVERIFY(!writer.Flush());
    QCOMPARE(writer.ErrorString(), u"No space left on device"_s);
    QVERIFY(result.cancelled);
    // Cancelling alone could come after the last entry; the lower count shows that part of the log
    // went unread.
    QVERIFY(result.entryCount < Entries);
}

// No application object is created, as the tests use no event loop or widgets.
QTEST_APPLESS_MAIN(TestRecords)
#include "tst_records.moc"
