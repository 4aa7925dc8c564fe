/*
 * Checks how the three telemetry parts are decoded, once as display updates (DecodeStatusPart,
 * DecodeBatteryPart, DecodeSolarPart) and once as plain values (DecodeStatusValues and its
 * companions). Field 0 is the part number, and the fields after it are octal bytes or, in part 3,
 * a group of digits read by position. Throughout, a field that is present but unreadable counts as
 * 0, while a missing one yields no box or no value. BoxesOf and FacesOf turn an update into lists
 * of pairs that QCOMPARE can compare, so the order of boxes and faces is tested too.
 */
#include "decoder/telemetry.h"

#include "decoder/messageentry.h"

#include <QTest>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

using Boxes = QList<std::pair<int, QString>>;      // Text2 index, text
using Faces = QList<std::pair<QString, OleColor>>; // face label, fill

// Text2 boxes of the status frame in decoding order.
constexpr int ErrorBoxes[] = {27, 24, 21, 22, 23};     // EPS COM CDMS ADCS PAYLOAD
// The place in the list is the number of the bit in field 2, as the place in ErrorBoxes is for
// field 1. Field 2 of 41 octal is 33, bits 0 and 5, which switches on boxes 18 and 19.
constexpr int OnOffBoxes[] = {18, 14, 15, 16, 17, 19}; // COM BEACON CDMS ADCS PAYLOAD ADS

QStringList Fields(const QString &text)
{
    // Empty parts are kept so that later fields hold their index: "1  1" gives "1", "" and "1",
    // with the last one still field 2.
    return text.split(u' ', Qt::KeepEmptyParts);
}

Boxes BoxesOf(const DisplayUpdate &update)
{
    Boxes boxes;
    for (const auto &box : update.boxes)
        boxes.append({box.index, box.text});
    return boxes;
}

Faces FacesOf(const DisplayUpdate &update)
{
    Faces faces;
    // The face is stored by its label, which keeps the expected rows readable.
    for (const auto &face : update.faces)
        faces.append({FaceName(face.face).toString(), face.color});
    return faces;
}

} // namespace

class TestTelemetry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseOctalByte_data();
    void parseOctalByte();
    void lightRangeText_data();
    void lightRangeText();
    void statusPart_data();
    void statusPart();
    void batteryPart_data();
    void batteryPart();
    void solarPart_data();
    void solarPart();
    void telemetryFields_data();
    void telemetryFields();
    void statusValues_data();
    void statusValues();
    void batteryValuesRoundAsShown();
    void batteryValuesOfMissingFields();
    void solarValues_data();
    void solarValues();
};

// A field is valid only if it consists of the digits 0 to 7 and is at most 377 octal, which is
// 255; leading zeros do no harm, and 41 is 4 * 8 + 1 = 33. Anything else gives 0, so the result
// alone cannot tell a bad field from a real zero.
void TestTelemetry::parseOctalByte_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("byte");

    QTest::newRow("empty") << u""_s << 0;
    QTest::newRow("0") << u"0"_s << 0;
    QTest::newRow("000") << u"000"_s << 0;
    QTest::newRow("7") << u"7"_s << 7;
    QTest::newRow("017 leading zero") << u"017"_s << 15;
    QTest::newRow("41") << u"41"_s << 33;
    QTest::newRow("377 largest") << u"377"_s << 255;
    QTest::newRow("0377 zero before largest") << u"0377"_s << 255;
    // 400 octal is 256, the first value that no longer fits. It must become 0 by the range rule,
    // not by wrapping round.
    QTest::newRow("400 above a byte") << u"400"_s << 0;
    QTest::newRow("456 above a byte") << u"456"_s << 0;
    QTest::newRow("12345 long") << u"12345"_s << 0;
    QTest::newRow("8") << u"8"_s << 0;
    QTest::newRow("9") << u"9"_s << 0;
    QTest::newRow("18 digit 8 last") << u"18"_s << 0;
    QTest::newRow("letter") << u"A"_s << 0;
    QTest::newRow("letter after digits") << u"12x"_s << 0;
    QTest::newRow("minus") << u"-1"_s << 0;
    QTest::newRow("plus") << u"+1"_s << 0;
    QTest::newRow("point") << u"1.0"_s << 0;
    QTest::newRow("blank") << u" "_s << 0;
    QTest::newRow("blank before") << u" 7"_s << 0;
    QTest::newRow("blank after") << u"7 "_s << 0;
    // Unicode classes this character as a decimal digit with the value 1, so a parser built on
    // QChar::digitValue would accept it. Only ASCII digits may count.
    QTest::newRow("arabic-indic digit") << u"\u0661"_s << 0;
}

