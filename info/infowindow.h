#pragma once

// The Info window: product line, rights notice, the author's call sign, the
// version line, a picture and two links.

#include <QPointer>
#include <QWidget>

class QLabel;

namespace veltrasat {

class InfoWindow : public QWidget
{
    Q_OBJECT
public:
    // A top-level window; the version line is built here, so every newly
    // loaded window shows the current one.
    explicit InfoWindow(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_homepage = nullptr; // Label4
    QLabel *m_mail = nullptr;     // Label5
    QObject *m_pressed = nullptr; // link label under a pressed left button
};

// Shows the one Info window kept in `window`: the open one is brought to the
// front, otherwise a new one is loaded into it, centred on `centreOn` (the
// screen if null). The window has no owner and unloads itself when the user
// closes it, which empties `window`.
void ShowInfoWindow(QPointer<InfoWindow> &window, QWidget *centreOn);

} // namespace veltrasat
