/*
 * Tests the Info window: its version line, pictures, controls, life cycle and links. Some tests
 * build an InfoWindow on the stack to inspect it; the others go through ShowInfoWindow with the
 * shared m_info and find the result among the top-level widgets by its object name. Links end in a
 * UrlCatcher registered as Qt's handler for the web and mail schemes, so a test reads the opened
 * addresses from its list. The list is emptied before each test and the window is closed and
 * destroyed after it, which lets the tests expect exact counts.
 */
#include "forms/formbuilder.h"
#include "info/infowindow.h"
#include "info/links.h"
#include "info/version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace veltrasat;

// Stands in for the desktop's browser and mail program: records every
// address handed over instead of starting anything.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Called by name through Qt's meta-object system, so it has to stay a slot taking one QUrl,
    // and its name has to match the string given to setUrlHandler.
    void open(const QUrl &url) { urls.append(url); }
};

// QTest calls initTestCase once at the start and cleanupTestCase once at the end, while init and
// cleanup run around each test and each data row.
class TestInfoWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void versionLine_data();
    void versionLine();

    void assets_data();
    void assets();

    void windowSettings();
    void controls_data();
    void controls();
    void controlsDoNotOverlap();

    void oneWindowForTheProgram();
    void reloadBuildsVersionLineAgain();
    void centredOnTheMainWindow();

    void links_data();
    void links();
    void linkLabels_data();
    void linkLabels();

private:
    static QList<QWidget *> OpenInfoWindows();
    UrlCatcher m_catcher;
    // Kept across tests. A QPointer becomes null by itself when its window is destroyed, so it
    // does not dangle after cleanup.
    QPointer<InfoWindow> m_info; // the one Info window of these tests
};

void TestInfoWindow::initTestCase()
{
    // Before anything can open a link: nothing here may start a real program.
    for (const QString &scheme : {u"http"_s, u"https"_s, u"mailto"_s})
        QDesktopServices::setUrlHandler(scheme, &m_catcher, "open");
}

// The handlers point at m_catcher, a member of this object, so they are removed before it goes
// away.
void TestInfoWindow::cleanupTestCase()
{
    for (const QString &scheme : {u"http"_s, u"https"_s, u"mailto"_s})
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestInfoWindow::init()
{
    m_catcher.urls.clear();
}

void TestInfoWindow::cleanup()
{
    // Every test starts with the Info window unloaded.
    for (QWidget *w : OpenInfoWindows())
        w->close();
    // Waits in the event loop because a window may be deleted only some time after close(). A
    // window that is merely hidden still counts as a top-level widget, so an empty list means it
    // was really destroyed.
    QTRY_VERIFY(OpenInfoWindows().isEmpty());
}

// Searches by object name instead of asking m_info, so that a second window opened by mistake
// would be found as well.
QList<QWidget *> TestInfoWindow::OpenInfoWindows()
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"Form2"_s)
            found.append(w);
    }
    return found;
}

void TestInfoWindow::versionLine_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("this release") << u"0.4"_s << u"October 08, 2009"_s
                                  << u"Version 0.4    (October 08, 2009)"_s;
    // Four blanks separate version and bracket. With an empty version the blank after the word
    // "Version" joins them, which makes five.
    QTest::newRow("empty parts") << QString() << QString() << u"Version     ()"_s;
}

void TestInfoWindow::versionLine()
{
    QFETCH(QString, version);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    QCOMPARE(VersionLine(version, date), expected);
    // The form without arguments uses the program's own version and date, so it is compared only
    // in the row that equals them. At a new release that row has to follow, and so do the version
    // texts expected in controls_data and reloadBuildsVersionLineAgain.
    if (version == QStringView(ProgramVersion) && date == ReleaseDateText())
        QCOMPARE(VersionLine(), expected);
}

// The paths are Qt resources, so the files have to be compiled into the test program. clearCorner
// tells whether the top left pixel is fully transparent.
void TestInfoWindow::assets_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("clearCorner");

    QTest::newRow("window icon") << u":/assets/veltrasat.png"_s << "png"_ba << QSize(101, 101)
                                 << true;
    QTest::newRow("main window banner")
        << u":/assets/image1.gif"_s << "gif"_ba << QSize(100, 35) << false;
    QTest::newRow("info picture") << u":/assets/info.gif"_s << "gif"_ba << QSize(400, 488) << true;
}

