#pragma once

#include "logfile/logitemrules.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <functional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace veltrasat {

// How a log file is cut into items
// --------------------------------
// - An item ends at a comma or at a line end. CR LF, a lone LF and a lone CR
//   all end a line. An empty line is an empty item. A UTF-8 byte order mark at
//   the very start of the file is skipped.
// - Blanks and tabs in front of an item are skipped.
// - Blanks and tabs at the end of an unquoted item are dropped, so blanks
//   typed after an entry do not spoil it ("1 " alone is therefore no entry).
// - An item that begins with a double quotation mark runs to the next one; it
//   may hold commas and line ends, and keeps its blanks. The marks are not part
//   of it, and whatever follows the closing mark up to the next comma or line
//   end is dropped.
// - A double quotation mark inside an unquoted item is an ordinary character.
// - A quoted item that the end of the file cuts short keeps what was read.
// - The last line is an item even without a line end; a file that ends with a
//   line end gives no further empty item after it.
// - An item is an entry when its first two characters are "1 ", "2 " or "3 ".
//   Only entries are decoded, each by itself, with the system's encoding (the
//   ANSI code page on Windows); bytes that cannot be decoded become
//   replacement characters.
// - An item is kept up to LogItemByteCap bytes. A longer entry still counts;
//   it is stored as its first LogItemByteCap bytes, which no message part
//   accepts, so it can never be written into a box.
// - The first entries in file order are kept, as many as the caller asks
//   for; all entries are counted.

// Cuts a byte stream into items, chunk by chunk. The items do not depend on
// where the chunks are cut. Memory use is fixed: an item is kept only up to
// LogItemByteCap bytes.
class LogItemParser
{
public:
    // `item` is valid only during the call; `cut` tells that the item was
    // longer than LogItemByteCap and `item` holds its first bytes only.
    using Callback = std::function<void(QByteArrayView item, bool cut)>;

    enum class Items {
        All,         // every item
        EntriesOnly, // only entries; the others are skipped without being copied
    };

    explicit LogItemParser(Items items = Items::All) : m_items(items) {}

    void Feed(QByteArrayView chunk, const Callback &onItem);
    // Ends the stream: hands over the item the end of the file cuts short, if
    // any, and makes the parser ready for a new stream.
    void Finish(const Callback &onItem);

private:
    enum class State {
        ItemStart, // skipping blanks and tabs in front of an item
        Unquoted,
        Quoted,
        DropQuoted, // a quoted item that cannot be an entry, up to its closing mark
        Drop,       // up to the next comma or line end, nothing kept
    };

    class DelimiterFinder;

    void Parse(const char *p, const char *end, const Callback &onItem);
    const char *SkipItems(const char *p, const char *end, DelimiterFinder &delimiters);
    void Append(const char *begin, const char *end);
    bool MarkerRulesOutEntry() const;
    void EmitItem(const Callback &onItem);
    void EndItemAt(char delimiter);
    void Reset();

    Items m_items;
    State m_state = State::ItemStart;
    bool m_quoted = false;
    bool m_itemOpen = false;   // an item has begun and has not been handed over
    bool m_swallowLf = false;  // the last byte was a CR that ended a line
    bool m_atFileStart = true; // still looking for the byte order mark
    int m_bomBytes = 0;        // byte order mark bytes matched so far
    qint64 m_length = 0;       // bytes of the item so far
    qint64 m_keptLength = 0;   // ... without trailing blanks and tabs (unquoted items)
    std::array<char, LogItemByteCap> m_bytes{};
};

// How a streaming read ended.
struct LogStreamResult
{
    qint64 entryCount = 0; // entries handed over, every one in the file unless cut short
    bool cancelled = false;
    QString errorString; // empty when the whole file was read
};

// Called for each entry in file order with its number (1 for the first
// entry, counting every entry) and its text as read, which is valid only
// during the call.
using LogEntryCallback = std::function<void(qint64 number, QStringView entry)>;

// Reads `device` from its current position to its end in chunks, never
// whole, in memory that does not grow with the file; the device need not be
// seekable. The device is read on the calling thread, while a worker thread
// scans the chunk read before and calls `onEntry`, one call at a time; the
// last call has returned when this returns. `progress`, when set, is called
// on the calling thread after every chunk with the bytes read so far;
// returning false cancels the read. On a cancel or a read error the entries
// read until then have been handed over.
LogStreamResult StreamLogEntries(QIODevice &device, const LogEntryCallback &onEntry,
                                 const std::function<bool(qint64)> &progress = {});

struct LogReadResult
{
    QStringList entries;   // the first entries, as many as asked for, in file order, as read
    qint64 entryCount = 0; // every entry the file holds (or held up to a cancel or an error)
    bool cancelled = false;
    QString errorString; // empty when the whole file was read
};

// StreamLogEntries, keeping the first `keep` entries.
LogReadResult ReadLogEntries(QIODevice &device, qsizetype keep,
                             const std::function<bool(qint64)> &progress = {});

} // namespace veltrasat
