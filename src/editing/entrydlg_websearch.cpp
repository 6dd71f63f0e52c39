// The entry form's Web search page: searches of four shop and catalogue sites whose result pages
// are read off screen and shown as a table of their pictures, a small browser, and adding the
// picture under the pointer or a capture of the shown page to the item's main image list.

#include "entrydlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "imagemanager.h"
#include "netwait.h"
#include "storage.h"
#include "translate.h"
#include "webaccessmanager.h"
#include "websearchrules.h"
#include "wview.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QWebSettings>

#include <memory>

namespace {

struct ColnectKind {
    const char* label;
    const char* kind;
};

const ColnectKind colnectKinds[] = {
    {"Coins", "coins"},
    {"Stamps", "stamps"},
    {"Bank Cards", "bank_cards"},
    {"Banknotes", "banknotes"},
    {"Beer Coasters", "beer_coasters"},
    {"Bottle Caps", "bottlecaps"},
    {"Casino Cards", "casino_cards"},
    {"Drink Labels", "drink_labels"},
    {"Functional Cards", "functional_cards"},
    {"Gift Cards", "gift_cards"},
    {"Hotel Key Cards", "hotel_key_cards"},
    {"Lego Sets", "lego_sets"},
    {"Lottery Tickets", "lottery_tickets"},
    {"Medals", "medals"},
    {"Phonecards", "phonecards"},
    {"Pocket Calendars", "pocket_calendars"},
    {"Postcards", "postcards"},
    {"Stickers", "stickers"},
    {"Sugar Packets", "sugar_packets"},
    {"Tea Bags", "teabags"},
    {"Tea Labels", "tea_labels"},
    {"Tokens", "tokens"},
    {"Trading Card Games", "trading_card_games"},
    {"Transportation Tickets", "transportation_tickets"},
    {"Video Games", "video_games"},
};

bool holdsText(int type)
{
    return type == CDataFile::ET_STRING || type == CDataFile::ET_TEXT || type == CDataFile::ET_CATEGORY
           || type == CDataFile::ET_FIXEDCATEGORY;
}

// Far above any picture a shop or catalogue page shows; the reply is held in memory while read.
constexpr qint64 maxPictureBytes = 16 * 1024 * 1024;
// The page has just shown the picture, so its server answered moments ago; the person waits on the click.
constexpr int pictureTimeoutMs = 5000;

// The picture at `address` read from its own bytes, turned as a viewer shows it; the web engine
// paints a camera's photo lying as the sensor took it. Null when it cannot be fetched whole or read,
// or is cut short (`size` refuses it, which the decoder would take with its missing part grey).
QImage fetchedPicture(QNetworkAccessManager* manager, const QUrl& address, const PictureSize& size)
{
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    // The manager belongs to the page, which may go while the reply is awaited.
    QPointer<QNetworkReply> reply = manager->get(request);
    CNetWait::boundReply(reply, maxPictureBytes);
    QImage image;
    if (CNetWait::waitReply(reply, pictureTimeoutMs) == CNetWait::Succeeded) {
        QByteArray bytes = reply->readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CStorage::readImageSized(&buffer, &image, size);
    }
    delete reply.data();
    return image;
}

} // namespace

