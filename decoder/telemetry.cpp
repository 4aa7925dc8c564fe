#include "decoder/telemetry.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

// The display box of each flag bit, bit 0 first: the error flags of
// field 1, then the on/off flags of field 2. BEACON and ADS have no error
// flag, EPS no on/off flag.
constexpr int ErrorField = 1;
constexpr std::array<int, 5> ErrorBoxes{
    27, // EPS
    24, // COM
    21, // CDMS
    22, // ADCS
    23, // PAYLOAD
};
constexpr int OnOffField = 2;
constexpr std::array<int, 6> OnOffBoxes{
    18, // COM
    14, // BEACON
    15, // CDMS
    16, // ADCS
    17, // PAYLOAD
    19, // ADS
};

constexpr std::array<int, 2> VoltageBoxes{11, 12}; // battery 1 and 2, fields 1 and 2
constexpr int TemperatureBox = 13;

struct SolarPanel
{
    qsizetype position; // index of its light level digit in Text1(5)
    int rangeBox;       // Text2 index
    Face face;
};

// Characters 3 .. 8 of the numeric text, one per face in drawing order.
constexpr std::array<SolarPanel, 6> SolarPanels{{
    {2, 0, Face::MinusX},
    {3, 2, Face::PlusX},
    {4, 3, Face::MinusY},
    {5, 4, Face::PlusY},
    {6, 5, Face::MinusZ},
    {7, 1, Face::PlusZ},
}};

// Fixed decimals with ASCII digits and minus; only the decimal mark is the
// locale's (no grouping, no locale minus sign).
QString FormatFixed(double value, int decimals, const QLocale &locale)
{
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        text.replace(point, 1, locale.decimalPoint());
    return text;
}

template <std::size_t N>
void AppendFlags(DisplayUpdate &update, const std::array<std::optional<bool>, N> &flags,
                 const std::array<int, N> &boxes, const QString &setText, const QString &clearText)
{
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (flags[bit])
            update.boxes.push_back({boxes[bit], *flags[bit] ? setText : clearText});
    }
}

template <std::size_t N>
std::array<std::optional<bool>, N> FlagsOf(const TelemetryFields &fields, qsizetype field)
{
    std::array<std::optional<bool>, N> flags{};
    const std::optional<QStringView> text = fields.At(field);
    if (!text)
        return flags; // missing field: its boxes keep their texts
    const quint8 byte = ParseOctalByte(*text);
    for (std::size_t bit = 0; bit < N; ++bit)
        flags[bit] = (byte & (1u << bit)) != 0;
    return flags;
}

QString CurrentRangeText(const std::optional<CurrentRange> &range)
{
    if (!range)
        return {};
    return QString::number(range->minMilliamps) + u" ... "_s + QString::number(range->maxMilliamps);
}

} // namespace

quint8 ParseOctalByte(QStringView field)
{
    if (field.isEmpty())
        return 0;
    int value = 0;
    for (QChar c : field) {
        if (c < u'0' || c > u'7')
            return 0;
        value = value * 8 + (c.unicode() - u'0');
        if (value > 0377)
            return 0; // stays above: leading digits only grow
    }
    return quint8(value);
}

TelemetryFields::TelemetryFields(const QStringList &fields) : m_count(std::min(fields.size(), Kept))
{
    for (qsizetype i = 0; i < m_count; ++i)
        m_fields[size_t(i)] = fields.at(i);
}

TelemetryFields::TelemetryFields(QStringView text)
{
    // As QString::split at u' ' with empty parts kept: n blanks, n + 1 fields.
    // A plain loop: the texts are a few characters long.
    const QChar *begin = text.begin();
    for (;;) {
        const QChar *const blank = std::find(begin, text.end(), u' ');
        m_fields[size_t(m_count++)] = QStringView(begin, blank);
        if (blank == text.end() || m_count == Kept)
            return;
        begin = blank + 1;
    }
}

std::optional<QStringView> TelemetryFields::At(qsizetype index) const
{
    if (index < 0 || index >= m_count)
        return std::nullopt;
    return m_fields[size_t(index)];
}

