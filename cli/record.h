#pragma once

#include "decoder/telemetry.h"

#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace veltrasat {

// What a recording adds to a decoded part: where and how it was heard.
struct HeardDetails
{
    double timeSeconds = 0; // from the start of the recording
    double frequencyHz = 0; // of the tone
    double speedWpm = 0;
    double snrDb = 0;
    double confidence = 0; // 0 .. 1
};

// One message part as the command-line decoder writes it: where it came
// from, its text, and the values the window shows once the text is in the
// numeric box of its part. The views must outlive the record.
struct DecodedRecord
{
    QStringView file;                  // as named by the user, "-" for standard input
    qint64 entry = 0;                  // 1-based, counting every entry of the file
    int part = 0;                      // message part 1 .. 3
    QStringView text;                  // as read
    bool valid = false;                // has the shape of its part; no values when not
    StatusValues status;               // part 1
    BatteryValues battery;             // part 2
    SolarValues solar;                 // part 3
    std::optional<HeardDetails> heard; // parts decoded from a recording only
};

// The record of a log entry (an item that begins with "1 ", "2 " or "3 "):
// decoded as the window does after writing it into its numeric box.
DecodedRecord DecodeLogEntry(QStringView file, qint64 number, QStringView entry);

// The record of a message part heard in a recording: `heard` is its text as
// heard, cut letters kept, decoded as the window does after it is typed into
// the raw box of its part; the call sign (part 0) has no values. `numeric`
// receives the text in digits and must outlive the record.
DecodedRecord DecodeHeardPart(QStringView file, qint64 number, int part, QStringView heard,
                              const HeardDetails &details, QString &numeric);

// One value of a record, kind by kind, as both formats need it.
struct RecordCell
{
    enum class Kind { Empty, Bool, Integer, Fixed, Real, Text };
    Kind kind = Kind::Empty;
    qint64 integer = 0; // Bool (0 or 1), Integer, Fixed: the value × 10^decimals
    int decimals = 0;   // Fixed
    double real = 0;    // Real
    QStringView text;   // Text

    static RecordCell Number(Kind kind, qint64 integer, int decimals = 0)
    {
        RecordCell cell;
        cell.kind = kind;
        cell.integer = integer;
        cell.decimals = decimals;
        return cell;
    }
};

// The columns of every record, in order: the same header for logs and
// recordings, so that one file can hold both.
inline constexpr std::array<std::string_view, 36> RecordColumns{
    "file",
    "entry",
    "part",
    "text",
    "valid",
    "eps_error",
    "com_error",
    "cdms_error",
    "adcs_error",
    "payload_error",
    "com_on",
    "beacon_on",
    "cdms_on",
    "adcs_on",
    "payload_on",
    "ads_on",
    "battery1_v",
    "battery2_v",
    "battery1_temp_c",
    "minus_x_min_ma",
    "minus_x_max_ma",
    "plus_x_min_ma",
    "plus_x_max_ma",
    "minus_y_min_ma",
    "minus_y_max_ma",
    "plus_y_min_ma",
    "plus_y_max_ma",
    "minus_z_min_ma",
    "minus_z_max_ma",
    "plus_z_min_ma",
    "plus_z_max_ma",
    "time_s",
    "frequency_hz",
    "speed_wpm",
    "snr_db",
    "confidence",
};

// Calls `onCell(const RecordCell &)` for the cells of `record`, one per
// column in order. Inline, so that a format's loop costs no copies.
template <typename OnCell> void ForEachCell(const DecodedRecord &record, OnCell &&onCell)
{
    using Kind = RecordCell::Kind;
    const auto text = [](QStringView view) {
        RecordCell cell;
        cell.kind = Kind::Text;
        cell.text = view;
        return cell;
    };
    const auto flag = [](const std::optional<bool> &value) {
        return value ? RecordCell::Number(Kind::Bool, *value ? 1 : 0) : RecordCell{};
    };
    const auto fixed = [](const std::optional<int> &scaled, int decimals) {
        return scaled ? RecordCell::Number(Kind::Fixed, *scaled, decimals) : RecordCell{};
    };
    // Measured values, to the precision they are measured to.
    const auto heard = [&record](double HeardDetails::*member, int decimals) {
        if (!record.heard)
            return RecordCell{};
        const double scaled = (*record.heard).*member * std::pow(10.0, decimals);
        return RecordCell::Number(Kind::Fixed, qint64(std::llround(scaled)), decimals);
    };

    onCell(text(record.file));
    onCell(RecordCell::Number(Kind::Integer, record.entry));
    onCell(RecordCell::Number(Kind::Integer, record.part));
    onCell(text(record.text));
    onCell(RecordCell::Number(Kind::Bool, record.valid ? 1 : 0));
    for (const std::optional<bool> &value : record.status.errors)
        onCell(flag(value));
    for (const std::optional<bool> &value : record.status.onOff)
        onCell(flag(value));
    for (const std::optional<int> &centivolts : record.battery.centivolts)
        onCell(fixed(centivolts, 2));
    // Whole degrees, shown with one decimal.
    const std::optional<int> celsius = record.solar.temperatureCelsius;
    onCell(fixed(celsius ? std::optional<int>(*celsius * 10) : std::nullopt, 1));
    for (const std::optional<CurrentRange> &range : record.solar.currents) {
        onCell(range ? RecordCell::Number(Kind::Integer, range->minMilliamps) : RecordCell{});
        onCell(range ? RecordCell::Number(Kind::Integer, range->maxMilliamps) : RecordCell{});
    }
    onCell(heard(&HeardDetails::timeSeconds, 3));
    onCell(heard(&HeardDetails::frequencyHz, 1));
    onCell(heard(&HeardDetails::speedWpm, 1));
    onCell(heard(&HeardDetails::snrDb, 1));
    onCell(heard(&HeardDetails::confidence, 3));
}

} // namespace veltrasat
