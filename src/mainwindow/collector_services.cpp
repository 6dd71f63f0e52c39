#include "collector.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cdropboxmanager.h"
#include "cprogressdialog.h"
#include "dropboxmanagerdlg.h"
#include "getmycollectiondlg.h"
#include "infodlg.h"
#include "modalseam.h"
#include "parserparts.h"
#include "parsertools.h"
#include "translate.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

// The look-ups open at most this many browser searches at once.
constexpr int kMaxLookUps = 10;

const QString kProductName = QStringLiteral(" Varnel Dumarovistelle");
const QString kVersion = QStringLiteral("5.12.11");

// The texts that name the product also name the platform it runs on.
QString forPlatform()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral(" for Mac");
#elif defined(Q_OS_WIN)
    return QStringLiteral(" for Windows");
#else
    return QStringLiteral(" for Linux");
#endif
}

// Title words become query text: each word is percent-encoded, so "&", "#", "%" or "+" in a title
// stay part of the searched words instead of changing the query.
QString encodedWord(const QString& word)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(word));
}

void openTolerant(const QString& text)
{
    QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode));
}

} // namespace

QString CCollector::programVersion()
{
    return kVersion;
}

std::function<CDropBoxManager*(QObject*)> CCollector::dropboxManagerFactory = [](QObject* parent) {
    return new CDropBoxManager(parent);
};

std::function<int(CDataFile*, int, QWidget*)> CCollector::colnectWindowRunner = [](CDataFile* collection, int mode,
                                                                                    QWidget* parent) {
    CGetMyCollectionDlgWin window(collection, mode, parent);
    CModalSeam::exec(&window);
    return window.content->completionState;
};

// ---- Marketplace look-ups ----

void CCollector::lookUpSelectedTitles(const std::function<QString(const QString&)>& searchUrl)
{
    const int titleField = dataFile->indexByFieldID(QStringLiteral("title"));
    if (titleField < 0)
        return;
    int opened = 0;
    for (int row : selectedGridRows()) {
        if (opened == kMaxLookUps)
            return;
        const int position = itemPositionOfRow(row);
        if (position < 0)
            return;
        openTolerant(searchUrl(dataFile->fieldToText(docRecord->items.at(position), titleField, false)));
        ++opened;
    }
}

void CCollector::OnLookEBay(QString searchAddress)
{
    lookUpSelectedTitles([&searchAddress](const QString& title) {
        QString url = searchAddress;
        for (const QString& word : title.split(QLatin1Char(' '))) {
            if (!word.isEmpty())
                url += QLatin1Char('+') + encodedWord(word);
        }
        url += QStringLiteral("&_sacat=See-All-Categories");
        // Three draws, in this order: the tracking number reads them left to right.
        const int r1 = std::rand() % 9999;
        const int r2 = std::rand() % 999;
        const int r3 = std::rand() % 9999;
        url += QStringLiteral("&_trksid=p%1.c0.m%2.l%3").arg(r1).arg(r2).arg(r3);
        return url;
    });
}

void CCollector::OnLookEBayCom()
{
    OnLookEBay(appSettings->ebaySiteUrls.value(0) + QStringLiteral("/sch/i.html?_nkw="));
}

void CCollector::OnLookEBayCoUk()
{
    OnLookEBay(appSettings->ebaySiteUrls.value(1) + QStringLiteral("/sch/i.html?_nkw="));
}

void CCollector::OnLookEBayFr()
{
    OnLookEBay(appSettings->ebaySiteUrls.value(2) + QStringLiteral("/sch/i.html?_nkw="));
}

void CCollector::OnLookEBayDe()
{
    OnLookEBay(appSettings->ebaySiteUrls.value(3) + QStringLiteral("/sch/i.html?_nkw="));
}

void CCollector::OnLookEBayEs()
{
    OnLookEBay(appSettings->ebaySiteUrls.value(4) + QStringLiteral("/sch/i.html?_nkw="));
}

void CCollector::OnLookEBayIt()
{
    OnLookEBay(appSettings->ebaySiteUrls.value(5) + QStringLiteral("/sch/i.html?_nkw="));
}

void CCollector::OnLookDelcampe()
{
    const QString address = appSettings->delcampeSiteUrl + QStringLiteral("/items?searchString=");
    lookUpSelectedTitles([&address](const QString& title) {
        // Every blank becomes one "+", so a run of blanks stays a run of "+".
        QStringList words = title.split(QLatin1Char(' '));
        for (QString& word : words)
            word = encodedWord(word);
        return address + words.join(QLatin1Char('+'));
    });
}

