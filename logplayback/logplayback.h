#pragma once

#include "logplayback/logentries.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QScrollBar;
class QWidget;

namespace veltrasat {

// Loads a log file (File, Open) or a recording of the beacon (File, Open
// Recording) and steps through its entries with the scroll bar. It keeps
// the loaded entries and drives the scroll bar; what is to be shown
// elsewhere it announces, and the window applies it: an entry for a message
// box (whose own change handling then validates and decodes it as if it had
// been typed), the position text, a warning.
//
// A log's entries go to the numeric box of their part, unchanged. A
// recording's parts go to the raw box of their part, as heard.
class LogPlayback : public QObject
{
    Q_OBJECT
public:
    // `scrollBar` is HScroll1; `window` is the parent of the dialogs.
    LogPlayback(QScrollBar *scrollBar, QWidget *window, QObject *parent = nullptr);
    ~LogPlayback() override;

    // Asks for a file and loads it.
    void Open();
    // Loads `path`; on failure or cancel the earlier log stays in force.
    // Returns whether a new log was taken over.
    bool Load(const QString &path);
    // The same for an open device; `name` names it in messages.
    bool Load(QIODevice &device, const QString &name);

    // Loads `path` as a log, or decodes it as a recording when its content
    // says it is one.
    bool LoadFile(const QString &path);

    // Asks for a recording and decodes it.
    void OpenRecording();
    // Decodes the recording at `path` on a worker thread, with a progress
    // window that can cancel it; returns at once, false when it could not
    // start (a missing file, a folder, another recording still decoding).
    // RecordingDone tells how it ended. The earlier entries stay in force
    // unless the recording yields parts.
    bool LoadRecording(const QString &path);
    // Whether a recording is being decoded.
    bool DecodingRecording() const { return m_recording != nullptr; }

    // The entries of the log or recording loaded last.
    const LogEntryStore &LogEntries() const { return m_logEntries; }

Q_SIGNALS:
    // An entry stepped onto, for the message box Text1(box).
    void EntryToShow(int box, const QString &text);
    // "position/count" for Label4; empty when nothing with entries is loaded
    // and the position is hidden.
    void PositionTextChanged(const QString &text);
    // Something the user must be told: a load that failed or was cut short.
    void Warning(const QString &text);
    // A recording's decoding has ended; `loaded` when its parts were taken over.
    void RecordingDone(bool loaded);

private:
    struct RecordingJob;

    // Takes over a finished load's entries; `total` counts those beyond
    // the store's capacity too.
    void TakeOver(const std::vector<LoadedEntry> &entries, qint64 total, const QString &what);
    void FinishRecording();
    void ShowEntry(int position);
    void ShowPositionText();

    QScrollBar *m_scrollBar;
    QWidget *m_window;
    LogEntryStore m_logEntries;
    std::unique_ptr<RecordingJob> m_recording;
};

} // namespace veltrasat
