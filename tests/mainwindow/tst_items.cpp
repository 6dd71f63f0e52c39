/*
 * Tests of the item commands of the collector window: adding by form or from the web, deleting,
 * copying, editing one or many items, fast edit in the preview pane, and how these meet autosave,
 * the camera panel and a reopened collection. Each test builds a DocumentFixture, fills it through
 * openWithItems so that it runs against a collection reloaded from disk, then drives slots,
 * buttons or signals. Modal windows are answered through DocBoxes and CModalSeam hooks, which
 * cleanup resets after each test function. Helpers read and write field values by type and map
 * grid rows to item positions, because the grid may order rows differently from doc.items.
 */
#include "documentfixture.h"
#include "../editing/fakecamera.h"

#include "camwidget.h"

#include "adddlg.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "fixturesites.h"
#include "localhttpserver.h"
#include "optionkeys.h"
#include "parserfilewriter.h"
#include "fastedit.h"
#include "gridmodel.h"
#include "imagemanager.h"
#include "itempreview.h"
#include "categorylist.h"
#include "listwidget.h"
#include "storage.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QSet>
#include <QScopeGuard>
#include <QScrollArea>

#include <limits>
#include <QtTest>

using namespace ZRTest;
// Registers the response type with QVariant so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(ZRTest::LocalHttpServer::Response)

namespace {

// A saved and reopened collection of `items` items whose titles are "Item 0", "Item 1" ...
void openWithItems(DocumentFixture& f, int items, int typeId = -1)
{
    // Builds and fills the collection first; a typeId of zero or more then rebuilds it from a
    // predefined type.
    f.create(items);
    if (typeId >= 0) {
        // The same collection built from another predefined type, for its wider field set.
        CDataFile* df = f.file();
        // Rebuilding the base file may reset where the document lives, so the folder and name are
        // kept here and put back after the call.
        const QString folder = df->docFolder;
        const QString name = df->fileName;
        CPredefinedTypes::constructBaseFile(df, QStringLiteral("Coins"), QIcon(), typeId,
                                            f.collector->appSettings->resourceImagesFolder);
        df->docFolder = folder;
        df->fileName = name;
        // The rebuilt file gets `items` fresh lines, each laid out by construcDataLine for the new
        // field set, so later titles can be written into them.
        for (int i = 0; i < items; ++i) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            df->doc.items.append(item);
        }
    }
    // Both branches rejoin here; the title field's index is looked up again because a rebuild can
    // place it elsewhere.
    CDataFile* df = f.file();
    const int title = df->indexByFieldID(QStringLiteral("title"));
    for (int i = 0; i < items; ++i)
        *static_cast<QString*>(df->doc.items[i]->values[title]) = QStringLiteral("Item %1").arg(i);
    // Saved, cleared and reopened from the saved path, so the test sees a collection as the open
    // command loads it, with fresh grid and form state.
    QVERIFY(f.collector->saveDocument(false));
    const QString path = f.path();
    df->clearDoc();
    df->docFolder = QFileInfo(path).absolutePath();
    df->fileName = QFileInfo(path).fileName();
    f.collector->OnOpenDoc(true);
}

// Position is an index into doc.items, not a grid row; rowOfTitle converts between the two.
QString titleOf(CDataFile* df, int position)
{
    return *static_cast<QString*>(df->doc.items[position]->values[df->indexByFieldID(QStringLiteral("title"))]);
}

// Returns the first grid row whose item has this title, or -1 when none has it. Each row's
// ItemIdRole is turned into a position by getIndex; a row whose id maps to no position is skipped.
int rowOfTitle(DocumentFixture& f, const QString& title)
{
    QAbstractItemModel* model = f.collector->listWidget->grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const int position = f.file()->getIndex(model->index(row, 0).data(ItemIdRole).toInt());
        if (position >= 0 && titleOf(f.file(), position) == title)
            return row;
    }
    return -1;
}