void TestTelemetry::parseOctalByte()
{
    QFETCH(QString, field);
    QFETCH(int, byte);
    QCOMPARE(int(ParseOctalByte(field)), byte);
}

// Digit d stands for the range from d * 125 to (d + 1) * 125, so 7 gives 875 to 1000. Anything but
// a single digit from 0 to 7 has no range and gives an empty text.
void TestTelemetry::lightRangeText_data()
{
    QTest::addColumn<QString>("digit");
    QTest::addColumn<QString>("range");

    QTest::newRow("0") << u"0"_s << u"0 ... 125"_s;
    QTest::newRow("1") << u"1"_s << u"125 ... 250"_s;
    QTest::newRow("2") << u"2"_s << u"250 ... 375"_s;
    QTest::newRow("3") << u"3"_s << u"375 ... 500"_s;
    QTest::newRow("4") << u"4"_s << u"500 ... 625"_s;
    QTest::newRow("5") << u"5"_s << u"625 ... 750"_s;
    QTest::newRow("6") << u"6"_s << u"750 ... 875"_s;
    QTest::newRow("7") << u"7"_s << u"875 ... 1000"_s;
    QTest::newRow("8") << u"8"_s << QString();
    QTest::newRow("9") << u"9"_s << QString();
    QTest::newRow("letter") << u"x"_s << QString();
    QTest::newRow("blank") << u" "_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two digits") << u"00"_s << QString();
}

void TestTelemetry::lightRangeText()
{
    QFETCH(QString, digit);
    QFETCH(QString, range);
    QCOMPARE(LightRangeText(digit), range);
}

void TestTelemetry::statusPart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clearText");
    // One character a box in decoding order: E set, c clear, - not listed.
    QTest::addColumn<QString>("errors");
    // 1 on, 0 off, - not listed.
    QTest::addColumn<QString>("onOff");

    const QString noErrors = u"no errors"_s;
    QTest::newRow("all set") << u"1 37 77"_s << noErrors << u"EEEEE"_s << u"111111"_s;
    QTest::newRow("all clear") << u"1 0 0"_s << noErrors << u"ccccc"_s << u"000000"_s;
    QTest::newRow("COM error, COM and ADS on")
        << u"1 2 41"_s << noErrors << u"cEccc"_s << u"100001"_s;
    QTest::newRow("clear text from the raw box")
        << u"1 2 41"_s << u"OK"_s << u"cEccc"_s << u"100001"_s;
    // Neither field is octal, so both count as 0 and every box is still written, as clear or OFF.
    QTest::newRow("digits 8 and 9") << u"1 8 9"_s << noErrors << u"ccccc"_s << u"000000"_s;
    QTest::newRow("above a byte") << u"1 400 0"_s << noErrors << u"ccccc"_s << u"000000"_s;
    // 340 octal sets only bits 5 to 7 and 300 octal only bits 6 and 7, which lie above the last
    // box of their field.
    QTest::newRow("high bits not shown") << u"1 340 300"_s << noErrors << u"ccccc"_s << u"000000"_s;
    QTest::newRow("each bit alone") << u"1 1 2"_s << noErrors << u"Ecccc"_s << u"010000"_s;
    QTest::newRow("highest shown bits") << u"1 20 40"_s << noErrors << u"ccccE"_s << u"000001"_s;
    QTest::newRow("fields after 2 ignored")
        << u"1 1 1 77"_s << noErrors << u"Ecccc"_s << u"100000"_s;
    QTest::newRow("empty field 1") << u"1  1"_s << noErrors << u"ccccc"_s << u"100000"_s;
    // Without a blank the whole text is field 0. The boxes are then left out of the update
    // altogether, which is not the same as clear or OFF.
    QTest::newRow("no blank: both fields missing")
        << u"12345"_s << noErrors << u"-----"_s << u"------"_s;
    QTest::newRow("field 2 missing") << u"1 377"_s << noErrors << u"EEEEE"_s << u"------"_s;
}

