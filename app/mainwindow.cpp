#include "app/mainwindow.h"

#include "buildinfo/buildinfo.h"
#include "decoder/messageentry.h"
#include "diagram/facepainter.h"
#include "forms/formbuilder.h"
#include "forms/picturebox.h"
#include "info/infowindow.h"
#include "listen/receiverwindow.h"
#include "logplayback/logplayback.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

using K = ControlKind;
// The longest text each kind of display box shows, with a decimal comma.
// Text2(20), (25) and (26) stay empty: BEACON and ADS have no error flag,
// EPS no on/off flag.
constexpr char16_t OnOffLongest[] = u"OFF";
constexpr char16_t ErrorLongest[] = u"no errors";
constexpr char16_t CurrentLongest[] = u"875 ... 1000";
constexpr char16_t VoltageLongest[] = u"4,98";
constexpr char16_t TemperatureLongest[] = u"-128,0";
// The widest panel caption, for all six, so that they keep one size.
constexpr char16_t SolarCaptionLongest[] = u"Solar Cell +X";
constexpr Qt::Alignment RightAlign = Qt::AlignRight | Qt::AlignVCenter;

// Every control of the window, in twips relative to its container. Frames
// come before the controls they hold.
// clang-format off
constexpr ControlRow Form1Controls[] = {
    {.kind = K::Line, .name = "Line1", .width = 10800, .height = 15},
    FrameRow("Frame1", 120, 120, 5655, 2055, u"CW Value"),
    {.kind = K::Picture, .name = "Picture1", .left = 5640, .top = 120, .width = 3375,
     .height = 3135, .font = FontRole::Diagram, .backColor = PanelColor},
    FrameRow("Frame2", 120, 2400, 2535, 2415, u"Status"),
    FrameRow("Frame3", 2760, 2400, 3015, 2415, u"Solar Current"),
    // The log position, "1/1" up to "1000/1000".
    {.kind = K::Label, .name = "Label4", .left = 7320, .top = 3360, .width = 615, .height = 255,
     .align = Qt::AlignRight | Qt::AlignTop, .hidden = true, .textColor = CaptionGrey,
     .longest = u"1000/1000"},
    {.kind = K::ScrollBar, .name = "HScroll1", .left = 8040, .top = 3360, .width = 735,
     .height = 270, .hidden = true},
    FrameRow("Frame4", 5880, 3600, 2895, 1215, u"Battery"),

    // CW Value: caption, raw box, numeric box of each message part.
    LabelRow("Label1(0)", "Frame1", 120, 480, 1215, 255, u"message part 0"),
    {.kind = K::MessageBox, .name = "Text1(6)", .parent = "Frame1", .left = 1560, .top = 480,
     .width = 1455, .height = 330, .text = CallSignText, .maxLength = 26, .readOnly = true,
     .font = FontRole::Message},
    {.kind = K::Image, .name = "Image1", .parent = "Frame1", .left = 3360, .top = 240,
     .width = 1500, .height = 525, .text = LogoAsset},
    LabelRow("Label1(1)", "Frame1", 120, 840, 1215, 255, u"message part 1"),
    {.kind = K::MessageBox, .name = "Text1(0)", .parent = "Frame1", .left = 1560, .top = 840,
     .width = 1455, .height = 330, .maxLength = 7, .font = FontRole::Message,
     .backColor = WhiteColor},
    MessageRow("Text1(1)", "Frame1", 3360,  840, 1695, 330, 7),
    LabelRow("Label1(2)",  "Frame1",  120, 1200, 1215, 255, u"message part 2"),
    MessageRow("Text1(2)", "Frame1", 1560, 1200, 1455, 330, 9),
    MessageRow("Text1(3)", "Frame1", 3360, 1200, 1695, 330, 9),
    LabelRow("Label1(3)",  "Frame1",  120, 1560, 1215, 255, u"message part 3"),
    MessageRow("Text1(4)", "Frame1", 1560, 1560, 1455, 330, 11),
    MessageRow("Text1(5)", "Frame1", 3360, 1560, 1695, 330, 12),

    // Status: subsystem caption, on/off box, error box.
    LabelRow("Label2(19)",  "Frame2",  120,  480, 735, 255, u"ADS"),
    Showing(DisplayRow("Text2(19)", "Frame2", 1080,  480, 495, 285), OnOffLongest),
    DisplayRow("Text2(25)", "Frame2", 1680,  480, 735, 285),
    LabelRow("Label2(17)",  "Frame2",  120,  720, 975, 255, u"PAYLOAD"),
    Showing(DisplayRow("Text2(17)", "Frame2", 1080,  720, 495, 285), OnOffLongest),
    Showing(DisplayRow("Text2(23)", "Frame2", 1680,  720, 735, 285), ErrorLongest),
    LabelRow("Label2(16)",  "Frame2",  120,  960, 855, 255, u"ADCS"),
    Showing(DisplayRow("Text2(16)", "Frame2", 1080,  960, 495, 285), OnOffLongest),
    Showing(DisplayRow("Text2(22)", "Frame2", 1680,  960, 735, 285), ErrorLongest),
    LabelRow("Label2(15)",  "Frame2",  120, 1200, 855, 255, u"CDMS"),
    Showing(DisplayRow("Text2(15)", "Frame2", 1080, 1200, 495, 285), OnOffLongest),
    Showing(DisplayRow("Text2(21)", "Frame2", 1680, 1200, 735, 285), ErrorLongest),
    LabelRow("Label2(14)",  "Frame2",  120, 1440, 855, 255, u"BEACON"),
    Showing(DisplayRow("Text2(14)", "Frame2", 1080, 1440, 495, 285), OnOffLongest),
    DisplayRow("Text2(20)", "Frame2", 1680, 1440, 735, 285),
    LabelRow("Label2(18)",  "Frame2",  120, 1680, 855, 255, u"COM"),
    Showing(DisplayRow("Text2(18)", "Frame2", 1080, 1680, 495, 285), OnOffLongest),
    Showing(DisplayRow("Text2(24)", "Frame2", 1680, 1680, 735, 285), ErrorLongest),
    LabelRow("Label2(20)",  "Frame2",  120, 1920, 855, 255, u"EPS"),
    DisplayRow("Text2(26)", "Frame2", 1080, 1920, 495, 285),
    Showing(DisplayRow("Text2(27)", "Frame2", 1680, 1920, 735, 285), ErrorLongest),

    // Solar Current: panel caption, range box, unit.
    Showing(LabelRow("Label2(0)",  "Frame3",  120,  720,  975, 255, u"Solar Cell -X"),
            SolarCaptionLongest),
    Showing(DisplayRow("Text2(0)", "Frame3", 1320,  720, 1095, 285, u"", RightAlign),
            CurrentLongest),
    LabelRow("Label3(0)",  "Frame3", 2520,  720,  255, 255, u"mA"),
    Showing(LabelRow("Label2(2)",  "Frame3",  120,  960,  975, 255, u"Solar Cell +X", u"left side"),
            SolarCaptionLongest),
    Showing(DisplayRow("Text2(2)", "Frame3", 1320,  960, 1095, 285, u"", RightAlign),
            CurrentLongest),
    LabelRow("Label3(2)",  "Frame3", 2520,  960,  255, 255, u"mA"),
    Showing(LabelRow("Label2(3)",  "Frame3",  120, 1200,  975, 255, u"Solar Cell -Y", u"back side"),
            SolarCaptionLongest),
    Showing(DisplayRow("Text2(3)", "Frame3", 1320, 1200, 1095, 285, u"", RightAlign),
            CurrentLongest),
    LabelRow("Label3(3)",  "Frame3", 2520, 1200,  255, 255, u"mA"),
    Showing(LabelRow("Label2(4)",  "Frame3",  120, 1440,  975, 255, u"Solar Cell +Y", u"right side"),
            SolarCaptionLongest),
    Showing(DisplayRow("Text2(4)", "Frame3", 1320, 1440, 1095, 285, u"", RightAlign),
            CurrentLongest),
    LabelRow("Label3(4)",  "Frame3", 2520, 1440,  255, 255, u"mA"),
    Showing(LabelRow("Label2(5)",  "Frame3",  120, 1680,  975, 255, u"Solar Cell -Z", u"top side"),
            SolarCaptionLongest),
    Showing(DisplayRow("Text2(5)", "Frame3", 1320, 1680, 1095, 285, u"", RightAlign),
            CurrentLongest),
    LabelRow("Label3(5)",  "Frame3", 2520, 1680,  255, 255, u"mA"),
    Showing(LabelRow("Label2(1)",  "Frame3",  120, 1920,  975, 255, u"Solar Cell +Z", u"bottom side"),
            SolarCaptionLongest),
    Showing(DisplayRow("Text2(1)", "Frame3", 1320, 1920, 1095, 285, u"", RightAlign),
            CurrentLongest),
    LabelRow("Label3(1)",  "Frame3", 2520, 1920,  255, 255, u"mA"),

    // Battery: caption, value, unit. The voltage captions end in three blanks.
    LabelRow("Label2(11)",  "Frame4",  120, 360, 1215, 255, u"Battery 1 Voltage   "),
    Showing(DisplayRow("Text2(11)", "Frame4", 1920, 360,  495, 285, u"0"), VoltageLongest),
    LabelRow("Label3(11)",  "Frame4", 2520, 360,  255, 255, u"V"),
    LabelRow("Label2(12)",  "Frame4",  120, 600, 1215, 255, u"Battery 2 Voltage   "),
    Showing(DisplayRow("Text2(12)", "Frame4", 1920, 600,  495, 285, u"0"), VoltageLongest),
    LabelRow("Label3(12)",  "Frame4", 2520, 600,  255, 255, u"V"),
    LabelRow("Label2(13)",  "Frame4",  120, 840, 1575, 255, u"Battery 1 Temperature"),
    Showing(DisplayRow("Text2(13)", "Frame4", 1920, 840,  495, 285, u"0"), TemperatureLongest),
    LabelRow("Label3(13)",  "Frame4", 2520, 840,  255, 255, u"C"),
};
// clang-format on

