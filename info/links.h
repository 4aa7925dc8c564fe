#pragma once

// The two links of the Info window, handed to the user's default programs.
// Both return at once; whether a program could open the address is not
// known and not needed.

#include <QString>

namespace veltrasat {

// Opens a web address in the default browser. Blanks (spaces only) at either
// end are dropped first; an address without a scheme is taken as http.
void OpenLink(const QString &text);

// Opens "mailto:" followed by `address`, exactly as given, in the default
// mail program.
void OpenMailTo(const QString &address);

} // namespace veltrasat
