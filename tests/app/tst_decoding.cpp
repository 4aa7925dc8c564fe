/*
 * Types message texts into the main window's boxes and checks the display boxes and the diagram
 * that result. The test decoded runs over the rows of decoded_data; several other tests enter a
 * complete text first, then a missing, broken or different one, and check what stays. Each test
 * and each row has its own window, made by init and dropped by cleanup. Input goes through Type,
 * and results are read from DisplayBox and DiagramImage.
 */
#include "app/mainwindow.h"
#include "forms/formbuilder.h"
#include "forms/picturebox.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrasat;

using Texts = QMap<int, QString>; // Text2 index -> text

namespace {

// Status pairs entry i of its arguments with entry i of these lists, so their order is part of
// every expected status row.
const QList<int> ErrorBoxes{27, 24, 21, 22, 23};     // EPS, COM, CDMS, ADCS, PAYLOAD
const QList<int> OnOffBoxes{18, 14, 15, 16, 17, 19}; // COM, BEACON, CDMS, ADCS, PAYLOAD, ADS

// Takes at most 5 error texts and 6 on/off texts, because each position is used as an index into
// the box lists.
Texts Status(const QStringList &errors, const QStringList &onOff)
{
    Texts texts;
    for (int i = 0; i < errors.size(); ++i)
        texts[ErrorBoxes[i]] = errors[i];
    for (int i = 0; i < onOff.size(); ++i)
        texts[OnOffBoxes[i]] = onOff[i];
    return texts;
}

QStringList Repeat(const QString &text, int count)
{
    return QStringList(count, text);
}

// A point inside each face, clear of its label, and a vertex no other face shares.
struct FaceProbe
{
    const char *name;
    QPoint inside;
    QPoint vertex;
};
// The order is that of the six digits in a solar text: diagram uses Probes[i] for digit i, and
// index 4 is -Z.
constexpr FaceProbe Probes[] = {
    {"-X", {65, 170}, {60, 120}},   {"+X", {150, 75}, {160, 80}},  {"-Y", {65, 70}, {60, 80}},
    {"+Y", {150, 170}, {160, 120}}, {"-Z", {80, 181}, {110, 190}}, {"+Z", {80, 20}, {110, 10}},
};

} // namespace

class TestDecoding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void decoded_data();
    void decoded();
    void missingFieldsLeaveStatusBoxes();
    void invalidTextLeavesDisplays();
    void decimalComma();
    void diagram();
    void faceWithoutDigitKeepsItsDrawing();

private:
    void Type(int box, const QString &text);
    QImage DiagramImage() const;

    std::unique_ptr<MainWindow> m_window;
};

void TestDecoding::init()
{
    m_window = std::make_unique<MainWindow>();
}

// decimalComma changes the default locale for the whole process; without the reset, later tests
// would inherit the decimal comma.
void TestDecoding::cleanup()
{
    m_window.reset();
    QLocale::setDefault(QLocale::c());
}

// Sends one key click per character, so the box passes through every prefix of the text. The keys
// add to what is already there, which is why tests clear a box before typing into it again.
void TestDecoding::Type(int box, const QString &text)
{
    QTest::keyClicks(m_window->MessageEdit(box), text);
}

// grab renders the widget even though these tests never show the window.
QImage TestDecoding::DiagramImage() const
{
    return m_window->Diagram()->grab().toImage();
}

