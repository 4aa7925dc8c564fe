// The records hold what the window shows: each entry of the golden log is
// written into its numeric box, as stepping onto it does, and every display
// box is held against the record's values.

#include "app/mainwindow.h"
#include "cli/recordwriter.h"
#include "csvreader.h"
#include "decoder/messageentry.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// Display boxes (Text2 index) and the columns that hold their values.
struct FlagBox
{
    int box;
    const char *column;
    const char *setText;
    // Expected for "false". An empty value picks this text too, but check() then ignores it.
    const char *clearText;
};
// A box listed neither here nor in the two tables below is not compared, such as 20 or 25.
constexpr FlagBox FlagBoxes[] = {
    {27, "eps_error", "ERROR", "no errors"},
    {24, "com_error", "ERROR", "no errors"},
    {21, "cdms_error", "ERROR", "no errors"},
    {22, "adcs_error", "ERROR", "no errors"},
    {23, "payload_error", "ERROR", "no errors"},
    {18, "com_on", "ON", "OFF"},
    {14, "beacon_on", "ON", "OFF"},
    {15, "cdms_on", "ON", "OFF"},
    {16, "adcs_on", "ON", "OFF"},
    {17, "payload_on", "ON", "OFF"},
    {19, "ads_on", "ON", "OFF"},
};
// These boxes show the column's text digit for digit, so 0.10 in the record must not appear as
// 0.1.
constexpr std::pair<int, const char *> NumberBoxes[] = {
    {11, "battery1_v"}, {12, "battery2_v"}, {13, "battery1_temp_c"}};
// The box numbers don't follow the order of the faces: plus_z is box 1. Each name gets _min_ma and
// _max_ma added to find its two columns.
constexpr std::pair<int, const char *> RangeBoxes[] = {
    {0, "minus_x"}, {2, "plus_x"}, {3, "minus_y"}, {4, "plus_y"}, {5, "minus_z"}, {1, "plus_z"}};

QHash<QString, QString> CsvRecord(const DecodedRecord &record)
{
    RecordEncoder encoder(RecordFormat::Csv);
    QByteArray bytes;
    encoder.AppendHeader(bytes);
    encoder.AppendRecord(record, bytes);
    const QList<QStringList> rows = test::ParseCsv(bytes).value_or(QList<QStringList>());
    QHash<QString, QString> cells;
    // Unless there are exactly two rows the loop never starts, and the empty result fails the
    // check in entries(). value(i) gives an empty text where the record's row is short.
    for (qsizetype i = 0; rows.size() == 2 && i < rows[0].size(); ++i)
        cells.insert(rows[0][i], rows[1].value(i));
    return cells;
}

} // namespace

class TestWindowAgreement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entries_data();
    void entries();
};

void TestWindowAgreement::entries_data()
{
    QTest::addColumn<QString>("entry");
    QFile log(QStringLiteral(VELTRASAT_CLI_DATA "/golden.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    StreamLogEntries(log, [](qint64, QStringView entry) {
        // The row keeps its own copies of the name and the text, as the view is only passed in for
        // the call.
        QTest::newRow(entry.toUtf8().constData()) << entry.toString();
    });
}

void TestWindowAgreement::entries()
{
    QFETCH(QString, entry);
    const QHash<QString, QString> record = CsvRecord(DecodeLogEntry(u"golden.log", 1, entry));
    // Without this, an empty record would read as no values at all, and boxes left untouched would
    // pass.
    QVERIFY(!record.isEmpty());

    // A new window for each entry, so that nothing shown by an earlier one ends up in `before`.
    MainWindow window;
    QHash<int, QString> before;
    for (int box = 0; box <= 27; ++box) {
        if (QLineEdit *display = window.DisplayBox(box))
            before.insert(box, display->text());
    }
    // An entry that belongs to no box sets nothing, so the boxes keep their first texts.
    if (const std::optional<int> box = NumericBoxForEntry(entry))
        window.MessageEdit(*box)->setText(entry);

    // An empty value is a box that shows none: left as it was, or emptied.
    const auto check = [&](int box, const QString &value, const QString &text) {
        // The box is used without a null check, so the tables may name only boxes that exist. A
        // failed comparison leaves just this lambda, and the remaining boxes are still compared.
        const QString shown = window.DisplayBox(box)->text();
        if (value.isEmpty())
            QVERIFY2(shown == before.value(box) || shown.isEmpty(), qPrintable(shown));
        else
            QCOMPARE(shown, text);
    };
    for (const FlagBox &flag : FlagBoxes) {
        const QString value = record.value(QString::fromLatin1(flag.column));
        check(flag.box, value,
              QString::fromLatin1(value == u"true"_s ? flag.setText : flag.clearText));
    }
    for (const auto &[box, column] : NumberBoxes) {
        const QString value = record.value(QString::fromLatin1(column));
        check(box, value, value);
    }
    for (const auto &[box, face] : RangeBoxes) {
        const QString min = record.value(QString::fromLatin1(face) + u"_min_ma"_s);
        const QString max = record.value(QString::fromLatin1(face) + u"_max_ma"_s);
        // check() decides by the lower end alone whether there is a value, so both ends must be
        // present or absent together.
        QCOMPARE(min.isEmpty(), max.isEmpty());
        check(box, min, min + u" ... "_s + max);
    }
}

// The window is made of widgets, which need the application object this macro creates.
QTEST_MAIN(TestWindowAgreement)
#include "tst_windowagreement.moc"
