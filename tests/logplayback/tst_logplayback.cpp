/*
 * Plays logs and simulated recordings through a scroll bar and checks which entry reaches which
 * text box, what the position text says and when a warning is given. Most tests use a bare window
 * with one bar, and lambdas store what the playback announces, so a test loads a file, steps the
 * bar and reads the stored texts. A few use the real main window to cover its menu, dialogs and
 * boxes. The tests for failed or cancelled loads first put a good log in place, move to its second
 * entry, and then make sure that the bar, the position and the entries have survived.
 */
#include "app/mainwindow.h"
#include "decoder/messageentry.h"
#include "forms/formbuilder.h"
#include "logplayback/logplayback.h"
#include "support/wavfile.h"
#include "tests/modalanswerer.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrasat;

// A log that runs into trouble at its second read: the user presses Cancel
// in the progress window, or the read fails.
class TroubledLog : public QIODevice
{
public:
    enum class Trouble { Cancel, ReadError };

    // The window is only remembered here. The progress dialog is looked up during the read, since
    // it need not exist before loading starts.
    TroubledLog(Trouble trouble, QWidget *window) : m_trouble(trouble), m_window(window)
    {
        // Several read chunks of remarks, with an entry now and then.
        for (int i = 0; m_data.size() < 6 * 1024 * 1024; ++i)
            m_data += i % 1000 ? QByteArray("remark, heard at dusk\n") : QByteArray("1 2 41\n");
        // Opened after the data is complete, so size() stays the same for the whole load.
        open(QIODevice::ReadOnly);
    }
    // The base class knows nothing of m_data, so the length has to be given here.
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The first read succeeds, so the trouble comes when part of the log has already been
        // taken in.
        if (++m_reads == 2) {
            if (m_trouble == Trouble::ReadError) {
                setErrorString(u"Input/output error"_s);
                return -1;
            }
            // The read goes on and returns its bytes after the cancel, so the load has to notice
            // the cancel by itself. Without a dialog nothing is cancelled and the log loads to its
            // end.
            if (auto *progress = m_window->findChild<QProgressDialog *>())
                progress->cancel();
        }
        // At the end of the data this is 0, which reports no more bytes but no error.
        const qint64 count = std::min<qint64>(maxSize, m_data.size() - m_position);
        std::memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Trouble m_trouble;
    // Not owned; it has to outlive the log.
    QWidget *m_window;
    QByteArray m_data;
    // Moved by reads alone, so each log object serves for one load.
    qint64 m_position = 0;
    int m_reads = 0;
};

// The playback as the window holds it: a scroll bar in a window that parents
// its dialogs. What it announces is recorded as the window would show it.
class TestLogPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around every test and every data row, so each row starts with
    // a new window and playback.
    void init();
    void cleanup();

    void openThroughDialog();
    void warningReachesTheUser();
    void cancelKeepsLog();
    void browse_data();
    void browse();
    void logWithoutEntriesHides();
    void shorterLogMovesPosition();
    void thousandEntries_data();
    void thousandEntries();
    void failedLoadKeepsLog_data();
    void failedLoadKeepsLog();
    void keyboardAndDrag();
    void troubleDuringLoadKeepsLog_data();
    void troubleDuringLoadKeepsLog();
    void recordingPartsGoToRawBoxes();
    void recordingTypedIntoTheWindow();
    void unusableRecordingKeepsEntries_data();
    void unusableRecordingKeepsEntries();
    void cancelledRecordingKeepsEntries();

private:
    QString Write(const QString &name, const QByteArray &content);
    // A simulated recording written as a WAV file; its parts as sent.
    QString WriteRecording(const QString &name, const BeaconSimOptions &options,
                           std::vector<SimulatedPart> *parts = nullptr);
    // Decodes a recording and waits for its end; whether it was taken over.
    bool DecodeRecording(const QString &path);
    bool LoadLog(const QString &path) { return m_playback->Load(path); }
    // The bar signals only a change of value. A step to the position it already has shows nothing
    // new, and a step past either end stops at the end.
    void Step(int position) { m_bar->setValue(position); }
    QString Position() const { return m_position; }
    // Text1(1), Text1(3), Text1(5) as the entries shown so far left them.
    QStringList NumericBoxes() const { return {m_boxes[1], m_boxes[3], m_boxes[5]}; }
    QStringList Warnings() const;

    // Shared by all tests and removed with the test object. Files from earlier tests are still
    // there, so a name meant to be missing must not be written by any of them.
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    // A child of m_window, which deletes it.
    QScrollBar *m_bar = nullptr;
    LogPlayback *m_playback = nullptr;
    std::unique_ptr<QSignalSpy> m_warnings;
    // Indexed by the box number that the signal carries: even for the raw boxes, odd for the
    // numeric ones. A box that was never written to stays empty.
    std::array<QString, 7> m_boxes;
    QString m_position;
};

