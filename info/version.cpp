#include "info/version.h"

#include <QDate>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace veltrasat {

QString ReleaseDateText()
{
    // English month names whatever the user's language: the line is the
    // program's own text.
    const QDate date = QDate::fromString(QString::fromLatin1(ReleaseDateIso), Qt::ISODate);
    return QLocale::c().toString(date, u"MMMM dd, yyyy"_s);
}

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
    return VersionLine(ProgramVersion, ReleaseDateText());
}

} // namespace veltrasat