void TestTelemetry::statusPart()
{
    QFETCH(QString, text);
    QFETCH(QString, clearText);
    QFETCH(QString, errors);
    QFETCH(QString, onOff);

    // The expected boxes are built in decoding order, errors first, because the comparison below
    // depends on order. Each row must give five characters for errors and six for onOff, as the
    // loops index them directly.
    Boxes expected;
    for (int i = 0; i < 5; ++i) {
        if (errors[i] != u'-')
            expected.append({ErrorBoxes[i], errors[i] == u'E' ? u"ERROR"_s : clearText});
    }
    for (int i = 0; i < 6; ++i) {
        if (onOff[i] != u'-')
            expected.append({OnOffBoxes[i], onOff[i] == u'1' ? u"ON"_s : u"OFF"_s});
    }

    const DisplayUpdate update = DecodeStatusPart(Fields(text), clearText);
    QCOMPARE(BoxesOf(update), expected);
    QVERIFY(update.faces.empty());
}

// The shown value is byte * 80 / 4095 with two decimals: 311 octal is 201, and 201 * 80 / 4095 =
// 3.927 is shown as 3.93. Field 1 goes to box 11 and field 2 to box 12.
void TestTelemetry::batteryPart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Boxes>("boxes");

    // A fixed locale keeps the decimal point independent of the settings of the machine.
    const QLocale c = QLocale::c();
    QTest::newRow("full and empty")
        << u"2 377 000"_s << c << Boxes{{11, u"4.98"_s}, {12, u"0.00"_s}};
    QTest::newRow("201 and 1") << u"2 311 001"_s << c << Boxes{{11, u"3.93"_s}, {12, u"0.02"_s}};
    QTest::newRow("rounds to the hundredth")
        << u"2 100 200"_s << c << Boxes{{11, u"1.25"_s}, {12, u"2.50"_s}};
    // 118 / 4095 * 80 is 2.3053, where a divisor of 4096 would give 2.30.
    QTest::newRow("full scale is 4095")
        << u"2 166 040"_s << c << Boxes{{11, u"2.31"_s}, {12, u"0.63"_s}};
    // Unreadable fields still write 0.00, whereas the missing field of the next row leaves its box
    // out.
    QTest::newRow("no octal bytes")
        << u"2 400 8xx"_s << c << Boxes{{11, u"0.00"_s}, {12, u"0.00"_s}};
    QTest::newRow("field 2 missing") << u"2 377"_s << c << Boxes{{11, u"4.98"_s}};
    QTest::newRow("both fields missing") << u"2"_s << c << Boxes{};
    QTest::newRow("decimal comma")
        << u"2 377 000"_s << QLocale(QLocale::German) << Boxes{{11, u"4,98"_s}, {12, u"0,00"_s}};
}

void TestTelemetry::batteryPart()
{
    QFETCH(QString, text);
    QFETCH(QLocale, locale);
    QFETCH(Boxes, boxes);

    const DisplayUpdate update = DecodeBatteryPart(Fields(text), locale);
    QCOMPARE(BoxesOf(update), boxes);
    QVERIFY(update.faces.empty());
}

