#pragma once

// The program's version and the fixed texts of the Info window.

#include "buildinfo/buildinfo.h"

#include <QString>
#include <QStringView>

namespace veltrasat {

inline constexpr char16_t AuthorCallSign[] = u"QQ9XYZ";
// The link targets are the captions of the link labels, shown as they are.
inline constexpr char16_t HomepageAddress[] = u"www.example.com";
inline constexpr char16_t MailAddress[] = u"qq9xyz@example.com";

// The release date as the Info window shows it: "October 08, 2009".
QString ReleaseDateText();

// "Version <version>    (<date>)": four blanks before the parenthesis.
QString VersionLine(QStringView version, QStringView date);

// The version line of this program.
QString VersionLine();

} // namespace veltrasat
