/*
 * Tests how the main window opens, saves, autosaves, backs up and restores collection files by
 * driving a CCollector through a DocumentFixture. Most tests build a collection with f.create or
 * f.openWithTitledItems, write it with saveDocument or saveToFile, and read it back through
 * reopen, which clears the document, sets its folder and file name and calls OnOpenDoc(true).
 * Message boxes and modal dialogs go to DocBoxes and the CModalSeam hooks, so a test can read the
 * texts shown and script the answers. cleanup drops those hooks after each test, and init sets the
 * autosave scale back to 60000 ms per minute. Results are checked on disk: the collection file,
 * the ".000" copy of the previous version, and the absence of any ".tmp" file.
 */
#include "documentfixture.h"

#include "backupmanagerdlg.h"
#include "datagrid.h"
#include "diskutils.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "permissionsenforced.h"
#include "previewview.h"
#include "cprogressdialog.h"
#include "smallfilesystem.h"
#include "statuswidget.h"
#include "storage.h"
#include "thumbmaker.h"
#include "translate.h"
#include "windowturns.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace ZRTest;

namespace {

// The failed save's message: the file it could not write and the system's reason.
QString cantSave(const QString& path, const QString& reason)
{
    // The path fills %1 and the system's reason fills %2, on lines joined by "\r\n"; the
    // failed-save tests compare the whole box text against this, so a change in either part breaks
    // them all.
    return QStringLiteral("Can't save DB!\r\n%1\r\n%2").arg(duPathForMessage(path), reason);
}

// Opens the file the collection object names, as the desktop hand-over and new collections do.
void reopen(DocumentFixture& f, const QString& path)
{
    const QFileInfo info(path);
    // Clearing first means the open starts from an empty document. For
    // ".../docs/Coins.zr/Coins.zr" the folder becomes ".../docs/Coins.zr" and the name "Coins.zr".
    f.file()->clearDoc();
    f.file()->docFolder = info.absolutePath();
    f.file()->fileName = info.fileName();
    // The tests that call OnOpenDoc(false) see a COpenFileDlgWin start window; reopen passes true,
    // and the tests expect it to read the file named by docFolder and fileName with no start
    // window.
    f.collector->OnOpenDoc(true);
}

// Calls `seen` for every paint of a widget.
class PaintWatch : public QObject
{
public:
    // The filter is installed here and stays for the watch's lifetime; the watch is kept as a
    // local so that it sees every paint until the test ends.
    PaintWatch(QWidget* widget, std::function<void()> seen)
        : seen(std::move(seen))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen();
        // Returning false lets each paint reach the widget, so watching never changes what is
        // drawn.
        return false;
    }

private:
    std::function<void()> seen;
};

// Moves a splitter's handle by `by` pixels and returns the sizes it took.
QList<int> shifted(QSplitter* splitter, int by)
{
    // The splitter must have exactly two panes, since only two sizes are read and set. A negative
    // `by` grows the first pane: {300, 900} moved by -150 asks for {450, 750}. The sizes are read
    // back afterwards because the splitter can adjust what it is asked for.
    const QList<int> sizes = splitter->sizes();
    splitter->setSizes({sizes.at(0) - by, sizes.at(1) + by});
    return splitter->sizes();
}

} // namespace

class tst_Document : public QObject
{
    Q_OBJECT
private slots:
    // A minute of autosave setting is then 60000 ms, so no autosave tick comes during tests that
    // do not lower it; tests that do set, for example, 40 ms per minute and 1 minute, and expect a
    // 40 ms interval.
    void init() { CCollector::autosaveMsPerMinute = 60000; }
    // Without this, an exec or folder hook set by one test would go on answering the dialogs of
    // the next.
    void cleanup() { CModalSeam::resetHooks(); }

    void viewStateSurvivesSaveAndOpen_data();
    void viewStateSurvivesSaveAndOpen();
    void restoreOnOpen_data();
    void restoreOnOpen();
    void rowHeightClamp_data();
    void rowHeightClamp();
    void collectionWithoutItemsOpensOnTheWelcomeText();

    void safeSaveKeepsPreviousVersion();
    void staleTemporaryFileIsOverwritten();
    void failedSaveNamesFileAndReason_data();
    void failedSaveNamesFileAndReason();
    void unreadFileStaysByteIdentical_data();
    void unreadFileStaysByteIdentical();
    void missingFileIsReportedAndNothingSaved();

    void autosaveArmedWritesUnchangedCollection();
    void suspendedTicksOnlyMarkPendingAndEndSavesOnce();
    void fastEditKeepsAutosaveSuspended();
    void emptyCollectionNeverAutosaved();
    void autosaveOffNeverTicksUntilMinutesSet();

    void handedOverUri_data();
    void handedOverUri();
    void handedOverProtectedCollectionNeedsPassword_data();
    void handedOverProtectedCollectionNeedsPassword();

    void failedSaveKeepsWindowOpenOnClose();
    void failedSaveStopsOpenCommand();
    void closedStartWindowKeepsCollectionAndRearms();
    void restoredBackupOfTheOpenCollectionIsReloaded();
    void backupNowProposesTheBackupFolderAndTheManagerListsIt_data();
    void backupNowProposesTheBackupFolderAndTheManagerListsIt();
    void documentEntriesReachTheirCommands();

    void openWithoutThumbnailsShowsTheItemsFirst();
    void openDrawsTheRowsBeforeTheCard();
    void windowMakesNoWebPageBeforeItShowsOne();
    void windowKeepsItsTurnWhileTheItemsAreRead_data();
    void windowKeepsItsTurnWhileTheItemsAreRead();
};

void tst_Document::viewStateSurvivesSaveAndOpen_data()
{
    // Each row gives the grid column and order to sort by before the save.
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("sortOrder");
    QTest::newRow("sorted descending") << 2 << int(Qt::DescendingOrder);
    QTest::newRow("sorted ascending") << 1 << int(Qt::AscendingOrder);
}

