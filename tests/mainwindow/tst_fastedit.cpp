// The fast-edit form in the preview pane, driven as a person drives it: what it holds reaches the
// file exactly when the person says so, the highlighted row is the item it shows, and commands that
// change items leave it showing what the item holds.
#include "documentfixture.h"
#include "heldstoring.h"

#include "cdropboxmanager.h"
#include "collector.h"
#include "csvtransferdlg.h"
#include "dbstructuredlg.h"
#include "datagrid.h"
#include "dbcreatormanager.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "imagemanager.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "parserfilewriter.h"
#include "storage.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using namespace ZRTest;

namespace {

// One item as the saved file holds it, read back by a collection object of its own.
struct SavedItem {
    QString title;
    double price = 0;
    int quantity = 0;
    QList<int> pictures;
    QDateTime lastChange;
};

// Loads the file at path into a fresh CDataFile of its own, so what comes back is what the bytes
// on disk hold and not what the open collection keeps in memory. If the file can't be opened or
// doesn't load with LOAD_OK, the list is empty. The casts assume title is a QString, price a
// double, quantity an int and images an image list, as in the "Coins" type Shown creates.
QList<SavedItem> savedItems(CAppSettings* settings, const QString& path)
{
    QList<SavedItem> items;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return items;
    QDataStream stream(&file);
    CDataFile reader(nullptr, settings, false);
    if (reader.load(stream, QFileInfo(path).absolutePath() + QLatin1Char('/'), QFileInfo(path).fileName(), nullptr)
        != CDataFile::LOAD_OK)
        return items;
    const int title = reader.indexByFieldID(QStringLiteral("title"));
    const int price = reader.indexByFieldID(QStringLiteral("price"));
    const int quantity = reader.indexByFieldID(QStringLiteral("quantity"));
    const int images = reader.indexByFieldID(QStringLiteral("images"));
    // Items come back in the file's own order, not in the sorted order of the grid.
    for (const CDataFile::slinedata* item : qAsConst(reader.doc.items)) {
        SavedItem saved;
        saved.title = *static_cast<const QString*>(item->values.at(title));
        saved.price = *static_cast<const double*>(item->values.at(price));
        saved.quantity = *static_cast<const int*>(item->values.at(quantity));
        for (const idNameImg& image : static_cast<const CDataFile::SDTImageList*>(item->values.at(images))->images)
            saved.pictures << image.id;
        saved.lastChange = item->lastChange;
        items << saved;
    }
    return items;
}

// Returns the first saved item with this title. If none has it, a default SavedItem comes back,
// with an empty title and zero price and quantity, so a comparison against an expected value fails
// visibly.
SavedItem savedItem(CAppSettings* settings, const QString& path, const QString& title)
{
    for (const SavedItem& item : savedItems(settings, path))
        if (item.title == title)
            return item;
    return SavedItem();
}

QStringList savedTitles(CAppSettings* settings, const QString& path)
{
    QStringList titles;
    for (const SavedItem& item : savedItems(settings, path))
        titles << item.title;
    return titles;
}

// Finds the form's entry for the field with this id and returns that entry's second widget. It
// returns nullptr if no entry matches or the entry holds fewer than two widgets.
QWidget* editorOf(CEntryDlg* form, const char* id)
{
    const int field = form->collection->indexByFieldID(QString::fromLatin1(id));
    for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
        if (entry.fieldIndex == field)
            return entry.widgets.value(1);
    return nullptr;
}

// Null when the field's editor is not a QLineEdit, which typeInto then reports as a failed check.
QLineEdit* lineOf(CEntryDlg* form, const char* id)
{
    return qobject_cast<QLineEdit*>(editorOf(form, id));
}

// Replaces what a line shows by typing, key by key.
void typeInto(QLineEdit* line, const QString& text)
{
    // A failed QVERIFY here returns from this helper only; the calling test goes on.
    QVERIFY(line);
    // Selecting all and deleting first makes the result exactly text, whatever the line showed
    // before. keyClicks then sends each character as a key event, so the line reacts as it does to
    // real typing.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// Reads the title from the collection's values, not from the form, so a title that is typed but
// not yet taken in doesn't show here. A null item gives an empty string.
QString titleOf(CDataFile* df, const CDataFile::slinedata* item)
{
    return item ? *static_cast<const QString*>(item->values.at(df->indexByFieldID(QStringLiteral("title")))) : QString();
}

// Linear search that returns the first item with this title, or nullptr.
CDataFile::slinedata* itemTitled(CDataFile* df, const QString& title)
{
    for (CDataFile::slinedata* item : qAsConst(df->doc.items))
        if (titleOf(df, item) == title)
            return item;
    return nullptr;
}

// Maps a grid row to its item through the item id stored under ItemIdRole and the file's getIndex.
// Rows out of range, including -1, and ids that getIndex doesn't find both give an empty string.
QString titleOfRow(CCollector* c, int row)
{
    QAbstractItemModel* model = c->listWidget->grid->model();
    if (row < 0 || row >= model->rowCount())
        return QString();
    const int position = c->dataFile->getIndex(model->index(row, 0).data(ItemIdRole).toInt());
    return position >= 0 ? titleOf(c->dataFile, c->dataFile->doc.items.at(position)) : QString();
}

// The first row whose item has this title, in the grid's current sort, or -1 if none has it.
int rowOfTitle(CCollector* c, const QString& title)
{
    for (int row = 0; row < c->listWidget->grid->model()->rowCount(); ++row)
        if (titleOfRow(c, row) == title)
            return row;
    return -1;
}

// The rows are sorted before their titles are read, so the list follows the grid's order and not
// the order in which the rows were selected.
QStringList selectedTitles(CCollector* c)
{
    QStringList titles;
    QList<int> rows;
    for (const QModelIndex& cell : c->listWidget->grid->selectionModel()->selectedRows(0))
        rows << cell.row();
    std::sort(rows.begin(), rows.end());
    for (int row : qAsConst(rows))
        titles << titleOfRow(c, row);
    return titles;
}

// A click on a row of the grid, where the person sees it.
void clickRow(CCollector* c, int row)
{
    // The click lands on the centre of column 0 in viewport coordinates. This only reaches the row
    // while the row is scrolled into view.
    CDataGrid* grid = c->listWidget->grid;
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

bool rowInView(CCollector* c, int row)
{
    CDataGrid* grid = c->listWidget->grid;
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // A row counts as in view only when the centre of its first cell lies inside the viewport. The
    // row >= 0 test keeps -1 from passing.
    return row >= 0 && grid->viewport()->rect().contains(cell.center());
}

QString writePhoto(const QString& path, const QSize& size, const QColor& colour)
{
    // A solid-colour RGB32 image is saved as JPG after its folder is made. On failure the empty
    // string comes back, so the addImage call that receives it fails its check.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return picture.save(path, "JPG") ? path : QString();
}

QStringList filesIn(const QString& folder)
{
    // Only files, sorted by name, so two listings of the same folder compare equal.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A saved collection of items titled as given, shown sorted by title, opened as a person opens it.
struct Shown {
    // The fixture owns the window and the collection. c and df point into it and are valid only
    // while this Shown lives.
    DocumentFixture f;
    CCollector* c = nullptr;
    CDataFile* df = nullptr;

    explicit Shown(const QStringList& titles)
    {
        // The window is sized and shown so that the grid has real geometry for clickRow and
        // rowInView.
        f.top->resize(1400, 900);
        f.top->show();
        c = f.collector;
        // The "Coins" type: a title, pictures, a quantity and a price among its fields.
        f.create(titles.size(), QStringLiteral("Coins"), 22);
        // The items are written straight into the file's values: item i gets titles[i], price
        // 821.12 + i and quantity 1024 + i. The first item therefore has price 821.12 and quantity
        // 1024.
        df = f.file();
        const int title = df->indexByFieldID(QStringLiteral("title"));
        const int price = df->indexByFieldID(QStringLiteral("price"));
        const int quantity = df->indexByFieldID(QStringLiteral("quantity"));
        for (int i = 0; i < titles.size(); ++i) {
            *static_cast<QString*>(df->doc.items[i]->values[title]) = titles.at(i);
            *static_cast<double*>(df->doc.items[i]->values[price]) = 821.12 + i;
            *static_cast<int*>(df->doc.items[i]->values[quantity]) = 1024 + i;
        }
        // Saving and reopening builds the grid from the file, so the tests start from a collection
        // as it is opened.
        f.saveAndReopen();
        QAbstractItemModel* model = c->listWidget->grid->model();
        // Sorts by the column whose header carries the title field's index under Qt::UserRole. If
        // no column does, the grid keeps its order.
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal, Qt::UserRole).toInt() == title)
                c->listWidget->grid->sortByColumn(column, Qt::AscendingOrder);
    }

    QString path() const { return f.path(); }
    CAppSettings* settings() const { return c->appSettings; }
    CEntryDlg* form() const { return c->entryDialog()->entryDlg; }

    // Fast edit on the item titled so, opened from its row.
    void fastEdit(const QString& title)
    {
        // Clicks the item's row first, then presses the fast-edit button only if fast edit isn't
        // already on. This way a call made while the form is open leaves it open.
        clickRow(c, rowOfTitle(c, title));
        if (!c->itemPreview->isFastEditActive())
            c->btnFastEdit->click();
    }

    void save()
    {
        // finishRunningSave is called after the trigger, before any check reads the saved file
        // back.
        c->actSave->trigger();
        c->finishRunningSave();
    }
};

} // namespace

class tst_FastEdit : public QObject
{
    Q_OBJECT
private slots:
    // Clears the CModalSeam hooks after every data row, so dialog answers set by one row don't
    // carry into the next.
    void cleanup() { CModalSeam::resetHooks(); }

