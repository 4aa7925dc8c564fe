#include "forms/formbuilder.h"

#include "forms/picturebox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

QFont SansFont(qreal pointSize, bool bold = false, bool underline = false)
{
    // Where "MS Sans Serif" is missing, a sans of about its width, so that
    // captions fit the fixed label sizes.
    QFont font(u"MS Sans Serif"_s);
    font.setFamilies({u"MS Sans Serif"_s, u"Microsoft Sans Serif"_s, u"Tahoma"_s, u"Arial"_s,
                      u"Helvetica"_s, u"Liberation Sans"_s, u"Nimbus Sans"_s, u"Arimo"_s,
                      u"DejaVu Sans Condensed"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setItalic(false);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QFont MessageFont()
{
    QFont font = QFontDatabase::families().contains(u"Fixedsys"_s)
                     ? QFont(u"Fixedsys"_s)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    // Set, not inherited: the boxes sit in a frame whose caption is bold.
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

// A text is made smaller down to a size that reads as well as the rest;
// below it, it takes a narrow font, and never gets smaller than the minimum.
constexpr qreal ReadablePointSize = 7.5;
constexpr qreal MinimumPointSize = 6;

// The narrow cuts of the sans serifs that are installed; on Debian
// Liberation Sans Narrow, from fonts-liberation.
QStringList NarrowSansFamilies()
{
    QStringList installed;
    for (const QString &family :
         {u"Arial Narrow"_s, u"Liberation Sans Narrow"_s, u"Nimbus Sans Narrow"_s}) {
        if (QFontDatabase::hasFamily(family))
            installed += family;
    }
    return installed;
}

// QLineEdit keeps this much between its contents rectangle and its text.
constexpr int LineEditMargin = 2;

bool AlignedLeft(const QWidget *control)
{
    const auto *label = qobject_cast<const QLabel *>(control);
    return label && !(label->alignment() & (Qt::AlignRight | Qt::AlignHCenter));
}

// The width of `text` in `font` on `control`: its advance, or where the
// ink of its last glyph ends when that lies further right. Blanks at the end
// of a left-aligned label show nothing, so cutting them loses nothing.
qreal TextWidth(const QWidget *control, const QFont &font, QString text)
{
    while (AlignedLeft(control) && text.endsWith(u' '))
        text.chop(1);
    const QFontMetricsF metrics(font, control);
    return std::max(metrics.horizontalAdvance(text), metrics.tightBoundingRect(text).right());
}

QWidget *ParentOf(QWidget *client, const ControlRow &row)
{
    if (!row.parent)
        return client;
    auto *parent = client->findChild<QWidget *>(QString::fromLatin1(row.parent));
    Q_ASSERT_X(parent, "BuildControls", row.parent);
    return parent;
}

QWidget *Create(const ControlRow &row, QWidget *parent)
{
    const QString text = QString::fromUtf16(row.text);
    switch (row.kind) {
    case ControlKind::Frame: {
        auto *frame = new QGroupBox(text, parent);
        // The caption is grey; the controls inside keep their own font and
        // colour, which the builder sets explicitly.
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, ToQColor(CaptionGrey));
        frame->setPalette(palette);
        return frame;
    }
    case ControlKind::Label:
    case ControlKind::LinkLabel: {
        auto *label = new QLabel(text, parent);
        label->setAlignment(row.align);
        return label;
    }
    case ControlKind::Picture:
        return new PictureBox(TwipsRect(0, 0, row.width, row.height).size(),
                              row.backColor == SystemColor ? PanelColor : row.backColor, parent);
    case ControlKind::Image: {
        auto *image = new QLabel(parent);
        const QPixmap pixmap(text);
        image->setPixmap(pixmap);
        // Shown at its own size unless the box is another size: then stretched.
        image->setScaledContents(pixmap.size() != TwipsRect(0, 0, row.width, row.height).size());
        if (row.border)
            image->setFrameStyle(QFrame::Box | QFrame::Plain);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return image;
    }
    case ControlKind::ScrollBar: {
        auto *bar = new QScrollBar(Qt::Horizontal, parent);
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setFocusPolicy(Qt::StrongFocus); // steps with the arrow keys
        // QScrollBar inverts its key controls by default, so that Right would
        // step back; here Right and Down step forward, Left and Up back.
        bar->setInvertedControls(false);
        return bar;
    }
    case ControlKind::MessageBox:
    case ControlKind::DisplayBox: {
        auto *box = new QLineEdit(text, parent);
        box->setAlignment(row.align);
        box->setReadOnly(row.readOnly || row.kind == ControlKind::DisplayBox);
        if (row.maxLength > 0)
            box->setMaxLength(row.maxLength);
        if (row.kind == ControlKind::DisplayBox)
            box->setFocusPolicy(Qt::ClickFocus); // selectable, never reached by Tab
        box->setCursorPosition(0);
        return box;
    }
    case ControlKind::Line: {
        auto *line = new QWidget(parent);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::WindowText));
        line->setPalette(palette);
        return line;
    }
    }
    return nullptr;
}

} // namespace

