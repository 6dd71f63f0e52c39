/*
 * Qt widget tests drive the Colnect import/sync window against a local HTTP server that serves
 * fixture list, detail and item routes. Each test builds an in-memory collection, seeds it through
 * addItems and opens CGetMyCollectionDlgWin in mode 0 (import) or 1 (sync). The test then either
 * runs the window modally through runModal or clicks its buttons directly. Afterwards it checks
 * which detail requests reached the server, the titles left in the collection, the options stored
 * in the document and the state of the widgets. Message boxes are answered by ModalAnswerer, and
 * init and cleanup reset the shared server routes, modal hooks and network time scale around every
 * test.
 */
#include "appsettings.h"
#include "colnectfixture.h"
#include "datafile.h"
#include "fixturesites.h"
#include "getmycollectiondlg.h"
#include "localhttpserver.h"
#include "memorycollection.h"
#include "modalanswerer.h"
#include "modalseam.h"
#include "netwait.h"
#include "optionkeys.h"
#include "parserfilewriter.h"
#include "parsersettings.h"
#include "script.h"
#include "testfolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using ColnectFixture::body;
using ColnectFixture::listReply;
using ZRTest::LocalHttpServer;
using ZRTest::ModalAnswerer;
using ZRTest::ParserFileWriter;

namespace {

// Both lists give the collection a "title" field; only linkedFields adds the "links" field that
// the window reads and writes item links through, and missingLinksField uses unlinkedFields to
// remove it.
const std::initializer_list<FieldDef> linkedFields = {{3, "Title", "title"}, {3, "Links", "links"}};
const std::initializer_list<FieldDef> unlinkedFields = {{3, "Title", "title"}};

} // namespace

class tst_ColnectDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void runs_data();
    void runs();
    void itemListChangesOnceAtTheEnd();
    void failedListDeletesNothing_data();
    void failedListDeletesNothing();
    void missingLinksField_data();
    void missingLinksField();
    void setDefaultRepairsTheLinksRecord();
    void closingBeforeStartChangesNothing();
    void closingDuringTheLoopKeepsWhatArrived();
    void choiceRestoredAndStored();

private:
    // A local item: "title|key" links to the service's page of that item number; "title|=text"
    // stores text as it stands; "title" has no link.
    void addItems(MemoryCollection& c, const QStringList& rows);
    // Returns every item's title in the collection's current item order, so the tests can assert
    // both which items survive and where added items land.
    QStringList titles(MemoryCollection& c);
    QString pageLink(const QString& key) const
    {
        // With the server at some site S, key "2" gives
        // "Colnect(coins)(English):S/en/coins/coin/2", which is the form the window matches
        // against listed ids; site() has no trailing slash, so no "//" appears.
        return QStringLiteral("Colnect(coins)(English):%1/en/coins/coin/%2").arg(site(), key);
    }
    // The links value the host gives an item it fetched.
    QString fetchedLink(const QString& id) const
    {
        // Unlike pageLink this points at the server's /colnect/item/ route, so a local item
        // holding it matches only after the entry is fetched, not by its listed id.
        return QStringLiteral("Colnect(coins)(English):") + m_server.url(QStringLiteral("/colnect/item/")).toString()
               + id;
    }
    QString site() const { return m_server.url().toString(QUrl::StripTrailingSlash); }
    // Ids of the detail requests the server received, in arrival order and with repeats kept, so a
    // test can tell which listed entries were actually fetched.
    QStringList fetchedIds() const;
    // Runs the window modally: Start is pressed once it shows; returns the content's end state.
    int runModal(CGetMyCollectionDlgWin& win);

    ZRTest::TestFolders m_folders;
    LocalHttpServer m_server;
    // Created once in initTestCase and shared by every test; init rewrites its site URL and parser
    // file before each one.
    std::unique_ptr<CAppSettings> m_settings;
};

void tst_ColnectDlg::initTestCase()
{
    // Fails the whole run up front if the temporary folders or the local server are unusable,
    // since every test depends on both.
    QVERIFY(m_folders.isValid());
    QVERIFY(m_server.start());
    m_settings.reset(new CAppSettings);
}

