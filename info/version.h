#pragma once

// The program's version and the fixed texts of the Info window.

#include <QString>
#include <QStringView>

namespace veltrasat {

inline constexpr char16_t ProgramVersion[] = u"0.4";
inline constexpr char16_t ReleaseDate[] = u"October 08, 2009";

inline constexpr char16_t ProductLine[] = u"Veltrasat CW Decoder";
inline constexpr char16_t RightsNotice[] = u"(c) 2009 Veltrasat Decoder Team";
inline constexpr char16_t AuthorCallSign[] = u"QQ9XYZ";
// The link targets are the captions of the link labels, shown as they are.
inline constexpr char16_t HomepageAddress[] = u"www.example.com";
inline constexpr char16_t MailAddress[] = u"qq9xyz@example.com";

// "Version <version>    (<date>)": four blanks before the parenthesis.
QString VersionLine(QStringView version, QStringView date);

// The version line of this program.
QString VersionLine();

} // namespace veltrasat
