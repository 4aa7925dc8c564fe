#pragma once

#include "decoder/olecolor.h"

#include <QImage>
#include <QWidget>

namespace veltrasat {

// A picture box with a persistent image: what is drawn into Image() stays
// and is painted again whenever the box is exposed. Until something is drawn
// it shows its back colour. Drawing coordinates are the box's own pixels.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    PictureBox(QSize size, OleColor backColor, QWidget *parent = nullptr);

    // Draw here, then call update() to show it.
    QImage &Image() { return m_image; }
    const QImage &Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace veltrasat
