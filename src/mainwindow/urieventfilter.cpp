#include "urieventfilter.h"

#include <QFileOpenEvent>

CURIEventFilter::CURIEventFilter()
    : QObject(nullptr)
{
    guard.setSingleShot(true);
}

bool CURIEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(watched, event);
    // The same request may be delivered to several receivers; the guard lets one through.
    if (guard.isActive())
        return false;
    guard.start(guardInterval);
    const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
    if (url.isEmpty())
        return false;
    lastUri = url.toString(QUrl::None);
    emit uriOpened(lastUri);
    // Never consumed: other filters and the receiver still see the event.
    return false;
}