    void editTypedAfterASaveIsOfferedForSaving_data();
    void editTypedAfterASaveIsOfferedForSaving();
    void everyCommandTakesInTheForm_data();
    void everyCommandTakesInTheForm();
    void untouchedFormChangesNothing_data();
    void untouchedFormChangesNothing();
    void clickedRowIsTheItemTheFormShows();
    void takenInItemStaysSelectedAndInView();
    void calculateKeepsItsResultForTheShownItem_data();
    void calculateKeepsItsResultForTheShownItem();
    void leavingFastEditShowsTheStoredItem();
};

// Seven commands, each run once answering Yes and once No to the save question: 14 rows.
void tst_FastEdit::editTypedAfterASaveIsOfferedForSaving_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("yes");
    const QStringList commands {"close button", "Exit", "Open", "New", "existing collection as template",
                                "online template", "handed-over file"};
    for (const QString& command : commands) {
        QTest::newRow(qPrintable(command + QStringLiteral(", Yes"))) << command << true;
        QTest::newRow(qPrintable(command + QStringLiteral(", No"))) << command << false;
    }
}

void tst_FastEdit::editTypedAfterASaveIsOfferedForSaving()
{
    QFETCH(QString, command);
    QFETCH(bool, yes);
    // A picture of 64 x 48 is stored at once, one of 160 x 120 beside the window.
    CStorage::setBesideWindowPixels(5000);
    // The scope guard puts the value back even when a check fails and returns early.
    const auto restore = qScopeGuard([] { CStorage::setBesideWindowPixels(16LL * 1000 * 1000); });
    // Beta is fast-edited and saved first. The changes made after this save must be the only thing
    // the closing question is about.
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    s.save();
    QVERIFY(!s.df->local.modified);
    const QString path = s.path();
    // The saved bytes and the list of picture files are kept so the No rows can show that nothing
    // on disk changed.
    const QByteArray savedBytes = DocumentFixture::bytes(path);
    const QString images = CDataFile::imagesFolderOf(path);
    const QStringList picturesBefore = filesIn(images);

    // What the person does after the save: a new title and three photos.
    HeldStoring held;
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Typed After Save"));
    CImageManager* list = s.form()->mainImageList;
    QVERIFY(list);
    const QString sources = s.f.folders.path(QStringLiteral("camera"));
    QVERIFY(list->addImage(writePhoto(sources + QStringLiteral("/small.jpg"), QSize(64, 48), Qt::darkCyan)));
    QVERIFY(list->addImage(writePhoto(sources + QStringLiteral("/large1.jpg"), QSize(160, 120), Qt::darkRed)));
    QVERIFY(list->addImage(writePhoto(sources + QStringLiteral("/large2.jpg"), QSize(160, 120), Qt::darkGreen)));
    QVERIFY(held.waitTaken(1));
    // The edit shows at once, as an edit in the entry dialog does.
    QVERIFY(s.df->local.modified);
    // With Yes, the held work is let go before the question, so answering it can finish storing
    // the pictures. With No, it stays held until after the question.
    if (yes)
        held.letGo();

    DocBoxes boxes;
    boxes.answers << (yes ? QStringLiteral("Yes") : QStringLiteral("No"));
    QStringList windows;
    // Records the class name of every other dialog, so each command can show that it reached its
    // own window after the question. For the creator manager it clicks the existing-collection
    // button first, which leads on to the template path.
    boxes.otherDialog = [&](QDialog* dialog) {
        windows << QString::fromLatin1(dialog->metaObject()->className());
        if (auto* chooser = qobject_cast<CDBCreatorManagerWin*>(dialog))
            chooser->creatorManager->existingButton->click();
        dialog->close();
        return 0;
    };
    // New collections are not made: the folder chooser is left without a folder.
    CModalSeam::hooks().folder = [](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        return QString();
    };
    // Open and the handed-over file both point back at the file already open.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };

    if (command == QLatin1String("close button")) {
        QCloseEvent close;
        // The close event must be accepted with either answer: No closes without saving, it
        // doesn't cancel.
        QApplication::sendEvent(s.f.top.get(), &close);
        QVERIFY(close.isAccepted());
    } else if (command == QLatin1String("Exit")) {
        c->actExit->trigger();
    } else if (command == QLatin1String("Open")) {
        c->actOpen->trigger();
        QCOMPARE(windows, QStringList{"COpenFileDlgWin"});
    } else if (command == QLatin1String("New")) {
        c->OnNewDoc(false);
    } else if (command == QLatin1String("existing collection as template")) {
        c->actNew->trigger();
        QCOMPARE(windows, QStringList{"CDBCreatorManagerWin"});
    } else if (command == QLatin1String("online template")) {
        c->OnLoadTemplate();
        QCOMPARE(windows, QStringList{"CLoadTemplateDlgWin"});
    } else {
        c->listenUPDParam(QUrl::fromLocalFile(path).toString());
    }
    // Exactly one message box in every row, and it is the save question. "ave changes" matches it
    // whatever case its first letter has.
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.contains(QStringLiteral("ave changes")), qPrintable(boxes.seen.first().text));

    // Whatever the store's thread still holds is let go; what it was told to drop leaves nothing.
    held.letGo();
    // finishStoring runs after letGo, so both answers are checked with nothing left in flight.
    c->storage->finishStoring();
    if (yes) {
        const SavedItem saved = savedItem(s.settings(), path, QStringLiteral("Typed After Save"));
        QCOMPARE(saved.title, QStringLiteral("Typed After Save"));
        // All three photos, the one stored at once and the two beside the window, reach the saved
        // item and the images folder.
        QCOMPARE(saved.pictures.size(), 3);
        QCOMPARE(filesIn(images).size(), picturesBefore.size() + 3);
    } else {
        // With No, the file is byte for byte the one saved earlier and the images folder gains no
        // file.
        QCOMPARE(DocumentFixture::bytes(path), savedBytes);
        QCOMPARE(filesIn(images), picturesBefore);
    }
}