void tst_Document::viewStateSurvivesSaveAndOpen()
{
    QFETCH(int, sortColumn);
    QFETCH(int, sortOrder);
    const auto order = Qt::SortOrder(sortOrder);
    // The second sort before the reopen uses the other order, so an order read back can only have
    // come from the file.
    const auto otherOrder = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    DocumentFixture f;
    f.top->resize(1200, 800);
    f.top->show();
    // The window must be exposed and laid out before splitter sizes mean anything; the short wait
    // gives pending layout events a turn.
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    QTest::qWait(20);
    f.create(3, QStringLiteral("Coins"), 2); // a type with enough grid columns to sort by
    CCollector* c = f.collector;
    // Written and opened, as a new collection comes up: the grid then has its columns.
    QVERIFY(c->saveDocument(false));
    reopen(f, f.path());
    // The sizes recorded are the ones the splitters took, not the ones asked for.
    const QList<int> outer = shifted(c->outerSplitter, -150);
    const QList<int> inner = shifted(c->innerSplitter, 10);
    c->gridRowHeight = 40;
    QHeaderView* header = c->listWidget->grid->horizontalHeader();
    // More than three sections are needed because the later re-sort uses column 3.
    QVERIFY(header->count() > 3);
    c->listWidget->grid->sortRows(sortColumn, order);
    // The flag is set so the save has something to write; afterwards the save must have cleared
    // it.
    f.file()->local.modified.set();
    QVERIFY(c->saveDocument(false));
    QVERIFY(!f.file()->local.modified);

    const QString geometry = f.file()->doc.options.value(OptionKeys::geometry);
    // Geometry is four numbers joined by '#': outer first and second pane, then inner first and
    // second. Outer {450, 750} and inner {300, 310} give "450#750#300#310".
    QCOMPARE(geometry, QStringLiteral("%1#%2#%3#%4").arg(outer[0]).arg(outer[1]).arg(inner[0]).arg(inner[1]));
    QCOMPARE(f.file()->doc.options.value(OptionKeys::styleId), QStringLiteral("0"));

    // The window is changed after the save and not saved again, so each value the reopen shows
    // must come from the file; these checks make sure the moves took effect.
    QVERIFY(shifted(c->outerSplitter, -60) != outer);
    QVERIFY(shifted(c->innerSplitter, 10) != inner);
    c->gridRowHeight = 64;
    c->listWidget->grid->sortRows(3, otherOrder);
    // Reopening drops the unsaved row height 64, the new sort and the moved splitters in favour of
    // what was stored.
    reopen(f, f.path());
    QCOMPARE(f.file()->doc.items.size(), 3);
    QCOMPARE(c->gridRowHeight, 40);
    QCOMPARE(header->sortIndicatorSection(), sortColumn);
    QCOMPARE(header->sortIndicatorOrder(), order);
    QCOMPARE(c->outerSplitter->sizes(), outer);
    QCOMPARE(c->innerSplitter->sizes(), inner);
    // An open leaves the collection unmodified and autosave running.
    QVERIFY(!f.file()->local.modified);
    QVERIFY(!c->autosaveSuspended);
}

void tst_Document::restoreOnOpen_data()
{
    QTest::addColumn<QStringList>("options"); // key, value, key, value ...
    QTest::addColumn<bool>("splittersMove");
    QTest::addColumn<bool>("tagFilterOn");
    QTest::addColumn<QStringList>("firstFieldTags"); // empty: the field keeps none

    // The value "FOUR" is turned by restoreOnOpen into the moved splitter sizes and "MATCH" into
    // one filter record per field; three or five geometry parts leave the splitters at their
    // defaults, and a filter that is on but has no records opens off.
    QTest::newRow("no keys") << QStringList() << false << false << QStringList();
    QTest::newRow("geometry of four parts") << QStringList{"Geometry", "FOUR"} << true << false << QStringList();
    QTest::newRow("geometry of three parts") << QStringList{"Geometry", "100#200#300"} << false << false
                                             << QStringList();
    QTest::newRow("geometry of five parts") << QStringList{"Geometry", "100#200#300#400#500"} << false << false
                                            << QStringList();
    QTest::newRow("details Stat") << QStringList{"details", "Stat"} << false << false << QStringList();
    QTest::newRow("details Other") << QStringList{"details", "Other"} << false << false << QStringList();
    QTest::newRow("tag filter records match fields")
        << QStringList{"tagFilterEna", "true", "filterEnaAndVal", "MATCH"} << false << true
        << QStringList{"Gold", "Silver"};
    QTest::newRow("tag filter records do not match fields")
        << QStringList{"tagFilterEna", "true", "filterEnaAndVal", "true[|]Gold#false[|]"} << false << true
        << QStringList();
    QTest::newRow("tag filter off") << QStringList{"tagFilterEna", "false", "filterEnaAndVal", "MATCH"} << false
                                    << false << QStringList();
    QTest::newRow("tag filter without values") << QStringList{"tagFilterEna", "true", "filterEnaAndVal", ""}
                                               << false << false << QStringList();
}

void tst_Document::restoreOnOpen()
{
    QFETCH(QStringList, options);
    QFETCH(bool, splittersMove);
    QFETCH(bool, tagFilterOn);
    QFETCH(QStringList, firstFieldTags);

    DocumentFixture f;
    f.top->resize(1200, 800);
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    QTest::qWait(20);
    f.create(2);
    CCollector* c = f.collector;
    // The default sizes are recorded, a move is checked to be possible, and the defaults are put
    // back, so the reopened splitters show the moved sizes only when the file's geometry was
    // applied.
    const QList<int> outer = c->outerSplitter->sizes();
    const QList<int> inner = c->innerSplitter->sizes();
    const QList<int> movedOuter = shifted(c->outerSplitter, -150);
    const QList<int> movedInner = shifted(c->innerSplitter, 10);
    QVERIFY(movedOuter != outer && movedInner != inner);
    c->outerSplitter->setSizes(outer);
    c->innerSplitter->setSizes(inner);

    CDataFile* df = f.file();
    // Entries are taken in key, value pairs; a key without a value at the end is skipped by the `i
    // + 1 < size` test.
    for (int i = 0; i + 1 < options.size(); i += 2) {
        QString value = options.at(i + 1);
        if (value == QLatin1String("FOUR"))
            value = QStringLiteral("%1#%2#%3#%4").arg(movedOuter[0]).arg(movedOuter[1]).arg(movedInner[0]).arg(movedInner[1]);
        if (value == QLatin1String("MATCH")) {
            QStringList records;
            for (int field = 0; field < df->doc.fields.size(); ++field)
                records << (field == 0 ? QStringLiteral("true[|]Gold[,][,]Silver") : QStringLiteral("false[|]"));
            value = records.join(QLatin1Char('#'));
        }
        df->doc.options.insert(options.at(i), value);
    }
    // Written straight with saveToFile, so the options inserted above reach the file as they are,
    // where saveDocument writes the geometry from the window's splitters.
    QVERIFY(df->saveToFile(df->docFolder + QLatin1Char('/'), f.path(), false, true));

    // Counts every load the card starts during the open; the card must be drawn exactly once.
    QSignalSpy drawn(c->itemPreview->cardView, &QWebView::loadStarted);
    reopen(f, f.path());
    QCOMPARE(df->doc.items.size(), 2);
    QCOMPARE(c->outerSplitter->sizes(), splittersMove ? movedOuter : outer);
    QCOMPARE(c->innerSplitter->sizes(), splittersMove ? movedInner : inner);
    QCOMPARE(df->doc.tagFilterOn, tagFilterOn);
    QCOMPARE(df->doc.fields.at(0).tagSelected, !firstFieldTags.isEmpty());
    QCOMPARE(df->doc.fields.at(0).tagValues, firstFieldTags);
    // The quick-search pair is always there after an open: read back, or written from the defaults.
    QCOMPARE(df->doc.options.value(OptionKeys::fastSearchFieldId), QStringLiteral("0"));
    QCOMPARE(df->doc.options.value(OptionKeys::fastSearchOp), QStringLiteral("3"));
    QVERIFY(!df->local.modified);
    // The first row's item is the current one after an open, and the card, drawn once, shows it.
    QCOMPARE(c->listWidget->grid->currentIndex().row(), 0);
    QVERIFY(df->local.currentItem >= 0);
    QCOMPARE(c->itemPreview->shownItemNumber(), df->doc.items.at(df->local.currentItem)->number);
    QCOMPARE(drawn.count(), 1);
    // A collection saved showing its statistics opens on them, any other on the item card.
    const bool statistics = options.contains(QStringLiteral("Stat"));
    QCOMPARE(c->itemPreview->cardView->isVisibleTo(c->itemPreview), !statistics);
    QCOMPARE(c->itemPreview->statsArea->isVisibleTo(c->itemPreview), statistics);
    QCOMPARE(c->btnStatistic->isChecked(), statistics);
}

