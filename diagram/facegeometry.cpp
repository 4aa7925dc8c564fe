#include "diagram/facegeometry.h"

namespace veltrasat {

namespace {

// Upper view: +Z on top, -Y front left, +X front right. Lower view: -X
// left, +Y right, -Z at the bottom. Neighbours share their edges exactly.
constexpr std::array<FaceGeometry, 6> Geometries{{
    {FaceName(Face::MinusX), {{{60, 120}, {60, 180}, {110, 170}, {110, 110}}}, {75, 140}},
    {FaceName(Face::PlusX), {{{110, 30}, {110, 90}, {160, 80}, {160, 20}}}, {130, 50}},
    {FaceName(Face::MinusY), {{{60, 20}, {60, 80}, {110, 90}, {110, 30}}}, {75, 50}},
    {FaceName(Face::PlusY), {{{110, 110}, {110, 170}, {160, 180}, {160, 120}}}, {130, 140}},
    {FaceName(Face::MinusZ), {{{60, 180}, {110, 190}, {160, 180}, {110, 170}}}, {103, 175}},
    {FaceName(Face::PlusZ), {{{60, 20}, {110, 30}, {160, 20}, {110, 10}}}, {103, 12}},
}};

} // namespace

const FaceGeometry &GeometryOf(Face face)
{
    return Geometries[static_cast<std::size_t>(face)];
}

} // namespace veltrasat
