/*
 * Drives a collection window through user actions and through commands that rewrite stored values,
 * then checks that the grid's current row, its selection and the preview card agree. act()
 * performs one named navigation, search, filter or delete action on a ViewWindow. change() runs
 * one editing command, answering its modal windows through CModalSeam hooks and DocBoxes.
 * storedCardText() renders the current item's card from stored data on a separate QWebPage, and
 * shownCardText() reads what the preview pane really shows, so the two can be compared. Hooks
 * installed by change() are reset at its end and again in cleanup.
 */
#include "viewwindow.h"

#include "../transfer/csvfixture.h"
#include "backupmanagerdlg.h"
#include "catmanagerdlg.h"
#include "ctmpleditor.h"
#include "elistwidget.h"
#include "entrydlg.h"
#include "openfiledlg.h"
#include "optionkeys.h"
#include "previewview.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeView>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

using namespace ZRTest;

namespace {

// Runs one user action on the window; names as in the table below.
void act(ViewWindow& w, const QString& action)
{
    CDataGrid* grid = w.c->listWidget->grid;
    // Waits until searchTimerId is back at -1, which marks the search as applied; init() sets the
    // search delay to zero.
    auto search = [&](const QString& text) {
        w.c->slotOnSearch(text);
        QTRY_COMPARE(w.c->searchTimerId, -1);
    };
    // Clicks the grid row whose item has the given name. If no row has it, nothing is clicked and
    // the following comparison fails.
    auto makeCurrent = [&](const QString& name) {
        for (int r = 0; r < w.grid->rowCount(); ++r) {
            if (w.nameOf(w.grid->index(r, 0).data(ItemIdRole).toInt()) == name)
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  grid->visualRect(w.grid->index(r, 0)).center());
        }
        QCOMPARE(w.currentName(), name);
    };
    if (action == QLatin1String("open from the command line")) {
        // The collection is saved first so that the file URL handed to listenUPDParam names a file
        // on disk.
        QVERIFY(w.c->saveDocument(false));
        const QString path = w.df->docFolder + QLatin1Char('/') + w.df->fileName;
        w.c->listenUPDParam(QUrl::fromLocalFile(path).toString());
    } else if (action == QLatin1String("Down")) {
        QTest::keyClick(grid, Qt::Key_Down);
    } else if (action == QLatin1String("Ctrl+End")) {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    } else if (action == QLatin1String("Ctrl+Home")) {
        // Two Down presses move the current row off the top, so Ctrl+Home has to bring it back.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    } else if (action == QLatin1String("Ctrl+Down")) {
        QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    } else if (action == QLatin1String("tree: value without the current item")) {
        makeCurrent(QStringLiteral("real"));
        // "real" is current and the table expects "penny" afterwards. In the next case the current
        // "florin" stays current.
        emit w.list->tree->clicked(w.value(QStringLiteral("Europe")));
    } else if (action == QLatin1String("tree: value with the current item")) {
        makeCurrent(QStringLiteral("florin"));
        emit w.list->tree->clicked(w.value(QStringLiteral("Europe")));
    } else if (action == QLatin1String("tree: item")) {
        emit w.list->tree->clicked(w.itemEntry(QStringLiteral("Asia"), QStringLiteral("anna")));
    } else if (action == QLatin1String("search without the current item")) {
        search(QStringLiteral("ann"));
    } else if (action == QLatin1String("search with the current item")) {
        makeCurrent(QStringLiteral("florin"));
        // "florin" contains an "l", so it survives the search and should remain current.
        search(QStringLiteral("l"));
    } else if (action == QLatin1String("search finding nothing")) {
        search(QStringLiteral("zzz"));
    } else if (action == QLatin1String("search cleared")) {
        search(QStringLiteral("ann"));
        // An empty search shows all rows again while "anna", the item found before, stays current.
        search(QString());
    } else if (action == QLatin1String("filter off and on")) {
        search(QStringLiteral("r"));
        makeCurrent(QStringLiteral("florin"));
        // The first toggle is checked in place to keep "florin"; after "penny" is made current,
        // the second toggle is expected to leave "real".
        w.c->OnFilterTrig();
        QCOMPARE(w.currentName(), QStringLiteral("florin"));
        makeCurrent(QStringLiteral("penny"));
        w.c->OnFilterTrig();
    } else if (action == QLatin1String("delete")) {
        makeCurrent(QStringLiteral("florin"));
        // Deleting "florin" from the descending grid real, penny, florin, anna should make "anna"
        // current.
        w.c->OnDelItem();
    } else if (action == QLatin1String("Ctrl+Home, then the Delete key")) {
        makeCurrent(QStringLiteral("anna"));
        // Ctrl+Home moves to "real", and the Delete key removes it, leaving "penny" current and
        // anna, florin, penny in the grid.
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Delete);
    } else {
        QFAIL(qPrintable(QStringLiteral("no such action: ") + action));
    }
}