void TestDecoding::decoded_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Texts>("expected");

    const QString E = u"ERROR"_s;
    const QString N = u"no errors"_s;
    const QString ON = u"ON"_s;
    const QString OFF = u"OFF"_s;

    // Octal 37 is binary 11111, one set bit for each of the five error boxes; octal 77 is 111111,
    // one for each of the six on/off boxes.
    QTest::newRow("all set") << 1 << u"1 37 77"_s << Status(Repeat(E, 5), Repeat(ON, 6));
    QTest::newRow("all clear") << 1 << u"1 0 0"_s << Status(Repeat(N, 5), Repeat(OFF, 6));
    // Octal 2 sets only the second bit from the right, so the second error box (24) shows ERROR.
    // Octal 41 is 100001, which turns on the first and the last on/off box.
    QTest::newRow("1 2 41") << 1 << u"1 2 41"_s
                            << Status({N, E, N, N, N}, {ON, OFF, OFF, OFF, OFF, ON});
    QTest::newRow("no octal bytes") << 1 << u"1 8 9"_s << Status(Repeat(N, 5), Repeat(OFF, 6));
    // Octal 400 is 256, one more than a byte holds, and is expected to show the same as 0.
    QTest::newRow("above 255") << 1 << u"1 400 0"_s << Status(Repeat(N, 5), Repeat(OFF, 6));
    // The raw box is decoded last, so clear flags end as "OK".
    QTest::newRow("raw box A 2 41")
        << 0 << u"A 2 41"_s
        << Status({u"OK"_s, E, u"OK"_s, u"OK"_s, u"OK"_s}, {ON, OFF, OFF, OFF, OFF, ON});
    // Invalid raw box, valid copy: only the numeric box was decoded.
    QTest::newRow("raw box with digit")
        << 0 << u"1 2 41"_s << Status({N, E, N, N, N}, {ON, OFF, OFF, OFF, OFF, ON});
    // The expected volts fit byte × 5 / 256: octal 377 is 255, which gives 4.98.
    QTest::newRow("battery full") << 3 << u"2 377 000"_s << Texts{{11, u"4.98"_s}, {12, u"0.00"_s}};
    // Letters stand for digits, A for 1 and T for 0: 3AA is octal 311, or 201, and 201 × 5 / 256
    // rounds to 3.93.
    QTest::newRow("battery from raw box")
        << 2 << u"U 3AA TTA"_s << Texts{{11, u"3.93"_s}, {12, u"0.02"_s}};
    // Digit d stands for the range d × 125 to (d + 1) × 125, and the six digits go to boxes 0, 2,
    // 3, 4, 5 and 1 in that order. The expected temperatures fit 4 × value - 128: octal 40 is 32,
    // which gives 0.0.
    QTest::newRow("solar 012345") << 5 << u"3 012345 40"_s
                                  << Texts{{13, u"0.0"_s},        {0, u"0 ... 125"_s},
                                           {2, u"125 ... 250"_s}, {3, u"250 ... 375"_s},
                                           {4, u"375 ... 500"_s}, {5, u"500 ... 625"_s},
                                           {1, u"625 ... 750"_s}};
    // E, B, A and T read as 5, 7, 1 and 0 and give ranges; N and D give no octal digit, so boxes 4
    // and 5 stay empty.
    QTest::newRow("solar from raw box")
        << 4 << u"V EBANDT 4A"_s
        << Texts{{13, u"4.0"_s},        {0, u"625 ... 750"_s}, {2, u"875 ... 1000"_s},
                 {3, u"125 ... 250"_s}, {4, QString()},        {5, QString()},
                 {1, u"0 ... 125"_s}};
    QTest::newRow("solar 777777") << 5 << u"3 777777 77"_s
                                  << Texts{{13, u"124.0"_s},
                                           {0, u"875 ... 1000"_s},
                                           {1, u"875 ... 1000"_s}};
    // Levels go by character position, so the blank after 12 falls on the third face and box 3 is
    // empty. The temperature fits the third field instead: 456 is octal for 302, too large for a
    // byte, and as 0 it gives -128.0.
    QTest::newRow("solar by position")
        << 5 << u"3 12 456 70"_s << Texts{{13, u"-128.0"_s}, {3, QString()}};
}

void TestDecoding::decoded()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(Texts, expected);
    Type(box, text);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(m_window->DisplayBox(it.key())->text(), it.value());
    // Written by nothing, ever.
    for (int unused : {20, 25, 26})
        QCOMPARE(m_window->DisplayBox(unused)->text(), QString());
}

void TestDecoding::missingFieldsLeaveStatusBoxes()
{
    Type(1, u"1 0 0"_s);
    const Texts before = Status(Repeat(u"no errors"_s, 5), Repeat(u"OFF"_s, 6));

    // No field 1 and no field 2: every status box keeps its text.
    m_window->MessageEdit(1)->clear();
    // No prefix of this text contains a blank, so no second field turns up while it is being
    // typed.
    Type(1, u"12345"_s);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(m_window->DisplayBox(it.key())->text(), it.value());

    // Field 1 only: the error boxes are decoded, the on/off boxes kept.
    m_window->MessageEdit(1)->clear();
    // Octal 377 has all eight bits set, hence ERROR in all five boxes, while OFF is left from the
    // text typed at the start.
    Type(1, u"1 377"_s);
    for (int box : ErrorBoxes)
        QCOMPARE(m_window->DisplayBox(box)->text(), u"ERROR"_s);
    for (int box : OnOffBoxes)
        QCOMPARE(m_window->DisplayBox(box)->text(), u"OFF"_s);
}