// Replaces the grid selection with whole rows. Each row is also made current, so the last row
// listed ends up as the current index; an empty list leaves nothing selected.
void selectRows(DocumentFixture& f, const QList<int>& rows)
{
    CDataGrid* grid = f.collector->listWidget->grid;
    QAbstractItemModel* model = grid->model();
    grid->selectionModel()->clearSelection();
    for (int row : rows)
        grid->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Answers the entry form with Ok or Cancel after typing a title, and counts how often it showed.
struct FormAnswer {
    // Collects the message boxes seen and routes other dialogs to the lambda set up below.
    DocBoxes boxes;
    // Counts every dialog passed to the hook, entry form or not.
    int shown = 0;
    // `during` runs while the entry form is open, before the title is typed and before Ok or
    // Cancel, so it can inspect the form and the collector mid-command.
    explicit FormAnswer(bool ok, const QString& title = QString(), std::function<void()> during = {})
    {
        // Returning 0 from the hook stands for the dialog's result; the outcome comes from the
        // button clicked, not from this value.
        boxes.otherDialog = [=](QDialog* dialog) {
            ++shown;
            auto* win = qobject_cast<CEntryDlgWin*>(dialog);
            if (!win)
                return 0;
            // Other dialogs are counted but otherwise left alone.
            if (during)
                during();
            CEntryDlg* form = win->entryDlg;
            // An empty title leaves every field as the form filled it. The title editor is found
            // by matching each entry's field index to the title field, and widgets[1] is its
            // editor.
            if (!title.isEmpty())
                for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
                    if (entry.fieldIndex == form->collection->indexByFieldID(QStringLiteral("title")))
                        if (auto* edit = qobject_cast<QLineEdit*>(entry.widgets[1]))
                            edit->setText(title);
            (ok ? form->okButton : form->cancelButton)->click();
            // The button is clicked on the open form, so the command sees a normal Ok or Cancel.
            return 0;
        };
    }
};


// Returns what indexByFieldID returns for this id.
int fieldOf(CDataFile* df, const char* id)
{
    return df->indexByFieldID(QString::fromLatin1(id));
}

// Writes a value of a Number, Integer, Date, Rating, text or Tags field from a QVariant.
void setValue(CDataFile* df, int position, const char* id, const QVariant& v)
{
    // The field's type decides how the raw value pointer is read: double for numbers, a category
    // set for tags, QString for the four text kinds.
    const int f = fieldOf(df, id);
    void* value = df->doc.items[position]->values[f];
    switch (df->doc.fields[f].type) {
    case CDataFile::ET_NUMBER:
        *static_cast<double*>(value) = v.toDouble();
        break;
    // Tags are given as a list of category ids; the whole set is replaced, in the given order.
    case CDataFile::ET_TAGS: {
        QList<int> tags;
        for (const QVariant& t : v.toList())
            tags << t.toInt();
        static_cast<CDataFile::SDTCategorySet*>(value)->values = tags;
        break;
    }
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        *static_cast<QString*>(value) = v.toString();
        break;
    // Every other kind, including dates, ratings and integers, is stored as an int.
    default:
        *static_cast<int*>(value) = v.toInt();
        break;
    }
}

// Reads a field back in the same shapes setValue writes, so a value written and read again
// compares equal as a QVariant; tags come back as a QVariantList of ints.
QVariant valueOf(CDataFile* df, CDataFile::slinedata* item, const char* id)
{
    const int f = fieldOf(df, id);
    const void* value = item->values[f];
    // A line without storage for this field yields an invalid QVariant rather than a dereference.
    if (!value)
        return QVariant();
    switch (df->doc.fields[f].type) {
    case CDataFile::ET_NUMBER:
        return *static_cast<const double*>(value);
    case CDataFile::ET_TAGS: {
        QVariantList tags;
        for (int t : static_cast<const CDataFile::SDTCategorySet*>(value)->values)
            tags << t;
        return tags;
    }
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return *static_cast<const QString*>(value);
    default:
        return *static_cast<const int*>(value);
    }
}

// Packs a date into one int: year times 65536, month times 256, plus day. For example, 2001-02-03
// gives 2001*65536 + 2*256 + 3 = 131138051. Larger dates give larger numbers while month and day
// stay below 256.
int packedDate(int y, int m, int d)
{
    return y * 65536 + m * 256 + d;
}

// The editor of a field on the entry form.
QWidget* editorOf(CEntryDlg* form, const char* id)
{
    // Each fieldWidgets entry holds a label in widgets[0] and the editor in widgets[1]; nullptr
    // means the field has no editor on this form.
    const int f = form->collection->indexByFieldID(QString::fromLatin1(id));
    for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
        if (entry.fieldIndex == f)
            return entry.widgets[1];
    return nullptr;
}

// Types into a line editor as the user would: the form then counts the field as changed.
void typeInto(CEntryDlg* form, const char* id, const QString& text)
{
    // Fails the test when the field is missing or is not edited by a line editor.
    auto* edit = qobject_cast<QLineEdit*>(editorOf(form, id));
    QVERIFY(edit);
    edit->setText(text);
    // setText alone does not emit textEdited, which Qt sends only for edits by the user, so the
    // signal is raised by hand.
    emit edit->textEdited(text);
}

// The "Coins" type: dates, prices, ratings, quantities and tags besides the title.
const int kCoins = 22;

// What a form shows: its pages, then each field's label, editor kind and place.
QStringList layoutOf(CEntryDlg* form)
{
    // Pages come first, then one line per field in form order, e.g. a label "Title", a QLineEdit
    // at 10,20 sized 200x24 gives "Title QLineEdit 10,20 200x24". Equal lists mean the same pages,
    // labels, editor classes and geometry.
    QStringList shown;
    for (int i = 0; i < form->pageList->count(); ++i)
        shown << form->pageList->item(i)->text();
    for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets)) {
        const auto* label = qobject_cast<QLabel*>(entry.widgets[0]);
        const QWidget* editor = entry.widgets[1];
        const QRect place = editor->geometry();
        // A field without a QLabel contributes an empty label, so the line starts with a space.
        shown << QStringLiteral("%1 %2 %3,%4 %5x%6")
                     .arg(label ? label->text() : QString(), QString::fromLatin1(editor->metaObject()->className()))
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height());
    }
    return shown;
}

// The same for a form built afresh for the open collection.
QStringList freshLayout(DocumentFixture& f)
{
    // The window lives on the stack and goes away on return; only its layout strings are kept for
    // comparison.
    CEntryDlgWin win(nullptr, f.collector->storage, f.collector->appSettings);
    win.entryDlg->updateLayout(f.file());
    return layoutOf(win.entryDlg);
}

} // namespace

// Each private slot is a QTest test function; a slot ending in _data supplies the rows of the
// function with the same name.
class tst_Items : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so exec, saveFile and other modal hooks set by one test
    // never answer dialogs in the next.
    void cleanup() { CModalSeam::resetHooks(); }

    void addAcceptedOrCancelled_data();
    void addAcceptedOrCancelled();
    void addFromWeb_data();
    void addFromWeb();
    void addFromWebSaysWhyThePictureIsMissing_data();
    void addFromWebSaysWhyThePictureIsMissing();
    void keysWithNothingOpenChangeNothing();
    void deleteRemembersSkipAskAndSelectsNewLastRow();
    void deleteAllShowsWelcome();
    void copyAppendsMarkedCopiesAndSelectsFirst();
    void editRedrawsAndMarksModified();
    void massEditShowsSharedValues_data();
    void massEditShowsSharedValues();
    void massEditWritesOnlyChangedFields();
    void editSelectedWithOneOrNoRow();
    void fastEditStoresPreviousItem();
    void copyTakesThePicturesOfTheFastEditForm_data();
    void copyTakesThePicturesOfTheFastEditForm();
    void restyleEmbedsNewFastEditForm_data();
    void restyleEmbedsNewFastEditForm();
    void deleteKeepsThumbnailsOfOthers();
    void categoryPaneReachesItemCommands();
    void cardStatisticsAndWebAddStopTheCamera_data();
    void cardStatisticsAndWebAddStopTheCamera();
    void formFollowsTheOpenedCollection_data();
    void formFollowsTheOpenedCollection();
};

void tst_Items::addAcceptedOrCancelled_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
}

// Checks adding an item through the form with Ok and with Cancel, and that autosave is suspended
// during the form and caught up afterwards.
void tst_Items::addAcceptedOrCancelled()
{
    QFETCH(bool, ok);
    DocumentFixture f;
    openWithItems(f, 2);
    CCollector* c = f.collector;
    QVERIFY(c->entryDialogAvailable());
    // Removing the ".000" file first means its presence later proves a save ran after the command.
    QFile::remove(f.path() + ".000");
    // A periodic save falls due while the form is open: it is made when the command ends.
    FormAnswer answer(ok, QStringLiteral("Brand new"), [&]() {
        QVERIFY(c->autosaveSuspended);
        f.file()->savePending = true;
    });
    // Runs the add command, which shows the entry form once; FormAnswer answers it.
    c->OnAddItemNoWeb();
    QCOMPARE(answer.shown, 1);
    // Suspension ends when the command returns, and the save marked pending inside the form has
    // been taken up, whether Ok or Cancel was pressed.
    QVERIFY(!c->autosaveSuspended);
    QVERIFY(!f.file()->savePending);
    // Waits for the save started at the end of the command before looking for its file.
    c->finishRunningSave();
    QVERIFY(QFileInfo::exists(f.path() + ".000"));
    // Ok appends at position 2 after the two existing items; Cancel leaves two.
    QCOMPARE(f.file()->doc.items.size(), ok ? 3 : 2);
    if (!ok)
        return;
    QCOMPARE(titleOf(f.file(), 2), QStringLiteral("Brand new"));
    // Every item, old and new, has a nonzero static id, and the three ids are distinct.
    QSet<qint64> ids;
    for (CDataFile::slinedata* item : qAsConst(f.file()->doc.items)) {
        QVERIFY(item->staticId != 0);
        ids.insert(item->staticId);
    }
    QCOMPARE(ids.size(), 3);
    // The new item becomes the grid's current row and the collection's current item by position.
    QCOMPARE(c->listWidget->grid->currentIndex().row(), rowOfTitle(f, QStringLiteral("Brand new")));
    QCOMPARE(f.file()->local.currentItem, 2);
}