// The item of the grid's current row; -1 for none.
int currentNumber(CCollector* c)
{
    const QModelIndex current = c->listWidget->grid->currentIndex();
    // The current index may sit in any column; the item id is read from column 0 of the same row.
    return current.isValid() ? current.sibling(current.row(), 0).data(ItemIdRole).toInt() : -1;
}

// The text of the current item's card drawn from what the collection now stores, on a page of
// its own: what the pane must show.
QString storedCardText(CCollector* c)
{
    CItemPreview* pane = c->itemPreview;
    const int position = c->dataFile->getIndex(currentNumber(c));
    if (position < 0)
        return QString();
    QString html;
    // The card is generated from the item as it is stored, not from what the pane last drew.
    pane->genItemHTML(html, c->dataFile, c->dataFile->doc.items.at(position));
    QWebPage page;
    QSignalSpy loaded(page.mainFrame(), &QWebFrame::loadFinished);
    // The pane's base URL is used so that relative resources in the card resolve as they do in the
    // pane.
    page.mainFrame()->setHtml(html, pane->cardBaseUrl);
    // setHtml may already have finished loading; the wait is only needed when no loadFinished has
    // been recorded.
    if (loaded.isEmpty())
        loaded.wait();
    // White space follows the width the page is laid out at; the words are what count.
    return page.mainFrame()->toPlainText().simplified();
}

QString shownCardText(CCollector* c)
{
    QWebPage* page = c->itemPreview->cardView->page();
    // Empty text when the card view has no page.
    return page ? page->mainFrame()->toPlainText().simplified() : QString();
}

CDataFile::slinedata* currentItemOf(CCollector* c)
{
    const int position = c->dataFile->getIndex(currentNumber(c));
    return position >= 0 ? c->dataFile->doc.items.at(position) : nullptr;
}

QString& textOf(CDataFile* df, CDataFile::slinedata* item, const char* id)
{
    // Treats the field's value slot as a QString, so it is only valid for text-typed fields.
    return *static_cast<QString*>(item->values[df->indexByFieldID(QString::fromLatin1(id))]);
}

