#include "logfile/logreader.h"

#include "logfile/delimiterfinder.h"

#include <QIODevice>
#include <QSemaphore>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <thread>

namespace veltrasat {

namespace {

// Big enough that the read calls cost little, small enough to stay in the
// processor's cache between reading a chunk and scanning it.
constexpr qint64 ChunkBytes = 1024 * 1024;

const char *FindQuote(const char *p, const char *end) noexcept
{
    return detail::FindByte(p, end, QuoteMark);
}

// Whether an item whose first two bytes after its blanks are at `first` can
// be skipped at once: it is no entry and not quoted (a delimiter is an empty
// item, which is no entry either).
bool CannotStartEntry(const char *first) noexcept
{
    return *first != QuoteMark && !IsLogEntry(QByteArrayView(first, 2));
}

} // namespace

// The scanner for this processor (see delimiterfinder.h).
class LogItemParser::DelimiterFinder : public detail::DelimiterFinder
{
public:
    using detail::DelimiterFinder::DelimiterFinder;
};

void LogItemParser::Feed(QByteArrayView chunk, const Callback &onItem)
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
            Parse(Utf8Bom, Utf8Bom + m_bomBytes, onItem); // not a mark after all: plain bytes
    }
    Parse(p, end, onItem);
}

void LogItemParser::Finish(const Callback &onItem)
{
    if (m_atFileStart) {
        m_atFileStart = false;
        if (m_bomBytes < 3)
            Parse(Utf8Bom, Utf8Bom + m_bomBytes, onItem);
    }
    if (m_state == State::Unquoted || m_state == State::Quoted ||
        (m_state == State::ItemStart && m_itemOpen))
        EmitItem(onItem);
    Reset();
}

void LogItemParser::Reset()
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

void LogItemParser::Parse(const char *p, const char *const end, const Callback &onItem)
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
                EmitItem(onItem); // an empty item
                EndItemAt(c);
                ++p;
            } else if (c == QuoteMark) {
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
            const char *stop = checkMarker ? p + (IsDelimiter(*p) ? 0 : 1) : delimiters.Next(p);
            Append(p, stop);
            p = stop;
            if (checkMarker && MarkerRulesOutEntry()) {
                m_state = State::Drop;
            } else if (p != end && IsDelimiter(*p)) {
                EmitItem(onItem);
                EndItemAt(*p);
                ++p;
            }
            break;
        }
        case State::Quoted: {
            const bool checkMarker = m_items == Items::EntriesOnly && m_length < 2;
            const char *stop = checkMarker ? p + (*p == QuoteMark ? 0 : 1) : FindQuote(p, end);
            Append(p, stop);
            p = stop;
            if (checkMarker && MarkerRulesOutEntry()) {
                m_state = State::DropQuoted;
            } else if (p != end && *p == QuoteMark) {
                EmitItem(onItem);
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
            p = SkipItems(p, end, delimiters);
            break;
        }
    }
}

// In Drop: skips to the end of the item, and in EntriesOnly mode also over
// every following item that cannot be an entry, without looking at its bytes
// one by one.
const char *LogItemParser::SkipItems(const char *p, const char *const end,
                                     DelimiterFinder &delimiters)
{
    for (;;) {
        if (m_items == Items::EntriesOnly)
            p = delimiters.SkipNonEntries(p);
        const char *const delimiter = delimiters.Next(p);
        if (delimiter == end)
            return end;
        const char *next = delimiter + 1;
        if (*delimiter == '\r' && next != end && *next == '\n')
            ++next;
        if (m_items == Items::EntriesOnly) {
            const char *first = next;
            while (first != end && IsBlank(*first))
                ++first;
            if (end - first >= 2 && CannotStartEntry(first)) {
                p = first;
                continue;
            }
        }
        EndItemAt(*delimiter);
        if (next != delimiter + 1)
            m_swallowLf = false; // the LF of this CR LF is taken already
        return next;
    }
}

void LogItemParser::Append(const char *begin, const char *end)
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

bool LogItemParser::MarkerRulesOutEntry() const
{
    if (m_length >= 1 && (m_bytes[0] < '1' || m_bytes[0] > '3'))
        return true;
    return m_length >= 2 && m_bytes[1] != ' ';
}

void LogItemParser::EmitItem(const Callback &onItem)
{
    const qint64 length = m_quoted ? m_length : m_keptLength;
    const bool cut = length > LogItemByteCap;
    const QByteArrayView item(m_bytes.data(), cut ? LogItemByteCap : length);
    m_itemOpen = false;
    if (m_items == Items::All || IsLogEntry(item))
        onItem(item, cut);
}

// The item ended at `delimiter` (already handed over or dropped).
void LogItemParser::EndItemAt(char delimiter)
{
    m_state = State::ItemStart;
    m_itemOpen = delimiter == ',';
    m_swallowLf = delimiter == '\r';
    m_quoted = false;
    m_length = 0;
    m_keptLength = 0;
}

namespace {

// Hands chunks from the thread that reads the device to the one that scans
// them. The buffers take turns: while one is scanned the next is read into
// another, so a load takes about as long as the slower of the two, not their
// sum.
class ChunkQueue
{
public:
    ChunkQueue()
    {
        for (QByteArray &buffer : m_buffers)
            buffer = QByteArray(ChunkBytes, Qt::Uninitialized);
    }

