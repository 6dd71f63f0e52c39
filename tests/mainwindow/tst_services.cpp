/*
 * Drives the main window's web look-ups, help mails, About box, Colnect import and sync, and the
 * Dropbox send and restore. Outside effects are caught rather than performed: DocumentFixture
 * records opened URLs, DocBoxes answers message boxes, and CModalSeam hooks stand in for modal
 * dialogs. Static factories swap in scripted parts: RefreshCounting counts view refreshes, and
 * ScriptedEngine replaces the Dropbox engine so that each send runs only what the test scripts.
 * Other tests run a real send against FakeDropbox, a local service with faults that can be
 * injected. Most tests also check that autosave is back on after the action.
 */
#include "documentfixture.h"

#include "cdropboxmanager.h"
#include "cprogressdialog.h"
#include "datagrid.h"
#include "dropboxmanagerdlg.h"
#include "fakedropbox.h"
#include "listwidget.h"
#include "newfiledlg.h"
#include "parserfilewriter.h"
#include "../dropbox/restorefixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QUrlQuery>
#include <QtTest>

using namespace ZRTest;

namespace {

// The main window with its views refresh counted.
class RefreshCounting : public CCollector
{
public:
    using CCollector::CCollector;
    // Counts each refresh and then runs the normal one, so the window behaves as usual.
    void OnRefreshAll() override
    {
        ++refreshes;
        CCollector::OnRefreshAll();
    }
    int refreshes = 0;
};

// Passed to DocumentFixture so its main window is built as a RefreshCounting.
ZR::CollectorFactory refreshCounting()
{
    return [](ZR* top) { return new RefreshCounting(top); };
}

// An engine whose upload only runs what the test scripts, and that counts what its holder asks.
class ScriptedEngine : public CDropBoxManager
{
public:
    using CDropBoxManager::CDropBoxManager;

    // Records the file on every init, which shows whether the engine is reused across sends.
    void init(CDataFile* file) override { initFiles.append(file); }
    // depth rises only while a send runs. A maxDepth above 1 means a send began inside another.
    void msterSyncCyrBD() override
    {
        ++sends;
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        if (onSend)
            onSend(this, sends);
        --depth;
    }
    // Records the armed flag as it stood when the access token was requested.
    void requestAccessToken() override
    {
        armedAtAccess.append(tokenRequestArmed);
        ++accessRequests;
    }
    void cancelConnect() override { ++cancels; }

    // Called inside each send with the running send count, starting at 1.
    std::function<void(ScriptedEngine*, int send)> onSend;
    QList<CDataFile*> initFiles;
    QList<bool> armedAtAccess;
    int sends = 0;
    int depth = 0;
    int maxDepth = 0;
    int accessRequests = 0;
    int cancels = 0;
};

// An https loopback link whose query has an "&", so the escaping of the link into markup is
// exercised.
const QString kLink = QStringLiteral("https://127.0.0.1/1/oauth/authorize?oauth_token=reqtok&x=1");

void selectAllRows(CCollector* c)
{
    c->listWidget->grid->selectAll();
}

QString titleOfRow(CCollector* c, int row)
{
    CDataFile* df = c->dataFile;
    // The first column's UserRole holds the item's number. getIndex turns it into a position in
    // doc.items, and the title is found by field id, so this does not depend on grid order.
    const int number = c->listWidget->grid->model()->index(row, 0).data(Qt::UserRole).toInt();
    return df->fieldToText(df->doc.items.at(df->getIndex(number)), df->indexByFieldID(QStringLiteral("title")), false);
}

} // namespace

class tst_Services : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lookUpQueries_data();
    void lookUpQueries();
    void atMostTenSearchesInGridOrder();
    void noTitleFieldSearchesNothing();
    void helpMailsAndManual();
    void aboutBox_data();
    void aboutBox();
    void entriesAreEnabledAndConnected();

    void colnectRefreshFollowsChanges_data();
    void colnectRefreshFollowsChanges();
    void colnectSyncAsksFirst();
    void colnectWithoutParserSaysSo();

    void engineMadeOnceOneBoxPerMessage();
    void unsavedChangesAnsweredNoSendsTheFileOnDisk();
    void progressWindowAndItsCancel();
    void authorisationLink_data();
    void authorisationLink();
    void closingAuthorisationCancels();
    void doneRetriesOnceAfterTheUploadReturned();
    void realUploadReachesTheService();
    void withdrawnAccessDuringSendSaysSoThenOneSignIn_data();
    void withdrawnAccessDuringSendSaysSoThenOneSignIn();
    void importFromDropboxAsksFirst_data();
    void importFromDropboxAsksFirst();
    void importFromDropboxReopensTheRestoredCollection();
    void screenshots();

