#pragma once

#include "decoder/faces.h"
#include "decoder/olecolor.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace veltrasat {

// What one decoding gives the window: texts for display boxes (Text2 index),
// in step order, and faces to draw, in drawing order. A box or face that is
// not listed keeps what it shows.
struct DisplayUpdate
{
    struct BoxText
    {
        int index;
        QString text;
        bool operator==(const BoxText &) const = default;
    };
    struct FaceFill
    {
        Face face;
        OleColor color;
        bool operator==(const FaceFill &) const = default;
    };
    std::vector<BoxText> boxes;
    std::vector<FaceFill> faces;
};

// One telemetry field read as an octal byte. Anything that is not octal
// digits only with a value of at most 377 (the empty text too) reads as 0.
quint8 ParseOctalByte(QStringView field);

// Caption of the current range of a light level digit "0" .. "7"; the empty
// text for anything else, the digits 8 and 9 included.
QString LightRangeText(QStringView digit);

// The fields of a part's text that telemetry is read from: fields 0 to 2 of
// the text cut at every single blank (as SplitMessageFields cuts it), as views
// into the text or the list they come from, which must outlive them.
class TelemetryFields
{
public:
    explicit TelemetryFields(const QStringList &fields);
    explicit TelemetryFields(QStringView text);

    // Field `index` (0 .. 2); nullopt when the text has no such field.
    std::optional<QStringView> At(qsizetype index) const;

private:
    static constexpr qsizetype Kept = 3;
    std::array<QStringView, Kept> m_fields{};
    qsizetype m_count = 0; // fields held, at most Kept
};

// The values a decoding shows, one per display box. nullopt is a box the
// decoding leaves as it was, or one it empties (a light level that is no
// digit 0 .. 7); the text functions below are built on these.

// Message part 1. Bit 0 first; a whole field's flags are nullopt when the
// field is missing.
struct StatusValues
{
    std::array<std::optional<bool>, 5> errors; // EPS, COM, CDMS, ADCS, PAYLOAD: true = error
    std::array<std::optional<bool>, 6> onOff;  // COM, BEACON, CDMS, ADCS, PAYLOAD, ADS: true = on
    bool operator==(const StatusValues &) const = default;
};
StatusValues DecodeStatusValues(const TelemetryFields &fields);

// Message part 2: battery 1 and 2 in hundredths of a volt, rounded as shown
// ("3.93" is 393).
struct BatteryValues
{
    std::array<std::optional<int>, 2> centivolts;
    bool operator==(const BatteryValues &) const = default;
};
BatteryValues DecodeBatteryValues(const TelemetryFields &fields);

// A solar current range in mA, lower and upper bound.
struct CurrentRange
{
    int minMilliamps;
    int maxMilliamps;
    bool operator==(const CurrentRange &) const = default;
};

// The current range of a light level digit "0" .. "7"; nullopt for anything
// else, the digits 8 and 9 included.
std::optional<CurrentRange> LightCurrentRange(QStringView digit);

// Message part 3: the battery 1 temperature from field 2, and the current
// ranges of the faces -X, +X, -Y, +Y, -Z, +Z from the light level digits,
// characters 3 .. 8 of the numeric text.
struct SolarValues
{
    std::optional<int> temperatureCelsius;
    std::array<std::optional<CurrentRange>, 6> currents;
    bool operator==(const SolarValues &) const = default;
};
SolarValues DecodeSolarValues(const TelemetryFields &fields, QStringView numericText);

// Message part 1: error flags of field 1 and on/off flags of field 2. A clear error
// bit shows clearErrorText ("OK" from the raw box, "no errors" from the
// numeric box). A box whose field is missing is not listed.
DisplayUpdate DecodeStatusPart(const QStringList &fields, const QString &clearErrorText);

// Message part 2: the two battery voltages, "0.00" with the locale's decimal mark.
DisplayUpdate DecodeBatteryPart(const QStringList &fields,
                                const QLocale &locale = QLocale::system());

// Message part 3: the battery 1 temperature from field 2 ("0.0"), then the six
// current ranges and the six face fills. The light level digits are the
// characters 3 .. 8 of the text of the numeric box Text1(5).
DisplayUpdate DecodeSolarPart(const QStringList &fields, QStringView numericText,
                              const QLocale &locale = QLocale::system());

} // namespace veltrasat
