/*
 * Feeds logs to the item parser and to the two functions that read entries from a device, and
 * compares what comes out with lists written by hand. The parser tests split the same bytes into
 * pieces of many sizes, because a result that depends on where a piece ends is the error they look
 * for. They also compare the two parser modes, with IsLogEntry deciding which of the full list
 * EntriesOnly should return. The device tests then cover decoding, the limit on kept entries, read
 * failure, progress and cancelling. Rows come from the _data slots, and each test builds its own
 * device and log.
 */
#include "logfile/logreader.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

// As many entries as the window keeps.
constexpr int Keep = 1000;

using Item = std::pair<QByteArray, bool>; // bytes, cut
using Items = QList<Item>;

// Feeds `input` in pieces of `chunkSize` bytes (0: all at once).
Items Parse(const QByteArray &input, qsizetype chunkSize, LogItemParser::Items which)
{
    Items items;
    // A view owns no bytes, so each item is copied during the call and the list does not depend on
    // what the parser does with them later.
    const LogItemParser::Callback collect = [&items](QByteArrayView item, bool cut) {
        items.append({item.toByteArray(), cut});
    };
    LogItemParser parser(which);
    // The step is at least 1, so the loop below moves on. Empty input never enters that loop and
    // the parser sees only Finish.
    const qsizetype step = chunkSize > 0 ? chunkSize : std::max<qsizetype>(input.size(), 1);
    // The last piece may be shorter: 7 bytes in chunks of 3 arrive as 3, 3 and 1.
    for (qsizetype at = 0; at < input.size(); at += step)
        parser.Feed(QByteArrayView(input).sliced(at, std::min(step, input.size() - at)), collect);
    // An item that no comma or line end closes can only come out here, since Feed cannot know that
    // the input is over. "abc" alone depends on it.
    parser.Finish(collect);
    return items;
}

// Drops the cut flags, for comparisons that concern the bytes alone.
QByteArrayList Bytes(const Items &items)
{
    QByteArrayList bytes;
    for (const Item &item : items)
        bytes.append(item.first);
    return bytes;
}

// The same items whatever the chunks, and in EntriesOnly mode exactly the
// entries among them.
void CompareAllChunkings(const QByteArray &input, const Items &expected)
{
    // Derived from the full list so that the rows need no second expectation. Of "12 3", "2\t1",
    // "3" and "1 2" only the last is left, the one with a blank right after its part digit.
    Items expectedEntries;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(expectedEntries),
                 [](const Item &item) { return IsLogEntry(item.first); });
    // Chunk 0 and chunk input.size() both feed everything at once. The sizes between them put a
    // chunk end at each place inside the input, and empty input still gets one round.
    for (qsizetype chunk = 0; chunk <= input.size(); ++chunk) {
        const Items all = Parse(input, chunk, LogItemParser::Items::All);
        if (all != expected) {
            // QCOMPARE does not know the chunk size, so it is printed first, and only on a
            // mismatch. The bytes are compared before the flags to show which of the two differs.
            qWarning("chunks of %lld bytes", qlonglong(chunk));
            QCOMPARE(Bytes(all), Bytes(expected));
            QCOMPARE(all, expected); // the cut flags
        }
        const Items entries = Parse(input, chunk, LogItemParser::Items::EntriesOnly);
        if (entries != expectedEntries) {
            qWarning("entries only, chunks of %lld bytes", qlonglong(chunk));
            QCOMPARE(Bytes(entries), Bytes(expectedEntries));
            QCOMPARE(entries, expectedEntries);
        }
    }
}

// Entry n is "1 n" on a line of its own, after a remark that is no entry because "2024" has no
// blank after its 2. The number lets a test check order and gaps: Entries(2) holds "1 1" and "1
// 2".
QByteArray Entries(int count)
{
    QByteArray log;
    for (int i = 1; i <= count; ++i)
        log += "2024-05-01 remark\r\n1 " + QByteArray::number(i) + "\r\n";
    return log;
}

