/*
 * Tests of the add-from-web window against a local HTTP server. Each test writes a parser file
 * into the settings' data folder, builds an in-memory collection, and opens a window whose typing
 * timer is stopped. It then drives ticks, edits, clicks and emitted script signals by hand, and
 * checks the rows shown, the requests made, the options stored and the item built. init installs
 * the fixture sites and the fixture parser before every test, and cleanup removes routes and modal
 * hooks so that no test's captured locals outlive it. Network waits go through CNetWait's time
 * scale, so time-out paths finish in seconds. Every test that receives a newItem frees and deletes
 * it itself.
 */
#include "adddlg.h"
#include "appsettings.h"
#include "datafile.h"
#include "fixturesites.h"
#include "infodlg.h"
#include "localhttpserver.h"
#include "memorycollection.h"
#include "modalseam.h"
#include "netwait.h"
#include "optionkeys.h"
#include "parserfile.h"
#include "parserfilewriter.h"
#include "parserhtml.h"
#include "script.h"
#include "storage.h"
#include "testfolders.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using ZRTest::FixtureSites;
using ZRTest::LocalHttpServer;
using ZRTest::ParserFileWriter;

namespace {

// Adds typed access to an entry's values by text field id on top of the shared in-memory
// collection.
struct Collection : MemoryCollection {
    Collection(CAppSettings* settings, std::initializer_list<FieldDef> fields)
        : MemoryCollection(settings, fields)
    {
    }

    // The caller must name the type that the field actually stores: the slot is cast blindly, so a
    // wrong T reads the wrong object.
    template <typename T>
    T& value(CDataFile::slinedata* item, const char* id)
    {
        // The index from indexByFieldID is used unchecked, so the id must be one of the
        // collection's fields.
        return *static_cast<T*>(item->values[file->indexByFieldID(QLatin1String(id))]);
    }
    QString text(CDataFile::slinedata* item, const char* id) { return value<QString>(item, id); }
    // Reads the field with id "images", so only collections that have an image-list field under
    // that id may call this.
    QList<idNameImg> images(CDataFile::slinedata* item)
    {
        return value<CDataFile::SDTImageList>(item, "images").images;
    }
};

// The type numbers match how the tests read the values back: Year as an int, Images as an image
// list, and the other fields as strings.
const std::initializer_list<FieldDef> siteFields = {
    {3, "Title", "title"}, {3, "Code", "id"}, {1, "Year", "year"}, {6, "Images", "images"}, {3, "Links", "links"},
};

// The window with its typing timer stopped: each test drives the ticks itself.
struct Dialog {
    // The window is owned here; dlg points into it and is valid only while win lives.
    std::unique_ptr<CAddDlgWin> win;
    // Declared after win, so it is initialised from win->content after the window has been built.
    CAddDlg* dlg = nullptr;

    Dialog(CDataFile* file, CAppSettings* settings)
        : win(new CAddDlgWin(file, settings, nullptr))
        , dlg(win->content)
    {
        // With the timer stopped, only the test's own ticks advance the typing wait, so the search
        // moments are exact.
        dlg->stopTypingTimer();
    }
    // Calls tick directly n times, as n timer periods would.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            dlg->tick();
    }
    // Types the texts and lets them stand for the five ticks after which a search starts.
    void type(const QString& title, const QString& code = QString())
    {
        dlg->titleEdit->setText(title);
        // The code edit is always set, so a code from an earlier step is cleared when none is
        // given.
        dlg->codeEdit->setText(code);
        ticks(5);
    }
    QStringList rows() const
    {
        // Collects every row text, including status lines such as "Searching online ..." or "Not
        // found", which live in the same list.
        QStringList texts;
        for (int i = 0; i < dlg->resultList->count(); ++i)
            texts << dlg->resultList->item(i)->text();
        return texts;
    }
};

// The query of the last request to a path ("" when none was made).
QByteArray lastTarget(const LocalHttpServer& server, const QByteArray& path)
{
    // Overwritten on every match, so the last request to the path wins; the target holds the path
    // together with its query.
    QByteArray target;
    for (const LocalHttpServer::Request& r : server.requests())
        if (r.path == path)
            target = r.target;
    return target;
}

int requestsTo(const LocalHttpServer& server, const QByteArray& path)
{
    // Counts matches by exact path, so query strings do not split the count.
    int n = 0;
    for (const LocalHttpServer::Request& r : server.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

// A reply with a Content-Type header. delayMs postpones the answer, which is how thumbnails are
// made slow.
LocalHttpServer::Response reply(const QByteArray& body, const QByteArray& type, int delayMs = 0)
{
    LocalHttpServer::Response r;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), type));
    r.delayMs = delayMs;
    return r;
}

} // namespace

// The slots run in declaration order, with init and cleanup around each test; the private helpers
// write parser files and install routes.
class tst_AddDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void keysAndCloseButton();
    void withoutParserFile();

    void debounce();
    void shortTextsNeitherSearchNorShowLateRows();
    void emptyEditsClearTheListUnlessFilling();

    void parsersName_data();
    void parsersName();
    void choiceRestoredAndStored();
    void goodreadsChoice();

    void autoAddBuildsTheFoundItem();
    void manualOrNoUsableRow_data();
    void manualOrNoUsableRow();
    void doubleClickDuringFillIsDeferred();
    void overlappingResultListsShowEachRowOnce();
    void goodreadsTimeOutReturnsToIdle();
    void settingsButtonRunsTheFieldMapping();
    void showsRows();

    void shippedOpenLibraryParser();
    void shippedParserEndsEverySearch_data();
    void shippedParserEndsEverySearch();
    void failedDetailAddsNothing_data();
    void failedDetailAddsNothing();
    void coverThatDoesNotComeIsSaid_data();
    void coverThatDoesNotComeIsSaid();
    void closingEndsEveryStep_data();
    void closingEndsEveryStep();

private:
    // Any QVERIFY failure inside it returns only from this helper, not from the calling test.
    void writeParser(const ParserFileWriter& w);
    // The program's own parser file, its addresses pointed at `base` + "/ol" and "/covers".
    void writeShippedParser(const QString& base);
    // The catalogue's answers to the search "fantastic mr fox", its first row's edition record,
    // that row's thumbnail and the edition's cover.
    void routeOpenLibrary();
    // The fixture parser built for this server's address, offering the test site.
    ParserFileWriter fixture() const { return ParserFileWriter::fixtureParser(m_server.url()); }
    // The fixture parser with "Goodreads" offered beside the test site.
    ParserFileWriter withGoodreads() const;

    // Temporary folders that CAppSettings resolves into, so parser files and data stay inside the
    // test root.
    ZRTest::TestFolders m_folders;
    LocalHttpServer m_server;
    std::unique_ptr<CAppSettings> m_settings;
};

void tst_AddDlg::initTestCase()
{
    // The folders, the server and the settings are all checked here once, before any test runs.
    QVERIFY(m_folders.isValid());
    QVERIFY(m_server.start());
    m_settings.reset(new CAppSettings);
    // Guards against writing parser files into a real data folder: the data folder must lie under
    // the test root.
    QVERIFY(m_settings->dataFolder.startsWith(m_folders.root()));
}

void tst_AddDlg::init()
{
    // Real limits on the paths that must succeed: a loaded machine cannot fail them.
    CNetWait::setTimeScale(1.0);
    // Each test starts from the same server: fixture sites only, with an empty request log for the
    // counting helpers.
    m_server.clearRoutes();
    m_server.clearRequests();
    FixtureSites(m_server).install();
    // Restores the fixture parser file, which withoutParserFile deletes and the Goodreads and
    // shipped-parser tests overwrite.
    writeParser(fixture());
}

void tst_AddDlg::cleanup()
{
    // Some routes hold on to a test's locals.
    m_server.clearRoutes();
    // Drops the exec hooks that tests install; they capture locals by reference that are gone
    // after the test.
    CModalSeam::resetHooks();
    // Undoes tests that shorten waits, so that a later test does not inherit a tiny time-out.
    CNetWait::setTimeScale(1.0);
}

