#include "diagram/facegeometry.h"

#include <algorithm>

namespace veltrasat {

namespace {

// Upper view: +Z on top, -Y front left, +X front right. Lower view: -X
// left, +Y right, -Z at the bottom. Neighbours share their edges exactly.
constexpr std::array<FaceGeometry, 6> Geometries{{
    {u"-X", {{{60, 120}, {60, 180}, {110, 170}, {110, 110}}}, {75, 140}},
    {u"+X", {{{110, 30}, {110, 90}, {160, 80}, {160, 20}}}, {130, 50}},
    {u"-Y", {{{60, 20}, {60, 80}, {110, 90}, {110, 30}}}, {75, 50}},
    {u"+Y", {{{110, 110}, {110, 170}, {160, 180}, {160, 120}}}, {130, 140}},
    {u"-Z", {{{60, 180}, {110, 190}, {160, 180}, {110, 170}}}, {103, 175}},
    {u"+Z", {{{60, 20}, {110, 30}, {160, 20}, {110, 10}}}, {103, 12}},
}};

} // namespace

const FaceGeometry &GeometryOf(Face face)
{
    return Geometries[static_cast<std::size_t>(face)];
}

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
