#include "info/infowindow.h"

#include "forms/formbuilder.h"
#include "info/links.h"
#include "info/version.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

constexpr QSize ClientSize(TwipsToPixels(6015), TwipsToPixels(2790));

// Places in twips; Label2 sits in Frame1, everything else in the client area.
// The window, its frame and its labels share the panel colour.
constexpr Qt::Alignment TopLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr OleColor Panel = PanelColor;
// clang-format off
constexpr ControlRow InfoControls[] = {
    {.kind = ControlKind::Image, .name = "Image1", .left = 120, .top = 120, .width = 2100,
     .height = 2580, .text = InfoPictureAsset, .border = true, .backColor = Panel},
    {.kind = ControlKind::Label, .name = "Label1", .left = 2400, .top = 120, .width = 3255,
     .height = 375, .text = ProductName, .align = TopLeft, .font = FontRole::Title,
     .backColor = Panel},
    {.kind = ControlKind::Label, .name = "Label3", .left = 2400, .top = 600, .width = 3015,
     .height = 255, .text = RightsNotice, .align = TopLeft, .backColor = Panel},
    {.kind = ControlKind::Label, .name = "Label8", .left = 2400, .top = 960, .width = 735,
     .height = 255, .text = AuthorCallSign, .align = TopLeft, .font = FontRole::Bold,
     .textColor = 0x000000, .backColor = Panel},
    // A frame without caption: only its border shows.
    {.kind = ControlKind::Frame, .name = "Frame1", .left = 2400, .top = 1320, .width = 3495,
     .height = 615, .backColor = Panel},
    {.kind = ControlKind::Label, .name = "Label2", .parent = "Frame1", .left = 120, .top = 240,
     .width = 3255, .height = 255, .align = Qt::AlignHCenter | Qt::AlignTop, .backColor = Panel},
    {.kind = ControlKind::Label, .name = "Label6", .left = 2640, .top = 2160, .width = 855,
     .height = 255, .text = u"Homepage:", .align = TopLeft, .backColor = Panel},
    {.kind = ControlKind::LinkLabel, .name = "Label4", .left = 3600, .top = 2160, .width = 1815,
     .height = 255, .text = HomepageAddress, .align = TopLeft, .backColor = Panel},
    {.kind = ControlKind::Label, .name = "Label7", .left = 2640, .top = 2520, .width = 615,
     .height = 255, .text = u"e-mail:", .align = TopLeft, .backColor = Panel},
    {.kind = ControlKind::LinkLabel, .name = "Label5", .left = 3600, .top = 2520, .width = 1815,
     .height = 255, .text = MailAddress, .align = TopLeft, .backColor = Panel},
};
// clang-format on

void CentreOn(QWidget *window, const QWidget *centreOn)
{
    // With its native window created the frame's size is known, title bar included.
    window->winId();
    QRect frame = window->frameGeometry();
    QScreen *screen = centreOn ? centreOn->screen() : QGuiApplication::primaryScreen();
    if (centreOn)
        frame.moveCenter(centreOn->frameGeometry().center());
    else if (screen)
        frame.moveCenter(screen->availableGeometry().center());
    if (screen) {
        // Keep it on the screen when the main window hangs over an edge.
        const QRect area = screen->availableGeometry();
        frame.moveRight(qMin(frame.right(), area.right()));
        frame.moveBottom(qMin(frame.bottom(), area.bottom()));
        frame.moveLeft(qMax(frame.left(), area.left()));
        frame.moveTop(qMax(frame.top(), area.top()));
    }
    window->move(frame.topLeft());
}

} // namespace

InfoWindow::InfoWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"Form2"_s);
    setWindowTitle(u" Info"_s);
    setWindowIcon(ProgramIcon());
    setFont(FormFont(FontRole::Default));
    SetBackColor(this, PanelColor);
    setAutoFillBackground(true);
    setFixedSize(ClientSize);

    BuildControls(this, InfoControls);

    findChild<QLabel *>(u"Label2"_s)->setText(VersionLine());

    m_homepage = findChild<QLabel *>(u"Label4"_s);
    m_mail = findChild<QLabel *>(u"Label5"_s);
    m_homepage->installEventFilter(this);
    m_mail->installEventFilter(this);
}

bool InfoWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_homepage && watched != m_mail)
        return QWidget::eventFilter(watched, event);

    // A click is a left press and release on the same link; the second press
    // of a double click is not a click, so a double click opens once.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressed = watched;
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *label = static_cast<QLabel *>(watched);
        const bool click = mouse->button() == Qt::LeftButton && m_pressed == watched &&
                           label->rect().contains(mouse->position().toPoint());
        m_pressed = nullptr;
        if (click) {
            if (label == m_homepage)
                OpenLink(QString::fromUtf16(HomepageAddress));
            else
                OpenMailTo(QString::fromUtf16(MailAddress));
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ShowInfoWindow(QPointer<InfoWindow> &window, QWidget *centreOn)
{
    // A closed window lingers hidden until its deferred deletion runs; it is
    // unloaded already, so it counts as gone and a fresh one is loaded.
    if (!window || window->isHidden()) {
        window = new InfoWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        CentreOn(window, centreOn);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace veltrasat