void tst_AddDlg::writeParser(const ParserFileWriter& w)
{
    // The dialog reads its parser file from the VarnelZR folder inside the data folder, which is
    // why the tests write it there.
    QVERIFY(w.writeTo(m_settings->dataFolder + QStringLiteral("/VarnelZR")));
}

ParserFileWriter tst_AddDlg::withGoodreads() const
{
    // Every other section and part of the fixture parser is left unchanged.
    ParserFileWriter w = fixture();
    // Only the first part of the first section changes: it now offers two parsers. goodreadsChoice
    // relies on the fixture's last section being the one for Goodreads.
    w.sections[0].parts[0] = QStringLiteral("PTools.setParserList([\"TestSite\", \"Goodreads\"]);");
    return w;
}

// One row per widget: its class name, its text, its geometry inside the 870 by 410 content, and
// whether it is shown before any typing.
void tst_AddDlg::layout_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::newRow("titleLabel") << "titleLabel" << "QLabel" << "Title" << QRect(10, 5, 200, 24) << true;
    QTest::newRow("titleEdit") << "titleEdit" << "QLineEdit" << "" << QRect(10, 30, 420, 24) << true;
    // The clear buttons start hidden; keysAndCloseButton shows that one appears after text is
    // typed into its edit.
    QTest::newRow("titleClearButton") << "titleClearButton" << "QPushButton" << "X" << QRect(408, 32, 20, 20) << false;
    QTest::newRow("codeLabel") << "codeLabel" << "QLabel" << "Code" << QRect(440, 5, 420, 24) << true;
    QTest::newRow("codeEdit") << "codeEdit" << "QLineEdit" << "" << QRect(440, 30, 420, 24) << true;
    QTest::newRow("codeClearButton") << "codeClearButton" << "QPushButton" << "X" << QRect(838, 32, 20, 20) << false;
    QTest::newRow("resultList") << "resultList" << "QListWidget" << "" << QRect(10, 60, 850, 250) << true;
    QTest::newRow("autoAddButton") << "autoAddButton" << "QToolButton" << "Auto-Add" << QRect(10, 350, 120, 44) << true;
    QTest::newRow("manualButton") << "manualButton" << "QToolButton" << "Manual" << QRect(140, 350, 120, 44) << true;
    QTest::newRow("searchDiscButton") << "searchDiscButton" << "QToolButton" << "Search on disc"
                                      << QRect(270, 350, 120, 44) << false;
    QTest::newRow("infoFromLabel") << "infoFromLabel" << "QLabel" << "Get info from:" << QRect(275, 345, 120, 24) << true;
    // The combos' texts are the choices restored when no parser option is stored, taken from the
    // fixture parser.
    QTest::newRow("parserCombo") << "parserCombo" << "QComboBox" << "TestSite" << QRect(275, 369, 170, 25) << true;
    QTest::newRow("indexLabel") << "indexLabel" << "QLabel" << "Search Index" << QRect(460, 345, 120, 24) << true;
    QTest::newRow("indexCombo") << "indexCombo" << "QComboBox" << "all" << QRect(460, 369, 170, 25) << true;
    QTest::newRow("localizationLabel") << "localizationLabel" << "QLabel" << "Localization"
                                       << QRect(645, 345, 120, 24) << true;
    QTest::newRow("languageCombo") << "languageCombo" << "QComboBox" << "Deutsch" << QRect(645, 369, 170, 25) << true;
    QTest::newRow("settingsButton") << "settingsButton" << "QToolButton" << "" << QRect(830, 369, 30, 25) << true;
}

void tst_AddDlg::layout()
{
    QFETCH(QString, widget);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);

    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    // Maps each data row's name to the dialog's widget pointer; a name missing from the map yields
    // null, which the next QVERIFY catches.
    const QMap<QString, QWidget*> widgets = {
        {"titleLabel", dlg->titleLabel}, {"titleEdit", dlg->titleEdit}, {"titleClearButton", dlg->titleClearButton},
        {"codeLabel", dlg->codeLabel}, {"codeEdit", dlg->codeEdit}, {"codeClearButton", dlg->codeClearButton},
        {"resultList", dlg->resultList}, {"autoAddButton", dlg->autoAddButton}, {"manualButton", dlg->manualButton},
        {"searchDiscButton", dlg->searchDiscButton}, {"infoFromLabel", dlg->infoFromLabel},
        {"parserCombo", dlg->parserCombo}, {"indexLabel", dlg->indexLabel}, {"indexCombo", dlg->indexCombo},
        {"localizationLabel", dlg->localizationLabel}, {"languageCombo", dlg->languageCombo},
        {"settingsButton", dlg->settingsButton},
    };
    QWidget* w = widgets.value(widget);
    QVERIFY(w);
    // The class name is compared exactly, so a subclass in place of the stated Qt class fails.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
    QString shownText;
    // Tried in this order; a QListWidget matches none of the casts and keeps an empty text, which
    // matches its "" row.
    if (auto* label = qobject_cast<QLabel*>(w))
        shownText = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        shownText = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        shownText = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        shownText = combo->currentText();
    QCOMPARE(shownText, text);
    QCOMPARE(w->geometry(), geometry);
    // isHidden looks at the widget's own flag, so the result holds even though the window is never
    // shown here.
    QCOMPARE(!w->isHidden(), shown);
    // Each widget is a direct child of the content, so its geometry is measured in the content's
    // coordinates.
    QCOMPARE(w->parentWidget(), static_cast<QWidget*>(dlg));

    // The window around them.
    QCOMPARE(d.win->windowTitle(), QStringLiteral("Add"));
    // Equal minimum and maximum sizes fix the window at 870 by 410.
    QCOMPARE(d.win->minimumSize(), QSize(870, 410));
    QCOMPARE(d.win->maximumSize(), QSize(870, 410));
    QCOMPARE(dlg->size(), QSize(870, 410));
    // A title bar with a close button only (Qt adds the system menu the close button lives in).
    const Qt::WindowFlags wanted = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    // Masked compare: all wanted flags must be set, and other flags may be present as well.
    QCOMPARE(d.win->windowFlags() & wanted, wanted);
    // Neither minimise, maximise nor the help button may be present.
    QCOMPARE(d.win->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint), Qt::WindowFlags());
    QCOMPARE(dlg->resultList->iconSize(), QSize(64, 64));
    // A 22 px right padding keeps text clear of the 20 px X button. The edit spans x 10 to 430,
    // and the button spans x 408 to 428, 2 px in from the edge.
    QVERIFY(dlg->titleEdit->styleSheet().endsWith(QLatin1String("padding: 0px 22px 0px 0px; }")));
    QCOMPARE(dlg->settingsButton->toolTip(), QStringLiteral("Settings"));
    // Only the presence of the icons is checked, not which images they are.
    QVERIFY(!dlg->autoAddButton->icon().isNull());
    QVERIFY(!dlg->settingsButton->icon().isNull());
}

void tst_AddDlg::keysAndCloseButton()
{
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    d.win->show();
    // Key clicks need a window that is really exposed, hence the wait before sending them.
    QVERIFY(QTest::qWaitForWindowExposed(d.win.get()));
    d.dlg->titleEdit->setText(QStringLiteral("ab"));
    // None of Escape, Return or Enter may close the window; each is sent while text is in the
    // title edit.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(d.win.get(), key);
        QVERIFY(d.win->isVisible());
    }
    // Typing shows the "X" of the edit at the next tick; it empties the edit.
    d.ticks(1);
    QVERIFY(!d.dlg->titleClearButton->isHidden());
    // Only the edit that holds text shows its X; the empty code edit keeps its X hidden.
    QVERIFY(d.dlg->codeClearButton->isHidden());
    d.dlg->titleClearButton->click();
    QVERIFY(d.dlg->titleEdit->text().isEmpty());

    // Closing with nothing chosen leaves resultCode at -1 and no item.
    d.win->close();
    QVERIFY(!d.win->isVisible());
    QCOMPARE(d.dlg->resultCode, -1);
    QVERIFY(!d.dlg->newItem);
}