// Runs one command that changes stored values of the current item, answering its windows as a
// user would; names as in the table below. `before` gets the card's text as the command starts.
void change(DocumentFixture& f, const QString& command, QString* before)
{
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    CDataGrid* grid = c->listWidget->grid;
    // Every command here acts on the current item, so a current row is required.
    const int current = grid->currentIndex().row();
    QVERIFY(current >= 0);
    *before = shownCardText(c);
    // Boxes are confirmed; each command's own window is answered by `answer`.
    std::function<void(QDialog*)> answer;
    // Each dialog is closed after it is handled and exec reports 0. The hook captures `answer` by
    // reference.
    CModalSeam::hooks().exec = [&answer](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            box->infoDlg->okButton->click();
            return 0;
        }
        if (answer)
            answer(dialog);
        dialog->close();
        return 0;
    };

    if (command == QLatin1String("mass edit")) {
        // The current row and the next one, as Ctrl+click would leave them.
        grid->selectionModel()->select(grid->model()->index(current + 1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Fails when the current row is the last one, since the following row does not exist.
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 2);
        answer = [df](QDialog* dialog) {
            auto* win = qobject_cast<CEntryDlgWin*>(dialog);
            if (!win)
                return;
            CEntryDlg* form = win->entryDlg;
            for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets)) {
                if (entry.fieldIndex != df->indexByFieldID(QStringLiteral("manufacturer")))
                    continue;
                // A Category field: the text part of its combo box takes what is typed.
                auto* combo = qobject_cast<QComboBox*>(entry.widgets.value(1));
                QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
                QVERIFY(edit);
                edit->setText(QStringLiteral("Royal Mint"));
                // setText does not emit textEdited, which Qt sends only for user edits, so it is
                // emitted by hand as typing would.
                emit edit->textEdited(edit->text());
            }
            form->okButton->click();
        };
        c->OnEditItems();
    } else if (command == QLatin1String("field calculator")) {
        // The stored calculator script evaluates to 77, which the table expects in price
        // afterwards.
        df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("77"));
        answer = [](QDialog* dialog) {
            auto* fields = dialog->findChild<QComboBox*>(QStringLiteral("calcFieldBox"));
            if (!fields)
                return;
            fields->setCurrentIndex(fields->findData(QStringLiteral("price")));
            auto* box = qobject_cast<CInfoDlgWin*>(dialog);
            QVERIFY(box);
            box->infoDlg->okButton->click();
        };
        // The calculator is an info box of its own: it is told apart by its field list.
        CModalSeam::hooks().exec = [&answer](QDialog* dialog) {
            // The field-list test comes first, because the calculator is also a CInfoDlgWin and
            // the general branch would confirm it without choosing a field.
            if (dialog->findChild<QComboBox*>(QStringLiteral("calcFieldBox")))
                answer(dialog);
            else if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
                box->infoDlg->okButton->click();
            dialog->close();
            return 0;
        };
        c->OnFieldCalculator();
    } else if (command == QLatin1String("category manager")) {
        const int tags = df->indexByFieldType(CDataFile::ET_TAGS);
        QVERIFY(tags >= 0);
        answer = [tags](QDialog* dialog) {
            auto* win = qobject_cast<CCatManagerDlgWin*>(dialog);
            if (!win)
                return;
            CCatManagerDlg* manager = win->catManagerDlg;
            // The tag field's first value is "Proof", which every item holds, so renaming it
            // changes the card even though no single field is checked.
            manager->fieldBox->setCurrentIndex(manager->fieldBox->findData(tags));
            manager->setCurrentCat(tags);
            manager->valueList->setCurrentRow(0);
            manager->nameEdit->setText(QStringLiteral("Renamed tag"));
            manager->renameButton->click();
            manager->okButton->click();
        };
        c->OnCategoryManager();
    } else if (command == QLatin1String("structure apply")) {
        // Price becomes an Integer: every stored price is converted.
        answer = [](QDialog* dialog) {
            auto* win = qobject_cast<CTmplEditorWin*>(dialog);
            if (!win)
                return;
            CTmplEditor* editor = win->editor;
            for (CDataFile::sdtype& field : editor->workFields)
                if (field.fieldID == QLatin1String("price"))
                    field.type = CDataFile::ET_INTEGER;
            editor->okButton->click();
        };
        c->OnEditTemplate();
    } else if (command == QLatin1String("CSV import")) {
        // Without hooks, the CsvFixture::Seam answers the export and import dialogs, producing one
        // message each.
        CModalSeam::resetHooks();
        CsvFixture::Seam seam;
        seam.path = f.folders.path(QStringLiteral("all.csv"));
        c->OnExportCSV();
        c->OnImportCSV();
        QCOMPARE(seam.messages.size(), 2);
    } else if (command == QLatin1String("restore")) {
        CModalSeam::resetHooks();
        const QString backups = f.folders.path(QStringLiteral("backups/"));
        QDir().mkpath(backups);
        c->appSettings->backupFolder = backups;
        // The fixture's file is registered as a known database and backed up while its
        // manufacturer still reads "Old Mint".
        c->appSettings->knownDatabases = QStringList{f.path()};
        QVERIFY(!df->manualBackup(backups).isEmpty());
        // The shown item changes and is saved; the backup brings back what it held before.
        textOf(df, currentItemOf(c), "manufacturer") = QStringLiteral("Changed after the backup");
        c->itemPreview->updateDetails();
        *before = shownCardText(c);
        QVERIFY(c->saveDocument(false));
        DocBoxes boxes;
        // "Yes" confirms the restore; the manager window picks the newest listed backup, row 0,
        // and restores it.
        boxes.answers << QStringLiteral("Yes");
        boxes.otherDialog = [](QDialog* dialog) {
            if (auto* manager = qobject_cast<CBackupManagerDlgWin*>(dialog)) {
                manager->backupDlg->backupList->setCurrentRow(0);
                manager->backupDlg->restoreButton->click();
            }
            dialog->close();
            return 0;
        };
        c->OnBackupManager();
    } else {
        QFAIL(qPrintable(QStringLiteral("no such command: ") + command));
    }
    // Removes the hooks before `answer`, which they capture by reference, goes out of scope.
    CModalSeam::resetHooks();
}

} // namespace

// The grid's current row, its highlight and the preview's card name one item, whatever the user
// did last; the item commands act on the highlight and the user judges them by the card.
class tst_CurrentItem : public QObject
{
    Q_OBJECT
private slots:
    // With no delay, a search is applied on the next timer tick, which the search helper waits
    // for.
    void init() { CCollector::searchDelayMs = 0; }
    void cleanup() { CModalSeam::resetHooks(); }
    void oneItemEverywhere_data();
    void oneItemEverywhere();
    void everyWayOfOpeningShowsOneItem_data();
    void everyWayOfOpeningShowsOneItem();
    void cardShowsWhatIsStored_data();
    void cardShowsWhatIsStored();
};

