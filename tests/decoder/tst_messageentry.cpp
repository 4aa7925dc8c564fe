/*
 * Checks the text rules for typed or decoded message parts: turning cut letters into digits, the
 * shape a text needs for a given box, splitting at blanks, and finding the numeric box for an
 * entry. Boxes count from 0 in pairs, the raw box of a part before its numeric one, so part 1 has
 * 0 and 1, part 2 has 2 and 3, and part 3 has 4 and 5. The tests share no state and can run in any
 * order.
 */
#include "decoder/messageentry.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrasat;

class TestMessageEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalise_data();
    void normalise();
    void normaliseKeepsLength_data();
    void normaliseKeepsLength();
    void shape_data();
    void shape();
    void split_data();
    void split();
    void entryBox_data();
    void entryBox();
};

// The letters A U V E B D N T stand for 1 2 3 5 7 8 9 0 in either case; 4 and 6 have no letter.
// Everything else is only upper-cased, so "a te5" gives "1 055" while the x of "A x 4" becomes X.
void TestMessageEntry::normalise_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("lower case letter") << u"a"_s << u"1"_s;
    QTest::newRow("part 1") << u"A 2 41"_s << u"1 2 41"_s;
    QTest::newRow("mixed case cut numbers") << u"a te5"_s << u"1 055"_s;
    QTest::newRow("no cut number, upper-cased") << u"A x 4"_s << u"1 X 4"_s;
    QTest::newRow("part 2") << u"U 3AA TTA"_s << u"2 311 001"_s;
    QTest::newRow("part 3") << u"V EBANDT 4A"_s << u"3 571980 41"_s;
    QTest::newRow("all cut numbers") << u"auvebdnt"_s << u"12357890"_s;
    QTest::newRow("digits and blanks stay") << u"1 4 6  "_s << u"1 4 6  "_s;
    QTest::newRow("other letters stay upper") << u"qzxk"_s << u"QZXK"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestMessageEntry::normalise()
{
    QFETCH(QString, raw);
    QFETCH(QString, normalised);
    QCOMPARE(NormaliseCutNumbers(raw), normalised);
}

void TestMessageEntry::normaliseKeepsLength_data()
{
    QTest::addColumn<QString>("raw");
    // Characters whose full upper case is longer, or that are not letters.
    QTest::newRow("sharp s") << u"ß ß"_s;
    // Converting the whole string with QString::toUpper would make two letters, FI, of this single
    // character and shift the positions that the shape rules rely on.
    QTest::newRow("ligature") << u"ﬁ"_s;
    QTest::newRow("dotless and dotted i") << u"ıi"_s;
    QTest::newRow("surrogate pair") << u"A 😀 1"_s;
    // Built from a QChar because half of a surrogate pair is not valid text for a literal.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    QTest::newRow("control characters") << u"\t\r\n"_s;
}

void TestMessageEntry::normaliseKeepsLength()
{
    QFETCH(QString, raw);
    QCOMPARE(NormaliseCutNumbers(raw).size(), raw.size());
}

// Part 1 takes 5 to 7 characters. Part 2 takes exactly 9 with blanks as the 2nd and 6th, part 3
// exactly 11 with blanks as the 2nd and 9th. The first character must fit the box: A, U or V in
// the raw boxes, 1, 2 or 3 in the numeric ones. Positions in the row names count from 1.
void TestMessageEntry::shape_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("raw 1: five") << 0 << u"A 2 4"_s << true;
    QTest::newRow("raw 1: lower case first") << 0 << u"a te5"_s << true;
    QTest::newRow("raw 1: seven") << 0 << u"A 12 34"_s << true;
    QTest::newRow("raw 1: four") << 0 << u"A 12"_s << false;
    QTest::newRow("raw 1: eight") << 0 << u"A 123 45"_s << false;
    QTest::newRow("raw 1: digit first") << 0 << u"1 2 41"_s << false;
    QTest::newRow("num 1: no blanks needed") << 1 << u"1234567"_s << true;
    // Five blanks have a permitted length, so it is the first character that rules them out.
    QTest::newRow("num 1: blanks only") << 1 << u"     "_s << false;
    QTest::newRow("num 1: empty") << 1 << QString() << false;
    QTest::newRow("raw 2") << 2 << u"U 3AA TTA"_s << true;
    QTest::newRow("raw 2: second blank at 5") << 2 << u"U 3A 1234"_s << false;
    QTest::newRow("num 2") << 3 << u"2 311 001"_s << true;
    QTest::newRow("num 2: any other characters") << 3 << u"2 x?y z z"_s << true;
    QTest::newRow("num 2: eight") << 3 << u"2 31 001"_s << false;
    QTest::newRow("num 2: tab is no blank") << 3 << u"2\t311 001"_s << false;
    QTest::newRow("raw 3") << 4 << u"V EBANDT 4A"_s << true;
    QTest::newRow("raw 3: wrong part letter") << 4 << u"U EBANDT 4A"_s << false;
    QTest::newRow("num 3") << 5 << u"3 571980 41"_s << true;
    QTest::newRow("num 3: twelve") << 5 << u"3 571980 410"_s << false;
    QTest::newRow("num 3: blank at 8") << 5 << u"3 57198 041"_s << false;
}

void TestMessageEntry::shape()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(HasShape(box, text), valid);
}

void TestMessageEntry::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("three fields") << u"1 2 41"_s << QStringList{u"1"_s, u"2"_s, u"41"_s};
    QTest::newRow("no blank") << u"12345"_s << QStringList{u"12345"_s};
    QTest::newRow("two blanks, empty field") << u"1  2"_s << QStringList{u"1"_s, {}, u"2"_s};
    QTest::newRow("leading and trailing") << u" 1 "_s << QStringList{QString(), u"1"_s, QString()};
    // Every blank separates two fields, so three blanks give four empty ones.
    QTest::newRow("blanks only") << u"   "_s << QStringList{{}, {}, {}, {}};
}

void TestMessageEntry::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitMessageFields(text), fields);
}

// Only the numeric boxes 1, 3 and 5 can come back, chosen by the first digit and then held to the
// same shape as in shape_data: "1 24" has four characters and gets no box.
void TestMessageEntry::entryBox_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("box"); // -1: never written

    QTest::newRow("part 1") << u"1 2 41"_s << 1;
    QTest::newRow("part 1, four characters") << u"1 24"_s << -1;
    QTest::newRow("part 1, letters kept") << u"1 x 4"_s << 1;
    QTest::newRow("part 2") << u"2 311 001"_s << 3;
    QTest::newRow("part 2, blank at 5") << u"2 31 1001"_s << -1;
    QTest::newRow("part 3") << u"3 571980 41"_s << 5;
    QTest::newRow("part 3, twelve") << u"3 571980 410"_s << -1;
    QTest::newRow("other first character") << u"4 1 1"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestMessageEntry::entryBox()
{
    QFETCH(QString, entry);
    QFETCH(int, box);
    // Box numbers start at 0, so -1 can safely stand for an empty optional.
    QCOMPARE(NumericBoxForEntry(entry).value_or(-1), box);
}

QTEST_APPLESS_MAIN(TestMessageEntry)
#include "tst_messageentry.moc"