StatusValues DecodeStatusValues(const TelemetryFields &fields)
{
    return {FlagsOf<ErrorBoxes.size()>(fields, ErrorField),
            FlagsOf<OnOffBoxes.size()>(fields, OnOffField)};
}

BatteryValues DecodeBatteryValues(const TelemetryFields &fields)
{
    BatteryValues values;
    for (std::size_t i = 0; i < values.centivolts.size(); ++i) {
        if (const std::optional<QStringView> field = fields.At(qsizetype(i) + 1)) {
            // byte × 80 / 4095 V, rounded to the hundredth. The exact quotient
            // is never a tie (4095 is odd), so this is the text's rounding.
            const int scaled = ParseOctalByte(*field) * 80 * 100;
            values.centivolts[i] = (2 * scaled + 4095) / (2 * 4095);
        }
    }
    return values;
}

std::optional<CurrentRange> LightCurrentRange(QStringView digit)
{
    if (digit.size() != 1 || digit.front() < u'0' || digit.front() > u'7')
        return std::nullopt;
    const int level = digit.front().unicode() - u'0';
    return CurrentRange{level * 125, (level + 1) * 125};
}

SolarValues DecodeSolarValues(const TelemetryFields &fields, QStringView numericText)
{
    SolarValues values;
    if (const std::optional<QStringView> field = fields.At(2))
        values.temperatureCelsius = ParseOctalByte(*field) * 4 - 128;
    for (std::size_t i = 0; i < SolarPanels.size(); ++i) {
        const qsizetype position = SolarPanels[i].position;
        if (position < numericText.size())
            values.currents[i] = LightCurrentRange(numericText.sliced(position, 1));
    }
    return values;
}

QString LightRangeText(QStringView digit)
{
    return CurrentRangeText(LightCurrentRange(digit));
}

DisplayUpdate DecodeStatusPart(const QStringList &fields, const QString &clearErrorText)
{
    const StatusValues values = DecodeStatusValues(TelemetryFields(fields));
    DisplayUpdate update;
    update.boxes.reserve(ErrorBoxes.size() + OnOffBoxes.size());
    AppendFlags(update, values.errors, ErrorBoxes, u"ERROR"_s, clearErrorText);
    AppendFlags(update, values.onOff, OnOffBoxes, u"ON"_s, u"OFF"_s);
    return update;
}

DisplayUpdate DecodeBatteryPart(const QStringList &fields, const QLocale &locale)
{
    const BatteryValues values = DecodeBatteryValues(TelemetryFields(fields));
    DisplayUpdate update;
    for (std::size_t i = 0; i < VoltageBoxes.size(); ++i) {
        if (const std::optional<int> centivolts = values.centivolts[i])
            update.boxes.push_back({VoltageBoxes[i], FormatFixed(*centivolts / 100.0, 2, locale)});
    }
    return update;
}

DisplayUpdate DecodeSolarPart(const QStringList &fields, QStringView numericText,
                              const QLocale &locale)
{
    const SolarValues values = DecodeSolarValues(TelemetryFields(fields), numericText);
    DisplayUpdate update;
    update.boxes.reserve(1 + SolarPanels.size());
    if (values.temperatureCelsius)
        update.boxes.push_back(
            {TemperatureBox, FormatFixed(*values.temperatureCelsius, 1, locale)});
    // All ranges before the first face, as the diagram is drawn last. A digit
    // that is no light level empties its box; a missing one leaves it.
    for (std::size_t i = 0; i < SolarPanels.size(); ++i) {
        if (SolarPanels[i].position < numericText.size())
            update.boxes.push_back({SolarPanels[i].rangeBox, CurrentRangeText(values.currents[i])});
    }
    for (const SolarPanel &panel : SolarPanels) {
        if (panel.position >= numericText.size())
            continue;
        if (const auto color = LightLevelColor(numericText.sliced(panel.position, 1)))
            update.faces.push_back({panel.face, *color});
    }
    return update;
}

} // namespace veltrasat
