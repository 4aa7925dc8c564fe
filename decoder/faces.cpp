#include "decoder/faces.h"

#include <algorithm>

namespace veltrasat {

std::optional<OleColor> LightLevelColor(QStringView digit)
{
    // A whole number in decimal digits; anything else (blank, sign, letter,
    // nothing at all) is no light level. 50 steps of shade per level, in
    // 16-bit arithmetic as the beacon tables define it: a level whose shade
    // would not fit there is no colour either.
    if (digit.isEmpty())
        return std::nullopt;
    int level = 0;
    for (QChar c : digit) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        level = level * 10 + (c.unicode() - u'0');
        if (level * 50 > 32767)
            return std::nullopt;
    }
    const int shade = std::min(level * 50, 255);
    return OleRgb(shade, shade, 0);
}

} // namespace veltrasat
