/*
 * Checks the main window as it is built, from places, texts, fonts and tool tips to menus and Tab
 * order, and then how its picture, Exit and Info behave. Controls are found by object name through
 * Child, or by index through MessageEdit and DisplayBox, and most properties are compared row by
 * row with a table. init and cleanup give each test and each row a window of its own. Info windows
 * are top-level and not owned by that window, so the tests that open one also wait until it is
 * gone; one left open would be counted by InfoWindows in a later test.
 */
#include "app/mainwindow.h"
#include "forms/formbuilder.h"
#include "forms/picturebox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrasat;

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void window();
    void geometry_data();
    void geometry();
    void texts_data();
    void texts();
    void messageBoxes_data();
    void messageBoxes();
    void displayBoxesReadOnly();
    void fonts_data();
    void fonts();
    void toolTips_data();
    void toolTips();
    void hiddenAtStart();
    void menus();
    void focusOrder();
    void pictureKeepsItsImage();
    void exitClosesEveryWindow();
    void infoIsOneWindow();
    void exitClosesInfo();
    void closingMainLeavesInfoRunning();

private:
    // Never returns null: a wrong name, or a type T the object does not have, ends the whole test
    // program with qFatal. Menu entries are not widgets, so they need Child<QAction>.
    template <typename T = QWidget> T *Child(const QString &name) const
    {
        auto *widget = m_window->findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }

    std::unique_ptr<MainWindow> m_window;
};

// Qt Test calls this before each test function and again before each data row, so a row cannot see
// changes made by the one before it.
void TestMainWindow::init()
{
    m_window = std::make_unique<MainWindow>();
}

void TestMainWindow::cleanup()
{
    m_window.reset();
}

void TestMainWindow::window()
{
    QCOMPARE(m_window->objectName(), u"Form1"_s);
    QCOMPARE(m_window->windowTitle(), u"Simple Veltrasat CW Telemetry Decoder"_s);
    // This is the area inside the window, without menu bar and window frame.
    QCOMPARE(m_window->centralWidget()->size(), QSize(593, 326));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Equal minimum and maximum sizes keep the user from resizing the window, which goes with the
    // missing maximize button checked next.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_window->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(BackColor(m_window->centralWidget()), PanelColor);
    QVERIFY(!m_window->windowIcon().isNull());
}

void TestMainWindow::geometry_data()
{
    // Places in pixels (twips / 15), relative to the container.
    QTest::addColumn<QString>("name");
    // QRect takes x, y, width and height. Fifteen twips to a pixel means, for example, that the
    // width 377 of Frame1 stands for 5655 twips.
    QTest::addColumn<QRect>("rect");
    QTest::newRow("Line1") << u"Line1"_s << QRect(0, 0, 720, 1);
    QTest::newRow("Frame1") << u"Frame1"_s << QRect(8, 8, 377, 137);
    QTest::newRow("Picture1") << u"Picture1"_s << QRect(376, 8, 225, 209);
    QTest::newRow("Frame2") << u"Frame2"_s << QRect(8, 160, 169, 161);
    QTest::newRow("Frame3") << u"Frame3"_s << QRect(184, 160, 201, 161);
    QTest::newRow("Label4") << u"Label4"_s << QRect(488, 224, 41, 17);
    QTest::newRow("HScroll1") << u"HScroll1"_s << QRect(536, 224, 49, 18);
    QTest::newRow("Frame4") << u"Frame4"_s << QRect(392, 240, 193, 81);
    QTest::newRow("Label1(0)") << u"Label1(0)"_s << QRect(8, 32, 81, 17);
    QTest::newRow("Text1(6)") << u"Text1(6)"_s << QRect(104, 32, 97, 22);
    QTest::newRow("Image1") << u"Image1"_s << QRect(224, 16, 100, 35);
    QTest::newRow("Text1(0)") << u"Text1(0)"_s << QRect(104, 56, 97, 22);
    QTest::newRow("Text1(1)") << u"Text1(1)"_s << QRect(224, 56, 113, 22);
    QTest::newRow("Text1(4)") << u"Text1(4)"_s << QRect(104, 104, 97, 22);
    QTest::newRow("Text1(5)") << u"Text1(5)"_s << QRect(224, 104, 113, 22);
    QTest::newRow("Label2(17)") << u"Label2(17)"_s << QRect(8, 48, 65, 17);
    QTest::newRow("Text2(19)") << u"Text2(19)"_s << QRect(72, 32, 33, 19);
    QTest::newRow("Text2(27)") << u"Text2(27)"_s << QRect(112, 128, 49, 19);
    QTest::newRow("Label2(1)") << u"Label2(1)"_s << QRect(8, 128, 65, 17);
    QTest::newRow("Text2(1)") << u"Text2(1)"_s << QRect(88, 128, 73, 19);
    QTest::newRow("Label3(1)") << u"Label3(1)"_s << QRect(168, 128, 17, 17);
    QTest::newRow("Label2(13)") << u"Label2(13)"_s << QRect(8, 56, 105, 17);
    QTest::newRow("Text2(13)") << u"Text2(13)"_s << QRect(128, 56, 33, 19);
}

