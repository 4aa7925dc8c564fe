#include "app/mainwindow.h"
#include "logplayback/logplayback.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrasat;

// Answers the next modal dialog of type T as soon as it shows, again on
// every tick while it stays open (a file dialog may still be reading its
// folder when first answered).
template <typename T> void WhenModalShows(QObject *context, std::function<void(T *)> answer)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, answer] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer(dialog);
        if (!dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// A log that runs into trouble at its second read: the user presses Cancel
// in the progress window, or the read fails.
class TroubledLog : public QIODevice
{
public:
    enum class Trouble { Cancel, ReadError };

    TroubledLog(Trouble trouble, QWidget *window) : m_trouble(trouble), m_window(window)
    {
        // Several read chunks of remarks, with an entry now and then.
        for (int i = 0; m_data.size() < 6 * 1024 * 1024; ++i)
            m_data += i % 1000 ? QByteArray("remark, heard at dusk\n") : QByteArray("1 2 41\n");
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (++m_reads == 2) {
            if (m_trouble == Trouble::ReadError) {
                setErrorString(u"Input/output error"_s);
                return -1;
            }
            if (auto *progress = m_window->findChild<QProgressDialog *>())
                progress->cancel();
        }
        const qint64 count = std::min<qint64>(maxSize, m_data.size() - m_position);
        std::memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Trouble m_trouble;
    QWidget *m_window;
    QByteArray m_data;
    qint64 m_position = 0;
    int m_reads = 0;
};

class TestLogPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void openThroughDialog();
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

private:
    QString write(const QString &name, const QByteArray &content);
    bool loadLog(const QString &path);
    void step(int position) { m_bar->setValue(position); }
    QString position() const { return m_label->isVisible() ? m_label->text() : QString(); }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    QScrollBar *m_bar = nullptr;
    QLabel *m_label = nullptr;
};

void TestLogPlayback::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_bar = m_window->findChild<QScrollBar *>(u"HScroll1"_s);
    m_label = m_window->findChild<QLabel *>(u"Label4"_s);
}

void TestLogPlayback::cleanup()
{
    m_window.reset();
}

QString TestLogPlayback::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

bool TestLogPlayback::loadLog(const QString &path)
{
    return m_window->Log()->Load(path);
}