private:
    QStringList caughtSearches(const DocumentFixture& f) const;
};

void tst_Services::init()
{
    // Each test starts with no dialog hooks.
    CModalSeam::resetHooks();
}

void tst_Services::cleanup()
{
    CModalSeam::resetHooks();
    // Tests replace the static engine factory. Restoring the real one keeps a ScriptedEngine out
    // of later tests.
    CCollector::dropboxManagerFactory = [](QObject* parent) { return new CDropBoxManager(parent); };
}

QStringList tst_Services::caughtSearches(const DocumentFixture& f) const
{
    QStringList list;
    for (const QUrl& url : f.urls.urls)
        list << url.toString(QUrl::FullyEncoded);
    return list;
}

void tst_Services::lookUpQueries_data()
{
    QTest::addColumn<bool>("ebay");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("value");

    // eBay joins words with "+", puts a "+" in front and collapses repeated blanks. The other site
    // turns each blank into "+", so the two blanks become "++".
    QTest::newRow("eBay, two blanks") << true << "Silver  Dollar 1921" << "+Silver+Dollar+1921";
    QTest::newRow("Delcampe, two blanks") << false << "Silver  Dollar 1921" << "Silver++Dollar+1921";
    QTest::newRow("eBay, empty title") << true << "" << "";
    QTest::newRow("Delcampe, empty title") << false << "" << "";
    // The title's "&" and "#" come back intact in the decoded value, so they were encoded, not
    // taken as query syntax.
    QTest::newRow("eBay, ampersand and hash") << true << "Salt & Pepper #2" << "+Salt+&+Pepper+#2";
    // The title's own "+" signs sit next to the one for the blank, giving "C+++100%".
    QTest::newRow("Delcampe, plus and percent") << false << "C++ 100%" << "C+++100%";
}

void tst_Services::lookUpQueries()
{
    QFETCH(bool, ebay);
    QFETCH(QString, title);
    QFETCH(QString, value);

    DocumentFixture f;
    // OnLookEBayDe builds on the URL in slot 3, as the host check below shows.
    f.collector->appSettings->ebaySiteUrls[3] = QStringLiteral("https://ebay.test.de");
    f.collector->appSettings->delcampeSiteUrl = QStringLiteral("https://delcampe.test");
    f.openWithTitles({title});
    selectAllRows(f.collector);
    if (ebay)
        f.collector->OnLookEBayDe();
    else
        f.collector->OnLookDelcampe();

    QCOMPARE(f.urls.urls.size(), 1);
    const QUrl url = f.urls.urls.first();
    const QUrlQuery query(url);
    // Decoded values are compared, so the checks do not depend on how the URL was percent-encoded.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (ebay) {
        QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("https://ebay.test.de/sch/i.html"));
        // The title's own "&", "#" and "+" stay inside the one searched value.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), qMakePair(QStringLiteral("_nkw"), value));
        QCOMPARE(items.at(1), qMakePair(QStringLiteral("_sacat"), QStringLiteral("See-All-Categories")));
        QCOMPARE(items.at(2).first, QStringLiteral("_trksid"));
        QVERIFY2(QRegularExpression(QStringLiteral("^p[1-9]?\\d{0,3}\\.c0\\.m[1-9]?\\d{0,2}\\.l[1-9]?\\d{0,3}$"))
                     .match(items.at(2).second)
                     .hasMatch(),
                 qPrintable(items.at(2).second));
    } else {
        QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("https://delcampe.test/items"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0), qMakePair(QStringLiteral("searchString"), value));
    }
}

void tst_Services::atMostTenSearchesInGridOrder()
{
    QStringList titles;
    // Twelve items are selected, but only the first ten grid rows are searched.
    for (int i = 0; i < 12; ++i)
        titles << QStringLiteral("Coin%1").arg(i);
    DocumentFixture f;
    f.openWithTitles(titles);
    selectAllRows(f.collector);
    f.collector->OnLookDelcampe();

    QStringList expected;
    // The expected titles are read from the grid, so the order checked is the grid's, not the
    // insertion order.
    for (int row = 0; row < 10; ++row)
        expected << titleOfRow(f.collector, row);
    QStringList searched;
    for (const QUrl& url : f.urls.urls)
        searched << QUrlQuery(url).queryItemValue(QStringLiteral("searchString"));
    QCOMPARE(searched, expected);
}