void tst_Items::addFromWeb_data()
{
    QTest::addColumn<bool>("produced");
    QTest::newRow("item made, form confirmed") << true;
    QTest::newRow("window closed") << false;
}

// Add from the web: either the web dialog leads to the entry form via its manual button, or it is
// closed and nothing is added.
void tst_Items::addFromWeb()
{
    QFETCH(bool, produced);
    DocumentFixture f;
    openWithItems(f, 2);
    CCollector* c = f.collector;
    QVERIFY(c->btnAddWeb->isEnabled());
    // As in addAcceptedOrCancelled, a ".000" file appearing later shows a save ran.
    QFile::remove(f.path() + ".000");
    DocBoxes boxes;
    int webShown = 0;
    int formShown = 0;
    bool suspended = false;
    // Web dialog and entry form both pass through one hook; the cast decides which is being
    // answered.
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* web = qobject_cast<CAddDlgWin*>(dialog)) {
            ++webShown;
            suspended = c->autosaveSuspended;
            if (produced) {
                web->content->titleEdit->setText(QStringLiteral("From the web"));
                // The manual button leaves the web dialog, and the entry form that follows is
                // answered with Ok below.
                web->content->manualButton->click();
            } else {
                // A periodic save falls due meanwhile: it is made once autosave is re-armed.
                f.file()->savePending = true;
                // Closing the web dialog ends the command with no entry form and no new item.
                web->close();
            }
        } else if (auto* form = qobject_cast<CEntryDlgWin*>(dialog)) {
            ++formShown;
            form->entryDlg->okButton->click();
        }
        return 0;
    };
    // Clicking the toolbar button runs the whole command, including both dialogs, before
    // returning.
    c->btnAddWeb->click();
    QCOMPARE(webShown, 1);
    QVERIFY(suspended);
    QVERIFY(!c->autosaveSuspended);
    // The entry form appears only after the manual button.
    QCOMPARE(formShown, produced ? 1 : 0);
    QCOMPARE(f.file()->doc.items.size(), produced ? 3 : 2);
    // The pending save is made once the command re-arms autosave, producing the ".000" file.
    if (!produced) {
        c->finishRunningSave();
        QVERIFY(!f.file()->savePending);
        QVERIFY(QFileInfo::exists(f.path() + ".000"));
        return;
    }
    QCOMPARE(titleOf(f.file(), 2), QStringLiteral("From the web"));
    QVERIFY(f.file()->local.modified);
    QCOMPARE(c->listWidget->grid->currentIndex().row(), rowOfTitle(f, QStringLiteral("From the web")));
}

void tst_Items::addFromWebSaysWhyThePictureIsMissing_data()
{
    // Each row serves the same response for both picture paths and names the reason expected in
    // the warning.
    QTest::addColumn<LocalHttpServer::Response>("picture");
    QTest::addColumn<QString>("reason");
    LocalHttpServer::Response missing;
    missing.status = 404;
    missing.body = "gone";
    QTest::newRow("not found") << missing << "HTTP 404 Not Found";
    // The server announces as many bytes as it sends; the decoder would paint the rest grey.
    LocalHttpServer::Response half;
    // The second half of the bytes is dropped from the body itself, so the transfer finishes
    // normally and only the picture data is short.
    const QByteArray whole = FixtureSites::photo("JPEG");
    half.body = whole.left(whole.size() / 2);
    QTest::newRow("half a JPEG") << half << "The picture arrived incomplete";
}

// Auto-Add of an item whose pictures the catalogue does not give, or gives only in part: the
// person is told why before the item's form opens, and the item comes without a picture.
void tst_Items::addFromWebSaysWhyThePictureIsMissing()
{
    // Runs a real local HTTP server with the fixture catalogue, a parser pointed at it, and a
    // field mapping, then drives Auto-Add through the web dialog.
    QFETCH(LocalHttpServer::Response, picture);
    QFETCH(QString, reason);
    // Fails at once if the local server cannot listen.
    LocalHttpServer server;
    QVERIFY(server.start());
    FixtureSites(server).install();
    // Both picture URLs of the catalogue answer with the row's response.
    server.route("GET", "/pics/a.png", picture);
    server.route("GET", "/pics/b.png", picture);
    DocumentFixture f;
    openWithItems(f, 2);
    CCollector* c = f.collector;
    // The parser file is written into the data folder under VarnelZR, where the web dialog looks
    // for parsers.
    QVERIFY(ParserFileWriter::fixtureParser(server.url()).writeTo(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    // The person's mapping sends the parser's pictures to the collection's picture field.
    const int pictures = f.file()->indexByFieldID(QStringLiteral("images"));
    QVERIFY(pictures >= 0);
    // Entries are joined by "[#]" and their parts by "[,]"; here the parser's Title goes to the
    // title field and its Image to the images field.
    f.file()->doc.options[OptionKeys::parserSetting] = QStringLiteral("2[,]Title[,]title[#]3[,]Image[,]images");

    DocBoxes boxes;
    // Stays -1 unless the entry form opens; then it holds how many boxes were shown before it.
    int boxesBeforeForm = -1;
    bool found = false;
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* web = qobject_cast<CAddDlgWin*>(dialog)) {
            // The person types a title, picks the first row and presses Auto-Add.
            CAddDlg* dlg = web->content;
            // The typing timer is stopped and ticks are driven by hand, so the search starts at a
            // known point instead of after a delay.
            dlg->stopTypingTimer();
            dlg->titleEdit->setText(QStringLiteral("ab"));
            for (int i = 0; i < 5; ++i)
                dlg->tick();
            // Waits up to 10 s for the search to end with the two catalogue rows; on timeout the
            // hook returns early and `found` stays false, failing the check below.
            if (!QTest::qWaitFor([dlg] { return !dlg->filling && dlg->resultList->count() == 2; }, 10000))
                return 0;
            dlg->resultList->setCurrentRow(0);
            dlg->autoAddButton->click();
            // Auto-Add fetches the item's data and pictures; the dialog reports FoundItem once the
            // item is ready.
            found = QTest::qWaitFor([dlg] { return dlg->resultCode == CAddDlg::FoundItem; }, 20000);
        } else if (auto* form = qobject_cast<CEntryDlgWin*>(dialog)) {
            // The warning must already be in boxes.seen when the form opens, so the person sees it
            // first.
            boxesBeforeForm = boxes.seen.size();
            form->entryDlg->okButton->click();
        }
        return 0;
    };
    c->btnAddWeb->click();
    QVERIFY(found);
    // Each request for either picture adds one line to the expected warning; if both were asked
    // once the text has two lines joined by CR LF.
    int asked = 0;
    for (const LocalHttpServer::Request& r : server.requests())
        asked += r.path == "/pics/a.png" || r.path == "/pics/b.png" ? 1 : 0;
    QVERIFY(asked > 0);
    QStringList said;
    for (int i = 0; i < asked; ++i)
        said << QStringLiteral("The picture could not be fetched (%1).").arg(reason);
    // Exactly one box is shown, titled "Warning", holding every failed fetch.
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.first().title, QStringLiteral("Warning"));
    QCOMPARE(boxes.seen.first().text, said.join(QStringLiteral("\r\n")));
    QCOMPARE(boxesBeforeForm, 1);
    QCOMPARE(f.file()->doc.items.size(), 3);
    // The added item's title comes from the catalogue, not from the "ab" typed as a search.
    CDataFile::slinedata* added = f.file()->doc.items.last();
    QCOMPARE(*static_cast<QString*>(added->values[f.file()->indexByFieldID(QStringLiteral("title"))]),
             QStringLiteral("First Book"));
    // The failed pictures leave the item's picture list empty.
    QVERIFY(static_cast<CDataFile::SDTImageList*>(added->values[pictures])->images.isEmpty());
}

