#include "decoder/telemetry.h"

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
void AppendFlags(DisplayUpdate &update, const QStringList &fields, qsizetype field,
                 const std::array<int, N> &boxes, const QString &setText, const QString &clearText)
{
    if (field >= fields.size())
        return; // missing field: its boxes keep their texts
    const quint8 byte = ParseOctalByte(fields.at(field));
    for (std::size_t bit = 0; bit < N; ++bit)
        update.boxes.push_back({boxes[bit], byte & (1u << bit) ? setText : clearText});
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

QString LightRangeText(QStringView digit)
{
    static constexpr std::array<QStringView, 8> Captions{
        u"0 ... 125",   u"125 ... 250", u"250 ... 375", u"375 ... 500",
        u"500 ... 625", u"625 ... 750", u"750 ... 875", u"875 ... 1000",
    };
    if (digit.size() != 1 || digit.front() < u'0' || digit.front() > u'7')
        return {};
    return Captions[digit.front().unicode() - u'0'].toString();
}

DisplayUpdate DecodeStatusPart(const QStringList &fields, const QString &clearErrorText)
{
    DisplayUpdate update;
    update.boxes.reserve(ErrorBoxes.size() + OnOffBoxes.size());
    AppendFlags(update, fields, ErrorField, ErrorBoxes, u"ERROR"_s, clearErrorText);
    AppendFlags(update, fields, OnOffField, OnOffBoxes, u"ON"_s, u"OFF"_s);
    return update;
}

DisplayUpdate DecodeBatteryPart(const QStringList &fields, const QLocale &locale)
{
    DisplayUpdate update;
    for (std::size_t i = 0; i < VoltageBoxes.size(); ++i) {
        const qsizetype field = qsizetype(i) + 1;
        if (field >= fields.size())
            continue;
        const int scaled = ParseOctalByte(fields.at(field)) * 80; // integer product, at most 20400
        update.boxes.push_back({VoltageBoxes[i], FormatFixed(scaled / 4095.0, 2, locale)});
    }
    return update;
}

DisplayUpdate DecodeSolarPart(const QStringList &fields, QStringView numericText,
                              const QLocale &locale)
{
    DisplayUpdate update;
    update.boxes.reserve(1 + SolarPanels.size());
    if (fields.size() > 2) {
        const int celsius = ParseOctalByte(fields.at(2)) * 4 - 128;
        update.boxes.push_back({TemperatureBox, FormatFixed(celsius, 1, locale)});
    }
    // All ranges before the first face, as the diagram is drawn last.
    for (const SolarPanel &panel : SolarPanels) {
        if (panel.position < numericText.size())
            update.boxes.push_back(
                {panel.rangeBox, LightRangeText(numericText.sliced(panel.position, 1))});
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