// Hands out its bytes, then fails.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray data) : m_data(std::move(data)) {}
    // For a sequential device QIODevice keeps no position, so m_at alone tells how far reading has
    // come.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Fails only on a call after the last byte went out, so all data arrives before the error
        // does. An empty device would fail at once.
        if (m_at == m_data.size()) {
            setErrorString(u"The medium was removed"_s);
            return -1;
        }
        const qint64 count = std::min<qint64>(maxSize, m_data.size() - m_at);
        std::memcpy(data, m_data.constData() + m_at, size_t(count));
        m_at += count;
        return count;
    }
    // QIODevice requires this method; -1 refuses the write.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qsizetype m_at = 0;
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and _data at its end. The
// class has no fields, so no test depends on another having run.
class TestLogReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void items_data();
    void items();
    void longItems_data();
    void longItems();
    void entries_data();
    void entries();
    void entriesAtBlockEdges_data();
    void entriesAtBlockEdges();
    void capacity_data();
    void capacity();
    void blanksAfterEntryAcrossChunks();
    void readError();
    void progressAndCancel();
    void streamHandsOverEveryEntry();
};

// Expected lists hold the items without the blanks and tabs around them, unless quotation marks
// protect those. Each row goes through both parser modes in all chunk sizes.
void TestLogReader::items_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("expected");

    // Line ends
    QTest::newRow("empty file") << QByteArray() << QByteArrayList();
    QTest::newRow("last line without line end") << "abc"_ba << QByteArrayList{"abc"};
    // Small chunks put the CR and its LF in different Feed calls. The pair must still end one
    // line, or an empty item would appear between "a" and "b".
    QTest::newRow("CR LF") << "a\r\nb\r\n"_ba << QByteArrayList{"a", "b"};
    QTest::newRow("LF") << "a\nb\n"_ba << QByteArrayList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb\r"_ba << QByteArrayList{"a", "b"};
    // LF ends "a", CR ends an empty line, and "b" comes from Finish. Only CR followed by LF counts
    // as a pair.
    QTest::newRow("LF CR is two line ends") << "a\n\rb"_ba << QByteArrayList{"a", "", "b"};
    // The line ends are CR LF, LF, CR and CR LF, which makes four empty items before "a".
    QTest::newRow("empty lines") << "\r\n\n\r\r\na"_ba << QByteArrayList{"", "", "", "", "a"};
    QTest::newRow("blank line is an empty item") << " \t \r\nx"_ba << QByteArrayList{"", "x"};
    // The two blanks begin a line, so they give an empty item at the end. "a\n" alone gives none.
    QTest::newRow("blanks at end of file") << "a\n  "_ba << QByteArrayList{"a", ""};

    // Commas, blanks and tabs
    QTest::newRow("commas") << "a,b,,c"_ba << QByteArrayList{"a", "b", "", "c"};
    QTest::newRow("comma at line end") << "a,\r\nb"_ba << QByteArrayList{"a", "", "b"};
    // A comma announces a further item even if nothing follows, unlike a line end.
    QTest::newRow("comma at end of file") << "a,"_ba << QByteArrayList{"a", ""};
    QTest::newRow("blanks and tabs in front") << " \t 1 2\t,\t x"_ba << QByteArrayList{"1 2", "x"};
    QTest::newRow("blanks and tabs at the end")
        << "1 2 3 \t \r\n2 x\t"_ba << QByteArrayList{"1 2 3", "2 x"};
    // The blank after the marker is trimmed like any other at the end, which leaves a bare "1"
    // that no longer counts as an entry.
    QTest::newRow("marker and blanks only") << "1 \r\n3  ,"_ba << QByteArrayList{"1", "3", ""};
    QTest::newRow("blanks inside stay") << "1  2 \t3"_ba << QByteArrayList{"1  2 \t3"};
    QTest::newRow("two entries on a line")
        << "1 2 41, 2 123 456\r\n"_ba << QByteArrayList{"1 2 41", "2 123 456"};

    // Quotation marks
    QTest::newRow("quoted, with comma and line end")
        << "\"a, b\r\nc\",d"_ba << QByteArrayList{"a, b\r\nc", "d"};
    QTest::newRow("quoted keeps its blanks")
        << "\" 1 2 \"\n\"1 \""_ba << QByteArrayList{" 1 2 ", "1 "};
    QTest::newRow("blanks before the quotation mark")
        << "  \t\"3 x,y\""_ba << QByteArrayList{"3 x,y"};
    // After the closing mark everything up to the next comma or line end is skipped, so "bc " and
    // " x" vanish while "d" is found.
    QTest::newRow("text after closing mark dropped")
        << "\"a\"bc , d\r\n\"1 2\" x\n"_ba << QByteArrayList{"a", "d", "1 2"};
    // The CR LF ends the skipped text and the item with it. The LF after that is an empty line of
    // its own.
    QTest::newRow("closing mark, then an empty line")
        << "\"a\"x\r\n\nb"_ba << QByteArrayList{"a", "", "b"};
    QTest::newRow("empty quoted") << "\"\",\"\""_ba << QByteArrayList{"", ""};
    // A quotation mark opens a quoted item only in front of its text. Further in it is an ordinary
    // byte, so the comma after a"b still separates.
    QTest::newRow("quotation mark inside unquoted")
        << "a\"b,c\",2 \"x\""_ba << QByteArrayList{"a\"b", "c\"", "2 \"x\""};
    // Without a closing mark the item runs to the end of the input, and the line end in it is
    // kept.
    QTest::newRow("end of file inside quoted")
        << "x\n\"1 2 3\r\nabc"_ba << QByteArrayList{"x", "1 2 3\r\nabc"};
    QTest::newRow("end of file right after opening mark") << "a,\""_ba << QByteArrayList{"a", ""};

    // Byte order mark
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF"
                                        "1 2\n"_ba
                                     << QByteArrayList{"1 2"};
    // A mark with nothing after it counts as an empty file and yields no item, not even an empty
    // one.
    QTest::newRow("byte order mark only") << "\xEF\xBB\xBF"_ba << QByteArrayList();
    // Fed byte by byte, the first two bytes could still become a mark. When "x" follows they must
    // turn up again as text.
    QTest::newRow("part of a byte order mark") << "\xEF\xBBx\n"_ba << QByteArrayList{"\xEF\xBBx"};
    // Here the input ends before the third byte, so the two bytes must come out through Finish.
    QTest::newRow("part of a byte order mark at end")
        << "\xEF\xBB"_ba << QByteArrayList{"\xEF\xBB"};
    // Only the very start of the input can hold a mark. The literal is split because the hex
    // escape would otherwise take in the digit 1 that follows.
    QTest::newRow("byte order mark later is text") << "a\n\xEF\xBB\xBF"
                                                      "1 2"_ba
                                                   << QByteArrayList{"a", "\xEF\xBB\xBF"
                                                                          "1 2"};

    // Other bytes
    QTest::newRow("NUL and 8-bit bytes")
        << "a\0b\n1 \xFF\x80"_ba << QByteArrayList{"a\0b"_ba, "1 \xFF\x80"};
    QTest::newRow("marker without blank")
        << "12 3\n2\t1\n3,1 2"_ba << QByteArrayList{"12 3", "2\t1", "3", "1 2"};
    // Long enough for the scan that looks at several bytes at once.
    QTest::newRow("typical log") << "2024-05-01 12:00:00 UTC pass 17, el 34\r\n"
                                    "   1 2 41,2 123 456 , \"3 1234567 12\"   \r\n"
                                    "remark: weak signal, repeated twice\r\n"
                                    "0123456789abcdef0123456789abcdef,3 1 2 3 4 5 6 7\r\n"_ba
                                 << QByteArrayList{"2024-05-01 12:00:00 UTC pass 17",
                                                   "el 34",
                                                   "1 2 41",
                                                   "2 123 456",
                                                   "3 1234567 12",
                                                   "remark: weak signal",
                                                   "repeated twice",
                                                   "0123456789abcdef0123456789abcdef",
                                                   "3 1 2 3 4 5 6 7"};
}