void tst_AddDlg::withoutParserFile()
{
    // Removes the file that init wrote; the QVERIFY also fails the test if that file was never
    // there.
    QVERIFY(QFile::remove(m_settings->dataFolder + QStringLiteral("/VarnelZR/parser.prm")));
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    // The message of QVERIFY2 names the class of the first widget found enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{dlg->titleEdit, dlg->codeEdit, dlg->autoAddButton,
                                                      dlg->manualButton, dlg->resultList, dlg->parserCombo,
                                                      dlg->languageCombo, dlg->titleClearButton, dlg->codeClearButton})
        QVERIFY2(!w->isEnabled(), w->metaObject()->className());
    // The index combo and the settings button stay usable without a parser file.
    QVERIFY(dlg->indexCombo->isEnabled());
    QVERIFY(dlg->settingsButton->isEnabled());
    // With no file there is no parser list, so the combo stays empty.
    QCOMPARE(dlg->parserCombo->count(), 0);
    d.type(QStringLiteral("abc"));
    // Gives a stray request time to reach the server before the count is checked.
    QTest::qWait(50);
    QCOMPARE(requestsTo(m_server, "/site/search"), 0);
    QCOMPARE(dlg->resultList->count(), 0);
}

// Checks how a search waits for typing to settle, how often a search is repeated, and what starts
// a new one.
void tst_AddDlg::debounce()
{
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    const QByteArray search = "/site/search";

    // A change is seen at the next tick; the fourth steady tick after it searches, once.
    dlg->titleEdit->setText(QStringLiteral("ab"));
    // The first tick notices the change and the next three are steady, so there is still no
    // search. The fifth tick is the fourth steady one.
    d.ticks(4);
    QCOMPARE(dlg->resultList->count(), 0);
    QCOMPARE(requestsTo(m_server, search), 0);
    d.ticks(1);
    // The status line is shown at that tick, before the server has answered.
    QCOMPARE(d.rows(), QStringList{"Searching online ..."});
    QTRY_COMPARE(d.rows(), QStringList({"First Book", "Second Book"}));
    QCOMPARE(requestsTo(m_server, search), 1);
    // The query carries the typed text and the key from the fixture parser.
    QCOMPARE(lastTarget(m_server, search), QByteArray("/site/search?q=ab&key=SITEKEY"));
    // Twenty more ticks with unchanged texts send no second request for the same search.
    d.ticks(20);
    QCOMPARE(requestsTo(m_server, search), 1);

    // A third letter within the wait starts it again.
    dlg->titleEdit->setText(QStringLiteral("abc"));
    // Three steady ticks; the change to "abcd" then restarts the count, so four ticks are again
    // not enough.
    d.ticks(3);
    dlg->titleEdit->setText(QStringLiteral("abcd"));
    d.ticks(4);
    QCOMPARE(requestsTo(m_server, search), 1);
    d.ticks(1);
    QTRY_COMPARE(requestsTo(m_server, search), 2);
    QCOMPARE(lastTarget(m_server, search), QByteArray("/site/search?q=abcd&key=SITEKEY"));
    // Waits until the fill ends, so that the combo change below does not overlap a running fill.
    QTRY_VERIFY(!dlg->filling && dlg->resultList->count() == 2);

    // The same texts again only after another choice in a combo.
    d.ticks(10);
    QCOMPARE(requestsTo(m_server, search), 2);
    // A new language choice makes the unchanged texts search again by the next tick, without the
    // four-tick wait.
    dlg->languageCombo->setCurrentIndex(1);
    d.ticks(1);
    QTRY_COMPARE(requestsTo(m_server, search), 3);
    QCOMPARE(lastTarget(m_server, search), QByteArray("/site/search?q=abcd&key=SITEKEY"));

    // A code alone searches too.
    QTRY_VERIFY(!dlg->filling && dlg->resultList->count() == 2);
    // The title is emptied first; type() then sets an empty title and the code, so only the code
    // is searched.
    dlg->titleEdit->clear();
    d.type(QString(), QStringLiteral("978"));
    QTRY_COMPARE(requestsTo(m_server, search), 4);
    QCOMPARE(lastTarget(m_server, search), QByteArray("/site/search?q=978&key=SITEKEY"));
}

void tst_AddDlg::shortTextsNeitherSearchNorShowLateRows()
{
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    // The first search must finish and show its rows before the text is shortened.
    d.type(QStringLiteral("ab"));
    QTRY_COMPARE(d.rows(), QStringList({"First Book", "Second Book"}));

    // One letter is below the search length: ten ticks send no second request, and no searching
    // line appears.
    d.type(QStringLiteral("a"));
    d.ticks(10);
    QCOMPARE(requestsTo(m_server, "/site/search"), 1);
    QVERIFY(!d.rows().contains(QStringLiteral("Searching online ...")));
    // Rows of the earlier search arriving now answer texts nobody looks at any more.
    emit dlg->script->searchResult({m_server.url(QStringLiteral("/pics/thumb1.png")).toString()}, {"Late"}, {"9"});
    emit dlg->script->statusMes(QStringLiteral("Not found"));
    // Neither the late rows nor the late status are shown, and no ids or fill state are kept from
    // them.
    QCOMPARE(dlg->resultList->count(), 0);
    QVERIFY(dlg->resultIds.isEmpty());
    QVERIFY(!dlg->filling);
}

void tst_AddDlg::emptyEditsClearTheListUnlessFilling()
{
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    d.type(QStringLiteral("ab"));
    QTRY_COMPARE(d.rows(), QStringList({"First Book", "Second Book"}));

    dlg->titleEdit->clear();
    // Setting filling by hand stands in for a fill in progress; while it is set, an emptied edit
    // leaves the rows in place.
    dlg->filling = true;
    d.ticks(1);
    QCOMPARE(dlg->resultList->count(), 2);
    dlg->filling = false;
    // Once filling is false, the next tick with both edits empty clears the list.
    d.ticks(1);
    QCOMPARE(dlg->resultList->count(), 0);
    // An empty status line leaves the list as it is.
    dlg->resultList->addItem(QStringLiteral("kept"));
    // A status message with empty text does not clear the list or add a row.
    emit dlg->script->statusMes(QString());
    QCOMPARE(d.rows(), QStringList{"kept"});
}