void CEntryDlg::createWebSearchTools()
{
    colnectMenu = new QMenu(this);
    colnectGroup = new QActionGroup(this);
    colnectGroup->setExclusive(true);
    for (const ColnectKind& entry : colnectKinds) {
        auto* action = new QAction(tr_(QString::fromLatin1(entry.label)), colnectGroup);
        action->setCheckable(true);
        action->setData(QString::fromLatin1(entry.kind));
        colnectMenu->addAction(action);
        connect(action, &QAction::triggered, this, &CEntryDlg::OnColnect);
        colnectActions.append(action);
    }

    webPage = new QWebPage;
    CWebAccessManager::makeReadOnly(webPage);
    connect(webPage->networkAccessManager(), &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        if (webRequestRunning() && reply->request().originatingObject() == webPage->mainFrame())
            searchPageStatus.insert(reply->url(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    });

    searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    connect(searchTimer, &QTimer::timeout, this, &CEntryDlg::pageTimeout);
}

void CEntryDlg::buildWebSearchPage(QWidget* page)
{
    CAppStyle* style = settings ? settings->style : nullptr;
    auto styled = [style](QWidget* w, WidgetType kind) {
        if (style)
            style->setWidgetStyle(w, DLG_EDITOR, kind);
    };
    const QString images = settings ? settings->resourceImagesFolder : QString();

    auto* phraseLabel = new QLabel(tr_(QStringLiteral("Search phrase")), page);
    phraseLabel->setGeometry(8, 0, 640, 18);
    styled(phraseLabel, WT_LABEL);
    phraseLine = new QLineEdit(page);
    phraseLine->setGeometry(8, 18, 640, 22);
    styled(phraseLine, WT_EDIT);

    auto button = [&](const QString& text, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, page);
        b->setGeometry(x, y, w, h);
        b->setDefault(false);
        b->setAutoDefault(false);
        styled(b, WT_BUTTON);
        return b;
    };
    eBayButton = button(QStringLiteral("eBay"), 8, 45, 70, 20);
    amazonButton = button(QStringLiteral("Amazon"), 88, 45, 70, 20);
    delcampeButton = button(QStringLiteral("Delcampe"), 168, 45, 70, 20);
    colnectButton = button(QStringLiteral("Colnect"), 248, 45, 70, 20);

    webHintLabel = new QLabel(tr_(QStringLiteral("Double click or use Right Button on Image to Add it into list")), page);
    webHintLabel->resize(600, 20);
    styled(webHintLabel, WT_LABEL);
    // Without a main image list nothing can be added, and the hint would only mislead.
    webHintLabel->setVisible(mainImageList != nullptr);

    addressLine = new QLineEdit(page);
    addressLine->setGeometry(8, 70, 500, 22);
    styled(addressLine, WT_EDIT);
    openUrlButton = button(tr_(QStringLiteral("Open URL")), 518, 70, 60, 22);
    webBackButton = button(QString(), 588, 70, 25, 22);
    webBackButton->setIcon(QIcon(images + QStringLiteral("bwback.png")));
    webBackButton->setIconSize(QSize(16, 16));
    webCaptureButton = button(QString(), 618, 70, 25, 22);
    webCaptureButton->setIcon(QIcon(images + QStringLiteral("camcapt.png")));
    webCaptureButton->setIconSize(QSize(16, 16));
    webLineEdits = {phraseLine, addressLine};

    webStatusFrame = new QWidget(page);
    webStatusFrame->setGeometry(9, 96, 638, 18);
    styled(webStatusFrame, WT_PANEL);

    webScene = new QGraphicsScene(this);
    webGraphicsView = new QGraphicsView(webScene, page);
    webGraphicsView->setGeometry(8, 95, 640, 290);
    webGraphicsView->setFrameShape(QFrame::NoFrame);
    webGraphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    webGraphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    webGraphicsView->setAutoFillBackground(true);
    webGraphicsView->scale(0.6, 0.6);
    styled(webGraphicsView, WT_PREVIEW);

    webView = new CWView;
    webView->resize(1062, 479);
    webView->moveBy(2, 2);
    webView->setZoomFactor(webView->zoomBase);
    webScene->addItem(webView);
    QWebSettings* s = webView->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, true);
    s->setAttribute(QWebSettings::AutoLoadImages, true);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    webView->setHtml(CWebSearchRules::emptyPage());

    connect(eBayButton, &QPushButton::clicked, this, &CEntryDlg::OnEBaySearch);
    connect(amazonButton, &QPushButton::clicked, this, &CEntryDlg::OnAmazonSearch);
    connect(delcampeButton, &QPushButton::clicked, this, &CEntryDlg::OnDelcampe);
    connect(colnectButton, &QPushButton::clicked, this, &CEntryDlg::slotOnColnectPopup);
    connect(openUrlButton, &QPushButton::clicked, this, &CEntryDlg::OnGoogleSearch);
    connect(webBackButton, &QPushButton::clicked, this, &CEntryDlg::OnWebBack);
    connect(webCaptureButton, &QPushButton::clicked, this, &CEntryDlg::OnWebCaptured);
    connect(webView, &CWView::mouseDoubleClickEventSignal, this, &CEntryDlg::OnWebDoubleClick);
    connect(webView, &CWView::mousePressEventSignal, this, &CEntryDlg::OnWebClick);
}

void CEntryDlg::layoutWebSearchPage()
{
    if (!webGraphicsView)
        return;
    const int sw = pageStack->width();
    const int sh = pageStack->height();
    const int strip = int(sh - 128 * scale - 112);
    webStatusFrame->resize(sw - 23, strip - 1);
    const int vw = sw - 22;
    const int vh = strip;
    webGraphicsView->resize(vw, vh);
    if (vw > 0)
        webView->resize(1066, qint64(vh) * 1066 / vw);
    const double factor = vw * 0.6 / 640;
    webGraphicsView->setTransform(QTransform::fromScale(factor, factor));
    webGraphicsView->centerOn(webView);
}

