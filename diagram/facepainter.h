#pragma once

#include "decoder/olecolor.h"
#include "decoder/telemetry.h"
#include "diagram/facegeometry.h"

#include <QColor>

#include <map>
#include <span>
#include <tuple>
#include <vector>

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
// at a fraction of the cost per keystroke. The stencils are the painter's
// own: keep one painter for an image to draw it again and again.
class FacePainter
{
public:
    explicit FacePainter(QImage &image);
    ~FacePainter();
    FacePainter(const FacePainter &) = delete;
    FacePainter &operator=(const FacePainter &) = delete;

    // The faces of one decoding, in the listed order.
    void DrawFaces(std::span<const DisplayUpdate::FaceFill> faces);

    // The face filled with `fill`, outlined 1 pixel wide and labelled in its
    // label colour. Covers the face's earlier drawing, label included.
    void DrawFace(Face face, OleColor fill);

    void DrawFaceMinusX(OleColor fill) { DrawFace(Face::MinusX, fill); }
    void DrawFacePlusX(OleColor fill) { DrawFace(Face::PlusX, fill); }
    void DrawFaceMinusY(OleColor fill) { DrawFace(Face::MinusY, fill); }
    void DrawFacePlusY(OleColor fill) { DrawFace(Face::PlusY, fill); }
    void DrawFaceMinusZ(OleColor fill) { DrawFace(Face::MinusZ, fill); }
    void DrawFacePlusZ(OleColor fill) { DrawFace(Face::PlusZ, fill); }

    // Which device pixels of an image a face covers: runs along its rows,
    // each either fill or marks (outline and label).
    struct Stencil
    {
        struct Run
        {
            int y;
            int x;
            int length;
            bool mark;
        };
        std::vector<Run> runs;
    };

private:
    // A face's stencil for the image's size and pixel ratio as they are now.
    const Stencil &StencilFor(Face face);

    QImage &m_image;
    std::map<std::tuple<int, int, int, qreal>, Stencil> m_stencils;
};

// The faces of one decoding drawn by a painter of their own.
void DrawFaces(QImage &image, std::span<const DisplayUpdate::FaceFill> faces);

// Paints one face with a painter on `image`, in the given fill and mark
// colours. This is what the stencils are made from; exposed so that tests
// can hold the fast path to it.
void PaintFace(QImage &image, Face face, const QColor &fill, const QColor &marks);

} // namespace veltrasat