// The stored form is parser[#]index[#]language. An older form puts the index in brackets after the
// name: "Name(index)[#]language". Every other shape yields three empty parts.
void tst_AddDlg::parsersName_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three parts") << "TestSite[#]books[#]English" << QStringList{"TestSite", "books", "English"};
    QTest::newRow("three, some empty") << "Goodreads[#][#]" << QStringList{"Goodreads", "", ""};
    QTest::newRow("older two parts") << "Colnect(stamps)[#]Deutsch" << QStringList{"Colnect", "stamps", "Deutsch"};
    // An opening bracket with no closing one still splits off the name, but the index is left
    // empty: "Colnect(x[#]en" gives Colnect, "", en.
    QTest::newRow("older two, too short") << "Colnect(x[#]en" << QStringList{"Colnect", "", "en"};
    QTest::newRow("one part") << "TestSite" << QStringList{"", "", ""};
    // Four parts is no known form, so even the first part is not taken.
    QTest::newRow("four parts") << "a[#]b[#]c[#]d" << QStringList{"", "", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", ""};
}

void tst_AddDlg::parsersName()
{
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    QString parser, index, language;
    // Static, so no window is needed; the three outputs are written through references.
    CAddDlg::splitParsersName(value, parser, index, language);
    QCOMPARE((QStringList{parser, index, language}), expected);
}

void tst_AddDlg::choiceRestoredAndStored()
{
    Collection c(m_settings.get(), siteFields);
    // One collection is kept across the blocks, so each new Dialog reads what the previous one
    // stored.
    CDataFile* file = c.file.get();
    {
        // The older form restores Colnect's category and language.
        file->doc.options[OptionKeys::parsersName] = QStringLiteral("Colnect(stamps)[#]Deutsch");
        // The option is read when the window is built, so it must be set before the Dialog is
        // constructed.
        Dialog d(file, m_settings.get());
        QCOMPARE(d.dlg->parserCombo->currentText(), QStringLiteral("Colnect"));
        QCOMPARE(d.dlg->indexCombo->currentText(), QStringLiteral("stamps"));
        QCOMPARE(d.dlg->languageCombo->currentText(), QStringLiteral("Deutsch"));
    }
    {
        // A parser the list lacks leaves none chosen.
        file->doc.options[OptionKeys::parsersName] = QStringLiteral("Gone[#]x[#]y");
        Dialog d(file, m_settings.get());
        // A name the parser list lacks selects no entry at all, rather than falling back to the
        // first one.
        QCOMPARE(d.dlg->parserCombo->currentIndex(), -1);
    }
    {
        file->doc.options.remove(OptionKeys::parsersName);
        // Built with no stored key: the dialog chooses its defaults and writes the key back at
        // construction.
        Dialog d(file, m_settings.get());
        // Read once, the key is there, and no write marks the collection modified.
        QVERIFY(file->doc.options.contains(OptionKeys::parsersName));
        QCOMPARE(d.dlg->parserCombo->currentText(), QStringLiteral("TestSite"));
        d.dlg->parserCombo->setCurrentIndex(d.dlg->parserCombo->findText(QStringLiteral("Amazon")));
        // A new parser choice is stored at once, with that parser's first index and language.
        QCOMPARE(file->doc.options.value(OptionKeys::parsersName), QStringLiteral("Amazon[#]All[#]English"));
        d.dlg->indexCombo->setCurrentIndex(1);
        // Changing the index rewrites the whole stored value.
        QCOMPARE(file->doc.options.value(OptionKeys::parsersName), QStringLiteral("Amazon[#]Books[#]English"));
        // The stored choice does not mark the collection as modified.
        QVERIFY(!file->local.modified);
    }
    // A fresh window restores the choice that the earlier one stored.
    Dialog d(file, m_settings.get());
    QCOMPARE(d.dlg->parserCombo->currentText(), QStringLiteral("Amazon"));
    QCOMPARE(d.dlg->indexCombo->currentText(), QStringLiteral("Books"));
}

void tst_AddDlg::goodreadsChoice()
{
    // Rewrites the parser file so that Goodreads is offered as the second parser.
    writeParser(withGoodreads());
    Collection c(m_settings.get(), siteFields);
    CDataFile* file = c.file.get();
    file->doc.options[OptionKeys::parsersName] = QStringLiteral("Goodreads[#][#]");
    {
        Dialog d(file, m_settings.get());
        QCOMPARE(d.dlg->parserCombo->currentText(), QStringLiteral("Goodreads"));
        // Restored with an empty language part, Goodreads fills no languages into the combo.
        QCOMPARE(d.dlg->languageCombo->count(), 0);
        // Its key list is the third part of the older section.
        QCOMPARE(d.dlg->chosenKeyList(), withGoodreads().sections.last().parts.at(2));
        int index = -1;
        // getNameIdParse returns the parser's call name and writes the index of its section
        // through the reference.
        QCOMPARE(d.dlg->getNameIdParse(index), QStringLiteral("Goodreads()"));
        QCOMPARE(index, withGoodreads().sections.size() - 1);
    }
    // An empty option makes the window choose the default parser; Goodreads is then picked by
    // hand.
    file->doc.options[OptionKeys::parsersName] = QString();
    Dialog d(file, m_settings.get());
    d.dlg->parserCombo->setCurrentIndex(1);
    QCOMPARE(d.dlg->parserCombo->currentText(), QStringLiteral("Goodreads"));
    // Picking Goodreads by hand fills its single language, ".Com".
    QCOMPARE(d.dlg->languageCombo->count(), 1);
    QCOMPARE(d.dlg->languageCombo->currentText(), QStringLiteral(".Com"));
    // Only the parser and language parts of the stored value are checked; the middle part is left
    // open.
    QVERIFY(file->doc.options.value(OptionKeys::parsersName).startsWith(QLatin1String("Goodreads[#]")));
    QVERIFY(file->doc.options.value(OptionKeys::parsersName).endsWith(QLatin1String("[#].Com")));
}

void tst_AddDlg::autoAddBuildsTheFoundItem()
{
    Collection c(m_settings.get(), siteFields);
    // The user's mapping sends the parser's pictures to the collection's image field.
    c.file->doc.options[OptionKeys::parserSetting] =
        QStringLiteral("2[,]Title[,]title[#]0[,]Year[,]year[#]3[,]Image[,]images");
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    d.type(QStringLiteral("ab"));
    QTRY_COMPARE(d.rows(), QStringList({"First Book", "Second Book"}));
    // One thumbnail is kept per row, and each row shows it as its icon.
    QCOMPARE(dlg->resultThumbs.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(!dlg->resultList->item(i)->icon().isNull());
    // Rows are selectable and enabled only; the 68 px height is checked again as the drawn height
    // in showsRows.
    QCOMPARE(dlg->resultList->item(0)->sizeHint(), QSize(480, 68));
    QCOMPARE(dlg->resultList->item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    dlg->resultList->setCurrentRow(0);
    // Shown so that the check below can prove the window hides itself on success.
    d.win->show();
    dlg->autoAddButton->click();
    // The click stops the typing timer at once, before the details arrive.
    QVERIFY(!dlg->typingTimerRunning());
    // resultCode 1 marks an item built from the row's details; the window hides itself when it is
    // set.
    QTRY_COMPARE(dlg->resultCode, 1);
    QVERIFY(!d.win->isVisible());
    QVERIFY(dlg->newItem);
    QCOMPARE(c.text(dlg->newItem, "title"), QStringLiteral("First Book"));
    QCOMPARE(c.value<int>(dlg->newItem, "year"), 1999);
    const QList<idNameImg> images = c.images(dlg->newItem);
    QCOMPARE(images.size(), 1);
    QVERIFY(images.first().id >= 0);
    // The row's picture is saved as exactly one file in the image store's folder.
    QCOMPARE(QDir(c.dir.path() + QStringLiteral("/images/")).entryList(QDir::Files).size(), 1);
    // The item is handed to the caller: it is not appended to the collection, and the collection
    // stays unmodified.
    QVERIFY(c.file->doc.items.isEmpty());
    QVERIFY(!c.file->local.modified);
    // The test owns newItem: its values are freed first, then the item is deleted and the pointer
    // cleared so that nothing frees it twice.
    c.file->freeDataLine(dlg->newItem);
    delete dlg->newItem;
    dlg->newItem = nullptr;
}

// Four ways in which the window builds an item from the edits instead of a search row; each gives
// resultCode 0.
void tst_AddDlg::manualOrNoUsableRow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("code");
    QTest::newRow("Manual") << "manual" << "123";
    QTest::newRow("Manual, empty code") << "manual" << "";
    QTest::newRow("Auto-Add, no row chosen") << "no row" << "123";
    QTest::newRow("Auto-Add on Not found") << "not found" << "123";
}

void tst_AddDlg::manualOrNoUsableRow()
{
    QFETCH(QString, how);
    QFETCH(QString, code);
    Collection c(m_settings.get(), siteFields);
    // Default values in the template item; the built item starts from them.
    c.value<QString>(c.file->doc.templateItem, "id") = QStringLiteral("default id");
    c.value<int>(c.file->doc.templateItem, "year") = 2001;
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    dlg->titleEdit->setText(QStringLiteral("Typed title"));
    dlg->codeEdit->setText(code);
    if (how == QLatin1String("manual")) {
        dlg->manualButton->click();
    } else {
        if (how == QLatin1String("not found")) {
            // After "Not found", row 0 is that status line and not a result, so Auto-Add has no
            // usable row.
            emit dlg->script->statusMes(QStringLiteral("Not found"));
            dlg->resultList->setCurrentRow(0);
        } else {
            // Two rows without thumbnails, and none selected.
            emit dlg->script->searchResult({QString(), QString()}, {"One", "Two"}, {"1", "2"});
        }
        dlg->autoAddButton->click();
    }
    QCOMPARE(dlg->resultCode, 0);
    QVERIFY(!dlg->typingTimerRunning());
    QVERIFY(dlg->newItem);
    QCOMPARE(c.text(dlg->newItem, "title"), QStringLiteral("Typed title"));
    // A typed code replaces the default id; an empty code leaves the default in place.
    QCOMPARE(c.text(dlg->newItem, "id"), code.isEmpty() ? QStringLiteral("default id") : code);
    QCOMPARE(c.value<int>(dlg->newItem, "year"), 2001);
    // No detail page is fetched for these items.
    QCOMPARE(requestsTo(m_server, "/site/item/1"), 0);
    c.file->freeDataLine(dlg->newItem);
    delete dlg->newItem;
    dlg->newItem = nullptr;
}

void tst_AddDlg::doubleClickDuringFillIsDeferred()
{
    // Three rows; the second thumbnail takes a while, and the double click comes meanwhile.
    m_server.route("GET", "/site/search",
                   reply("<html><body>"
                         "<div class='result'><img src='" + m_server.url("/pics/thumb1.png").toEncoded()
                             + "'><a href='1'>First Book</a></div>"
                               "<div class='result'><img src='" + m_server.url("/slow.png").toEncoded()
                             + "'><a href='2'>Second Book</a></div>"
                               "<div class='result'><img src='" + m_server.url("/third.png").toEncoded()
                             + "'><a href='3'>Third Book</a></div></body></html>",
                         "text/html"));
    // The second thumbnail answers after 300 ms, which holds the fill open while the click is
    // taken.
    m_server.route("GET", "/slow.png", reply(FixtureSites::png(Qt::gray), "image/png", 300));
    m_server.route("GET", "/third.png", reply(FixtureSites::png(Qt::gray), "image/png"));
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    bool clicked = false;
    // Fires once, when the first row has been inserted and the fill is waiting for the next
    // thumbnail.
    connect(dlg->resultList->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (clicked || dlg->resultList->count() != 1 || dlg->resultList->item(0)->text() != QLatin1String("First Book"))
            return;
        clicked = true;
        // Posted with a zero timeout so that the click runs after rowsInserted returns, inside the
        // fill's wait.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(dlg->filling);
            dlg->resultList->setCurrentRow(0);
            emit dlg->resultList->itemDoubleClicked(dlg->resultList->item(0));
            // During a fill, a double click only records the request; the detail page is not
            // fetched yet.
            QVERIFY(dlg->addRequested);
            QCOMPARE(requestsTo(m_server, "/site/item/1"), 0);
        });
    });
    d.type(QStringLiteral("ab"));
    QTRY_COMPARE(dlg->resultCode, 1);
    QVERIFY(clicked);
    // Adding stopped after the row whose thumbnail was on its way.
    QCOMPARE(dlg->resultTexts.size(), 3);
    // All three texts were received, but only two thumbnails were added before the fill stopped;
    // the third was never asked for.
    QCOMPARE(dlg->resultThumbs.size(), 2);
    QCOMPARE(requestsTo(m_server, "/third.png"), 0);
    QCOMPARE(c.text(dlg->newItem, "title"), QStringLiteral("First Book"));
    c.file->freeDataLine(dlg->newItem);
    delete dlg->newItem;
    dlg->newItem = nullptr;
}