void tst_Document::collectionWithoutItemsOpensOnTheWelcomeText()
{
    DocumentFixture f;
    f.create(2);
    CCollector* c = f.collector;
    const QString full = f.path();
    QVERIFY(c->saveDocument(false));
    reopen(f, full);
    // With items, the card shows a real item number.
    QVERIFY(c->itemPreview->shownItemNumber() >= 0);
    // The same structure without items, under another name: its first item number would match.
    CDataFile* df = f.file();
    // Each item's values are released with freeDataLine before the item itself is deleted;
    // clearing the list afterwards leaves no pointer to freed items.
    for (CDataFile::slinedata* item : qAsConst(df->doc.items)) {
        df->freeDataLine(item);
        delete item;
    }
    df->doc.items.clear();
    const QString empty = df->docFolder + QStringLiteral("/Empty.zr");
    // The empty collection is written under a new name in the same folder, so the full file stays
    // as it was.
    QVERIFY(df->saveToFile(df->docFolder + QLatin1Char('/'), empty, false, true));

    reopen(f, empty);
    QCOMPARE(df->doc.items.size(), 0);
    // With no items the card shows no item (-1) and there is no current item.
    QCOMPARE(c->itemPreview->shownItemNumber(), -1);
    QCOMPARE(df->local.currentItem, -1);
    // The page loads asynchronously, so the welcome text is polled for until it appears.
    QTRY_VERIFY(c->itemPreview->cardView->page()->mainFrame()->toHtml().contains(
        QStringLiteral("Welcome to Varnel Dumarovistelle!")));
    // Going back to the full collection must show an item again, even when its number matches the
    // one shown before the empty collection.
    reopen(f, full);
    QVERIFY(c->itemPreview->shownItemNumber() >= 0);
}

void tst_Document::rowHeightClamp_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    // Any stored height from 16 to 176 is kept, one above 176 becomes 176, and one below 16,
    // including 0 when none is stored, becomes 22: 15 gives 22 and 200 gives 176.
    QTest::newRow("none") << 0 << 22;
    QTest::newRow("10") << 10 << 22;
    QTest::newRow("15") << 15 << 22;
    QTest::newRow("16") << 16 << 16;
    QTest::newRow("18") << 18 << 18;
    QTest::newRow("176") << 176 << 176;
    QTest::newRow("200") << 200 << 176;
}

void tst_Document::rowHeightClamp()
{
    QFETCH(int, stored);
    QFETCH(int, expected);
    DocumentFixture f;
    f.create(1);
    // The height goes straight into the document and is saved with saveToFile, so the clamp seen
    // is the one applied on open.
    f.file()->doc.rowHeight = stored;
    QVERIFY(f.file()->saveToFile(f.file()->docFolder + QLatin1Char('/'), f.path(), false, true));
    reopen(f, f.path());
    QCOMPARE(f.collector->gridRowHeight, expected);
}

void tst_Document::safeSaveKeepsPreviousVersion()
{
    DocumentFixture f;
    f.create(2);
    CCollector* c = f.collector;
    // The first save has no earlier file to keep, so no ".000" is made, and no ".tmp" is left
    // behind.
    QVERIFY(c->saveDocument(false));
    QVERIFY(QFileInfo::exists(f.path()));
    QVERIFY(!QFileInfo::exists(f.path() + ".000"));
    QVERIFY(!QFileInfo::exists(f.path() + ".tmp"));
    const QByteArray first = DocumentFixture::bytes(f.path());

    // construcDataLine gives the new item its values before it joins the items, so the save can
    // write it.
    auto* item = new CDataFile::slinedata;
    f.file()->construcDataLine(item);
    f.file()->doc.items.append(item);
    QVERIFY(c->saveDocument(false));
    // The second save keeps the previous file's bytes unchanged as ".000" and writes the new
    // content in place.
    QCOMPARE(DocumentFixture::bytes(f.path() + ".000"), first);
    QVERIFY(DocumentFixture::bytes(f.path()) != first);

    // The new file is complete: it reads back with all three items.
    reopen(f, f.path());
    QCOMPARE(f.file()->doc.items.size(), 3);
}

void tst_Document::staleTemporaryFileIsOverwritten()
{
    DocumentFixture f;
    f.create(1);
    // A large leftover ".tmp" from an earlier run must not block the save or end up in the
    // collection.
    DocumentFixture::write(f.path() + ".tmp", QByteArray(100000, 'x'));
    QVERIFY(f.collector->saveDocument(false));
    QVERIFY(!QFileInfo::exists(f.path() + ".tmp"));
    reopen(f, f.path());
    // The file reads back with its one item, so none of the stale bytes was taken into it.
    QCOMPARE(f.file()->doc.items.size(), 1);
}

void tst_Document::failedSaveNamesFileAndReason_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    // Each cause is a way the save can fail, with the system's reason the box must give.
    QTest::newRow("read-only folder") << "read-only" << "Permission denied";
    QTest::newRow("full disk") << "full" << "No space left on device";
    QTest::newRow("disk filling midway, many small items") << "many" << "No space left on device";
    QTest::newRow("folder gone") << "gone" << "No such file or directory";
}