void TestMainWindow::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // geometry() is relative to the parent widget, so moving a control into another container
    // fails here even if it looks the same on screen.
    QCOMPARE(Child(name)->geometry(), rect);
}

void TestMainWindow::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1(0)") << u"Label1(0)"_s << u"message part 0"_s;
    QTest::newRow("Label1(3)") << u"Label1(3)"_s << u"message part 3"_s;
    QTest::newRow("Label2(19)") << u"Label2(19)"_s << u"ADS"_s;
    QTest::newRow("Label2(20)") << u"Label2(20)"_s << u"EPS"_s;
    QTest::newRow("Label2(0)") << u"Label2(0)"_s << u"Solar Cell -X"_s;
    QTest::newRow("Label2(1)") << u"Label2(1)"_s << u"Solar Cell +Z"_s;
    QTest::newRow("Label3(1)") << u"Label3(1)"_s << u"mA"_s;
    // The three blanks at the end belong to the text and are compared too.
    QTest::newRow("Label2(11)") << u"Label2(11)"_s << u"Battery 1 Voltage   "_s;
    QTest::newRow("Label2(12)") << u"Label2(12)"_s << u"Battery 2 Voltage   "_s;
    QTest::newRow("Label2(13)") << u"Label2(13)"_s << u"Battery 1 Temperature"_s;
    QTest::newRow("Label3(11)") << u"Label3(11)"_s << u"V"_s;
    QTest::newRow("Label3(13)") << u"Label3(13)"_s << u"C"_s;
    QTest::newRow("Label4") << u"Label4"_s << QString();
}

void TestMainWindow::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(Child<QLabel>(name)->text(), text);
}

// The limits leave room for one message part each: a status text such as "1 37 77" fills the 7
// characters of box 1, a battery text such as "2 377 000" the 9 of box 3, and a solar text such as
// "3 012345 40" takes 11 of the 12 in box 5.
void TestMainWindow::messageBoxes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("Text1(0)") << 0 << 7 << QString() << false;
    QTest::newRow("Text1(1)") << 1 << 7 << QString() << false;
    QTest::newRow("Text1(2)") << 2 << 9 << QString() << false;
    QTest::newRow("Text1(3)") << 3 << 9 << QString() << false;
    QTest::newRow("Text1(4)") << 4 << 11 << QString() << false;
    QTest::newRow("Text1(5)") << 5 << 12 << QString() << false;
    QTest::newRow("Text1(6)") << 6 << 26 << u"QQ0ZZ/1"_s << true;
}