void TestInfoWindow::assets()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(bool, clearCorner);

    // Checked first, so that a missing plugin is reported as such and not as an unreadable
    // picture.
    QVERIFY2(QImageReader::supportedImageFormats().contains(format),
             "the Qt image plugin for this format is missing");
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    // The window shows through the corners of the pictures that have a clear colour.
    QCOMPARE(image.pixelColor(0, 0).alpha() == 0, clearCorner);
    // The middle has to be opaque, so a picture that is transparent all over does not pass for one
    // with clear corners.
    QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2).alpha(), 255);

    // How the palette is stored is read from the file's own header, since a decoded image need not
    // keep the file's format.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (format == "gif") {
        QVERIFY(bytes.startsWith("GIF89a"));
        // Byte 10 follows the signature (6 bytes), width (2) and height (2). Bit 0x80 announces
        // the global palette, and the low three bits, n = 7, give its size as 2^(n + 1) = 256.
        QCOMPARE(quint8(bytes.at(10)) & 0x87, 0x87); // a global palette of 256 entries
        // A single frame: the picture is not an animation.
        QCOMPARE(reader.imageCount(), 1);
    } else {
        // 8 bits per index, colour type 3: a palette image
        QCOMPARE(quint8(bytes.at(24)), 8);
        QCOMPARE(quint8(bytes.at(25)), 3);
    }
}

void TestInfoWindow::windowSettings()
{
    InfoWindow window;
    QCOMPARE(window.objectName(), u"Form2"_s);
    QCOMPARE(window.windowTitle(), u" Info"_s);
    QVERIFY(window.isWindow());
    // Equal minimum and maximum keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), QSize(401, 186));
    QCOMPARE(window.maximumSize(), QSize(401, 186));
    QCOMPARE(BackColor(&window), PanelColor);

    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QVERIFY(!window.windowIcon().isNull());
    // The same size as the window icon in assets_data, so the picture was loaded at its full size.
    QVERIFY(window.windowIcon().availableSizes().contains(QSize(101, 101)));

    // The picture, stretched into its box rather than shown at its own size.
    auto *image = window.findChild<QLabel *>(u"Image1"_s);
    QVERIFY(image);
    QCOMPARE(image->pixmap().size(), QSize(400, 488));
    QVERIFY(image->hasScaledContents());
    QCOMPARE(image->frameShape(), QFrame::Box);
}

// Places are relative to the parent named in the row: Label2 is measured from the corner of
// Frame1, the others from the window. Image1 shows a pixmap, so its text is empty.
void TestInfoWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");

    QTest::newRow("Image1") << u"Image1"_s << u"Form2"_s << TwipsRect(120, 120, 2100, 2580)
                            << QString();
    QTest::newRow("Label1") << u"Label1"_s << u"Form2"_s << TwipsRect(2400, 120, 3255, 375)
                            << u"Veltrasat CW Decoder"_s;
    QTest::newRow("Label3") << u"Label3"_s << u"Form2"_s << TwipsRect(2400, 600, 3015, 255)
                            << QString::fromUtf16(RightsNotice);
    QTest::newRow("Label8") << u"Label8"_s << u"Form2"_s << TwipsRect(2400, 960, 735, 255)
                            << QString::fromUtf16(AuthorCallSign);
    QTest::newRow("Frame1") << u"Frame1"_s << u"Form2"_s << TwipsRect(2400, 1320, 3495, 615)
                            << QString();
    QTest::newRow("Label2") << u"Label2"_s << u"Frame1"_s << TwipsRect(120, 240, 3255, 255)
                            << u"Version 0.4    (October 08, 2009)"_s;
    QTest::newRow("Label6") << u"Label6"_s << u"Form2"_s << TwipsRect(2640, 2160, 855, 255)
                            << u"Homepage:"_s;
    QTest::newRow("Label4") << u"Label4"_s << u"Form2"_s << TwipsRect(3600, 2160, 1815, 255)
                            << QString::fromUtf16(HomepageAddress);
    QTest::newRow("Label7") << u"Label7"_s << u"Form2"_s << TwipsRect(2640, 2520, 615, 255)
                            << u"e-mail:"_s;
    QTest::newRow("Label5") << u"Label5"_s << u"Form2"_s << TwipsRect(3600, 2520, 1815, 255)
                            << QString::fromUtf16(MailAddress);
}

void TestInfoWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);

    InfoWindow window;
    // findChild searches all levels, so it also reaches Label2 inside Frame1.
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(BackColor(control), PanelColor);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QGroupBox *>(control)->title(), text); // frame without caption
}

void TestInfoWindow::controlsDoNotOverlap()
{
    InfoWindow window;
    // Only direct children, because geometry() is relative to the parent and Label2, inside
    // Frame1, would be measured from another corner. Of the ten controls in controls_data that
    // leaves nine, or 36 pairs to compare.
    const QList<QWidget *> controls = window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 9);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                     qPrintable(controls[i]->objectName() + u" / "_s + controls[j]->objectName()));
        }
    }
}

void TestInfoWindow::oneWindowForTheProgram()
{
    ShowInfoWindow(m_info, nullptr);
    QCOMPARE(OpenInfoWindows().size(), 1);
    QWidget *first = OpenInfoWindows().constFirst();
    QVERIFY(first->isVisible());
    QVERIFY(!first->parentWidget());

    // The second call must bring back the same window, not a replacement: both the count and the
    // pointer are compared.
    ShowInfoWindow(m_info, nullptr);
    QCOMPARE(OpenInfoWindows().size(), 1);
    QCOMPARE(OpenInfoWindows().constFirst(), first);
}