void tst_Document::failedSaveNamesFileAndReason()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    DocumentFixture f;
    f.create(1);
    CCollector* c = f.collector;
    const QString folder = f.file()->docFolder;
    // A small file system of size 64 is mounted over the folder for the two disk-full causes; the
    // test is skipped where it cannot be mounted.
    std::unique_ptr<SmallFileSystem> disk;
    if (cause == QLatin1String("full") || cause == QLatin1String("many")) {
        disk.reset(new SmallFileSystem(folder, 64));
        if (!disk->active())
            QSKIP("cannot mount a small file system here (needs root)");
    }
    // Two saves, so both the current file and a ".000" copy exist to compare after the failure.
    QVERIFY(c->saveDocument(false));
    QVERIFY(c->saveDocument(false));
    const QByteArray current = DocumentFixture::bytes(f.path());
    const QByteArray previous = DocumentFixture::bytes(f.path() + ".000");

    // The test is skipped unless permissions can be enforced, since a read-only folder would
    // otherwise still be writable.
    PermissionsEnforced enforced;
    if (!enforced.active())
        QSKIP("cannot drop the right to ignore permissions");
    const QString parent = QFileInfo(folder).absolutePath();
    if (cause == QLatin1String("read-only")) {
        // Read and enter only: the folder's files can be read but nothing can be created in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    } else if (cause == QLatin1String("full")) {
        // More text than the small disk holds.
        const int title = f.file()->indexByFieldID(QStringLiteral("title"));
        *static_cast<QString*>(f.file()->doc.items[0]->values[title]) = QString(200000, QLatin1Char('x'));
    } else if (cause == QLatin1String("many")) {
        // Many short items: the bytes reach the disk through the file's buffer, a block at a time.
        const int title = f.file()->indexByFieldID(QStringLiteral("title"));
        for (int i = 0; i < 3000; ++i) {
            auto* item = new CDataFile::slinedata;
            f.file()->construcDataLine(item);
            *static_cast<QString*>(item->values[title]) = QStringLiteral("Item %1").arg(i);
            f.file()->doc.items.append(item);
        }
    } else {
        // The folder is removed and its parent made read-only, so the save cannot make the folder
        // again.
        QVERIFY(QDir(folder).removeRecursively());
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Boxes are collected from here, so only those of the failing save are seen.
    DocBoxes boxes;
    f.file()->local.modified.set();
    const bool saved = c->saveDocument(false);
    // Write rights are given back before any check, so a failing check, which returns at once,
    // does not leave folders the fixture cannot remove.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!saved);
    // Exactly one box, naming the file and the reason.
    QCOMPARE(boxes.texts(), QStringList{cantSave(f.path(), reason)});
    // A failed save keeps the collection marked as modified, so its changes are still offered for
    // saving.
    QVERIFY(f.file()->local.modified);
    // With the folder gone there are no files left to compare.
    if (cause != QLatin1String("gone")) {
        // A failed save leaves the current file and the previous version byte for byte as they
        // were and leaves no temporary file.
        QCOMPARE(DocumentFixture::bytes(f.path()), current);
        QCOMPARE(DocumentFixture::bytes(f.path() + ".000"), previous);
        QVERIFY(!QFileInfo::exists(f.path() + ".tmp"));
    }
}

void tst_Document::unreadFileStaysByteIdentical_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral("The collection file is damaged.");
    // Every kind but "newer" gets the same damaged-file message.
    QTest::newRow("foreign") << "foreign" << damaged;
    QTest::newRow("damaged") << "damaged" << damaged;
    QTest::newRow("newer") << "newer" << "The collection was saved by a newer version of the program.";
    QTest::newRow("empty") << "empty" << damaged;
    QTest::newRow("random bytes") << "random" << damaged;
    QTest::newRow("text") << "text" << damaged;
}

void tst_Document::unreadFileStaysByteIdentical()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    DocumentFixture f;
    f.create(4, QStringLiteral("Other"));
    QVERIFY(f.collector->saveDocument(false));
    QByteArray content = DocumentFixture::bytes(f.path());
    if (kind == QLatin1String("foreign")) {
        content = QByteArray("PK\x03\x04 not a collection at all ") + QByteArray(400, 'z');
    } else if (kind == QLatin1String("empty")) {
        content.clear();
    } else if (kind == QLatin1String("random")) {
        // A fixed seed gives the same bytes on every run; each byte is taken from bit 16 upward of
        // the next value in the sequence, and the content keeps its length.
        quint32 seed = 11;
        for (char& c : content)
            c = char((seed = seed * 1103515245u + 12345u) >> 16);
    } else if (kind == QLatin1String("text")) {
        content = "My movies:\nAlien\nBrazil\n";
    } else if (kind == QLatin1String("damaged")) {
        // Half the file's bytes are kept.
        content.truncate(content.size() / 2);
    } else {
        const QByteArray version("\x00\x00\x02\x17", 4); // 535, the version written
        const int at = content.indexOf(version);
        // The version number must be found past the first byte before the next number up is
        // written in its place.
        QVERIFY(at > 0);
        content.replace(at, 4, QByteArray("\x00\x00\x02\x18", 4));
    }
    // The target is a collection folder holding a file of the same name, laid out like the other
    // collections.
    const QString target = f.folders.path(QStringLiteral("Target.zr/Target.zr"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    DocumentFixture::write(target, content);

    // The previous collection is open and modified when the unreadable one is chosen.
    f.file()->local.modified.set();
    DocBoxes boxes;
    reopen(f, target);
    // One box, titled "Error", with the message and then the file's path.
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.at(0).title, QStringLiteral("Error"));
    QCOMPARE(boxes.seen.at(0).text, message + QStringLiteral("\r\n") + duPathForMessage(target));
    // After the failed open the previous collection is gone and the document is empty.
    QVERIFY(f.file()->isDocEmpty());
    QVERIFY(f.file()->doc.items.isEmpty());

    // Every way of writing is tried: an autosave, the save command, and a pending save with the
    // timer re-armed; none of them may touch the unread file or make a ".000" or ".tmp" beside it.
    f.collector->OnAutoSave();
    f.collector->OnSaveDoc();
    f.file()->savePending = true;
    f.collector->startTmr();
    QCOMPARE(DocumentFixture::bytes(target), content);
    QVERIFY(!QFileInfo::exists(target + ".000"));
    QVERIFY(!QFileInfo::exists(target + ".tmp"));
}

void tst_Document::missingFileIsReportedAndNothingSaved()
{
    DocumentFixture f;
    f.create(2);
    DocBoxes boxes;
    // Neither the file nor its folder exists.
    const QString missing = f.folders.path(QStringLiteral("Gone.zr/Gone.zr"));
    reopen(f, missing);
    // One box, naming the missing file.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The collection file is missing.\r\n") + duPathForMessage(missing)});
    // An autosave after the failed open creates neither the file nor its folder.
    f.collector->OnAutoSave();
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(!QFileInfo::exists(QFileInfo(missing).absolutePath()));
}

void tst_Document::autosaveArmedWritesUnchangedCollection()
{
    // At 40 ms per minute, one minute of autosave setting gives a 40 ms tick.
    CCollector::autosaveMsPerMinute = 40;
    DocumentFixture f;
    f.collector->appSettings->autoSaveMinutes = 1;
    f.create(1);
    QVERIFY(!f.file()->local.modified);
    // The timer is stopped so that startTmr arms it again with the new scale.
    f.collector->autosaveTimer->stop();
    f.collector->startTmr();
    QCOMPARE(f.collector->autosaveTimer->interval(), 40);
    // The first tick writes the collection even though it is not modified.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.path()), 60000);
    // A later tick writes it again even though nothing changed.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.path() + ".000"), 60000);
    // A save that went through leaves no save pending.
    QVERIFY(!f.file()->savePending);
}