// The temperature is field 2 * 4 - 128, so 40 octal (32) gives 0.0 and 41 octal (33) gives 4.0.
// The six digits are characters 2 to 7 of the text, counted from 0, and belong to the faces in the
// order -X, +X, -Y, +Y, -Z, +Z, whose boxes are 0, 2, 3, 4, 5 and 1.
void TestTelemetry::solarPart_data()
{
    QTest::addColumn<QString>("fieldsText");  // what was split into the fields
    QTest::addColumn<QString>("numericText"); // text of Text1(5)
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Boxes>("boxes");
    QTest::addColumn<Faces>("faces");

    const QLocale c = QLocale::c();
    // Covers the usual case, in which the fields come from the same text as the digits. Rows where
    // the two differ, or that use another locale, are added directly.
    const auto row = [&](const char *name, const QString &text, const Boxes &boxes,
                         const Faces &faces) {
        QTest::newRow(name) << text << text << c << boxes << faces;
    };

    // Colours are OLE values with red in the lowest byte and green above it. Each of the two is 50
    // * digit: digit 1 gives 0x32, digit 5 gives 250 or 0xFA, and from 6 on the value stops at
    // 0xFF, full yellow.
    row("digits 0 to 5", u"3 012345 40"_s,
        {{13, u"0.0"_s},
         {0, u"0 ... 125"_s},
         {2, u"125 ... 250"_s},
         {3, u"250 ... 375"_s},
         {4, u"375 ... 500"_s},
         {5, u"500 ... 625"_s},
         {1, u"625 ... 750"_s}},
        {{u"-X"_s, 0x000000},
         {u"+X"_s, 0x003232},
         {u"-Y"_s, 0x006464},
         {u"+Y"_s, 0x009696},
         {u"-Z"_s, 0x00C8C8},
         {u"+Z"_s, 0x00FAFA}});
    // Digits 8 and 9 have no range, so their boxes are listed with an empty text, yet their faces
    // are still coloured.
    row("digits 8 and 9 empty their ranges, faces yellow", u"3 571980 41"_s,
        {{13, u"4.0"_s},
         {0, u"625 ... 750"_s},
         {2, u"875 ... 1000"_s},
         {3, u"125 ... 250"_s},
         {4, QString()},
         {5, QString()},
         {1, u"0 ... 125"_s}},
        {{u"-X"_s, 0x00FAFA},
         {u"+X"_s, 0x00FFFF},
         {u"-Y"_s, 0x003232},
         {u"+Y"_s, 0x00FFFF},
         {u"-Z"_s, 0x00FFFF},
         {u"+Z"_s, 0x000000}});
    // Shared by the rows in which every digit is 7. The temperature box is put in front of it
    // because it comes first in the update.
    const Boxes allTop{{0, u"875 ... 1000"_s}, {2, u"875 ... 1000"_s}, {3, u"875 ... 1000"_s},
                       {4, u"875 ... 1000"_s}, {5, u"875 ... 1000"_s}, {1, u"875 ... 1000"_s}};
    const Faces allYellow{{u"-X"_s, 0x00FFFF}, {u"+X"_s, 0x00FFFF}, {u"-Y"_s, 0x00FFFF},
                          {u"+Y"_s, 0x00FFFF}, {u"-Z"_s, 0x00FFFF}, {u"+Z"_s, 0x00FFFF}};
    row("coldest", u"3 777777 00"_s, Boxes{{13, u"-128.0"_s}} + allTop, allYellow);
    row("field 2 of 77", u"3 777777 77"_s, Boxes{{13, u"124.0"_s}} + allTop, allYellow);
    // 377 octal is 255, and 255 * 4 - 128 = 892, the highest value the formula can reach.
    row("hottest", u"3 777777 377"_s, Boxes{{13, u"892.0"_s}} + allTop, allYellow);
    // A character that is no digit empties its box like an 8 or 9 does, but its face is left out,
    // here -Z.
    row("letter among the digits", u"3 0123x5 77"_s,
        {{13, u"124.0"_s},
         {0, u"0 ... 125"_s},
         {2, u"125 ... 250"_s},
         {3, u"250 ... 375"_s},
         {4, u"375 ... 500"_s},
         {5, QString()},
         {1, u"625 ... 750"_s}},
        {{u"-X"_s, 0x000000},
         {u"+X"_s, 0x003232},
         {u"-Y"_s, 0x006464},
         {u"+Y"_s, 0x009696},
         {u"+Z"_s, 0x00FAFA}});
    // The digits are read by position, so the blank takes the place of -Y and the digits behind it
    // stay with their own faces. Split at blanks, however, field 2 is now "456", too large for a
    // byte, so the temperature comes from 0 and is -128.0 although the text ends in 70.
    row("digits by position, blank among them", u"3 12 456 70"_s,
        {{13, u"-128.0"_s},
         {0, u"125 ... 250"_s},
         {2, u"250 ... 375"_s},
         {3, QString()},
         {4, u"500 ... 625"_s},
         {5, u"625 ... 750"_s},
         {1, u"750 ... 875"_s}},
        {{u"-X"_s, 0x003232},
         {u"+X"_s, 0x006464},
         {u"+Y"_s, 0x00C8C8},
         {u"-Z"_s, 0x00FAFA},
         {u"+Z"_s, 0x00FFFF}});
    // There is no field 2 and hence no temperature box, and faces beyond the end of the text get
    // neither a box nor a colour.
    row("short text lists what it has", u"3 01"_s, {{0, u"0 ... 125"_s}, {2, u"125 ... 250"_s}},
        {{u"-X"_s, 0x000000}, {u"+X"_s, 0x003232}});

    // Tells the two sources apart: 77 octal in the fields is 63, giving 63 * 4 - 128 = 124, while
    // the sevens can only come from the numeric text.
    QTest::newRow("digits from the numeric box, temperature from the fields")
        << u"3 000000 77"_s << u"3 777777 00"_s << c << Boxes{{13, u"124.0"_s}} + allTop
        << allYellow;
    QTest::newRow("decimal comma")
        << u"3 777777 00"_s << u"3 777777 00"_s << QLocale(QLocale::German)
        << Boxes{{13, u"-128,0"_s}} + allTop << allYellow;
}