void TestMainWindow::messageBoxes()
{
    QFETCH(int, index);
    QFETCH(int, maxLength);
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QLineEdit *box = m_window->MessageEdit(index);
    QCOMPARE(box->objectName(), u"Text1(%1)"_s.arg(index));
    QCOMPARE(box->maxLength(), maxLength);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->isReadOnly(), readOnly);
    // alignment() also carries the vertical flags, so the mask keeps only the horizontal part for
    // the comparison.
    QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // One character past the maximum has no effect.
    if (!readOnly) {
        // Box 0, for instance, gets eight keys and must end with seven characters. The read-only
        // box is left out because it takes no keys and would keep its own text.
        QTest::keyClicks(box, QString(maxLength + 1, u'4'));
        QCOMPARE(box->text().size(), maxLength);
    }
}

void TestMainWindow::displayBoxesReadOnly()
{
    // The indexes jump from 5 to 11; there is no check for 6 to 10.
    const QList<int> indexes{0,  1,  2,  3,  4,  5,  11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    for (int index : indexes) {
        QLineEdit *box = m_window->DisplayBox(index);
        // The message gives the index, since a bare failure inside the loop would not tell which
        // box is missing.
        QVERIFY2(box, qPrintable(QString::number(index)));
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->focusPolicy(), Qt::ClickFocus); // selectable, skipped by Tab
        QCOMPARE(BackColor(box), PanelColor);
        // Boxes 11 to 13 start with "0", while all others start empty.
        const bool battery = index >= 11 && index <= 13;
        QCOMPARE(box->text(), battery ? u"0"_s : QString());
        // Boxes 0 to 5 hold the solar cell ranges and are aligned to the right; the rest are
        // aligned to the left.
        const bool range = index <= 5;
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask,
                 range ? Qt::AlignRight : Qt::AlignLeft);
    }
    QLineEdit *voltage = m_window->DisplayBox(11);
    // Neither typing nor Backspace may change a read-only box, yet its text can still be selected,
    // for example to copy it.
    QTest::keyClicks(voltage, u"12"_s);
    QTest::keyClick(voltage, Qt::Key_Backspace);
    QCOMPARE(voltage->text(), u"0"_s);
    voltage->selectAll();
    QCOMPARE(voltage->selectedText(), u"0"_s);
}

// The weight has a column of its own, so a change of weight in FormFont itself is noticed; family
// and size are compared with whatever FormFont returns.
void TestMainWindow::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FontRole>("role");
    QTest::addColumn<bool>("bold");
    for (const char *frame : {"Frame1", "Frame2", "Frame3", "Frame4"})
        QTest::newRow(frame) << QString::fromLatin1(frame) << FontRole::Bold << true;
    // A child widget takes over its parent's font unless it has one of its own, so this row checks
    // that the bold of a frame does not reach the labels in it.
    QTest::newRow("caption inside a frame") << u"Label2(19)"_s << FontRole::Default << false;
    QTest::newRow("message box") << u"Text1(0)"_s << FontRole::Message << false;
    QTest::newRow("display box") << u"Text2(11)"_s << FontRole::Default << false;
    QTest::newRow("diagram") << u"Picture1"_s << FontRole::Diagram << true;
}

void TestMainWindow::fonts()
{
    QFETCH(QString, name);
    QFETCH(FontRole, role);
    QFETCH(bool, bold);
    const QFont font = Child(name)->font();
    QCOMPARE(font.family(), FormFont(role).family());
    QCOMPARE(font.pointSizeF(), FormFont(role).pointSizeF());
    QCOMPARE(font.bold(), bold);
}

void TestMainWindow::toolTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");
    // The rows without a tool tip matter as much as the others: they fail if a tip is given to
    // captions that should have none.
    QTest::newRow("-X has none") << u"Label2(0)"_s << QString();
    QTest::newRow("+X") << u"Label2(2)"_s << u"left side"_s;
    QTest::newRow("-Y") << u"Label2(3)"_s << u"back side"_s;
    QTest::newRow("+Y") << u"Label2(4)"_s << u"right side"_s;
    QTest::newRow("-Z") << u"Label2(5)"_s << u"top side"_s;
    QTest::newRow("+Z") << u"Label2(1)"_s << u"bottom side"_s;
    QTest::newRow("status caption") << u"Label2(19)"_s << QString();
    QTest::newRow("battery caption") << u"Label2(11)"_s << QString();
}

