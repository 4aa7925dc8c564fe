#pragma once

#include "decoder/faces.h"
#include "decoder/olecolor.h"

#include <QPoint>
#include <QStringView>

#include <array>

namespace veltrasat {

// One face of the diagram in the picture box's own pixels. The polygon is
// closed from the last vertex back to the first.
struct FaceGeometry
{
    QStringView label;
    std::array<QPoint, 4> vertices;
    QPoint labelPosition; // top-left corner of the label text
};

const FaceGeometry &GeometryOf(Face face);

inline constexpr OleColor LabelWhite = 0xFFFFFF;
inline constexpr OleColor LabelBlack = 0x000000;
// Fills below this value (red 192, green 192) are dark enough for white marks.
inline constexpr OleColor LabelThreshold = 0x00C0C0;

// Colour of a face's outline and label on the fill `fill`.
constexpr OleColor LabelColor(OleColor fill)
{
    return fill < LabelThreshold ? LabelWhite : LabelBlack;
}

} // namespace veltrasat