void tst_Items::keysWithNothingOpenChangeNothing()
{
    // No collection is opened here, so the fixture holds an empty document.
    DocumentFixture f;
    FormAnswer answer(true);
    // Delete and Alt+A go to the collector window, alongside the add, delete and copy slots called
    // directly below.
    QTest::keyClick(f.collector, Qt::Key_Delete);
    QTest::keyPress(f.collector, Qt::Key_Alt);
    QTest::keyPress(f.collector, Qt::Key_A);
    QTest::keyRelease(f.collector, Qt::Key_A);
    QTest::keyRelease(f.collector, Qt::Key_Alt);
    f.collector->OnAddItemNoWeb();
    f.collector->OnDelItem();
    f.collector->OnCopyItem();
    // No form, no box and no items: every path is a no-op without an open collection.
    QCOMPARE(answer.shown, 0);
    QVERIFY(answer.boxes.seen.isEmpty());
    QVERIFY(f.file()->doc.items.isEmpty());
}

void tst_Items::deleteRemembersSkipAskAndSelectsNewLastRow()
{
    // Deleting with the confirmation box: its "Do not ask me again" choice is kept in the
    // collection's options and survives save and reopen.
    DocumentFixture f;
    openWithItems(f, 4);
    CCollector* c = f.collector;
    DocBoxes boxes;
    // "Yes" is queued as an answer for DocBoxes; the exec hook set below answers the confirmation
    // dialog itself.
    boxes.answers << QStringLiteral("Yes");
    // Tick "Do not ask me again" before answering.
    boxes.otherDialog = nullptr;
    // Replaces the exec hook directly: ticks the dialog's check box, clicks the button labelled
    // Yes, and records the dialog's title.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (QCheckBox* box = dialog->findChild<QCheckBox*>())
            box->setChecked(true);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Yes")) {
                b->click();
                break;
            }
        // Only the title is recorded, so the count below says how many dialogs were shown.
        boxes.seen.append({dialog->windowTitle(), QString()});
        return 0;
    };
    // The last grid row is deleted, so the selection has to move up.
    const int lastRow = c->listWidget->grid->model()->rowCount() - 1;
    selectRows(f, {lastRow});
    c->OnDelItem();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(f.file()->doc.items.size(), 3);
    QCOMPARE(f.file()->doc.options.value(QStringLiteral("askDeleteItemDB")), QStringLiteral("skip_ask"));
    // After deleting the last row the current row is the new last row, one above.
    QCOMPARE(c->listWidget->grid->currentIndex().row(), lastRow - 1);
    QVERIFY(f.file()->local.modified);

    // The answer is kept in the collection: after save and reload nothing is asked.
    QVERIFY(c->saveDocument(false));
    // Reopened from the saved file, as openWithItems does, so the kept option is read back from
    // disk.
    const QString path = f.path();
    f.file()->clearDoc();
    f.file()->docFolder = QFileInfo(path).absolutePath();
    f.file()->fileName = QFileInfo(path).fileName();
    c->OnOpenDoc(true);
    boxes.seen.clear();
    // Two rows deleted with no dialog leave one of the three remaining items.
    selectRows(f, {0, 1});
    c->OnDelItem();
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(f.file()->doc.items.size(), 1);
}

void tst_Items::deleteAllShowsWelcome()
{
    DocumentFixture f;
    openWithItems(f, 3);
    // The confirmation is switched off through the same option the dialog writes.
    f.file()->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
    selectRows(f, {0, 1, 2});
    f.collector->OnDelItem();
    QVERIFY(f.file()->doc.items.isEmpty());
    // Deleting every item leaves the grid with no rows.
    QCOMPARE(f.collector->listWidget->grid->model()->rowCount(), 0);
}

void tst_Items::copyAppendsMarkedCopiesAndSelectsFirst()
{
    DocumentFixture f;
    openWithItems(f, 3);
    // Grid rows are looked up by title, since grid order need not match positions.
    const int row0 = rowOfTitle(f, QStringLiteral("Item 0"));
    const int row2 = rowOfTitle(f, QStringLiteral("Item 2"));
    // Rows are given in ascending order.
    selectRows(f, {qMin(row0, row2), qMax(row0, row2)});
    f.collector->OnCopyItem();
    QCOMPARE(f.file()->doc.items.size(), 5);
    // Copies are appended after the three originals, at positions 3 and 4.
    QStringList copies{titleOf(f.file(), 3), titleOf(f.file(), 4)};
    // Sorted so the check does not depend on which copy is appended first.
    copies.sort();
    QCOMPARE(copies, (QStringList{QStringLiteral("Item 0 (Copy)"), QStringLiteral("Item 2 (Copy)")}));
    QSet<qint64> ids;
    for (CDataFile::slinedata* item : qAsConst(f.file()->doc.items))
        ids.insert(item->staticId);
    // Copies get ids of their own: five distinct ids, none of them zero.
    QCOMPARE(ids.size(), 5);
    QVERIFY(!ids.contains(0));
    // The copy at position 3 becomes the grid's current row.
    QCOMPARE(f.collector->listWidget->grid->currentIndex().row(), rowOfTitle(f, titleOf(f.file(), 3)));
}

