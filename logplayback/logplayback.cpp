#include "logplayback/logplayback.h"

#include "decoder/messageentry.h"
#include "logfile/logreader.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

LogPlayback::LogPlayback(QScrollBar *scrollBar, QWidget *window, QObject *parent)
    : QObject(parent), m_scrollBar(scrollBar), m_window(window)
{
    // Only a finished move counts: a drag shows an entry when the thumb is let go.
    m_scrollBar->setTracking(false);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &LogPlayback::ShowEntry);
}

void LogPlayback::Open()
{
    QFileDialog dialog(m_window);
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
        Q_EMIT Warning(tr("Cannot open the log “%1”: it is a folder.").arg(shownName));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT Warning(tr("Cannot open the log “%1”: %2.").arg(shownName, file.errorString()));
        return false;
    }
    return Load(file, shownName);
}

bool LogPlayback::Load(QIODevice &device, const QString &name)
{
    // Shown only when the load takes longer than half a second.
    QProgressDialog progress(tr("Loading “%1”…").arg(name), tr("Cancel"), 0, 1000, m_window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const qint64 size = std::max<qint64>(device.size(), 1);
    const LogReadResult result =
        ReadLogEntries(device, LogEntryStore::Capacity, [&](qint64 bytesRead) {
            progress.setValue(int(std::min<qint64>(bytesRead, size) * 1000 / size));
            return !progress.wasCanceled();
        });
    progress.close();

    if (result.cancelled)
        return false;
    if (!result.errorString.isEmpty()) {
        Q_EMIT Warning(tr("Cannot read the log “%1”: %2.").arg(name, result.errorString));
        return false;
    }

    // The read succeeded: only now does the new log replace the old one.
    m_logEntries.Replace(result.entries);
    const int count = int(result.entries.size());
    if (count > 0) {
        m_scrollBar->show();
        // A position that the new range moves shows its entry, as a step would.
        m_scrollBar->setMinimum(1);
        m_scrollBar->setMaximum(count);
        ShowPositionText();
    } else {
        m_scrollBar->hide();
        Q_EMIT PositionTextChanged(QString());
    }

    if (result.entryCount > count) {
        Q_EMIT Warning(tr("The log “%1” holds %2 entries; only its first %3 were loaded.")
                           .arg(name)
                           .arg(result.entryCount)
                           .arg(count));
    }
    return true;
}

void LogPlayback::ShowEntry(int position)
{
    ShowPositionText();
    const QString entry = m_logEntries.At(position);
    // Written unchanged, and only when it has its part's shape.
    if (const std::optional<int> box = NumericBoxForEntry(entry))
        Q_EMIT EntryToShow(*box, entry);
}

void LogPlayback::ShowPositionText()
{
    Q_EMIT PositionTextChanged(QString::number(m_scrollBar->value()) + u'/' +
                               QString::number(m_scrollBar->maximum()));
}

} // namespace veltrasat
