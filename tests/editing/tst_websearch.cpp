/*
 * Checks the entry form's web search page in three groups: the pure rules that build request
 * addresses, pick picture addresses out of a page and write the results and processing pages; the
 * form itself against a local HTTP server; and adding pictures from the web view to the item's
 * image list. For each test slot, init() starts a fresh server and writes its site addresses into
 * the settings' named values. buildForm() then reads those values while it creates the storage,
 * data file and entry form, and cleanup() takes them down again and resets the modal hooks. The
 * pure tests use testSites() with fixed fake hosts instead. The picture tests load HTML into the
 * form's web view, wait until the picture can be hit, and send mouse events through the graphics
 * view that holds it.
 */
#include "boxanswers.h"
#include "editorfixture.h"
#include "entrydlg.h"
#include "imagemanager.h"
#include "localhttpserver.h"
#include "modalseam.h"
#include "picturefiles.h"
#include "predefinedtypes.h"
#include "storage.h"
#include "websearchrules.h"
#include "wview.h"

#include <QAction>
#include <QBuffer>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QtTest>

using DF = CDataFile;
using Rules = CWebSearchRules;
using Response = ZRTest::LocalHttpServer::Response;

namespace {

// Fixed site addresses for the pure rule tests. The expected addresses in requestAddresses_data
// and the hosts in siteRules_data are written against exactly these values; the two picture
// entries are bare host names, unlike the site entries.
CWebSearchSites testSites()
{
    CWebSearchSites s;
    s.eBay = QStringLiteral("http://e.test");
    s.amazon = QStringLiteral("http://a.test");
    s.delcampe = QStringLiteral("http://d.test");
    s.colnect = QStringLiteral("http://c.test");
    s.delcampeImages = QStringLiteral("del.test");
    s.colnectImages = QStringLiteral("col.test");
    s.startPage = QStringLiteral("http://start.test/");
    return s;
}

// The picture addresses the rule of a site picks out of a page, read as a browser reads it.
QList<QString> collected(int site, const QString& html)
{
    // Script is off and images are not fetched, so the rule sees only the static markup and no
    // network request is made.
    QWebPage page;
    page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
    page.settings()->setAttribute(QWebSettings::AutoLoadImages, false);
    QSignalSpy loaded(&page, &QWebPage::loadFinished);
    page.mainFrame()->setHtml(html);
    // setHtml can finish loading before it returns, emitting loadFinished before wait() starts
    // listening; checking the spy first avoids sitting out the full minute in that case.
    if (loaded.isEmpty())
        loaded.wait(60000);
    QList<QString> found;
    // collect appends what it finds to found, in document order, so the list can be compared as a
    // whole.
    Rules::collect(site, page.mainFrame()->documentElement(), testSites(), found);
    return found;
}

// Encodes a solid-colour image of the given size as PNG bytes in memory, for server routes that
// answer picture requests.
QByteArray pngBytes(const QSize& size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The status is left at the Response default; the error-page tests set it afterwards on the
// returned copy.
Response htmlAnswer(const QByteArray& body)
{
    Response r;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = body;
    return r;
}

// Allows up to 6 steps per channel, enough for the rounding of a JPEG round trip: against (200,
// 40, 40), the colour (195, 44, 41) passes and (207, 40, 40) fails.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// Field types whose value slot is written as a QString in searchPhraseFromTitleAndId; for any
// other type the slot is left as construcDataLine made it.
bool holdsText(int type)
{
    return type == DF::ET_STRING || type == DF::ET_TEXT || type == DF::ET_CATEGORY || type == DF::ET_FIXEDCATEGORY;
}

// Trimmed, so whitespace that the page layout adds around the text does not affect the
// comparisons.
QString textOfView(CWView* view)
{
    return view->page()->mainFrame()->toPlainText().trimmed();
}

// The src attribute text of every img element, in document order, as written in the markup and not
// resolved against the page address.
QStringList shownPictures(CWView* view)
{
    QStringList list;
    for (const QWebElement& img : view->page()->mainFrame()->findAllElements(QStringLiteral("img")))
        list << img.attribute(QStringLiteral("src"));
    return list;
}

} // namespace

// Slots run in declaration order with init() before and cleanup() after each one. env lives for
// the whole run, while every other member is rebuilt per test and released in cleanup().
class tst_WebSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestAddresses_data();
    void requestAddresses();
    void eBayTrackingFormAndRanges();
    void siteRules_data();
    void siteRules();
    void resultsPageBytes_data();
    void resultsPageBytes();
    void outsideTextIsEscaped();
    void searchPhraseFromTitleAndId_data();
    void searchPhraseFromTitleAndId();

    void pageIsBuiltAndEnabled();
    void siteAnswersWithItsTable_data();
    void siteAnswersWithItsTable();
    void unreachableSiteShowsFailurePage();
    void errorPageOfTheSiteIsReported_data();
    void errorPageOfTheSiteIsReported();
    void requestEndingInsideTheLoadLeavesNoTimer();
    void stallingSiteTimesOutAndLatePageIsIgnored();
    void escapeDuringRequestEndsIt();
    void emptyPhraseDoesNothing();
    void openUrlPutsHttpInFront_data();
    void openUrlPutsHttpInFront();

    void pictureUnderPointerIsAdded_data();
    void pictureUnderPointerIsAdded();
    void photoUnderPointerIsStoredUpright_data();
    void photoUnderPointerIsStoredUpright();
    void captureStoresTheViewport();
    void fullListRefusesClickAndCapture();
    void withoutMainImageListNothingIsAdded();
    void screenshot();

private:
    // With withImageList false, field 2 of the base file becomes a plain string, so the form is
    // built without a main image list.
    void buildForm(bool withImageList = true);
    // Shows the window and switches to the web search page, which is second to last in the page
    // list.
    void showWebPage();
    // Shows html in the web view with the server as base, and waits until the picture at the
    // first img element can be hit; returns its centre in the view item's coordinates.
    QPoint showServedPicture(const QString& html);
    // itemPos is in the web view item's coordinates; how is "double click" or, for anything else,
    // a right press and release.
    void sendToView(QPoint itemPos, const char* how);
    // The entry form that the window owns; valid only between buildForm() and cleanup().
    CEntryDlg* form() const { return win->entryDlg; }

    // Created once in initTestCase and never reset, so its settings are shared by all tests;
    // init() rewrites the named values each time.
    std::unique_ptr<EditorFixture::Env> env;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<DF> df;
    std::unique_ptr<CEntryDlgWin> win;
    std::unique_ptr<ZRTest::LocalHttpServer> server;
    // Raw data line owned by the test; its values must be freed through df before df is destroyed.
    DF::slinedata* item = nullptr;
};

void tst_WebSearch::initTestCase()
{
    // Built once, since the settings object is reused and only its named values change between
    // tests.
    env.reset(new EditorFixture::Env);
}

