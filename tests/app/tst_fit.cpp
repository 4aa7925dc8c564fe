// Every text of both windows fits the room its control gives it: each label,
// frame caption, message box and display box, with the longest text it can
// show, in width and in height. CTest runs this offscreen at several device
// pixel ratios and under an X server (tests/app/CMakeLists.txt).

#include "app/mainwindow.h"
#include "decoder/telemetry.h"
#include "forms/formbuilder.h"
#include "info/infowindow.h"
#include "logplayback/logentries.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrasat;

namespace {

QString Octal(int byte)
{
    return QString::number(byte, 8);
}

// Every text the decoding can put into each display box Text2(i), found by
// decoding every field value, with a decimal point and a decimal comma.
QHash<int, QStringList> DisplayTexts()
{
    QHash<int, QStringList> texts;
    const auto add = [&](const DisplayUpdate &update) {
        for (const auto &[index, text] : update.boxes) {
            if (!texts[index].contains(text))
                texts[index].append(text);
        }
    };
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        for (int byte = 0; byte < 256; ++byte) {
            add(DecodeBatteryPart({u"2"_s, Octal(byte), Octal(byte)}, locale));
            for (int digit = 0; digit < 10; ++digit) {
                const QString levels(6, QChar(u'0' + digit));
                const QString numeric = u"3 "_s + levels + u' ' + Octal(byte);
                add(DecodeSolarPart({u"3"_s, levels, Octal(byte)}, numeric, locale));
            }
        }
    }
    for (const QString &clear : {u"OK"_s, u"no errors"_s}) {
        for (int byte = 0; byte < 256; ++byte)
            add(DecodeStatusPart({u"1"_s, Octal(byte), Octal(byte)}, clear));
    }
    return texts;
}

// The character of the printable ASCII range that is widest in `metrics`.
QChar WidestCharacter(const QFontMetricsF &metrics)
{
    QChar widest = u' ';
    for (char16_t c = u' '; c <= u'~'; ++c) {
        if (metrics.horizontalAdvance(QChar(c)) > metrics.horizontalAdvance(widest))
            widest = QChar(c);
    }
    return widest;
}

// The longest texts a control can show. A label and a frame show their own
// text; the position label up to "1000/1000"; a display box whatever the
// decoding writes into it; an editable message box its maximum length of
// the widest character a user can type.
QStringList LongestTexts(const QWidget *control, const QHash<int, QStringList> &displayTexts)
{
    const QString name = control->objectName();
    if (name == u"Label4"_s && control->window()->objectName() == u"Form1"_s) {
        const QString count = QString::number(LogEntryStore::Capacity);
        return {count + u'/' + count};
    }
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return {label->text()};
    if (const auto *frame = qobject_cast<const QGroupBox *>(control))
        return {frame->title()};
    const auto *box = qobject_cast<const QLineEdit *>(control);
    if (!box)
        return {};
    QStringList texts{box->text()};
    if (name.startsWith(u"Text2("_s)) {
        const int index = name.mid(6).chopped(1).toInt();
        texts += displayTexts.value(index);
    } else if (!box->isReadOnly()) {
        const QChar widest = WidestCharacter(QFontMetricsF(box->font(), box));
        texts += QString(box->maxLength(), widest);
    }
    return texts;
}

// What a text needs and what the control has, in device-independent pixels.
struct Fit
{
    qreal needWidth = 0;
    qreal roomWidth = 0;
    qreal needHeight = 0;
    qreal roomHeight = 0;
};

// A label draws its text into its contents rectangle, less margin and
// indent; blanks at the end of a left-aligned text show nothing when cut.
Fit LabelFit(const QLabel *label, const QString &text)
{
    const QFontMetricsF metrics(label->font(), label);
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? int(metrics.horizontalAdvance(u'x') / 2) : 0;
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    const bool left = !(label->alignment() & (Qt::AlignRight | Qt::AlignHCenter));
    QString shown = text;
    while (left && shown.endsWith(u' '))
        shown.chop(1);
    const QRectF ink = metrics.tightBoundingRect(shown);
    return {std::max(metrics.horizontalAdvance(shown), ink.right()),
            qreal(room.width() - (label->alignment() & Qt::AlignHCenter ? 0 : indent)),
            metrics.height(), qreal(room.height())};
}

// A line edit lays its text into the style's contents rectangle less the
// text margins and its own margin of 2 pixels a side. The text shows whole,
// at its alignment, when its width plus a pixel for the cursor fits that
// line, as QLineEdit::paintEvent decides; else it scrolls to the cursor.
Fit LineEditFit(const QLineEdit *box, const QString &text)
{
    QStyleOptionFrame panel;
    panel.initFrom(box);
    panel.rect = box->rect();
    panel.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, box) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        panel.state |= QStyle::State_ReadOnly;
    const QRect contents = box->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &panel, box)
                               .marginsRemoved(box->textMargins());
    constexpr int HorizontalMargin = 2;
    const QFontMetricsF metrics(box->font(), box);
    return {qreal(qRound(metrics.horizontalAdvance(text)) + 1),
            qreal(contents.width() - 2 * HorizontalMargin), metrics.height(),
            qreal(contents.height())};
}

