/*
 * Tests the tag panel that shows a tags field as a list of checkable names with select-all,
 * select-none, add and manager buttons. The panel's checks, a mass-edit mark kept in its
 * "isMassEdit" property ("false", "true" or "true|edited") and a modifier flag passed in by
 * pointer are checked together. init builds a collection with a Name field and a Tags field
 * holding A, B, C, D, then routes every modal dialog through CModalSeam. Info boxes are confirmed
 * there, and category manager runs are counted and handed to the test's session. Each test builds
 * its panel with make, which must run after init.
 */
#include "appsettings.h"
#include "catmanagerdlg.h"
#include "categorymanager.h"
#include "datafile.h"
#include "elistwidget.h"
#include "infodlg.h"
#include "massedit.h"
#include "modalseam.h"
#include "testfolders.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Returns the stored tag indices of one item's field by reference, so a test can assign an item's
// tags directly; the value at that index must be an ET_TAGS value for the cast to hold.
QList<int>& tagsOf(CDataFile::slinedata* item, int field)
{
    return static_cast<CDataFile::SDTCategorySet*>(item->values[field])->values;
}

// Reads the panel's boxes rather than its checkedList, which can lag behind them until
// updateCatList runs.
QStringList checkedNames(const CCategoryManager& panel)
{
    QStringList names;
    // Walks the list rows in display order, so the result follows the order the panel shows, not
    // the stored index order.
    for (int i = 0; i < panel.list->count(); ++i) {
        if (panel.list->item(i)->checkState() == Qt::Checked)
            names << panel.list->item(i)->text();
    }
    return names;
}

QStringList entryNames(const CCategoryManager& panel)
{
    QStringList names;
    for (int i = 0; i < panel.list->count(); ++i)
        names << panel.list->item(i)->text();
    return names;
}

} // namespace

class tst_CategoryManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void checkedListFollowsTheBoxes();
    void selectButtons_data();
    void selectButtons();
    void pressMarksThePanel_data();
    void pressMarksThePanel();
    void readyResetsToUntouched_data();
    void readyResetsToUntouched();
    void layoutFollowsTheScale_data();
    void layoutFollowsTheScale();
    void hiddenAddOnlyMarksModified();
    void managerMarksModifiedEvenWhenCancelled();
    void sampleWithoutItemKeepsItsEntries();
    void storedItemShowsItsRenumberedTags();
    void outsideItemKeepsTheSameNamesChecked();

private:
    // Builds a fresh panel on a new parent page; withFlag false passes no modifier flag at all.
    CCategoryManager* make(double scale = 1.0, bool withFlag = true);
    // The category manager's session; the default leaves it without a change.
    std::function<void(CCatManagerDlg*)> session;
    // Counts how many times a category manager dialog reached the modal hook, so a test can tell a
    // real run from a click that only reset the mark.
    int managerRuns = 0;
    // Set from the manager's fieldBox when the dialog opens: true means the field choice was
    // disabled for that run.
    bool fieldBoxLocked = false;

    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<QWidget> page;
    // Stands for the held modifier key; the panel reads and clears it through the pointer given in
    // make.
    bool modifier = false;
    // Index of the Tags field in doc.fields, set in init to match the order the fields are
    // appended there.
    int tagsField = -1;
};

