/*
 * Types, pastes and sets text in the message boxes of a real MainWindow and checks the texts and
 * background colours that result. Boxes 0, 2 and 4 take raw text, and the window writes its digit
 * form into the box after each one (1, 3 and 5); nothing is copied back. init() builds a new
 * window before each test function and each data row, so no text or colour passes from one to the
 * next. typing() runs the table of typed inputs, and the other functions cover nested handling,
 * skipped updates, deletion, pasting and the call sign in box 6.
 */
#include "app/mainwindow.h"
#include "decoder/messageentry.h"
#include "forms/formbuilder.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrasat;

// Box states as one letter per Text1 box 0 .. 5: G valid (light green),
// R invalid (light red), W white, - the system's colour (never set).
class TestMessageHandling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void numericHandlingRunsInsideRawBox();
    void sameNormalisedTextSkipsNumericBox();
    void emptyingOnePartLeavesOthers();
    void pasteIsHandledLikeTyping();
    void callSignIsPutBack();

private:
    QString Colours() const;
    QStringList Texts() const;

    std::unique_ptr<MainWindow> m_window;
};

void TestMessageHandling::init()
{
    m_window = std::make_unique<MainWindow>();
}

void TestMessageHandling::cleanup()
{
    // Whatever happened, the call sign box shows the call sign and keeps its colour.
    QCOMPARE(m_window->MessageEdit(6)->text(), u"QQ0ZZ/1"_s);
    // Reached only when the comparison above holds: a failing QCOMPARE returns at once, and the
    // old window then lasts until init() assigns the next one.
    m_window.reset();
}

// White needs a second test, because an untouched box may have white as its system colour: W also
// asks for a Base brush set on the box, and without one the box counts as -. A ? stands for a set
// colour outside the scheme and matches no expected string.
QString TestMessageHandling::Colours() const
{
    QString out;
    for (int i = 0; i < 6; ++i) {
        const QLineEdit *box = m_window->MessageEdit(i);
        const OleColor colour = BackColor(box);
        if (colour == ValidColor)
            out += u'G';
        else if (colour == InvalidColor)
            out += u'R';
        else if (colour == WhiteColor &&
                 box->palette().isBrushSet(QPalette::Active, QPalette::Base))
            out += u'W';
        else if (!box->palette().isBrushSet(QPalette::Active, QPalette::Base))
            out += u'-';
        else
            out += u'?';
    }
    return out;
}

QStringList TestMessageHandling::Texts() const
{
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << m_window->MessageEdit(i)->text();
    return out;
}

void TestMessageHandling::typing_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("colours");

    const QString e;
    // One character is too short for either box, so both turn red, yet the digit form is already
    // written.
    QTest::newRow("a") << 0 << u"a"_s << 0 << QStringList{u"a"_s, u"1"_s, e, e, e, e}
                       << u"RR----"_s;
    QTest::newRow("A 2 41") << 0 << u"A 2 41"_s << 0
                            << QStringList{u"A 2 41"_s, u"1 2 41"_s, e, e, e, e} << u"GG----"_s;
    // t, e and 5 give 0, 5 and 5. Lower case is converted like upper case but stays as typed in
    // the raw box.
    QTest::newRow("a te5") << 0 << u"a te5"_s << 0
                           << QStringList{u"a te5"_s, u"1 055"_s, e, e, e, e} << u"GG----"_s;
    // The same text meets two rules: the raw box refuses a digit in first place, the numeric box
    // accepts it.
    QTest::newRow("digit in raw box")
        << 0 << u"1 2 41"_s << 0 << QStringList{u"1 2 41"_s, u"1 2 41"_s, e, e, e, e}
        << u"RG----"_s;
    // x gives no digit; it is copied as a capital X, and both boxes still accept the text.
    QTest::newRow("A x 4") << 0 << u"A x 4"_s << 0
                           << QStringList{u"A x 4"_s, u"1 X 4"_s, e, e, e, e} << u"GG----"_s;
    QTest::newRow("A 12, too short")
        << 0 << u"A 12"_s << 0 << QStringList{u"A 12"_s, u"1 12"_s, e, e, e, e} << u"RR----"_s;
    // The raw box holds seven characters, so y is lost before the copy is made.
    QTest::newRow("eighth character")
        << 0 << u"A 2 41xy"_s << 0 << QStringList{u"A 2 41x"_s, u"1 2 41X"_s, e, e, e, e}
        << u"GG----"_s;
    QTest::newRow("deleting the last character")
        << 0 << u"a"_s << 1 << QStringList{e, e, e, e, e, e} << u"WW----"_s;
    QTest::newRow("1234567 in numeric box")
        << 1 << u"1234567"_s << 0 << QStringList{e, u"1234567"_s, e, e, e, e} << u"WG----"_s;
    // Five characters are enough in other rows, but blanks alone are not valid. Red instead of
    // white shows that blanks do not count as an empty box.
    QTest::newRow("five blanks") << 1 << u"     "_s << 0 << QStringList{e, u"     "_s, e, e, e, e}
                                 << u"WR----"_s;
    QTest::newRow("U 3AA TTA") << 2 << u"U 3AA TTA"_s << 0
                               << QStringList{e, e, u"U 3AA TTA"_s, u"2 311 001"_s, e, e}
                               << u"W-GG--"_s;
    // Nine characters like the valid row above, but the second blank is in fifth place instead of
    // sixth.
    QTest::newRow("U 3A 1234, blank at 5")
        << 2 << u"U 3A 1234"_s << 0 << QStringList{e, e, u"U 3A 1234"_s, u"2 31 1234"_s, e, e}
        << u"W-RR--"_s;
    QTest::newRow("typing into Text1(3)")
        << 3 << u"2 311 001"_s << 0 << QStringList{e, e, e, u"2 311 001"_s, e, e} << u"W--G--"_s;
    QTest::newRow("V EBANDT 4A") << 4 << u"V EBANDT 4A"_s << 0
                                 << QStringList{e, e, e, e, u"V EBANDT 4A"_s, u"3 571980 41"_s}
                                 << u"W---GG"_s;
    QTest::newRow("emptying Text1(4)")
        << 4 << u"V EBANDT 4A"_s << 11 << QStringList{e, e, e, e, e, e} << u"W---WW"_s;
    // One more than the eleven characters of the valid rows. The numeric box keeps the twelfth and
    // turns red, where the raw box would cut it off.
    QTest::newRow("twelve characters in Text1(5)")
        << 5 << u"3 571980 410"_s << 0 << QStringList{e, e, e, e, e, u"3 571980 410"_s}
        << u"W----R"_s;
}