void tst_ColnectDlg::init()
{
    // The scale is put back to 1.0 at both ends of each test, so a test that changes it cannot
    // slow or speed up the next.
    CNetWait::setTimeScale(1.0);
    // Reinstalls the fixture routes; individual tests add their own list route on top with
    // m_server.route.
    ColnectFixture::install(m_server);
    m_settings->colnectSiteUrl = site();
    // Writes a parser file aimed at the local server into the data folder; if it can't be written
    // the test stops here.
    QVERIFY(ParserFileWriter::fixtureParser(m_server.url()).writeTo(m_settings->dataFolder + QStringLiteral("/VarnelZR")));
}

void tst_ColnectDlg::cleanup()
{
    // Drops any modal hooks a test left installed, so they cannot answer message boxes raised in a
    // later test.
    CModalSeam::resetHooks();
    CNetWait::setTimeScale(1.0);
}

void tst_ColnectDlg::addItems(MemoryCollection& c, const QStringList& rows)
{
    CDataFile* f = c.file.get();
    const int title = f->indexByFieldID(QStringLiteral("title"));
    // Here -1 when the collection has no links field (unlinkedFields); the link part of a row is
    // then ignored.
    const int links = f->indexByFieldID(QStringLiteral("links"));
    for (const QString& row : rows) {
        auto* item = new CDataFile::slinedata;
        // The values array must be built before it is written through the casts below.
        f->construcDataLine(item);
        // For example "B|2" gives title "B" and link pageLink("2"), "E|=" gives an empty link, and
        // "G|=not a page" stores "not a page" unchanged.
        const QStringList parts = row.split(QLatin1Char('|'));
        *static_cast<QString*>(item->values[title]) = parts.at(0);
        if (parts.size() > 1 && links >= 0) {
            const QString& link = parts.at(1);
            *static_cast<QString*>(item->values[links]) = link.startsWith(QLatin1Char('=')) ? link.mid(1) : pageLink(link);
        }
        // Items go straight into the document, bypassing the window, so only the window's own run
        // changes them afterwards.
        f->doc.items.append(item);
    }
}

QStringList tst_ColnectDlg::titles(MemoryCollection& c)
{
    const int title = c.file->indexByFieldID(QStringLiteral("title"));
    QStringList out;
    for (CDataFile::slinedata* item : qAsConst(c.file->doc.items))
        out << *static_cast<QString*>(item->values[title]);
    return out;
}

QStringList tst_ColnectDlg::fetchedIds() const
{
    QStringList ids;
    // The id is the remainder of the path after the prefix, so "/colnect/detail/4" yields "4".
    for (const LocalHttpServer::Request& r : m_server.requests())
        if (r.path.startsWith("/colnect/detail/"))
            ids << QString::fromLatin1(r.path.mid(int(qstrlen("/colnect/detail/"))));
    return ids;
}

int tst_ColnectDlg::runModal(CGetMyCollectionDlgWin& win)
{
    // A zero-delay timer fires only once exec's event loop is running, so Start is clicked after
    // the window is up rather than before exec is entered.
    QTimer::singleShot(0, win.content->startButton, &QPushButton::click);
    win.exec();
    // The tests expect -1 after a finished run, 1 after closing during the loop and 0 when no run
    // took place.
    return win.content->completionState;
}

void tst_ColnectDlg::layout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    // Every widget gets one row per mode, named with an "import " or "sync " prefix, so both
    // layouts are checked widget by widget.
    for (int mode : {0, 1}) {
        const char* m = mode == 0 ? "import " : "sync ";
        // The helper fills the mode and widget columns; each call site then appends text, geometry
        // and visibility.
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow((QByteArray(m) + name).constData()) << mode << QString::fromLatin1(name);
        };
        row("settingsButton") << QStringLiteral("") << QRect(340, 140, 30, 25) << true;
        row("progressLabel") << QStringLiteral("0/0") << QRect(10, 10, 540, 25) << true;
        row("loginLabel") << QStringLiteral("Login") << QRect(10, 70, 120, 25) << true;
        row("indexLabel") << QStringLiteral("Categories:") << QRect(200, 70, 120, 25) << true;
        row("localizationLabel") << QStringLiteral("Localization") << QRect(380, 70, 120, 25) << true;
        row("indexCombo") << QStringLiteral("coins") << QRect(200, 95, 170, 25) << true;
        row("languageCombo") << QStringLiteral("English") << QRect(380, 95, 170, 25) << true;
        row("progressBar") << QStringLiteral("") << QRect(10, 40, 540, 25) << true;
        // The only-new box is shown only in import mode; in sync mode the wish-list box moves up
        // from y 145 to 123 to take its place.
        row("onlyNewBox") << QStringLiteral("Import only new items") << QRect(10, 123, 170, 25) << (mode == 0);
        row("wishListBox") << QStringLiteral("Import wish list") << QRect(10, mode == 0 ? 145 : 123, 170, 25) << true;
        row("loginEdit") << QStringLiteral("alice") << QRect(10, 95, 180, 25) << true;
        row("abortButton") << QStringLiteral("Abort") << QRect(470, 140, 80, 25) << true;
        row("startButton") << QStringLiteral("Start") << QRect(380, 140, 80, 25) << true;
    }
}