// A frame's caption sits where the style puts it; it must stay inside the
// frame and clear of every control in it.
Fit FrameFit(const QGroupBox *frame, const QString &text)
{
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = text;
    option.lineWidth = 1;
    option.textAlignment = frame->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect caption = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, frame);
    // The caption is drawn in the frame's font, which is bold (Fusion makes
    // it bold in any case).
    QFont font = frame->font();
    font.setBold(true);
    const QFontMetricsF metrics(font, frame);
    const QRectF need(caption.topLeft(), QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    // Room to the right: the frame's edge or the first control in the
    // caption's band; room below: the first control under the caption.
    qreal right = frame->width();
    qreal bottom = frame->height();
    for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRectF place = child->geometry();
        if (place.top() < need.bottom() && place.left() >= need.left())
            right = std::min(right, place.left());
        if (place.left() < need.right() && place.right() > need.left())
            bottom = std::min(bottom, place.top());
    }
    return {need.right(), right, need.bottom(), bottom};
}

struct Tightest
{
    QString control;
    QString text;
    Fit fit;
    QFont font;
};

} // namespace

class TestFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fits_data();
    void fits();
    void cleanupTestCase();

private:
    QWidget *Window(const QString &name) const
    {
        return name == u"Form1"_s ? static_cast<QWidget *>(m_main.get()) : m_info.get();
    }

    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<InfoWindow> m_info;
    QHash<int, QStringList> m_displayTexts;
    std::vector<Tightest> m_tightest;
};

void TestFit::initTestCase()
{
    m_main = std::make_unique<MainWindow>();
    m_info = std::make_unique<InfoWindow>();
    m_main->show();
    m_info->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QVERIFY(QTest::qWaitForWindowExposed(m_info.get()));
    m_displayTexts = DisplayTexts();

    // The run must be at the ratio it was registered for, or it proves nothing.
    const qreal ratio = m_main->devicePixelRatioF();
    qInfo("platform %s, device pixel ratio %g, logical dpi %g", qPrintable(qApp->platformName()),
          ratio, m_main->screen()->logicalDotsPerInch());
    for (FontRole role : {FontRole::Default, FontRole::Bold, FontRole::Title, FontRole::Message}) {
        const QFontInfo info(FormFont(role));
        qInfo("font role %d: %s, %g pt, %d px", int(role), qPrintable(info.family()),
              info.pointSizeF(), info.pixelSize());
    }
    const QByteArray wanted = qgetenv("VELTRASAT_FIT_DPR");
    if (!wanted.isEmpty())
        QCOMPARE(ratio, wanted.toDouble());
}

void TestFit::fits_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    for (const QString &window : {u"Form1"_s, u"Form2"_s}) {
        for (const QWidget *control : Window(window)->findChildren<QWidget *>()) {
            const auto *label = qobject_cast<const QLabel *>(control);
            if (label && !label->pixmap().isNull())
                continue; // a picture
            const auto *frame = qobject_cast<const QGroupBox *>(control);
            if (frame && frame->title().isEmpty())
                continue; // a frame without caption
            if (label || frame || qobject_cast<const QLineEdit *>(control)) {
                QTest::addRow("%s %s", qPrintable(window), qPrintable(control->objectName()))
                    << window << control->objectName();
            }
        }
    }
}

void TestFit::fits()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    const QWidget *widget = Window(window)->findChild<QWidget *>(control);
    QVERIFY(widget);

    const QStringList texts = LongestTexts(widget, m_displayTexts);
    QVERIFY(!texts.isEmpty());
    Tightest tightest;
    QStringList faults;
    for (const QString &text : texts) {
        Fit fit;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            fit = LabelFit(label, text);
        else if (const auto *box = qobject_cast<const QLineEdit *>(widget))
            fit = LineEditFit(box, text);
        else
            fit = FrameFit(qobject_cast<const QGroupBox *>(widget), text);
        if (tightest.control.isEmpty() ||
            fit.roomWidth - fit.needWidth < tightest.fit.roomWidth - tightest.fit.needWidth)
            tightest = {window + u' ' + control, text, fit, widget->font()};
        if (fit.needWidth > fit.roomWidth || fit.needHeight > fit.roomHeight) {
            faults += u"“%1” needs %2 × %3 px, has %4 × %5"_s.arg(text)
                          .arg(fit.needWidth)
                          .arg(fit.needHeight)
                          .arg(fit.roomWidth)
                          .arg(fit.roomHeight);
        }
    }
    m_tightest.push_back(tightest);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

void TestFit::cleanupTestCase()
{
    // The narrowest margins, to see how close the fonts come.
    std::sort(m_tightest.begin(), m_tightest.end(), [](const Tightest &a, const Tightest &b) {
        return a.fit.roomWidth - a.fit.needWidth < b.fit.roomWidth - b.fit.needWidth;
    });
    for (size_t i = 0; i < std::min<size_t>(10, m_tightest.size()); ++i) {
        const Tightest &t = m_tightest[i];
        qInfo("%-22s %-24s %s %g pt: width %g of %g, height %g of %g", qPrintable(t.control),
              qPrintable(u'“' + t.text + u'”'), qPrintable(QFontInfo(t.font).family()),
              t.font.pointSizeF(), t.fit.needWidth, t.fit.roomWidth, t.fit.needHeight,
              t.fit.roomHeight);
    }
    m_main.reset();
    m_info.reset();
}

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
