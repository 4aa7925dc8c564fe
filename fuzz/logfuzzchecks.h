#pragma once

// What both log fuzz targets hold the reader to: the item parser over any
// cut of the bytes into chunks, and the vector scans against the portable
// ones.

#include "logfile/delimiterfinder.h"
#include "logfile/logreader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace veltrasat::fuzz {

using Items = QList<std::pair<QByteArray, bool>>;

inline Items Parse(QByteArrayView input, LogItemParser::Items which, qsizetype firstChunk,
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
    parser.Feed(input.first(firstChunk), collect);
    for (qsizetype at = firstChunk; at < input.size(); at += chunkSize)
        parser.Feed(input.sliced(at, std::min(chunkSize, input.size() - at)), collect);
    parser.Finish(collect);
    return items;
}

inline void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "log reader: %s\n", what);
        std::abort();
    }
}

// Every delimiter, in order, as the finder in use and the portable one see
// them.
inline void CheckDelimiterFinder(QByteArrayView input)
{
    const char *const begin = input.data();
    const char *const end = begin + input.size();
    if (begin == end)
        return;
    detail::DelimiterFinder finder(begin, end);
    detail::ScalarDelimiterFinder scalar(begin, end);
    for (const char *from = begin;;) {
        const char *const hit = finder.Next(from);
        Check(hit == scalar.Next(from), "delimiter scans differ");
        if (hit == end)
            break;
        Check(detail::IsDelimiter(*hit), "not a delimiter");
        from = hit + 1;
    }
}

// The skip over non-entries must stop at the same delimiter whichever vector
// instructions it uses: from the start and after every delimiter.
inline void CheckSkipNonEntries(QByteArrayView input)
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

// Where to cut the input into two chunks and how small the chunks of a
// third pass are, both taken from its first byte.
struct Cuts
{
    qsizetype split;
    qsizetype small;
};
inline Cuts CutsOf(const std::uint8_t *data, std::size_t size)
{
    const qsizetype split = size == 0     ? 0
                            : size <= 255 ? qsizetype(data[0] % (size + 1))
                                          : qsizetype(size * data[0] / 255);
    return {split, size == 0 ? 1 : qsizetype(data[0] % 13 + 1)};
}

// The entries among `items`, in order.
inline Items EntriesAmong(const Items &items)
{
    Items entries;
    for (const auto &item : items) {
        if (IsLogEntry(item.first))
            entries.append(item);
    }
    return entries;
}

} // namespace veltrasat::fuzz