void tst_ColnectDlg::layout()
{
    QFETCH(int, mode);
    QFETCH(QString, widget);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    MemoryCollection c(m_settings.get(), linkedFields);
    // A login stored in the document's options is expected to appear in loginEdit, which is why
    // that row expects "alice".
    c.file->doc.options.insert(OptionKeys::colnectLogin, QStringLiteral("alice"));
    CGetMyCollectionDlgWin win(c.file.get(), mode, nullptr);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    CGetMyCollectionDlg* d = win.content;
    QCOMPARE(win.windowTitle(), mode == 0 ? QStringLiteral("Import from Colnect") : QStringLiteral("Sync with Colnect"));
    QCOMPARE(win.size(), QSize(560, 180));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(win.minimumSize(), win.maximumSize());
    const QMap<QString, QWidget*> widgets = {
        {"settingsButton", d->settingsButton}, {"progressLabel", d->progressLabel}, {"loginLabel", d->loginLabel},
        {"indexLabel", d->indexLabel}, {"localizationLabel", d->localizationLabel}, {"indexCombo", d->indexCombo},
        {"languageCombo", d->languageCombo}, {"progressBar", d->progressBar}, {"onlyNewBox", d->onlyNewBox},
        {"wishListBox", d->wishListBox}, {"loginEdit", d->loginEdit}, {"abortButton", d->abortButton},
        {"startButton", d->startButton}};
    QWidget* w = widgets.value(widget);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->isVisible(), shown);
    QString shownText;
    // Text is read according to the widget's type; a widget matching none of these casts (such as
    // the progress bar) or a button with no text compares as an empty string.
    if (auto* l = qobject_cast<QLabel*>(w))
        shownText = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        shownText = b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        shownText = e->text();
    else if (auto* cb = qobject_cast<QComboBox*>(w))
        shownText = cb->currentText();
    QCOMPARE(shownText, text);
    if (widget == QLatin1String("onlyNewBox"))
        QCOMPARE(d->onlyNewBox->isChecked(), mode == 0);
}

void tst_ColnectDlg::runs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("onlyNew");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<QStringList>("after");
    // D's link is the one the host gives a fetched entry 3: a duplicate found only after fetching.
    const QString d3 = QStringLiteral("D|=") + fetchedLink(QStringLiteral("3"));
    QTest::newRow("import new: held ids and fetched duplicates skipped")
        << 0 << true << QStringList({"A|1", "B|2", d3}) << QStringList({"1", "3", "4"}) << QStringList({"3", "4"})
        << QStringList({"A", "B", "D", "Coin 4"});
    // With only-new off, every listed id is fetched and added even when a local item already holds
    // it.
    QTest::newRow("import all re-adds") << 0 << false << QStringList({"A|1", "B|2", d3}) << QStringList({"1", "3"})
                                        << QStringList({"1", "3"})
                                        << QStringList({"A", "B", "D", "Coin 1", "Coin 3"});
    // In sync, B (key 2, not listed), E (empty link) and G are removed, while A and F both survive
    // as holders of listed key 1; 4 is fetched twice but only one "Coin 4" is added.
    QTest::newRow("sync deletes absent and empty keys, keeps duplicates of present ones")
        << 1 << true << QStringList({"A|1", "B|2", "E|=", "F|1", "G|=not a page"}) << QStringList({"1", "4", "4"})
        << QStringList({"4", "4"}) << QStringList({"A", "F", "Coin 4"});
    QTest::newRow("sync: an id listed twice and held once is fetched twice")
        << 1 << true << QStringList({"A|1"}) << QStringList({"1", "1", "5"}) << QStringList({"1", "1", "5"})
        << QStringList({"A", "Coin 1", "Coin 5"});
    // Key 9 is not listed, so A and B both go; C holds the only listed id, so nothing is fetched.
    QTest::newRow("sync: duplicates of an absent key both go") << 1 << true << QStringList({"A|9", "B|9", "C|1"})
                                                               << QStringList({"1"}) << QStringList()
                                                               << QStringList({"C"});
}

