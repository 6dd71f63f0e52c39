#include "previewview.h"

#include "datafile.h"
#include "storage.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

CPreviewView::CPreviewView(CDataFile* collection, QWidget* parent)
    : QWebView(parent)
    , collection(collection)
{
    prepareSafePage();
}

CPreviewView::~CPreviewView() = default;

void CPreviewView::prepareSafePage()
{
    QWebPage* p = page();
    QWebSettings* s = p->settings();
    s->setAttribute(QWebSettings::AutoLoadImages, true);
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    p->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
}

QString CPreviewView::pictureAt(const QPoint& pos)
{
    QWebPage* p = page();
    if (!p || !p->mainFrame())
        return QString();
    const QUrl image = p->mainFrame()->hitTestContent(pos).imageUrl();
    if (image.isEmpty() || !collection || !collection->storage)
        return QString();
    return collection->storage->getNamebyPreview(image.toLocalFile().isEmpty() ? image.toString()
                                                                              : image.toLocalFile());
}

void CPreviewView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QString picture = pictureAt(event->pos());
    if (!picture.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(picture));
}

void CPreviewView::contextMenuEvent(QContextMenuEvent*)
{
}
