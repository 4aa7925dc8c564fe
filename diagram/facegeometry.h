#pragma once

#include "decoder/olecolor.h"

#include <QPoint>
#include <QStringView>

#include <array>
#include <optional>

namespace veltrasat {

// The six solar panel faces, in the order they are drawn.
enum class Face { MinusX, PlusX, MinusY, PlusY, MinusZ, PlusZ };

inline constexpr std::array<Face, 6> FacesInDrawingOrder{Face::MinusX, Face::PlusX, Face::MinusY,
                                                         Face::PlusY,  Face::MinusZ, Face::PlusZ};

} // namespace veltrasat