void TestLogReader::items()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, expected);
    Items expectedItems;
    // None of these rows is long enough to be cut, so every flag is false; longItems covers the
    // cut.
    for (const QByteArray &bytes : expected)
        expectedItems.append({bytes, false});
    CompareAllChunkings(input, expectedItems);
}

void TestLogReader::longItems_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("cut");

    // Exactly LogItemByteCap bytes: 2 for "1 " and the rest sevens. Whatever is longer must come
    // out as these bytes with the cut flag set.
    const QByteArray full = "1 " + QByteArray(LogItemByteCap - 2, '7');
    QTest::newRow("entry just fitting") << full + "\r\n" << full << false;
    QTest::newRow("entry one byte too long") << full + "7\r\n" << full << true;
    QTest::newRow("overlong entry") << "1 " + QByteArray(5000, '7') << full << true;
    // The comma stands inside the marks and so belongs to the item, but it lies past the cap and
    // is lost along with the last 7.
    QTest::newRow("overlong quoted entry") << "\"" + full + "7,\"" << full << true;
    // Blanks at the end are no part of the item, so even 3000 of them cut nothing. Whether they
    // count is known only once something else follows.
    QTest::newRow("entry and many blanks") << "2 1" + QByteArray(3000, ' ') + "\n"
                                           << "2 1"_ba << false;
    // The "x" turns the same blanks into inner ones. The item then fills up to the cap with 3
    // bytes of text and LogItemByteCap - 3 blanks, and is cut.
    QTest::newRow("entry, blanks, then more")
        << "2 1" + QByteArray(3000, ' ') + "x"
        << "2 1" + QByteArray(LogItemByteCap - 3, ' ') << true;
    // 302 bytes stand between the marks. Being quoted, the blanks count although nothing follows
    // them.
    QTest::newRow("quoted keeps its blanks") << "\"3 " + QByteArray(300, ' ') + "\""
                                             << "3 " + QByteArray(LogItemByteCap - 2, ' ') << true;
}