void tst_WebSearch::init()
{
    // A new server per test keeps routes and recorded requests from leaking between tests, and the
    // addresses below are rebuilt from its URL.
    server.reset(new ZRTest::LocalHttpServer);
    QVERIFY(server->start());
    const QString base = server->url(QStringLiteral("/")).toString();
    QMap<QString, QString>& named = env->settings->namedValues;
    // Clearing drops overrides made by earlier tests, such as the closed port for Delcampe or the
    // unparsable Amazon address.
    named.clear();
    named[QStringLiteral("websearch.eBay")] = base + QStringLiteral("ebay");
    named[QStringLiteral("websearch.amazon")] = base + QStringLiteral("amazon");
    named[QStringLiteral("websearch.delcampe")] = base + QStringLiteral("delcampe");
    named[QStringLiteral("websearch.colnect")] = base + QStringLiteral("colnect");
    // The picture hosts stay fixed fake names, matching the hosts used in the markup of the site
    // tests.
    named[QStringLiteral("websearch.delcampeImages")] = QStringLiteral("del.test");
    named[QStringLiteral("websearch.colnectImages")] = QStringLiteral("col.test");
    named[QStringLiteral("websearch.startPage")] = base + QStringLiteral("start");
    // Every test can load /pic.png, a 200x150 PNG whose colour the picture tests read back with
    // near().
    server->route("GET", "/pic.png", [](const ZRTest::LocalHttpServer::Request&) {
        Response r;
        r.headers = {{"Content-Type", "image/png"}};
        r.body = pngBytes(QSize(200, 150), QColor(200, 40, 40));
        return r;
    });
}

void tst_WebSearch::cleanup()
{
    // The window goes first, since its form was laid out over df and item; item's values are
    // released through df before df itself is reset.
    win.reset();
    if (item) {
        df->freeDataLine(item);
        delete item;
        item = nullptr;
    }
    df.reset();
    storage.reset();
    server.reset();
    // Hooks installed during a test are reset so they cannot carry into the next one.
    CModalSeam::resetHooks();
}

void tst_WebSearch::buildForm(bool withImageList)
{
    storage = EditorFixture::makeStorage(*env);
    df.reset(new DF(storage.get(), env->settings.get(), false));
    // Builds the "Coins" base file, whose field 2 is the main image list, as the check at the end
    // of this method confirms.
    CPredefinedTypes::constructBaseFile(df.get(), QStringLiteral("Coins"), QIcon(), 0,
                                        env->settings->resourceImagesFolder);
    if (!withImageList)
        df->doc.fields[2].type = DF::ET_STRING;
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    // The first call with only the data file builds the pages; the second one, after the line
    // exists, fills them for item.
    form()->updateLayout(df.get());
    item = new DF::slinedata;
    // Allocates a value slot for each field; cleanup() frees them with freeDataLine.
    df->construcDataLine(item);
    form()->updateLayout(df.get(), item, false, 0, false, true);
    // Ties the presence of the main image list to field 2's type, so tests that depend on the list
    // fail here if the base file changes.
    QCOMPARE(bool(form()->mainImageList), withImageList);
}

void tst_WebSearch::showWebPage()
{
    win->resize(1000, 700);
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    // The web search page's index is size() - 2, the same index that pageIsBuiltAndEnabled checks
    // for the title "Web search".
    form()->pageList->setCurrentRow(form()->pageWidgets.size() - 2);
}

// ---- Pure parts ----

void tst_WebSearch::requestAddresses_data()
{
    // kind is only used by Colnect, where it becomes a path segment; the other sites get an empty
    // kind.
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("address");
    // Each run of blanks, including the leading one, becomes a single "+", so "  Tom  Jerry" gives
    // "+Tom+Jerry".
    QTest::newRow("two leading blanks, a double blank") << int(Rules::Delcampe) << "  Tom  Jerry" << ""
                                                        << "http://d.test/items?searchString=+Tom+Jerry";
    // The ampersand is sent as %26 so that it stays inside field-keywords, while the literal "&"
    // between the two query parameters stays as it is.
    QTest::newRow("ampersand stays in the phrase")
        << int(Rules::Amazon) << "Tom & Jerry" << ""
        << "http://a.test/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=Tom+%26+Jerry";
    // "#" must be sent as %23, or everything after it would be taken as a fragment and never reach
    // the site.
    QTest::newRow("hash is not a fragment") << int(Rules::Delcampe) << "Coin #12" << ""
                                            << "http://d.test/items?searchString=Coin+%2312";
    // "/" inside the name is sent as %2F so it does not add another path segment after item_name.
    QTest::newRow("slash keeps the path") << int(Rules::Colnect) << "1/2 Penny" << "coins"
                                          << "http://c.test/en/coins/list/item_name/1%2F2+Penny";
    // Non-ASCII letters go out as their UTF-8 bytes, each percent-encoded; the expected escapes
    // are the same bytes as in the phrase literal.
    QTest::newRow("non-ASCII as UTF-8") << int(Rules::Colnect) << QString::fromUtf8("M\xC3\xBCnze \xCE\xA9")
                                        << "bottlecaps"
                                        << "http://c.test/en/bottlecaps/list/item_name/M%C3%BCnze+%CE%A9";
    // Only a prefix is given because the tracking numbers after "p" are random. Here the double
    // blank collapses and the trailing blank leaves nothing behind.
    QTest::newRow("eBay") << int(Rules::EBay) << "Old  coin " << ""
                          << "http://e.test/sch/i.html?_nkw=Old+coin&_sacat=See-All-Categories&_trksid=p";
}

void tst_WebSearch::requestAddresses()
{
    QFETCH(int, site);
    QFETCH(QString, phrase);
    QFETCH(QString, kind);
    QFETCH(QString, address);
    // The seed makes the tracking part repeatable, although only the fixed prefix is compared for
    // eBay.
    QRandomGenerator random(7);
    // The random generator is passed in, so the tests below can fix its seed.
    const QString built = Rules::requestAddress(site, phrase, testSites(), kind, &random);
    if (site == Rules::EBay)
        QVERIFY2(built.startsWith(address), qPrintable(built));
    else
        QCOMPARE(built, address);
    // The toolkit's tolerant parser must send exactly these bytes.
    QCOMPARE(QUrl(built, QUrl::TolerantMode).toEncoded(), built.toLatin1());
}

