#pragma once

#include "decoder/faces.h"
#include "decoder/olecolor.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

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