    // Reading side: waits for a buffer to read into, then hands it over with
    // the bytes read, or ends the stream (after its last chunk, or
    // abandoning the rest).
    char *EmptyBuffer()
    {
        m_free.acquire();
        m_holding = true;
        return m_buffers[m_fillIndex].data();
    }
    void Fill(qint64 count) { Put(count); }
    void End(bool complete)
    {
        if (!m_holding)
            m_free.acquire();
        Put(complete ? EndOfStream : Abandoned);
    }

    // Scanning side: the next chunk, or an empty one at the end of the
    // stream; `complete` tells whether the stream was read to its end. Each
    // chunk is given back once scanned.
    QByteArrayView Take(bool &complete)
    {
        m_filled.acquire();
        const int index = m_takeIndex;
        m_takeIndex = (m_takeIndex + 1) % Buffers;
        const qint64 count = m_counts[index];
        complete = count == EndOfStream;
        return count > 0 ? QByteArrayView(m_buffers[index].constData(), count) : QByteArrayView();
    }
    void GiveBack() { m_free.release(); }

private:
    // Three, so that the reading can run two chunks ahead and neither side
    // loses time waiting for the other to wake up.
    static constexpr int Buffers = 3;
    static constexpr qint64 EndOfStream = 0;
    static constexpr qint64 Abandoned = -1;

    void Put(qint64 count)
    {
        m_counts[m_fillIndex] = count;
        m_fillIndex = (m_fillIndex + 1) % Buffers;
        m_holding = false;
        m_filled.release();
    }

    std::array<QByteArray, Buffers> m_buffers;
    std::array<qint64, Buffers> m_counts{};
    int m_fillIndex = 0;    // reading side only
    bool m_holding = false; // reading side only: a buffer is taken and not handed over
    int m_takeIndex = 0;    // scanning side only
    QSemaphore m_free{Buffers};
    QSemaphore m_filled{0};
};

// The system's encoding. Qt takes it to be UTF-8 everywhere but on Windows;
// there it is named as such, as the system decoder would first make a
// string of its own for every entry.
#ifdef Q_OS_WIN
constexpr QStringConverter::Encoding EntryEncoding = QStringConverter::System;
#else
constexpr QStringConverter::Encoding EntryEncoding = QStringConverter::Utf8;
#endif

// The scanning side: every entry is decoded into one reused buffer and
// handed to `onEntry`.
void ScanChunks(ChunkQueue &queue, const LogEntryCallback &onEntry, qint64 &entryCount)
{
    // Stateless: every entry is decoded by itself, and bytes cut off at its
    // end become replacement characters instead of waiting for more.
    QStringDecoder decoder(EntryEncoding, QStringConverter::Flag::Stateless);
    QString text(decoder.requiredSpace(LogItemByteCap), Qt::Uninitialized);
    const LogItemParser::Callback onItem = [&](QByteArrayView entry, bool) {
        QChar *const begin = text.data();
        const QChar *end = begin + entry.size();
        // Most entries are ASCII, which every system encoding keeps as it is.
        if (std::all_of(entry.begin(), entry.end(), [](char c) { return uchar(c) < 0x80; }))
            std::transform(entry.begin(), entry.end(), begin,
                           [](char c) { return QChar(QLatin1Char(c)); });
        else
            end = decoder.appendToBuffer(begin, entry);
        onEntry(++entryCount, QStringView(begin, end));
    };
    LogItemParser parser(LogItemParser::Items::EntriesOnly);
    bool complete = false;
    for (QByteArrayView chunk; !(chunk = queue.Take(complete)).isEmpty(); queue.GiveBack())
        parser.Feed(chunk, onItem);
    if (complete)
        parser.Finish(onItem);
}

} // namespace

LogStreamResult StreamLogEntries(QIODevice &device, const LogEntryCallback &onEntry,
                                 const std::function<bool(qint64)> &progress)
{
    LogStreamResult result;
    ChunkQueue queue;
    // The device is read on this thread only; the scan runs on its own, and
    // is the only one to touch the entry count until it has ended.
    std::thread scanner(ScanChunks, std::ref(queue), std::cref(onEntry),
                        std::ref(result.entryCount));
    qint64 total = 0;
    for (;;) {
        const qint64 count = device.read(queue.EmptyBuffer(), ChunkBytes);
        if (count <= 0) {
            if (count < 0)
                result.errorString = device.errorString();
            queue.End(count == 0);
            break;
        }
        queue.Fill(count);
        total += count;
        if (progress && !progress(total)) {
            result.cancelled = true;
            queue.End(false);
            break;
        }
    }
    scanner.join();
    return result;
}

LogReadResult ReadLogEntries(QIODevice &device, qsizetype keep,
                             const std::function<bool(qint64)> &progress)
{
    LogReadResult result;
    LogStreamResult streamed = StreamLogEntries(
        device,
        [&entries = result.entries, keep](qint64, QStringView entry) {
            if (entries.size() < keep)
                entries.append(entry.toString());
        },
        progress);
    result.entryCount = streamed.entryCount;
    result.cancelled = streamed.cancelled;
    result.errorString = std::move(streamed.errorString);
    return result;
}

} // namespace veltrasat