void tst_WebSearch::eBayTrackingFormAndRanges()
{
    // Two generators with the same seed: the expected text is built by drawing three numbers in
    // the same order and taking them modulo 9999, 999 and 9999. eBayTracking must therefore draw
    // exactly three numbers in that order; for example, a raw draw of 20000 becomes 20000 % 9999 =
    // 2.
    QRandomGenerator random(42);
    QRandomGenerator same(42);
    const quint32 a = same.generate() % 9999, b = same.generate() % 999, c = same.generate() % 9999;
    QCOMPARE(Rules::eBayTracking(&random), QStringLiteral("&_trksid=p%1.c0.m%2.l%3").arg(a).arg(b).arg(c));

    // Three decimal numbers without leading zeros, with ".c0" fixed between the first and the
    // second.
    const QRegularExpression form(QStringLiteral("^&_trksid=p(0|[1-9][0-9]*)\\.c0\\.m(0|[1-9][0-9]*)\\.l(0|[1-9][0-9]*)$"));
    quint32 highest[3] = {0, 0, 0};
    // 3000 draws from the global generator check the form of each result and track the highest
    // value in each slot.
    for (int i = 0; i < 3000; ++i) {
        const QString t = Rules::eBayTracking(QRandomGenerator::global());
        const QRegularExpressionMatch m = form.match(t);
        QVERIFY2(m.hasMatch(), qPrintable(t));
        for (int k = 0; k < 3; ++k)
            highest[k] = qMax(highest[k], m.captured(k + 1).toUInt());
    }
    // Modulo 9999 caps a slot at 9998 and modulo 999 at 998; a maximum above 9000 or 900 shows
    // that the whole range is used, and 3000 draws miss that only with a vanishingly small chance.
    QVERIFY(highest[0] <= 9998 && highest[0] > 9000);
    QVERIFY(highest[1] <= 998 && highest[1] > 900);
    QVERIFY(highest[2] <= 9998 && highest[2] > 9000);
}

void tst_WebSearch::siteRules_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("found");
    // The tag name's case does not matter (IMG counts), but "thumbs" in src is matched
    // case-sensitively, so THUMBS is left out. A div with a src, an img without a src, and order
    // and duplicates are all kept as the page has them.
    QTest::newRow("eBay: thumbs in src, case-sensitive, nested in document order")
        << int(Rules::EBay)
        << "<div><IMG src='http://x/thumbs/1.jpg'><p><img src='http://x/thumbs/2.jpg'></p></div>"
           "<img src='http://x/THUMBS/3.jpg'><div src='thumbs'></div><img><img src='http://x/thumbs/1.jpg'>"
        << QStringList{"http://x/thumbs/1.jpg", "http://x/thumbs/2.jpg", "http://x/thumbs/1.jpg"};
    // "productimage" is found within the class attribute in any case; an img with that class but
    // no src yields an empty string, and a span with the class is ignored.
    QTest::newRow("Amazon: class in any case, absent src reads empty")
        << int(Rules::Amazon)
        << "<img class='s-ProductImage big' src='http://x/1.jpg'><img src='http://x/2.jpg'>"
           "<img class='productimage'><span class='productimage'></span>"
        << QStringList{"http://x/1.jpg", ""};
    // Only a links count. The host must be the picture server img.del.test, not del.test itself,
    // and the whole address is matched in any case; an img with the same address is not taken.
    QTest::newRow("Delcampe: links to the picture server's large pictures")
        << int(Rules::Delcampe)
        << "<a href='https://img.del.test/img_large/auction/1.jpg'>a</a>"
           "<a href='https://del.test/img_large/auction/2.jpg'>b</a>"
           "<a href='HTTPS://IMG.DEL.TEST/IMG_LARGE/AUCTION/3.JPG'>c</a><a>d</a>"
           "<img src='https://img.del.test/img_large/auction/4.jpg'>"
        << QStringList{"https://img.del.test/img_large/auction/1.jpg", "HTTPS://IMG.DEL.TEST/IMG_LARGE/AUCTION/3.JPG"};
    // Every "/t/" becomes "/f/", so "images/t/1/t/2" gives "images/f/1/f/2". The https thumbnail
    // and the full-size picture are left out, and the address in capitals is taken but keeps its
    // "/T/".
    QTest::newRow("Colnect: thumbnails become full size")
        << int(Rules::Colnect)
        << "<img src='http://col.test/images/t/1/t/2.jpg'><img src='https://col.test/images/t/3.jpg'>"
           "<img src='HTTP://COL.TEST/Images/T/4.jpg'><img src='http://col.test/images/f/5.jpg'>"
        << QStringList{"http://col.test/images/f/1/f/2.jpg", "HTTP://COL.TEST/Images/T/4.jpg"};
    QTest::newRow("no matching pictures") << int(Rules::EBay) << "<p>nothing here</p>" << QStringList();
}