void TestLogReader::longItems()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, item);
    QFETCH(bool, cut);
    // Chunk sizes around the cap and a few odd ones; every size would be slow.
    for (qsizetype chunk : {0, 1, 2, 3, 7, 64, 255, 256, 257, 1000}) {
        // Each row holds a single item and that item is an entry, so both modes must give the same
        // list.
        for (auto which : {LogItemParser::Items::All, LogItemParser::Items::EntriesOnly}) {
            const Items items = Parse(input, chunk, which);
            QCOMPARE(items, Items{Item(item, cut)});
        }
    }
}

void TestLogReader::entries_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    // Only the digits 1 to 3 mark an entry, so "0 call" and "4 1 2" are passed over.
    QTest::newRow("no entries") << "heading\r\n\r\n0 call\r\n4 1 2\r\n"_ba << QStringList();
    QTest::newRow("one of each part")
        << "received 2024-05-01\r\n1 2 41\r\n2 123 456\r\n3 1234567 12\r\n"_ba
        << QStringList{u"1 2 41"_s, u"2 123 456"_s, u"3 1234567 12"_s};
    QTest::newRow("blanks in front")
        << "   1 7 7\r\n\t2 1 2 3 4\r\n"_ba << QStringList{u"1 7 7"_s, u"2 1 2 3 4"_s};
    QTest::newRow("marker without blank") << "12 3\r\n2\t1 2\r\n3x 1\r\n"_ba << QStringList();
    QTest::newRow("two on one line")
        << "1 2 41, 2 123 456\r\n"_ba << QStringList{u"1 2 41"_s, u"2 123 456"_s};
    // The second item is "1, 2" as a whole, since its comma is quoted. A comma and not a blank
    // follows the 1, so it is no entry.
    QTest::newRow("quoted") << "\"3 1234567 12\"\r\n\"1, 2\"\r\n"_ba
                            << QStringList{u"3 1234567 12"_s};
    // A part digit and a blank are enough here; letters, too few numbers and double blanks go
    // through unchanged.
    QTest::newRow("shape is not tested")
        << "1 a 3x\r\n1 2\r\n2 1  2 3\r\n"_ba << QStringList{u"1 a 3x"_s, u"1 2"_s, u"2 1  2 3"_s};
    QTest::newRow("trailing blanks") << "2 123 456   \r\n"_ba << QStringList{u"2 123 456"_s};
    QTest::newRow("lone CR and LF")
        << "1 1 1\r2 2 2\n3 3 3"_ba << QStringList{u"1 1 1"_s, u"2 2 2"_s, u"3 3 3"_s};
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF"
                                        "1 2 3\r\n"_ba
                                     << QStringList{u"1 2 3"_s};
    QTest::newRow("UTF-8 text") << "1 \xC3\xA9t\xC3\xA9\r\n"_ba
                                << QStringList{u"1 \u00E9t\u00E9"_s};
    // Each undecodable byte becomes one U+FFFD. The \xC3 at the end of its line opens a sequence
    // that is never completed, and must not take anything from the next line.
    QTest::newRow("undecodable bytes")
        << "1 \xFF 7\r\n2 1\xC3\r\n3 \x80\x80\r\n"_ba
        << QStringList{u"1 \uFFFD 7"_s, u"2 1\uFFFD"_s, u"3 \uFFFD\uFFFD"_s};
    // An octal escape ends after three digits, so \0003 is a NUL byte followed by the digit 3.
    QTest::newRow("NUL byte") << "1 2\0003\r\n"_ba << QStringList{u"1 2\u00003"_s};
}