void tst_Services::noTitleFieldSearchesNothing()
{
    DocumentFixture f;
    f.openWithTitles({QStringLiteral("Anything")});
    CDataFile* df = f.file();
    // Once no field has the id "title", neither look-up opens a URL.
    df->doc.fields[df->indexByFieldID(QStringLiteral("title"))].fieldID = QStringLiteral("name");
    selectAllRows(f.collector);
    f.collector->OnLookEBayCom();
    f.collector->OnLookDelcampe();
    QVERIFY(f.urls.urls.isEmpty());
}

void tst_Services::helpMailsAndManual()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    c->appSettings->supportMailAddress = QStringLiteral("help@example.org");
    c->appSettings->userGuideUrl = QStringLiteral("https://example.org/guide.html");
    // Three mails and then the manual, so four URLs in call order.
    c->OnSupport();
    c->OnRequest(false);
    c->OnContact();
    c->OnManual();

    QCOMPARE(f.urls.urls.size(), 4);
    // The first three are mailto URLs to the configured support address.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.urls.urls.at(i).scheme(), QStringLiteral("mailto"));
        QCOMPARE(f.urls.urls.at(i).path(), QStringLiteral("help@example.org"));
    }
    auto value = [&](int i, const char* key) {
        return QUrlQuery(f.urls.urls.at(i)).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    QCOMPARE(value(0, "Subject"), QStringLiteral("Support request for Varnel Dumarovistelle for Linux"));
    QCOMPARE(value(1, "Subject"), QStringLiteral("New feature request for Varnel Dumarovistelle for Linux"));
    // The feature request from OnRequest carries a body. The contact mail below has none.
    QCOMPARE(value(1, "body"), QStringLiteral("Hello,\nI would like to request new features:"));
    QCOMPARE(value(2, "Subject"), QStringLiteral("New feature request for Varnel Dumarovistelle for Linux"));
    QVERIFY(!QUrlQuery(f.urls.urls.at(2)).hasQueryItem(QStringLiteral("body")));
    QCOMPARE(f.urls.urls.at(3), QUrl(QStringLiteral("https://example.org/guide.html")));
}

void tst_Services::aboutBox_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opensSite");
    // Only the "Visit" answer opens the maker site. Closing the box or pressing Ok opens nothing.
    QTest::newRow("Visit") << "Visit Varnel" << true;
    QTest::newRow("closed") << "" << false;
    QTest::newRow("Ok") << "Ok" << false;
}

void tst_Services::aboutBox()
{
    QFETCH(QString, answer);
    QFETCH(bool, opensSite);

    DocumentFixture f;
    CCollector* c = f.collector;
    c->appSettings->makerSiteUrl = QStringLiteral("https://example.org/maker/");
    DocBoxes boxes;
    boxes.answers << answer;
    // Clicking the logo shows the About box once.
    c->btnLogo->click();

    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().title, QStringLiteral("About"));
    QCOMPARE(boxes.seen.first().text, QStringLiteral("Varnel Dumarovistelle for Linux\r\nVersion 5.12.11"));
    QCOMPARE(f.urls.urls, opensSite ? QList<QUrl>{QUrl(QStringLiteral("https://example.org/maker/"))} : QList<QUrl>{});
}

void tst_Services::entriesAreEnabledAndConnected()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("Coin")});
    selectAllRows(c);
    c->updateControlStatus(false);
    const QList<QAction*> lookUps = {c->actEbayCom, c->actEbayCoUk, c->actEbayFr, c->actEbayDe,
                                     c->actEbayEs,  c->actEbayIt,   c->actDelcampe};
    const QList<QAction*> help = {c->actUserGuide, c->actSupport, c->actFeatureRequest};
    // Each look-up and help entry must be enabled and, when triggered, open a URL.
    for (QAction* action : lookUps + help) {
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        action->trigger();
    }
    QStringList hosts;
    // QList::value gives an empty URL past the end, so a missing URL shows as a wrong host rather
    // than a crash.
    for (int i = 0; i < lookUps.size(); ++i)
        hosts << f.urls.urls.value(i).host();
    QCOMPARE(hosts, (QStringList{"www.ebay.com", "www.ebay.co.uk", "www.ebay.fr", "www.ebay.de", "www.ebay.es",
                                 "www.ebay.it", "www.delcampe.net"}));
    QCOMPARE(f.urls.urls.size(), lookUps.size() + help.size());
    // Reading the property covers QAction and button alike.
    for (QObject* command : {static_cast<QObject*>(c->actAbout), static_cast<QObject*>(c->btnLogo),
                             static_cast<QObject*>(c->actSendDropbox), static_cast<QObject*>(c->actImportColnect),
                             static_cast<QObject*>(c->actSyncColnect)})
        QVERIFY2(command->property("enabled").toBool(), qPrintable(command->objectName()));
    QVERIFY(c->actSendDropbox->isEnabled());
    QVERIFY(c->actImportColnect->isEnabled());
}

