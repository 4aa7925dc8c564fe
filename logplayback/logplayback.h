#pragma once

#include "logplayback/logentries.h"

#include <QObject>
#include <QString>

class QIODevice;
class QScrollBar;
class QWidget;

namespace veltrasat {

// Loads a log file (File, Open) and steps through its entries with the
// scroll bar. It keeps the loaded entries and drives the scroll bar; what is
// to be shown elsewhere it announces, and the window applies it: an entry
// for the numeric box of its part (whose own change handling then validates
// and decodes it as if it had been typed), the position text, a warning.
class LogPlayback : public QObject
{
    Q_OBJECT
public:
    // `scrollBar` is HScroll1; `window` is the parent of the dialogs.
    LogPlayback(QScrollBar *scrollBar, QWidget *window, QObject *parent = nullptr);

    // Asks for a file and loads it.
    void Open();
    // Loads `path`; on failure or cancel the earlier log stays in force.
    // Returns whether a new log was taken over.
    bool Load(const QString &path);
    // The same for an open device; `name` names it in messages.
    bool Load(QIODevice &device, const QString &name);

    // The entries of the log loaded last.
    const LogEntryStore &LogEntries() const { return m_logEntries; }

Q_SIGNALS:
    // An entry stepped onto that has the shape of a message part, for that
    // part's numeric box Text1(numericBox).
    void EntryToShow(int numericBox, const QString &entry);
    // "position/count" for Label4; empty when no log with entries is loaded
    // and the position is hidden.
    void PositionTextChanged(const QString &text);
    // Something the user must be told: a load that failed or was cut short.
    void Warning(const QString &text);

private:
    void ShowEntry(int position);
    void ShowPositionText();

    QScrollBar *m_scrollBar;
    QWidget *m_window;
    LogEntryStore m_logEntries;
};

} // namespace veltrasat
