#include "logreader.h"

#include "delimiterfinder.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace veltrasat {

namespace {

// Big enough that the read calls cost little, small enough to stay in the
// processor's cache between reading a chunk and scanning it.
constexpr qint64 ChunkBytes = 1024 * 1024;

constexpr char Utf8Bom[3] = {'\xEF', '\xBB', '\xBF'};

constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

using detail::IsDelimiter;

const char *FindQuote(const char *p, const char *end) noexcept
{
    return detail::FindByte(p, end, '"');
}

// Whether an item whose first bytes after its blanks are `first` and
// `second` can be skipped at once: it is no entry and not quoted (a delimiter
// is an empty item, which is no entry either).
constexpr bool CannotStartEntry(char first, char second) noexcept
{
    if (first >= '1' && first <= '3')
        return second != ' ';
    return first != '"';
}

} // namespace

// The scanner for this processor (see delimiterfinder.h).
class LogItemParser::DelimiterFinder : public detail::DelimiterFinder
{
public:
    using detail::DelimiterFinder::DelimiterFinder;
};

void LogItemParser::feed(QByteArrayView chunk, const Callback &onItem)
{
    if (chunk.isEmpty())
        return;
    const char *p = chunk.data();
    const char *const end = p + chunk.size();
    if (m_atFileStart) {
        while (p != end && m_bomBytes < 3 && *p == Utf8Bom[m_bomBytes]) {
            ++m_bomBytes;
            ++p;
        }
        if (p == end && m_bomBytes < 3)
            return; // maybe more of the mark in the next chunk
        m_atFileStart = false;
        if (m_bomBytes < 3)
            parse(Utf8Bom, Utf8Bom + m_bomBytes, onItem); // not a mark after all: plain bytes
    }
    parse(p, end, onItem);
}

void LogItemParser::finish(const Callback &onItem)
{
    if (m_atFileStart) {
        m_atFileStart = false;
        if (m_bomBytes < 3)
            parse(Utf8Bom, Utf8Bom + m_bomBytes, onItem);
    }
    if (m_state == State::Unquoted || m_state == State::Quoted ||
        (m_state == State::ItemStart && m_itemOpen))
        emitItem(onItem);
    reset();
}

void LogItemParser::reset()
{
    m_state = State::ItemStart;
    m_quoted = false;
    m_itemOpen = false;
    m_swallowLf = false;
    m_atFileStart = true;
    m_bomBytes = 0;
    m_length = 0;
    m_keptLength = 0;
}