void tst_Services::colnectRefreshFollowsChanges_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("dropItem");
    QTest::addColumn<bool>("markModified");
    QTest::addColumn<bool>("refreshed");

    // A refresh follows a run that finished (1) or aborted (-1), or any change to the items or to
    // the modified flag. A plain close with no change (0) skips it.
    QTest::newRow("closed without a run") << 0 << false << false << false;
    QTest::newRow("finished run") << 1 << false << false << true;
    QTest::newRow("aborted run") << -1 << false << false << true;
    QTest::newRow("outcome 0, items changed") << 0 << true << false << true;
    QTest::newRow("outcome 0, modified flag changed") << 0 << false << true << true;
}

void tst_Services::colnectRefreshFollowsChanges()
{
    QFETCH(int, outcome);
    QFETCH(bool, dropItem);
    QFETCH(bool, markModified);
    QFETCH(bool, refreshed);

    DocumentFixture f(refreshCounting());
    auto* c = static_cast<RefreshCounting*>(f.collector);
    f.openWithTitles({QStringLiteral("A"), QStringLiteral("B")});
    // A parser file with a Colnect section is written to the data folder, so the import reaches
    // the window runner.
    QVERIFY(ParserFileWriter::fixtureParser(QUrl(QStringLiteral("http://127.0.0.1:1/")))
                .writeTo(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    QList<int> modes;
    bool suspendedDuringRun = false;
    const auto keep = CCollector::colnectWindowRunner;
    // Stands in for the Colnect window. It records the mode and whether autosave was suspended
    // while it ran, then makes the changes the row asks for.
    CCollector::colnectWindowRunner = [&](CDataFile* file, int mode, QWidget*) {
        modes << mode;
        suspendedDuringRun = c->autosaveSuspended;
        if (dropItem)
            delete file->doc.items.takeLast();
        if (markModified)
            file->local.modified.set();
        return outcome;
    };
    c->actImportColnect->trigger();
    // The real runner is put back, so later tests do not see this lambda.
    CCollector::colnectWindowRunner = keep;

    // Import runs the window once, in mode 0.
    QCOMPARE(modes, QList<int>{0});
    QVERIFY(suspendedDuringRun);
    QVERIFY(!c->autosaveSuspended);
    QCOMPARE(c->refreshes, refreshed ? 1 : 0);
}

void tst_Services::colnectSyncAsksFirst()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("A")});
    QVERIFY(ParserFileWriter::fixtureParser(QUrl(QStringLiteral("http://127.0.0.1:1/")))
                .writeTo(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    QList<int> modes;
    const auto keep = CCollector::colnectWindowRunner;
    CCollector::colnectWindowRunner = [&](CDataFile*, int mode, QWidget*) {
        modes << mode;
        return 0;
    };
    DocBoxes boxes;
    // The first warning is dismissed, so no run follows. The second is answered Yes, which runs
    // mode 1 once.
    boxes.answers << QString() << QStringLiteral("Yes");
    c->onSyncColnect();
    c->actSyncColnect->trigger();
    CCollector::colnectWindowRunner = keep;

    QCOMPARE(modes, QList<int>{1});
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen.at(0).title, QStringLiteral("Warning"));
    QCOMPARE(boxes.seen.at(0).text,
             QStringLiteral("Are You sure?\r\nSynchronization will erase items absent in\r\nColnect collection"));
}

void tst_Services::colnectWithoutParserSaysSo()
{
    // The shipped parser file has no Colnect section; the real window is never built.
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("A")});
    DocBoxes boxes;
    int others = 0;
    // The comma operator counts the dialog and returns 0.
    boxes.otherDialog = [&](QDialog*) { return ++others, 0; };
    c->onImportColnect();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("No Colnect parser is installed")});
    QCOMPARE(others, 0);
    QVERIFY(!c->autosaveSuspended);
}

void tst_Services::engineMadeOnceOneBoxPerMessage()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("A")});
    int made = 0;
    ScriptedEngine* engine = nullptr;
    CCollector::dropboxManagerFactory = [&](QObject* parent) {
        ++made;
        engine = new ScriptedEngine(parent);
        // Every send reports progress. The first completes and the second fails, so two message
        // boxes appear.
        engine->onSend = [](ScriptedEngine* e, int send) {
            emit e->progress(50);
            if (send == 1)
                emit e->complite(QStringLiteral("Done one"));
            else
                emit e->error(QStringLiteral("Connection ERROR"));
        };
        return engine;
    };
    DocBoxes boxes;
    // The action and the direct call both send, but the factory runs only once, so the engine is
    // kept between sends.
    c->actSendDropbox->trigger();
    c->OnSendDropBox();

    QCOMPARE(made, 1);
    QCOMPARE(engine->sends, 2);
    QCOMPARE(engine->initFiles, (QList<CDataFile*>{c->dataFile, c->dataFile}));
    QCOMPARE(boxes.texts(), (QStringList{"Done one", "Connection ERROR"}));
    QCOMPARE(boxes.seen.first().title, QStringLiteral("Message"));
    QVERIFY(!c->autosaveSuspended);
}