void TestMessageHandling::typing()
{
    QFETCH(int, box);
    QFETCH(QString, keys);
    QFETCH(int, backspaces);
    QFETCH(QStringList, texts);
    QFETCH(QString, colours);

    QLineEdit *edit = m_window->MessageEdit(box);
    QTest::keyClicks(edit, keys);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);

    QCOMPARE(this->Texts(), texts);
    QCOMPARE(this->Colours(), colours);
}

void TestMessageHandling::numericHandlingRunsInsideRawBox()
{
    // While the numeric box's own handling has just ended, the raw box has
    // its new text but not yet its new colour: the numeric box ran nested,
    // before the raw box was tested.
    QLineEdit *raw = m_window->MessageEdit(4);
    QLineEdit *numeric = m_window->MessageEdit(5);
    QList<std::pair<QString, OleColor>> seen;
    // Ten characters are one too few, so the raw box is red when the last key arrives. That red is
    // what the slot below must still see.
    QTest::keyClicks(raw, u"V EBANDT 4"_s);
    // Qt calls slots in the order they were connected, so this one runs after any that the window
    // attached to the signal when it was built.
    connect(numeric, &QLineEdit::textChanged, this, [&] {
        seen.append({raw->text(), BackColor(raw)});
        QCOMPARE(BackColor(numeric), ValidColor);
    });
    QTest::keyClicks(raw, u"A"_s);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].first, u"V EBANDT 4A"_s);
    QCOMPARE(seen[0].second, InvalidColor);
    QCOMPARE(BackColor(raw), ValidColor);
}

void TestMessageHandling::sameNormalisedTextSkipsNumericBox()
{
    QLineEdit *raw = m_window->MessageEdit(0);
    QLineEdit *numeric = m_window->MessageEdit(1);
    QTest::keyClicks(raw, u"a te5"_s);
    // Only the case of the first letter changes: the copy stays «1 055».
    QSignalSpy numericChanges(numeric, &QLineEdit::textChanged);
    QSignalSpy rawChanges(raw, &QLineEdit::textChanged);
    // Typing over a selection replaces it in one change, so the raw box reports 1 change and not a
    // deletion plus an insertion.
    raw->setSelection(0, 1);
    QTest::keyClicks(raw, u"A"_s);
    QCOMPARE(raw->text(), u"A te5"_s);
    QCOMPARE(rawChanges.size(), 1);
    QCOMPARE(numericChanges.size(), 0);
    QCOMPARE(m_window->MessageFields(), (QStringList{u"1"_s, u"055"_s}));
    QCOMPARE(Colours(), u"GG----"_s);
}

void TestMessageHandling::emptyingOnePartLeavesOthers()
{
    QTest::keyClicks(m_window->MessageEdit(0), u"A 2 41"_s);
    QTest::keyClicks(m_window->MessageEdit(2), u"U 3AA TTA"_s);
    // Too short, so box 5 turns red, while box 4 keeps the system's colour.
    QTest::keyClicks(m_window->MessageEdit(5), u"3 0"_s);
    QCOMPARE(Colours(), u"GGGG-R"_s);
    m_window->MessageEdit(2)->selectAll();
    QTest::keyClick(m_window->MessageEdit(2), Qt::Key_Delete);
    QCOMPARE(Colours(), u"GGWW-R"_s);
}

void TestMessageHandling::pasteIsHandledLikeTyping()
{
    QApplication::clipboard()->setText(u"v ebandt 4a and more"_s);
    QLineEdit *raw = m_window->MessageEdit(4);
    QTest::keyClick(raw, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(raw->text(), u"v ebandt 4a"_s); // cut at the box's maximum length
    QCOMPARE(m_window->MessageEdit(5)->text(), u"3 571980 41"_s);
    QCOMPARE(Colours(), u"W---GG"_s);
}

void TestMessageHandling::callSignIsPutBack()
{
    QLineEdit *callSign = m_window->MessageEdit(6);
    // Read from the box instead of written down here, since the test only asks that the colour
    // stays as it was.
    const OleColor start = BackColor(callSign);
    callSign->setText(u"XX1XX"_s); // runs its own handling, which puts it back
    QCOMPARE(callSign->text(), u"QQ0ZZ/1"_s);
    QCOMPARE(BackColor(callSign), start);
    QCOMPARE(Colours(), u"W-----"_s);
}

QTEST_MAIN(TestMessageHandling)
#include "tst_messagehandling.moc"
