/*
 * Looks characters up in one fixed table of dot and dash patterns and counts how many dot lengths
 * such a pattern lasts.
 */
#include "cw/morse.h"

#include <array>
#include <utility>

namespace veltrasat {

namespace {

constexpr std::array<std::pair<char, std::string_view>, 37> Codes{{
    {'A', ".-"},    {'B', "-..."},  {'C', "-.-."},  {'D', "-.."},   {'E', "."},
    {'F', "..-."},  {'G', "--."},   {'H', "...."},  {'I', ".."},    {'J', ".---"},
    {'K', "-.-"},   {'L', ".-.."},  {'M', "--"},    {'N', "-."},    {'O', "---"},
    {'P', ".--."},  {'Q', "--.-"},  {'R', ".-."},   {'S', "..."},   {'T', "-"},
    {'U', "..-"},   {'V', "...-"},  {'W', ".--"},   {'X', "-..-"},  {'Y', "-.--"},
    {'Z', "--.."},  {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"},
    {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."},
    {'9', "----."}, {'/', "-..-."},
}};

} // namespace

std::string_view MorsePattern(char c)
{
    for (const auto &[letter, pattern] : Codes) {
        if (letter == c)
            return pattern;
    }
    // A space or a lower-case letter ends up here too, as the table is matched exactly.
    return {};
}

int MorseUnits(std::string_view pattern)
{
    // Without this an empty pattern would count minus one gap.
    if (pattern.empty())
        return 0;
    // The gaps come first, one fewer than the elements: "-.-." has 3, and its marks add 3 + 1 + 3
    // + 1, 11 units in all.
    int units = int(pattern.size()) - 1;
    for (char element : pattern)
        units += element == '-' ? 3 : 1;
    return units;
}

} // namespace veltrasat
