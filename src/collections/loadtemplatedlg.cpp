/*
 * Shows the template site in a browser window and turns chosen template links into a new
 * collection. Every link click is routed to loadPage: ordinary links load in the view, while a
 * link on the configured site that contains ".zr?" starts a download. The download fetches each
 * picture path listed after the marker, one at a time and blocking, into the main window's
 * templateImages. It then requests the collection file on the shared network manager;
 * slotLoadFinished checks that file and passes it to the main window's new-document command.
 * Cancel sets a flag that stops the picture loop, and it closes the window.
 */
#include "loadtemplatedlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "collectorbase.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "diskutils.h"
#include "infodlg.h"
#include "netwait.h"
#include "translate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QResizeEvent>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <memory>

namespace {

// The text after this marker is a comma-separated list of picture paths; for example,
// "x.zr?/img/a.jpg,/img/b.jpg" gives two paths.
const QString kMarker = QStringLiteral(".zr?");
constexpr int kPictureTimeoutMs = 10000;

int effectivePort(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

// Keeps the path from "/img" on, without the leading slash: "/t/img/a.jpg" gives "img/a.jpg". A
// path without "/img" is returned whole.
QString pictureName(const QString& path)
{
    const int at = path.indexOf(QLatin1String("/img"), 0, Qt::CaseInsensitive);
    return at < 0 ? path : path.mid(at + 1);
}

} // namespace

CLoadTemplateDlg::CLoadTemplateDlg(CDataFile* file, QWidget* parent)
    : QWidget(parent)
{
    dataFile = file;
    settings = file->settings;
    translator = settings->translator;
    collector = parent ? dynamic_cast<CCollectorBase*>(parent->parentWidget()) : nullptr;
    CAppStyle* style = settings->style;

    progress = new CProgressDialog(this);
    progress->setModal(true);
    progress->setRange(0, 101);
    progress->setLabelText(t("Loading Template..."));
    progress->hideCancelButton();
    progress->setStyleSheet(style->sheetProgress);
    // The built-in cancel button is hidden; the styled button below both cancels the progress
    // dialog and calls slotExit.
    connect(progress, &CProgressDialog::canceled, this, &CLoadTemplateDlg::slotExit);
    progressCancelButton = new QPushButton(t("Cancel"), progress);
    progressCancelButton->setStyleSheet(style->sheetCancelButton);
    progressCancelButton->setFixedSize(80, 23);
    progressCancelButton->move(160, 82);
    connect(progressCancelButton, &QPushButton::clicked, progress, &CProgressDialog::cancel);
    connect(progressCancelButton, &QPushButton::clicked, this, &CLoadTemplateDlg::slotExit);
    progress->setFixedSize(250, 110);

    if (QWidget* host = parentWidget()) {
        host->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        host->setWindowTitle(t("Load Template"));
        host->setMinimumSize(800, 570);
        host->resize(1000, 820);
    }

    webView = new QWebView(this);
    QWebSettings* web = webView->settings();
    // The site is outside input: it is shown, never run.
    web->setAttribute(QWebSettings::JavascriptEnabled, false);
    web->setAttribute(QWebSettings::JavaEnabled, false);
    web->setAttribute(QWebSettings::PluginsEnabled, false);
    web->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    // Delegating all links means the engine never follows a click itself: each click arrives at
    // loadPage, so every navigation passes the template check.
    webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(webView, &QWebView::linkClicked, this, &CLoadTemplateDlg::loadPage);
    webView->setHtml(t("Loading Page..."), QUrl());
    webView->load(QUrl(settings->templateSiteUrl));

    network = new QNetworkAccessManager(this);
    // Only the collection file is requested through this manager; each picture uses its own
    // manager, so every reply arriving here is the file.
    connect(network, &QNetworkAccessManager::finished, this, &CLoadTemplateDlg::slotLoadFinished);
}

CLoadTemplateDlg::~CLoadTemplateDlg()
{
    // A collection file still on its way is dropped with the window; its reply must not reach a
    // half-destroyed browser.
    disconnect(network, nullptr, this, nullptr);
}

QString CLoadTemplateDlg::t(const char* text) const
{
    return translator->t(QString::fromLatin1(text));
}

void CLoadTemplateDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    webView->setGeometry(0, 0, event->size().width(), event->size().height());
}

