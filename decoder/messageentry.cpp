/*
 * Describes the message boxes through two constant tables and applies the text rules that belong
 * to them. Raw text becomes numeric text through NormaliseCutNumbers, and HasShape tests either
 * form against the row of its box. NumericBoxForEntry uses the numeric rows the other way round,
 * to find the box for a log entry.
 */
#include "decoder/messageentry.h"

#include <array>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

// Row n must describe box n, as MessageBoxInfoOf looks up by position and not by the index member.
constexpr std::array<MessageBoxInfo, MessageBoxCount> Boxes{{
    {0, BoxRole::Raw, 1, 7, 1},
    {1, BoxRole::Numeric, 1, 7, -1},
    {2, BoxRole::Raw, 2, 9, 3},
    {3, BoxRole::Numeric, 2, 9, -1},
    {4, BoxRole::Raw, 3, 11, 5},
    {5, BoxRole::Numeric, 3, 12, -1},
    {6, BoxRole::CallSign, 0, 26, -1},
}};

struct Shape
{
    int minLength;
    int maxLength;
    char16_t first; // compared after upper-casing
    int blankAt[2]; // 1-based positions that must hold a blank, 0 for none
};

// Rows follow box indexes 0 to 5, raw before numeric; a pair differs only in its first character.
// The call sign box has no row.
constexpr std::array<Shape, 6> Shapes{{
    {5, 7, u'A', {0, 0}},
    {5, 7, u'1', {0, 0}},
    {9, 9, u'U', {2, 6}},
    {9, 9, u'2', {2, 6}},
    {11, 11, u'V', {2, 9}},
    {11, 11, u'3', {2, 9}},
}};

// Morse cut numbers, replaced in this order.
constexpr std::array<std::pair<char16_t, char16_t>, 8> CutNumbers{{
    {u'A', u'1'},
    {u'U', u'2'},
    {u'V', u'3'},
    {u'E', u'5'},
    {u'B', u'7'},
    {u'D', u'8'},
    {u'N', u'9'},
    {u'T', u'0'},
}};

} // namespace

const MessageBoxInfo &MessageBoxInfoOf(int index)
{
    Q_ASSERT(index >= 0 && index < MessageBoxCount);
    return Boxes[size_t(index)];
}

QString CallSign()
{
    return QString::fromUtf16(CallSignText);
}

QString NormaliseCutNumbers(QStringView raw)
{
    QString out;
    out.resize(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Simple, one-to-one case mapping: a character whose full upper case
        // would be longer (such as ß) stays as it is, so the length holds.
        QChar c = raw[i].toUpper();
        // Each character is replaced at most once, so "uNt" gives "290"; characters not in the
        // table stay, upper-cased.
        for (const auto &[letter, digit] : CutNumbers) {
            if (c == letter) {
                c = digit;
                break;
            }
        }
        out[i] = c;
    }
    return out;
}

bool HasShape(int index, QStringView text)
{
    Q_ASSERT(index >= 0 && index < qsizetype(Shapes.size()));
    const Shape &shape = Shapes[size_t(index)];
    const qsizetype length = text.size();
    // Must come before the reads below: at least 5 characters make front() valid, and the exact
    // lengths 9 and 11 cover every blank position.
    if (length < shape.minLength || length > shape.maxLength)
        return false;
    if (text.front().toUpper() != QChar(shape.first))
        return false;
    // For box 3, "2 123 567" passes, while "2 12 4567" fails because position 6 holds a 4.
    for (int position : shape.blankAt) {
        if (position > 0 && text[position - 1] != u' ')
            return false;
    }
    return true;
}

std::optional<int> NumericBoxForEntry(QStringView entry)
{
    if (entry.isEmpty())
        return std::nullopt;
    // The first characters differ between the three rows, so the first match decides alone: "1 12"
    // selects box 1, is too short, and gives nothing.
    for (int index : {1, 3, 5}) {
        if (entry.front() == QChar(Shapes[size_t(index)].first))
            return HasShape(index, entry) ? std::optional<int>(index) : std::nullopt;
    }
    return std::nullopt;
}

QStringList SplitMessageFields(const QString &text)
{
    // Dropping empty parts would renumber later fields: in "1  7" the 7 is field 2, behind an
    // empty field 1.
    return text.split(u' ', Qt::KeepEmptyParts);
}

} // namespace veltrasat
