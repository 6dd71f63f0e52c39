/*
 * The constructor registers this object as the QDesktopServices handler for the four schemes and
 * the destructor removes them. URLs opened with those schemes reach the open slot, which appends
 * them to urls.
 */
#include "urlcatcher.h"

#include <QDesktopServices>

namespace ZRTest {

namespace {
const char* const kSchemes[] = {"http", "https", "mailto", "file"};
}

UrlCatcher::UrlCatcher()
{
    // QDesktopServices calls the slot named "open" with the URL, so the slot's name must stay as
    // it is.
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UrlCatcher::open(const QUrl& url)
{
    urls.append(url);
}

} // namespace ZRTest
