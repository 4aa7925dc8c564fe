#pragma once

// The rules that cut a log into items and tell entries from the rest, in one
// place for the item parser and the block scan that skips ahead of it.

#include <QByteArrayView>

namespace veltrasat {

// An item ends at a comma or at a line end (CR LF, a lone LF or a lone CR).
inline constexpr char ItemSeparator = ',';
inline constexpr char LineFeed = '\n';
inline constexpr char CarriageReturn = '\r';
// An item that begins with this mark runs to the next one.
inline constexpr char QuoteMark = '"';
// Skipped at the very start of a file.
inline constexpr char Utf8Bom[3] = {'\xEF', '\xBB', '\xBF'};

constexpr bool IsDelimiter(char c) noexcept
{
    return c == ItemSeparator || c == LineFeed || c == CarriageReturn;
}

// Skipped in front of an item, dropped at the end of an unquoted one.
constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// Whether an item (as read, quotation marks removed) is an entry of a
// message part: "1 ", "2 " or "3 " at its start.
constexpr bool IsLogEntry(QByteArrayView item) noexcept
{
    return item.size() >= 2 && item[0] >= '1' && item[0] <= '3' && item[1] == ' ';
}

// An item is kept up to this many bytes. A longer entry still counts; it is
// stored as its first bytes, which no message part accepts.
inline constexpr int LogItemByteCap = 256;

} // namespace veltrasat
