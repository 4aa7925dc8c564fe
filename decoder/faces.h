#pragma once

#include "decoder/olecolor.h"

#include <QStringView>

#include <array>
#include <optional>

namespace veltrasat {

// The six solar panel faces, in the order they are drawn.
enum class Face { MinusX, PlusX, MinusY, PlusY, MinusZ, PlusZ };

inline constexpr std::array<Face, 6> FacesInDrawingOrder{Face::MinusX, Face::PlusX,  Face::MinusY,
                                                         Face::PlusY,  Face::MinusZ, Face::PlusZ};

// The face's name, as its label in the diagram shows it: "-X" .. "+Z".
constexpr QStringView FaceName(Face face)
{
    constexpr std::array<QStringView, 6> Names{u"-X", u"+X", u"-Y", u"+Y", u"-Z", u"+Z"};
    return Names[static_cast<std::size_t>(face)];
}

// Fill colour of a face for its light level digit: black through darker
// yellows to full yellow (6 and above). nullopt when the text is no number.
std::optional<OleColor> LightLevelColor(QStringView digit);

} // namespace veltrasat