void tst_Items::editRedrawsAndMarksModified()
{
    DocumentFixture f;
    openWithItems(f, 2);
    CCollector* c = f.collector;
    // "Item 1" is at position 1; its grid row may differ.
    const int row = rowOfTitle(f, QStringLiteral("Item 1"));
    selectRows(f, {row});
    FormAnswer answer(true, QStringLiteral("Renamed"));
    c->OnEditItem();
    QCOMPARE(answer.shown, 1);
    // Ok writes the typed title into the item, marks the collection modified and ends autosave
    // suspension.
    QCOMPARE(titleOf(f.file(), 1), QStringLiteral("Renamed"));
    QVERIFY(f.file()->local.modified);
    QVERIFY(!c->autosaveSuspended);

    // A second edit answered with Cancel: the title typed into the form is not stored.
    FormAnswer cancelled(false, QStringLiteral("Never stored"));
    c->OnEditItem();
    QCOMPARE(titleOf(f.file(), 1), QStringLiteral("Renamed"));
}

void tst_Items::massEditShowsSharedValues_data()
{
    // Each row gives a field id, one value per item, and the value the mass-edit form should hold
    // for that field.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QVariant>("shown");
    // NaN never equals itself, so two NaN prices count as different.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Differing dates show a fixed packed value, given here as a plain integer, different from
    // both inputs.
    QTest::newRow("dates differ") << QByteArray("date")
        << QVariantList{packedDate(2001, 2, 3), packedDate(2001, 2, 3), packedDate(2005, 1, 1)}
        << QVariant(131072257);
    QTest::newRow("dates equal") << QByteArray("date")
        << QVariantList{packedDate(2001, 2, 3), packedDate(2001, 2, 3)} << QVariant(packedDate(2001, 2, 3));
    // Numbers that differ show 0.0 on the form.
    QTest::newRow("numbers differ") << QByteArray("price") << QVariantList{5.0, 6.0, 0.0} << QVariant(0.0);
    QTest::newRow("NaN is never equal") << QByteArray("price") << QVariantList{nan, nan} << QVariant(0.0);
    QTest::newRow("ratings equal") << QByteArray("rating") << QVariantList{4, 4} << QVariant(4);
    // Ratings that differ show 1, not 0.
    QTest::newRow("ratings differ") << QByteArray("rating") << QVariantList{4, 2} << QVariant(1);
    QTest::newRow("integers differ") << QByteArray("quantity") << QVariantList{3, 3, 7} << QVariant(0);
    QTest::newRow("texts equal") << QByteArray("title") << QVariantList{"Gold", "Gold"} << QVariant("Gold");
    // Text comparison is case-sensitive: "Gold" and "gold" differ and the form shows an empty
    // string.
    QTest::newRow("case counts") << QByteArray("title") << QVariantList{"Gold", "gold"} << QVariant("");
    QTest::newRow("tags equal") << QByteArray("type")
        << QVariantList{QVariantList{1, 2}, QVariantList{1, 2}} << QVariant(QVariantList{1, 2});
    // Tag sets are compared in order: the same ids in another order count as different and show no
    // tags.
    QTest::newRow("tags in another order") << QByteArray("type")
        << QVariantList{QVariantList{1, 2}, QVariantList{2, 1}} << QVariant(QVariantList{});
}

void tst_Items::massEditShowsSharedValues()
{
    QFETCH(QByteArray, field);
    QFETCH(QVariantList, values);
    QFETCH(QVariant, shown);
    DocumentFixture f;
    // Uses the Coins type, which has the date, price, rating, quantity and tags fields, with one
    // item per value.
    openWithItems(f, values.size(), kCoins);
    CDataFile* df = f.file();
    QList<int> rows;
    // Item i gets value i and every row is selected, so the mass form covers all of them.
    for (int i = 0; i < values.size(); ++i) {
        setValue(df, i, field.constData(), values.at(i));
        rows << i;
    }
    selectRows(f, rows);
    QVariant seen;
    bool massForm = false;
    // The form is cancelled; the callback reads the value the form's working item holds for the
    // field.
    FormAnswer answer(false, QString(), [&]() {
        CEntryDlg* form = f.collector->entryDialog()->entryDlg;
        massForm = form->massEditMode;
        // In mass-edit mode currentItem is a working line holding values shared by the selected
        // items, not one of the items themselves.
        seen = valueOf(df, form->currentItem, field.constData());
    });
    f.collector->OnEditItems();
    QCOMPARE(answer.shown, 1);
    QVERIFY(massForm);
    // After the cancel each item must still hold what was written; a value unequal to itself, such
    // as NaN, is left out of that check because it could never compare equal.
    QCOMPARE(seen, shown);
    // Cancelled: every item as it was.
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i) == values.at(i))
            QCOMPARE(valueOf(df, df->doc.items[i], field.constData()), values.at(i));
    // Autosave is re-armed after a cancelled mass edit too.
    QVERIFY(!f.collector->autosaveSuspended);
}

void tst_Items::massEditWritesOnlyChangedFields()
{
    DocumentFixture f;
    openWithItems(f, 3, kCoins);
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    // Pictures and thumbnail get per-item values, so any write from the form to these fields would
    // show.
    const int images = fieldOf(df, "images");
    const int thumb = fieldOf(df, "thumb");
    // Item i gets price 10*(i+1), id "old i", one picture with id 100+i and thumbnail 200+i.
    for (int i = 0; i < 3; ++i) {
        setValue(df, i, "price", 10.0 * (i + 1));
        setValue(df, i, "id", QStringLiteral("old %1").arg(i));
        static_cast<CDataFile::SDTImageList*>(df->doc.items[i]->values[images])->images = {idNameImg{100 + i, QStringLiteral("p%1").arg(i)}};
        static_cast<CDataFile::SDTIcon*>(df->doc.items[i]->values[thumb])->iconId = 200 + i;
    }
    // Two of the three items; the third is left out.
    const int row0 = rowOfTitle(f, QStringLiteral("Item 0"));
    const int row2 = rowOfTitle(f, QStringLiteral("Item 2"));
    selectRows(f, {row0, row2});
    // Cleared so the check after Ok proves the edit itself marked the collection modified.
    df->local.modified.clear();
    // Only the id field is typed into, which marks it changed on the form; the other fields keep
    // what the form filled in.
    FormAnswer answer(true, QString(), [&]() { typeInto(c->entryDialog()->entryDlg, "id", QStringLiteral("SER-9")); });
    c->OnEditItems();
    QCOMPARE(answer.shown, 1);
    QVERIFY(df->local.modified);
    // Items 0 and 2 take the typed id, item 1 keeps "old 1", and title, price, pictures and
    // thumbnail stay per item on all three.
    for (int i = 0; i < 3; ++i) {
        CDataFile::slinedata* item = df->doc.items[i];
        QCOMPARE(valueOf(df, item, "id").toString(), i == 1 ? QStringLiteral("old 1") : QStringLiteral("SER-9"));
        QCOMPARE(valueOf(df, item, "title").toString(), QStringLiteral("Item %1").arg(i));
        QCOMPARE(valueOf(df, item, "price").toDouble(), 10.0 * (i + 1));
        const auto& pictures = static_cast<CDataFile::SDTImageList*>(item->values[images])->images;
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.first().id, 100 + i);
        QCOMPARE(static_cast<CDataFile::SDTIcon*>(item->values[thumb])->iconId, 200 + i);
    }
    // The edited rows stay selected.
    QCOMPARE(c->listWidget->grid->selectionModel()->selectedRows().size(), 2);
    // The form lets go of its working item after the edit.
    QVERIFY(c->entryDialog()->entryDlg->currentItem == nullptr);
}