void tst_WebSearch::siteRules()
{
    QFETCH(int, site);
    QFETCH(QString, body);
    QFETCH(QStringList, found);
    // The row's body is wrapped into a full document before the rule reads it.
    QCOMPARE(QStringList(collected(site, QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>"))),
             found);
}

void tst_WebSearch::resultsPageBytes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("page");
    // The results page is a table of fixed cells: found pictures fill the cells four to a row, and
    // the last row is padded with empty cells.
    const QString td = QStringLiteral("<td width=\"140px\" align=\"center\">");
    auto cell = [&](int i) {
        return td + QStringLiteral("<img class=\"img\" width=\"220px\" src=\"http://x/%1.jpg\" alt=\"Item image\" "
                                   "i=\"i\" itemprop=\"image\"></img><br /></td>")
                        .arg(i);
    };
    const QString empty = td + QStringLiteral("</td>");
    // With nothing found, the table still has one row, but that row has no cells at all.
    QTest::newRow("none: one empty row") << 0 << "<html><body><table><tr></tr></table></body></html>";
    QTest::newRow("four: one full row") << 4
                                        << "<html><body><table><tr>" + cell(0) + cell(1) + cell(2) + cell(3)
                                               + "</tr></table></body></html>";
    QString nine = QStringLiteral("<html><body><table><tr>");
    // Twelve cells in three rows of four: cells 0 to 8 hold pictures and cells 9 to 11 are empty,
    // matching a count of 9.
    for (int i = 0; i < 12; ++i) {
        if (i == 4 || i == 8)
            nine += QStringLiteral("</tr><tr>");
        nine += i < 9 ? cell(i) : empty;
    }
    nine += QStringLiteral("</tr></table></body></html>");
    QTest::newRow("nine: third row one picture, three empty cells") << 9 << nine;
}

void tst_WebSearch::resultsPageBytes()
{
    QFETCH(int, count);
    QFETCH(QString, page);
    QList<QString> found;
    for (int i = 0; i < count; ++i)
        found << QStringLiteral("http://x/%1.jpg").arg(i);
    // An exact string comparison, so any change to the markup, down to attribute order, fails
    // here.
    QCOMPARE(Rules::resultsPage(found), page);
}

void tst_WebSearch::outsideTextIsEscaped()
{
    // A found address that closes its attribute would otherwise run script in the view.
    const QString hostile = QStringLiteral("http://x/thumbs\" onerror=\"document.title='owned'");
    const QString page = Rules::resultsPage({hostile});
    // Double quotes in the address become &quot; while single quotes are left alone, so the src
    // attribute cannot be closed early.
    QVERIFY(page.contains(QStringLiteral("src=\"http://x/thumbs&quot; onerror=&quot;document.title='owned'\"")));
    QWebPage view;
    QSignalSpy loaded(&view, &QWebPage::loadFinished);
    view.mainFrame()->setHtml(page);
    if (loaded.isEmpty())
        QVERIFY(loaded.wait(60000));
    const QWebElement img = view.mainFrame()->findFirstElement(QStringLiteral("img"));
    // The browser turns the entity back into a quote, so the src reads exactly the found address
    // and no onerror attribute is ever created.
    QCOMPARE(img.attribute(QStringLiteral("src")), hostile);
    QVERIFY(!img.hasAttribute(QStringLiteral("onerror")));

    // The phrase is escaped for HTML here too. Amazon gets a font with a style size, while eBay
    // gets size="5"; the label and the phrase are joined as label, colon and the phrase in quotes.
    QCOMPARE(Rules::processingPage(Rules::Amazon, QStringLiteral("Processing request"), QStringLiteral("<b>\"x\"")),
             QStringLiteral("<html><body><font style=\"font-size: 15pt\">Processing request: \"&lt;b&gt;&quot;x&quot;"
                            "\"</font></body></html>"));
    QCOMPARE(Rules::processingPage(Rules::EBay, QStringLiteral("Processing request"), QStringLiteral("coin")),
             QStringLiteral("<html><body><font size=\"5\">Processing request: \"coin\"</font></body></html>"));
}

void tst_WebSearch::searchPhraseFromTitleAndId_data()
{
    QTest::addColumn<int>("titleType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("idType");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("phrase");
    // The phrase is the title, a blank and the id, and the blank appears only when both are
    // non-empty.
    QTest::newRow("title and id") << int(DF::ET_STRING) << "Coin" << int(DF::ET_STRING) << "12" << "Coin 12";
    QTest::newRow("id only: no leading blank") << int(DF::ET_STRING) << "" << int(DF::ET_STRING) << "12" << "12";
    QTest::newRow("title only") << int(DF::ET_STRING) << "Coin" << int(DF::ET_STRING) << "" << "Coin";
    // A title of two blanks counts as non-empty, so the joining blank is added and three blanks
    // come before "12".
    QTest::newRow("blank title is not empty") << int(DF::ET_STRING) << "  " << int(DF::ET_STRING) << "12" << "   12";
    QTest::newRow("title in a Text field") << int(DF::ET_TEXT) << "Old coin" << int(DF::ET_STRING) << "7"
                                           << "Old coin 7";
    QTest::newRow("title in a Category field") << int(DF::ET_CATEGORY) << "Euro" << int(DF::ET_STRING) << "7"
                                               << "Euro 7";
    QTest::newRow("title in a Fixed Category field") << int(DF::ET_FIXEDCATEGORY) << "Euro" << int(DF::ET_STRING)
                                                     << "" << "Euro";
    // A Number field adds nothing to the phrase; the test writes no value into its slot.
    QTest::newRow("title in a Number field") << int(DF::ET_NUMBER) << "" << int(DF::ET_STRING) << "7" << "7";
    // The id is only taken from a String field here: in a Text field it is left out of the phrase,
    // although the title accepts any of the four text types.
    QTest::newRow("id in a Text field") << int(DF::ET_STRING) << "Coin" << int(DF::ET_TEXT) << "7" << "Coin";
}

void tst_WebSearch::searchPhraseFromTitleAndId()
{
    QFETCH(int, titleType);
    QFETCH(QString, title);
    QFETCH(int, idType);
    QFETCH(QString, id);
    QFETCH(QString, phrase);
    storage = EditorFixture::makeStorage(*env);
    df.reset(new DF(storage.get(), env->settings.get(), false));
    // A single page, with fields in the order country, id, title; values[0], [1] and [2] follow
    // that order below.
    DF::sentryform page;
    page.name = QStringLiteral("Main");
    df->doc.forms = {page};
    DF::sdtype other;
    other.type = DF::ET_STRING;
    other.fieldID = QStringLiteral("country");
    // All three fields share this page value, copied from other.
    other.page = 1;
    DF::sdtype t = other;
    t.type = titleType;
    t.fieldID = QStringLiteral("title");
    DF::sdtype i = other;
    i.type = idType;
    i.fieldID = QStringLiteral("id");
    df->doc.fields = {other, i, t};
    item = new DF::slinedata;
    df->construcDataLine(item);
    *static_cast<QString*>(item->values[0]) = QStringLiteral("Spain");
    if (holdsText(titleType))
        *static_cast<QString*>(item->values[2]) = title;
    if (holdsText(idType))
        *static_cast<QString*>(item->values[1]) = id;
    win.reset(new CEntryDlgWin(nullptr, storage.get(), env->settings.get()));
    form()->updateLayout(df.get());
    // Text left over from earlier shows that filling the layout replaces both lines, even when the
    // new phrase is short.
    form()->phraseLine->setText(QStringLiteral("left over"));
    form()->addressLine->setText(QStringLiteral("left over"));
    form()->updateLayout(df.get(), item, false, 0, false, true);
    QCOMPARE(form()->phraseLine->text(), phrase);
    // The address line is reset to the start page from the settings, not kept or derived from the
    // phrase.
    QCOMPARE(form()->addressLine->text(), server->url(QStringLiteral("/start")).toString());
}

// ---- Against the local server ----

void tst_WebSearch::pageIsBuiltAndEnabled()
{
    buildForm();
    const int web = form()->pageWidgets.size() - 2;
    // The entry is checked by text and by enabled flag; a disabled page could not be chosen by the
    // user.
    QCOMPARE(form()->pageList->item(web)->text(), QStringLiteral("Web search"));
    QVERIFY(form()->pageList->item(web)->flags() & Qt::ItemIsEnabled);
    QCOMPARE(form()->webLineEdits, (QList<QWidget*>{form()->phraseLine, form()->addressLine}));
    // 25 Colnect kinds, starting with coins and ending with video_games; the action's data is the
    // kind used in the address path.
    QCOMPARE(form()->colnectActions.size(), 25);
    QCOMPARE(form()->colnectActions.first()->data().toString(), QStringLiteral("coins"));
    QCOMPARE(form()->colnectActions.last()->data().toString(), QStringLiteral("video_games"));
    // The group is exclusive with nothing checked, so a kind is only remembered after the user
    // picks one.
    QVERIFY(form()->colnectGroup->isExclusive());
    QVERIFY(!form()->colnectGroup->checkedAction());
    for (QPushButton* b : {form()->webBackButton, form()->webCaptureButton})
        QVERIFY(!b->icon().availableSizes().isEmpty());
    // Fixed geometry pins the layout at the form's base scale.
    QCOMPARE(form()->eBayButton->geometry(), QRect(8, 45, 70, 20));
    QCOMPARE(form()->webCaptureButton->geometry(), QRect(618, 70, 25, 22));

    // The view fills the page above the image strip, laid out 1066 units wide.
    showWebPage();
    const QSize stack = form()->pageStack->size();
    const int vw = stack.width() - 22;
    // Example: a page stack of 800x600 at scale 1 gives vw = 778 and vh = 600 - 128 - 112 = 360;
    // the item is then 1066 by 360 * 1066 / 778 = 493, and the scale is 778 * 0.6 / 640 =
    // 0.729375.
    const int vh = int(stack.height() - 128 * form()->scale - 112);
    QCOMPARE(form()->webGraphicsView->size(), QSize(vw, vh));
    QCOMPARE(form()->webView->size().toSize(), QSize(1066, vh * 1066 / vw));
    QCOMPARE(form()->webGraphicsView->transform().m11(), vw * 0.6 / 640);
    QVERIFY(form()->webHintLabel->isVisible());
    // The hint label sits directly above the image strip, overlapping it by 2 pixels.
    QCOMPARE(form()->webHintLabel->y(), form()->mainImageList->y() - form()->webHintLabel->height() + 2);
}

void tst_WebSearch::siteAnswersWithItsTable_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("shown");
    // path is the route served; target is a prefix of the request the form must send, which for
    // eBay stops before the random tracking digits. The picture written by script is not among the
    // shown pictures.
    QTest::newRow("eBay") << int(Rules::EBay) << QByteArray("/ebay/sch/i.html")
                          << QByteArray("/ebay/sch/i.html?_nkw=Tom+%26+Jerry&_sacat=See-All-Categories&_trksid=p")
                          << QByteArray("<html><body><img src='http://x/thumbs/1.jpg'><img src='http://x/2.jpg'>"
                                        "<script>document.write(\"<img src='http://x/thumbs/js.jpg'>\")</script>"
                                        "</body></html>")
                          << QStringList{"http://x/thumbs/1.jpg"};
    QTest::newRow("Amazon") << int(Rules::Amazon) << QByteArray("/amazon/s/ref=nb_sb_noss")
                            << QByteArray("/amazon/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=Tom+%26+Jerry")
                            << QByteArray("<html><body><img class='productImage' src='http://x/a.jpg'></body></html>")
                            << QStringList{"http://x/a.jpg"};
    QTest::newRow("Delcampe") << int(Rules::Delcampe) << QByteArray("/delcampe/items")
                              << QByteArray("/delcampe/items?searchString=Tom+%26+Jerry")
                              << QByteArray("<html><body><a href='http://i.del.test/img_large/auction/1.jpg'>x</a>"
                                            "<a href='http://i.del.test/img_large/auction/2.jpg'>y</a></body></html>")
                              << QStringList{"http://i.del.test/img_large/auction/1.jpg",
                                             "http://i.del.test/img_large/auction/2.jpg"};
    // Colnect is reached through action 3, whose kind is banknotes, as the path shows.
    QTest::newRow("Colnect") << int(Rules::Colnect) << QByteArray("/colnect/en/banknotes/list/item_name/Tom+%26+Jerry")
                             << QByteArray("/colnect/en/banknotes/list/item_name/Tom+%26+Jerry")
                             << QByteArray("<html><body><img src='http://col.test/images/t/9.jpg'></body></html>")
                             << QStringList{"http://col.test/images/f/9.jpg"};
    // The logo's address lacks "thumbs", so nothing is found and the view must say so instead of
    // showing a table.
    QTest::newRow("nothing found") << int(Rules::EBay) << QByteArray("/ebay/sch/i.html")
                                   << QByteArray("/ebay/sch/i.html?_nkw=Tom+%26+Jerry")
                                   << QByteArray("<html><body><p>0 results</p><img src='http://x/logo.png'>"
                                                 "</body></html>")
                                   << QStringList();
}

void tst_WebSearch::siteAnswersWithItsTable()
{
    QFETCH(int, site);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, page);
    QFETCH(QStringList, shown);
    // The route is set before the form exists, so the very first request finds its answer.
    server->route("GET", path, htmlAnswer(page));
    buildForm();
    showWebPage();
    form()->phraseLine->setText(QStringLiteral("Tom & Jerry"));
    switch (site) {
    case Rules::EBay: form()->eBayButton->click(); break;
    case Rules::Amazon: form()->amazonButton->click(); break;
    case Rules::Delcampe: form()->delcampeButton->click(); break;
    default: form()->colnectActions[3]->trigger(); break;
    }
    // While the request runs, all four site buttons and Open are disabled, while Back and Capture
    // stay usable, and the processing page is shown at once.
    for (QPushButton* b : {form()->eBayButton, form()->amazonButton, form()->delcampeButton, form()->colnectButton,
                           form()->openUrlButton})
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(form()->webBackButton->isEnabled() && form()->webCaptureButton->isEnabled());
    QVERIFY(textOfView(form()->webView).startsWith(QStringLiteral("Processing request: \"Tom & Jerry\"")));

    // Generous: a loaded machine may take seconds to serve and parse a page.
    QTRY_VERIFY_WITH_TIMEOUT(form()->eBayButton->isEnabled(), 60000);
    // Exactly one request reached the server: the search itself.
    QCOMPARE(server->requests().size(), 1);
    QVERIFY2(server->requests().first().target.startsWith(target), server->requests().first().target.constData());
    // siteIndex and foundImages hold the result of the chosen site's rule, and the view then shows
    // the same addresses as pictures.
    QCOMPARE(form()->siteIndex, site);
    QCOMPARE(QStringList(form()->foundImages), shown);
    QTRY_COMPARE(shownPictures(form()->webView), shown);
    // A search that finds nothing says so instead of showing an empty table.
    if (shown.isEmpty())
        QTRY_COMPARE(textOfView(form()->webView), QStringLiteral("No pictures found"));
    QVERIFY(form()->openUrlButton->isEnabled());
    // The timer must be stopped once the page is handled, or it would later replace the results
    // with the failure page.
    QVERIFY(!form()->searchTimer->isActive());
}

