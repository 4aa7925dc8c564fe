#include "logplayback/logplayback.h"

#include "decoder/messageentry.h"
#include "logplayback/logentries.h"
#include "logplayback/logreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

// The two choices of the open dialog. The patterns in the last parentheses
// are hidden, so each choice shows just its description; "All Files" matches
// names without an extension too.
const QStringList &LogFileFilters()
{
    static const QStringList filters{u"Log Files (Text Files (*.txt) (*.txt)"_s,
                                     u"All Files (*.*) (*)"_s};
    return filters;
}

} // namespace

LogPlayback::LogPlayback(const Controls &controls, QObject *parent)
    : QObject(parent), m_controls(controls)
{
    // Only a finished move counts: a drag shows an entry when the thumb is let go.
    m_controls.scrollBar->setTracking(false);
    connect(m_controls.scrollBar, &QScrollBar::valueChanged, this, &LogPlayback::ShowEntry);
}

void LogPlayback::Open()
{
    QFileDialog dialog(m_controls.window);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(LogFileFilters());
    dialog.selectNameFilter(LogFileFilters().first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    if (!path.isEmpty())
        Load(path);
}

bool LogPlayback::Load(const QString &path)
{
    const QString shownName = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir()) {
        Warn(tr("Cannot open the log “%1”: it is a folder.").arg(shownName));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Warn(tr("Cannot open the log “%1”: %2.").arg(shownName, file.errorString()));
        return false;
    }
    return Load(file, shownName);
}

bool LogPlayback::Load(QIODevice &device, const QString &name)
{
    // Shown only when the load takes longer than half a second.
    QProgressDialog progress(tr("Loading “%1”…").arg(name), tr("Cancel"), 0, 1000,
                             m_controls.window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const qint64 size = std::max<qint64>(device.size(), 1);
    const LogReadResult result = ReadLogEntries(device, [&](qint64 bytesRead) {
        progress.setValue(int(std::min<qint64>(bytesRead, size) * 1000 / size));
        return !progress.wasCanceled();
    });
    progress.close();

    if (result.cancelled)
        return false;
    if (!result.errorString.isEmpty()) {
        Warn(tr("Cannot read the log “%1”: %2.").arg(name, result.errorString));
        return false;
    }

    // The read succeeded: only now does the new log replace the old one.
    LogEntries().Replace(result.entries);
    const int count = int(result.entries.size());
    QScrollBar *bar = m_controls.scrollBar;
    if (count > 0) {
        bar->show();
        // A position that the new range moves shows its entry, as a step would.
        bar->setMinimum(1);
        bar->setMaximum(count);
        m_controls.positionLabel->show();
        ShowPositionText();
    } else {
        bar->hide();
        m_controls.positionLabel->hide();
    }

    if (result.entryCount > count) {
        Warn(tr("The log “%1” holds %2 entries; only its first %3 were loaded.")
                 .arg(name)
                 .arg(result.entryCount)
                 .arg(count));
    }
    return true;
}

void LogPlayback::ShowEntry(int position)
{
    ShowPositionText();
    const QString entry = LogEntries().At(position);
    // Written unchanged, and only when it has its part's shape.
    if (const std::optional<int> box = NumericBoxForEntry(entry))
        m_controls.messageBoxes[size_t(*box)]->setText(entry);
}

void LogPlayback::ShowPositionText()
{
    const QScrollBar *bar = m_controls.scrollBar;
    m_controls.positionLabel->setText(QString::number(bar->value()) + u'/' +
                                      QString::number(bar->maximum()));
}

void LogPlayback::Warn(const QString &text)
{
    QMessageBox::warning(m_controls.window, QCoreApplication::applicationName(), text);
}

} // namespace veltrasat