void tst_Services::unsavedChangesAnsweredNoSendsTheFileOnDisk()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("A")});
    QVERIFY(c->saveDocument(false));
    const QByteArray onDisk = DocumentFixture::bytes(f.path());
    // Marks the collection changed after saving, so the send asks whether to save first.
    c->localRes->modified.set();
    ScriptedEngine* engine = nullptr;
    CCollector::dropboxManagerFactory = [&](QObject* parent) { return engine = new ScriptedEngine(parent); };
    DocBoxes boxes;
    // With "No", the send goes ahead with the file as it is on disk: the bytes stay unchanged and
    // the flag stays set.
    boxes.answers << QStringLiteral("No");
    c->OnSendDropBox();

    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().text, QStringLiteral("Would you like to save changes before sending?"));
    QVERIFY(c->localRes->modified);
    QCOMPARE(DocumentFixture::bytes(f.path()), onDisk);
    QCOMPARE(engine->sends, 1);
}

void tst_Services::progressWindowAndItsCancel()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("A")});
    // Counted before the send, so the final compare shows that the send's own window was removed.
    const int windowsBefore = c->findChildren<CProgressDialog*>().size();
    ScriptedEngine* engine = nullptr;
    QSize size;
    bool modal = false;
    QList<QRect> cancelButtons;
    int valueSeen = -1;
    CCollector::dropboxManagerFactory = [&](QObject* parent) {
        engine = new ScriptedEngine(parent);
        // Runs inside the send, while the progress window is up. It reads its layout, pushes a
        // progress value and then clicks its visible buttons.
        engine->onSend = [&](ScriptedEngine* e, int) {
            CProgressDialog* progress = nullptr;
            for (CProgressDialog* window : c->findChildren<CProgressDialog*>())
                if (window->isVisible())
                    progress = window;
            if (!progress)
                return;
            size = progress->size();
            modal = progress->isModal();
            emit e->progress(40);
            valueSeen = progress->value();
            for (QPushButton* button : progress->findChildren<QPushButton*>())
                if (button->isVisible() && button->text() == QLatin1String("Cancel"))
                    cancelButtons << button->geometry();
            // Clicking the only visible button, Cancel, must reach the engine's cancelConnect.
            for (QPushButton* button : progress->findChildren<QPushButton*>())
                if (button->isVisible())
                    button->click();
        };
        return engine;
    };
    c->OnSendDropBox();

    QCOMPARE(size, QSize(250, 110));
    QVERIFY(modal);
    QCOMPARE(cancelButtons, QList<QRect>{QRect(160, 82, 80, 23)});
    QCOMPARE(valueSeen, 40);
    QVERIFY(engine->cancels > 0);
    // The window goes with its send.
    QCOMPARE(c->findChildren<CProgressDialog*>().size(), windowsBefore);
}

void tst_Services::authorisationLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("anchored");
    QTest::newRow("https") << kLink << true;
    // Only an https link becomes an anchor. http, javascript: and a link holding markup are shown
    // without one.
    QTest::newRow("http") << "http://127.0.0.1/1/oauth/authorize?oauth_token=t" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("markup in the link") << "https://h.test/a?\"><b>x</b>" << false;
}

void tst_Services::authorisationLink()
{
    QFETCH(QString, link);
    QFETCH(bool, anchored);

    DocumentFixture f;
    CCollector* c = f.collector;
    // The engine is set directly, so the sign-in panel can be raised without a send.
    c->dropboxManager = new ScriptedEngine(c);
    DocBoxes boxes;
    QString title;
    QSize size;
    QString text;
    QRect done;
    QRect cancel;
    // Records the sign-in panel's title, size, label text and button geometry, then rejects it.
    boxes.otherDialog = [&](QDialog* dialog) {
        title = dialog->windowTitle();
        size = dialog->size();
        text = dialog->findChild<QLabel*>()->text();
        done = dialog->findChild<QPushButton*>(QStringLiteral("doneButton"))->geometry();
        cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->geometry();
        dialog->reject();
        return 0;
    };
    c->dropBoxTokenExpired(link);

    QCOMPARE(title, QStringLiteral("Login on Dropbox"));
    QCOMPARE(size, QSize(640, 225));
    QCOMPARE(done, QRect(323, 197, 80, 23));
    QCOMPARE(cancel, QRect(237, 197, 80, 23));
    QVERIFY(text.contains(QStringLiteral("You need to allow access to your Dropbox<br>Go to the link:")));
    QCOMPARE(text.contains(QStringLiteral("<a href=")), anchored);
    // Markup inside the link must never reach the label unescaped.
    QVERIFY2(!text.contains(QStringLiteral("<b>x")), qPrintable(text));
    if (anchored)
        QVERIFY(text.contains(link.toHtmlEscaped() + QStringLiteral("\">") + link.toHtmlEscaped() + QStringLiteral("</a>")));
}

