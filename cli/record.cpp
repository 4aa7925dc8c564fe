#include "cli/record.h"

#include "decoder/messageentry.h"

namespace veltrasat {

namespace {

using Kind = RecordCell::Kind;

RecordCell Cell(Kind kind, qint64 integer, int decimals = 0)
{
    RecordCell cell;
    cell.kind = kind;
    cell.integer = integer;
    cell.decimals = decimals;
    return cell;
}

RecordCell Text(QStringView text)
{
    RecordCell cell;
    cell.kind = Kind::Text;
    cell.text = text;
    return cell;
}

RecordCell Flag(const std::optional<bool> &flag)
{
    return flag ? Cell(Kind::Bool, *flag ? 1 : 0) : RecordCell{};
}

RecordCell Integer(const std::optional<int> &value)
{
    return value ? Cell(Kind::Integer, *value) : RecordCell{};
}

RecordCell Fixed(const std::optional<int> &scaled, int decimals)
{
    return scaled ? Cell(Kind::Fixed, *scaled, decimals) : RecordCell{};
}

RecordCell Real(const std::optional<HeardDetails> &heard, double HeardDetails::*member)
{
    RecordCell cell;
    if (heard) {
        cell.kind = Kind::Real;
        cell.real = (*heard).*member;
    }
    return cell;
}

} // namespace

DecodedRecord DecodeLogEntry(QStringView file, qint64 number, QStringView entry)
{
    DecodedRecord record;
    record.file = file;
    record.entry = number;
    record.text = entry;
    // An entry's first character is its part's digit.
    record.part = entry.isEmpty() ? 0 : entry.front().unicode() - u'0';
    const std::optional<int> box = NumericBoxForEntry(entry);
    record.valid = box.has_value();
    if (!box)
        return record;
    const TelemetryFields fields(entry);
    switch (MessageBox(*box).part) {
    case 1:
        record.status = DecodeStatusValues(fields);
        break;
    case 2:
        record.battery = DecodeBatteryValues(fields);
        break;
    case 3:
        record.solar = DecodeSolarValues(fields, entry);
        break;
    default:
        break;
    }
    return record;
}

RecordCells CellsOf(const DecodedRecord &record)
{
    RecordCells cells;
    auto cell = cells.begin();
    *cell++ = Text(record.file);
    *cell++ = Cell(Kind::Integer, record.entry);
    *cell++ = Cell(Kind::Integer, record.part);
    *cell++ = Text(record.text);
    *cell++ = Cell(Kind::Bool, record.valid ? 1 : 0);
    for (const std::optional<bool> &flag : record.status.errors)
        *cell++ = Flag(flag);
    for (const std::optional<bool> &flag : record.status.onOff)
        *cell++ = Flag(flag);
    for (const std::optional<int> &centivolts : record.battery.centivolts)
        *cell++ = Fixed(centivolts, 2);
    // Whole degrees, shown with one decimal.
    const std::optional<int> celsius = record.solar.temperatureCelsius;
    *cell++ = Fixed(celsius ? std::optional<int>(*celsius * 10) : std::nullopt, 1);
    for (const std::optional<CurrentRange> &range : record.solar.currents) {
        *cell++ = Integer(range ? std::optional<int>(range->minMilliamps) : std::nullopt);
        *cell++ = Integer(range ? std::optional<int>(range->maxMilliamps) : std::nullopt);
    }
    *cell++ = Real(record.heard, &HeardDetails::timeSeconds);
    *cell++ = Real(record.heard, &HeardDetails::frequencyHz);
    *cell++ = Real(record.heard, &HeardDetails::speedWpm);
    *cell++ = Real(record.heard, &HeardDetails::snrDb);
    *cell++ = Real(record.heard, &HeardDetails::confidence);
    Q_ASSERT(cell == cells.end());
    return cells;
}

} // namespace veltrasat