constexpr QSize ClientSize{TwipsToPixels(8895), TwipsToPixels(4890)};

// The log a drag carries: its one local file; empty for anything else, and
// for several files, of which none is more the log than another.
QString DraggedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}

QString IndexedName(const char *array, int index)
{
    return QString::fromLatin1(array) + u'(' + QString::number(index) + u')';
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(QString::fromUtf16(ProgramTitle));
    setWindowIcon(ProgramIcon());

    auto *client = new QWidget(this);
    client->setObjectName(u"Form1Client"_s);
    client->setFixedSize(ClientSize);
    client->setFont(FormFont(FontRole::Default));
    client->setAutoFillBackground(true);
    SetBackColor(client, PanelColor);
    setCentralWidget(client);

    BuildControls(client, Form1Controls);
    for (int i = 0; i < MessageBoxCount; ++i)
        m_text1[size_t(i)] = client->findChild<QLineEdit *>(IndexedName("Text1", i));
    for (int i = 0; i < int(m_text2.size()); ++i)
        m_text2[size_t(i)] = client->findChild<QLineEdit *>(IndexedName("Text2", i));
    m_picture = client->findChild<PictureBox *>(u"Picture1"_s);
    m_picture->setFocusPolicy(Qt::StrongFocus);
    m_facePainter = std::make_unique<FacePainter>(m_picture->Image());
    // Keep the whole scroll bar clickable where it meets the Battery frame.
    auto *scrollBar = client->findChild<QScrollBar *>(u"HScroll1"_s);
    scrollBar->raise();

    for (int i = 0; i < MessageBoxCount; ++i) {
        connect(m_text1[size_t(i)], &QLineEdit::textChanged, this,
                [this, i] { OnMessageBoxChanged(i); });
    }
    // A text box would take a dropped file's name as text, or refuse the
    // drop if read-only; the window loads the file instead.
    for (QLineEdit *box : client->findChildren<QLineEdit *>())
        box->installEventFilter(this);
    setAcceptDrops(true);

    m_log = new LogPlayback(scrollBar, this, this);
    ConnectLogPlayback(client->findChild<QLabel *>(u"Label4"_s));

    BuildMenus();
    SetTabOrder(scrollBar);
    m_text1[0]->setFocus();
    // A window of fixed size: no resizing, no maximising.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

MainWindow::~MainWindow() = default;

void MainWindow::ConnectLogPlayback(QLabel *positionLabel)
{
    connect(m_log, &LogPlayback::EntryToShow, this, [this](int numericBox, const QString &entry) {
        // Runs the box's own change handling, as typing would.
        m_text1[size_t(numericBox)]->setText(entry);
    });
    connect(m_log, &LogPlayback::PositionTextChanged, positionLabel,
            [positionLabel](const QString &text) {
                positionLabel->setText(text);
                positionLabel->setVisible(!text.isEmpty());
            });
    connect(m_log, &LogPlayback::Warning, this, &MainWindow::ShowWarning);
}

QLineEdit *MainWindow::DisplayBox(int index) const
{
    return index >= 0 && index < int(m_text2.size()) ? m_text2[size_t(index)] : nullptr;
}

void MainWindow::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(u"File"_s);
    file->setObjectName(u"MnuFile"_s);
    QAction *open = file->addAction(u"Open"_s);
    open->setObjectName(u"MnuFileOpen"_s);
    // Each platform's own keys: Ctrl+O and, on Linux, Ctrl+Q (Windows has
    // no standard key to quit a program).
    open->setShortcuts(QKeySequence::Open);
    connect(open, &QAction::triggered, m_log, &LogPlayback::Open);
    QAction *openRecording = file->addAction(tr("Open Recording…"));
    openRecording->setObjectName(u"MnuFileOpenRecording"_s);
    connect(openRecording, &QAction::triggered, m_log, &LogPlayback::OpenRecording);
    QAction *listen = file->addAction(tr("Listen…"));
    listen->setObjectName(u"MnuFileListen"_s);
    connect(listen, &QAction::triggered, this, &MainWindow::ShowReceiver);
    QAction *exit = file->addAction(u"Exit"_s);
    exit->setObjectName(u"MnuFileExit"_s);
    exit->setShortcuts(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &MainWindow::Exit);

    QAction *info = menuBar()->addAction(u"Info"_s);
    info->setObjectName(u"MenuInfo"_s);
    connect(info, &QAction::triggered, this, [this] { ShowInfoWindow(m_infoWindow, this); });
}