void tst_Services::closingAuthorisationCancels()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("A")});
    ScriptedEngine* engine = nullptr;
    CCollector::dropboxManagerFactory = [&](QObject* parent) {
        engine = new ScriptedEngine(parent);
        engine->onSend = [](ScriptedEngine* e, int) { emit e->signalTokenExpired(kLink); };
        return engine;
    };
    DocBoxes boxes;
    int shown = 0;
    boxes.otherDialog = [&](QDialog* dialog) {
        ++shown;
        // As the title bar's close button does it.
        dialog->show();
        dialog->close();
        return 0;
    };
    c->OnSendDropBox();

    // The panel opens once. Closing it cancels the connection, asks for no token and sends no
    // retry.
    QCOMPARE(shown, 1);
    QCOMPARE(engine->cancels, 1);
    QCOMPARE(engine->accessRequests, 0);
    QCOMPARE(engine->sends, 1);
}

void tst_Services::doneRetriesOnceAfterTheUploadReturned()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    f.openWithTitles({QStringLiteral("A")});
    ScriptedEngine* engine = nullptr;
    CCollector::dropboxManagerFactory = [&](QObject* parent) {
        engine = new ScriptedEngine(parent);
        engine->onSend = [](ScriptedEngine* e, int send) {
            if (send == 1) {
                // Armed only on the first send, so the retry can tell whether the flag was
                // cleared.
                e->tokenRequestArmed = true;
                emit e->signalTokenExpired(kLink);
            }
        };
        return engine;
    };
    DocBoxes boxes;
    boxes.otherDialog = [&](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("doneButton"))->click();
        return 0;
    };
    c->OnSendDropBox();

    QCOMPARE(engine->accessRequests, 1);
    // The flag had been cleared by the time Done requested access.
    QCOMPARE(engine->armedAtAccess, QList<bool>{false});
    QCOMPARE(engine->sends, 2);
    // The retry runs after the first send returned, not nested inside it, so depth never passes 1.
    QCOMPARE(engine->maxDepth, 1);
    QCOMPARE(engine->cancels, 0);
    QVERIFY(!c->autosaveSuspended);
}

void tst_Services::realUploadReachesTheService()
{
    FakeDropbox fake;
    DocumentFixture f;
    CCollector* c = f.collector;
    // Points the application at the local FakeDropbox service.
    QVERIFY(RestoreFixture::startService(fake, c->appSettings));
    f.openWithTitles({QStringLiteral("A")});
    QVERIFY(c->saveDocument(false));
    const QByteArray onDisk = DocumentFixture::bytes(f.path());
    QVERIFY(!onDisk.isEmpty());

    DocBoxes boxes;
    c->OnSendDropBox();

    QStringList streams;
    for (const QString& path : fake.paths())
        if (path.endsWith(QLatin1String(".zrsync")))
            streams << path;
    QCOMPARE(streams.size(), 1);
    // The single uploaded stream must carry the saved file's bytes.
    QVERIFY(fake.file(streams.first()).contains(onDisk));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().title, QStringLiteral("Message"));
    QVERIFY(fake.refused.isEmpty());
}

void tst_Services::withdrawnAccessDuringSendSaysSoThenOneSignIn_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("while the stream is committed") << "commit_chunked_upload";
    QTest::newRow("while the free space is read") << "account_info";
}

