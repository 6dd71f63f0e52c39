/*
 * Checks the template browser window, a CLoadTemplateDlgWin that shows a template site from a
 * LocalHttpServer in a QWebView; a link to a .zr file whose query lists picture paths makes it
 * fetch the collection and those pictures and hand them to the FakeCollector host through
 * OnNewDoc(true). init routes the start page, a second page, pictures that answer normally, with
 * status 500, late or cut short, and the collection, and points the settings at the server.
 * openBrowser shows the window, waits until the start page is rendered and then clears the request
 * log, so tests compare only the requests their own actions cause. Info boxes are recorded through
 * the modal seam's exec hook, and cleanup resets the hooks before releasing objects.
 */
#include "appsettings.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "fakecollector.h"
#include "infodlg.h"
#include "loadtemplatedlg.h"
#include "localhttpserver.h"
#include "modalseam.h"
#include "netwait.h"
#include "predefinedtypes.h"
#include "testfolders.h"

#include <QBuffer>
#include <QDataStream>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>
#include <QtTest>

#include <memory>

using ZRTest::LocalHttpServer;

// Lets Response be a QTest data column and be read with QFETCH in unusableCollectionFile.
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

// Same construction as in the create-new checks but titled "Coins template"; built once in
// initTestCase and served as the collection.
QByteArray collectionBytes()
{
    CDataFile doc(nullptr, nullptr, false);
    CPredefinedTypes::constructBaseFile(&doc, QStringLiteral("Coins template"), QIcon(), 22,
                                        qEnvironmentVariable("ZR_RESOURCES_DIR") + QStringLiteral("/images/"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    doc.save(out, QString(), QString(), false, true);
    return bytes;
}

// Status defaults to 200; the 500 answers keep a body to show that the status alone decides.
LocalHttpServer::Response answer(const QByteArray& body, int status = 200)
{
    LocalHttpServer::Response response;
    response.status = status;
    response.body = body;
    return response;
}

// Each picture body is derived from its name, so a received image can be checked against its own
// file name.
QByteArray pictureBytes(const QByteArray& name)
{
    return "JPEG bytes of " + name;
}

// Targets keep their query strings, as in "/tpl/coins.zr?/tpl/img001.jpg".
QStringList paths(const QList<LocalHttpServer::Request>& requests)
{
    QStringList list;
    for (const LocalHttpServer::Request& request : requests)
        list << QString::fromLatin1(request.target);
    return list;
}

} // namespace

class TestLoadTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowShowsTheSite();
    void templateLinks_data();
    void templateLinks();
    void unusableCollectionFile_data();
    void unusableCollectionFile();
    void otherLinksOpenInTheView_data();
    void otherLinksOpenInTheView();
    void cancelDuringPicturesCreatesNothing();
    void escapeCloses();

private:
    void openBrowser();
    // Base URL of the local server; links are built by appending a path and query to it.
    QString site() const { return server->url().toString(); }

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<LocalHttpServer> server;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> doc;
    std::unique_ptr<FakeCollector> host;
    CLoadTemplateDlgWin* win = nullptr; // owned by the host
    // The inner browser widget of win, set by openBrowser.
    CLoadTemplateDlg* browser = nullptr;
    QStringList messages;
    // The served collection bytes; calls must carry exactly these.
    QByteArray collection;
};

void TestLoadTemplate::initTestCase()
{
    // Picture waits of ten seconds become one second: still shorter than the stalled picture's
    // 1.5 s delay, and long enough for a local picture on a loaded machine under the sanitizers.
    CNetWait::setTimeScale(0.1);
    collection = collectionBytes();
}