void tst_WebSearch::unreachableSiteShowsFailurePage()
{
    // A server started and destroyed within this block leaves a port with nothing listening on it.
    quint16 closedPort = 0;
    {
        ZRTest::LocalHttpServer gone;
        QVERIFY(gone.start());
        closedPort = gone.port();
    }
    env->settings->namedValues[QStringLiteral("websearch.delcampe")] =
        QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
    buildForm();
    form()->phraseLine->setText(QStringLiteral("coin"));
    // An old result set shows that a failed request clears foundImages.
    form()->foundImages = {QStringLiteral("http://x/old.jpg")};
    form()->delcampeButton->click();
    // The failure page can take a while, since the connection attempt must first fail.
    QTRY_COMPARE_WITH_TIMEOUT(textOfView(form()->webView), QStringLiteral("Unable to complete request!"), 60000);
    QVERIFY(form()->delcampeButton->isEnabled() && form()->openUrlButton->isEnabled());
    QVERIFY(!form()->searchTimer->isActive());
    QVERIFY(form()->foundImages.isEmpty());
}

void tst_WebSearch::errorPageOfTheSiteIsReported_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    // 404 and 500 are reported with their status code in the failure text.
    QTest::newRow("404") << 404 << "Unable to complete request! The site answered with an error page (HTTP 404)";
    QTest::newRow("500") << 500 << "Unable to complete request! The site answered with an error page (HTTP 500)";
    // A redirect to a page that answers normally counts as a result page, so its picture is taken.
    QTest::newRow("redirect to a result page") << 302 << "";
}

