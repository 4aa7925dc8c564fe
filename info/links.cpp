/*
 * Hands addresses to the desktop services as URLs, and the result of the call is dropped.
 */
#include "info/links.h"

#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace veltrasat {

namespace {

// Blanks only, as the address is written on its label.
QStringView TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Both scans stop where they meet, so a text of blanks alone gives an empty slice.
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first);
}

} // namespace

void OpenLink(const QString &text)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(TrimBlanks(text).toString()));
}

void OpenMailTo(const QString &address)
{
    QDesktopServices::openUrl(QUrl(u"mailto:"_s + address));
}

} // namespace veltrasat