void TestLogReader::entries()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, entries);
    QBuffer device(&log);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const LogReadResult result = ReadLogEntries(device, Keep);
    QCOMPARE(result.entries, entries);
    QCOMPARE(result.entryCount, qint64(entries.size()));
    QVERIFY(!result.cancelled);
    QVERIFY(result.errorString.isEmpty());
}

// A run of x goes in front of each tail, so the first delimiter in the tail ends that run and the
// next item starts after it.
void TestLogReader::entriesAtBlockEdges_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QByteArrayList>("entries");

    QTest::newRow("after a comma") << ", 1 2\r\n"_ba << QByteArrayList{"1 2"};
    QTest::newRow("after a line end") << "\r\n3 4 5"_ba << QByteArrayList{"3 4 5"};
    QTest::newRow("after a lone CR") << "\r2 9\n"_ba << QByteArrayList{"2 9"};
    QTest::newRow("blanks and tabs in front") << ",\t \t 2 5\r\n"_ba << QByteArrayList{"2 5"};
    // With 70 blanks a whole block can pass without the item having begun.
    QTest::newRow("blanks longer than a block") << "," + QByteArray(70, ' ') + "1 8\r\n"
                                                << QByteArrayList{"1 8"};
    QTest::newRow("quoted") << ",  \"1 4\"\r\n"_ba << QByteArrayList{"1 4"};
    // The "1 2" and "3 4" inside the marks look like entries after delimiters. Finding them would
    // mean that the reader lost track of the quotation.
    QTest::newRow("quoted non-entry holding delimiters")
        << "\r\n\"x, 1 2\r\n3 4\", 2 5\r\n"_ba << QByteArrayList{"2 5"};
    // The quoted text is 1 + 30 * 5 = 151 bytes long, so the quotation has to stay open over more
    // than two blocks of 64.
    QTest::newRow("quoted non-entry longer than a block")
        << ",\"a" + QByteArray(", 1 1").repeated(30) + "\", 3 3"_ba << QByteArrayList{"3 3"};
    QTest::newRow("quoted entry after quoted non-entry")
        << ",\"ab\", \"1 4\""_ba << QByteArrayList{"1 4"};
    // " 1 2" is dropped as text after a closing mark although it has the form of an entry.
    QTest::newRow("text after a closing mark") << ",\"ab\" 1 2, 2 7"_ba << QByteArrayList{"2 7"};
    // The open quotation swallows the rest, line end included, so "3 4" is not found either.
    QTest::newRow("quoted non-entry cut short by the end")
        << ",\"ab, 1 2\r\n3 4"_ba << QByteArrayList{};
    QTest::newRow("no entries") << "\r\n2024 x,0 1, 4 2\r\n\"x\"\r\n1\r\n2\t3"_ba
                                << QByteArrayList{};
    QTest::newRow("entry after non-entries")
        << "\r\n2024, 0 1,x\r\n 1 6"_ba << QByteArrayList{"1 6"};
}

// The reader looks at 64 bytes at a time: each part of `tail` must be found
// on either side of such an edge, and at the end of a chunk.
void TestLogReader::entriesAtBlockEdges()
{
    QFETCH(QByteArray, tail);
    QFETCH(QByteArrayList, entries);
    // 0 to 140 moves the tail over the edges at 64 and 128 and some way past them.
    for (int lead = 0; lead <= 140; ++lead) {
        const QByteArray log = QByteArray(lead, 'x') + tail;
        for (const qsizetype chunk : {0, 1, 7, 64, 65, 100}) {
            const QByteArrayList found =
                Bytes(Parse(log, chunk, LogItemParser::Items::EntriesOnly));
            if (found != entries) {
                qWarning("%d bytes in front, chunks of %lld bytes", lead, qlonglong(chunk));
                QCOMPARE(found, entries);
            }
        }
    }
}

void TestLogReader::capacity_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("exactly the capacity") << Keep;
    QTest::newRow("one more") << Keep + 1;
    QTest::newRow("many more") << 5 * Keep;
}