namespace {

// A Dropbox engine that sends nothing anywhere.
class SilentEngine : public CDropBoxManager
{
public:
    using CDropBoxManager::CDropBoxManager;
    // Both overrides do nothing, so the Dropbox commands run their own steps without a connection.
    void init(CDataFile*) override {}
    void msterSyncCyrBD() override {}
};

} // namespace

void tst_FastEdit::everyCommandTakesInTheForm_data()
{
    // Save as and Save Template: tst_items' copyTakesThePicturesOfTheFastEditForm.
    QTest::addColumn<QString>("command");
    // Seventeen commands, one row each.
    for (const char* command : {"Report manager", "Item HTML", "Item PDF", "Print preview", "Export CSV",
                                "Export selected CSV", "Import CSV", "Backup now", "Manual backup", "Backup manager",
                                "Dropbox restore", "Dropbox send", "Colnect import", "DB Settings", "Refresh DB",
                                "Category manager", "Copy"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void tst_FastEdit::everyCommandTakesInTheForm()
{
    QFETCH(QString, command);
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    // The item number is taken before typing, so the item can be found again later whatever its
    // title and position have become.
    const int number = itemTitled(s.df, QStringLiteral("Beta"))->number;
    const QString typed = QStringLiteral("Typed Before The Command");
    typeInto(lineOf(s.form(), "title"), typed);
    const QString backups = s.f.folders.path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    // Backups go to a folder inside the fixture's folders.
    c->appSettings->backupFolder = backups;
    const QString csv = s.f.folders.path(QStringLiteral("export.csv"));
    // A parser file is written into the data folder before any command runs.
    QVERIFY(ParserFileWriter::fixtureParser(QUrl(QStringLiteral("http://127.0.0.1:1/")))
                .writeTo(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    // These are static hooks shared by every test. The guard restores them however this row ends.
    const auto keepRunner = CCollector::colnectWindowRunner;
    const auto keepFactory = CCollector::dropboxManagerFactory;
    const auto restore = qScopeGuard([&] {
        CCollector::colnectWindowRunner = keepRunner;
        CCollector::dropboxManagerFactory = keepFactory;
    });
    // The Colnect window is reported as closed at once, returning 0, and every Dropbox manager the
    // app creates is a SilentEngine.
    CCollector::colnectWindowRunner = [](CDataFile*, int, QWidget*) { return 0; };
    CCollector::dropboxManagerFactory = [](QObject* parent) { return new SilentEngine(parent); };

    // Each command is carried through where it writes something of the item, else left at its
    // first window: the take-in comes before either.
    DocBoxes boxes;
    // Only the Dropbox restore asks a question that has to be answered Yes to go on.
    if (command == QLatin1String("Dropbox restore"))
        boxes.answers << QStringLiteral("Yes");
    boxes.otherDialog = [&](QDialog* dialog) {
        // The CSV transfer dialog and the database structure dialog are confirmed with OnOk so
        // their commands go on to write. Every other dialog is only closed.
        if (auto* exporter = qobject_cast<CCSVTransferDlgWin*>(dialog))
            exporter->content->OnOk();
        else if (auto* settings = qobject_cast<CDBStructureDlgWin*>(dialog))
            settings->dlg->OnOk();
        dialog->close();
        return 0;
    };
    // Save dialogs get the CSV path. Open and folder choosers get an empty path, so the commands
    // that need them stop there.
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return csv; };
    CModalSeam::hooks().openFile = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    CModalSeam::hooks().folder = [](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        return QString();
    };

    const QHash<QString, std::function<void()>> run {
        {"Report manager", [c] { c->actReport->trigger(); }},
        {"Item HTML", [c] { c->actItemHtml->trigger(); }},
        {"Item PDF", [c] { c->actItemPdf->trigger(); }},
        {"Print preview", [c] { c->actItemPrint->trigger(); }},
        {"Export CSV", [c] { c->actExportAll->trigger(); }},
        {"Export selected CSV", [c] { c->actItemExportSel->trigger(); }},
        {"Import CSV", [c] { c->actImportCsv->trigger(); }},
        {"Backup now", [c] { c->actBackupNow->trigger(); }},
        {"Manual backup", [c] { c->manualBackupNow(); }},
        {"Backup manager", [c] { c->actBackupManager->trigger(); }},
        {"Dropbox restore", [c] { c->actImportDropbox->trigger(); }},
        {"Dropbox send", [c] { c->actSendDropbox->trigger(); }},
        {"Colnect import", [c] { c->actImportColnect->trigger(); }},
        {"DB Settings", [c] { c->actDbSettings->trigger(); }},
        {"Refresh DB", [c] { c->actRefreshDb->trigger(); }},
        {"Category manager", [c] { c->actCategoryManager->trigger(); }},
        {"Copy", [c] { c->actItemCopy->trigger(); }},
    };
    // Fails the row plainly if a data row names a command that has no entry here.
    QVERIFY(run.contains(command));
    run.value(command)();

    const int position = s.df->getIndex(number);
    QVERIFY(position >= 0);
    // Looked up by number, the item must hold the typed title whichever command ran.
    QCOMPARE(titleOf(s.df, s.df->doc.items.at(position)), typed);
    // Both export rows must have written the typed title into the CSV. On failure the file's
    // content is printed.
    if (command.startsWith(QLatin1String("Export")))
        QVERIFY2(DocumentFixture::bytes(csv).contains(typed.toUtf8()), DocumentFixture::bytes(csv).constData());
    // The copy comes last in the file, with " (Copy)" added to the typed title, so it was made
    // from the form's contents.
    if (command == QLatin1String("Copy"))
        QCOMPARE(titleOf(s.df, s.df->doc.items.constLast()), typed + QStringLiteral(" (Copy)"));
}

void tst_FastEdit::untouchedFormChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Report manager") << "Report manager";
    QTest::newRow("Export CSV") << "Export CSV";
    QTest::newRow("Backup now") << "Backup now";
}

// A form left exactly as it was saved must not count as an edit when a command takes it in.
void tst_FastEdit::untouchedFormChangesNothing()
{
    QFETCH(QString, command);
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    s.save();
    // Beta's lastChange after the save is kept to compare against after the command.
    const QDateTime changed = itemTitled(s.df, QStringLiteral("Beta"))->lastChange;
    const QString backups = s.f.folders.path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    c->appSettings->backupFolder = backups;

    DocBoxes boxes;
    boxes.otherDialog = [](QDialog* dialog) {
        dialog->close();
        return 0;
    };
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return s.f.folders.path(QStringLiteral("export.csv"));
    };
    if (command == QLatin1String("Report manager"))
        c->actReport->trigger();
    else if (command == QLatin1String("Export CSV"))
        c->actExportAll->trigger();
    else
        c->actBackupNow->trigger();

    // Neither the modified flag nor Beta's lastChange may change.
    QVERIFY(!s.df->local.modified);
    QCOMPARE(itemTitled(s.df, QStringLiteral("Beta"))->lastChange, changed);
}

void tst_FastEdit::clickedRowIsTheItemTheFormShows()
{
    // Sorted by title, the rows run A1, B2, C3, D4, E5, rows 0 to 4.
    Shown s({"A1 first", "B2 second", "C3 third", "D4 fourth", "E5 fifth"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("A1 first"));
    QCOMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("A1 first"));
    // Taken in, the first item sorts last and the rows after it move up by one.
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Z edited"));
    // rowOfTitle reads the stored titles, and "Z edited" is not stored yet, so C3 is still at row
    // 2. If the take-in moved the rows before the click were resolved, row 2 would hold D4 and the
    // form would show the wrong item.
    const int clicked = rowOfTitle(c, QStringLiteral("C3 third"));
    QCOMPARE(clicked, 2);
    clickRow(c, clicked);
    // The form takes the clicked item once the grid has selected it.
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("C3 third"));

    // The current row, the only selected row and the form must all be C3, and its row must be in
    // view.
    QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), QStringLiteral("C3 third"));
    QCOMPARE(selectedTitles(c), QStringList{"C3 third"});
    QCOMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("C3 third"));
    QVERIFY(rowInView(c, rowOfTitle(c, QStringLiteral("C3 third"))));

    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes");
    // Delete works on the selection, C3 after the click, and its question is answered Yes.
    c->actItemDelete->trigger();
    s.save();
    // Saved titles come in file order: A1 stays first under its new title, and C3 is the one
    // removed.
    QCOMPARE(savedTitles(s.settings(), s.path()),
             (QStringList{"Z edited", "B2 second", "D4 fourth", "E5 fifth"}));
}

