#pragma once

// Finding the commas and line ends that cut a log into items. Most of a large
// log is lines that are no entries, so this scan is most of the time a load
// takes; it looks at 64 bytes at a time with the processor's vector
// instructions where they are always there (SSE2 on x86-64, NEON on ARM64),
// and uses memchr elsewhere. The skip over items that cannot be entries also
// has an AVX2 version, taken when the processor has it. Defining
// VELTRASAT_LOGREADER_SCALAR picks the memchr finder everywhere, so that it
// can be tested too.

#include "logfile/logitemrules.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELTRASAT_DELIMITER_SSE2 1
// GCC and Clang can compile single functions for AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELTRASAT_DELIMITER_AVX2 1
#endif
#elif (defined(__ARM_NEON) && defined(__aarch64__)) || defined(_M_ARM64)
#include <arm_neon.h>
#define VELTRASAT_DELIMITER_NEON 1
#endif

namespace veltrasat::detail {

using veltrasat::IsDelimiter;

inline const char *FindByte(const char *p, const char *end, char c) noexcept
{
    const void *hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char *>(hit) : end;
}

// Both finders: Next(p) gives the first comma, LF or CR in [p, end) of one
// chunk, or end. Successive calls never pass a smaller p.

// Each of the three is looked for with memchr, and where it was found is kept
// until the scan has passed it: every byte is looked at once per delimiter,
// and lines without commas cost no search for one.
class ScalarDelimiterFinder
{
public:
    ScalarDelimiterFinder(const char *begin, const char *end)
        : m_end(end), m_comma(FindByte(begin, end, ItemSeparator)),
          m_lf(FindByte(begin, end, LineFeed)), m_cr(FindByte(begin, end, CarriageReturn))
    {}

    const char *Next(const char *p) noexcept
    {
        if (m_comma < p)
            m_comma = FindByte(p, m_end, ItemSeparator);
        if (m_lf < p)
            m_lf = FindByte(p, m_end, LineFeed);
        if (m_cr < p)
            m_cr = FindByte(p, m_end, CarriageReturn);
        return std::min({m_comma, m_lf, m_cr});
    }

