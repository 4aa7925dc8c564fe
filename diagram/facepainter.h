#pragma once

#include "decoder/olecolor.h"
#include "decoder/telemetry.h"
#include "diagram/facegeometry.h"

#include <QColor>

#include <span>

class QImage;
class QPainter;

namespace veltrasat {

// Draws faces of the diagram into the persistent image of the picture box;
// update() the box afterwards to show them.
//
// A face's shape never changes, only its two colours do. So each face is
// rasterised once (polygon, 1 pixel outline, label) into a stencil that says
// which pixels are fill and which are marks, and every later drawing just
// writes the two colours through it: the same pixels as painting it anew,
// at a fraction of the cost per keystroke.
class FacePainter
{
public:
    explicit FacePainter(QImage &image) : m_image(image) {}
    FacePainter(const FacePainter &) = delete;
    FacePainter &operator=(const FacePainter &) = delete;

    // The face filled with `fill`, outlined 1 pixel wide and labelled in its
    // label colour. Covers the face's earlier drawing, label included.
    void DrawFace(Face face, OleColor fill);

    void DrawFaceMinusX(OleColor fill) { DrawFace(Face::MinusX, fill); }
    void DrawFacePlusX(OleColor fill) { DrawFace(Face::PlusX, fill); }
    void DrawFaceMinusY(OleColor fill) { DrawFace(Face::MinusY, fill); }
    void DrawFacePlusY(OleColor fill) { DrawFace(Face::PlusY, fill); }
    void DrawFaceMinusZ(OleColor fill) { DrawFace(Face::MinusZ, fill); }
    void DrawFacePlusZ(OleColor fill) { DrawFace(Face::PlusZ, fill); }

private:
    QImage &m_image;
};

// The faces of one decoding, in the listed order.
void DrawFaces(QImage &image, std::span<const DisplayUpdate::FaceFill> faces);

// Paints one face with a painter on `image`, in the given fill and mark
// colours. This is what the stencils are made from; exposed so that tests
// can hold the fast path to it.
void PaintFace(QImage &image, Face face, const QColor &fill, const QColor &marks);

} // namespace veltrasat