void TestDecoding::invalidTextLeavesDisplays()
{
    Type(3, u"2 377 000"_s);
    Type(5, u"3 012345 40"_s);
    // Taken after the complete solar text; the comparison at the end covers the whole image, not
    // just the probe points.
    const QImage drawn = DiagramImage();
    QTest::keyClick(m_window->MessageEdit(3), Qt::Key_Backspace);
    m_window->MessageEdit(5)->clear();
    QCOMPARE(m_window->DisplayBox(11)->text(), u"4.98"_s);
    QCOMPARE(m_window->DisplayBox(0)->text(), u"0 ... 125"_s);
    QCOMPARE(DiagramImage(), drawn);
}

void TestDecoding::decimalComma()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The window from init was built under the earlier default locale; this one has the German
    // locale from its construction on.
    m_window = std::make_unique<MainWindow>();
    Type(3, u"2 377 000"_s);
    QCOMPARE(m_window->DisplayBox(11)->text(), u"4,98"_s);
    Type(5, u"3 012345 40"_s);
    QCOMPARE(m_window->DisplayBox(13)->text(), u"0,0"_s);
    m_window->MessageEdit(5)->clear();
    Type(5, u"3 012345 00"_s);
    QCOMPARE(m_window->DisplayBox(13)->text(), u"-128,0"_s);
}

void TestDecoding::diagram()
{
    const QColor back = ToQColor(PanelColor);
    QImage image = DiagramImage();
    for (const FaceProbe &probe : Probes)
        QCOMPARE(image.pixelColor(probe.inside), back);

    Type(5, u"3 012345 40"_s);
    image = DiagramImage();
    // Digits 0 .. 5 on -X, +X, -Y, +Y, -Z, +Z; marks white below 4, black from 4.
    const int shades[] = {0, 50, 100, 150, 200, 250};
    // A digit d gives red and green of 50 × d and no blue: 3 gives 150 and a white mark, 4 gives
    // 200, past the limit of 192, and a black one.
    for (int i = 0; i < 6; ++i) {
        const FaceProbe &probe = Probes[i];
        QCOMPARE(image.pixelColor(probe.inside), QColor(shades[i], shades[i], 0));
        QCOMPARE(image.pixelColor(probe.vertex),
                 shades[i] < 192 ? QColor(Qt::white) : QColor(Qt::black));
    }

    // 6 .. 9 are all yellow with black marks; 0 then 7 leaves no white mark.
    m_window->MessageEdit(5)->clear();
    Type(5, u"3 789666 40"_s);
    image = DiagramImage();
    for (const FaceProbe &probe : Probes) {
        QCOMPARE(image.pixelColor(probe.inside), QColor(255, 255, 0));
        QCOMPARE(image.pixelColor(probe.vertex), QColor(Qt::black));
    }
    // This area around the -X face held white marks for digit 0 in the first drawing, so every
    // pixel is searched for leftovers.
    const QImage minusX = image.copy(QRect(60, 110, 51, 71));
    for (int y = 0; y < minusX.height(); ++y)
        for (int x = 0; x < minusX.width(); ++x)
            QVERIFY(minusX.pixelColor(x, y) != QColor(Qt::white));
}

void TestDecoding::faceWithoutDigitKeepsItsDrawing()
{
    Type(5, u"3 000000 40"_s);
    m_window->MessageEdit(5)->clear();
    // The x takes the place of the fifth digit, which belongs to -Z: its display box goes empty,
    // but its face still shows the black and white of digit 0.
    Type(5, u"3 7777x7 77"_s);
    const QImage image = DiagramImage();
    QCOMPARE(m_window->DisplayBox(5)->text(), QString());
    QCOMPARE(image.pixelColor(Probes[4].inside), QColor(Qt::black));   // -Z kept
    QCOMPARE(image.pixelColor(Probes[4].vertex), QColor(Qt::white));   // old mark kept
    QCOMPARE(image.pixelColor(Probes[0].inside), QColor(255, 255, 0)); // others drawn
}

QTEST_MAIN(TestDecoding)
#include "tst_decoding.moc"