    // See BlockDelimiterFinder; here every item is checked by the caller.
    const char *SkipNonEntries(const char *p) const noexcept { return p; }

private:
    const char *m_end;
    const char *m_comma;
    const char *m_lf;
    const char *m_cr;
};

#if defined(VELTRASAT_DELIMITER_SSE2) || defined(VELTRASAT_DELIMITER_NEON)

// The few vector operations the block scan needs, on 16 bytes at a time. A
// comparison gives 0xFF in each byte that matches and 0 elsewhere.
#if defined(VELTRASAT_DELIMITER_SSE2)
using Bytes16 = __m128i;
inline Bytes16 Load16(const char *p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline Bytes16 Splat(char c) noexcept
{
    return _mm_set1_epi8(c);
}
inline Bytes16 Equal(Bytes16 a, Bytes16 b) noexcept
{
    return _mm_cmpeq_epi8(a, b);
}
inline Bytes16 Or(Bytes16 a, Bytes16 b) noexcept
{
    return _mm_or_si128(a, b);
}
// One bit per byte of four comparisons, byte i of the 64 as bit i.
inline std::uint64_t BitMask(Bytes16 h0, Bytes16 h1, Bytes16 h2, Bytes16 h3) noexcept
{
    const auto bits = [](Bytes16 h) { return std::uint64_t(std::uint32_t(_mm_movemask_epi8(h))); };
    return bits(h0) | bits(h1) << 16 | bits(h2) << 32 | bits(h3) << 48;
}
#else
using Bytes16 = uint8x16_t;
inline Bytes16 Load16(const char *p) noexcept
{
    return vld1q_u8(reinterpret_cast<const std::uint8_t *>(p));
}
inline Bytes16 Splat(char c) noexcept
{
    return vdupq_n_u8(static_cast<std::uint8_t>(c));
}
inline Bytes16 Equal(Bytes16 a, Bytes16 b) noexcept
{
    return vceqq_u8(a, b);
}
inline Bytes16 Or(Bytes16 a, Bytes16 b) noexcept
{
    return vorrq_u8(a, b);
}
// NEON has no movemask: keep one weight bit per byte (1, 2, ... 128 over
// each 8 bytes), then three rounds of pairwise adds fold the four vectors
// into the 8 bytes of the mask, in order.
inline std::uint64_t BitMask(Bytes16 h0, Bytes16 h1, Bytes16 h2, Bytes16 h3) noexcept
{
    static constexpr std::uint8_t Weights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weights = vld1q_u8(Weights);
    const uint8x16_t sum01 = vpaddq_u8(vandq_u8(h0, weights), vandq_u8(h1, weights));
    const uint8x16_t sum23 = vpaddq_u8(vandq_u8(h2, weights), vandq_u8(h3, weights));
    uint8x16_t sum = vpaddq_u8(sum01, sum23);
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}
#endif

// Bit i is set when `match` holds for block[i]. Reads exactly 64 bytes.
template <typename Match> inline std::uint64_t MatchBits(const char *block, Match match) noexcept
{
    return BitMask(match(Load16(block)), match(Load16(block + 16)), match(Load16(block + 32)),
                   match(Load16(block + 48)));
}

// Commas, LFs and CRs.
inline std::uint64_t DelimiterBits(const char *block) noexcept
{
    return MatchBits(block, [](Bytes16 b) {
        return Or(Or(Equal(b, Splat(ItemSeparator)), Equal(b, Splat(LineFeed))),
                  Equal(b, Splat(CarriageReturn)));
    });
}

// The 64 bytes at `block`, or at the end of the chunk a copy of what is left
// in `tail`, filled up with zeros, which match nothing we look for.
inline const char *Readable(const char *block, const char *end, char (&tail)[64]) noexcept
{
    if (end - block >= 64)
        return block;
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, block, static_cast<std::size_t>(end - block));
    return tail;
}

// What the skip over non-entries needs to know of a block besides its
// delimiters, one bit per byte.
struct ItemStartBits
{
    std::uint64_t blanks; // blanks and tabs
    std::uint64_t quotes;
    std::uint64_t digits; // '0' to '3'
};

// Classifies 16 bytes at a time, with SSE2 or NEON.
struct Vector16Blocks
{
    static std::uint64_t Delimiters(const char *block) noexcept { return DelimiterBits(block); }
    static ItemStartBits Others(const char *block) noexcept
    {
        return {
            MatchBits(block,
                      [](Bytes16 b) { return Or(Equal(b, Splat(' ')), Equal(b, Splat('\t'))); }),
            MatchBits(block, [](Bytes16 b) { return Equal(b, Splat(QuoteMark)); }),
            // A byte OR 3 is '3' only for '0' to '3'.
            MatchBits(block, [](Bytes16 b) { return Equal(Or(b, Splat(3)), Splat('3')); }),
        };
    }
};

#if defined(VELTRASAT_DELIMITER_AVX2)
// Classifies 32 bytes at a time. A set of bytes whose low halves all differ
// is matched with one table look-up by the low half and a comparison with the
// byte itself; 0x80 in the table matches nothing, and bytes from 0x80 on
// look up 0.
struct Avx2Blocks
{
    [[gnu::target("avx2")]] static __m256i Load(const char *p) noexcept
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    [[gnu::target("avx2")]] static __m256i InSet(__m256i table, __m256i bytes) noexcept
    {
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
    }
    [[gnu::target("avx2")]] static std::uint64_t Bits(__m256i low, __m256i high) noexcept
    {
        return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(low))) |
               std::uint64_t(std::uint32_t(_mm256_movemask_epi8(high))) << 32;
    }
    [[gnu::target("avx2")]] static std::uint64_t Delimiters(const char *block) noexcept
    {
        constexpr char No = char(0x80);
        // LF 0x0A, ',' 0x2C, CR 0x0D
        const __m256i table =
            _mm256_setr_epi8(No, No, No, No, No, No, No, No, No, No, '\n', No, ',', '\r', No, No,
                             No, No, No, No, No, No, No, No, No, No, '\n', No, ',', '\r', No, No);
        return Bits(InSet(table, Load(block)), InSet(table, Load(block + 32)));
    }
    [[gnu::target("avx2")]] static ItemStartBits Others(const char *block) noexcept
    {
        constexpr char No = char(0x80);
        // ' ' 0x20, tab 0x09
        const __m256i blanks =
            _mm256_setr_epi8(' ', No, No, No, No, No, No, No, No, '\t', No, No, No, No, No, No, ' ',
                             No, No, No, No, No, No, No, No, '\t', No, No, No, No, No, No);
        const __m256i quote = _mm256_set1_epi8(QuoteMark);
        const __m256i three = _mm256_set1_epi8(3);
        const __m256i digit3 = _mm256_set1_epi8('3');
        const __m256i low = Load(block);
        const __m256i high = Load(block + 32);
        return {
            Bits(InSet(blanks, low), InSet(blanks, high)),
            Bits(_mm256_cmpeq_epi8(low, quote), _mm256_cmpeq_epi8(high, quote)),
            Bits(_mm256_cmpeq_epi8(_mm256_or_si256(low, three), digit3),
                 _mm256_cmpeq_epi8(_mm256_or_si256(high, three), digit3)),
        };
    }
};
#endif