bool CLoadTemplateDlg::isTemplateLink(const QUrl& url) const
{
    // A page elsewhere cannot make us download a collection: only the configured site offers them.
    return url.toString().contains(kMarker, Qt::CaseInsensitive) && sameOrigin(url, QUrl(settings->templateSiteUrl));
}

void CLoadTemplateDlg::loadPage(QUrl url)
{
    if (isTemplateLink(url))
        downloadTeplate(url);
    else
        webView->load(url);
}

// The link is checked again because this slot can be called without going through loadPage.
// Without a main window, nothing is downloaded.
void CLoadTemplateDlg::downloadTeplate(QUrl url)
{
    if (!isTemplateLink(url) || !collector)
        return;
    const QString link = url.toString();
    collector->templateImages.clear();
    progress->setValue(0);
    // An empty list after the marker still gives one empty path.
    picturePaths = link.mid(link.indexOf(kMarker, 0, Qt::CaseInsensitive) + kMarker.size()).split(QLatin1Char(','));
    progress->show();

    // There is one step per picture and one for the file: with 3 paths each step is 25, so the bar
    // reaches 75 before the file is requested.
    const double step = 100.0 / (picturePaths.size() + 1);
    double value = 0;
    for (const QString& path : qAsConst(picturePaths)) {
        // Once the user cancelled, the browser goes away and nothing is made from the template.
        if (cancelled)
            return;
        // The reply is declared after its manager, so unique_ptr destroys the reply before the
        // manager leaves scope.
        QNetworkAccessManager pictureNetwork;
        std::unique_ptr<QNetworkReply> reply(
            pictureNetwork.get(QNetworkRequest(QUrl(settings->templateSiteUrl + path))));
        // A picture that fails, is cut short or does not come in time is left out whole.
        if (CNetWait::waitReply(reply.get(), kPictureTimeoutMs) == CNetWait::Succeeded) {
            const QString name = pictureName(path);
            if (duIsPlainName(name))
                collector->templateImages.append({name, reply->readAll()});
        }
        value += step;
        progress->setValue(value);
    }
    // The user may have cancelled during the last picture's wait.
    if (cancelled)
        return;
    if (picturePaths.last().contains(QLatin1String("/img"), Qt::CaseInsensitive))
        progress->setValue(50);
    // This request is asynchronous; its reply arrives at slotLoadFinished.
    network->get(QNetworkRequest(url));
}

void CLoadTemplateDlg::slotLoadFinished(QNetworkReply* reply)
{
    progress->setValue(99);
    progress->hide();
    if (QWidget* host = parentWidget())
        host->hide();

    QByteArray bytes;
    // Only a reply with no error and an HTTP status of exactly 200 supplies bytes. The reply is
    // deleted later because this slot runs inside its finished signal.
    if (reply) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status == 200)
            bytes = reply->readAll();
        reply->deleteLater();
    }
    CDataFile::sDBFile head;
    // An error page or a cut-off download must not become the new collection's file.
    const bool usable = !bytes.isEmpty() && CDataFile::loadDBPreview(QString(), head, QString(), &bytes);
    // Earlier bytes are dropped first, so a failed download cannot leave a previous template in
    // place; the pictures just fetched stay.
    if (collector)
        collector->templateBytes.clear();
    if (usable && collector) {
        collector->templateBytes = bytes;
        collector->OnNewDoc(true);
    } else {
        CInfoDlgWin::showInfoMessageBox(t("Error"), t("Template load ERROR!"), settings, this);
    }
    // The window closes on both success and error.
    closeHost();
}

// The picture loop reads this flag after each wait. A file request already sent is not aborted,
// but the destructor disconnects its reply from this dialog.
void CLoadTemplateDlg::slotExit()
{
    cancelled = true;
    closeHost();
}

void CLoadTemplateDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

CLoadTemplateDlgWin::CLoadTemplateDlgWin(CDataFile* file, QWidget* parent)
    : QDialog(parent)
{
    loadTemplateDlg = new CLoadTemplateDlg(file, this);
    // The panel starts at the dialog's initial size; after that, resizeEvent keeps it filling the
    // dialog.
    loadTemplateDlg->resize(size());
}

void CLoadTemplateDlgWin::resizeEvent(QResizeEvent* event)
{
    loadTemplateDlg->setGeometry(0, 0, event->size().width(), event->size().height());
    QDialog::resizeEvent(event);
}