void tst_FastEdit::takenInItemStaysSelectedAndInView()
{
    QStringList titles;
    // Sixty titles, "Item 00" to "Item 59", so the list is taller than the window.
    for (int i = 0; i < 60; ++i)
        titles << QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'));
    Shown s(titles);
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Item 01"));
    // Sorted after every other item, far below the rows in view.
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Zz taken in"));

    DocBoxes boxes;
    const QString place = s.f.folders.path(QStringLiteral("copies"));
    QDir().mkpath(place);
    // Save as writes a copy into the copies folder, and no message box may appear.
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return place + QStringLiteral("/Copy1");
    };
    c->actSaveAs->trigger();
    QCOMPARE(boxes.texts(), QStringList());

    const int row = rowOfTitle(c, QStringLiteral("Zz taken in"));
    // "Zz" sorts after every "Item" title, so the row is 59, the last one.
    QCOMPARE(row, titles.size() - 1);
    QCOMPARE(c->listWidget->grid->currentIndex().row(), row);
    QCOMPARE(selectedTitles(c), QStringList{"Zz taken in"});
    // After Save as, the grid must have scrolled the taken-in item into view, kept it current and
    // alone in the selection, and the form must still show it.
    QVERIFY(rowInView(c, row));
    QCOMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Zz taken in"));
}