void LogItemParser::parse(const char *p, const char *const end, const Callback &onItem)
{
    if (p == end)
        return;
    DelimiterFinder delimiters(p, end);
    while (p != end) {
        if (m_swallowLf) {
            m_swallowLf = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        switch (m_state) {
        case State::ItemStart: {
            while (p != end && IsBlank(*p)) {
                ++p;
                m_itemOpen = true;
            }
            if (p == end)
                return;
            const char c = *p;
            if (IsDelimiter(c)) {
                emitItem(onItem); // an empty item
                endItemAt(c);
                ++p;
            } else if (c == '"') {
                m_itemOpen = true;
                m_quoted = true;
                m_state = State::Quoted;
                ++p;
            } else if (m_items == Items::EntriesOnly && (c < '1' || c > '3')) {
                m_state = State::Drop;
            } else {
                m_itemOpen = true;
                m_state = State::Unquoted;
            }
            break;
        }
        case State::Unquoted: {
            // While only the marker has been seen, take one byte at a time so
            // that a non-entry is dropped before it is copied.
            const bool checkMarker = m_items == Items::EntriesOnly && m_length < 2;
            const char *stop = checkMarker ? p + (IsDelimiter(*p) ? 0 : 1) : delimiters.next(p);
            append(p, stop);
            p = stop;
            if (checkMarker && markerRulesOutEntry()) {
                m_state = State::Drop;
            } else if (p != end && IsDelimiter(*p)) {
                emitItem(onItem);
                endItemAt(*p);
                ++p;
            }
            break;
        }
        case State::Quoted: {
            const bool checkMarker = m_items == Items::EntriesOnly && m_length < 2;
            const char *stop = checkMarker ? p + (*p == '"' ? 0 : 1) : FindQuote(p, end);
            append(p, stop);
            p = stop;
            if (checkMarker && markerRulesOutEntry()) {
                m_state = State::DropQuoted;
            } else if (p != end && *p == '"') {
                emitItem(onItem);
                m_state = State::Drop;
                ++p;
            }
            break;
        }
        case State::DropQuoted:
            p = FindQuote(p, end);
            if (p != end) {
                m_itemOpen = false;
                m_state = State::Drop;
                ++p;
            }
            break;
        case State::Drop:
            p = skipItems(p, end, delimiters);
            break;
        }
    }
}

// In Drop: skips to the end of the item, and in EntriesOnly mode also over
// every following item that cannot be an entry, without looking at its bytes
// one by one.
const char *LogItemParser::skipItems(const char *p, const char *const end,
                                     DelimiterFinder &delimiters)
{
    for (;;) {
        if (m_items == Items::EntriesOnly)
            p = delimiters.skipNonEntries(p);
        const char *const delimiter = delimiters.next(p);
        if (delimiter == end)
            return end;
        const char *next = delimiter + 1;
        if (*delimiter == '\r' && next != end && *next == '\n')
            ++next;
        if (m_items == Items::EntriesOnly) {
            const char *first = next;
            while (first != end && IsBlank(*first))
                ++first;
            if (end - first >= 2 && CannotStartEntry(first[0], first[1])) {
                p = first;
                continue;
            }
        }
        endItemAt(*delimiter);
        if (next != delimiter + 1)
            m_swallowLf = false; // the LF of this CR LF is taken already
        return next;
    }
}

void LogItemParser::append(const char *begin, const char *end)
{
    const qint64 count = end - begin;
    if (count == 0)
        return;
    if (m_length < LogItemByteCap) {
        const qint64 room = LogItemByteCap - m_length;
        std::memcpy(m_bytes.data() + m_length, begin, static_cast<size_t>(std::min(count, room)));
    }
    if (m_quoted) {
        m_length += count;
        m_keptLength = m_length;
        return;
    }
    // Trailing blanks are dropped only once the item ends, so remember where
    // its last other byte was.
    const char *last = end;
    while (last != begin && IsBlank(last[-1]))
        --last;
    if (last != begin)
        m_keptLength = m_length + (last - begin);
    m_length += count;
}

bool LogItemParser::markerRulesOutEntry() const
{
    if (m_length >= 1 && (m_bytes[0] < '1' || m_bytes[0] > '3'))
        return true;
    return m_length >= 2 && m_bytes[1] != ' ';
}

void LogItemParser::emitItem(const Callback &onItem)
{
    const qint64 length = m_quoted ? m_length : m_keptLength;
    const bool cut = length > LogItemByteCap;
    const QByteArrayView item(m_bytes.data(), cut ? LogItemByteCap : length);
    m_itemOpen = false;
    if (m_items == Items::All || IsLogEntry(item))
        onItem(item, cut);
}

// The item ended at `delimiter` (already handed over or dropped).
void LogItemParser::endItemAt(char delimiter)
{
    m_state = State::ItemStart;
    m_itemOpen = delimiter == ',';
    m_swallowLf = delimiter == '\r';
    m_quoted = false;
    m_length = 0;
    m_keptLength = 0;
}

LogReadResult ReadLogEntries(QIODevice &device, const std::function<bool(qint64)> &progress)
{
    LogReadResult result;
    // Stateless: every entry is decoded by itself, and bytes cut off at its
    // end become replacement characters instead of waiting for more.
    QStringDecoder decoder(QStringDecoder::System, QStringConverter::Flag::Stateless);
    const LogItemParser::Callback onEntry = [&](QByteArrayView entry, bool) {
        ++result.entryCount;
        if (result.entries.size() < LogEntryCapacity)
            result.entries.append(QString(decoder.decode(entry)));
    };

    LogItemParser parser(LogItemParser::Items::EntriesOnly);
    QByteArray buffer(ChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 count = device.read(buffer.data(), buffer.size());
        if (count < 0) {
            result.errorString = device.errorString();
            return result;
        }
        if (count == 0)
            break;
        parser.feed(QByteArrayView(buffer.constData(), count), onEntry);
        total += count;
        if (progress && !progress(total)) {
            result.cancelled = true;
            return result;
        }
    }
    parser.finish(onEntry);
    return result;
}

} // namespace veltrasat