void TestTelemetry::solarPart()
{
    QFETCH(QString, fieldsText);
    QFETCH(QString, numericText);
    QFETCH(QLocale, locale);
    QFETCH(Boxes, boxes);
    QFETCH(Faces, faces);

    const DisplayUpdate update = DecodeSolarPart(Fields(fieldsText), numericText, locale);
    QCOMPARE(BoxesOf(update), boxes);
    QCOMPARE(FacesOf(update), faces);
}

void TestTelemetry::telemetryFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one field") << u"12345"_s;
    QTest::newRow("two fields") << u"1 2"_s;
    QTest::newRow("three fields") << u"3 571980 41"_s;
    QTest::newRow("more fields") << u"3 12 456 70"_s;
    QTest::newRow("empty fields") << u"1  2"_s;
    QTest::newRow("blank in front") << u" 1 2"_s;
    QTest::newRow("blank at the end") << u"1 2 "_s;
    QTest::newRow("only blanks") << u"  "_s;
}

// Cut from the text, the fields are those of the list the window makes.
void TestTelemetry::telemetryFields()
{
    QFETCH(QString, text);
    const QStringList list = SplitMessageFields(text);
    // Runs the same checks on fields cut straight from the text and on fields taken from a list
    // that is already split, as both must agree.
    for (const TelemetryFields &fields : {TelemetryFields(text), TelemetryFields(list)}) {
        for (qsizetype i = 0; i < 3; ++i) {
            const std::optional<QStringView> field = fields.At(i);
            // An empty field is present and only an index past the end has no value: "1  2" has a
            // field 1, "12345" has not. A failed QCOMPARE leaves the test, so list.at(i) below is
            // reached only with a valid index.
            QCOMPARE(field.has_value(), i < list.size());
            if (field)
                QCOMPARE(field->toString(), list.at(i));
        }
    }
}

void TestTelemetry::statusValues_data()
{
    QTest::addColumn<QString>("text");
    // One character a flag: 1 set, 0 clear, - none.
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("onOff");

    QTest::newRow("COM error, COM and ADS on") << u"1 2 41"_s << u"01000"_s << u"100001"_s;
    QTest::newRow("all set") << u"1 37 77"_s << u"11111"_s << u"111111"_s;
    // An unreadable field gives flags that are clear, not absent. Only a missing field leaves them
    // without a value.
    QTest::newRow("no octal byte: all clear") << u"1 8 400"_s << u"00000"_s << u"000000"_s;
    QTest::newRow("field 2 missing") << u"1 377"_s << u"11111"_s << u"------"_s;
    QTest::newRow("both fields missing") << u"12345"_s << u"-----"_s << u"------"_s;
}