void tst_ColnectDlg::runs()
{
    QFETCH(int, mode);
    QFETCH(bool, onlyNew);
    QFETCH(QStringList, local);
    QFETCH(QStringList, list);
    QFETCH(QStringList, fetched);
    QFETCH(QStringList, after);
    m_server.route("GET", "/colnect/list/alice/collection", body(listReply(list)));
    MemoryCollection c(m_settings.get(), linkedFields);
    addItems(c, local);
    CGetMyCollectionDlgWin win(c.file.get(), mode, nullptr);
    win.content->loginEdit->setText(QStringLiteral("alice"));
    // Import starts with the box checked, so a click turns only-new off; sync rows never click it
    // and expect onlyNew to stay true.
    if (!onlyNew)
        win.content->onlyNewBox->click();
    QCOMPARE(win.content->onlyNew, onlyNew);
    QCOMPARE(runModal(win), -1);
    QCOMPARE(fetchedIds(), fetched);
    QCOMPARE(titles(c), after);
    // A run stores the login and the chosen site, category and language in the document's options.
    QCOMPARE(c.file->doc.options.value(OptionKeys::colnectLogin), QStringLiteral("alice"));
    QCOMPARE(c.file->doc.options.value(OptionKeys::parsersName), QStringLiteral("Colnect[#]coins[#]English"));
    // The count includes duplicate ids, so a list of {"1", "4", "4"} shows "3/3".
    QCOMPARE(win.content->progressLabel->text(), QStringLiteral("%1/%1").arg(list.size()));
    QCOMPARE(win.content->progressBar->value(), 100);
}

void tst_ColnectDlg::itemListChangesOnceAtTheEnd()
{
    m_server.route("GET", "/colnect/list/alice/collection", body(listReply({"1", "4", "5"})));
    MemoryCollection c(m_settings.get(), linkedFields);
    addItems(c, {"A|1", "B|2", "C|3"});
    const QVector<CDataFile::slinedata*> before = c.file->doc.items;
    CGetMyCollectionDlgWin win(c.file.get(), 1, nullptr);
    win.content->loginEdit->setText(QStringLiteral("alice"));
    int reports = 0;
    bool unchanged = true;
    // Each progress report compares the item vector with its starting contents, proving that
    // deletions and additions are applied together only after the last report.
    connect(win.content->script, &Script::progress, this, [&] {
        ++reports;
        unchanged = unchanged && c.file->doc.items == before;
    });
    QCOMPARE(runModal(win), -1);
    // The list report, the loop's start and one per fetched entry below 100, then the end.
    QCOMPARE(reports, 4);
    QVERIFY(unchanged);
    QCOMPARE(titles(c), QStringList({"A", "Coin 4", "Coin 5"}));
    // A survives as the very same object, so the existing item is not replaced by a copy.
    QCOMPARE(c.file->doc.items.first(), before.first());
}

void tst_ColnectDlg::failedListDeletesNothing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // A 500 status counts as failure even though the body is a well-formed list.
    QTest::newRow("server error") << listReply({"1"}) << 500 << "Unable to connect and get data!";
    QTest::newRow("wrong login") << QByteArray("Collector Not Found") << 200 << "Wrong login";
    QTest::newRow("empty list") << QByteArray("[]") << 200 << "List is empty";
}

void tst_ColnectDlg::failedListDeletesNothing()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QString, message);
    m_server.route("GET", "/colnect/list/alice/collection", body(reply, status));
    MemoryCollection c(m_settings.get(), linkedFields);
    addItems(c, {"A|7", "B|8"});
    CGetMyCollectionDlgWin win(c.file.get(), 1, nullptr);
    CGetMyCollectionDlg* d = win.content;
    d->loginEdit->setText(QStringLiteral("alice"));
    win.show();
    // The answerer is installed before Start is clicked, so the error box is caught when it
    // appears.
    ModalAnswerer* box = ModalAnswerer::clickButton(QStringLiteral("Ok"));
    d->startButton->click();
    // Start is disabled as soon as the run begins, before the list reply arrives.
    QVERIFY(!d->startButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(box->answered(), 60000);
    QVERIFY(box->seenTexts().contains(message));
    QCOMPARE(box->seenTitle(), QStringLiteral("Error"));
    // After the error the window hands control back: Start and every input widget below are
    // enabled again, no item is deleted and the window stays open.
    QTRY_VERIFY(d->startButton->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{d->indexCombo, d->languageCombo, d->settingsButton, d->loginEdit,
                                                      d->onlyNewBox, d->wishListBox})
        QVERIFY(w->isEnabled());
    QCOMPARE(d->completionState, 0);
    QCOMPARE(titles(c), QStringList({"A", "B"}));
    QVERIFY(win.isVisible());
}