QFont FormFont(FontRole role)
{
    switch (role) {
    case FontRole::Default:
        return SansFont(8.25);
    case FontRole::Bold:
        return SansFont(8.25, true);
    case FontRole::Underlined:
        return SansFont(8.25, false, true);
    case FontRole::Diagram:
        return SansFont(9.75, true);
    case FontRole::Title:
        return SansFont(12, true);
    case FontRole::Message:
        return MessageFont();
    }
    return SansFont(8.25);
}

QIcon ProgramIcon()
{
    return QIcon(QString::fromUtf16(IconAsset));
}

void BuildControls(QWidget *client, std::span<const ControlRow> rows)
{
    for (const ControlRow &row : rows) {
        QWidget *widget = Create(row, ParentOf(client, row));
        widget->setObjectName(QString::fromLatin1(row.name));
        widget->setGeometry(TwipsRect(row.left, row.top, row.width, row.height));
        widget->setFont(
            FormFont(row.kind == ControlKind::LinkLabel ? FontRole::Underlined : row.font));
        const bool showsText = row.kind == ControlKind::Label ||
                               row.kind == ControlKind::LinkLabel ||
                               row.kind == ControlKind::DisplayBox;
        const QString longest = QString::fromUtf16(row.longest ? row.longest : row.text);
        if (showsText && !longest.isEmpty())
            FitFontToText(widget, longest);
        if (row.toolTip)
            widget->setToolTip(QString::fromUtf16(row.toolTip));

        OleColor textColor = row.textColor;
        if (row.kind == ControlKind::LinkLabel && textColor == SystemColor)
            textColor = 0xFF0000; // blue
        if (row.kind == ControlKind::Label || row.kind == ControlKind::LinkLabel) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::WindowText,
                             textColor == SystemColor
                                 ? QApplication::palette().color(QPalette::WindowText)
                                 : ToQColor(textColor));
            widget->setPalette(palette);
        }
        if (row.kind == ControlKind::DisplayBox)
            SetBackColor(widget, PanelColor);
        else if (row.backColor != SystemColor && row.kind != ControlKind::Picture)
            SetBackColor(widget, row.backColor);
        if (row.hidden)
            widget->hide();
    }
}

QSize TextRoom(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QLineEdit *>(control)) {
        QStyleOptionFrame panel;
        panel.initFrom(box);
        panel.rect = box->rect();
        panel.lineWidth = box->hasFrame()
                              ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, box)
                              : 0;
        panel.state |= QStyle::State_Sunken;
        if (box->isReadOnly())
            panel.state |= QStyle::State_ReadOnly;
        const QRect contents = box->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &panel, box)
                                   .marginsRemoved(box->textMargins());
        // A text wider than this line scrolls instead of taking its alignment.
        return {contents.width() - 2 * LineEditMargin - 1, contents.height()};
    }
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        const int margin = label->margin();
        QSize room =
            label->contentsRect().marginsRemoved(QMargins(margin, margin, margin, margin)).size();
        int indent = label->indent();
        if (indent < 0) // as QLabel: half an x for a label with a frame
            indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
        if (!(label->alignment() & Qt::AlignHCenter))
            room.rwidth() -= indent;
        return room;
    }
    return control->contentsRect().size();
}

qreal FitFontToText(QWidget *control, const QString &text)
{
    const QFont original = control->font();
    const int room = TextRoom(control).width();
    const auto shrink = [&](QFont font, qreal floor) {
        qreal size = font.pointSizeF();
        while (size > floor && TextWidth(control, font, text) > room) {
            size = std::max(floor, size - 0.25);
            font.setPointSizeF(size);
        }
        return font;
    };
    // A little smaller first; a text that would need to be much smaller
    // takes the narrow cut of the sans at its size, where one is installed.
    QFont font = shrink(original, ReadablePointSize);
    if (TextWidth(control, font, text) > room) {
        const QStringList narrow = NarrowSansFamilies();
        if (!narrow.isEmpty()) {
            font = original;
            font.setFamilies(narrow);
        }
        font = shrink(font, MinimumPointSize);
    }
    if (font != original)
        control->setFont(font);
    return font.pointSizeF();
}

void SetBackColor(QWidget *widget, OleColor color)
{
    const QPalette::ColorRole role =
        qobject_cast<QLineEdit *>(widget) ? QPalette::Base : QPalette::Window;
    QPalette palette = widget->palette();
    const QColor wanted = ToQColor(color);
    if (palette.isBrushSet(QPalette::Active, role) && palette.color(role) == wanted)
        return; // already so: spare the widget a palette change and repaint
    palette.setColor(role, wanted);
    widget->setPalette(palette);
}

OleColor BackColor(const QWidget *widget)
{
    const QPalette::ColorRole role =
        qobject_cast<const QLineEdit *>(widget) ? QPalette::Base : QPalette::Window;
    return ArgbToOle(widget->palette().color(role).rgb());
}

} // namespace veltrasat
