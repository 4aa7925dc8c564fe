/*
 * Keeps the spectrum lines as rows of an image, one column per value, and scales that image to the
 * widget when painting. AddLine measures levels against a slowly followed noise floor and looks up
 * their colours. XOf and FrequencyAt convert between pixels and frequencies for the scale, the
 * marker and the clicks.
 */
#include "listen/waterfallview.h"

#include "listen/colourmap.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace veltrasat {

namespace {
constexpr int ScaleHeight = 22;
constexpr int HistoryLines = 400;
constexpr double RangeDb = 45; // from the noise floor to full colour
} // namespace

WaterfallView::WaterfallView(double lowHz, double highHz, QWidget *parent)
    : QWidget(parent), m_lowHz(lowHz), m_highHz(highHz)
{
    setMinimumSize(360, 160);
    setCursor(Qt::CrossCursor);
    setToolTip(tr("Click a signal to lock onto it"));
}

void WaterfallView::AddLine(const QList<float> &line)
{
    if (line.isEmpty())
        return;
    // A change in line length starts an empty picture, since a row must hold exactly one line.
    if (m_image.width() != line.size()) {
        m_image = QImage(int(line.size()), HistoryLines, QImage::Format_RGB32);
        m_image.fill(WaterfallColours()[0]);
    }
    // The noise floor: the line's lower quartile, followed slowly.
    std::vector<float> sorted(line.begin(), line.end());
    // Puts just the quartile in its place, which is cheaper than a full sort.
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 4), sorted.end());
    const double floor = sorted[sorted.size() / 4];
    // The first line sets the floor outright. After that it moves by a twentieth of the
    // difference: from -100 towards -80 it goes to -99.
    m_floorDb = m_lines == 0 ? floor : m_floorDb + 0.05 * (floor - m_floorDb);

    const qsizetype rowBytes = m_image.bytesPerLine();
    // Moves the rows down by one and drops the oldest. Source and target overlap, so memcpy would
    // not do.
    std::memmove(m_image.bits() + rowBytes, m_image.constBits(),
                 size_t(rowBytes) * size_t(m_image.height() - 1));
    auto *row = reinterpret_cast<QRgb *>(m_image.scanLine(0));
    const auto &colours = WaterfallColours();
    for (qsizetype i = 0; i < line.size(); ++i) {
        // The floor lies 3 dB above the darkest colour. A value 19.5 dB over it gives 22.5 / 45 =
        // 0.5, colour 127; from 42 dB up it is colour 255.
        const double level = (line[i] - m_floorDb + 3) / RangeDb;
        row[i] = colours[size_t(std::clamp(int(level * 255), 0, 255))];
    }
    ++m_lines;
    update();
}

void WaterfallView::SetMarker(double hz, bool locked)
{
    if (hz == m_markerHz && locked == m_locked)
        return;
    m_markerHz = hz;
    m_locked = locked;
    update();
}

QRect WaterfallView::PictureRect() const
{
    return QRect(0, 0, width(), std::max(1, height() - ScaleHeight));
}

double WaterfallView::FrequencyAt(int x) const
{
    // The half addresses the pixel's middle, so that XOf leads back to the same column despite its
    // truncation.
    return m_lowHz + (m_highHz - m_lowHz) * (x + 0.5) / std::max(1, width());
}

int WaterfallView::XOf(double hz) const
{
    return int((hz - m_lowHz) / (m_highHz - m_lowHz) * width());
}

void WaterfallView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Up to a height of 400 a stored line takes one pixel row; a taller picture stretches them.
    const QRect picture = PictureRect();
    if (m_image.isNull())
        painter.fillRect(picture, WaterfallColours()[0]);
    else
        painter.drawImage(
            picture, m_image,
            QRect(0, 0, m_image.width(), std::min(m_image.height(), picture.height())));

    // The scale: a tick every 100 Hz, a label every 500 Hz.
    const QRect scale(0, picture.bottom() + 1, width(), ScaleHeight);
    painter.fillRect(scale, palette().window());
    painter.setPen(palette().windowText().color());
    // Starts at the first multiple of 100 inside the band: 250 gives 300.
    for (int hz = int(std::ceil(m_lowHz / 100)) * 100; hz <= m_highHz; hz += 100) {
        const int x = XOf(hz);
        const bool major = hz % 500 == 0;
        painter.drawLine(x, scale.top(), x, scale.top() + (major ? 6 : 3));
        if (major) {
            const QString text = QString::number(hz);
            const int w = painter.fontMetrics().horizontalAdvance(text);
            // Centred on its tick, but kept within the widget at both ends.
            painter.drawText(std::clamp(x - w / 2, 0, width() - w), scale.bottom() - 3, text);
        }
    }

    if (m_markerHz > 0) {
        const int x = XOf(m_markerHz);
        const QColor colour = m_locked ? QColor(255, 80, 80) : QColor(255, 255, 255);
        painter.setPen(QPen(colour, 1, Qt::DashLine));
        painter.drawLine(x, picture.top(), x, picture.bottom());
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const QPoint tip[] = {
            {x, scale.top() + 1}, {x - 5, scale.top() + 9}, {x + 5, scale.top() + 9}};
        painter.drawPolygon(tip, 3);
    }
}

void WaterfallView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT FrequencyClicked(FrequencyAt(event->position().toPoint().x()));
}

} // namespace veltrasat