void tst_Document::suspendedTicksOnlyMarkPendingAndEndSavesOnce()
{
    CCollector::autosaveMsPerMinute = 30;
    DocumentFixture f;
    f.collector->appSettings->autoSaveMinutes = 1;
    f.create(1);
    // startTmr arms the timer and stopTmr marks a command as running; the timer keeps ticking, as
    // the counted ticks show.
    f.collector->autosaveTimer->stop();
    f.collector->startTmr();
    f.collector->stopTmr();
    QVERIFY(f.collector->autosaveSuspended);
    int ticks = 0;
    // A second connection counts the ticks without changing what the window does with them.
    QObject::connect(f.collector->autosaveTimer, &QTimer::timeout, [&ticks] { ++ticks; });
    // Three or more ticks while suspended only mark a save as pending; nothing is written.
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(f.file()->savePending);
    QVERIFY(!QFileInfo::exists(f.path()));

    // The timer is stopped and the scale made long, so only the end of the command can save.
    f.collector->autosaveTimer->stop();
    CCollector::autosaveMsPerMinute = 60000; // no further tick during the check
    f.collector->startTmr();
    // Ending the command saves the pending collection; finishRunningSave waits for that save
    // before the checks.
    f.collector->finishRunningSave();
    QVERIFY(QFileInfo::exists(f.path()));
    QVERIFY(!QFileInfo::exists(f.path() + ".000")); // one save, not one per tick
    QVERIFY(!f.file()->savePending);
    QVERIFY(!f.collector->autosaveSuspended);
    // The end of the command also re-arms the timer.
    QVERIFY(f.collector->autosaveTimer->isActive());
}

void tst_Document::fastEditKeepsAutosaveSuspended()
{
    CCollector::autosaveMsPerMinute = 30;
    DocumentFixture f;
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    f.collector->appSettings->autoSaveMinutes = 1;
    f.create(1);
    f.collector->stopTmr();
    // A shown fast-edit area counts as an edit in progress.
    f.collector->itemPreview->fastEditArea->show();
    QVERIFY(f.collector->itemPreview->isFastEditActive());
    // startTmr leaves autosave suspended while the fast edit is active.
    f.collector->startTmr();
    QVERIFY(f.collector->autosaveSuspended);
    // Ticks during the fast edit mark the save pending but write nothing.
    QTRY_VERIFY(f.file()->savePending);
    QVERIFY(!QFileInfo::exists(f.path()));

    // With the edit area hidden, the next end of a command writes the pending save.
    f.collector->itemPreview->fastEditArea->hide();
    f.collector->startTmr();
    f.collector->finishRunningSave();
    QVERIFY(QFileInfo::exists(f.path()));
}

void tst_Document::emptyCollectionNeverAutosaved()
{
    CCollector::autosaveMsPerMinute = 20;
    DocumentFixture f;
    f.collector->appSettings->autoSaveMinutes = 1;
    // A collection of no items, marked modified, with a 20 ms tick.
    f.create(0);
    f.file()->local.modified.set();
    f.collector->autosaveTimer->stop();
    f.collector->startTmr();
    // About ten ticks' time and a direct OnAutoSave still write nothing.
    QTest::qWait(200);
    f.collector->OnAutoSave();
    QVERIFY(!QFileInfo::exists(f.path()));
}

void tst_Document::autosaveOffNeverTicksUntilMinutesSet()
{
    CCollector::autosaveMsPerMinute = 20;
    DocumentFixture f;
    f.create(1);
    f.collector->appSettings->autoSaveMinutes = 0;
    f.collector->autosaveTimer->stop();
    // With zero minutes startTmr does not start the timer, and no tick marks anything pending.
    f.collector->startTmr();
    QVERIFY(!f.collector->autosaveTimer->isActive());
    QTest::qWait(100);
    QVERIFY(!f.file()->savePending);
    QVERIFY(!QFileInfo::exists(f.path()));

    // Switching from off to a number of minutes starts the timer at the end of the next command.
    f.collector->appSettings->autoSaveMinutes = 2;
    f.collector->stopTmr();
    f.collector->startTmr();
    QVERIFY(f.collector->autosaveTimer->isActive());
    // Two minutes at 20 ms per minute give a 40 ms interval.
    QCOMPARE(f.collector->autosaveTimer->interval(), 40);
}

void tst_Document::handedOverUri_data()
{
    QTest::addColumn<QString>("uri"); // D stands for the documents folder
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<bool>("opens");
    // A folder URI opens the file of the same name inside it; a trailing slash, a ".000" file or a
    // command in progress opens nothing, and "%20" is read as a space.
    QTest::newRow("collection folder") << "file://D/Coins.zr" << false << true;
    QTest::newRow("collection file") << "file://D/Coins.zr/Coins.zr" << false << true;
    QTest::newRow("plain path") << "D/Coins.zr/Coins.zr" << false << true;
    QTest::newRow("folder with trailing slash") << "file://D/Coins.zr/" << false << false;
    QTest::newRow("not a collection") << "file://D/Coins.zr/Coins.zr.000" << false << false;
    QTest::newRow("while a command runs") << "file://D/Coins.zr/Coins.zr" << true << false;
    QTest::newRow("escaped space") << "file://D/My%20Coins.zr" << false << true;
}

void tst_Document::handedOverUri()
{
    QFETCH(QString, uri);
    QFETCH(bool, suspended);
    QFETCH(bool, opens);
    DocumentFixture f;
    // The collection is made under the name the URI carries.
    const QString name = uri.contains(QLatin1String("My%20Coins")) ? QStringLiteral("My Coins") : QStringLiteral("Coins");
    f.create(2, name);
    QVERIFY(f.collector->saveDocument(false));
    const QString docs = f.folders.path(QStringLiteral("docs"));
    // The document, its name and its folder are emptied, so only the hand-over can fill them
    // again.
    f.file()->clearDoc();
    f.file()->fileName.clear();
    f.file()->docFolder.clear();

    // stopTmr marks a command as running, during which a hand-over is ignored.
    if (suspended)
        f.collector->stopTmr();
    // Only the D placeholder part is replaced, keeping the scheme, slashes and escapes of each
    // row.
    uri.replace(QLatin1String("D/"), docs + QLatin1Char('/'));
    f.collector->listenUPDParam(uri);
    QCOMPARE(f.file()->doc.items.size(), opens ? 2 : 0);
    QCOMPARE(f.file()->fileName, opens ? name + QStringLiteral(".zr") : QString());
    if (opens) {
        QCOMPARE(f.file()->docFolder, docs + QLatin1Char('/') + name + QStringLiteral(".zr"));
        // A collection opened by hand-over is added to the known databases.
        QVERIFY(f.collector->appSettings->knownDatabases.contains(f.path()));
    }
}