void TestMainWindow::toolTips()
{
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QCOMPARE(Child(name)->toolTip(), toolTip);
}

void TestMainWindow::hiddenAtStart()
{
    // A child of a window that is not shown is never visible, so without this step the two checks
    // for hidden controls would pass whatever their state. Picture1 is the counterpart that must
    // be visible.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(!Child(u"Label4"_s)->isVisible());
    QVERIFY(!Child(u"HScroll1"_s)->isVisible());
    QVERIFY(Child(u"Picture1"_s)->isVisible());
    QCOMPARE(Child<QScrollBar>(u"HScroll1"_s)->value(), 0);
    // With both steps at 1, an arrow key and a click beside the slider each move by a single
    // position.
    QCOMPARE(Child<QScrollBar>(u"HScroll1"_s)->singleStep(), 1);
    QCOMPARE(Child<QScrollBar>(u"HScroll1"_s)->pageStep(), 1);
}

void TestMainWindow::menus()
{
    // The order of the entries is part of the test, since they are addressed by position from here
    // on.
    const QList<QAction *> bar = m_window->menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[0]->text(), u"File"_s);
    QVERIFY(bar[0]->menu());
    QCOMPARE(bar[0]->menu()->objectName(), u"MnuFile"_s);
    const QList<QAction *> file = bar[0]->menu()->actions();
    // Open and Exit as they always were, recordings and listening between them.
    QCOMPARE(file.size(), 4);
    QCOMPARE(file[0]->objectName(), u"MnuFileOpen"_s);
    QCOMPARE(file[0]->text(), u"Open"_s);
    QCOMPARE(file[1]->objectName(), u"MnuFileOpenRecording"_s);
    QCOMPARE(file[1]->text(), u"Open Recording…"_s);
    QCOMPARE(file[2]->objectName(), u"MnuFileListen"_s);
    QCOMPARE(file[2]->text(), u"Listen…"_s);
    QCOMPARE(file[3]->objectName(), u"MnuFileExit"_s);
    QCOMPARE(file[3]->text(), u"Exit"_s);
    QCOMPARE(bar[1]->objectName(), u"MenuInfo"_s);
    QCOMPARE(bar[1]->text(), u"Info"_s);
    // Info has no menu below it, so choosing it in the bar triggers the action directly.
    QVERIFY(!bar[1]->menu());
    // Open and Exit have the platform's keys (tst_opening); the bar has none.
    for (QAction *action : {bar[0], bar[1]})
        QVERIFY(action->shortcut().isEmpty());
}

void TestMainWindow::focusOrder()
{
    m_window->show();
    // Only the active window has a focus widget; in an inactive one focusWidget() would be null
    // and the key clicks below would have no target.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Focus arrives through the event loop, hence the retrying comparison.
    QTRY_COMPARE(QApplication::focusWidget(), m_window->MessageEdit(0));

    // Starts with the control after Text1(0) and ends with Text1(0) itself, so the eighth Tab also
    // proves that the order closes into a ring.
    const QStringList order{u"Picture1"_s, u"Text1(1)"_s, u"Text1(2)"_s, u"Text1(3)"_s,
                            u"Text1(4)"_s, u"Text1(5)"_s, u"Text1(6)"_s, u"Text1(0)"_s};
    for (const QString &name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }

    // The scroll bar joins the order while it is visible.
    Child(u"HScroll1"_s)->show();
    // Focus is back on Text1(0) here. Going backwards meets HScroll1 first and then Text1(6),
    // which places the scroll bar between the two.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"HScroll1"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Text1(6)"_s);
}

