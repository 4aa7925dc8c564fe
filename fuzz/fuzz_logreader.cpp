// Feeds arbitrary bytes to the log reader: the items must not depend on how
// the bytes are cut into chunks, the entries-only mode must give exactly the
// entries among all items, and ReadLogEntries must agree with both. The
// vector delimiter scan must find what the portable one finds, and the AVX2
// skip over non-entries what the 16-byte one finds.

#include "logplayback/delimiterfinder.h"
#include "logplayback/logreader.h"

#include <QBuffer>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace veltrasat;

namespace {

using Items = QList<std::pair<QByteArray, bool>>;

Items Parse(QByteArrayView input, LogItemParser::Items which, qsizetype firstChunk,
            qsizetype chunkSize)
{
    Items items;
    const LogItemParser::Callback collect = [&items](QByteArrayView item, bool cut) {
        if (item.size() > LogItemByteCap || (cut && item.size() != LogItemByteCap)) {
            std::fprintf(stderr, "item of %lld bytes, cut %d\n", qlonglong(item.size()), cut);
            std::abort();
        }
        items.append({item.toByteArray(), cut});
    };
    LogItemParser parser(which);
    parser.feed(input.first(firstChunk), collect);
    for (qsizetype at = firstChunk; at < input.size(); at += chunkSize)
        parser.feed(input.sliced(at, std::min(chunkSize, input.size() - at)), collect);
    parser.finish(collect);
    return items;
}

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "log reader: %s\n", what);
        std::abort();
    }
}

// Every delimiter, in order, as the finder in use and the portable one see
// them.
void CheckDelimiterFinder(QByteArrayView input)
{
    const char *const begin = input.data();
    const char *const end = begin + input.size();
    if (begin == end)
        return;
    detail::DelimiterFinder finder(begin, end);
    detail::ScalarDelimiterFinder scalar(begin, end);
    for (const char *from = begin;;) {
        const char *const hit = finder.next(from);
        Check(hit == scalar.next(from), "delimiter scans differ");
        if (hit == end)
            break;
        Check(detail::IsDelimiter(*hit), "not a delimiter");
        from = hit + 1;
    }
}

// The skip over non-entries must stop at the same delimiter whichever vector
// instructions it uses: from the start and after every delimiter.
void CheckSkipNonEntries(QByteArrayView input)
{
#if defined(VELTRASAT_DELIMITER_AVX2)
    if (!detail::HaveAvx2())
        return;
    const char *const begin = input.data();
    const char *const end = begin + input.size();
    for (const char *from = begin; from < end; ++from) {
        if (from == begin || detail::IsDelimiter(from[-1]))
            Check(detail::SkipNonEntryBlocksAvx2(from, end) ==
                      detail::SkipNonEntryBlocks<detail::Vector16Blocks>(from, end),
                  "skips over non-entries differ");
    }
#else
    (void)input;
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype whole = input.size();
    // Where to cut, taken from the first byte.
    const qsizetype split = size == 0     ? 0
                            : size <= 255 ? qsizetype(data[0] % (size + 1))
                                          : qsizetype(size * data[0] / 255);
    const qsizetype small = size == 0 ? 1 : qsizetype(data[0] % 13 + 1);

    CheckDelimiterFinder(input);
    CheckSkipNonEntries(input);
    const Items all = Parse(input, LogItemParser::Items::All, whole, 1);
    Check(Parse(input, LogItemParser::Items::All, split, whole) == all, "two chunks differ");
    Check(Parse(input, LogItemParser::Items::All, 0, small) == all, "small chunks differ");

    Items entries;
    for (const auto &item : all) {
        if (IsLogEntry(item.first))
            entries.append(item);
    }
    constexpr auto EntriesOnly = LogItemParser::Items::EntriesOnly;
    Check(Parse(input, EntriesOnly, whole, 1) == entries, "entries only differs");
    Check(Parse(input, EntriesOnly, split, whole) == entries, "entries only, two chunks differ");
    Check(Parse(input, EntriesOnly, 0, small) == entries, "entries only, small chunks differ");

    QByteArray bytes = input.toByteArray();
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const LogReadResult result = ReadLogEntries(device);
    Check(result.errorString.isEmpty() && !result.cancelled, "read failed");
    Check(result.entryCount == entries.size(), "entry count differs");
    QStringDecoder decoder(QStringDecoder::System, QStringConverter::Flag::Stateless);
    Check(result.entries.size() == std::min<qsizetype>(entries.size(), LogEntryCapacity),
          "kept entries differ");
    for (qsizetype i = 0; i < result.entries.size(); ++i) {
        const QString text = decoder.decode(entries[i].first);
        Check(result.entries[i] == text, "entry text differs");
        Check(!entries[i].second || text.size() > 12, "overlong entry could have a shape");
    }
    return 0;
}
