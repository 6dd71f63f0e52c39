#include "previewview.h"

#include "datafile.h"
#include "storage.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

CPreviewView::CPreviewView(CDataFile* collection, QWidget* parent)
    : QWebView(parent)
    , collection(collection)
{
    // The page is made by the first card or text shown, each of which prepares it first: the
    // process's first page starts the web engine, which the window's first paint need not wait for.
}

CPreviewView::~CPreviewView() = default;

namespace {

// Answers every request for a scheme other than the local ones with an error reply.
class CLocalNetworkAccess : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        const QString scheme = request.url().scheme().toLower();
        if (scheme == QLatin1String("file") || scheme == QLatin1String("qrc") || scheme == QLatin1String("data")
            || scheme == QLatin1String("about"))
            return QNetworkAccessManager::createRequest(op, request, data);
        // A request without an address fails at once, without touching the network.
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), data);
    }
};

} // namespace

void CPreviewView::makeSafe(QWebPage* page, bool localOnly)
{
    QWebSettings* s = page->settings();
    s->setAttribute(QWebSettings::AutoLoadImages, true);
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    if (localOnly)
        page->setNetworkAccessManager(new CLocalNetworkAccess(page));
}

void CPreviewView::prepareSafePage()
{
    QWebPage* p = page();
    makeSafe(p);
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

void CPreviewView::paintEvent(QPaintEvent* event)
{
    // Without a page (none made yet, or the last one let go) the view shows what an empty page
    // shows: its base colour. A page is the view's child while the view holds it.
    if (!findChild<QWebPage*>(QString(), Qt::FindDirectChildrenOnly)) {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().brush(QPalette::Base));
        return;
    }
    QWebView::paintEvent(event);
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
