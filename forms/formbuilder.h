#pragma once

// Builds a window's controls from a table, one row a control, the way the
// forms are laid out: places and sizes in twips, relative to the container.

#include "decoder/olecolor.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>

#include <span>

class QWidget;

namespace veltrasat {

// 15 twips make one device-independent pixel (1/96 inch).
constexpr int TwipsToPixels(int twips)
{
    return (twips + 7) / 15;
}
constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

inline QColor ToQColor(OleColor c)
{
    return QColor::fromRgb(OleToArgb(c));
}

enum class FontRole {
    Default,    // "MS Sans Serif" 8.25
    Bold,       // "MS Sans Serif" 8.25 bold (frame captions)
    Underlined, // "MS Sans Serif" 8.25 underlined (links)
    Diagram,    // "MS Sans Serif" 9.75 bold (face labels)
    Title,      // "MS Sans Serif" 12 bold
    Message,    // "Fixedsys" 9
};

// The font asked for by name, with a look-alike where it is not installed:
// a proportional sans for "MS Sans Serif", the system's fixed-pitch font for
// "Fixedsys".
QFont FormFont(FontRole role);

enum class ControlKind {
    Frame,      // QGroupBox with a grey bold caption
    Label,      // QLabel
    LinkLabel,  // QLabel in blue, underlined
    MessageBox, // editable QLineEdit in the message font
    DisplayBox, // read-only QLineEdit: select and copy, skipped by Tab
    Line,       // one pixel line in the window text colour
    Picture,    // PictureBox: a persistent image to draw into, in the back colour
    Image,      // QLabel showing the picture named by `text` (a resource path)
    ScrollBar,  // horizontal QScrollBar, small and large step 1
};

struct ControlRow
{
    ControlKind kind;
    const char *name;             // objectName, the control's name in the form
    const char *parent = nullptr; // objectName of its frame; nullptr: the client area
    int left = 0;                 // twips
    int top = 0;
    int width = 0;
    int height = 0;
    const char16_t *text = u"";
    const char16_t *toolTip = nullptr;
    int maxLength = 0; // message boxes only
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool readOnly = false;
    bool hidden = false;
    bool border = false; // images: fixed single border
    FontRole font = FontRole::Default;
    OleColor textColor = 0xFFFFFFFF; // 0xFFFFFFFF: the system's colour
    OleColor backColor = 0xFFFFFFFF;
    // The longest text the control shows, when not `text` (display boxes,
    // the position label); its font is made small enough for it to fit.
    const char16_t *longest = nullptr;
};

inline constexpr OleColor SystemColor = 0xFFFFFFFF;

// Row makers for the common kinds, so a form's table reads one line a control.
constexpr ControlRow FrameRow(const char *name, int left, int top, int width, int height,
                              const char16_t *caption)
{
    return {.kind = ControlKind::Frame,
            .name = name,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .text = caption,
            .font = FontRole::Bold};
}
constexpr ControlRow LabelRow(const char *name, const char *parent, int left, int top, int width,
                              int height, const char16_t *text, const char16_t *toolTip = nullptr)
{
    return {.kind = ControlKind::Label,
            .name = name,
            .parent = parent,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .text = text,
            .toolTip = toolTip,
            .align = Qt::AlignLeft | Qt::AlignTop};
}
constexpr ControlRow MessageRow(const char *name, const char *parent, int left, int top, int width,
                                int height, int maxLength)
{
    return {.kind = ControlKind::MessageBox,
            .name = name,
            .parent = parent,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .maxLength = maxLength,
            .font = FontRole::Message};
}
constexpr ControlRow DisplayRow(const char *name, const char *parent, int left, int top, int width,
                                int height, const char16_t *text = u"",
                                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    return {.kind = ControlKind::DisplayBox,
            .name = name,
            .parent = parent,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .text = text,
            .align = align};
}

// `row` with the longest text it will show.
constexpr ControlRow Showing(ControlRow row, const char16_t *longest)
{
    row.longest = longest;
    return row;
}

// The program's pictures, drawn for it and built into it.
inline constexpr char16_t IconAsset[] = u":/assets/veltrasat.png";
inline constexpr char16_t LogoAsset[] = u":/assets/image1.gif";
inline constexpr char16_t InfoPictureAsset[] = u":/assets/info.gif";

// The icon of every window of the program.
QIcon ProgramIcon();

// Creates the controls of `rows` under `client`, in table order; a row's
// parent must come before it. A label, link or display box whose longest
// text does not fit it in its font gets a smaller or narrower font, until it
// fits (see FitFontToText).
void BuildControls(QWidget *client, std::span<const ControlRow> rows);

// The room inside a label or text box for a line of text, in
// device-independent pixels: a label's contents rectangle less margin and
// indent; a text box's line inside its frame, text margins and the two
// pixels a side it keeps, less one pixel for the cursor.
QSize TextRoom(const QWidget *control);
// Makes `control`'s font smaller, a quarter point at a time, until `text`
// fits its room: down to 7.5 points, then in the narrow cut of the sans (Arial
// Narrow, Liberation Sans Narrow) from the first size on, where one is
// installed, down to 6 points. Returns the point size it ends with.
qreal FitFontToText(QWidget *control, const QString &text);

// Sets the back colour that a widget paints its face with (Base for text
// boxes, Window for the rest) and reads it back.
void SetBackColor(QWidget *widget, OleColor color);
OleColor BackColor(const QWidget *widget);

} // namespace veltrasat
