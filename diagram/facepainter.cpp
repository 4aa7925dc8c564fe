#include "diagram/facepainter.h"

#include "forms/formbuilder.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

namespace veltrasat {

namespace {

QFont LabelFont()
{
    QFont font = FormFont(FontRole::Diagram);
    // The diagram is drawn pixel for pixel: no smoothed glyph edges that
    // would mix the label colour into the fill.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

namespace {

FacePainter::Stencil MakeStencil(Face face, QSize deviceSize, qreal ratio)
{
    // Three colours that cannot mix: without antialiasing every pixel ends
    // up exactly one of them.
    const QRgb untouched = qRgb(0, 255, 0);
    const QRgb fill = qRgb(255, 0, 0);
    const QRgb mark = qRgb(0, 0, 255);
    QImage canvas(deviceSize, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(untouched);
    PaintFace(canvas, face, QColor(fill), QColor(mark));

    FacePainter::Stencil stencil;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width();) {
            const QRgb pixel = line[x];
            int end = x + 1;
            while (end < canvas.width() && line[end] == pixel)
                ++end;
            if (pixel != untouched)
                stencil.runs.push_back({y, x, end - x, pixel == mark});
            x = end;
        }
    }
    return stencil;
}

} // namespace

FacePainter::FacePainter(QImage &image) : m_image(image) {}

FacePainter::~FacePainter() = default;

const FacePainter::Stencil &FacePainter::StencilFor(Face face)
{
    const std::tuple key{int(face), m_image.width(), m_image.height(), m_image.devicePixelRatio()};
    auto it = m_stencils.find(key);
    if (it == m_stencils.end())
        it = m_stencils.emplace(key, MakeStencil(face, m_image.size(), m_image.devicePixelRatio()))
                 .first;
    return it->second;
}

void PaintFace(QImage &image, Face face, const QColor &fill, const QColor &marks)
{
    QPainter painter(&image);
    // Aliased, so fills and outlines land exactly on the face's pixels; on
    // an image with a device pixel ratio the painter still works in the
    // box's own pixels.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(LabelFont());
    // Above one device pixel per box pixel, a 1 pixel pen is centred on the
    // pixel's corner and straddles two box pixels; moving by half a pixel
    // puts it on the box pixel itself, as on a standard screen.
    const qreal penOffset = image.devicePixelRatio() > 1.0 ? 0.5 : 0.0;
    painter.translate(penOffset, penOffset);

    const FaceGeometry &geometry = GeometryOf(face);
    painter.setPen(QPen(marks, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(fill);
    painter.drawPolygon(geometry.vertices.data(), int(geometry.vertices.size()));
    // The aliased stroke may leave out a corner pixel where a sloped edge
    // ends; the outline runs through every vertex.
    painter.drawPoints(geometry.vertices.data(), int(geometry.vertices.size()));

    // drawText places the baseline; the table gives the text's top-left.
    // Text is no pen line, so it does not take the half-pixel move.
    const QPointF topLeft = QPointF(geometry.labelPosition) - QPointF(penOffset, penOffset);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + painter.fontMetrics().ascent()),
                     geometry.label.toString());
}

void FacePainter::DrawFace(Face face, OleColor fill)
{
    const QColor fillColor = ToQColor(fill);
    const QColor markColor = ToQColor(LabelColor(fill));
    if (m_image.format() != QImage::Format_RGB32 && m_image.format() != QImage::Format_ARGB32 &&
        m_image.format() != QImage::Format_ARGB32_Premultiplied) {
        PaintFace(m_image, face, fillColor, markColor);
        return;
    }
    const QRgb fillPixel = fillColor.rgb();
    const QRgb markPixel = markColor.rgb();
    for (const Stencil::Run &run : StencilFor(face).runs) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(run.y));
        std::fill_n(line + run.x, run.length, run.mark ? markPixel : fillPixel);
    }
}

void FacePainter::DrawFaces(std::span<const DisplayUpdate::FaceFill> faces)
{
    for (const DisplayUpdate::FaceFill &fill : faces)
        DrawFace(fill.face, fill.color);
}

void DrawFaces(QImage &image, std::span<const DisplayUpdate::FaceFill> faces)
{
    FacePainter(image).DrawFaces(faces);
}

} // namespace veltrasat