// ---- Help ----

void CCollector::OnManual()
{
    QDesktopServices::openUrl(QUrl(appSettings->userGuideUrl));
}

void CCollector::OnSupport()
{
    openTolerant(QStringLiteral("mailto:") + appSettings->supportMailAddress + QStringLiteral("?Subject=Support request for")
                 + kProductName + forPlatform());
}

void CCollector::OnRequest(bool contact)
{
    QString text = QStringLiteral("mailto:") + appSettings->supportMailAddress
                   + QStringLiteral("?Subject=New feature request for") + kProductName + forPlatform();
    if (!contact)
        text += QStringLiteral("&body=Hello,\nI would like to request new features:");
    openTolerant(text);
}

void CCollector::OnContact()
{
    OnRequest(true);
}

void CCollector::OnAbout()
{
    const int answer = CInfoDlgWin::showCustomMessageBox(
        translator->t(QStringLiteral("About")),
        kProductName.mid(1) + forPlatform() + QStringLiteral("\r\n") + translator->t(QStringLiteral("Version"))
            + QLatin1Char(' ') + kVersion,
        translator->t(QStringLiteral("Visit")) + QStringLiteral(" Varnel"), appSettings,
        appSettings->resourceImagesFolder + QStringLiteral("logo.png"), this);
    if (answer == 0)
        QDesktopServices::openUrl(QUrl(appSettings->makerSiteUrl));
}

void CCollector::OnLogo()
{
    OnAbout();
}

// ---- Colnect ----

void CCollector::onImportColnect()
{
    runColnect(CGetMyCollectionDlg::ImportMode);
}

void CCollector::onSyncColnect()
{
    const QString crlf = QStringLiteral("\r\n");
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                       translator->t(QStringLiteral("Are You sure?")) + crlf
                                           + translator->t(QStringLiteral("Synchronization will erase items absent in"))
                                           + crlf + translator->t(QStringLiteral("Colnect collection")),
                                       appSettings, this)
        != 0)
        return;
    runColnect(CGetMyCollectionDlg::SyncMode);
}

void CCollector::onSyncDropBox()
{
    // With no collection open the restore overwrites nothing of what the person is working on.
    if (!dataFile->isDocEmpty()
        && CInfoDlgWin::showAskMessageBox(
            translator->t(QStringLiteral("Warning")),
            translator->t(QStringLiteral("Your current database will be overwritten!")) + QStringLiteral("\r\n")
                + translator->t(QStringLiteral("Would you like to proceed with previous DB restoration?")),
            appSettings, this)
        != 0)
        return;
    // No picture is still being written into the folder the restore may replace.
    takeInPendingEdits();
    stopTmr();
    {
        // The window restores and has this window reopen the collection itself.
        CDropBoxManagerDlgWin manager(dataFile, appSettings, this);
        CModalSeam::exec(&manager);
    }
    startTmr();
}

void CCollector::runColnect(int mode)
{
    // The window runs the parser file's Colnect section; without one it could only fail.
    const scriptStruct parser = CParserTools::loadParsers(appSettings);
    const bool installed = std::any_of(parser.sections.cbegin(), parser.sections.cend(), [](const scrLangLevel& s) {
        return s.name == ParserParts::colnectSection();
    });
    if (!installed) {
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Message")),
                                        translator->t(QStringLiteral("No Colnect parser is installed")), appSettings,
                                        this);
        return;
    }

    // The refresh after the run builds the form anew: what it shows is stored first.
    takeInPendingEdits();
    stopTmr();
    const QVector<CDataFile::slinedata*> itemsBefore = docRecord->items;
    const bool modifiedBefore = localRes->modified.changedInMemory();
    const int outcome = colnectWindowRunner(dataFile, mode, this);
    // The views still hold the items they showed before; any change to the list means they must
    // be rebuilt, whatever outcome the window reported.
    if (outcome != 0 || docRecord->items != itemsBefore || localRes->modified.changedInMemory() != modifiedBefore)
        OnRefreshAll();
    startTmr();
}

// ---- Dropbox ----

void CCollector::OnSendDropBox()
{
    // A confirmed authorisation during a send asks for another pass; it runs here, after the
    // pass it interrupted has returned, so that two uploads never share the engine's stack.
    if (dropboxSending) {
        dropboxRetry = true;
        return;
    }
    do {
        dropboxRetry = false;
        dropboxSending = true;
        sendDropBoxOnce();
        dropboxSending = false;
    } while (dropboxRetry);
}