void TestLogPlayback::init()
{
    // The scroll bar made as the main window makes it, keys and all.
    static constexpr ControlRow Bar[] = {{.kind = ControlKind::ScrollBar,
                                          .name = "HScroll1",
                                          .width = 735,
                                          .height = 270,
                                          .hidden = true}};
    m_window = std::make_unique<QWidget>();
    BuildControls(m_window.get(), Bar);
    // Found by the name given in the row above, the same one the tests use to find the bar in the
    // main window.
    m_bar = m_window->findChild<QScrollBar *>(u"HScroll1"_s);
    m_playback = new LogPlayback(m_bar, m_window.get(), m_window.get());
    // The test object lives through all tests, so what the last one recorded has to go.
    m_boxes = {};
    m_position.clear();
    // Connected before any log is loaded, because loading itself already shows an entry.
    connect(m_playback, &LogPlayback::EntryToShow, this,
            [this](int box, const QString &entry) { m_boxes[size_t(box)] = entry; });
    connect(m_playback, &LogPlayback::PositionTextChanged, this,
            [this](const QString &text) { m_position = text; });
    m_warnings = std::make_unique<QSignalSpy>(m_playback, &LogPlayback::Warning);
    m_window->show();
    // A child widget counts as visible only while its window is shown, and several tests ask for
    // the visibility of the bar.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLogPlayback::cleanup()
{
    m_warnings.reset();
    // Takes the bar along, so m_bar must not be used again until init has set it.
    m_window.reset();
}

QString TestLogPlayback::Write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // QVERIFY would return without a value, which a function returning a path cannot do, so a
    // broken fixture ends the whole run. Opening for writing empties an older file of the same
    // name.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    // The file is closed when the function returns, so its content is written out before the
    // caller uses the path.
    return path;
}

QString TestLogPlayback::WriteRecording(const QString &name, const BeaconSimOptions &options,
                                        std::vector<SimulatedPart> *parts)
{
    const SimulatedRecording recording = SimulateBeacon(options);
    // The parts are the yardstick for what decoding should find; a caller that needs only the file
    // passes nothing.
    if (parts)
        *parts = recording.parts;
    const QString path = m_dir.filePath(name);
    if (!test::WriteWav(path, recording))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

bool TestLogPlayback::DecodeRecording(const QString &path)
{
    // Set up before loading starts, so that no signal can slip by.
    QSignalSpy done(m_playback, &LogPlayback::RecordingDone);
    // A refused recording is not waited for. The result is false just as when decoding fails
    // later, and callers tell the cases apart by the warning.
    if (!m_playback->LoadRecording(path))
        return false;
    // wait() runs the event loop until the signal arrives, for 60000 ms at most.
    if (!done.wait(60000))
        qFatal("the recording was not decoded within a minute");
    return done.constFirst().constFirst().toBool();
}

QStringList TestLogPlayback::Warnings() const
{
    // One text for each Warning signal, in the order they were sent.
    QStringList texts;
    for (const QList<QVariant> &signal : *m_warnings)
        texts << signal.constFirst().toString();
    return texts;
}

// Through the main window, its menu and the real file dialog, as a user goes.
void TestLogPlayback::openThroughDialog()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *bar = window.findChild<QScrollBar *>(u"HScroll1"_s);
    auto *label = window.findChild<QLabel *>(u"Label4"_s);
    const QString path = Write(u"beacon.txt"_s, "QQ0ZZ/1\r\n1 2 41\r\n2 311 001\r\n");

    QStringList filters;
    QString selectedFilter;
    // Set up before the action is triggered, since the dialog has to be answered while trigger()
    // is still running.
    ModalAnswerer<QFileDialog> answerer([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        // Typed into the file name box, as a user would.
        dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    window.findChild<QAction *>(u"MnuFileOpen"_s)->trigger();
    QVERIFY(answerer.Answered());

    // The first choice, shown by its description alone.
    QCOMPARE(selectedFilter, u"Log Files (Text Files (*.txt)"_s);
    QCOMPARE(filters.size(), 2);
    // Only the beginning is compared, as a filter may carry its pattern after the description.
    QVERIFY(filters[0].startsWith(u"Log Files (Text Files (*.txt)"_s));
    QVERIFY(filters[1].startsWith(u"All Files (*.*)"_s));
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->minimum(), 1);
    // Three lines, but "QQ0ZZ/1" is no entry, which leaves two positions.
    QCOMPARE(bar->maximum(), 2);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), u"1/2"_s);
    // The move from 0 to 1 shows the first entry, decoded as if typed.
    QCOMPARE(window.MessageEdit(1)->text(), u"1 2 41"_s);
    QCOMPARE(window.DisplayBox(27)->text(), u"no errors"_s);
    // A log entry goes into the numeric box, and the raw box beside it stays empty.
    QCOMPARE(window.MessageEdit(0)->text(), QString());
}