void TestLogReader::capacity()
{
    QFETCH(int, count);
    QByteArray log = Entries(count);
    QBuffer device(&log);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const LogReadResult result = ReadLogEntries(device, Keep);
    QCOMPARE(result.entryCount, qint64(count));
    // The first entries are kept, not the latest: of 1001 the last one kept is "1 1000", while
    // entryCount still says 1001.
    const int kept = std::min(count, Keep);
    QCOMPARE(result.entries.size(), kept);
    QCOMPARE(result.entries.first(), u"1 1"_s);
    QCOMPARE(result.entries.last(), u"1 "_s + QString::number(kept));
}

void TestLogReader::blanksAfterEntryAcrossChunks()
{
    // Far more blanks than a chunk holds, and an overlong entry after them.
    QByteArray log = "1 2 41" + QByteArray(1'500'000, ' ') + "\r\n2 123 456\t\r\n" + "3 " +
                     QByteArray(1'000'000, '1') + "\r\n1 7 7";
    QBuffer device(&log);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const LogReadResult result = ReadLogEntries(device, Keep);
    // The overlong third entry counts as one, and the fourth shows that reading picks up again at
    // the line end after it.
    QCOMPARE(result.entryCount, qint64(4));
    QCOMPARE(result.entries.size(), 4);
    QCOMPARE(result.entries[0], u"1 2 41"_s);
    QCOMPARE(result.entries[1], u"2 123 456"_s);
    QVERIFY(result.entries[2].startsWith(u"3 111"_s));
    QVERIFY(result.entries[2].size() > 12); // longer than any part's shape
    QCOMPARE(result.entries[3], u"1 7 7"_s);
}

void TestLogReader::readError()
{
    // "3 1" would be an entry if the file ended there. After a failed read it may be half of a
    // longer one, so it has to be left out.
    FailingDevice device("1 2 41\r\n2 123 456\r\n3 1"_ba);
    // Unbuffered, so that QIODevice puts no read buffer of its own between the reader and
    // readData.
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const LogReadResult result = ReadLogEntries(device, Keep);
    QCOMPARE(result.errorString, u"The medium was removed"_s);
    QVERIFY(!result.cancelled);
    // What came before the error, but not the item the error cut short.
    QCOMPARE(result.entries, QStringList({u"1 2 41"_s, u"2 123 456"_s}));
}

void TestLogReader::progressAndCancel()
{
    QByteArray log = Entries(150'000); // several chunks
    QBuffer device(&log);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QList<qint64> reported;
    LogReadResult result = ReadLogEntries(device, Keep, [&reported](qint64 bytes) {
        reported.append(bytes);
        return true;
    });
    QVERIFY(reported.size() > 1);
    QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    // The callback gets the running total of bytes, so the last report equals the size of the log.
    QCOMPARE(reported.last(), qint64(log.size()));
    QVERIFY(!result.cancelled);
    QCOMPARE(result.entryCount, qint64(150'000));

    // The first read left the buffer at its end.
    device.seek(0);
    reported.clear();
    result = ReadLogEntries(device, Keep, [&reported](qint64 bytes) {
        reported.append(bytes);
        // The size is tested after the append: 1 < 2 lets reading go on and 2 < 2 stops it. A
        // third report would mean that the cancel was ignored.
        return reported.size() < 2;
    });
    QVERIFY(result.cancelled);
    QVERIFY(result.errorString.isEmpty());
    QCOMPARE(reported.size(), 2);
    QVERIFY(result.entryCount < 150'000);
}

// Past the store's capacity and across chunks: every entry, numbered in
// file order, with no entry kept after its call.
void TestLogReader::streamHandsOverEveryEntry()
{
    constexpr int Count = 150'000;
    QByteArray log = Entries(Count);
    QBuffer device(&log);
    QVERIFY(device.open(QIODevice::ReadOnly));
    qint64 expected = 0;
    // Counted and checked afterwards, because a failing QCOMPARE in the lambda would leave only
    // the lambda and not the test.
    qint64 mismatches = 0;
    const LogStreamResult result = StreamLogEntries(device, [&](qint64 number, QStringView entry) {
        ++expected;
        // Numbers start at 1, and the entry text carries the same number, so a lost, doubled or
        // swapped entry shows up.
        if (number != expected || entry != u"1 "_s + QString::number(expected))
            ++mismatches;
    });
    QCOMPARE(mismatches, 0);
    // Without any call there would be no mismatch either, so the number of calls needs its own
    // check.
    QCOMPARE(expected, qint64(Count));
    QCOMPARE(result.entryCount, qint64(Count));
    QVERIFY(!result.cancelled);
    QVERIFY(result.errorString.isEmpty());
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_logreader.moc"
