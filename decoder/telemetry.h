#pragma once

#include "decoder/olecolor.h"
#include "diagram/facegeometry.h"

#include <QLocale>
#include <QString>
#include <QStringList>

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

DisplayUpdate DecodeStatusPart(const QStringList &fields, const QString &clearErrorText);
DisplayUpdate DecodeBatteryPart(const QStringList &fields, const QLocale &locale = QLocale::system());
// The light level digits come from the text of the numeric box Text1(5).
DisplayUpdate DecodeSolarPart(const QStringList &fields, QStringView numericText,
                              const QLocale &locale = QLocale::system());

} // namespace veltrasat