void tst_WebSearch::errorPageOfTheSiteIsReported()
{
    QFETCH(int, status);
    QFETCH(QString, shown);
    // The error page even holds a picture the rule would take; it is not a result page.
    const QByteArray page = "<html><head><link rel='stylesheet' href='/ebay/missing.css'></head>"
                            "<body><img src='http://x/thumbs/1.jpg'>Sorry</body></html>";
    Response answer = htmlAnswer(page);
    answer.status = status;
    if (status == 302)
        answer.redirectTo = "/ebay/found.html";
    server->route("GET", "/ebay/sch/i.html", answer);
    // The redirect target serves the same page with the default status.
    server->route("GET", "/ebay/found.html", htmlAnswer(page));
    buildForm();
    form()->phraseLine->setText(QStringLiteral("coin"));
    form()->foundImages = {QStringLiteral("http://x/old.jpg")};
    form()->eBayButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form()->eBayButton->isEnabled(), 60000);
    if (shown.isEmpty()) {
        QCOMPARE(QStringList(form()->foundImages), QStringList{"http://x/thumbs/1.jpg"});
        return;
    }
    QCOMPARE(textOfView(form()->webView), shown);
    QVERIFY(form()->foundImages.isEmpty());
}

void tst_WebSearch::requestEndingInsideTheLoadLeavesNoTimer()
{
    // An address the toolkit cannot parse ends the load before load() returns; a timer started
    // after it would later replace the finished page by the failure page.
    env->settings->namedValues[QStringLiteral("websearch.amazon")] = QStringLiteral("http://127.0.0.1:1x");
    buildForm();
    form()->phraseLine->setText(QStringLiteral("coin"));
    form()->amazonButton->click();
    // Checked straight after the click with no waiting, so the request must be fully ended by the
    // time click() returns.
    QVERIFY(!form()->webRequestRunning());
    QVERIFY(!form()->searchTimer->isActive());
    QVERIFY(form()->amazonButton->isEnabled());
}

void tst_WebSearch::stallingSiteTimesOutAndLatePageIsIgnored()
{
    Response stall = htmlAnswer("<html><body><img src='http://x/thumbs/late.jpg'></body></html>");
    // withhold keeps the server from ever answering, so only the form's timeout can end the
    // request.
    stall.withhold = true;
    server->route("GET", "/ebay/sch/i.html", stall);
    buildForm();
    // A short timeout keeps the test quick; it must be set before the click starts the timer.
    form()->searchTimeoutMs = 300;
    form()->phraseLine->setText(QStringLiteral("coin"));
    form()->eBayButton->click();
    QVERIFY(!form()->eBayButton->isEnabled());
    QVERIFY(form()->searchTimer->isActive());
    // The failure page comes from the timeout, which re-enables the buttons and marks the request
    // ended.
    QTRY_COMPARE(textOfView(form()->webView), QStringLiteral("Unable to complete request!"));
    QVERIFY(form()->eBayButton->isEnabled());
    QVERIFY(!form()->webRequestRunning());

    // Whatever the page reports later belongs to the abandoned request.
    emit form()->webPage->loadFinished(true);
    QCOMPARE(textOfView(form()->webView), QStringLiteral("Unable to complete request!"));
    QVERIFY(form()->foundImages.isEmpty());
}

void tst_WebSearch::escapeDuringRequestEndsIt()
{
    Response stall;
    stall.withhold = true;
    server->route("GET", "/amazon/s/ref=nb_sb_noss", stall);
    buildForm();
    showWebPage();
    form()->phraseLine->setText(QStringLiteral("coin"));
    form()->amazonButton->click();
    // Waiting until the server has seen the request makes sure Escape arrives while the request is
    // really running.
    QTRY_VERIFY_WITH_TIMEOUT(!server->requests().isEmpty(), 60000);
    // Escape closes the window, and closing must also end the running request and stop its timer.
    QTest::keyClick(form(), Qt::Key_Escape);
    QVERIFY(!win->isVisible());
    QVERIFY(!form()->webRequestRunning());
    QVERIFY(!form()->searchTimer->isActive());
    QVERIFY(form()->amazonButton->isEnabled());
    QCOMPARE(textOfView(form()->webView), QStringLiteral("Unable to complete request!"));
}

void tst_WebSearch::emptyPhraseDoesNothing()
{
    buildForm();
    form()->phraseLine->clear();
    // The spy counts load starts on the form's page, so a load that starts and ends quickly is
    // still seen.
    QSignalSpy loads(form()->webPage, &QWebPage::loadStarted);
    form()->eBayButton->click();
    form()->amazonButton->click();
    form()->delcampeButton->click();
    form()->colnectActions[1]->trigger();
    // Triggering a kind with an empty phrase checks it but starts nothing.
    QVERIFY(form()->colnectActions[1]->isChecked()); // the chosen kind is still remembered
    QVERIFY(!form()->webRequestRunning());
    QVERIFY(form()->eBayButton->isEnabled());
    QCOMPARE(loads.count(), 0);
    // The zoom and the blank view show that nothing was prepared for a request either.
    QCOMPARE(form()->webView->zoomFactor(), 1.0);
    QCOMPARE(textOfView(form()->webView), QString());
    QVERIFY(server->requests().isEmpty());
}

void tst_WebSearch::openUrlPutsHttpInFront_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("no scheme") << "127.0.0.1:%1/page" << "http://127.0.0.1:%1/page";
    QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1:%1/page" << "http://HTTP://127.0.0.1:%1/page";
    QTest::newRow("http kept") << "http://127.0.0.1:%1/page" << "http://127.0.0.1:%1/page";
    QTest::newRow("https kept") << "https://127.0.0.1:%1/page" << "https://127.0.0.1:%1/page";
    // An empty address line opens the start page from the settings.
    QTest::newRow("empty: the start page") << "" << "http://127.0.0.1:%1/start";
}