void tst_Services::withdrawnAccessDuringSendSaysSoThenOneSignIn()
{
    QFETCH(QString, request);
    FakeDropbox fake;
    DocumentFixture f;
    CCollector* c = f.collector;
    QVERIFY(RestoreFixture::startService(fake, c->appSettings));
    f.openWithTitles({QStringLiteral("A")});
    QVERIFY(c->saveDocument(false));
    {
        DocBoxes boxes;
        c->OnSendDropBox();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Synchronization successful")});
    }
    const QByteArray onDisk = DocumentFixture::bytes(f.path());
    // Snapshot of every remote file after the successful send, compared after the refused one.
    const QMap<QString, QByteArray> remote = [&fake] {
        QMap<QString, QByteArray> files;
        for (const QString& path : fake.paths())
            files.insert(path, fake.file(path));
        return files;
    }();

    // The service withdraws the access during the next send. A box stays open a while, as a
    // person reads it; nothing may open on top of it or of the progress window.
    FakeDropbox::Fault refused;
    // A 401 on the named request stands for withdrawn access.
    refused.status = 401;
    fake.addFault(request, refused);
    QStringList shown;
    bool boxOpen = false;
    int stacked = 0;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        // The box waits 300 ms while spinning the event loop, as a person reading it would. Any
        // dialog that opens during that wait is counted as stacked.
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            shown << QStringLiteral("box:%1|%2").arg(box->windowTitle(), box->infoDlg->textLabel->text());
            boxOpen = true;
            QTest::qWait(300);
            boxOpen = false;
            box->infoDlg->okButton->click();
            return 0;
        }
        // Any other dialog counts the progress windows still visible and any open box. Both must
        // be zero when the sign-in panel appears.
        shown << QStringLiteral("panel:") + dialog->windowTitle();
        for (CProgressDialog* progress : c->findChildren<CProgressDialog*>())
            stacked += progress->isVisible();
        stacked += boxOpen;
        dialog->reject();
        return 0;
    };
    c->OnSendDropBox();

    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown, (QStringList{"box:Message|Access to your Dropbox folder was withdrawn.\n"
                                 "Sign in to Dropbox again to continue.",
                                 "panel:Login on Dropbox"}));
    QCOMPARE(stacked, 0);
    // A further wait shows that no second panel or box follows.
    QTest::qWait(200);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(DocumentFixture::bytes(f.path()), onDisk);
    // The refused send must leave the remote files as they were.
    for (auto it = remote.cbegin(); it != remote.cend(); ++it)
        QCOMPARE(fake.file(it.key()), it.value());
    // The withdrawn token is dropped from the settings.
    QVERIFY(c->appSettings->dropboxToken.isEmpty());
    QVERIFY(!c->autosaveSuspended);
}

void tst_Services::importFromDropboxAsksFirst_data()
{
    QTest::addColumn<bool>("open");
    // With a collection open, the warning comes first and is declined. With nothing open, the
    // restore window opens directly.
    QTest::newRow("a collection open: asked, declined") << true;
    QTest::newRow("nothing open: nothing to overwrite, no question") << false;
}

void tst_Services::importFromDropboxAsksFirst()
{
    QFETCH(bool, open);
    FakeDropbox fake;
    DocumentFixture f;
    CCollector* c = f.collector;
    QVERIFY(RestoreFixture::startService(fake, c->appSettings));
    QVERIFY(c->actImportDropbox->isEnabled());
    if (open)
        f.openWithTitles({QStringLiteral("A")});
    QVERIFY(c->actImportDropbox->isEnabled());
    DocBoxes boxes;
    QStringList windows;
    boxes.otherDialog = [&](QDialog* dialog) {
        windows << QString::fromLatin1(dialog->metaObject()->className());
        dialog->close();
        return 0;
    };
    c->actImportDropbox->trigger();
    if (open) {
        QCOMPARE(windows, QStringList());
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().title, QStringLiteral("Warning"));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Your current database will be overwritten!\r\n"
                                                         "Would you like to proceed with previous DB restoration?"));
    } else {
        QCOMPARE(boxes.seen.size(), 0);
        QCOMPARE(windows, QStringList{QStringLiteral("CDropBoxManagerDlgWin")});
    }
    QVERIFY(!c->autosaveSuspended);
}