void tst_ColnectDlg::missingLinksField_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("runs");
    QTest::newRow("sync: error") << 1 << "Ok" << "Error" << false;
    // An empty answer means no box is expected and no stored parser setting is written; even so
    // the run does not start.
    QTest::newRow("built-in row names no field: nothing asked") << 0 << "" << "" << false;
    QTest::newRow("import: cancel") << 0 << "Cancel" << "Question" << false;
    QTest::newRow("import: continue without the check") << 0 << "Continue" << "Question" << true;
}

void tst_ColnectDlg::missingLinksField()
{
    QFETCH(int, mode);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(bool, runs);
    m_server.route("GET", "/colnect/list/alice/collection", body(listReply({"1"})));
    MemoryCollection c(m_settings.get(), unlinkedFields);
    addItems(c, {"A"});
    // A stored "Links" row that names no field; without it the built-in row names "links".
    if (!answer.isEmpty())
        c.file->doc.options.insert(OptionKeys::parserSetting, QStringLiteral("2[,]Title[,]title[#]2[,]Links[,]"));
    CGetMyCollectionDlgWin win(c.file.get(), mode, nullptr);
    CGetMyCollectionDlg* d = win.content;
    d->loginEdit->setText(QStringLiteral("alice"));
    // With no box expected the checks at the end are skipped.
    ModalAnswerer* box = answer.isEmpty() ? nullptr : ModalAnswerer::clickButton(answer);
    if (runs) {
        // Choosing Continue runs an import with only-new forced off, both in the box and in the
        // member, so "Coin 1" is added without a link check.
        QCOMPARE(runModal(win), -1);
        QVERIFY(!d->onlyNewBox->isChecked());
        QVERIFY(!d->onlyNew);
        QCOMPARE(titles(c), QStringList({"A", "Coin 1"}));
    } else {
        win.show();
        d->startButton->click();
        // When the run is refused, Start stays enabled and no list request is ever sent.
        QVERIFY(d->startButton->isEnabled());
        QCOMPARE(d->completionState, 0);
        for (const LocalHttpServer::Request& r : m_server.requests())
            QVERIFY(!r.path.startsWith("/colnect/list/"));
        QCOMPARE(titles(c), QStringList({"A"}));
    }
    if (!box)
        return;
    QVERIFY(box->answered());
    QCOMPARE(box->seenTitle(), title);
    QVERIFY(box->seenTexts().contains(QStringLiteral("Links field is missing!")));
}

void tst_ColnectDlg::setDefaultRepairsTheLinksRecord()
{
    m_server.route("GET", "/colnect/list/alice/collection", body(listReply({"1", "2"})));
    MemoryCollection c(m_settings.get(), linkedFields);
    addItems(c, {"A|1"});
    // The collection does have a links field, but the stored "Links" row names none, which
    // triggers the "not set" question instead of the "missing" one.
    c.file->doc.options.insert(OptionKeys::parserSetting,
                               QStringLiteral("2[,]Title[,]title[#]2[,]Links[,][#]2[,]Year[,]"));
    CGetMyCollectionDlgWin win(c.file.get(), 0, nullptr);
    win.content->loginEdit->setText(QStringLiteral("alice"));
    // "Set Default" repairs the stored row and restarts Start, so runModal still sees a finished
    // run.
    ModalAnswerer* box = ModalAnswerer::clickButton(QStringLiteral("Set Default"));
    QCOMPARE(runModal(win), -1);
    QVERIFY(box->answered());
    QVERIFY(box->seenTexts().contains(QStringLiteral("Links field is not set!")));
    // The "Links" record now names "links" (the restarted Start stores the merged rows again).
    QString linksId = QStringLiteral("none");
    for (const dataType& row : CParserSettings::readStored(c.file->doc.options.value(OptionKeys::parserSetting)))
        if (row.name == QLatin1String("Links"))
            linksId = row.idName;
    QCOMPARE(linksId, QStringLiteral("links"));
    // The restarted run checked the links: entry 1 is held.
    QCOMPARE(fetchedIds(), QStringList({"2"}));
    // The window ends up using the collection's actual links field index.
    QCOMPARE(win.content->linksFieldIndex, c.file->indexByFieldID(QStringLiteral("links")));
}