// The window tells the user what the playback warns of, in a message box.
void TestLogPlayback::warningReachesTheUser()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString shown;
    ModalAnswerer<QMessageBox> answerer([&](QMessageBox *box) {
        // Copied while the box is open; the checks run after it has been closed.
        shown = box->text();
        box->accept();
    });
    QVERIFY(!window.Log()->Load(m_dir.filePath(u"no such log.txt"_s)));
    QVERIFY(answerer.Answered());
    QVERIFY2(shown.contains(u"no such log.txt"_s), qPrintable(shown));
}

void TestLogPlayback::cancelKeepsLog()
{
    QVERIFY(LoadLog(Write(u"a.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    Step(2);
    ModalAnswerer<QFileDialog> answerer([](QFileDialog *dialog) { dialog->reject(); });
    m_playback->Open();
    QVERIFY(answerer.Answered());
    QCOMPARE(m_bar->maximum(), 3);
    QCOMPARE(m_bar->value(), 2);
    QCOMPARE(Position(), u"2/3"_s);
    // The range and position could be right with the entries gone. Showing the third one proves
    // that the old log is still there.
    Step(3);
    QCOMPARE(m_boxes[1], u"1 37 77"_s);
}

void TestLogPlayback::browse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stepTo");
    QTest::addColumn<QString>("positionText");
    QTest::addColumn<QStringList>("boxes"); // Text1(1), Text1(3), Text1(5) afterwards

    // Stands for a box that nothing was written to.
    const QString e;
    QTest::newRow("single entry") << QByteArray("1 2 41\r\n") << 1 << u"1/1"_s
                                  << QStringList{u"1 2 41"_s, e, e};
    // Part n goes to box 2n - 1, so parts 1, 2 and 3 land in boxes 1, 3 and 5. The remark is not
    // counted, hence 3/3.
    QTest::newRow("each part in its box")
        << QByteArray("1 2 41\n2 311 001\n3 012345 40\nremark\n") << 3 << u"3/3"_s
        << QStringList{u"1 2 41"_s, u"2 311 001"_s, u"3 012345 40"_s};
    QTest::newRow("blanks in front")
        << QByteArray("   2 311 001\n") << 1 << u"1/1"_s << QStringList{e, u"2 311 001"_s, e};
    // "12 3 4" is not even counted, so the only position belongs to "1 0 0".
    QTest::newRow("no blank after the part number is no entry")
        << QByteArray("12 3 4\n1 0 0\n") << 1 << u"1/1"_s << QStringList{u"1 0 0"_s, e, e};
    // "1 24" has a part digit and a blank and so takes a position, but it is too short for its
    // part. The box keeps the entry shown before.
    QTest::newRow("too short: counted, never written")
        << QByteArray("1 2 41\n1 24\n") << 2 << u"2/2"_s << QStringList{u"1 2 41"_s, e, e};
    // A part 2 entry such as "2 311 001" has its second blank as the sixth character. Here it is
    // the fifth, so the entry is counted but reaches no box.
    QTest::newRow("part 2 with its blank at 5")
        << QByteArray("2 31 1001\n") << 1 << u"1/1"_s << QStringList{e, e, e};
    QTest::newRow("two entries on a line") << QByteArray("1 2 41, 2 311 001\n") << 2 << u"2/2"_s
                                           << QStringList{u"1 2 41"_s, u"2 311 001"_s, e};
    QTest::newRow("quoted entry") << QByteArray("\"3 571980 41\"\n") << 1 << u"1/1"_s
                                  << QStringList{e, e, u"3 571980 41"_s};
    // Length and blanks decide whether an entry is written; the characters between them are not
    // looked at.
    QTest::newRow("letters reach the box as they stand")
        << QByteArray("1 a 4\n") << 1 << u"1/1"_s << QStringList{u"1 a 4"_s, e, e};
}

void TestLogPlayback::browse()
{
    QFETCH(QByteArray, content);
    QFETCH(int, stepTo);
    QFETCH(QString, positionText);
    QFETCH(QStringList, boxes);

    QVERIFY(LoadLog(Write(u"log.txt"_s, content)));
    // Every position is visited in turn, so the boxes collect one entry after the other. The first
    // step changes nothing if loading has already moved the bar to 1.
    for (int p = 1; p <= stepTo; ++p)
        Step(p);
    QCOMPARE(Position(), positionText);
    QCOMPARE(NumericBoxes(), boxes);
    // A log's entries never reach the raw boxes.
    QCOMPARE((QStringList{m_boxes[0], m_boxes[2], m_boxes[4]}), QStringList(3));
}

void TestLogPlayback::logWithoutEntriesHides()
{
    QVERIFY(LoadLog(Write(u"a.txt"_s, "1 2 41\n")));
    QVERIFY(m_bar->isVisible());
    // A file without entries is a successful load, not a failure: it replaces the old log, hides
    // the bar and clears the position.
    QVERIFY(LoadLog(Write(u"empty.txt"_s, "")));
    QVERIFY(!m_bar->isVisible());
    QCOMPARE(Position(), QString());
    // The text already in the box stays, since there is no entry to write over it.
    QCOMPARE(m_boxes[1], u"1 2 41"_s);
    QVERIFY(LoadLog(Write(u"remarks.txt"_s, "QQ0ZZ/1\n4 1 1\n")));
    QVERIFY(!m_bar->isVisible());
}

void TestLogPlayback::shorterLogMovesPosition()
{
    QVERIFY(LoadLog(Write(u"long.txt"_s, "1 0 0\n1 0 1\n1 0 2\n1 0 3\n1 0 4\n")));
    Step(5);
    QCOMPARE(m_boxes[1], u"1 0 4"_s);
    QVERIFY(LoadLog(Write(u"short.txt"_s, "1 1 0\n1 1 1\n1 1 2\n")));
    // The bar stood at 5 and the new log ends at 3, so it moves to 3 and not back to 1. That move
    // also shows the third entry of the new log.
    QCOMPARE(m_bar->value(), 3);
    QCOMPARE(Position(), u"3/3"_s);
    QCOMPARE(m_boxes[1], u"1 1 2"_s);
}

void TestLogPlayback::thousandEntries_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("warned");
    QTest::newRow("exactly 1000") << 1000 << false;
    QTest::newRow("1001") << 1001 << true;
}

void TestLogPlayback::thousandEntries()
{
    QFETCH(int, entries);
    QFETCH(bool, warned);
    QByteArray content;
    // The last number is octal and runs from 0 to 77, so neighbouring entries differ. Entry 8 is
    // "1 0 10".
    for (int i = 1; i <= entries; ++i)
        content += "1 0 " + QByteArray::number(i % 64, 8) + "\r\n";
    const QString path = Write(u"many.txt"_s, content);

    // Too many entries do not make the load fail; the first 1000 are used.
    QVERIFY(LoadLog(path));
    QCOMPARE(m_bar->maximum(), 1000);
    Step(1000);
    QCOMPARE(Position(), u"1000/1000"_s);
    // 1000 % 64 is 40, or 50 in octal, so "1 0 50" is expected. Entry 1001 would read "1 0 51".
    QCOMPARE(m_boxes[1], u"1 0 "_s + QString::number(1000 % 64, 8));
    QCOMPARE(Warnings().size(), warned ? 1 : 0);
    if (warned) {
        const QString warning = Warnings().constFirst();
        QVERIFY2(warning.contains(u"many.txt"_s), qPrintable(warning));
        QVERIFY2(warning.contains(u"1000"_s), qPrintable(warning));
    }
}

void TestLogPlayback::failedLoadKeepsLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << u"no such log.txt"_s;
    // It exists but cannot be read as a file, so a mere test for existence would not catch it.
    QTest::newRow("folder") << u"folder.txt"_s;
}

