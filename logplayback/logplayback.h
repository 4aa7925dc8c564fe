#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

class QIODevice;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace veltrasat {

// Loads a log file (File, Open) and steps through its entries with the
// scroll bar. Each entry stepped onto that has its part's shape is written
// into that part's numeric box, whose own change handling validates and
// decodes it as if it had been typed.
class LogPlayback : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget *window;                         // parent of the dialogs
        QScrollBar *scrollBar;                   // HScroll1
        QLabel *positionLabel;                   // Label4
        std::array<QLineEdit *, 7> messageBoxes; // Text1(0) .. Text1(6)
    };

    LogPlayback(const Controls &controls, QObject *parent = nullptr);

    // Asks for a file and loads it.
    void Open();
    // Loads `path`; on failure or cancel the earlier log stays in force.
    // Returns whether a new log was taken over.
    bool Load(const QString &path);
    // The same for an open device; `name` names it in messages.
    bool Load(QIODevice &device, const QString &name);

private:
    void ShowEntry(int position);
    void ShowPositionText();
    void Warn(const QString &text);

    Controls m_controls;
};

} // namespace veltrasat