// From p inside an item, passes over the following items that cannot be
// entries and gives the delimiter in front of the first one that might be, or
// else the last delimiter before end, or p if there is none. An item might be
// one when its first byte after blanks and tabs is a quotation mark, or '0' to
// '3' followed by a blank or a tab: more than the entries, never fewer, so the
// caller still checks each item it stops at, and the last one of the chunk. A
// quoted item whose first two bytes rule out an entry is passed over here, up
// to its closing mark, so that the commas and line ends inside it cost no stop.
template <typename Blocks>
inline const char *SkipNonEntryBlocks(const char *p, const char *const end) noexcept
{
    const char *last = p;
    std::uint64_t carry = 0; // the previous block ended in a delimiter and blanks
    char tail[64];
    for (const char *block = p; block < end; block += 64) {
        const char *bytes = Readable(block, end, tail);
        std::uint64_t delimiters = Blocks::Delimiters(bytes);
        if (delimiters == 0 && carry == 0)
            continue; // no item starts here: most of a long line
        const auto [blanks, quotes, digits] = Blocks::Others(bytes);
        // Where items begin after their blanks: a bit right after each
        // delimiter, carried by the addition to the end of the run of
        // blanks behind it, and over into the next block.
        const std::uint64_t after = (delimiters << 1) | carry;
        const std::uint64_t sum = blanks + after;
        const std::uint64_t starts = sum & ~blanks;
        carry = (delimiters >> 63) | std::uint64_t(sum < blanks);
        // Whether the byte after the last one is a blank is not known here.
        const std::uint64_t blankNext = (blanks >> 1) | (std::uint64_t(1) << 63);
        std::uint64_t mightBeEntries = starts & (quotes | (digits & blankNext));
        bool restarted = false; // at the byte after a closing mark beyond this block
        while (mightBeEntries != 0) {
            const int at = std::countr_zero(mightBeEntries);
            const std::uint64_t before = delimiters & ((std::uint64_t(1) << at) - 1);
            if (before != 0)
                last = block + 63 - std::countl_zero(before);
            const char *const quote = block + at;
            if (!(quotes >> at & 1) || end - quote < 3 || IsLogEntry(QByteArrayView(quote + 1, 2)))
                return last;
            const std::uint64_t laterQuotes = quotes & (~std::uint64_t(1) << at);
            const char *const close =
                laterQuotes != 0 ? block + std::countr_zero(laterQuotes)
                                 : FindByte(end - block > 64 ? block + 64 : end, end, QuoteMark);
            if (close == end)
                return last;
            const auto closeAt = close - block;
            if (closeAt >= 63) {
                block = close + 1 - 64;
                carry = 0;
                restarted = true;
                break;
            }
            // Items start again only after the next delimiter.
            const std::uint64_t beyond = ~std::uint64_t(0) << (closeAt + 1);
            mightBeEntries &= beyond;
            delimiters &= beyond;
        }
        if (!restarted && delimiters != 0)
            last = block + 63 - std::countl_zero(delimiters);
    }
    return last;
}

#if defined(VELTRASAT_DELIMITER_AVX2)
// flatten: the loop and the AVX2 helpers are all compiled into this one.
[[gnu::target("avx2"), gnu::flatten]] inline const char *
SkipNonEntryBlocksAvx2(const char *p, const char *end) noexcept
{
    return SkipNonEntryBlocks<Avx2Blocks>(p, end);
}

inline bool HaveAvx2() noexcept
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#endif

// The skip with the widest vectors this processor has.
inline const char *SkipNonEntryBlocksFastest(const char *p, const char *end) noexcept
{
#if defined(VELTRASAT_DELIMITER_AVX2)
    if (HaveAvx2())
        return SkipNonEntryBlocksAvx2(p, end);
#endif
    return SkipNonEntryBlocks<Vector16Blocks>(p, end);
}

// Keeps the delimiters of one 64-byte block as a bit mask, so that the items
// of a line cost one bit search each and the bytes are compared only once.
class BlockDelimiterFinder
{
public:
    BlockDelimiterFinder(const char *begin, const char *end)
        : m_block(begin), m_end(end), m_bits(DelimitersAt(begin))
    {}

    const char *Next(const char *p) noexcept
    {
        const auto offset = static_cast<std::size_t>(p - m_block);
        if (offset >= 64) { // past this block: start a new one at p
            m_block = p;
            m_bits = DelimitersAt(p);
        } else {
            m_bits &= ~std::uint64_t(0) << offset; // forget the delimiters before p
        }
        while (m_bits == 0) {
            if (m_end - m_block <= 64)
                return m_end;
            m_block += 64;
            m_bits = DelimitersAt(m_block);
        }
        return m_block + std::countr_zero(m_bits);
    }

    // See SkipNonEntryBlocks.
    const char *SkipNonEntries(const char *p) noexcept
    {
        const char *const last = SkipNonEntryBlocksFastest(p, m_end);
        if (last != p) {
            m_block = last;
            m_bits = DelimitersAt(last);
        }
        return last;
    }

private:
    std::uint64_t DelimitersAt(const char *block) const noexcept
    {
        char tail[64];
        return DelimiterBits(Readable(block, m_end, tail));
    }

    const char *m_block; // start of the block that m_bits describes
    const char *m_end;
    std::uint64_t m_bits;
};

#endif

#if (defined(VELTRASAT_DELIMITER_SSE2) || defined(VELTRASAT_DELIMITER_NEON)) &&                    \
    !defined(VELTRASAT_LOGREADER_SCALAR)
using DelimiterFinder = BlockDelimiterFinder;
#else
using DelimiterFinder = ScalarDelimiterFinder;
#endif

} // namespace veltrasat::detail