ReceiverWindow *MainWindow::Receiver()
{
    if (!m_receiverWindow) {
        m_receiverWindow = new ReceiverWindow(this);
        connect(m_receiverWindow, &ReceiverWindow::PartHeard, this,
                [this](int part, const QString &text) {
                    // Runs the raw box's own change handling, as typing would.
                    const int rawBox = 2 * (part - 1);
                    if (part >= 1 && part <= 3)
                        m_text1[size_t(rawBox)]->setText(text);
                });
    }
    return m_receiverWindow;
}

void MainWindow::ShowReceiver()
{
    ReceiverWindow *window = Receiver();
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::SetTabOrder(QWidget *scrollBar)
{
    QWidget *order[] = {m_text1[0], m_picture,  m_text1[1], m_text1[2], m_text1[3],
                        m_text1[4], m_text1[5], m_text1[6], scrollBar};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void MainWindow::CentreOnScreen()
{
    adjustSize();
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

bool MainWindow::OpenFile(const QString &path)
{
    return m_log->LoadFile(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (DraggedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (DraggedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended: the load may show its progress or a message,
    // which must not hold the dragging program waiting.
    QTimer::singleShot(0, this, [this, path] { OpenFile(path); });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A drag of files over a text box is the window's to take or refuse; a
    // drag of text the box handles as it always does.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            break;
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else
            dragMoveEvent(static_cast<QDragMoveEvent *>(event));
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::OnMessageBoxChanged(int index)
{
    // The call sign box always shows the call sign. Setting a box to the text
    // it already holds runs nothing, so this normally costs nothing.
    QLineEdit *callSign = m_text1[CallSignIndex];
    if (callSign->text() != CallSign())
        callSign->setText(CallSign());
    if (index == CallSignIndex)
        return;

    QLineEdit *box = m_text1[size_t(index)];
    const MessageBoxInfo &info = MessageBoxInfoOf(index);
    QString decodedText;
    if (info.role == BoxRole::Raw) {
        decodedText = NormaliseCutNumbers(box->text());
        // Runs the numeric box's handling now, nested, when its text changes.
        QLineEdit *numeric = m_text1[size_t(info.numericIndex)];
        if (numeric->text() != decodedText)
            numeric->setText(decodedText);
    } else {
        decodedText = box->text();
    }

    const QString text = box->text();
    const bool valid = !text.isEmpty() && HasShape(index, text);
    SetBackColor(box, text.isEmpty() ? WhiteColor : valid ? ValidColor : InvalidColor);
    if (valid)
        DecodeBox(index, decodedText);
}

void MainWindow::DecodeBox(int index, const QString &text)
{
    m_messageFields = SplitMessageFields(text);
    switch (index) {
    case 0:
        ApplyDisplay(DecodeStatusPart(m_messageFields, u"OK"_s));
        break;
    case 1:
        ApplyDisplay(DecodeStatusPart(m_messageFields, u"no errors"_s));
        break;
    case 2:
    case 3:
        ApplyDisplay(DecodeBatteryPart(m_messageFields, m_locale));
        break;
    case 4:
    case 5:
        // The light level digits are always read from the numeric box.
        ApplyDisplay(DecodeSolarPart(m_messageFields, m_text1[5]->text(), m_locale));
        break;
    default:
        break;
    }
}

void MainWindow::ApplyDisplay(const DisplayUpdate &update)
{
    for (const auto &[index, text] : update.boxes) {
        QLineEdit *box = m_text2[size_t(index)];
        if (box->text() != text) {
            box->setText(text);
            box->setCursorPosition(0);
        }
    }

    if (update.faces.empty())
        return;
    // A valid raw box is decoded twice in one keystroke, and both decodings
    // draw the same faces in the same order. Drawing only overwrites pixels,
    // so repeating the very sequence that drew the image last changes nothing
    // and is skipped.
    if (update.faces == m_lastFaces)
        return;
    m_facePainter->DrawFaces(update.faces);
    m_lastFaces = update.faces;
    m_picture->update();
}

void MainWindow::ShowWarning(const QString &text)
{
    QMessageBox::warning(this, QCoreApplication::applicationName(), text);
}

void MainWindow::Exit()
{
    // Ends the program at once, closing every window it has open.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

} // namespace veltrasat
