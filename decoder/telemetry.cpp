#include "decoder/telemetry.h"

namespace veltrasat {

DisplayUpdate DecodeStatusPart(const QStringList &, const QString &)
{
    return {};
}

DisplayUpdate DecodeBatteryPart(const QStringList &, const QLocale &)
{
    return {};
}

DisplayUpdate DecodeSolarPart(const QStringList &, QStringView, const QLocale &)
{
    return {};
}

} // namespace veltrasat