void tst_CurrentItem::oneItemEverywhere_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("current"); // empty: the grid is empty
    QTest::addColumn<QStringList>("left"); // the items left in the collection, when it changed

    // Grid rows by name, descending: real, penny, florin, anna.
    QTest::newRow("open from the command line") << "open from the command line" << "real" << QStringList();
    QTest::newRow("Down") << "Down" << "penny" << QStringList();
    QTest::newRow("Ctrl+End") << "Ctrl+End" << "anna" << QStringList();
    QTest::newRow("Ctrl+Home") << "Ctrl+Home" << "real" << QStringList();
    QTest::newRow("Ctrl+Down") << "Ctrl+Down" << "penny" << QStringList();
    QTest::newRow("tree: value without the current item") << "tree: value without the current item" << "penny"
                                                           << QStringList();
    QTest::newRow("tree: value with the current item") << "tree: value with the current item" << "florin"
                                                        << QStringList();
    QTest::newRow("tree: item") << "tree: item" << "anna" << QStringList();
    QTest::newRow("search without the current item") << "search without the current item" << "anna" << QStringList();
    QTest::newRow("search with the current item") << "search with the current item" << "florin" << QStringList();
    QTest::newRow("search finding nothing") << "search finding nothing" << "" << QStringList();
    QTest::newRow("search cleared") << "search cleared" << "anna" << QStringList();
    QTest::newRow("filter off and on") << "filter off and on" << "real" << QStringList();
    QTest::newRow("delete") << "delete" << "anna" << QStringList{"anna", "penny", "real"};
    QTest::newRow("Ctrl+Home, then the Delete key")
        << "Ctrl+Home, then the Delete key" << "penny" << QStringList{"anna", "florin", "penny"};
}

void tst_CurrentItem::oneItemEverywhere()
{
    QFETCH(QString, action);
    QFETCH(QString, current);
    QFETCH(QStringList, left);

    ViewWindow w;
    DocBoxes boxes; // no box is expected; one that comes is closed rather than waited on
    w.c->rebuildEntryDlg();
    // Deleting skips its confirmation, so the check that no box appeared holds for the delete
    // cases.
    w.df->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
    // The window is shown and exposed so that mouse clicks land on the rows' visual rectangles.
    w.f.top->resize(1000, 700);
    w.f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.f.top.get()));

    act(w, action);
    if (!left.isEmpty())
        QCOMPARE(w.gridNames(), left);
    QCOMPARE(w.currentName(), current);
    // The selection must be exactly the current item, or empty when nothing matches.
    QCOMPARE(w.selectedNames(), current.isEmpty() ? QStringList() : QStringList{current});
    QCOMPARE(w.shownName(), current);
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_CurrentItem::everyWayOfOpeningShowsOneItem_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("command line") << "command line";
    QTest::newRow("start window") << "start window";
    QTest::newRow("recent list") << "recent list";
    QTest::newRow("File > Open") << "File > Open";
    QTest::newRow("restore") << "restore";
}