void tst_Document::handedOverProtectedCollectionNeedsPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right") << "s3cret" << true;
    QTest::newRow("wrong") << "guess" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_Document::handedOverProtectedCollectionNeedsPassword()
{
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    DocumentFixture f;
    f.create(1);
    // The password must be set before the save, so the file on disk is protected.
    QVERIFY(f.file()->setPassword(QStringLiteral("s3cret")));
    QVERIFY(f.collector->saveDocument(false));
    const QString path = f.path();
    f.file()->clearDoc();
    f.file()->fileName.clear();
    f.file()->docFolder.clear();

    DocBoxes boxes;
    // The password prompt gets the typed text, and the next button answer is "Ok".
    boxes.typed << typed;
    boxes.answers << QStringLiteral("Ok");
    // The path is handed over as a file URL.
    f.collector->listenUPDParam(QUrl::fromLocalFile(path).toString());
    QCOMPARE(f.file()->doc.items.size(), opens ? 1 : 0);
    // A wrong or empty password shows "Wrong password!" and loads no items.
    QCOMPARE(boxes.texts().contains(QStringLiteral("Wrong password!")), !opens);
}

void tst_Document::failedSaveKeepsWindowOpenOnClose()
{
    DocumentFixture f;
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    f.create(1);
    QVERIFY(f.collector->saveDocument(false));
    const QByteArray saved = DocumentFixture::bytes(f.path());
    PermissionsEnforced enforced;
    if (!enforced.active())
        QSKIP("cannot drop the right to ignore permissions");
    // The folder becomes read-only, so the save asked for on close fails.
    QFile::setPermissions(f.file()->docFolder, QFile::ReadOwner | QFile::ExeOwner);
    f.file()->local.modified.set();

    DocBoxes boxes;
    // "Yes" answers "Save changes?", which starts the failing save.
    boxes.answers << QStringLiteral("Yes");
    QCloseEvent refused;
    // The close event is sent directly; the window refuses it because the save failed.
    QApplication::sendEvent(f.top.get(), &refused);
    // Write rights are given back before the checks, so a failing check does not leave the folder
    // read-only.
    QFile::setPermissions(f.file()->docFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!refused.isAccepted());
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("Save changes?"), cantSave(f.path(), "Permission denied")}));
    QVERIFY(f.file()->local.modified);
    // The file on disk keeps the bytes of the last good save.
    QCOMPARE(DocumentFixture::bytes(f.path()), saved);

    // Answering No closes: the user chose to drop the changes.
    boxes.answers << QStringLiteral("No");
    QCloseEvent accepted;
    QApplication::sendEvent(f.top.get(), &accepted);
    QVERIFY(accepted.isAccepted());
}

void tst_Document::failedSaveStopsOpenCommand()
{
    DocumentFixture f;
    f.create(2);
    QVERIFY(f.collector->saveDocument(false));
    PermissionsEnforced enforced;
    if (!enforced.active())
        QSKIP("cannot drop the right to ignore permissions");
    // The folder becomes read-only, so the save offered before the open fails.
    QFile::setPermissions(f.file()->docFolder, QFile::ReadOwner | QFile::ExeOwner);
    f.file()->local.modified.set();

    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes");
    int startWindows = 0;
    // Counts any dialog other than message boxes; a start window shown after the failed save would
    // be counted here.
    boxes.otherDialog = [&](QDialog* dialog) {
        ++startWindows;
        dialog->close();
        return 0;
    };
    // After the failed save the open stops: no start window, the collection keeps its two items
    // and stays modified, and autosave is no longer suspended.
    f.collector->OnOpenDoc(false);
    QFile::setPermissions(f.file()->docFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(startWindows, 0);
    QCOMPARE(boxes.texts(),
             (QStringList{QStringLiteral("Would you like to save changes?"), cantSave(f.path(), "Permission denied")}));
    QCOMPARE(f.file()->doc.items.size(), 2);
    QVERIFY(f.file()->local.modified);
    QVERIFY(!f.collector->autosaveSuspended);
}

void tst_Document::closedStartWindowKeepsCollectionAndRearms()
{
    DocumentFixture f;
    f.create(2);
    QVERIFY(f.collector->saveDocument(false));
    DocBoxes boxes;
    QStringList shown;
    // Records each dialog's class and closes it with result 0.
    boxes.otherDialog = [&](QDialog* dialog) {
        shown << QString::fromLatin1(dialog->metaObject()->className());
        dialog->close();
        return 0;
    };
    // The start window is shown and closed; the open collection stays with its items,
    // selectedCategoryIndex is expected to be -2, and autosave runs again.
    f.collector->OnOpenDoc(false);
    QCOMPARE(shown, QStringList{QStringLiteral("COpenFileDlgWin")});
    QCOMPARE(f.file()->doc.items.size(), 2);
    QCOMPARE(f.collector->selectedCategoryIndex, -2);
    QVERIFY(!f.collector->autosaveSuspended);
}

// The files under the open collection changed: the window must show them, and must not write
// the items it still holds back over them.
void tst_Document::restoredBackupOfTheOpenCollectionIsReloaded()
{
    DocumentFixture f;
    f.create(2);
    CCollector* c = f.collector;
    QVERIFY(c->saveDocument(false));
    reopen(f, f.path());
    const QString backups = f.folders.path(QStringLiteral("backups/"));
    QDir().mkpath(backups);
    c->appSettings->backupFolder = backups;
    c->appSettings->knownDatabases = QStringList{f.path()};
    // The backup holds the two-item collection; the third item is added and saved after it, so the
    // file and the backup differ.
    f.file()->manualBackup(backups);
    auto* added = new CDataFile::slinedata;
    f.file()->construcDataLine(added);
    f.file()->doc.items.append(added);
    QVERIFY(c->saveDocument(false));

    DocBoxes boxes;
    // "Yes" answers the warning that the current database will be overwritten.
    boxes.answers << QStringLiteral("Yes");
    int listed = -1;
    boxes.otherDialog = [&](QDialog* dialog) {
        // In the backup manager the first backup is selected and restored.
        if (auto* manager = qobject_cast<CBackupManagerDlgWin*>(dialog)) {
            listed = manager->backupDlg->backupList->count();
            manager->backupDlg->backupList->setCurrentRow(0);
            manager->backupDlg->restoreButton->click();
        }
        dialog->close();
        return 0;
    };
    c->OnBackupManager();
    // The manager lists exactly the one backup made above.
    QCOMPARE(listed, 1);
    QCOMPARE(boxes.seen.size(), 1); // "Your current database will be overwritten!"
    // The window shows the restored two items, not modified, so its three items were not written
    // back over them.
    QCOMPARE(f.file()->doc.items.size(), 2);
    QVERIFY(!f.file()->local.modified);
    QVERIFY(!c->autosaveSuspended);
}

void tst_Document::backupNowProposesTheBackupFolderAndTheManagerListsIt_data()
{
    QTest::addColumn<QString>("chosen");
    // An empty entry accepts the folder proposed; "elsewhere" types a folder under the test's
    // folders instead.
    QTest::newRow("the folder proposed") << "";
    QTest::newRow("another folder") << "elsewhere";
}

void tst_Document::backupNowProposesTheBackupFolderAndTheManagerListsIt()
{
    QFETCH(QString, chosen);
    DocumentFixture f;
    f.create(2);
    CCollector* c = f.collector;
    QVERIFY(c->saveDocument(false));
    const QString backups = f.folders.path(QStringLiteral("backups/"));
    QDir().mkpath(backups);
    c->appSettings->backupFolder = backups;
    c->appSettings->knownDatabases = QStringList{f.path()};
    const QString target = chosen.isEmpty() ? backups : f.folders.path(chosen);
    QDir().mkpath(target);
    // A fixed clock makes the backup's name known in advance; the old clock is put back after the
    // command.
    const auto clock = CDataFile::backupClock;
    CDataFile::backupClock = [] { return qint64(0x5f5e1000); };

    int choosers = 0;
    // The folder chooser must not open: the folder comes from the line edit of the info box.
    CModalSeam::hooks().folder = [&](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        ++choosers;
        return QString();
    };
    QString proposed;
    QStringList told;
    int listed = -1;
    // An info box with a line edit is the folder prompt, whose proposal is read and replaced; one
    // without is a message, recorded as "title|text". Each is accepted with its OK button.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            if (auto* field = box->findChild<QLineEdit*>()) {
                proposed = field->text();
                field->setText(target);
            } else {
                told << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
            }
            box->infoDlg->okButton->click();
        } else if (auto* manager = qobject_cast<CBackupManagerDlgWin*>(dialog)) {
            listed = manager->backupDlg->backupList->count();
        }
        dialog->close();
        return 0;
    };
    c->actBackupNow->trigger();
    CDataFile::backupClock = clock;

    QCOMPARE(choosers, 0);
    QCOMPARE(proposed, backups);
    // The backup's name is the collection's base name, "_" and the clock value in hexadecimal, as
    // the fixed clock's digits show.
    const QString name = QFileInfo(f.path()).baseName() + QStringLiteral("_5f5e1000");
    // The backup is a folder ending in ".zr0" that holds a ".zr" file of the same name.
    const QString made = QDir::cleanPath(target) + QLatin1Char('/') + name + QStringLiteral(".zr0");
    QVERIFY2(QFileInfo::exists(made + QLatin1Char('/') + name + QStringLiteral(".zr")), qPrintable(made));
    // The message gives the folder in native separators.
    QCOMPARE(told, QStringList{QStringLiteral("Information|Backup saved in:\n") + QDir::toNativeSeparators(made)});
    // Choosing another folder does not change the backup folder setting.
    QCOMPARE(c->appSettings->backupFolder, backups);

    c->OnBackupManager();
    // The manager then lists exactly one backup.
    QCOMPARE(listed, 1);
}