void tst_WebSearch::openUrlPutsHttpInFront()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    // The expected addresses need the server's port, which is only known at run time.
    const QString port = QString::number(server->port());
    typed.replace(QLatin1String("%1"), port);
    opened.replace(QLatin1String("%1"), port);
    buildForm();
    form()->addressLine->setText(typed);
    // A zoom other than 1 shows that opening an address resets it.
    form()->webView->setZoomFactor(1.13);
    form()->openUrlButton->click();
    // requestedUrl is compared after the same tolerant parse, so the check is on what was asked
    // for, not on what loaded.
    QCOMPARE(form()->webView->page()->mainFrame()->requestedUrl(), QUrl(opened, QUrl::TolerantMode));
    // The typed text stays in the address line, and the added scheme is not written back.
    QCOMPARE(form()->addressLine->text(), typed);
    QCOMPARE(form()->webView->zoomFactor(), 1.0);
}

// ---- Adding pictures ----

QPoint tst_WebSearch::showServedPicture(const QString& html)
{
    // Same early-finish pattern as collected(), here on the form's own web view and with the
    // server as base address.
    QSignalSpy loaded(form()->webView, &QGraphicsWebView::loadFinished);
    form()->webView->setHtml(html, server->url());
    if (loaded.isEmpty())
        loaded.wait(60000);
    QWebFrame* frame = form()->webView->page()->mainFrame();
    // The centre is in page coordinates, which are also the item's coordinates while the page is
    // not scrolled.
    const QPoint centre = frame->findFirstElement(QStringLiteral("img")).geometry().center();
    // The picture arrives after the page itself; the lambda is needed because the QTRY macros
    // return void on failure, which this method, returning a point, cannot do.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!frame->hitTestContent(centre).pixmap().isNull(), 60000); }();
    return centre;
}

void tst_WebSearch::sendToView(QPoint itemPos, const char* how)
{
    QGraphicsView* view = form()->webGraphicsView;
    // Maps through the scene because the graphics view scales the item; raw item coordinates would
    // miss the picture.
    const QPoint at = view->mapFromScene(form()->webView->mapToScene(QPointF(itemPos)));
    if (qstrcmp(how, "double click") == 0) {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        // A right press and its release, the second of the two ways to add a picture.
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    }
}

void tst_WebSearch::pictureUnderPointerIsAdded_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<bool>("onPicture");
    // Each way is tried on the picture and on the paragraph of large text, where nothing may be
    // added.
    QTest::newRow("double click on a picture") << QByteArray("double click") << true;
    QTest::newRow("right press on a picture") << QByteArray("right press") << true;
    QTest::newRow("double click on text") << QByteArray("double click") << false;
    QTest::newRow("right press on text") << QByteArray("right press") << false;
}

void tst_WebSearch::pictureUnderPointerIsAdded()
{
    QFETCH(QByteArray, how);
    QFETCH(bool, onPicture);
    buildForm();
    showWebPage();
    EditorFixture::BoxAnswers boxes;
    const QPoint picture = showServedPicture(
        QStringLiteral("<html><body><img src='/pic.png' width='220'><p id='t' style='font-size:40px'>Some words "
                       "to click on</p></body></html>"));
    const QPoint at = onPicture
                          ? picture
                          : form()->webView->page()->mainFrame()->findFirstElement(QStringLiteral("#t")).geometry().center();
    sendToView(at, how.constData());
    // Adding, or finding nothing to add, shows no message box.
    QVERIFY(boxes.seen.isEmpty());
    const QList<idNameImg>& images = form()->mainImageList->images;
    QCOMPARE(images.size(), onPicture ? 1 : 0);
    if (onPicture) {
        QVERIFY(images[0].id >= 0);
        // The new entry is named after its stored id.
        QCOMPARE(images[0].name, QString::number(images[0].id));
        QImage* stored = storage->getImage(images[0].id);
        QVERIFY(stored);
        // The centre pixel has the served colour within the JPEG tolerance, so the stored picture
        // is the one under the pointer.
        QVERIFY(near(stored->pixelColor(stored->width() / 2, stored->height() / 2), QColor(200, 40, 40)));
        // A second press adds the picture again: each press is one add.
        sendToView(at, how.constData());
        QCOMPARE(images.size(), 2);
    }
}

void tst_WebSearch::photoUnderPointerIsStoredUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("goneAfterLoad");
    QTest::addColumn<bool>("cut"); // the server sends the first half of the file only
    QTest::newRow("phone photo, orientation 6") << 6 << false << false;
    QTest::newRow("picture without orientation") << 0 << false << false;
    // What the page shows is still stored.
    QTest::newRow("address no longer answers") << 0 << true << false;
    // The decoder would paint the missing half grey, where the page shows none of it.
    QTest::newRow("picture cut short") << 0 << false << true;
}

// The web engine paints a camera's photo lying as the sensor took it; the item gets it as a viewer
// shows it.
void tst_WebSearch::photoUnderPointerIsStoredUpright()
{
    QFETCH(int, orientation);
    QFETCH(bool, goneAfterLoad);
    QFETCH(bool, cut);
    namespace PictureFiles = ZRTest::PictureFiles;
    buildForm();
    showWebPage();
    EditorFixture::BoxAnswers boxes;
    // The same picture drawn upright is later compared with what was stored.
    const QImage shown = PictureFiles::fourQuarters(QSize(160, 120));
    Response photo;
    photo.headers = {{"Content-Type", "image/jpeg"}};
    photo.body = PictureFiles::jpegWithOrientation(shown, orientation);
    // Chopping half the bytes leaves a file that is only half received.
    if (cut)
        photo.body.chop(photo.body.size() / 2);
    server->route("GET", "/photo.jpg", photo);
    const QPoint at = showServedPicture(QStringLiteral("<html><body><img src='/photo.jpg'></body></html>"));
    // The route is replaced after the page has shown the photo, so fetching it again at add time
    // gets 404.
    if (goneAfterLoad) {
        Response gone;
        gone.status = 404;
        server->route("GET", "/photo.jpg", gone);
    }
    // Clearing makes the check at the end see only the requests made by the double click.
    server->clearRequests();
    sendToView(at, "double click");
    QVERIFY(boxes.seen.isEmpty());
    const QList<idNameImg>& images = form()->mainImageList->images;
    QCOMPARE(images.size(), 1);
    const QImage stored(storage->getNamebyID(images[0].id, false));
    // In every row the stored picture has the upright size, even for orientation 6.
    QCOMPARE(stored.size(), shown.size());
    if (cut) {
        // The pixels the page shows, the half it never received bare, as a JPEG keeps them.
        const QImage page = form()->webView->page()->mainFrame()->hitTestContent(at).pixmap().toImage().convertToFormat(
            QImage::Format_RGB32);
        QCOMPARE(page.size(), stored.size());
        // One point in the middle of each quarter of the 160x120 picture.
        for (const QPoint& p : {QPoint(40, 30), QPoint(120, 30), QPoint(40, 90), QPoint(120, 90)})
            QVERIFY2(near(stored.pixelColor(p), page.pixelColor(p)),
                     qPrintable(QStringLiteral("at %1, %2: %3 stored, %4 shown")
                                    .arg(p.x())
                                    .arg(p.y())
                                    .arg(stored.pixelColor(p).name(), page.pixelColor(p).name())));
    } else {
        // An empty text means no difference from the upright picture was found.
        const QString differences = PictureFiles::quartersDiffer(stored);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }
    if (goneAfterLoad) {
        // The add did ask the address again and got 404, yet it still stored the picture the page
        // showed.
        const QList<ZRTest::LocalHttpServer::Request>& asked = server->requests();
        QVERIFY(std::any_of(asked.begin(), asked.end(), [](const ZRTest::LocalHttpServer::Request& r) {
            return r.path == "/photo.jpg";
        }));
    }
}