// Edit-selected with one row opens the single-item form on that item; with no row it opens the
// mass form over nothing.
void tst_Items::editSelectedWithOneOrNoRow()
{
    DocumentFixture f;
    openWithItems(f, 2);
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    // Starts true so the check shows the single form really set it false.
    bool massForm = true;
    CDataFile::slinedata* shownItem = nullptr;
    FormAnswer one(true, QStringLiteral("Edited alone"), [&]() {
        massForm = c->entryDialog()->entryDlg->massEditMode;
        shownItem = c->entryDialog()->entryDlg->currentItem;
    });
    const int row = rowOfTitle(f, QStringLiteral("Item 1"));
    selectRows(f, {row});
    // The action's trigger runs the edit command for the selection.
    c->actItemEditSelected->trigger();
    QCOMPARE(one.shown, 1);
    QVERIFY(!massForm);
    // The form works on the item itself at position 1, not on a copy.
    QCOMPARE(shownItem, df->doc.items[1]);
    QCOMPARE(titleOf(df, 1), QStringLiteral("Edited alone"));

    // No row: the mass form for no items, whose Ok changes nothing.
    c->listWidget->grid->selectionModel()->clearSelection();
    // lastChange of each item is recorded; unchanged timestamps show Ok wrote to no item.
    const QDateTime before0 = df->doc.items[0]->lastChange;
    const QDateTime before1 = df->doc.items[1]->lastChange;
    FormAnswer none(true, QString(), [&]() {
        massForm = c->entryDialog()->entryDlg->massEditMode;
        typeInto(c->entryDialog()->entryDlg, "title", QStringLiteral("Nobody"));
    });
    c->OnEditItems();
    QCOMPARE(none.shown, 1);
    QVERIFY(massForm);
    QCOMPARE(titleOf(df, 0), QStringLiteral("Item 0"));
    QCOMPARE(titleOf(df, 1), QStringLiteral("Edited alone"));
    // Typing "Nobody" and pressing Ok changes no title and no timestamp.
    QCOMPARE(df->doc.items[0]->lastChange, before0);
    QCOMPARE(df->doc.items[1]->lastChange, before1);
}

// Fast edit needs the window on screen: the form is shown in the preview pane.
void tst_Items::fastEditStoresPreviousItem()
{
    DocumentFixture f;
    // The window is shown before the collection opens, so the preview pane can embed the form.
    f.top->show();
    openWithItems(f, 3);
    CCollector* c = f.collector;
    CDataFile* df = f.file();

    // Without a selection the pane shows an empty fast-edit area.
    c->listWidget->grid->selectionModel()->clearSelection();
    // Refreshes button states for the empty selection before entering fast edit.
    c->updateControlStatus(false);
    // Fast edit turns on with no selection; the pane is in fast-edit mode, no form is embedded,
    // and the button shows checked.
    c->OnFastEdit();
    QVERIFY(c->itemPreview->isFastEditActive());
    QVERIFY(!c->itemPreview->fastEditWidget);
    QVERIFY(c->btnFastEdit->isChecked());

    selectRows(f, {rowOfTitle(f, QStringLiteral("Item 0"))});
    QVERIFY(c->btnFastEdit->isEnabled());
    // With a row selected the button embeds the entry form into the pane's fastEditLabel, hiding
    // Ok and Previous.
    c->btnFastEdit->click();
    CEntryDlg* form = c->entryDialog()->entryDlg;
    QCOMPARE(c->itemPreview->fastEditWidget, static_cast<QWidget*>(form));
    QCOMPARE(form->parentWidget(), static_cast<QWidget*>(c->itemPreview->fastEditLabel));
    QVERIFY(form->okButton->isHidden());
    QVERIFY(form->prevButton->isHidden());
    QCOMPARE(form->currentItem, df->doc.items[0]);
    // Autosave stays suspended while the embedded form is shown.
    QVERIFY(c->autosaveSuspended);
    // Re-arming does nothing while the form is shown.
    c->startTmr();
    QVERIFY(c->autosaveSuspended);

    // Another row: the form's text reaches the item edited before, and the form moves on.
    qobject_cast<QLineEdit*>(editorOf(form, "title"))->setText(QStringLiteral("Typed fast"));
    // Changing the selection commits the form's text to item 0 and rebinds the form to item 2; the
    // grid then shows the new title.
    selectRows(f, {rowOfTitle(f, QStringLiteral("Item 2"))});
    QCOMPARE(titleOf(df, 0), QStringLiteral("Typed fast"));
    QCOMPARE(form->currentItem, df->doc.items[2]);
    QVERIFY(rowOfTitle(f, QStringLiteral("Typed fast")) >= 0);

    // Saving while the form is shown writes what it holds.
    qobject_cast<QLineEdit*>(editorOf(form, "title"))->setText(QStringLiteral("Typed before saving"));
    // Saving commits the form first, stores it, clears the modified flag and stays in fast edit.
    c->OnSaveDoc();
    QCOMPARE(titleOf(df, 2), QStringLiteral("Typed before saving"));
    QVERIFY(!c->localRes->modified);
    QVERIFY(c->itemPreview->isFastEditActive());

    // Back to the card: what the form shows is kept and autosave runs again.
    qobject_cast<QLineEdit*>(editorOf(form, "title"))->setText(QStringLiteral("Kept on leaving"));
    // Leaving for the card commits the form once more and re-arms autosave.
    c->OnDetails();
    QVERIFY(!c->itemPreview->isFastEditActive());
    QCOMPARE(titleOf(df, 2), QStringLiteral("Kept on leaving"));
    QVERIFY(!c->autosaveSuspended);
}

void tst_Items::copyTakesThePicturesOfTheFastEditForm_data()
{
    QTest::addColumn<bool>("asTemplate");
    QTest::newRow("Save as") << false;
    QTest::newRow("Save Template") << true;
}