void tst_Services::importFromDropboxReopensTheRestoredCollection()
{
    FakeDropbox fake;
    DocumentFixture f;
    CCollector* c = f.collector;
    QVERIFY(RestoreFixture::startService(fake, c->appSettings));
    // The copy in the cloud holds two items; the open collection has one by now.
    f.openWithTitles({QStringLiteral("Cloud A"), QStringLiteral("Cloud B")});
    const QByteArray cloud = DocumentFixture::bytes(f.path());
    QVERIFY(!cloud.isEmpty());
    // The cloud copy is stored as a sync stream made from the two-item file's bytes.
    fake.putFile(QStringLiteral("/Dumarovistelle/Coins_Cloud_77.zrsync"),
                 RestoreFixture::streamOf(QStringLiteral("Coins.zr"), cloud, {}));
    // Replaces the open collection with a one-item one, so a restore can be told apart from the
    // local file.
    f.openWithTitles({QStringLiteral("Local")});
    const QString before = f.path();

    DocBoxes boxes;
    boxes.answers = QStringList{QStringLiteral("Yes")};
    QStringList windows;
    bool suspended = false;
    bool parentIsMainWindow = false;
    boxes.otherDialog = [&](QDialog* dialog) {
        windows << QString::fromLatin1(dialog->metaObject()->className());
        if (auto* host = qobject_cast<CDropBoxManagerDlgWin*>(dialog)) {
            suspended = c->autosaveSuspended;
            parentIsMainWindow = host->parentWidget() == c;
            CDropBoxManagerDlg* d = host->dropBoxManagerDlg;
            // QTRY_VERIFY returns on failure, and the hook must return an int, so the check is
            // wrapped in a void lambda. It waits until the listing has finished.
            [&] { QTRY_VERIFY(!d->isListing()); }();
            const QModelIndex row = d->rows->index(0, 0);
            d->grid->setCurrentIndex(row);
            // setCurrentIndex does not emit clicked, so the click is sent by hand for the dialog
            // to take up the row.
            emit d->grid->clicked(row);
            d->importButton->click();
        } else if (auto* place = qobject_cast<CNewFileDlgWin*>(dialog)) {
            place->newFileDlg->createButton->click();
        }
        return 0;
    };
    c->actImportDropbox->trigger();

    // The restore window comes first, then the new-file dialog for where to place the copy.
    QCOMPARE(windows, (QStringList{"CDropBoxManagerDlgWin", "CNewFileDlgWin"}));
    QVERIFY(suspended);
    QVERIFY(parentIsMainWindow);
    QVERIFY(!c->autosaveSuspended);
    // The restored collection is opened from a new path, and its bytes equal the cloud copy's.
    QVERIFY(f.path() != before);
    QCOMPARE(DocumentFixture::bytes(f.path()), cloud);
    QStringList titles;
    for (int row = 0; row < c->listWidget->grid->model()->rowCount(); ++row)
        titles << titleOfRow(c, row);
    titles.sort();
    QCOMPARE(titles, (QStringList{"Cloud A", "Cloud B"}));
}

void tst_Services::screenshots()
{
    // Runs only when a folder for the pictures is given. Otherwise the test is skipped.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the windows' pictures");
    FakeDropbox fake;
    DocumentFixture f;
    CCollector* c = f.collector;
    QVERIFY(RestoreFixture::startService(fake, c->appSettings));
    f.top->resize(1200, 760);
    f.top->show();
    f.openWithTitles({QStringLiteral("Silver Dollar 1921"), QStringLiteral("Gold Sovereign")});
    fake.putFile(QStringLiteral("/Dumarovistelle/Coins_Cloud_77.zrsync"),
                 RestoreFixture::streamOf(QStringLiteral("Coins.zr"), DocumentFixture::bytes(f.path()), {}));
    int shot = 0;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        dialog->show();
        // Wrapped for the same reason as above: QVERIFY needs a void function.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        // The first dialog is the overwrite warning, the second the restore window.
        const QString name = ++shot == 1 ? QStringLiteral("issue80-import-warning") : QStringLiteral("issue80-import-manager");
        dialog->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            box->infoDlg->okButton->click();
        dialog->close();
        return 0;
    };
    c->actImportDropbox->trigger();
    QCOMPARE(shot, 2);

    // A send during which the service withdraws the access: the message, then the sign-in panel
    // on its own. Each picture shows every window open at that moment, as they lie on the screen.
    FakeDropbox::Fault refused;
    refused.status = 401;
    fake.addFault(QStringLiteral("commit_chunked_upload"), refused);
    QStringList names{QStringLiteral("issue94-send-withdrawn"), QStringLiteral("issue94-send-signin")};
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        dialog->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
        if (!names.isEmpty()) {
            // Grabs the main window, then paints each other visible top-level window at its offset
            // from the main window's corner.
            QPixmap picture = f.top->grab();
            QPainter painter(&picture);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != f.top.get() && window->isVisible() && window != dialog)
                    painter.drawPixmap(window->geometry().topLeft() - f.top->geometry().topLeft(), window->grab());
            // The dialog is painted last, so it lies on top as it does on screen.
            painter.drawPixmap(dialog->geometry().topLeft() - f.top->geometry().topLeft(), dialog->grab());
            painter.end();
            picture.save(folder + QLatin1Char('/') + names.takeFirst() + QStringLiteral(".png"));
        }
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            box->infoDlg->okButton->click();
        dialog->close();
        return 0;
    };
    c->OnSendDropBox();
    // Polls until both pictures have been taken.
    QTRY_VERIFY(names.isEmpty());
}

QTEST_MAIN(tst_Services)
#include "tst_services.moc"
