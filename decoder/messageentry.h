#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace veltrasat {

// The seven message boxes Text1(0) .. Text1(6). Raw boxes take the text as
// heard, cut numbers allowed; numeric boxes the same text in digits.
enum class BoxRole { Raw, Numeric, CallSign };

struct MessageBoxInfo
{
    int index; // Text1 index
    BoxRole role;
    int part;         // message part 0 .. 3
    int maxLength;    // what the user can type or paste
    int numericIndex; // where a raw box copies its normalised text, -1 for none
};

inline constexpr int MessageBoxCount = 7;
inline constexpr int CallSignIndex = 6;

const MessageBoxInfo &MessageBoxInfoOf(int index);

// The satellite's call sign, shown in Text1(6).
inline constexpr char16_t CallSignText[] = u"QQ0ZZ/1";
QString CallSign();

// Upper case, then every cut number replaced by its digit. Always exactly as
// long as the text it was made from.
QString NormaliseCutNumbers(QStringView raw);

// Whether text has the shape of the message part of box `index` (0 .. 5).
bool HasShape(int index, QStringView text);

// The shape a log entry must have before it is written into the numeric box
// of its part: Text1(1), Text1(3) or Text1(5), or nothing.
std::optional<int> NumericBoxForEntry(QStringView entry);

// The text cut at every single blank: n blanks give n + 1 fields, empty
// fields kept.
QStringList SplitMessageFields(const QString &text);

} // namespace veltrasat