void tst_CategoryManager::init()
{
    // Each test starts from new folders, settings and collection, so no state from an earlier test
    // leaks into the next.
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    collection.reset(new CDataFile(nullptr, settings.get(), false));
    // A template item is created only when the collection did not already provide one, and then
    // gets one value per field below.
    if (!collection->doc.templateItem)
        collection->doc.templateItem = new CDataFile::slinedata;
    CDataFile::sdtype name;
    name.type = CDataFile::ET_STRING;
    name.title = name.fieldID = QStringLiteral("Name");
    CDataFile::sdtype tags;
    tags.type = CDataFile::ET_TAGS;
    tags.title = tags.fieldID = QStringLiteral("Tags");
    // Four tag names whose indices 0 to 3 the tests use as stored tag values, for example {0, 2}
    // for A and C.
    tags.values = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    collection->doc.fields = {name, tags};
    tagsField = 1;
    // Values are appended in the same order as doc.fields, so value index 1 is the Tags value that
    // tagsField points at.
    for (CDataFile::slinedata* item : {collection->doc.templateItem}) {
        item->values.append(CDataFile::newField(CDataFile::ET_STRING));
        item->values.append(CDataFile::newField(CDataFile::ET_TAGS));
    }
    collection->genLocalData();
    modifier = false;
    managerRuns = 0;
    fieldBoxLocked = false;
    session = nullptr;
    // Info boxes are confirmed at once; a category manager run is counted, the state of its field
    // box noted, and the test's session, when set, acts on the dialog before it returns 0. Any
    // other dialog gets -1.
    CModalSeam::hooks().exec = [this](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            box->infoDlg->okButton->click();
            return 0;
        }
        if (auto* win = qobject_cast<CCatManagerDlgWin*>(dialog)) {
            ++managerRuns;
            // Read before the session runs, so it shows the state the manager opened in rather
            // than anything the session changed.
            fieldBoxLocked = !win->catManagerDlg->fieldBox->isEnabled();
            if (session)
                session(win->catManagerDlg);
            return 0;
        }
        return -1;
    };
}

void tst_CategoryManager::cleanup()
{
    // The page goes first because the panel on it holds pointers to the collection and settings
    // released below; the hooks go next because their lambda captures this.
    page.reset();
    CModalSeam::resetHooks();
    collection.reset();
    settings.reset();
    folders.reset();
}

CCategoryManager* tst_CategoryManager::make(double scale, bool withFlag)
{
    page.reset(new QWidget);
    // The modifier pointer is left null when withFlag is false, so the panel then has no flag to
    // read or clear.
    auto* panel = new CCategoryManager(withFlag ? &modifier : nullptr, collection.get(), settings.get(), tagsField,
                                       page.get(), scale);
    // A fixed size gives every test the same starting geometry; layoutFollowsTheScale resizes it
    // again.
    panel->setGeometry(0, 0, 200, 150);
    return panel;
}