void tst_AddDlg::overlappingResultListsShowEachRowOnce()
{
    // What happens while the fill waits for a slow thumbnail: started once its request is in, so
    // that a loaded machine cannot move it before or after the wait.
    auto whileSlow = std::make_shared<std::function<void()>>();
    m_server.route("GET", "/slow.png", [whileSlow](const LocalHttpServer::Request&) {
        if (*whileSlow)
            QTimer::singleShot(0, *whileSlow);
        *whileSlow = nullptr;
        return reply(FixtureSites::png(Qt::gray), "image/png", 300);
    });
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    const QString slow = m_server.url(QStringLiteral("/slow.png")).toString();
    const QString fast = m_server.url(QStringLiteral("/pics/thumb2.png")).toString();
    // A newer list arrives while the older one waits for its first thumbnail.
    *whileSlow = [&] { emit dlg->script->searchResult({fast, fast}, {"New 1", "New 2"}, {"n1", "n2"}); };
    // The emit returns only after the fill ends, so the newer list's rows are already in place on
    // the next line.
    emit dlg->script->searchResult({slow, slow, slow}, {"Old 1", "Old 2", "Old 3"}, {"o1", "o2", "o3"});
    QCOMPARE(d.rows(), QStringList({"New 1", "New 2"}));
    QCOMPARE(dlg->resultIds, QStringList({"n1", "n2"}));
    QCOMPARE(dlg->resultThumbs.size(), 2);
    QVERIFY(!dlg->filling);
    // The older fill is abandoned after its first thumbnail request, so the slow picture is asked
    // for only once.
    QCOMPARE(requestsTo(m_server, "/slow.png"), 1);

    // Auto-Add pressed during a fill ends it: no rows appear under the download line.
    *whileSlow = [&] {
        dlg->resultList->setCurrentRow(0);
        dlg->autoAddButton->click();
    };
    // Row A's fast thumbnail comes first, so row A exists when the slow request for B triggers the
    // click.
    emit dlg->script->searchResult({fast, slow, slow}, {"A", "B", "C"}, {"1", "2", "3"});
    // Only the download line remains; B and C are never added under it.
    QCOMPARE(d.rows(), QStringList{"Downloading item info ..."});
    QTRY_COMPARE(dlg->resultCode, 1);
    c.file->freeDataLine(dlg->newItem);
    delete dlg->newItem;
    dlg->newItem = nullptr;
}

void tst_AddDlg::goodreadsTimeOutReturnsToIdle()
{
    writeParser(withGoodreads());
    Collection c(m_settings.get(), siteFields);
    c.file->doc.options[OptionKeys::parsersName] = QStringLiteral("Goodreads[#][#]");
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    QStringList boxes;
    // Records each box's title and text and returns 0, instead of opening a modal dialog.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        boxes << dialog->windowTitle() + QStringLiteral(": ") + (box ? box->infoDlg->textLabel->text() : QString());
        return 0;
    };
    // Shortens the wait for the detail, so that the failure comes within the QTRY timeout.
    CNetWait::setTimeScale(0.01);
    // A single row without a thumbnail, so no picture is fetched before the click.
    emit dlg->script->searchResult({QString()}, {"Some book"}, {"7"});
    dlg->resultList->setCurrentRow(0);
    dlg->autoAddButton->click();
    QCOMPARE(d.rows(), QStringList{"Downloading item info ..."});
    // While the download runs, the edits are disabled.
    QVERIFY(!dlg->titleEdit->isEnabled());
    QTRY_COMPARE(boxes, QStringList{"Error: Unable to connect and get data!"});
    // After the error the window is back to idle: no item, an empty list, the typing timer running
    // again and the controls enabled.
    QCOMPARE(dlg->resultCode, -1);
    QCOMPARE(dlg->resultList->count(), 0);
    QVERIFY(dlg->typingTimerRunning());
    QVERIFY(dlg->titleEdit->isEnabled());
    QVERIFY(dlg->parserCombo->isEnabled());
}

void tst_AddDlg::settingsButtonRunsTheFieldMapping()
{
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    QStringList shown;
    // Records the class of each modal dialog instead of running it.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        shown << QString::fromLatin1(dialog->metaObject()->className());
        return 0;
    };
    // Removes the mapping, so that the stored value afterwards can only come from this run.
    c.file->doc.options.remove(OptionKeys::parserSetting);
    d.dlg->settingsButton->click();
    QCOMPARE(shown, QStringList{"CParserSettings"});
    // Its end stores the mapping for the test site's field set.
    const QString stored = c.file->doc.options.value(OptionKeys::parserSetting);
    // The stored mapping pairs the parser's names with the test site's field ids.
    QVERIFY(stored.contains(QLatin1String("Title[,]title")));
    QVERIFY(stored.contains(QLatin1String("Year[,]year")));
    // Storing the mapping does not mark the collection as modified.
    QVERIFY(!c.file->local.modified);
}