void tst_Document::documentEntriesReachTheirCommands()
{
    DocumentFixture f;
    f.create(2);
    CCollector* c = f.collector;
    // With a collection open, the document entries are enabled.
    c->updateControlStatus(false);
    QVERIFY(c->actOpen->isEnabled());
    QVERIFY(c->actSave->isEnabled());
    QVERIFY(c->actBackupNow->isEnabled());

    f.file()->local.modified.set();
    // The save entry runs the save command; finishRunningSave waits for it to finish before the
    // checks.
    c->actSave->trigger();
    c->finishRunningSave();
    QVERIFY(QFileInfo::exists(f.path()));
    QVERIFY(!f.file()->local.modified);

    const QString backups = f.folders.path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    // Puts the backup folder into the prompt and accepts it; this hook does not close the dialog.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            if (auto* field = box->findChild<QLineEdit*>())
                field->setText(backups);
            box->infoDlg->okButton->click();
        }
        return 0;
    };
    c->actBackupNow->trigger();
    // The backup entry makes something in the chosen folder.
    QVERIFY(!QDir(backups).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    QStringList shown;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        shown << QString::fromLatin1(dialog->metaObject()->className());
        dialog->close();
        return 0;
    };
    // The open entry shows only the start window.
    c->actOpen->trigger();
    QCOMPARE(shown, QStringList{QStringLiteral("COpenFileDlgWin")});
}

// A collection whose thumbnails are not on this machine (restored onto a new one, or an imported
// folder) opened with all of them made first, one by one, behind a progress box. The items come
// first now; the card makes its few at once, the others follow on threads and never twice.
void tst_Document::openWithoutThumbnailsShowsTheItemsFirst()
{
    // Puts the thread count back on every exit from the test, a failed check included.
    struct ThreadsRestored {
        ~ThreadsRestored() { CThumbMaker::threadCount = -1; }
    } restored;
    DocumentFixture f;
    f.top->resize(1200, 800);
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    f.create(6);
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    CStorage* store = c->storage;
    const int icon = df->indexByFieldType(CDataFile::ET_ICON);
    const int images = df->indexByFieldType(CDataFile::ET_IMAGELIST);
    QVERIFY(icon >= 0 && images >= 0);
    QVERIFY(c->saveDocument(false)); // the store now points at the collection's folders
    QVector<int> ids;
    for (int i = 0; i < df->doc.items.size(); ++i) {
        // Each item gets its own picture, coloured by a hue of i times 50.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 50, 200, 200));
        const idNameImg ref = store->addImage(&picture, QStringLiteral("p%1.jpg").arg(i));
        QVERIFY(ref.id >= 0);
        // Each picture is put both in the item's image list and as its icon.
        static_cast<CDataFile::SDTImageList*>(df->doc.items[i]->values[images])->images << ref;
        static_cast<CDataFile::SDTIcon*>(df->doc.items[i]->values[icon])->iconId = ref.id;
        ids << ref.id;
    }
    QVERIFY(c->saveDocument(false));
    const QString cache = store->settings.cacheFolder;
    // Counts the items whose thumbnail file exists at the name genNamebyID gives.
    auto thumbnailsThere = [&] {
        int there = 0;
        for (int id : qAsConst(ids))
            there += QFileInfo::exists(store->genNamebyID(id)) ? 1 : 0;
        return there;
    };
    // All cached thumbnails are removed, so the open finds none.
    for (const QString& name : QDir(cache).entryList(QDir::Files))
        QVERIFY(QFile::remove(cache + name));

    // Held: nothing is made that is not needed at once.
    CThumbMaker::threadCount = 0;
    // With no threads, only the current item's thumbnail is made during the open.
    reopen(f, f.path());
    CGridModel* model = c->listWidget->gridModel;
    QCOMPARE(model->rowCount(), ids.size());
    const QVector<int> rows = model->itemRows();
    const int current = c->listWidget->grid->currentIndex().row();
    QVERIFY(current >= 0);
    const int shown = ids.at(model->itemIndex(current));
    QVERIFY2(QFileInfo::exists(store->genNamebyID(shown)), "the card's picture is made for the card");
    // One thumbnail exists, and the other five of six items are waiting.
    QCOMPARE(thumbnailsThere(), 1);
    QCOMPARE(store->thumbnailsPending(), ids.size() - 1);

    // Opened again with the threads at work: only the missing ones are queued, and they come.
    CThumbMaker::threadCount = -1;
    reopen(f, f.path());
    // Only the missing thumbnails are queued, fewer than all the items.
    QVERIFY(store->thumbnailsPending() < ids.size());
    QTRY_COMPARE(store->thumbnailsPending(), 0);
    QCOMPARE(thumbnailsThere(), ids.size());
    // The status message is the translated "Making thumbnails..." followed by the translated
    // "done".
    const QString done = c->translator->t(QStringLiteral("Making thumbnails...")) + c->translator->t(QStringLiteral("done"));
    QTRY_VERIFY(!c->statusWidget->messages().isEmpty() && c->statusWidget->messages().first().text == done);
    // The thumbnail work changes neither the row order nor the current row.
    QCOMPARE(model->itemRows(), rows);
    QCOMPARE(c->listWidget->grid->currentIndex().row(), current);
}