void TestLogPlayback::failedLoadKeepsLog()
{
    QFETCH(QString, name);
    // mkpath also succeeds if the folder is there from the row before.
    QVERIFY(QDir(m_dir.path()).mkpath(u"folder.txt"_s));
    QVERIFY(LoadLog(Write(u"good.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    // Away from the first position, so that a load which sets the bar back would be noticed.
    Step(2);

    QVERIFY(!LoadLog(m_dir.filePath(name)));
    QCOMPARE(Warnings().size(), 1);
    QVERIFY2(Warnings().constFirst().contains(name), qPrintable(Warnings().constFirst()));
    QCOMPARE(m_bar->maximum(), 3);
    QCOMPARE(m_bar->value(), 2);
    QCOMPARE(Position(), u"2/3"_s);
    Step(3);
    QCOMPARE(m_boxes[1], u"1 37 77"_s);
}

void TestLogPlayback::keyboardAndDrag()
{
    QVERIFY(LoadLog(Write(u"a.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    m_bar->setFocus();
    // Loading left the bar at 1, and one key press moves it by one entry.
    QTest::keyClick(m_bar, Qt::Key_Right);
    QCOMPARE(Position(), u"2/3"_s);
    QCOMPARE(m_boxes[1], u"1 2 41"_s);

    // While the thumb is dragged nothing is shown; letting go shows the entry.
    m_bar->setSliderDown(true);
    // Moves the thumb as a drag does. The thumb stands at 3 while the second entry is still shown.
    m_bar->setSliderPosition(3);
    QCOMPARE(m_boxes[1], u"1 2 41"_s);
    m_bar->setSliderDown(false);
    QCOMPARE(Position(), u"3/3"_s);
    QCOMPARE(m_boxes[1], u"1 37 77"_s);
}

void TestLogPlayback::troubleDuringLoadKeepsLog_data()
{
    QTest::addColumn<TroubledLog::Trouble>("trouble");
    QTest::newRow("cancelled") << TroubledLog::Trouble::Cancel;
    QTest::newRow("read error") << TroubledLog::Trouble::ReadError;
}

void TestLogPlayback::troubleDuringLoadKeepsLog()
{
    QFETCH(TroubledLog::Trouble, trouble);
    QVERIFY(LoadLog(Write(u"good.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    Step(2);

    TroubledLog log(trouble, m_window.get());
    // The name has no file behind it and serves for the warning, which is checked for it below.
    QVERIFY(!m_playback->Load(log, u"dusk.txt"_s));
    // A cancel is the user's own doing and needs no message.
    QCOMPARE(Warnings().size(), trouble == TroubledLog::Trouble::ReadError ? 1 : 0);
    if (trouble == TroubledLog::Trouble::ReadError) {
        const QString warning = Warnings().constFirst();
        QVERIFY2(warning.contains(u"dusk.txt"_s), qPrintable(warning));
        QVERIFY2(warning.contains(u"Input/output error"_s), qPrintable(warning));
    }
    // The troubled log begins with an entry, so the first read had already found something. None
    // of it may replace the three entries of the good log.
    QCOMPARE(m_bar->maximum(), 3);
    QCOMPARE(Position(), u"2/3"_s);
    Step(3);
    QCOMPARE(m_boxes[1], u"1 37 77"_s);
}

void TestLogPlayback::recordingPartsGoToRawBoxes()
{
    std::vector<SimulatedPart> sent;
    const QString path = WriteRecording(u"pass.wav"_s, test::CleanBeacon(), &sent);
    // An empty list would let the loop below pass without checking anything.
    QVERIFY(!sent.empty());
    QVERIFY(DecodeRecording(path));
    QVERIFY(Warnings().isEmpty());

    // Each part sent must be found exactly once, since one lost or doubled would change the
    // maximum.
    QCOMPARE(m_bar->maximum(), int(sent.size()));
    QCOMPARE(Position(), u"1/%1"_s.arg(sent.size()));
    for (int position = 1; position <= int(sent.size()); ++position) {
        Step(position);
        // Positions start at 1 and the list at 0. Part n belongs in raw box 2(n - 1), so part 3 is
        // looked for in box 4.
        const SimulatedPart &part = sent[size_t(position - 1)];
        // The raw box of the part, Text1(0), (2) or (4), as heard.
        QCOMPARE(m_boxes[size_t(2 * (part.part - 1))], QString::fromStdString(part.text));
    }
    // The playback writes the raw text only. Turning it into numbers is left to the window, which
    // recordingTypedIntoTheWindow covers.
    QCOMPARE(NumericBoxes(), QStringList(3));
}

// Through the window: a part written into its raw box runs the same
// handling as typing it.
void TestLogPlayback::recordingTypedIntoTheWindow()
{
    MainWindow window;
    std::vector<SimulatedPart> sent;
    const QString path = WriteRecording(u"pass.wav"_s, test::CleanBeacon(), &sent);
    // The window has a playback of its own, so m_playback and the spies from init play no part
    // here.
    QSignalSpy done(window.Log(), &LogPlayback::RecordingDone);
    QVERIFY(window.Log()->LoadRecording(path));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.constFirst().constFirst().toBool(), true);

    // Taking over a recording shows its first part, so no step is needed.
    const SimulatedPart &first = sent.front();
    QLineEdit *raw = window.MessageEdit(2 * (first.part - 1));
    const QString heard = QString::fromStdString(first.text);
    QCOMPARE(raw->text(), heard);
    // The numeric box follows its raw box: for part 2 the raw text is in box 2 and the numbers are
    // in box 3. The window must have filled it by itself from the raw text.
    QCOMPARE(window.MessageEdit(2 * (first.part - 1) + 1)->text(), NormaliseCutNumbers(heard));
}

void TestLogPlayback::unusableRecordingKeepsEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("because");

    // No test writes gone.wav. A missing file and a folder give the same message.
    QTest::newRow("missing") << u"gone.wav"_s << u"Cannot open the recording"_s;
    QTest::newRow("folder") << u"folder.wav"_s << u"Cannot open the recording"_s;
    // This file holds a plain log under the name of a recording, so opening it works and reading
    // it as audio does not.
    QTest::newRow("not audio") << u"log.wav"_s << u"Cannot read the recording"_s;
    // A valid recording that is decoded to its end without a result, so this failure is the last
    // one to show.
    QTest::newRow("only noise") << u"noise.wav"_s << u"No beacon was heard"_s;
}

void TestLogPlayback::unusableRecordingKeepsEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, because);
    // All fixtures are made for every row, although each row uses at most one of them.
    QVERIFY(QDir(m_dir.path()).mkpath(u"folder.wav"_s));
    Write(u"log.wav"_s, "1 2 41\n2 311 001\n");
    BeaconSimOptions noise = test::CleanBeacon();
    // Switches off the beacon, and minSeconds then gives the recording its length.
    noise.beacon = false;
    noise.minSeconds = 20;
    WriteRecording(u"noise.wav"_s, noise);

    QVERIFY(LoadLog(Write(u"good.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    Step(2);
    // False covers both a recording refused at the start and one that gave nothing in the end.
    QVERIFY(!DecodeRecording(m_dir.filePath(name)));
    QCOMPARE(Warnings().size(), 1);
    QVERIFY2(Warnings().constFirst().startsWith(because), qPrintable(Warnings().constFirst()));
    QVERIFY2(Warnings().constFirst().contains(name), qPrintable(Warnings().constFirst()));
    QCOMPARE(m_bar->maximum(), 3);
    QCOMPARE(Position(), u"2/3"_s);
    Step(3);
    QCOMPARE(m_boxes[1], u"1 37 77"_s);
}

void TestLogPlayback::cancelledRecordingKeepsEntries()
{
    BeaconSimOptions longPass = test::CleanBeacon();
    // More transmissions make decoding take longer, so the cancel arrives while it is still
    // running.
    longPass.transmissions = 6;
    const QString path = WriteRecording(u"long.wav"_s, longPass);
    QVERIFY(LoadLog(Write(u"good.txt"_s, "1 0 0\n1 2 41\n")));

    QSignalSpy done(m_playback, &LogPlayback::RecordingDone);
    QVERIFY(m_playback->LoadRecording(path));
    QVERIFY(m_playback->DecodingRecording());
    // One decoding at a time.
    QVERIFY(!m_playback->LoadRecording(path));
    // The dialog has to exist as soon as LoadRecording has returned; the pointer is used without a
    // check.
    m_window->findChild<QProgressDialog *>()->cancel();
    // Decoding does not end inside cancel(). The end is announced later, and only then is
    // DecodingRecording() expected to be false.
    QVERIFY(done.wait(60000));
    QCOMPARE(done.constFirst().constFirst().toBool(), false);
    QVERIFY(!m_playback->DecodingRecording());
    // Covers the refused second recording as well as the cancel; neither gives a warning.
    QVERIFY(Warnings().isEmpty());
    QCOMPARE(m_bar->maximum(), 2);
    // The good log was never stepped, so it still stands at its first entry.
    QCOMPARE(Position(), u"1/2"_s);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestLogPlayback)
#include "tst_logplayback.moc"