void tst_AddDlg::showsRows()
{
    // Thumbnails of a size a catalogue sends.
    m_server.route("GET", "/pics/thumb1.png", reply(FixtureSites::png(QColor(200, 120, 40), 60), "image/png"));
    m_server.route("GET", "/pics/thumb2.png", reply(FixtureSites::png(QColor(40, 120, 200), 60), "image/png"));
    Collection c(m_settings.get(), siteFields);
    Dialog d(c.file.get(), m_settings.get());
    d.win->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.win.get()));
    d.type(QStringLiteral("First"));
    QTRY_COMPARE(d.rows(), QStringList({"First Book", "Second Book"}));
    d.dlg->resultList->setCurrentRow(0);
    // A screenshot is saved only when this environment variable names a folder.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        d.win->grab().save(folder + QStringLiteral("/issue61-add-from-web.png"));
    // The drawn row height is checked, not only the size hint.
    QCOMPARE(d.dlg->resultList->visualItemRect(d.dlg->resultList->item(0)).height(), 68);
}

void tst_AddDlg::writeShippedParser(const QString& base)
{
    // The shipped parser file is read from the resources folder named by the environment.
    QFile shipped(qEnvironmentVariable("ZR_RESOURCES_DIR") + QStringLiteral("/templates/parsers/parser.prm"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    scriptStruct parser;
    // The file must parse completely; its version, name and sections are then copied into a
    // writer.
    QCOMPARE(ParserFile::parse(shipped.readAll(), parser), ParserFile::Read);
    ParserFileWriter w;
    w.version = parser.parserVersion;
    w.name = parser.parserName;
    for (const scrLangLevel& section : qAsConst(parser.sections)) {
        QStringList parts;
        // part is taken by value, so the replacements do not change the parsed sections.
        for (QString part : section.parts)
            parts << part.replace(QStringLiteral("https://covers.openlibrary.org"), base + QStringLiteral("/covers"))
                         .replace(QStringLiteral("https://openlibrary.org"), base + QStringLiteral("/ol"));
        w.add(section.name, parts);
    }
    writeParser(w);
}

void tst_AddDlg::routeOpenLibrary()
{
    const QByteArray json = "application/json";
    // The search answers with rows for the title "fantastic" or for the ISBN query, and with an
    // empty result for anything else.
    m_server.route("GET", "/ol/search.json", [this, json](const LocalHttpServer::Request& r) {
        const bool known = r.target.contains("fantastic") || r.target.contains("isbn%3A9780140328721");
        return reply(ParserFileWriter::fixtureFile(known ? QStringLiteral("openlibrary-search.json")
                                                         : QStringLiteral("openlibrary-empty.json"),
                                                   m_server.url()),
                     json);
    });
    // The edition record of the first search row.
    m_server.route("GET", "/ol/books/OL7353617M.json",
                   reply(ParserFileWriter::fixtureFile(QStringLiteral("openlibrary-edition.json"), m_server.url()), json));
    // The small cover is the row thumbnail; the large cover, 16 px, is the edition's picture. Both
    // are PNG bytes sent as image/jpeg.
    m_server.route("GET", "/covers/b/id/6498519-S.jpg", reply(FixtureSites::png(Qt::green), "image/jpeg"));
    m_server.route("GET", "/covers/b/id/8739161-L.jpg", reply(FixtureSites::png(Qt::red, 16), "image/jpeg"));
}

void tst_AddDlg::shippedOpenLibraryParser()
{
    // The trailing slash is stripped so that base + "/ol" has a single slash.
    const QString server = m_server.url().toString(QUrl::StripTrailingSlash);
    writeShippedParser(server);
    routeOpenLibrary();

    Collection c(m_settings.get(), {{3, "Title", "title"}, {13, "Author", "authors"}, {3, "Publisher", "publ"},
                                    {1, "Year", "year"}, {1, "Pages", "pages"}, {3, "ISBN", "isbn"},
                                    {6, "Images", "images"}, {3, "Links", "links"}});
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    // With no stored option, the shipped file's first parser, index and language are chosen.
    QCOMPARE(dlg->parserCombo->currentText(), QStringLiteral("Open Library"));
    QCOMPARE(dlg->indexCombo->currentText(), QStringLiteral("All"));
    QCOMPARE(dlg->languageCombo->currentText(), QStringLiteral("English"));

    // Nothing found.
    d.type(QStringLiteral("zz"));
    // An empty catalogue answer ends in the "Not found" line.
    QTRY_COMPARE(d.rows(), QStringList{"Not found"});

    // By title: rows without an edition are left out, texts are shown as they are.
    d.type(QStringLiteral("fantastic mr fox"));
    QTRY_COMPARE(d.rows(), QStringList({"Fantastic Mr Fox / Roald Dahl (1970)", "Fox <and> \"Friends\" / A. Writer, B. Drawer"}));
    QCOMPARE(requestsTo(m_server, "/covers/b/id/6498519-S.jpg"), 1);
    QVERIFY(!dlg->resultList->item(0)->icon().isNull());
    // The second row has no cover, so it gets no icon and no thumbnail request.
    QVERIFY(dlg->resultList->item(1)->icon().isNull());
    QByteArray target = lastTarget(m_server, "/ol/search.json");
    QVERIFY2(target.startsWith("/ol/search.json?q=fantastic%20mr%20fox&fields="), target.constData());
    // The language choice English is sent as the code "en".
    QVERIFY(target.endsWith("&lang=en"));

    // By ISBN.
    d.type(QString(), QStringLiteral("978-0140328721"));
    // The third search request: "zz", the title and now the code. The hyphen is dropped from the
    // code and the rest is sent as isbn:9780140328721.
    QTRY_VERIFY(requestsTo(m_server, "/ol/search.json") == 3 && !dlg->filling && dlg->resultList->count() == 2);
    target = lastTarget(m_server, "/ol/search.json");
    QVERIFY2(target.startsWith("/ol/search.json?q=isbn%3A9780140328721&fields="), target.constData());

    dlg->resultList->setCurrentRow(0);
    dlg->autoAddButton->click();
    QTRY_COMPARE(dlg->resultCode, 1);
    CDataFile::slinedata* item = dlg->newItem;
    QVERIFY(item);
    QCOMPARE(c.text(item, "title"), QStringLiteral("Fantastic Mr. Fox"));
    QCOMPARE(c.value<CDataFile::SDTStringList>(item, "authors").values, QStringList{"Roald Dahl"});
    QCOMPARE(c.text(item, "publ"), QStringLiteral("Puffin"));
    QCOMPARE(c.value<int>(item, "year"), 1988);
    QCOMPARE(c.value<int>(item, "pages"), 96);
    QCOMPARE(c.text(item, "isbn"), QStringLiteral("9780140328721"));
    // The link holds the parser name, its index and language code, then the edition's address on
    // the local server.
    QCOMPARE(c.text(item, "links"), QStringLiteral("Open Library(All)(en):") + server + QStringLiteral("/ol/books/OL7353617M"));
    QCOMPARE(c.images(item).size(), 1);
    // The cover came, so no picture failure is reported.
    QCOMPARE(dlg->pictureFailures, QStringList());
    c.file->freeDataLine(item);
    delete item;
    dlg->newItem = nullptr;
}

void tst_AddDlg::shippedParserEndsEverySearch_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("shown");
    // The reason is put into the message in brackets for every failure of the connection or the
    // answer's size.
    const QString unreachable = QStringLiteral("Unable to connect and get data! (%1)");
    const QString unreadable = QStringLiteral("The catalogue's answer could not be read.");
    QTest::newRow("a real empty answer") << QByteArray("none") << "Not found";
    QTest::newRow("rows without an edition") << QByteArray("no editions") << "Not found";
    QTest::newRow("an empty body") << QByteArray("empty") << unreadable;
    QTest::newRow("a captive portal's page") << QByteArray("html") << unreadable;
    QTest::newRow("truncated JSON") << QByteArray("truncated") << unreadable;
    QTest::newRow("bytes that are no UTF-8") << QByteArray("latin1") << unreadable;
    QTest::newRow("JSON without the list of documents") << QByteArray("no docs") << unreadable;
    QTest::newRow("HTTP 400") << QByteArray("400") << unreachable.arg("HTTP 400 Bad Request");
    QTest::newRow("HTTP 404") << QByteArray("404") << unreachable.arg("HTTP 404 Not Found");
    QTest::newRow("HTTP 500") << QByteArray("500") << unreachable.arg("HTTP 500 Internal Server Error");
    QTest::newRow("refused connection") << QByteArray("refused") << unreachable.arg("Connection refused");
    QTest::newRow("an 11 MB answer") << QByteArray("huge") << unreachable.arg("The answer is too large");
    QTest::newRow("no answer at all") << QByteArray("stall") << unreachable.arg("No answer in time");
}

// Whatever the catalogue answers, the search ends in a line that says what happened; none leaves
// the list on "Searching online ...".
void tst_AddDlg::shippedParserEndsEverySearch()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, shown);
    QString base = m_server.url().toString(QUrl::StripTrailingSlash);
    // Points the parser at another local port for the refused-connection case.
    if (kind == "refused") {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    writeShippedParser(base);
    // The default: an empty JSON body, which the "empty" case uses unchanged.
    LocalHttpServer::Response r = reply("", "application/json");
    if (kind == "none") {
        r.body = ParserFileWriter::fixtureFile(QStringLiteral("openlibrary-empty.json"), m_server.url());
    } else if (kind == "no editions") {
        r.body = "{\"numFound\": 1, \"docs\": [{\"title\": \"A work without editions\", \"key\": \"/works/OL9W\"}]}";
    } else if (kind == "no docs") {
        r.body = "{\"error\": \"the search service is down for maintenance\"}";
    } else if (kind == "html") {
        r = reply("<html><body><h1>Sign in to the hotel network</h1><pre>{not json</pre></body></html>", "text/html");
    } else if (kind == "truncated") {
        r.body = ParserFileWriter::fixtureFile(QStringLiteral("openlibrary-search.json"), m_server.url()).left(200);
    } else if (kind == "latin1") {
        r = reply("{\"docs\": [{\"title\": \"Caf\xe9\xff\xfe\", \"cover_edition_key\": \"\x80\x81", "application/json");
    } else if (kind.toInt() >= 400) {
        r.status = kind.toInt();
        r.body = "{\"error\": \"internal\"}";
    } else if (kind == "huge") {
        QByteArray docs = "{\"docs\": [";
        // Appends rows until the body exceeds 11,000,000 bytes; the trailing comma is then removed
        // so the JSON closes properly.
        for (int i = 0; docs.size() < 11000000; ++i)
            docs += "{\"title\": \"A book with a title long enough to take the room that real titles and their subtitles take "
                    + QByteArray::number(i)
                    + "\", \"author_name\": [\"Some Author\", \"Another Author\"], \"cover_edition_key\": \"OL"
                    + QByteArray::number(i) + "M\", \"first_publish_year\": 1999, \"cover_i\": 0, \"key\": \"/works/OL1W\","
                    + " \"edition_key\": [\"OL" + QByteArray::number(i) + "M\", \"OL2M\", \"OL3M\", \"OL4M\", \"OL5M\"]},";
        docs.chop(1);
        r.body = docs + "]}";
        QVERIFY(r.body.size() > 11000000);
    } else if (kind == "stall") {
        // The server never answers, so only the page's time-out can end the search.
        r.withhold = true;
        // The page's time-out, shortened as every network wait of a test may be.
        CNetWait::setTimeScale(0.02);
    }
    m_server.route("GET", "/ol/search.json", r);

    Collection c(m_settings.get(), {{3, "Title", "title"}, {13, "Author", "authors"}, {6, "Images", "images"}});
    Dialog d(c.file.get(), m_settings.get());
    QElapsedTimer clock;
    clock.start();
    d.type(QStringLiteral("fantastic mr fox"));
    // At the fifth tick the searching line is shown, before any answer.
    QCOMPARE(d.rows(), QStringList{"Searching online ..."});
    // The 60 s QTRY bound only caps a hang; the elapsed time is checked separately below.
    QTRY_COMPARE_WITH_TIMEOUT(d.rows(), QStringList{shown}, 60000);
    // Within the page's time-out; an answer past the size bound is cut off long before it is read.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    // Every ending returns the window to idle with no item.
    QVERIFY(d.dlg->titleEdit->isEnabled());
    QCOMPARE(d.dlg->resultCode, -1);
}

