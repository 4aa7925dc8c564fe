#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

namespace veltrasat {

// The waterfall: the newest line on top, a frequency scale below, the
// tracked tone marked. A click asks to lock onto the frequency under it.
class WaterfallView : public QWidget
{
    Q_OBJECT
public:
    WaterfallView(double lowHz, double highHz, QWidget *parent = nullptr);

    void AddLine(const QList<float> &line);
    // The tone to mark; 0 for none. `locked` draws it as a lock.
    void SetMarker(double hz, bool locked);
    double MarkerHz() const { return m_markerHz; }
    int Lines() const { return m_lines; }
    // The frequency under a point of the widget.
    double FrequencyAt(int x) const;
    int XOf(double hz) const;

    QSize sizeHint() const override { return {640, 320}; }

Q_SIGNALS:
    void FrequencyClicked(double hz);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect PictureRect() const;

    double m_lowHz;
    double m_highHz;
    QImage m_image;
    double m_floorDb = -100; // follows the noise, so the noise shows dark
    int m_lines = 0;
    double m_markerHz = 0;
    bool m_locked = false;
};

} // namespace veltrasat
