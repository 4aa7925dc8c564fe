#include "cli/record.h"

#include "decoder/messageentry.h"

namespace veltrasat {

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
    switch (MessageBoxInfoOf(*box).part) {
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

DecodedRecord DecodeHeardPart(QStringView file, qint64 number, int part, QStringView heard,
                              const HeardDetails &details, QString &numeric)
{
    DecodedRecord record;
    if (part >= 1 && part <= 3) {
        // What the raw box copies into the numeric box of its part, whose
        // decoding the displays show: the values of the same text in a log.
        numeric = NormaliseCutNumbers(heard);
        record = DecodeLogEntry(file, number, numeric);
    } else {
        record.file = file;
        record.entry = number;
        record.valid = heard == QStringView(CallSignText);
    }
    record.part = part;
    record.text = heard;
    record.heard = details;
    return record;
}

} // namespace veltrasat