void tst_AddDlg::failedDetailAddsNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("message");
    const QByteArray json = "application/json";
    const QByteArray error = "{\"error\": \"x\"}";
    const QString unreadable = QStringLiteral("The catalogue's answer could not be read.");
    // The edition record is needed only for the half-record case; an empty QUrl is passed because
    // its addresses are never followed.
    const QByteArray record = ParserFileWriter::fixtureFile(QStringLiteral("openlibrary-edition.json"), QUrl());
    QTest::newRow("HTTP 500 on the edition record")
        << 500 << error << json << "Unable to connect and get data! (HTTP 500 Internal Server Error)";
    QTest::newRow("edition record not found")
        << 404 << error << json << "Unable to connect and get data! (HTTP 404 Not Found)";
    QTest::newRow("a sign-in page answered 200")
        << 200 << QByteArray("<html><body><h1>Sign in to the hotel network</h1><form><input name='room'></form>"
                             "</body></html>")
        << QByteArray("text/html") << unreadable;
    QTest::newRow("an empty body answered 200") << 200 << QByteArray() << json << unreadable;
    QTest::newRow("the record cut in half") << 200 << record.left(record.size() / 2) << json << unreadable;
    QTest::newRow("JSON that is no edition record") << 200 << error << json << unreadable;
}

// A row whose details do not come adds nothing: the window stays, says why and can search again.
void tst_AddDlg::failedDetailAddsNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(QString, message);
    writeShippedParser(m_server.url().toString(QUrl::StripTrailingSlash));
    m_server.route("GET", "/ol/search.json",
                   reply(ParserFileWriter::fixtureFile(QStringLiteral("openlibrary-search.json"), m_server.url()),
                         "application/json"));
    // The detail answer fails in the way the data row gives, while the search itself succeeds.
    LocalHttpServer::Response failed = reply(body, type);
    failed.status = status;
    m_server.route("GET", "/ol/books/OL7353617M.json", failed);
    QStringList boxes;
    // Only info boxes are recorded, as title|text.
    CModalSeam::hooks().exec = [&boxes](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            boxes << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        return 0;
    };

    Collection c(m_settings.get(), {{3, "Title", "title"}, {13, "Author", "authors"}, {6, "Images", "images"}});
    Dialog d(c.file.get(), m_settings.get());
    d.type(QStringLiteral("fantastic mr fox"));
    // The rows must be in, and the fill over, before a row is picked.
    QTRY_VERIFY_WITH_TIMEOUT(!d.dlg->filling && d.dlg->resultList->count() == 2, 60000);
    d.dlg->resultList->setCurrentRow(0);
    d.dlg->autoAddButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes, QStringList{QStringLiteral("Error|") + message}, 60000);
    QCOMPARE(d.dlg->resultCode, -1);
    QVERIFY(!d.dlg->newItem);
    QVERIFY(d.dlg->titleEdit->isEnabled());
    QVERIFY(d.dlg->autoAddButton->isEnabled());
    QCOMPARE(c.file->doc.items.size(), 0);
    // The cover of a failed detail is never asked for.
    QCOMPARE(requestsTo(m_server, "/covers/b/id/8739161-L.jpg"), 0);
    // The same texts search again, and the rows come back.
    d.ticks(6);
    QTRY_VERIFY_WITH_TIMEOUT(!d.dlg->filling && d.dlg->resultList->count() == 2, 60000);
}

void tst_AddDlg::coverThatDoesNotComeIsSaid_data()
{
    QTest::addColumn<QByteArray>("cover");
    QTest::addColumn<bool>("pictureField");
    QTest::addColumn<QString>("said");
    const QString failed = QStringLiteral("The picture could not be fetched (%1).");
    const QString cut = failed.arg(QStringLiteral("The picture arrived incomplete"));
    QTest::newRow("a web page served as a JPEG") << QByteArray("html") << true << failed.arg("The answer is not a picture");
    QTest::newRow("not found") << QByteArray("404") << true << failed.arg("HTTP 404 Not Found");
    QTest::newRow("no answer at all") << QByteArray("stall") << true << failed.arg("No answer in time");
    // Without a picture field the 404 is not reported as a failure.
    QTest::newRow("not found, no picture field") << QByteArray("404") << false << QString();
    // Cut short by the server itself: the length it announces matches what it sends.
    QTest::newRow("half a JPEG") << QByteArray("half JPEG") << true << cut;
    QTest::newRow("a PNG cut short") << QByteArray("half PNG") << true << cut;
    QTest::newRow("a whole JPEG") << QByteArray("JPEG") << true << QString();
    QTest::newRow("a whole PNG") << QByteArray("PNG") << true << QString();
}

