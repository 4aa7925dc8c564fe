#pragma once

#include <string_view>

namespace veltrasat {

// The International Morse pattern of an upper-case letter, digit or '/', as
// dots and dashes ("-.-."); empty for a character Morse has no code for.
std::string_view MorsePattern(char c);

// Units a pattern takes from its first mark to the end of its last one:
// dot 1, dash 3, one unit between elements.
int MorseUnits(std::string_view pattern);

// The characters a field of a message part may hold: the digits and the cut
// letters that stand for them.
inline constexpr std::string_view FieldAlphabet = "0123456789AUVEBDNT";

} // namespace veltrasat
