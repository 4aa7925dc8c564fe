// The ways a desktop user opens a log and ends the program, through the real
// window: Ctrl+O and Ctrl+Q, a log named on the command line, a dropped file.

#include "app/commandline.h"
#include "app/mainwindow.h"
#include "buildinfo/buildinfo.h"
#include "logplayback/logplayback.h"
#include "support/wavfile.h"
#include "tests/modalanswerer.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrasat;

class TestOpening : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void commandLineLog();
    void commandLineLogFails();
    void openShortcut();
    void quitShortcut();
    void drop_data();
    void drop();
    void droppedRecording();

private:
    QString Write(const QString &name, const QByteArray &content) const;
    QString Position() const
    {
        auto *label = m_window->findChild<QLabel *>(u"Label4"_s);
        return label->isVisible() ? label->text() : QString();
    }

    QTemporaryDir m_dir;
    QString m_log; // two entries of part 1
    std::unique_ptr<MainWindow> m_window;
};

QString TestOpening::Write(const QString &name, const QByteArray &content) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

void TestOpening::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QApplication::setApplicationName(QString::fromUtf16(ProductName));
    QApplication::setApplicationVersion(QString::fromUtf16(ProgramVersion));
    m_log = Write(u"pass 1.txt"_s, "QQ0ZZ/1\n1 2 41\n1 37 77\n");
}

void TestOpening::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Keys reach a window's shortcuts only while it is active; an X server
    // without a window manager activates nothing by itself.
    QApplication::setActiveWindow(m_window.get());
    QCOMPARE(QApplication::activeWindow(), m_window.get());
}

void TestOpening::cleanup()
{
    m_window.reset();
}

void TestOpening::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("exitCode");   // -1: the program runs
    QTest::addColumn<QString>("output"); // a part of what is printed

    const QString program = u"veltrasat"_s;
    const QString version =
        QString::fromUtf16(ProductName) + u' ' + QString::fromUtf16(ProgramVersion) + u'\n';
    QTest::newRow("nothing") << QStringList{program} << QString() << -1 << QString();
    QTest::newRow("a log") << QStringList{program, u"/tmp/pass 1.txt"_s} << u"/tmp/pass 1.txt"_s
                           << -1 << QString();
    QTest::newRow("a log after --")
        << QStringList{program, u"--"_s, u"-odd.txt"_s} << u"-odd.txt"_s << -1 << QString();
    for (const QString &help : {u"--help"_s, u"-h"_s, u"--help-all"_s})
        QTest::newRow(qPrintable(help))
            << QStringList{program, help} << QString() << 0 << u"[FILE]"_s;
    QTest::newRow("--version") << QStringList{program, u"--version"_s} << QString() << 0 << version;
    QTest::newRow("-v") << QStringList{program, u"-v"_s} << QString() << 0 << version;
    QTest::newRow("two logs") << QStringList{program, u"a.txt"_s, u"b.txt"_s} << QString() << 1
                              << u"at most one log"_s;
    QTest::newRow("unknown option")
        << QStringList{program, u"--loud"_s} << QString() << 1 << u"loud"_s;
}

void TestOpening::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, log);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const CommandLine command = ParseCommandLine(arguments);
    QCOMPARE(command.file, log);
    QCOMPARE(command.exitCode.value_or(-1), exitCode);
    QVERIFY2(command.output.contains(output), qPrintable(command.output));
    if (exitCode == 0 && arguments[1] == u"--version"_s)
        QCOMPARE(command.output, output);
}

// `veltrasat LOG` loads the log into the window as the dialog would.
void TestOpening::commandLineLog()
{
    const CommandLine command = ParseCommandLine({u"veltrasat"_s, m_log});
    QVERIFY(m_window->OpenFile(command.file));
    QCOMPARE(Position(), u"1/2"_s);
    QCOMPARE(m_window->MessageEdit(1)->text(), u"1 2 41"_s);
    QCOMPARE(m_window->DisplayBox(27)->text(), u"no errors"_s);
}

// A log that cannot be read: the message names it, as after the dialog.
void TestOpening::commandLineLogFails()
{
    const QString missing = m_dir.filePath(u"no such log.txt"_s);
    const CommandLine command = ParseCommandLine({u"veltrasat"_s, missing});
    QString shown;
    ModalAnswerer<QMessageBox> answerer([&](QMessageBox *box) {
        shown = box->text();
        box->accept();
    });
    QVERIFY(!m_window->OpenFile(command.file));
    QVERIFY(answerer.Answered());
    QVERIFY2(shown.contains(u"no such log.txt"_s), qPrintable(shown));
    QCOMPARE(Position(), QString());
}