// Auto-Add of a book whose cover does not come, or comes only in part: the item arrives without a
// picture, and the dialog hands on why, for the person to be told before the item's form opens.
// A collection that takes no pictures misses none; a whole cover comes in.
void tst_AddDlg::coverThatDoesNotComeIsSaid()
{
    QFETCH(QByteArray, cover);
    QFETCH(bool, pictureField);
    QFETCH(QString, said);
    writeShippedParser(m_server.url().toString(QUrl::StripTrailingSlash));
    routeOpenLibrary();
    const QByteArray coverPath = "/covers/b/id/8739161-L.jpg";
    LocalHttpServer::Response r;
    if (cover == "html") {
        r = reply("<html><body><h1>Sign in to the hotel network</h1></body></html>", "image/jpeg");
    } else if (cover == "404") {
        r = reply("<html><body>Not here</body></html>", "text/html");
        r.status = 404;
    } else if (cover.endsWith("JPEG") || cover.endsWith("PNG")) {
        // half gives the first half of the bytes, sent with its own type.
        const QByteArray whole = FixtureSites::photo(cover.endsWith("JPEG") ? "JPEG" : "PNG");
        r = reply(cover.startsWith("half") ? whole.left(whole.size() / 2) : whole,
                  cover.endsWith("JPEG") ? "image/jpeg" : "image/png");
    } else {
        // The remaining kind, stall, gets no answer.
        r.withhold = true;
    }
    m_server.route("GET", coverPath, r);

    const std::initializer_list<FieldDef> withPictures = {{3, "Title", "title"}, {6, "Images", "images"}};
    const std::initializer_list<FieldDef> withoutPictures = {{3, "Title", "title"}, {3, "Publisher", "publ"}};
    // Picks the field set with or without an image field.
    Collection c(m_settings.get(), pictureField ? withPictures : withoutPictures);
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    d.type(QStringLiteral("fantastic mr fox"));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->filling && dlg->resultList->count() == 2, 10000);
    // The cover's 30 s become 3 s; the answers that do come arrive long before.
    if (cover == "stall")
        CNetWait::setTimeScale(0.1);
    dlg->resultList->setCurrentRow(0);
    dlg->autoAddButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(dlg->resultCode, 1, 20000);
    // The cover is asked for exactly once, whether or not a picture field exists.
    QCOMPARE(requestsTo(m_server, coverPath), 1);
    CDataFile::slinedata* item = dlg->newItem;
    QVERIFY(item);
    QCOMPARE(c.text(item, "title"), QStringLiteral("Fantastic Mr. Fox"));
    // A picture is stored only when the cover came whole.
    if (pictureField)
        QCOMPARE(c.images(item).size(), said.isEmpty() ? 1 : 0);
    // A failure is recorded as one message; an empty "said" means no failure at all.
    QCOMPARE(dlg->pictureFailures, said.isEmpty() ? QStringList() : QStringList{said});
    c.file->freeDataLine(item);
    delete item;
    dlg->newItem = nullptr;
}

void tst_AddDlg::closingEndsEveryStep_data()
{
    QTest::addColumn<QByteArray>("stalled"); // the answer that never comes; the window closes once it is asked for
    QTest::addColumn<int>("limitMs");        // how long the program waits for it
    // Search and detail both wait for the page time-out; the thumbnail waits 5000 ms and the cover
    // 30000 ms.
    const int page = ParserHtml::PageTimeoutMs;
    QTest::newRow("search") << QByteArray("/ol/search.json") << page;
    QTest::newRow("thumbnail") << QByteArray("/covers/b/id/6498519-S.jpg") << 5000;
    QTest::newRow("detail") << QByteArray("/ol/books/OL7353617M.json") << page;
    QTest::newRow("cover") << QByteArray("/covers/b/id/8739161-L.jpg") << 30000;
}

// A person searches, picks the first row and presses Auto-Add, and closes the window while one of
// the answers is still out. The window ends at once with nothing made, and nothing arrives later:
// no rows, no message, no item, no further request, well past the moment when the abandoned
// answer would have been given up.
void tst_AddDlg::closingEndsEveryStep()
{
    QFETCH(QByteArray, stalled);
    QFETCH(int, limitMs);
    writeShippedParser(m_server.url().toString(QUrl::StripTrailingSlash));
    routeOpenLibrary();
    QStringList boxes;
    CModalSeam::hooks().exec = [&boxes](QDialog* dialog) {
        boxes << dialog->windowTitle();
        return 0;
    };
    // The stalled step's limit becomes 6 s; the window must be gone well before it, which the
    // half of it tells on any machine.
    CNetWait::setTimeScale(6000.0 / limitMs);

    Collection c(m_settings.get(), {{3, "Title", "title"}, {13, "Author", "authors"}, {3, "Publisher", "publ"},
                                    {1, "Year", "year"}, {6, "Images", "images"}, {3, "Links", "links"}});
    Dialog d(c.file.get(), m_settings.get());
    CAddDlg* dlg = d.dlg;
    CAddDlgWin* win = d.win.get();
    QElapsedTimer sinceClose;
    QStringList rowsAtClose;
    int requestsAtClose = -1;
    // When the stalled answer is asked for, the route posts the close, records the rows and the
    // request count at that moment, and never answers.
    m_server.route("GET", stalled, [&](const LocalHttpServer::Request&) {
        // Posted to the window so that the close runs after the route handler returns, in the
        // dialog's own event loop.
        QTimer::singleShot(0, win, [&] {
            rowsAtClose = d.rows();
            requestsAtClose = m_server.requests().size();
            sinceClose.start();
            win->close();
        });
        LocalHttpServer::Response never;
        never.withhold = true;
        return never;
    });

    // The person's steps, taken from inside the window's modal loop as the clicks would be.
    bool typed = false;
    bool added = false;
    // Every 10 ms one step is taken: type once, then Auto-Add once the two rows are in. It stops
    // acting once the close has begun.
    QTimer person;
    person.setInterval(10);
    connect(&person, &QTimer::timeout, this, [&] {
        if (sinceClose.isValid() || !win->isVisible())
            return;
        if (!typed) {
            typed = true;
            d.type(QStringLiteral("fantastic mr fox"));
        } else if (!added && !dlg->filling && dlg->resultList->count() == 2) {
            added = true;
            dlg->resultList->setCurrentRow(0);
            dlg->autoAddButton->click();
        }
    });
    person.start();
    // exec runs the modal loop that the person's steps and the close happen in; it returns when
    // the window closes.
    win->exec();
    const qint64 endedAfter = sinceClose.elapsed();
    person.stop();

    QVERIFY2(sinceClose.isValid(), "the stalled answer was never asked for");
    // Three seconds is half the scaled 6 s limit, so a close that waited for the time-out fails.
    QVERIFY2(endedAfter < 3000, qPrintable(QStringLiteral("the window ended %1 ms after the close").arg(endedAfter)));
    QCOMPARE(dlg->resultCode, -1);
    QVERIFY(!dlg->newItem);

    // Past the moment when the abandoned answer would have been given up and its item made.
    QTest::qWait(CNetWait::scaled(limitMs) * 5 / 4);
    QVERIFY(!win->isVisible());
    QCOMPARE(dlg->resultCode, -1);
    QVERIFY(!dlg->newItem);
    QCOMPARE(boxes, QStringList());
    QCOMPARE(d.rows(), rowsAtClose);
    // No request was made after the close.
    QCOMPARE(m_server.requests().size(), requestsAtClose);
    QCOMPARE(c.file->doc.items.size(), 0);
}

// QTEST_MAIN supplies the application and main; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(tst_AddDlg)
#include "tst_adddlg.moc"