void tst_Items::copyTakesThePicturesOfTheFastEditForm()
{
    QFETCH(bool, asTemplate);
    // A picture of 64 x 48 is stored at once, one of 160 x 120 beside the window.
    CStorage::setBesideWindowPixels(5000);
    // The scope guard puts the limit back to 16,000,000 pixels when the test returns, whether it
    // passes or fails; 64x48 = 3072 pixels fits under 5000, 160x120 = 19200 does not.
    const auto restore = qScopeGuard([] { CStorage::setBesideWindowPixels(16LL * 1000 * 1000); });
    DocumentFixture f;
    f.top->show();
    openWithItems(f, 2);
    CCollector* c = f.collector;
    const QString sourcePath = f.path();
    const QString sourceImages = CDataFile::imagesFolderOf(sourcePath);
    const QByteArray sourceBytes = DocumentFixture::bytes(sourcePath);
    selectRows(f, {rowOfTitle(f, QStringLiteral("Item 1"))});
    // Fast edit on "Item 1" gives the embedded form with its picture manager.
    c->OnFastEdit();
    CEntryDlg* form = c->entryDialog()->entryDlg;
    CImageManager* images = form->mainImageList;
    QVERIFY(images);
    // Pictures are added in this order, and the loop at the end expects the files in the same
    // order with these sizes.
    const QList<QSize> sizes {QSize(64, 48), QSize(160, 120)};
    for (const QSize& size : sizes) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        // Each picture is a flat JPEG saved under the fixture's camera folder and named by its
        // width.
        const QString path = f.folders.path(QStringLiteral("camera/%1.jpg").arg(size.width()));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(picture.save(path, "JPG"));
        QVERIFY(images->addImage(path));
    }
    // The larger picture is still being stored beside the window when the copy command starts.
    QVERIFY(images->isStoring());
    const QList<idNameImg> added = images->images;

    DocBoxes boxes;
    const QString place = f.folders.path(QStringLiteral("copies"));
    QDir().mkpath(place);
    // Answers the save-file dialog with a folder named Copy1; the copy is written as Copy1.zr
    // inside it.
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return place + QStringLiteral("/Copy1");
    };
    // Save as or Save Template, per the data row; no message box may appear.
    c->OnSaveCopy(asTemplate);
    QCOMPARE(boxes.texts(), QStringList());
    const QString copyPath = place + QStringLiteral("/Copy1/Copy1.zr");
    QVERIFY(QFileInfo(copyPath).isFile());
    // The collection it was copied from stays on disk as it was last saved.
    QCOMPARE(DocumentFixture::bytes(sourcePath), sourceBytes);
    if (asTemplate) {
        // A template copy carries no picture files.
        QCOMPARE(QDir(CDataFile::imagesFolderOf(copyPath)).entryList(QDir::Files), QStringList());
        // The open collection's item holds both pictures; its next save keeps them.
        QCOMPARE(f.path(), sourcePath);
        QVERIFY(c->saveDocument(false));
    }
    // Opened from its file, the collection names both pictures and its folder holds them.
    const QString opened = asTemplate ? sourcePath : copyPath;
    // Save as switches the window to the copy; a template leaves the source open.
    QCOMPARE(f.path(), opened);
    // Leaves fast edit before the reopen so the form no longer holds the item.
    c->OnDetails();
    f.file()->clearDoc();
    f.file()->docFolder = QFileInfo(opened).absolutePath();
    f.file()->fileName = QFileInfo(opened).fileName();
    c->OnOpenDoc(true);
    QCOMPARE(f.file()->doc.items.size(), 2);
    // The first image-list field is the one the pictures were added to.
    const int field = f.file()->indexByFieldType(CDataFile::ET_IMAGELIST);
    CDataFile::slinedata* item = f.file()->doc.items.at(1);
    QCOMPARE(titleOf(f.file(), 1), QStringLiteral("Item 1"));
    const QList<idNameImg> named = static_cast<CDataFile::SDTImageList*>(item->values[field])->images;
    QCOMPARE(named, added);
    // Each named picture's file sits in the reopened collection's images folder and loads at the
    // size it was added with.
    for (int i = 0; i < named.size(); ++i) {
        const QString file = CDataFile::imagesFolderOf(opened) + QLatin1Char('/')
            + QFileInfo(c->storage->getNamebyID(named.at(i).id, false)).fileName();
        QImage picture;
        QVERIFY2(picture.load(file), qPrintable(file));
        QCOMPARE(picture.size(), sizes.at(i));
    }
}

void tst_Items::restyleEmbedsNewFastEditForm_data()
{
    QTest::addColumn<bool>("preferences");
    QTest::newRow("theme") << false;
    QTest::newRow("preferences") << true;
}

void tst_Items::restyleEmbedsNewFastEditForm()
{
    QFETCH(bool, preferences);
    DocumentFixture f;
    f.top->show();
    openWithItems(f, 2);
    CCollector* c = f.collector;
    selectRows(f, {rowOfTitle(f, QStringLiteral("Item 1"))});
    c->OnFastEdit();
    qobject_cast<QLineEdit*>(editorOf(c->entryDialog()->entryDlg, "title"))->setText(QStringLiteral("Before restyle"));
    const QPointer<CEntryDlgWin> old = c->entryDialog();
    DocBoxes boxes;
    // Either path rebuilds the entry form: preferences or picking the second style action.
    if (preferences) {
        c->OnPreferences();
    } else {
        // The checked action is applied by the style-change slot called below.
        c->styleActions.at(1)->setChecked(true);
        c->OnStyleChange();
    }
    // The old form is destroyed, which the QPointer shows by becoming null.
    QVERIFY(old.isNull());
    QVERIFY(c->itemPreview->isFastEditActive());
    // A new form is embedded, still on item 1; the text typed before restyle has reached the item
    // and autosave stays suspended.
    QCOMPARE(c->itemPreview->fastEditWidget, static_cast<QWidget*>(c->builtEntryDialog()->entryDlg));
    QCOMPARE(c->builtEntryDialog()->entryDlg->currentItem, f.file()->doc.items[1]);
    QCOMPARE(titleOf(f.file(), 1), QStringLiteral("Before restyle"));
    QVERIFY(c->autosaveSuspended);
}

void tst_Items::deleteKeepsThumbnailsOfOthers()
{
    DocumentFixture f;
    openWithItems(f, 5);
    CCollector* c = f.collector;
    CStorage* store = c->storage;
    // Thumbnail names are keyed by item position; each gets a name tied to its item's title.
    store->thumbNames.clear();
    for (int i = 0; i < 5; ++i)
        store->thumbNames.insert(i, QStringLiteral("thumb of item %1").arg(i));
    // Deletes without a confirmation box.
    f.file()->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
    selectRows(f, {rowOfTitle(f, QStringLiteral("Item 1")), rowOfTitle(f, QStringLiteral("Item 3"))});
    c->OnDelItem();
    QCOMPARE(f.file()->doc.items.size(), 3);
    // Positions 1 and 3 are gone, so positions 0..2 now hold items 0, 2 and 4, and the names must
    // have moved with them: position 1 holds "Item 2" and its name "thumb of item 2".
    for (int position = 0; position < 3; ++position) {
        const QString title = titleOf(f.file(), position);
        QCOMPARE(store->thumbNames.value(position), QStringLiteral("thumb of ") + title.toLower());
    }
}

