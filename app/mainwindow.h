#pragma once

// The main window, Form1.
//
// How a keystroke reaches the display: the user types into a message box
// Text1(i); its textChanged runs OnMessageBoxChanged(i). A raw box (0, 2, 4)
// turns its text into digits (NormaliseCutNumbers) and sets the numeric box
// beside it; that setText runs the numeric box's own handling at once, nested,
// when the text really changes. Each box is then coloured by its part's shape
// (HasShape), and a valid box has its text cut into MessageFields and
// decoded (DecodeStatusPart / DecodeBatteryPart /
// DecodeSolarPart). The decoding returns a DisplayUpdate, which ApplyDisplay
// writes into the Text2 display boxes and the face diagram in Picture1.
// A valid raw box is therefore decoded twice: first through its numeric copy,
// then itself.

#include "decoder/telemetry.h"

#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace veltrasat {

class FacePainter;
class InfoWindow;
class LogPlayback;
class PictureBox;
class ReceiverWindow;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Places the window in the middle of its screen.
    void CentreOnScreen();
    // Loads the log at `path` as if it had been chosen in the File, Open
    // dialog, or, told by its content, decodes the recording there as if
    // chosen in File, Open Recording…, with the same messages when it fails.
    // Returns whether the log loaded or the decoding started.
    bool OpenFile(const QString &path);

    QLineEdit *MessageEdit(int index) const { return m_text1[size_t(index)]; }
    QLineEdit *DisplayBox(int index) const;
    PictureBox *Diagram() const { return m_picture; }
    LogPlayback *Log() const { return m_log; }
    // The receiver window (File, Listen), made at the first call; one for
    // the main window's life.
    ReceiverWindow *Receiver();
    // The fields of the part text decoded last.
    const QStringList &MessageFields() const { return m_messageFields; }

protected:
    // A log file dropped onto the window loads (one local file; a drop of
    // anything else, or of several files, is refused).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenus();
    void SetTabOrder(QWidget *scrollBar);
    void ConnectLogPlayback(QLabel *positionLabel);
    void OnMessageBoxChanged(int index);
    void DecodeBox(int index, const QString &text);
    void ApplyDisplay(const DisplayUpdate &update);
    void ShowWarning(const QString &text);
    void ShowReceiver();
    void Exit();

    std::array<QLineEdit *, 7> m_text1{};
    std::array<QLineEdit *, 28> m_text2{}; // gaps 6 .. 10 stay empty
    PictureBox *m_picture = nullptr;
    std::unique_ptr<FacePainter> m_facePainter; // draws into m_picture's image
    LogPlayback *m_log = nullptr;
    QPointer<InfoWindow> m_infoWindow;          // the program's one Info window, while loaded
    ReceiverWindow *m_receiverWindow = nullptr; // a child top-level window, made when first asked
    // Fields of the part text about to be decoded, replaced immediately
    // before each decoding.
    QStringList m_messageFields;
    // The user's locale, for the decimal mark of the shown numbers.
    QLocale m_locale;
    std::vector<DisplayUpdate::FaceFill> m_lastFaces; // what drew the diagram last
};

} // namespace veltrasat
