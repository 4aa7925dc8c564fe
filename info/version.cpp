#include "info/version.h"

using namespace Qt::StringLiterals;

namespace veltrasat {

QString VersionLine(QStringView version, QStringView date)
{
    QString line = u"Version "_s;
    line += version;
    line += u"    ("_s;
    line += date;
    line += u')';
    return line;
}

QString VersionLine()
{
    return VersionLine(ProgramVersion, ReleaseDate);
}

} // namespace veltrasat