void tst_Items::categoryPaneReachesItemCommands()
{
    DocumentFixture f;
    f.top->show();
    openWithItems(f, 2);
    CCollector* c = f.collector;
    // A right click in the tree opens the item menu only while the grid has a selection.
    c->listWidget->grid->selectionModel()->clearSelection();
    // The tree's context-menu signal is raised directly at (5,5); with no grid selection the item
    // menu stays hidden.
    emit c->categoryList->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!c->itemMenu->isVisible());
    selectRows(f, {rowOfTitle(f, QStringLiteral("Item 1"))});
    emit c->categoryList->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(c->itemMenu->isVisible());
    // Hidden so the popup does not stay open into the next step.
    c->itemMenu->hide();
    // A double click in the tree edits the grid's current item.
    FormAnswer answer(true, QStringLiteral("From the tree"));
    // The tree's double-click signal opens the edit form on the grid's current item, which gets
    // the typed title.
    emit c->categoryList->signalItemDoubleClicked();
    QCOMPARE(answer.shown, 1);
    QCOMPARE(titleOf(f.file(), 1), QStringLiteral("From the tree"));
}

void tst_Items::cardStatisticsAndWebAddStopTheCamera_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Item Details") << "Item Details";
    QTest::newRow("Statistic") << "Statistic";
    QTest::newRow("Add (Web)") << "Add (Web)";
}

void tst_Items::cardStatisticsAndWebAddStopTheCamera()
{
    QFETCH(QString, command);
    // The collector owns the fake camera once installed; `camera` keeps a plain pointer for
    // pushing frames and reading counts.
    auto* camera = new EditorFixture::FakeCamera;
    CCamBackend::install(std::unique_ptr<CCamBackend>(camera));
    // Declared before the window, so the panels are gone when the back end goes.
    struct Uninstall {
        ~Uninstall() { CCamBackend::install(nullptr); }
    } uninstall;
    // The form's camera panel is started and fed three red frames before the command.
    DocumentFixture f;
    openWithItems(f, 1);
    CCollector* c = f.collector;
    QVERIFY(c->entryDialog());
    CCamWidget* panel = c->entryDialog()->entryDlg->camWidget;
    QVERIFY(panel);
    panel->OnStartCam();
    QImage red(32, 24, QImage::Format_RGB32);
    red.fill(Qt::red);
    camera->push({red, red, red});
    // Lets the panel receive the pushed frames before its state is read.
    QCoreApplication::processEvents();
    QVERIFY(panel->cameraOn);
    QCOMPARE(panel->currentImage.pixelColor(1, 1), QColor(Qt::red));

    // The add-from-web window opens only after the camera went off; closing it adds nothing.
    QStringList windows;
    // Records each dialog's class and whether the camera was on when it opened.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        windows << QString::fromLatin1(dialog->metaObject()->className()) + (panel->cameraOn ? " on" : " off");
        return 0;
    };
    if (command == QLatin1String("Item Details"))
        c->OnDetails();
    else if (command == QLatin1String("Statistic"))
        c->OnStat();
    else
        c->OnAddItemWeb();
    // Only Add (Web) opens a dialog, and by then the camera is already off.
    QCOMPARE(windows, command == QLatin1String("Add (Web)") ? QStringList{"CAddDlgWin off"} : QStringList());
    QVERIFY(!panel->cameraOn);
    // The camera is closed exactly once, and the panel's picture goes back to white.
    QCOMPARE(camera->closed, 1);
    QCOMPARE(panel->currentImage.pixelColor(1, 1), QColor(Qt::white));
}

void tst_Items::formFollowsTheOpenedCollection_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("add") << QStringLiteral("add");
    QTest::newRow("edit") << QStringLiteral("edit");
    QTest::newRow("fast edit") << QStringLiteral("fast edit");
}

// A collection of another structure opened over one whose form was in use: the form shown next is
// the new collection's. Outside fast edit the open builds none.
void tst_Items::formFollowsTheOpenedCollection()
{
    QFETCH(QString, command);
    // Only fast edit needs the window on screen.
    const bool fastEdit = command == QLatin1String("fast edit");
    DocumentFixture f;
    if (fastEdit)
        f.top->show();
    openWithItems(f, 2);
    CCollector* c = f.collector;
    selectRows(f, {rowOfTitle(f, QStringLiteral("Item 1"))});
    if (fastEdit)
        c->OnFastEdit();
    // The QPointer shows later whether the reopen destroyed the first form.
    const QPointer<CEntryDlgWin> first = c->entryDialog();
    QVERIFY(first);
    const QStringList firstLayout = layoutOf(first->entryDlg);

    // Opens a Coins collection of three items over the first one, through the same save and reopen
    // path.
    openWithItems(f, 3, kCoins);
    CDataFile* df = f.file();
    QCOMPARE(df->doc.items.size(), 3);
    // A form built afresh for the new collection has another layout than the first, and the first
    // form is gone.
    const QStringList secondLayout = freshLayout(f);
    QVERIFY(secondLayout != firstLayout);
    QVERIFY(first.isNull());

    const int row = rowOfTitle(f, QStringLiteral("Item 2"));
    // "Item 2" exists only in the new collection.
    if (fastEdit) {
        // The open shows the card again; fast edit chosen anew edits this collection's item.
        QVERIFY(!c->itemPreview->isFastEditActive());
        selectRows(f, {row});
        c->btnFastEdit->click();
        QVERIFY(c->itemPreview->isFastEditActive());
        // builtEntryDialog returns the form only if one has been built.
        CEntryDlgWin* shown = c->builtEntryDialog();
        QVERIFY(shown);
        QCOMPARE(c->itemPreview->fastEditWidget, static_cast<QWidget*>(shown->entryDlg));
        QCOMPARE(layoutOf(shown->entryDlg), secondLayout);
        QCOMPARE(shown->entryDlg->currentItem, df->doc.items[2]);
        return;
    }
    // Outside fast edit the reopen builds no form; the next command builds it.
    QVERIFY(!c->builtEntryDialog());

    QStringList seen;
    CDataFile::slinedata* seenItem = nullptr;
    FormAnswer answer(true, QStringLiteral("Second"), [&]() {
        CEntryDlg* form = c->builtEntryDialog()->entryDlg;
        seen = layoutOf(form);
        seenItem = form->currentItem;
    });
    // Add appends a fourth item titled "Second"; edit retitles the item at position 2; both forms
    // show the new collection's layout.
    if (command == QLatin1String("add")) {
        c->OnAddItemNoWeb();
        QCOMPARE(df->doc.items.size(), 4);
        QCOMPARE(titleOf(df, 3), QStringLiteral("Second"));
    } else {
        selectRows(f, {row});
        c->OnEditItem();
        QCOMPARE(seenItem, df->doc.items[2]);
        QCOMPARE(titleOf(df, 2), QStringLiteral("Second"));
    }
    QCOMPARE(answer.shown, 1);
    QCOMPARE(seen, secondLayout);
}

// Creates the application object and runs every test function of tst_Items; the moc include
// compiles the meta-object code the Q_OBJECT class in this file needs.
QTEST_MAIN(tst_Items)
#include "tst_items.moc"