void CCollector::sendDropBoxOnce()
{
    // The question below covers what the fast-edit form shows; the upload reads the images folder.
    takeInPendingEdits();
    if (localRes->modified
        && CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                          translator->t(QStringLiteral("Would you like to save changes before sending?")),
                                          appSettings, this)
               == 0)
        saveWithStatus();
    stopTmr();

    CProgressDialog progress(translator->t(QStringLiteral("Uploading")) + QStringLiteral("..."),
                             translator->t(QStringLiteral("Cancel")), 0, 100, this);
    progress.setModal(true);
    progress.setStyleSheet(QString());
    progress.hideCancelButton();
    auto* cancel = new QPushButton(translator->t(QStringLiteral("Cancel")), &progress);
    cancel->setGeometry(160, 82, 80, 23);
    appSettings->style->setWidgetStyle(cancel, DLG_MESSAGE, WT_CANCEL_BUTTON);
    connect(cancel, &QPushButton::clicked, &progress, &CProgressDialog::cancel);
    progress.setFixedSize(250, 110);
    progress.show();
    progress.setValue(0);

    if (!dropboxManager) {
        dropboxManager = dropboxManagerFactory(this);
        connect(dropboxManager, &CDropBoxManager::signalTokenExpired, this, &CCollector::dropBoxTokenExpired);
        connect(dropboxManager, &CDropBoxManager::complite, this, &CCollector::outMessageBox);
        connect(dropboxManager, &CDropBoxManager::error, this, &CCollector::outMessageBox);
    }
    // These end with the progress window.
    connect(dropboxManager, &CDropBoxManager::progress, &progress, &CProgressDialog::setValue);
    connect(cancel, &QPushButton::clicked, dropboxManager, &CDropBoxManager::cancelConnect);
    connect(&progress, &CProgressDialog::canceled, dropboxManager, &CDropBoxManager::cancelConnect);

    dropboxManager->init(dataFile);
    dropboxManager->msterSyncCyrBD();
    startTmr();
}

void CCollector::outMessageBox(QString text)
{
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Message")), text, appSettings, this);
}

void CCollector::dropBoxTokenExpired(QString link)
{
    if (!dropboxManager)
        return;
    QDialog dialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setObjectName(QStringLiteral("dropboxLoginDialog"));
    dialog.setFixedSize(640, 225);
    dialog.setWindowTitle(translator->t(QStringLiteral("Login on Dropbox")));

    auto* label = new QLabel(&dialog);
    label->setGeometry(0, 0, dialog.width(), dialog.height() - 45);
    QFont font = label->font();
    font.setPointSize(14);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // The link carries a request token and comes from the network: it is escaped, and offered
    // only as an https address, so no other scheme can be opened from here.
    QString anchor;
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https")) {
        const QString escaped = link.toHtmlEscaped();
        anchor = QStringLiteral("<a href=\"%1\">%1</a>").arg(escaped);
    }
    label->setText(QStringLiteral("<font size=4><p>") + translator->t(QStringLiteral("You need to allow access to your Dropbox"))
                   + QStringLiteral("<br>") + translator->t(QStringLiteral("Go to the link")) + QStringLiteral(":</p>")
                   + anchor + QStringLiteral("</font>"));
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);

    auto* done = new QPushButton(translator->t(QStringLiteral("Done")), &dialog);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setGeometry(dialog.width() / 2 + 3, 197, 80, 23);
    appSettings->style->setWidgetStyle(done, DLG_MESSAGE, WT_OK_BUTTON);
    auto* cancel = new QPushButton(translator->t(QStringLiteral("Cancel")), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(dialog.width() / 2 - 4 - 79, 197, 80, 23);
    appSettings->style->setWidgetStyle(cancel, DLG_MESSAGE, WT_CANCEL_BUTTON);

    connect(done, &QPushButton::clicked, &dialog, [this, &dialog] {
        dialog.accept();
        regDropBox();
    });
    // The Cancel button, the close button and Escape all reject: one cancel for the engine.
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(&dialog, &QDialog::rejected, dropboxManager, &CDropBoxManager::cancelConnect);
    CModalSeam::exec(&dialog);
}

void CCollector::regDropBox()
{
    if (!dropboxManager)
        return;
    dropboxManager->tokenRequestArmed = false;
    dropboxManager->requestAccessToken();
    OnSendDropBox();
}