void tst_CategoryManager::checkedListFollowsTheBoxes()
{
    CCategoryManager* panel = make();
    // Index 7 has no name among the three entries, so only A and C get boxes while checkedList
    // keeps all three indices.
    panel->setCategories({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {0, 2, 7});
    QCOMPARE(checkedNames(*panel), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    QCOMPARE(panel->checkedList, (QList<int>{0, 2, 7})); // an index without a name waits for the update
    QListWidgetItem* a = panel->list->item(0);
    // Rows can be checked and enabled but not selected or edited as text.
    QCOMPARE(a->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    a->setCheckState(Qt::Unchecked);
    // Changing a box does not touch checkedList by itself; only updateCatList rebuilds it.
    QCOMPARE(panel->checkedList, (QList<int>{0, 2, 7}));
    panel->updateCatList();
    // Rebuilt from the boxes: A is now unchecked and index 7 had no box, so only C's index 2 is
    // left.
    QCOMPARE(panel->checkedList, QList<int>{2});
    panel->list->item(2)->setCheckState(Qt::Unchecked);
    panel->updateCatList();
    QVERIFY(panel->checkedList.isEmpty());
}

void tst_CategoryManager::selectButtons_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("markAfter");
    QTest::addColumn<bool>("acted");
    // Columns: the starting mark (a null string sets none), whether the modifier is held, which
    // button is clicked, the expected mark afterwards and whether the button changed the checks.
    QTest::newRow("outside mass edit, all") << QStringLiteral("false") << false << true << QStringLiteral("false") << true;
    QTest::newRow("outside mass edit, none, modifier") << QStringLiteral("false") << true << false
                                                        << QStringLiteral("false") << true;
    QTest::newRow("untouched, all") << QStringLiteral("true") << false << true << QStringLiteral("true|edited")
                                    << true;
    // With the modifier held, a mass-edit panel only goes back to "true" and leaves its checks
    // alone; outside mass edit the modifier changes nothing.
    QTest::newRow("untouched, all, modifier") << QStringLiteral("true") << true << true << QStringLiteral("true")
                                              << false;
    QTest::newRow("edited, none, modifier") << QStringLiteral("true|edited") << true << false
                                            << QStringLiteral("true") << false;
    QTest::newRow("edited, none") << QStringLiteral("true|edited") << false << false
                                  << QStringLiteral("true|edited") << true;
    QTest::newRow("no mark, all, modifier") << QString() << true << true << QString() << true;
}

void tst_CategoryManager::selectButtons()
{
    QFETCH(QString, mark);
    QFETCH(bool, held);
    QFETCH(bool, selectAll);
    QFETCH(QString, markAfter);
    QFETCH(bool, acted);
    CCategoryManager* panel = make();
    panel->setCategories({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {1});
    // A null mark means the property is never set, as for a panel that is not part of a mass edit.
    if (!mark.isNull())
        panel->setProperty("isMassEdit", mark);
    modifier = held;
    (selectAll ? panel->selAllButton : panel->selNoneButton)->click();
    QCOMPARE(CMassEdit::mark(panel), markAfter);
    // A button that did nothing leaves only B checked as loaded; one that acted leaves all three
    // checked or none.
    const QStringList expected = !acted ? QStringList{QStringLiteral("B")}
        : selectAll                     ? QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}
                                        : QStringList();
    QCOMPARE(checkedNames(*panel), expected);
    // A button that acts clears the modifier flag; one that only reset the mark leaves it.
    QCOMPARE(modifier, held && !acted);
}

void tst_CategoryManager::pressMarksThePanel_data()
{
    QTest::addColumn<bool>("onList");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("markAfter");
    for (bool onList : {false, true}) {
        const char* where = onList ? "list" : "margin";
        // Each row runs twice, once for a click on a list row and once for a click on the panel's
        // own margin at (1, 1).
        QTest::addRow("%s, untouched", where) << onList << QStringLiteral("true") << false << QStringLiteral("true|edited");
        QTest::addRow("%s, edited, modifier", where) << onList << QStringLiteral("true|edited") << true
                                                     << QStringLiteral("true");
        QTest::addRow("%s, outside mass edit", where) << onList << QStringLiteral("false") << false
                                                      << QStringLiteral("false");
    }
}

void tst_CategoryManager::pressMarksThePanel()
{
    QFETCH(bool, onList);
    QFETCH(QString, mark);
    QFETCH(bool, held);
    QFETCH(QString, markAfter);
    CCategoryManager* panel = make();
    panel->setCategories({QStringLiteral("A"), QStringLiteral("B")}, {});
    // The page must be shown and exposed so visualItemRect and the mouse click land on real item
    // geometry.
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    panel->setProperty("isMassEdit", mark);
    modifier = held;
    if (onList) {
        const QRect box = panel->list->visualItemRect(panel->list->item(0));
        // The click goes to the viewport, which is the widget the list's items are drawn on.
        QTest::mouseClick(panel->list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    } else {
        QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    }
    QCOMPARE(CMassEdit::mark(panel), markAfter);
    // The flag is left as it was, unlike the select buttons, which clear it when they act.
    QCOMPARE(modifier, held); // a press marks only; the flag is the entry dialog's
}

void tst_CategoryManager::readyResetsToUntouched_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("markAfter");
    QTest::newRow("edited") << QStringLiteral("true|edited") << QStringLiteral("true");
    QTest::newRow("untouched") << QStringLiteral("true") << QStringLiteral("true");
    QTest::newRow("outside mass edit") << QStringLiteral("false") << QStringLiteral("false");
}

void tst_CategoryManager::readyResetsToUntouched()
{
    QFETCH(QString, mark);
    QFETCH(QString, markAfter);
    CCategoryManager* panel = make();
    panel->setProperty("isMassEdit", mark);
    // Loading an item clears the panel, which marks a mass-edit panel edited; ready() undoes that.
    panel->clearAll();
    // Both untouched and edited panels come back as "true", and a panel outside mass edit keeps
    // "false".
    panel->ready();
    QCOMPARE(CMassEdit::mark(panel), markAfter);
}

void tst_CategoryManager::layoutFollowsTheScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("above");
    QTest::addColumn<int>("noneX");
    QTest::addColumn<int>("fontPixels");
    // In both rows the numbers follow the button side: above is side + 6 and noneX is 6 + side +
    // 4, for example 18 + 6 = 24 and 6 + 18 + 4 = 28 at scale 1; the font is 12 pixels times the
    // scale.
    QTest::newRow("scale 1") << 1.0 << 18 << 24 << 28 << 12;
    QTest::newRow("scale 1.5") << 1.5 << 27 << 33 << 37 << 18;
}

void tst_CategoryManager::layoutFollowsTheScale()
{
    QFETCH(double, scale);
    QFETCH(int, side);
    QFETCH(int, above);
    QFETCH(int, noneX);
    QFETCH(int, fontPixels);
    CCategoryManager* panel = make(scale);
    // The panel is 240 by 160, so h below is its height and the manager button sits at 240 - 6 -
    // side.
    panel->resize(240, 160);
    panel->setCategories({QStringLiteral("A")}, {});
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const int h = 160;
    for (QPushButton* b : {panel->selAllButton, panel->selNoneButton, panel->managerButton}) {
        QCOMPARE(b->size(), QSize(side, side));
        QCOMPARE(b->y(), h - above);
    }
    QCOMPARE(panel->selAllButton->x(), 6);
    QCOMPARE(panel->selNoneButton->x(), noneX);
    QCOMPARE(panel->managerButton->x(), 240 - 6 - side);
    // The list fills the width minus 4 pixels on each side, 232, and stops 6 pixels above the
    // button row.
    QCOMPARE(panel->list->geometry(), QRect(4, 4, 232, h - 6 - above));
    QCOMPARE(panel->list->item(0)->font().pixelSize(), fontPixels);
    QVERIFY(panel->addButton->isHidden());
    QVERIFY(panel->managerButton->isEnabled());
    QCOMPARE(panel->selAllButton->toolTip(), QStringLiteral("Select All"));
    QCOMPARE(panel->managerButton->toolTip(), QStringLiteral("Manager"));
}

void tst_CategoryManager::hiddenAddOnlyMarksModified()
{
    CCategoryManager* panel = make();
    panel->setCategories({QStringLiteral("A")}, {});
    // The add button is hidden here, yet OnAddCat still marks the collection modified while adding
    // no entry and no tag name.
    panel->OnAddCat();
    QVERIFY(collection->local.modified);
    QCOMPARE(panel->list->count(), 1);
    QCOMPARE(collection->doc.fields.at(tagsField).values.size(), 4);
}

void tst_CategoryManager::managerMarksModifiedEvenWhenCancelled()
{
    CCategoryManager* panel = make();
    QVERIFY(!collection->local.modified);
    // Cancelling the manager still leaves the collection marked modified.
    session = [](CCatManagerDlg* dlg) { dlg->OnCancel(); };
    panel->managerButton->click();
    QCOMPARE(managerRuns, 1);
    // Opened from the panel, the manager comes up with its field choice locked to the panel's
    // field.
    QVERIFY(fieldBoxLocked);
    QVERIFY(collection->local.modified);

    // With the modifier held in mass edit the click only resets the panel.
    panel->setProperty("isMassEdit", QStringLiteral("true|edited"));
    modifier = true;
    panel->managerButton->click();
    // The count stays at 1: with the modifier held on an edited mass-edit panel the click opens no
    // dialog and only resets the mark.
    QCOMPARE(managerRuns, 1);
    QCOMPARE(CMassEdit::mark(panel), QStringLiteral("true"));
}

void tst_CategoryManager::sampleWithoutItemKeepsItsEntries()
{
    page.reset();
    // A sample panel with no modifier flag, no parent and field index -1, standing for no item; it
    // lives on the stack, so the page from make is not used.
    CCategoryManager sample(nullptr, collection.get(), settings.get(), -1, nullptr, 1.0);
    const QList<QString> names{QStringLiteral("Tag 1"), QStringLiteral("Tag 2"), QStringLiteral("Tag 3")};
    sample.setCategories(names, {0, 2});
    // The test expects the session to reorder the tag names, yet the sample's own list must stay
    // as it was set.
    session = [](CCatManagerDlg* dlg) { dlg->OnZASelCat(); };
    sample.OnDeleteCat();
    QCOMPARE(managerRuns, 1);
    QCOMPARE(entryNames(sample), QStringList(names));
    QCOMPARE(checkedNames(sample), (QStringList{QStringLiteral("Tag 1"), QStringLiteral("Tag 3")}));
}

void tst_CategoryManager::storedItemShowsItsRenumberedTags()
{
    CDataFile::slinedata* item = new CDataFile::slinedata;
    item->values.append(CDataFile::newField(CDataFile::ET_STRING));
    item->values.append(CDataFile::newField(CDataFile::ET_TAGS));
    // A and C stored in the item itself, which is then added to the collection's items so the
    // manager renumbers it.
    tagsOf(item, tagsField) = {0, 2}; // A, C
    collection->doc.items.append(item);
    collection->genLocalData();

    CCategoryManager* panel = make();
    panel->attachedItem = item;
    panel->setCategories(QList<QString>::fromVector(collection->doc.fields.at(tagsField).values), tagsOf(item, tagsField));
    // Checking B only in the list does not store it in the item, so the list rebuilt after the
    // manager shows only the stored tags.
    panel->list->item(1)->setCheckState(Qt::Checked); // not stored: the rebuilt list drops it
    session = [](CCatManagerDlg* dlg) { dlg->OnZASelCat(); };
    panel->OnDeleteCat();
    // After OnZASelCat the names run D, C, B, A, so the stored A and C move to indices 3 and 1.
    QCOMPARE(entryNames(*panel), (QStringList{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"),
                                             QStringLiteral("A")}));
    QCOMPARE(checkedNames(*panel), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    QCOMPARE(panel->checkedList, (QList<int>{1, 3}));
}

void tst_CategoryManager::outsideItemKeepsTheSameNamesChecked()
{
    // A new item (or the shared values of a mass edit) is not among the collection's items, so
    // the manager does not renumber it.
    CDataFile::slinedata outside;
    outside.values.append(CDataFile::newField(CDataFile::ET_STRING));
    outside.values.append(CDataFile::newField(CDataFile::ET_TAGS));
    // B and D in an item that is not among the collection's items.
    tagsOf(&outside, tagsField) = {1, 3}; // B, D

    CCategoryManager* panel = make();
    panel->attachedItem = &outside;
    panel->setCategories(QList<QString>::fromVector(collection->doc.fields.at(tagsField).values),
                         tagsOf(&outside, tagsField));
    session = [](CCatManagerDlg* dlg) {
        dlg->OnZASelCat(); // D C B A
        // Row 1 holds C after the reorder, and C is the only box left checked before OnDelCat
        // runs.
        dlg->valueList->setCurrentRow(1);
        for (int i = 0; i < dlg->valueList->count(); ++i)
            dlg->valueList->item(i)->setCheckState(dlg->valueList->item(i)->text() == QLatin1String("C")
                                                       ? Qt::Checked
                                                       : Qt::Unchecked);
        dlg->OnDelCat(); // D B A
        dlg->OnOk();
    };
    panel->OnDeleteCat();
    QCOMPARE(managerRuns, 1);
    // The collection's tag names are now D, B, A; C is gone.
    QCOMPARE(collection->doc.fields.at(tagsField).values,
             (QVector<QString>{QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("A")}));
    QCOMPARE(checkedNames(*panel), (QStringList{QStringLiteral("D"), QStringLiteral("B")}));
    // B and D stay checked by name: in D, B, A they sit at indices 0 and 1.
    QCOMPARE(panel->checkedList, (QList<int>{0, 1}));

    // The stack item's field values are freed here with each field's own type, since the
    // collection does not hold this item.
    for (CDataFile::slinedata* item : {&outside})
        for (int i = 0; i < item->values.size(); ++i)
            CDataFile::deleteField(item->values[i], CDataFile::EntryTypes(collection->doc.fields.at(i).type));
}

QTEST_MAIN(tst_CategoryManager)
#include "tst_categorymanager.moc"