void CEntryDlg::placeWebHint()
{
    if (mainImageList && webHintLabel)
        webHintLabel->move(12, mainImageList->y() - webHintLabel->height() + 2);
}

QString CEntryDlg::searchPhraseOf(const CDataFile::slinedata* item) const
{
    QString phrase;
    const QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    auto textOf = [item](int i) {
        const void* value = i < item->values.size() ? item->values[i] : nullptr;
        return value ? *static_cast<const QString*>(value) : QString();
    };
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].fieldID == QLatin1String("title")) {
            if (holdsText(fields[i].type))
                phrase = textOf(i);
            break;
        }
    }
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].fieldID == QLatin1String("id")) {
            const QString id = fields[i].type == CDataFile::ET_STRING ? textOf(i) : QString();
            if (!id.isEmpty()) {
                if (!phrase.isEmpty())
                    phrase += QLatin1Char(' ');
                phrase += id;
            }
            break;
        }
    }
    return phrase;
}

// ---- Searches ----

bool CEntryDlg::takeSearchPhrase(QString& phrase)
{
    if (!phraseLine)
        return false;
    phrase = phraseLine->text();
    if (phrase.isEmpty())
        return false;
    webView->setZoomFactor(1.13 * webView->zoomBase);
    return true;
}

void CEntryDlg::searchFromPhrase(int site)
{
    QString phrase;
    if (!takeSearchPhrase(phrase))
        return;
    switch (site) {
    case CWebSearchRules::EBay:
        checkEBay(phrase);
        break;
    case CWebSearchRules::Amazon:
        checkAmazon(phrase);
        break;
    case CWebSearchRules::Delcampe:
        checkDelcampe(phrase);
        break;
    default:
        break;
    }
}

void CEntryDlg::OnEBaySearch()
{
    searchFromPhrase(CWebSearchRules::EBay);
}

void CEntryDlg::OnAmazonSearch()
{
    searchFromPhrase(CWebSearchRules::Amazon);
}

void CEntryDlg::OnDelcampe()
{
    searchFromPhrase(CWebSearchRules::Delcampe);
}

void CEntryDlg::slotOnColnectPopup()
{
    const QPoint at = mapToGlobal(colnectButton->pos()) + QPoint(10, 28);
    colnectMenu->popup(at);
}

void CEntryDlg::OnColnect()
{
    QString phrase;
    if (!takeSearchPhrase(phrase))
        return;
    for (QAction* action : qAsConst(colnectActions)) {
        if (action->isChecked()) {
            checkColnect(phrase, action->data().toString());
            return;
        }
    }
}

void CEntryDlg::checkEBay(QString phrase)
{
    startSearch(CWebSearchRules::EBay, phrase, QString());
}

void CEntryDlg::checkAmazon(QString phrase)
{
    startSearch(CWebSearchRules::Amazon, phrase, QString());
}

void CEntryDlg::checkDelcampe(QString phrase)
{
    startSearch(CWebSearchRules::Delcampe, phrase, QString());
}

void CEntryDlg::checkColnect(QString phrase, QString kind)
{
    startSearch(CWebSearchRules::Colnect, phrase, kind);
}

void CEntryDlg::startSearch(int site, const QString& phrase, const QString& kind)
{
    webView->setHtml(CWebSearchRules::processingPage(site, tr_(QStringLiteral("Processing request")), phrase));
    foundImages.clear();
    searchPageStatus.clear();
    const QString address = CWebSearchRules::requestAddress(site, phrase, CWebSearchSites::fromSettings(settings),
                                                            kind, QRandomGenerator::global());
    disableWebReq(true);
    siteIndex = site;
    webLoadConnection = connect(webPage, &QWebPage::loadFinished, this, &CEntryDlg::pageFinished);
    // The timer runs before the load starts: an address that cannot be loaded ends the request
    // inside load(), and a timer started afterwards would then abandon a finished request.
    searchTimer->start(searchTimeoutMs);
    webPage->mainFrame()->load(QUrl(address, QUrl::TolerantMode));
}

bool CEntryDlg::webRequestRunning() const
{
    return bool(webLoadConnection);
}