void tst_ColnectDlg::closingBeforeStartChangesNothing()
{
    MemoryCollection c(m_settings.get(), linkedFields);
    addItems(c, {"A|1"});
    // The same collection is reused for both ways of closing: the Abort button and the Escape key.
    for (int way = 0; way < 2; ++way) {
        CGetMyCollectionDlgWin win(c.file.get(), 1, nullptr);
        if (way == 0)
            QTimer::singleShot(0, win.content->abortButton, &QPushButton::click);
        else
            QTimer::singleShot(0, &win, [&win] { QTest::keyClick(&win, Qt::Key_Escape); });
        QCOMPARE(win.exec(), int(QDialog::Rejected));
        QCOMPARE(win.content->completionState, 0);
    }
    QCOMPARE(titles(c), QStringList({"A"}));
    // Holds either when nothing at all was requested or when nothing was requested from the detail
    // route.
    QVERIFY(m_server.requests().isEmpty() || fetchedIds().isEmpty());
}

void tst_ColnectDlg::closingDuringTheLoopKeepsWhatArrived()
{
    m_server.route("GET", "/colnect/list/alice/collection", body(listReply({"1", "2", "3"})));
    MemoryCollection c(m_settings.get(), linkedFields);
    addItems(c, {"A|9"});
    CGetMyCollectionDlgWin win(c.file.get(), 1, nullptr);
    win.content->loginEdit->setText(QStringLiteral("alice"));
    // Escape while the first entry is being delivered: the host ends after it.
    connect(win.content->script, &Script::blockInterface, &win, [&win] { QTest::keyClick(&win, Qt::Key_Escape); });
    QCOMPARE(runModal(win), 1);
    QCOMPARE(fetchedIds(), QStringList({"1"}));
    // Even after an early close, the sync deletion of A (key 9, not listed) still applies, and the
    // one entry that arrived is kept.
    QCOMPARE(titles(c), QStringList({"Coin 1"}));
    QCOMPARE(win.content->progressBar->value(), 100);
}

void tst_ColnectDlg::choiceRestoredAndStored()
{
    MemoryCollection c(m_settings.get(), linkedFields);
    // Three parts: index and language from the second and third, whatever the first names.
    c.file->doc.options.insert(OptionKeys::parsersName, QStringLiteral("TestSite[#]stamps[#]Deutsch"));
    {
        CGetMyCollectionDlgWin win(c.file.get(), 0, nullptr);
        QCOMPARE(win.content->indexCombo->currentText(), QStringLiteral("stamps"));
        QCOMPARE(win.content->languageCombo->currentText(), QStringLiteral("Deutsch"));
        // Restoring the choice immediately rewrites the stored name with "Colnect" as its first
        // part.
        QCOMPARE(c.file->doc.options.value(OptionKeys::parsersName), QStringLiteral("Colnect[#]stamps[#]Deutsch"));
        // A change of category alone is not stored; a change of language is.
        win.content->indexCombo->setCurrentText(QStringLiteral("coins"));
        QCOMPARE(c.file->doc.options.value(OptionKeys::parsersName), QStringLiteral("Colnect[#]stamps[#]Deutsch"));
        win.content->languageCombo->setCurrentText(QStringLiteral("English"));
        QCOMPARE(c.file->doc.options.value(OptionKeys::parsersName), QStringLiteral("Colnect[#]coins[#]English"));
        // The script's language follows the language combo.
        QCOMPARE(win.content->script->language(), QStringLiteral("English"));
    }
    // An unknown index selects the first entry.
    c.file->doc.options.insert(OptionKeys::parsersName, QStringLiteral("Colnect[#]banknotes[#]English"));
    CGetMyCollectionDlgWin win(c.file.get(), 0, nullptr);
    QCOMPARE(win.content->indexCombo->currentIndex(), 0);
    // Writing the choice to the options, including the language change above, leaves the
    // collection's modified flag unset.
    QVERIFY(!c.file->local.modified);
}

// QTEST_MAIN supplies main with the application object that the widget tests need.
QTEST_MAIN(tst_ColnectDlg)
#include "tst_colnectdlg.moc"