void tst_FastEdit::calculateKeepsItsResultForTheShownItem_data()
{
    QTest::addColumn<QString>("typedPrice");
    QTest::addColumn<int>("expected");
    // No typing: the price is 821.12, and 821.12 + 1 gives 822 in the integer quantity. Typed:
    // 99.5 + 1 gives 100.
    QTest::newRow("nothing typed") << QString() << 822;
    QTest::newRow("price typed") << "99.5" << 100;
}

void tst_FastEdit::calculateKeepsItsResultForTheShownItem()
{
    QFETCH(QString, typedPrice);
    QFETCH(int, expected);
    Shown s({"A being", "Beta", "Gamma"});
    CCollector* c = s.c;
    // The formula and its target field go into the document options before fast edit opens, so the
    // calculation writes quantity from price + 1.
    s.df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("f_price+1"));
    s.df->doc.options.insert(OptionKeys::calcFieldId, QStringLiteral("quantity"));
    s.fastEdit(QStringLiteral("A being"));
    // The form shows the stored quantity of the first item, 1024, before the calculation.
    QCOMPARE(lineOf(s.form(), "quantity")->text(), QStringLiteral("1024"));
    if (!typedPrice.isEmpty())
        typeInto(lineOf(s.form(), "price"), typedPrice);

    // The question, the calculator (its Apply) and the closing message are info boxes, each
    // answered with its first button. By the message, the form shows the result.
    QString shownWhenDone;
    // Every info box is answered with its OK button. The quantity line is read when the completion
    // message shows, to prove the form already holds the result by then.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            if (box->infoDlg->textLabel->text() == QLatin1String("Recalculation completed"))
                shownWhenDone = lineOf(s.form(), "quantity")->text();
            box->infoDlg->okButton->click();
        } else {
            dialog->close();
        }
        return 0;
    };
    // The calculation runs over every item: Beta, price 822.12, gets 822.12 + 1, which gives 823,
    // as the last check reads from the saved file.
    c->actCalculate->trigger();
    QCOMPARE(shownWhenDone, QString::number(expected));
    // The form still shows the result after the dialogs close.
    QCOMPARE(lineOf(s.form(), "quantity")->text(), QString::number(expected));
    s.save();
    // Saving must write the calculated quantity and not the 1024 the form showed before.
    QCOMPARE(savedItem(s.settings(), s.path(), QStringLiteral("A being")).quantity, expected);
    QCOMPARE(savedItem(s.settings(), s.path(), QStringLiteral("Beta")).quantity, 823);
}

void tst_FastEdit::leavingFastEditShowsTheStoredItem()
{
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Beta renamed"));
    // Pressing the details button leaves fast edit. The preview HTML must then hold the renamed
    // title, so the typed text was taken into the item before the preview was built.
    c->btnDetails->click();
    QVERIFY(!c->itemPreview->isFastEditActive());
    QVERIFY2(c->itemPreview->shownHtml.contains(QStringLiteral("Beta renamed")), qPrintable(c->itemPreview->shownHtml));
}

QTEST_MAIN(tst_FastEdit)
#include "tst_fastedit.moc"