void TestMainWindow::pictureKeepsItsImage()
{
    auto *picture = Child<PictureBox>(u"Picture1"_s);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(picture->grab().toImage().pixelColor(100, 100), ToQColor(PanelColor));

    {
        // The braces end the painter before the widget is drawn again, so that nothing is still
        // painting on the image when it is read.
        QPainter painter(&picture->Image());
        // Covers x from 60 to 109 and y from 20 to 69: the point (80, 40) lies inside and (150,
        // 150) outside.
        painter.fillRect(QRect(60, 20, 50, 50), Qt::blue);
    }
    picture->update();
    QCOMPARE(picture->grab().toImage().pixelColor(80, 40), QColor(Qt::blue));

    // Minimizing and restoring makes the window paint itself anew, and the blue must come back
    // from the stored image without being drawn a second time.
    m_window->showMinimized();
    m_window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(picture->grab().toImage().pixelColor(80, 40), QColor(Qt::blue));
    QCOMPARE(picture->grab().toImage().pixelColor(150, 150), ToQColor(PanelColor));
}

void TestMainWindow::exitClosesEveryWindow()
{
    m_window->show();
    // This window has no tie to the main window, so it closes only if Exit reaches every top-level
    // window and not just its own.
    QWidget other;
    other.setAttribute(Qt::WA_QuitOnClose);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    Child<QAction>(u"MnuFileExit"_s)->trigger();
    QVERIFY(!m_window->isVisible());
    QVERIFY(!other.isVisible());
}

namespace {

// Finds Info windows by object name among all top-level widgets of the program. Hidden ones are
// skipped, so a closed window still waiting for its deletion does not count.
QList<QWidget *> InfoWindows()
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"Form2"_s && widget->isVisible())
            found << widget;
    }
    return found;
}

} // namespace

void TestMainWindow::infoIsOneWindow()
{
    m_window->show();
    auto *info = Child<QAction>(u"MenuInfo"_s);
    info->trigger();
    // The second trigger must not open another window.
    info->trigger();
    QCOMPARE(InfoWindows().size(), 1);
    // first() needs a list that is not empty; the comparison above sees to that, because QCOMPARE
    // leaves the test when it fails.
    QWidget *form2 = InfoWindows().first();
    QVERIFY(!form2->parentWidget()); // its own top-level window, not owned
    // QPointer turns null when its widget is deleted, which a plain pointer could not show.
    // Deletion may wait for the event loop, so the check below retries.
    QPointer<QWidget> guard(form2);
    form2->close();
    QTRY_VERIFY(guard.isNull()); // closing unloads it
}

void TestMainWindow::exitClosesInfo()
{
    m_window->show();
    Child<QAction>(u"MenuInfo"_s)->trigger();
    // value(0) gives null for an empty list, so a window that did not open fails the next check
    // instead of causing a bad access.
    QPointer<QWidget> form2 = InfoWindows().value(0);
    QVERIFY(form2);
    Child<QAction>(u"MnuFileExit"_s)->trigger();
    QVERIFY(!m_window->isVisible());
    QTRY_VERIFY(form2.isNull());
}

void TestMainWindow::closingMainLeavesInfoRunning()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    Child<QAction>(u"MenuInfo"_s)->trigger();
    QPointer<QWidget> form2 = InfoWindows().value(0);
    QVERIFY(form2);
    QVERIFY(QTest::qWaitForWindowExposed(form2));

    // The program runs while a window that keeps it alive is open.
    QVERIFY(m_window->close());
    QVERIFY(form2 && form2->isVisible());
    // Qt quits once the last visible window with this attribute is closed, so Info must have it to
    // keep the program running alone.
    QVERIFY(form2->testAttribute(Qt::WA_QuitOnClose));
    form2->close();
    QTRY_VERIFY(form2.isNull());
    // With both windows closed, nothing visible may be left that would keep the program alive. The
    // main window can still be in this list, as m_window owns it until cleanup, but it is hidden.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!widget->isVisible() || !widget->testAttribute(Qt::WA_QuitOnClose));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