void TestLogPlayback::openThroughDialog()
{
    const QString path = write(u"beacon.txt"_s, "QQ0ZZ/1\r\n1 2 41\r\n2 311 001\r\n");
    QStringList filters;
    WhenModalShows<QFileDialog>(this, [&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        // The first choice, shown by its description alone.
        QCOMPARE(dialog->selectedNameFilter(), u"Log Files (Text Files (*.txt)"_s);
        // Typed into the file name box, as a user would.
        dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    m_window->findChild<QAction *>(u"MnuFileOpen"_s)->trigger();

    QCOMPARE(filters.size(), 2);
    QVERIFY(filters[0].startsWith(u"Log Files (Text Files (*.txt)"_s));
    QVERIFY(filters[1].startsWith(u"All Files (*.*)"_s));
    QVERIFY(m_bar->isVisible());
    QCOMPARE(m_bar->minimum(), 1);
    QCOMPARE(m_bar->maximum(), 2);
    QCOMPARE(position(), u"1/2"_s);
    // The move from 0 to 1 shows the first entry.
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 2 41"_s);
}

void TestLogPlayback::cancelKeepsLog()
{
    QVERIFY(loadLog(write(u"a.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    step(2);
    WhenModalShows<QFileDialog>(this, [](QFileDialog *dialog) { dialog->reject(); });
    m_window->findChild<QAction *>(u"MnuFileOpen"_s)->trigger();
    QCOMPARE(m_bar->maximum(), 3);
    QCOMPARE(m_bar->value(), 2);
    QCOMPARE(position(), u"2/3"_s);
    step(3);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 37 77"_s);
}

void TestLogPlayback::browse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stepTo");
    QTest::addColumn<QString>("positionText");
    QTest::addColumn<QStringList>("boxes"); // Text1(1), Text1(3), Text1(5) afterwards

    const QString e;
    QTest::newRow("single entry") << QByteArray("1 2 41\r\n") << 1 << u"1/1"_s
                                  << QStringList{u"1 2 41"_s, e, e};
    QTest::newRow("each part in its box")
        << QByteArray("1 2 41\n2 311 001\n3 012345 40\nremark\n") << 3 << u"3/3"_s
        << QStringList{u"1 2 41"_s, u"2 311 001"_s, u"3 012345 40"_s};
    QTest::newRow("blanks in front")
        << QByteArray("   2 311 001\n") << 1 << u"1/1"_s << QStringList{e, u"2 311 001"_s, e};
    QTest::newRow("no blank after the part number is no entry")
        << QByteArray("12 3 4\n1 0 0\n") << 1 << u"1/1"_s << QStringList{u"1 0 0"_s, e, e};
    QTest::newRow("too short: counted, never written")
        << QByteArray("1 2 41\n1 24\n") << 2 << u"2/2"_s << QStringList{u"1 2 41"_s, e, e};
    QTest::newRow("part 2 with its blank at 5")
        << QByteArray("2 31 1001\n") << 1 << u"1/1"_s << QStringList{e, e, e};
    QTest::newRow("two entries on a line") << QByteArray("1 2 41, 2 311 001\n") << 2 << u"2/2"_s
                                           << QStringList{u"1 2 41"_s, u"2 311 001"_s, e};
    QTest::newRow("quoted entry") << QByteArray("\"3 571980 41\"\n") << 1 << u"1/1"_s
                                  << QStringList{e, e, u"3 571980 41"_s};
    QTest::newRow("letters reach the box as they stand")
        << QByteArray("1 a 4\n") << 1 << u"1/1"_s << QStringList{u"1 a 4"_s, e, e};
}

void TestLogPlayback::browse()
{
    QFETCH(QByteArray, content);
    QFETCH(int, stepTo);
    QFETCH(QString, positionText);
    QFETCH(QStringList, boxes);

    QVERIFY(loadLog(write(u"log.txt"_s, content)));
    for (int p = 1; p <= stepTo; ++p)
        step(p);
    QCOMPARE(position(), positionText);
    QCOMPARE((QStringList{m_window->MessageBox(1)->text(), m_window->MessageBox(3)->text(),
                          m_window->MessageBox(5)->text()}),
             boxes);
    // The raw boxes are never written.
    for (int raw : {0, 2, 4})
        QCOMPARE(m_window->MessageBox(raw)->text(), QString());
}

void TestLogPlayback::logWithoutEntriesHides()
{
    QVERIFY(loadLog(write(u"a.txt"_s, "1 2 41\n")));
    QVERIFY(m_bar->isVisible());
    QVERIFY(loadLog(write(u"empty.txt"_s, "")));
    QVERIFY(!m_bar->isVisible());
    QVERIFY(!m_label->isVisible());
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 2 41"_s);
    QVERIFY(loadLog(write(u"remarks.txt"_s, "QQ0ZZ/1\n4 1 1\n")));
    QVERIFY(!m_bar->isVisible());
}

void TestLogPlayback::shorterLogMovesPosition()
{
    QVERIFY(loadLog(write(u"long.txt"_s, "1 0 0\n1 0 1\n1 0 2\n1 0 3\n1 0 4\n")));
    step(5);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 0 4"_s);
    QVERIFY(loadLog(write(u"short.txt"_s, "1 1 0\n1 1 1\n1 1 2\n")));
    QCOMPARE(m_bar->value(), 3);
    QCOMPARE(position(), u"3/3"_s);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 1 2"_s);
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
    for (int i = 1; i <= entries; ++i)
        content += "1 0 " + QByteArray::number(i % 64, 8) + "\r\n";
    const QString path = write(u"many.txt"_s, content);

    QString warning;
    if (warned) {
        WhenModalShows<QMessageBox>(this, [&](QMessageBox *box) {
            warning = box->text();
            box->accept();
        });
    }
    QVERIFY(loadLog(path));
    QCOMPARE(m_bar->maximum(), 1000);
    step(1000);
    QCOMPARE(position(), u"1000/1000"_s);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 0 "_s + QString::number(1000 % 64, 8));
    if (warned) {
        QVERIFY2(warning.contains(u"many.txt"_s), qPrintable(warning));
        QVERIFY2(warning.contains(u"1000"_s), qPrintable(warning));
    }
}

void TestLogPlayback::failedLoadKeepsLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << u"no such log.txt"_s;
    QTest::newRow("folder") << u"folder.txt"_s;
}

void TestLogPlayback::failedLoadKeepsLog()
{
    QFETCH(QString, name);
    QVERIFY(QDir(m_dir.path()).mkpath(u"folder.txt"_s));
    QVERIFY(loadLog(write(u"good.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    step(2);

    QString warning;
    WhenModalShows<QMessageBox>(this, [&](QMessageBox *box) {
        warning = box->text();
        box->accept();
    });
    QVERIFY(!loadLog(m_dir.filePath(name)));
    QVERIFY2(warning.contains(name), qPrintable(warning));
    QCOMPARE(m_bar->maximum(), 3);
    QCOMPARE(m_bar->value(), 2);
    QCOMPARE(position(), u"2/3"_s);
    step(3);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 37 77"_s);
}

void TestLogPlayback::keyboardAndDrag()
{
    QVERIFY(loadLog(write(u"a.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    m_bar->setFocus();
    QTest::keyClick(m_bar, Qt::Key_Right);
    QCOMPARE(position(), u"2/3"_s);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 2 41"_s);

    // While the thumb is dragged nothing is shown; letting go shows the entry.
    m_bar->setSliderDown(true);
    m_bar->setSliderPosition(3);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 2 41"_s);
    m_bar->setSliderDown(false);
    QCOMPARE(position(), u"3/3"_s);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 37 77"_s);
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
    QVERIFY(loadLog(write(u"good.txt"_s, "1 0 0\n1 2 41\n1 37 77\n")));
    step(2);

    QString warning;
    if (trouble == TroubledLog::Trouble::ReadError) {
        WhenModalShows<QMessageBox>(this, [&](QMessageBox *box) {
            warning = box->text();
            box->accept();
        });
    }
    TroubledLog log(trouble, m_window.get());
    QVERIFY(!m_window->Log()->Load(log, u"dusk.txt"_s));
    if (trouble == TroubledLog::Trouble::ReadError) {
        QVERIFY2(warning.contains(u"dusk.txt"_s), qPrintable(warning));
        QVERIFY2(warning.contains(u"Input/output error"_s), qPrintable(warning));
    }
    QCOMPARE(m_bar->maximum(), 3);
    QCOMPARE(position(), u"2/3"_s);
    step(3);
    QCOMPARE(m_window->MessageBox(1)->text(), u"1 37 77"_s);
}

QTEST_MAIN(TestLogPlayback)
#include "tst_logplayback.moc"