void TestLoadTemplate::init()
{
    folders.reset(new ZRTest::TestFolders);
    server.reset(new LocalHttpServer);
    QVERIFY(server->start());
    // The start page holds one template link and one ordinary link; its heading text is what
    // openBrowser waits for.
    server->route("GET", "/", answer("<html><body><h1>Template site</h1>"
                                     "<a href='/tpl/coins.zr?/tpl/img001.jpg'>Coins</a> "
                                     "<a href='/page2.html'>More</a></body></html>"));
    server->route("GET", "/page2.html", answer("<html><body><h1>Second page</h1></body></html>"));
    for (const QByteArray name : {"img001.jpg", "img002.jpg", "img003.jpg"})
        server->route("GET", "/tpl/" + name, answer(pictureBytes(name)));
    // Wherever a climbing picture path ends up, the server has something for it.
    server->route("GET", "/x", answer(pictureBytes("img/../../x")));
    server->route("GET", "/tpl/img/../../x", answer(pictureBytes("img/../../x")));
    // Status 500 with a picture body: the picture must be dropped though its bytes arrive.
    server->route("GET", "/tpl/img500.jpg", answer(pictureBytes("img500.jpg"), 500));
    LocalHttpServer::Response stalled = answer(pictureBytes("imgslow.jpg"));
    // 1500 ms exceeds the one-second scaled wait, so this picture is given up on.
    stalled.delayMs = 1500;
    server->route("GET", "/tpl/imgslow.jpg", stalled);
    LocalHttpServer::Response cut = answer(pictureBytes("imgcut.jpg"));
    // The reply is cut after 5 bytes, so the picture arrives incomplete.
    cut.cutAfter = 5;
    server->route("GET", "/tpl/imgcut.jpg", cut);
    server->route("GET", "/tpl/coins.zr", answer(collection));
    // Served under a capitalised name for the "marker in capitals" row.
    server->route("GET", "/tpl/COINS.ZR", answer(collection));

    settings.reset(new CAppSettings);
    // The browser starts at this URL, so the window opens on the local site.
    settings->templateSiteUrl = server->url().toString();
    doc.reset(new CDataFile(nullptr, settings.get(), false));
    host.reset(new FakeCollector);
    messages.clear();
    // Records each info box as "title|text" and answers 0.
    CModalSeam::hooks().exec = [this](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        return 0;
    };
}

void TestLoadTemplate::cleanup()
{
    CModalSeam::resetHooks();
    host.reset();
    doc.reset();
    settings.reset();
    // The server goes after the host, so the window is destroyed while the server still exists.
    server.reset();
    folders.reset();
}

void TestLoadTemplate::openBrowser()
{
    // Parented to the host, which owns and later destroys it.
    win = new CLoadTemplateDlgWin(doc.get(), host.get());
    browser = win->loadTemplateDlg;
    host->watched = win;
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    // QTRY_VERIFY keeps polling, since the page loads asynchronously.
    QTRY_VERIFY(browser->webView->page()->mainFrame()->toPlainText().contains(QLatin1String("Template site")));
    // After this only the test's own requests are logged; the "nothing after the marker" row still
    // expects "/" again.
    server->clearRequests();
}