// The platform's Open keys (Ctrl+O here) show the dialog, which loads the log.
void TestOpening::openShortcut()
{
    auto *open = m_window->findChild<QAction *>(u"MnuFileOpen"_s);
    QCOMPARE(open->shortcuts(), QKeySequence::keyBindings(QKeySequence::Open));
    QCOMPARE(open->shortcut(), QKeySequence(u"Ctrl+O"_s));
    ModalAnswerer<QFileDialog> answerer([&](QFileDialog *dialog) {
        dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(m_log);
        static_cast<QDialog *>(dialog)->accept();
    });
    // Typed while a message box has the focus, as a user would.
    QTest::keySequence(m_window->MessageEdit(0), QKeySequence::Open);
    QVERIFY(answerer.Answered());
    QCOMPARE(Position(), u"1/2"_s);
    QCOMPARE(m_window->MessageEdit(1)->text(), u"1 2 41"_s);
    QCOMPARE(m_window->MessageEdit(0)->text(), QString());
}

// The platform's Quit keys end the program, as File, Exit does: Ctrl+Q on an
// X11 desktop. The offscreen platform follows Windows, which has none.
void TestOpening::quitShortcut()
{
    auto *exit = m_window->findChild<QAction *>(u"MnuFileExit"_s);
    QCOMPARE(exit->shortcuts(), QKeySequence::keyBindings(QKeySequence::Quit));
    if (QGuiApplication::platformName() == u"xcb"_s)
        QCOMPARE(exit->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    if (exit->shortcut().isEmpty())
        QSKIP("This platform has no key to quit a program.");
    // The Info window closes with the rest.
    m_window->findChild<QAction *>(u"MenuInfo"_s)->trigger();
    QWidget *info = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"Form2"_s && widget->isVisible())
            info = widget;
    }
    QVERIFY(info);
    QApplication::setActiveWindow(m_window.get());
    QTest::keySequence(m_window->MessageEdit(0), QKeySequence::Quit);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!info->isVisible());
}

void TestOpening::drop_data()
{
    QTest::addColumn<QString>("target"); // the control dropped onto
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("loads");

    const QString log = QUrl::fromLocalFile(m_log).toString();
    const QString other = QUrl::fromLocalFile(Write(u"b.txt"_s, "1 0 0\n")).toString();
    QTest::newRow("a log onto the window") << u"Form1"_s << QStringList{log} << true;
    QTest::newRow("a log onto a message box") << u"Text1(0)"_s << QStringList{log} << true;
    QTest::newRow("a log onto a display box") << u"Text2(13)"_s << QStringList{log} << true;
    QTest::newRow("two logs") << u"Form1"_s << QStringList{log, other} << false;
    QTest::newRow("two logs onto a message box")
        << u"Text1(0)"_s << QStringList{log, other} << false;
    QTest::newRow("a web address")
        << u"Form1"_s << QStringList{u"https://www.example.com/a.txt"_s} << false;
    QTest::newRow("text") << u"Form1"_s << QStringList() << false;
}

// Real drag and drop events, as a file manager's drag sends them.
void TestOpening::drop()
{
    QFETCH(QString, target);
    QFETCH(QStringList, urls);
    QFETCH(bool, loads);

    QWidget *widget =
        target == u"Form1"_s ? m_window.get() : m_window->findChild<QWidget *>(target);
    QVERIFY(widget);
    QMimeData data;
    QList<QUrl> list;
    for (const QString &url : urls)
        list.append(QUrl(url));
    if (list.isEmpty())
        data.setText(u"1 2 41"_s);
    else
        data.setUrls(list);
    // File managers send the path as text too, which a text box would take.
    if (!list.isEmpty())
        data.setText(list.first().toLocalFile());

    const QPoint place = widget->rect().center();
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(widget, &enter);
    QCOMPARE(enter.isAccepted(), loads);
    if (!loads)
        return; // refused: no drop follows
    QDragMoveEvent move(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(widget, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(widget, &drop);
    QVERIFY(drop.isAccepted());

    QTRY_COMPARE(Position(), u"1/2"_s);
    QCOMPARE(m_window->MessageEdit(1)->text(), u"1 2 41"_s);
    // The file's name went nowhere as text.
    QCOMPARE(m_window->MessageEdit(0)->text(), QString());
}

// A recording dropped onto the window is told from a log by its content and
// decoded; its parts reach the raw boxes.
void TestOpening::droppedRecording()
{
    const SimulatedRecording sent = SimulateBeacon(test::CleanBeacon(31));
    const QString path = m_dir.filePath(u"pass.log"_s); // the name says nothing
    QVERIFY(test::WriteWav(path, sent));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint place = m_window->rect().center();
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QSignalSpy done(m_window->Log(), &LogPlayback::RecordingDone);
    QApplication::sendEvent(m_window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(done.wait(60000));
    QCOMPARE(done.constFirst().constFirst().toBool(), true);

    const SimulatedPart &first = sent.parts.front();
    QCOMPARE(Position(), u"1/%1"_s.arg(sent.parts.size()));
    QCOMPARE(m_window->MessageEdit(2 * (first.part - 1))->text(),
             QString::fromStdString(first.text));
}

QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