void CEntryDlg::pageFinished(bool ok)
{
    searchTimer->stop();
    disconnect(webLoadConnection);
    webLoadConnection = QMetaObject::Connection();
    disableWebReq(false);
    if (!ok) {
        webView->setHtml(CWebSearchRules::failurePage(tr_(QStringLiteral("Unable to complete request!"))));
        return;
    }
    // The web page shows a site's error page as any other page; its pictures are not results.
    const int status = searchPageStatus.value(webPage->mainFrame()->url());
    if (status >= 400) {
        foundImages.clear();
        webView->setHtml(CWebSearchRules::failurePage(
            tr_(QStringLiteral("Unable to complete request!")) + QLatin1Char(' ')
            + tr_(QStringLiteral("The site answered with an error page")) + QStringLiteral(" (HTTP %1)").arg(status)));
        return;
    }
    foundImages.clear();
    examineChildElements(webPage->mainFrame()->documentElement());
    // An empty table is a blank page, which reads as a view that never loaded.
    if (foundImages.isEmpty()) {
        webView->setHtml(CWebSearchRules::failurePage(tr_(QStringLiteral("No pictures found"))));
        return;
    }
    webView->setHtml(CWebSearchRules::resultsPage(foundImages), QUrl());
}

void CEntryDlg::pageTimeout()
{
    // Disconnected first: stopping the load reports it as finished, and that report, like a page
    // arriving later, belongs to the abandoned request.
    disconnect(webLoadConnection);
    webLoadConnection = QMetaObject::Connection();
    webPage->triggerAction(QWebPage::Stop);
    webView->setHtml(CWebSearchRules::failurePage(tr_(QStringLiteral("Unable to complete request!"))));
    disableWebReq(false);
}

void CEntryDlg::stopWebRequest()
{
    webPage->triggerAction(QWebPage::Stop);
    // Stopping normally reports the load as failed, which ends the request; a load that had not
    // reached the network yet may end without a report.
    if (webRequestRunning())
        pageFinished(false);
}

void CEntryDlg::examineChildElements(const QWebElement& element)
{
    CWebSearchRules::collect(siteIndex, element, CWebSearchSites::fromSettings(settings), foundImages);
}

void CEntryDlg::disableWebReq(bool disable)
{
    for (QPushButton* b : {eBayButton, amazonButton, delcampeButton, colnectButton, openUrlButton})
        if (b)
            b->setEnabled(!disable);
}

// ---- The browser ----

void CEntryDlg::OnGoogleSearch()
{
    webView->setZoomFactor(webView->zoomBase);
    const QString typed = addressLine->text();
    if (typed.isEmpty()) {
        webView->load(QUrl(CWebSearchSites::fromSettings(settings).startPage, QUrl::TolerantMode));
        return;
    }
    QString address = typed;
    if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://"))
        && !address.startsWith(QLatin1String("file:///")))
        address.prepend(QLatin1String("http://"));
    webView->load(QUrl(address, QUrl::TolerantMode));
}

void CEntryDlg::OnWebBack()
{
    webView->back();
}

// ---- Adding pictures ----

void CEntryDlg::OnWebClick(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnWebDoubleClick(event);
}

void CEntryDlg::OnWebDoubleClick(QGraphicsSceneMouseEvent* event)
{
    if (!mainImageList)
        return;
    if (mainImageList->images.size() >= mainImageList->maxCount) {
        mainImageList->showMaxReached();
        return;
    }
    const QPoint at(qRound(event->pos().x()), qRound(event->pos().y()));
    const QWebHitTestResult hit = webView->page()->mainFrame()->hitTestContent(at);
    const QPixmap picture = hit.pixmap();
    if (picture.isNull())
        return;
    QImage image;
    if (!hit.imageUrl().isEmpty()) {
        // The form may be closed while the picture is fetched.
        QPointer<CEntryDlg> self(this);
        image = fetchedPicture(webView->page()->networkAccessManager(), hit.imageUrl(),
                               storage ? storage->storedSize() : CStorage::chosenFileSize(QSize()));
        if (!self)
            return;
    }
    addToMainImageList(new QImage(image.isNull() ? picture.toImage() : image), true, true);
}

void CEntryDlg::OnWebCaptured()
{
    if (!mainImageList || mainImageList->images.size() >= mainImageList->maxCount)
        return;
    QWebPage* page = webView->page();
    auto* image = new QImage(page->viewportSize(), QImage::Format_ARGB32);
    image->fill(Qt::white);
    QPainter painter(image);
    page->mainFrame()->render(&painter);
    painter.end();
    addToMainImageList(image, false, true);
}
