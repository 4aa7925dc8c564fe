#include "forms/picturebox.h"

#include "forms/formbuilder.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

namespace veltrasat {

PictureBox::PictureBox(QSize size, OleColor backColor, QWidget *parent) : QWidget(parent)
{
    // Backed at the highest device pixel ratio so drawings stay crisp on a
    // high-DPI screen; painters on it work in the box's own pixels.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    m_image = QImage(size * ratio, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(ToQColor(backColor));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), m_image,
                      QRectF(QPointF(event->rect().topLeft()) * m_image.devicePixelRatio(),
                             QSizeF(event->rect().size()) * m_image.devicePixelRatio()));
}

} // namespace veltrasat
