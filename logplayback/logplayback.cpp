#include "logplayback/logplayback.h"

#include "cw/recording.h"
#include "decoder/messageentry.h"
#include "logfile/logreader.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <atomic>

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

const QStringList &RecordingFilters()
{
    static const QStringList filters{
        u"Recordings (*.wav *.flac *.ogg *.oga *.opus *.mp3)"_s,
        u"All Files (*)"_s,
    };
    return filters;
}

// The raw box Text1(0), Text1(2) or Text1(4) of message part 1, 2 or 3.
int RawBoxOfPart(int part)
{
    for (int index = 0; index < MessageBoxCount; ++index) {
        const MessageBoxInfo &info = MessageBoxInfoOf(index);
        if (info.role == BoxRole::Raw && info.part == part)
            return index;
    }
    return -1;
}

// Opens `file` for reading; why it cannot be opened, or nothing when it is.
QString OpenForReading(QFile &file)
{
    if (QFileInfo(file.fileName()).isDir())
        return LogPlayback::tr("it is a folder");
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return {};
}

QString ShownName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// A recording being decoded: the worker thread writes the result and the
// share done; the window's thread reads the share on a timer and the result
// once the thread has finished.
struct LogPlayback::RecordingJob
{
    QString path;
    std::atomic<double> share{0};
    std::atomic<bool> cancel{false};
    RecordingResult result;
    std::unique_ptr<QThread> thread;
    QPointer<QProgressDialog> progress;
    QTimer poll;
};

LogPlayback::LogPlayback(QScrollBar *scrollBar, QWidget *window, QObject *parent)
    : QObject(parent), m_scrollBar(scrollBar), m_window(window)
{
    // Only a finished move counts: a drag shows an entry when the thumb is let go.
    m_scrollBar->setTracking(false);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &LogPlayback::ShowEntry);
}

LogPlayback::~LogPlayback()
{
    // A window closed while a recording decodes: stop it and wait, so the
    // thread never outlives what it reports to.
    if (m_recording) {
        m_recording->cancel = true;
        m_recording->thread->wait();
        delete m_recording->progress;
    }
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
    const QString shownName = ShownName(path);
    QFile file(path);
    if (const QString why = OpenForReading(file); !why.isEmpty()) {
        Q_EMIT Warning(tr("Cannot open the log “%1”: %2.").arg(shownName, why));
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
    // An entry is written unchanged, and only when it has its part's shape.
    std::vector<LoadedEntry> entries;
    entries.reserve(size_t(result.entries.size()));
    for (const QString &entry : result.entries)
        entries.push_back({entry, NumericBoxForEntry(entry).value_or(-1)});
    TakeOver(entries, result.entryCount, tr("The log “%1”").arg(name));
    return true;
}

bool LogPlayback::LoadFile(const QString &path)
{
    QFile file(path);
    const bool recording =
        OpenForReading(file).isEmpty() && !file.isSequential() && IsRecording(file);
    file.close();
    return recording ? LoadRecording(path) : Load(path);
}

void LogPlayback::OpenRecording()
{
    QFileDialog dialog(m_window);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(RecordingFilters());
    dialog.selectNameFilter(RecordingFilters().first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    if (!path.isEmpty())
        LoadRecording(path);
}

bool LogPlayback::LoadRecording(const QString &path)
{
    if (m_recording)
        return false;
    // Opened here only to tell the user at once; the worker reads it.
    QFile file(path);
    if (const QString why = OpenForReading(file); !why.isEmpty()) {
        Q_EMIT Warning(tr("Cannot open the recording “%1”: %2.").arg(ShownName(path), why));
        return false;
    }
    file.close();

    m_recording = std::make_unique<RecordingJob>();
    RecordingJob *job = m_recording.get();
    job->path = path;
    job->thread.reset(QThread::create([job] {
        job->result = DecodeRecording(job->path, [job](double share) {
            job->share = share;
            return !job->cancel;
        });
    }));

    // Shown only when the decoding takes longer than half a second.
    job->progress = new QProgressDialog(tr("Decoding “%1”…").arg(ShownName(path)), tr("Cancel"), 0,
                                        1000, m_window);
    job->progress->setWindowModality(Qt::WindowModal);
    job->progress->setMinimumDuration(500);
    job->progress->setAutoReset(false);
    job->progress->setAutoClose(false);
    connect(job->progress, &QProgressDialog::canceled, this, [job] { job->cancel = true; });
    job->poll.setInterval(50);
    connect(&job->poll, &QTimer::timeout, this, [job] {
        if (!job->progress)
            return;
        if (job->progress->wasCanceled())
            job->cancel = true;
        else
            job->progress->setValue(int(job->share * 1000));
    });
    connect(job->thread.get(), &QThread::finished, this, &LogPlayback::FinishRecording);

    job->progress->setValue(0);
    job->poll.start();
    job->thread->start();
    return true;
}

void LogPlayback::FinishRecording()
{
    const std::unique_ptr<RecordingJob> job = std::move(m_recording);
    if (job->progress && job->progress->wasCanceled())
        job->cancel = true; // pressed after the last look
    delete job->progress;
    const RecordingResult &result = job->result;
    const QString name = ShownName(job->path);

    bool loaded = false;
    if (job->cancel) {
        // The user's own doing: nothing to tell.
    } else if (!result.error.isEmpty()) {
        Q_EMIT Warning(tr("Cannot read the recording “%1”: %2.").arg(name, result.error));
    } else {
        // Each telemetry part goes to the raw box of its part, as heard; the
        // call sign has no box of its own to go to.
        std::vector<LoadedEntry> entries;
        for (const DecodedPart &part : result.parts) {
            if (const int box = RawBoxOfPart(part.part); box >= 0)
                entries.push_back({part.text, box});
        }
        if (entries.empty()) {
            Q_EMIT Warning(tr("No beacon was heard in the recording “%1”.").arg(name));
        } else {
            TakeOver(entries, qint64(entries.size()), tr("The recording “%1”").arg(name));
            loaded = true;
        }
    }
    Q_EMIT RecordingDone(loaded);
}

void LogPlayback::TakeOver(const std::vector<LoadedEntry> &entries, qint64 total,
                           const QString &what)
{
    m_logEntries.Replace(entries);
    const int count = int(std::min<size_t>(entries.size(), LogEntryStore::Capacity));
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

    if (total > count) {
        Q_EMIT Warning(tr("%1 holds %2 entries; only its first %3 were loaded.")
                           .arg(what)
                           .arg(total)
                           .arg(count));
    }
}

void LogPlayback::ShowEntry(int position)
{
    ShowPositionText();
    const LoadedEntry entry = m_logEntries.At(position);
    if (entry.box >= 0)
        Q_EMIT EntryToShow(entry.box, entry.text);
}

void LogPlayback::ShowPositionText()
{
    Q_EMIT PositionTextChanged(QString::number(m_scrollBar->value()) + u'/' +
                               QString::number(m_scrollBar->maximum()));
}

} // namespace veltrasat