void TestLoadTemplate::windowShowsTheSite()
{
    openBrowser();
    QCOMPARE(win->windowTitle(), QStringLiteral("Load Template"));
    QCOMPARE(win->minimumSize(), QSize(800, 570));
    QCOMPARE(win->size(), QSize(1000, 820));
    QVERIFY(win->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(win->windowFlags() & Qt::WindowCloseButtonHint);
    // The view fills the whole window.
    QCOMPARE(browser->webView->geometry(), QRect(QPoint(0, 0), win->size()));
    QCOMPARE(browser->collector, static_cast<CCollectorBase*>(host.get()));

    QWebSettings* web = browser->webView->settings();
    // Each scripting, Java, plugin, pop-up and clipboard setting must be off.
    for (QWebSettings::WebAttribute off :
         {QWebSettings::JavascriptEnabled, QWebSettings::JavaEnabled, QWebSettings::PluginsEnabled,
          QWebSettings::JavascriptCanOpenWindows, QWebSettings::JavascriptCanAccessClipboard})
        QVERIFY(!web->testAttribute(off));
    // With every link delegated, a click emits linkClicked instead of navigating, which is why the
    // tests emit linkClicked themselves.
    QCOMPARE(browser->webView->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);

    CProgressDialog* progress = browser->progress;
    QVERIFY(!progress->isVisible());
    QCOMPARE(progress->size(), QSize(250, 110));
    QCOMPARE(progress->bar->minimum(), 0);
    // The bar runs from 0 to 101.
    QCOMPARE(progress->bar->maximum(), 101);
    QCOMPARE(progress->label->text(), QStringLiteral("Loading Template..."));
    QCOMPARE(browser->progressCancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(browser->progressCancelButton->geometry(), QRect(160, 82, 80, 23));
}

void TestLoadTemplate::templateLinks_data()
{
    QTest::addColumn<QString>("link"); // path and query on the site
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QStringList>("requests"); // empty: not compared

    // The picture steps here are 100 / (3 + 1) = 25, then 50 and 99 follow; with four pictures in
    // the last row they are 100 / 5 = 20.
    QTest::newRow("three pictures") << "/tpl/coins.zr?/tpl/img001.jpg,/tpl/img002.jpg,/tpl/img003.jpg"
                                    << QStringList{"img001.jpg", "img002.jpg", "img003.jpg"}
                                    << QList<int>{0, 25, 50, 75, 50, 99}
                                    << QStringList{"/tpl/img001.jpg", "/tpl/img002.jpg", "/tpl/img003.jpg",
                                                   "/tpl/coins.zr?/tpl/img001.jpg,/tpl/img002.jpg,/tpl/img003.jpg"};
    QTest::newRow("nothing after the marker") << "/tpl/coins.zr?" << QStringList() << QList<int>{0, 50, 99}
                                              << QStringList{"/", "/tpl/coins.zr?"};
    QTest::newRow("marker in capitals") << "/tpl/COINS.ZR?/tpl/img002.jpg" << QStringList{"img002.jpg"}
                                        << QList<int>{0, 50, 99} << QStringList();
    // A path climbing out of the folder is dropped even though the server answers it; only
    // img001.jpg survives.
    QTest::newRow("picture names leaving the folder") << "/tpl/coins.zr?/tpl/img/../../x,/tpl/img001.jpg"
                                                      << QStringList{"img001.jpg"} << QList<int>() << QStringList();
    // Only img003.jpg arrives whole and with status 200, so it alone is kept.
    QTest::newRow("failed, stalled and cut-off pictures")
        << "/tpl/coins.zr?/tpl/img500.jpg,/tpl/imgslow.jpg,/tpl/imgcut.jpg,/tpl/img003.jpg"
        << QStringList{"img003.jpg"} << QList<int>{0, 20, 40, 60, 80, 50, 99} << QStringList();
}

void TestLoadTemplate::templateLinks()
{
    QFETCH(QString, link);
    QFETCH(QStringList, images);
    QFETCH(QList<int>, progress);
    QFETCH(QStringList, requests);

    openBrowser();
    // An old image that must not appear among the images carried by the call.
    host->templateImages = {{QStringLiteral("old.jpg"), "old"}};
    QList<int> shown;
    // Collects every value the progress bar takes, in order.
    connect(browser->progress->bar, &QProgressBar::valueChanged, this, [&](int value) { shown << value; });

    emit browser->webView->page()->linkClicked(QUrl(site() + link));
    // Waits for the downloads, which finish asynchronously.
    QTRY_COMPARE(host->calls.size(), 1);
    const FakeCollector::Call call = host->calls.first();
    QCOMPARE(host->names(), QStringList{"OnNewDoc(true)"});
    QVERIFY(!call.windowVisible);
    QCOMPARE(call.bytes, collection);
    QStringList names;
    for (const CCollectorBase::imgFields& image : call.images) {
        names << image.fileName;
        // A kept picture must carry its whole body, not a partial one.
        QCOMPARE(image.data, pictureBytes(image.fileName.toLatin1()));
    }
    QCOMPARE(names, images);
    // An empty progress or request list in a row means that part is not compared.
    if (!progress.isEmpty())
        QCOMPARE(shown, progress);
    if (!requests.isEmpty())
        QCOMPARE(paths(server->requests()), requests);
    QVERIFY(messages.isEmpty());
    // Polled, since the window closes after the hand-over.
    QTRY_VERIFY(!win->isVisible());
}

void TestLoadTemplate::unusableCollectionFile_data()
{
    QTest::addColumn<LocalHttpServer::Response>("reply");
    LocalHttpServer::Response cut = answer(collectionBytes());
    // Cut after 20 bytes, so only the start of a valid collection arrives.
    cut.cutAfter = 20;
    // A valid collection body under status 500 must still be refused.
    QTest::newRow("server error with a collection body") << answer(collectionBytes(), 500);
    QTest::newRow("empty body") << answer(QByteArray());
    QTest::newRow("not a collection") << answer("<html>Not found</html>");
    QTest::newRow("cut off") << cut;
}

void TestLoadTemplate::unusableCollectionFile()
{
    QFETCH(LocalHttpServer::Response, reply);
    // Serves this row's reply for the collection path instead of the one from init.
    server->route("GET", "/tpl/coins.zr", reply);
    openBrowser();
    // Must be gone after the failure, as the later check shows.
    host->templateBytes = "old template";

    // Loads the template URL directly instead of emitting linkClicked.
    browser->loadPage(QUrl(site() + QStringLiteral("/tpl/coins.zr?/tpl/img001.jpg")));
    QTRY_COMPARE(messages, QStringList{QStringLiteral("Error|Template load ERROR!")});
    // No host call at all; the error box and the closing window are the only outcome.
    QVERIFY(host->calls.isEmpty());
    QVERIFY(host->templateBytes.isEmpty());
    QTRY_VERIFY(!win->isVisible());
}

void TestLoadTemplate::otherLinksOpenInTheView_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("link");
    QTest::newRow("page of the site") << false << "/page2.html";
    QTest::newRow("page elsewhere") << true << "/page2.html";
    QTest::newRow("template link elsewhere") << true << "/tpl/coins.zr?/tpl/img001.jpg";
}

void TestLoadTemplate::otherLinksOpenInTheView()
{
    QFETCH(bool, foreign);
    QFETCH(QString, link);

    // A second server on another port stands for any site other than the template site.
    LocalHttpServer elsewhere;
    QVERIFY(elsewhere.start());
    elsewhere.route("GET", "/page2.html", answer("<html><body>Elsewhere</body></html>"));
    elsewhere.route("GET", "/tpl/coins.zr", answer(collection));
    openBrowser();

    const QUrl url((foreign ? elsewhere.url() : server->url()).toString() + link);
    // The spy is set before the click, so a load that finishes at once is not missed.
    QSignalSpy loaded(browser->webView, &QWebView::loadFinished);
    emit browser->webView->page()->linkClicked(url);
    // Either the signal has already come or the wait catches it.
    QVERIFY(loaded.count() > 0 || loaded.wait());
    QCOMPARE(browser->webView->url(), url);
    // The first request seen is the link itself: the view navigated, and a template link from
    // elsewhere was not treated as a template.
    QCOMPARE(paths(foreign ? elsewhere.requests() : server->requests()).value(0), link);
    QVERIFY(host->calls.isEmpty());
    QVERIFY(!browser->progress->isVisible());
    QVERIFY(win->isVisible());
}

void TestLoadTemplate::cancelDuringPicturesCreatesNothing()
{
    openBrowser();
    // Clicks Cancel while the first picture is being served, before the second is asked for.
    server->route("GET", "/tpl/img001.jpg", [this](const LocalHttpServer::Request&) {
        browser->progressCancelButton->click();
        return answer(pictureBytes("img001.jpg"));
    });
    browser->loadPage(QUrl(site() + QStringLiteral("/tpl/coins.zr?/tpl/img001.jpg,/tpl/img002.jpg")));
    // The window is already hidden and nothing handed over when loadPage returns.
    QVERIFY(!win->isVisible());
    QVERIFY(host->calls.isEmpty());
    // Gives pending events time to run, then checks that no further picture was fetched and no
    // call came late.
    QTest::qWait(50);
    QCOMPARE(paths(server->requests()), QStringList{"/tpl/img001.jpg"});
    QVERIFY(host->calls.isEmpty());
}

void TestLoadTemplate::escapeCloses()
{
    openBrowser();
    // Escape closes the window without calling the host.
    QTest::keyClick(win, Qt::Key_Escape);
    QVERIFY(!win->isVisible());
    QVERIFY(host->calls.isEmpty());
}

QTEST_MAIN(TestLoadTemplate)
#include "tst_loadtemplate.moc"