void tst_CurrentItem::everyWayOfOpeningShowsOneItem()
{
    QFETCH(QString, way);

    ViewWindow w;
    DocBoxes boxes;
    w.f.top->resize(1000, 700);
    w.f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.f.top.get()));
    QVERIFY(w.c->saveDocument(false));
    const QString path = w.f.path();
    // Registering the saved file lets the start window and recent list offer it.
    w.c->appSettings->addDatabase(path, false);

    // The start window answers with the saved collection, chosen as the user would.
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* start = qobject_cast<COpenFileDlgWin*>(dialog)) {
            COpenFileDlg* content = start->openFileDlg;
            for (int row = 0; row < content->summaries.size(); ++row) {
                // Paths are compared as QFileInfo objects rather than strings, so two spellings of
                // one file still match.
                if (QFileInfo(content->summaries.at(row).filePath) != QFileInfo(path))
                    continue;
                content->listWidget->setCurrentRow(row);
                // The recent-list way opens by double-clicking the entry; the others use the
                // window's Open.
                if (way == QLatin1String("recent list"))
                    content->OnThumbItemDoubleClicked(content->listWidget->item(row));
                else
                    content->OnOpen();
            }
        } else if (auto* backups = qobject_cast<CBackupManagerDlgWin*>(dialog)) {
            // The restore way marks the backup manager as having replaced the open collection.
            backups->backupDlg->openCollectionReplaced = true;
        }
        dialog->close();
        return 0;
    };
    // The start-up timer finishes its work on its fifth tick, whatever came before it.
    auto startUp = [&] {
        // Drives the start-up ticks directly until the timer is gone, instead of waiting on the
        // event loop.
        while (w.c->startupTimer)
            w.c->OnLUTimer();
    };

    if (way == QLatin1String("command line")) {
        // The desktop's request is handled before the start-up timer ends.
        w.c->listenUPDParam(QUrl::fromLocalFile(path).toString());
        startUp();
    } else if (way == QLatin1String("start window")) {
        // Without a file name or folder there is no collection to reopen, so the saved one is
        // reached through the start window.
        w.df->fileName.clear();
        w.df->docFolder.clear();
        startUp();
    } else if (way == QLatin1String("restore")) {
        startUp();
        w.c->OnBackupManager();
    } else {
        startUp();
        // Both "recent list" and "File > Open" go through this action; the dialog hook tells them
        // apart.
        w.c->actOpen->trigger();
    }

    QCOMPARE(w.f.path(), path);
    QCOMPARE(w.gridNames(), (QStringList{"anna", "florin", "penny", "real"}));
    // Whatever way was used, "real", the top row of the descending grid, must be current, selected
    // and shown.
    QCOMPARE(w.currentName(), QStringLiteral("real"));
    QCOMPARE(w.selectedNames(), QStringList{QStringLiteral("real")});
    QCOMPARE(w.shownName(), QStringLiteral("real"));
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_CurrentItem::cardShowsWhatIsStored_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field"); // the field whose stored value the command changes; empty: none shown
    QTest::addColumn<QString>("stored"); // what the current item then holds there

    QTest::newRow("mass edit") << "mass edit" << "manufacturer" << "Royal Mint";
    QTest::newRow("field calculator") << "field calculator" << "price" << "77";
    QTest::newRow("category manager") << "category manager" << "" << "";
    QTest::newRow("structure apply") << "structure apply" << "price" << "12";
    QTest::newRow("CSV import") << "CSV import" << "" << "";
    QTest::newRow("restore") << "restore" << "manufacturer" << "Old Mint";
}

// After a command that changes stored values of the current item, the card shows them, whether or
// not the command left the same row current.
void tst_CurrentItem::cardShowsWhatIsStored()
{
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(QString, stored);

    DocumentFixture f;
    f.create(3, QStringLiteral("Coins"), 22);
    CDataFile* df = f.file();
    const int tags = df->indexByFieldType(CDataFile::ET_TAGS);
    QVERIFY(tags >= 0);
    // Every item is given tag set {0}, which is "Proof", so the category-manager rename shows on
    // every card.
    df->doc.fields[tags].values = {QStringLiteral("Proof"), QStringLiteral("Error")};
    for (int i = 0; i < 3; ++i) {
        CDataFile::slinedata* item = df->doc.items.at(i);
        textOf(df, item, "title") = QStringLiteral("Item %1").arg(i);
        textOf(df, item, "manufacturer") = QStringLiteral("Old Mint");
        *static_cast<double*>(item->values[df->indexByFieldID(QStringLiteral("price"))]) = 12.4;
        static_cast<CDataFile::SDTCategorySet*>(item->values[tags])->values = {0};
    }
    // The values are saved and read back so the checks start from what is stored on disk.
    f.saveAndReopen();
    CCollector* c = f.collector;
    f.top->resize(1000, 700);
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    QVERIFY(currentNumber(c) >= 0);
    // The card must match the stored data before any command runs, so later differences come from
    // the command.
    QCOMPARE(shownCardText(c), storedCardText(c));

    QString before;
    change(f, command, &before);
    // A failed check inside change() only leaves that helper, so the test stops here on its own.
    if (QTest::currentTestFailed())
        return;

    CDataFile::slinedata* current = currentItemOf(c);
    QVERIFY(current);
    QCOMPARE(c->itemPreview->shownItemNumber(), current->number);
    if (!field.isEmpty())
        QCOMPARE(df->fieldToText(current, df->indexByFieldID(field), false), stored);
    const QString expected = storedCardText(c);
    // Only commands that change something on the card must make it differ. CSV import leaves the
    // current item's shown fields as they were.
    if (!field.isEmpty() || command == QLatin1String("category manager"))
        QVERIFY2(expected != before, "the command changed nothing the card shows");
    // The pane may redraw after the command returns, so the comparison is retried until it matches
    // or times out.
    QTRY_COMPARE(shownCardText(c), expected);
    QVERIFY(!c->autosaveSuspended);
}

QTEST_MAIN(tst_CurrentItem)
#include "tst_currentitem.moc"