void TestTelemetry::statusValues()
{
    QFETCH(QString, text);
    QFETCH(QString, errors);
    QFETCH(QString, onOff);
    // Writes the optional flags in the notation of the rows. It is generic because the errors and
    // the on/off flags need not have the same array type.
    const auto flags = [](const auto &values) {
        QString text;
        for (const std::optional<bool> &value : values)
            text += value ? (*value ? u'1' : u'0') : u'-';
        return text;
    };
    const StatusValues values = DecodeStatusValues(TelemetryFields(text));
    QCOMPARE(flags(values.errors), errors);
    QCOMPARE(flags(values.onOff), onOff);
}

// The hundredths are those the window shows, for every byte.
void TestTelemetry::batteryValuesRoundAsShown()
{
    // The bound is an octal literal, 255, and is included, so every possible byte is tried.
    for (int byte = 0; byte <= 0377; ++byte) {
        const QString field = QString::number(byte, 8);
        // Field 1 is a fixed 0 and the byte under test is field 2, hence index 1 in the checks
        // below.
        const BatteryValues values = DecodeBatteryValues(TelemetryFields(u"2 0 "_s + field));
        QVERIFY(values.centivolts[1].has_value());
        // Byte 201 gives "3.93", which without its point reads as 393, the expected hundredths.
        // Cutting off instead of rounding would give 392 and fail here.
        const QString shown = QString::number(byte * 80 / 4095.0, 'f', 2);
        QCOMPARE(QString::number(*values.centivolts[1] / 100.0, 'f', 2), shown);
        QCOMPARE(*values.centivolts[1], QString(shown).remove(u'.').toInt());
    }
}

void TestTelemetry::batteryValuesOfMissingFields()
{
    // The extra brackets around the expected array keep the preprocessor from taking its commas as
    // separators between macro arguments.
    QCOMPARE(DecodeBatteryValues(TelemetryFields(u"2 377"_s)).centivolts,
             (std::array<std::optional<int>, 2>{498, std::nullopt}));
    QCOMPARE(DecodeBatteryValues(TelemetryFields(u"2"_s)).centivolts,
             (std::array<std::optional<int>, 2>{}));
}

void TestTelemetry::solarValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("celsius");
    // The lower bound of each face's range, -1 for none.
    QTest::addColumn<QList<int>>("minima");

    // The digits 5, 7 and 1 start at 625, 875 and 125, 9 and 8 have no range, and 0 starts at 0.
    // Since 0 is a real lower bound, -1 marks a missing range.
    QTest::newRow("digits 8 and 9 have no range")
        << u"3 571980 41"_s << std::optional<int>(4) << QList<int>{625, 875, 125, -1, -1, 0};
    // The blank inside the digits makes "x456" field 2, not "00". It is no octal number, counts as
    // 0 and so gives -128.
    QTest::newRow("letter and blank")
        << u"3 1 x456 00"_s << std::optional<int>(-128) << QList<int>{125, -1, -1, 500, 625, 750};
    QTest::newRow("short text") << u"3 01"_s << std::optional<int>()
                                << QList<int>{0, 125, -1, -1, -1, -1};
}

void TestTelemetry::solarValues()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, celsius);
    QFETCH(QList<int>, minima);
    // The text is passed twice because the temperature is taken from the fields and the digits
    // from their places in the text.
    const SolarValues values = DecodeSolarValues(TelemetryFields(text), text);
    QCOMPARE(values.temperatureCelsius, celsius);
    // The values follow the face order of solarPart_data, so each row needs one lower bound for
    // every face.
    for (std::size_t i = 0; i < values.currents.size(); ++i) {
        const std::optional<CurrentRange> &range = values.currents[i];
        QCOMPARE(range ? range->minMilliamps : -1, minima.at(qsizetype(i)));
        if (range)
            QCOMPARE(range->maxMilliamps, range->minMilliamps + 125);
    }
}

// Runs without an application object, as the decoders under test are plain functions that need no
// event loop.
QTEST_APPLESS_MAIN(TestTelemetry)
#include "tst_telemetry.moc"
