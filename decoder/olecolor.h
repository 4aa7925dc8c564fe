#pragma once

#include <QtGlobal>

namespace veltrasat {

// Colours as the beacon tables write them: &H00BBGGRR&, blue in the high
// byte and red in the low one. Kept in this form so that comparisons such as
// the face label threshold work on the same numbers as the tables.
using OleColor = quint32;

constexpr OleColor OleRgb(int red, int green, int blue)
{
    return OleColor(red & 0xFF) | OleColor(green & 0xFF) << 8 | OleColor(blue & 0xFF) << 16;
}
constexpr int OleRed(OleColor c)
{
    return int(c & 0xFF);
}
constexpr int OleGreen(OleColor c)
{
    return int(c >> 8 & 0xFF);
}
constexpr int OleBlue(OleColor c)
{
    return int(c >> 16 & 0xFF);
}

// The same colour as an opaque 0xAARRGGBB value (what QRgb holds).
constexpr quint32 OleToArgb(OleColor c)
{
    return 0xFF000000u | quint32(OleRed(c)) << 16 | quint32(OleGreen(c)) << 8 | quint32(OleBlue(c));
}
constexpr OleColor ArgbToOle(quint32 argb)
{
    return OleRgb(int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF));
}

inline constexpr OleColor ValidColor = 0xC0FFC0;   // light green: the text has its part's shape
inline constexpr OleColor InvalidColor = 0xC0C0FF; // light red: not empty, shape missing
inline constexpr OleColor WhiteColor = 0xFFFFFF;   // empty box
inline constexpr OleColor PanelColor = 0xE0E0E0;   // window, frames, labels, display boxes
inline constexpr OleColor CaptionGrey = 0x808080;  // frame captions and the log position

} // namespace veltrasat