void tst_WebSearch::captureStoresTheViewport()
{
    buildForm();
    showWebPage();
    // A green background around the red picture: one point inside the picture and one near the
    // bottom-right corner tell the two apart.
    showServedPicture(QStringLiteral("<html><body style='background:#00ff00'><img src='/pic.png'></body></html>"));
    form()->webCaptureButton->click();
    const QList<idNameImg>& images = form()->mainImageList->images;
    QCOMPARE(images.size(), 1);
    QImage* stored = storage->getImage(images[0].id);
    QVERIFY(stored);
    // The capture is as large as the page's viewport, not the whole page.
    QCOMPARE(stored->size(), form()->webView->page()->viewportSize());
    // The store keeps JPEG: colours come back within a few steps.
    QVERIFY(near(stored->pixelColor(50, 50), QColor(200, 40, 40)));
    QVERIFY(near(stored->pixelColor(stored->width() - 5, stored->height() - 5), QColor(0, 255, 0)));
}

void tst_WebSearch::fullListRefusesClickAndCapture()
{
    buildForm();
    showWebPage();
    // Two answers are queued for the two error boxes expected below.
    EditorFixture::BoxAnswers boxes({QStringLiteral("Ok"), QStringLiteral("Ok")});
    QImage one(10, 10, QImage::Format_RGB32);
    one.fill(Qt::blue);
    const idNameImg stored = storage->addImage(&one, QString());
    QVERIFY(stored.id >= 0);
    // Fifty adds fill the list to its maximum.
    for (int i = 0; i < 50; ++i)
        form()->mainImageList->addImage(stored, false);
    const QPoint picture =
        showServedPicture(QStringLiteral("<html><body><p id='t'>Some text</p><img src='/pic.png'></body></html>"));
    sendToView(picture, "double click");
    // A double click on the picture with a full list shows one error box and adds nothing.
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Error")});
    QCOMPARE(boxes.seen.first().text, QStringLiteral("You have added max number of images!"));
    // Off any picture the full list says so too, before it looks for one.
    const QPoint text = form()->webView->page()->mainFrame()->findFirstElement(QStringLiteral("#t")).geometry().center();
    sendToView(text, "double click");
    QCOMPARE(boxes.titles(), (QStringList{QStringLiteral("Error"), QStringLiteral("Error")}));
    QCOMPARE(boxes.seen.last().text, QStringLiteral("You have added max number of images!"));
    // Capture with a full list shows no further box, as the count of two shows, and adds nothing
    // either.
    form()->webCaptureButton->click();
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(form()->mainImageList->images.size(), 50);
}

void tst_WebSearch::withoutMainImageListNothingIsAdded()
{
    buildForm(false);
    showWebPage();
    EditorFixture::BoxAnswers boxes;
    // Files in the item's picture folder are counted before and after; no file may be written
    // without an image list.
    const QDir images(env->folders.path(QStringLiteral("coins/coins/")));
    const int before = images.entryList(QDir::Files).size();
    // The hint about adding pictures is hidden when there is no image list to add to.
    QVERIFY(!form()->webHintLabel->isVisible());
    const QPoint picture = showServedPicture(QStringLiteral("<html><body><img src='/pic.png'></body></html>"));
    sendToView(picture, "double click");
    sendToView(picture, "right press");
    form()->webCaptureButton->click();
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(images.entryList(QDir::Files).size(), before);
}

void tst_WebSearch::screenshot()
{
    // Runs only when the variable names a folder to write into; otherwise the test is skipped.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the page's picture");
    const QColor colours[] = {QColor(200, 60, 50), QColor(60, 140, 200), QColor(230, 180, 40),
                              QColor(80, 170, 90), QColor(150, 90, 180), QColor(240, 120, 40)};
    QByteArray page = "<html><body><h1>Results</h1>";
    for (int i = 0; i < 6; ++i) {
        const QByteArray path = "/thumbs/" + QByteArray::number(i) + ".png";
        Response r;
        r.headers = {{"Content-Type", "image/png"}};
        r.body = pngBytes(QSize(160, 120), colours[i]);
        server->route("GET", path, r);
        // The picture addresses point at the server, so the view really fetches the six pictures.
        page += "<div><img src='" + server->url(QString::fromLatin1(path)).toEncoded() + "'> lot " +
                QByteArray::number(i) + "</div>";
    }
    page += "</body></html>";
    server->route("GET", "/ebay/sch/i.html", htmlAnswer(page));
    buildForm();
    win->resize(1100, 760);
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    form()->pageList->setCurrentRow(form()->pageWidgets.size() - 2);
    form()->phraseLine->setText(QStringLiteral("Silver thaler 1780"));
    form()->eBayButton->click();
    // Waits for all six pictures, then for their layout width and for the first one to be
    // hit-testable, before clicking it.
    QTRY_COMPARE(shownPictures(form()->webView).size(), 6);
    QWebFrame* frame = form()->webView->page()->mainFrame();
    QTRY_VERIFY(frame->findFirstElement(QStringLiteral("img")).geometry().width() > 100);
    const QPoint first = frame->findFirstElement(QStringLiteral("img")).geometry().center();
    QTRY_VERIFY(!frame->hitTestContent(first).pixmap().isNull());
    sendToView(first, "right press");
    QCOMPARE(form()->mainImageList->images.size(), 1);
    // A short wait lets the view finish painting before the window is grabbed.
    QTest::qWait(200);
    QVERIFY(win->grab().save(folder + QStringLiteral("/issue59-websearch.png")));

    // A site that answers with an error page.
    Response missing = htmlAnswer("<html><body><h1>Not Found</h1></body></html>");
    missing.status = 404;
    server->route("GET", "/ebay/sch/i.html", missing);
    // The previous request has already ended, so the button is enabled again.
    form()->eBayButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form()->eBayButton->isEnabled(), 60000);
    QTest::qWait(200);
    QVERIFY(win->grab().save(folder + QStringLiteral("/issue94-websearch-error-page.png")));
}

// Creates the application object that the widget and web tests need; the moc include is required
// because the class with Q_OBJECT is declared in this file.
QTEST_MAIN(tst_WebSearch)
#include "tst_websearch.moc"