void TestInfoWindow::reloadBuildsVersionLineAgain()
{
    ShowInfoWindow(m_info, nullptr);
    // A QPointer shows when the old window is gone. Comparing addresses would not do, since a new
    // window may get the address of the old one.
    QPointer<QWidget> first = OpenInfoWindows().constFirst();
    // Marks the old window, so that the last comparison fails if its label is ever shown again.
    first->findChild<QLabel *>(u"Label2"_s)->setText(u"stale"_s);

    // Closing unloads the window ...
    first->close();
    QTRY_VERIFY(first.isNull());

    // ... and Info loads a new one with the version line built again.
    ShowInfoWindow(m_info, nullptr);
    QCOMPARE(OpenInfoWindows().size(), 1);
    QCOMPARE(OpenInfoWindows().constFirst()->findChild<QLabel *>(u"Label2"_s)->text(),
             u"Version 0.4    (October 08, 2009)"_s);
}

void TestInfoWindow::centredOnTheMainWindow()
{
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 593, 326);
    mainWindow.show();
    // The frame around a window is known only once the window system has shown it, and
    // frameGeometry() below includes that frame.
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    ShowInfoWindow(m_info, &mainWindow);
    QWidget *info = OpenInfoWindows().constFirst();
    const QPoint offset = info->frameGeometry().center() - mainWindow.frameGeometry().center();
    // Allows for rounding of the centres: the distances across and down are added, so an offset of
    // (1, 1) passes and (2, 1) fails.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(u"off by %1, %2"_s.arg(offset.x()).arg(offset.y())));
    QVERIFY(!info->parentWidget()); // centred on it, yet not owned by it
}

// A web address without a scheme gets http, and blanks around it are dropped. A mail address goes
// into the path of a mailto URL, which has no host, and keeps its blanks.
void TestInfoWindow::links_data()
{
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");

    QTest::newRow("web address") << false << u"www.example.com"_s << u"http"_s
                                 << u"www.example.com"_s << QString();
    QTest::newRow("blanks around")
        << false << u"   www.example.com  "_s << u"http"_s << u"www.example.com"_s << QString();
    QTest::newRow("scheme kept") << false << u" https://www.example.com/cw "_s << u"https"_s
                                 << u"www.example.com"_s << u"/cw"_s;
    QTest::newRow("mail address") << true << u"qq9xyz@example.com"_s << u"mailto"_s << QString()
                                  << u"qq9xyz@example.com"_s;
    QTest::newRow("mail not trimmed") << true << u" qq9xyz@example.com "_s << u"mailto"_s
                                      << QString() << u" qq9xyz@example.com "_s;
}

void TestInfoWindow::links()
{
    QFETCH(bool, mail);
    QFETCH(QString, argument);
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, path);

    if (mail)
        OpenMailTo(argument);
    else
        OpenLink(argument);

    // init() has emptied the list, so exactly one entry means one opened address. The check also
    // guards constFirst(), which needs a list that is not empty.
    QCOMPARE(m_catcher.urls.size(), 1);
    const QUrl url = m_catcher.urls.constFirst();
    QCOMPARE(url.scheme(), scheme);
    QCOMPARE(url.host(), host);
    QCOMPARE(url.path(), path);
}

void TestInfoWindow::linkLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("homepage") << u"Label4"_s << QUrl(u"http://www.example.com"_s);
    QTest::newRow("e-mail") << u"Label5"_s << QUrl(u"mailto:qq9xyz@example.com"_s);
}

void TestInfoWindow::linkLabels()
{
    QFETCH(QString, name);
    QFETCH(QUrl, expected);

    ShowInfoWindow(m_info, nullptr);
    QWidget *window = OpenInfoWindows().constFirst();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *label = window->findChild<QLabel *>(name);
    QVERIFY(label);

    // Marked only by blue underlined text; the pointer stays the ordinary one.
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QVERIFY(label->font().underline());
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);

    // Each click opens again.
    for (int click = 1; click <= 3; ++click) {
        // The catcher's list grows across the loop, so the size must equal the number of clicks so
        // far. A link that worked only once would fail at the second click.
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(m_catcher.urls.size(), click);
        QCOMPARE(m_catcher.urls.constLast(), expected);
    }

    // Not a click: the button goes up away from the link.
    QTest::mousePress(label, Qt::LeftButton);
    // The event goes straight to the label with a position left of and above its corner, so the
    // label has to look at the position to ignore it. The count stays at the 3 from the loop,
    // which also shows that pressing alone opens nothing.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(m_catcher.urls.size(), 3);
}

QTEST_MAIN(TestInfoWindow)
#include "tst_infowindow.moc"