void tst_Document::openDrawsTheRowsBeforeTheCard()
{
    DocumentFixture f;
    f.top->resize(1200, 800);
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    f.openWithTitledItems(5);
    CCollector* c = f.collector;
    const QString path = f.path();
    // The window as a start with the collection on the command line finds it: no rows, no card.
    f.file()->clearDoc();
    // The list is emptied and the card set to no item.
    c->UpdateList(false);
    c->itemPreview->setCurrentItem(f.file(), nullptr);
    QAbstractItemModel* rows = c->listWidget->grid->model();
    QCOMPARE(rows->rowCount(), 0);

    // The card at the first paint of the grid's rows: -2 while they have not been drawn.
    int cardAtRows = -2;
    // Records the card once, at the first paint of the grid's viewport with rows in it.
    const PaintWatch watch(c->listWidget->grid->viewport(), [&] {
        if (cardAtRows == -2 && rows->rowCount() > 0)
            cardAtRows = c->itemPreview->shownItemNumber();
    });
    reopen(f, path);
    QTRY_VERIFY(cardAtRows != -2);
    // The rows are drawn before any item is shown on the card.
    QCOMPARE(cardAtRows, -1);
    // The card follows, with the item of the highlighted first row.
    const int first = c->listWidget->gridModel->itemIndex(0);
    QCOMPARE(c->listWidget->grid->currentIndex().row(), 0);
    // The card then shows the item of the first row, which is current.
    QCOMPARE(c->itemPreview->shownItemNumber(), f.file()->doc.items.at(first)->number);
}

void tst_Document::windowMakesNoWebPageBeforeItShowsOne()
{
    DocumentFixture f;
    f.top->resize(1200, 800);
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    // The process's first web page starts the web engine, which the window's first paint does not
    // wait for: the card pane shows the colour of an empty page without one.
    QVERIFY(f.top->findChildren<QWebPage*>().isEmpty());
    CPreviewView* card = f.collector->itemPreview->cardView;
    const QImage empty = card->grab().toImage();
    // Without a page, the middle of the card shows the palette's Base colour.
    QCOMPARE(empty.pixelColor(empty.rect().center()), card->palette().color(QPalette::Base));

    f.openWithTitledItems(2);
    // Opening a collection gives the card its own page as a direct child.
    QVERIFY(card->findChild<QWebPage*>(QString(), Qt::FindDirectChildrenOnly));
    // The card of the first row, whichever item the stored sort puts there.
    QTRY_VERIFY(card->page()->mainFrame()->toPlainText().contains(QStringLiteral("Item: Item ")));
}

// Expands to the program's main, which runs each private slot of tst_Document in turn.
QTEST_MAIN(tst_Document)
void tst_Document::windowKeepsItsTurnWhileTheItemsAreRead_data()
{
    QTest::addColumn<int>("runItems");
    // One batch of runs for the whole file, as a large collection is read; and many small batches.
    QTest::newRow("runs picked by the count") << 0;
    QTest::newRow("small runs") << 256;
}

void tst_Document::windowKeepsItsTurnWhileTheItemsAreRead()
{
    QFETCH(int, runItems);
    // Each value set this way is put back when the test ends, on a failed check too.
    const QScopedValueRollback<int> runs(CDataFile::threadRunItems, runItems);
    // Every step of the bar, not one in 50 ms: the test's collection is read in a moment.
    const QScopedValueRollback<int> often(CDataFile::progressIntervalMs, 1);
    DocumentFixture f;
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    // Enough items for the reading to take many runs.
    const int count = 12000;
    f.openWithTitledItems(count);
    QCOMPARE(f.file()->doc.items.size(), count);
    // The row order of the first open, to compare with the order after the threaded read.
    const QVector<int> rows = f.collector->listWidget->gridModel->itemRows();

    // A reading thread holds the first run of the file, and the last run of every batch, until
    // the window has handled an event posted from there. Once the last run of a batch is held,
    // the walk through the batch is over: only the window's wait for the readers can hand it the
    // event. What the window shows then is the progress box's value (-1: no box).
    const WindowTurns turns;
    CCollector* collector = f.collector;
    // Gives the value of the visible progress box whose parent is the window, or -1 when there is
    // none.
    const auto boxValue = [collector] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CProgressDialog*>(w);
            if (box && box->isVisible() && box->parentWidget() == collector)
                return box->bar->value();
        }
        return -1;
    };
    // Only the first run and the last run of each batch are held; other runs are read without
    // waiting.
    const QScopedValueRollback<std::function<void(int, bool)>> hook(
        CDataFile::beforeRunRead, [turns, collector, boxValue](int run, bool lastOfBatch) {
            if (run == 0 || lastOfBatch)
                turns.hold(collector, run, boxValue);
        });
    reopen(f, f.path());
    // The items must really have been read on threads, or the holds would prove nothing.
    QVERIFY(f.file()->itemsReadOnThreads());
    QCOMPARE(f.file()->doc.items.size(), count);

    const QVector<WindowTurns::Turn> seen = turns.turns();
    const QString trace = turns.trace();
    // The first run and the last run of at least one batch.
    QVERIFY2(seen.size() >= 2
                 && std::any_of(seen.begin(), seen.end(), [](const WindowTurns::Turn& turn) { return turn.tag == 0; }),
             qPrintable(trace));
    // No held run may have run out of time waiting for the window.
    QVERIFY2(!turns.gaveUp(), qPrintable(trace));
    int last = 0;
    for (const WindowTurns::Turn& turn : seen) {
        // The box is up from the first run on, and its bar only rises within the items' part.
        QVERIFY2(turn.handled && turn.seen >= qMax(10, last) && turn.seen <= 98, qPrintable(trace));
        last = turn.seen;
    }
    // The open itself is the same.
    QCOMPARE(f.collector->listWidget->gridModel->itemRows(), rows);
}

#include "tst_document.moc"
