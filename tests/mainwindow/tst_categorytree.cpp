#include "viewwindow.h"

#include "categorylist.h"
#include "categorymodel.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"

#include <QAction>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using namespace ZRTest;

using DF = CDataFile;

class tst_CategoryTree : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }
    void clicksRestrictTheGridAndChooseTheItem();
    void openRestoresTheFieldAndDropsTheChoice();
    void itemCommandsKeepTheCountsInStep();
    void rebuildKeepsTheChoiceHighlighted();
};

void tst_CategoryTree::clicksRestrictTheGridAndChooseTheItem()
{
    ViewWindow w;
    QCOMPARE(w.gridNames(), (QStringList{"anna", "florin", "penny", "real"}));
    // A refill puts the columns in afresh.
    QSignalSpy refills(w.grid, &QAbstractItemModel::columnsInserted);

    emit w.list->tree->clicked(w.value(QStringLiteral("Europe")));
    QCOMPARE(w.gridNames(), (QStringList{"florin", "penny"}));
    QCOMPARE(w.c->selectedCategory, QStringLiteral("Europe"));
    QCOMPARE(w.c->selectedCategoryIndex, 1);
    const int afterValue = refills.count();
    QVERIFY(afterValue > 0);

    // An item of the same value: no refill, the item becomes current.
    emit w.list->tree->clicked(w.itemEntry(QStringLiteral("Europe"), QStringLiteral("penny")));
    QCOMPARE(refills.count(), afterValue);
    QCOMPARE(w.currentName(), QStringLiteral("penny"));
    emit w.list->tree->clicked(w.value(QStringLiteral("Europe")));
    QCOMPARE(refills.count(), afterValue);

    // An item of another field's value: the grid follows, the item is current. "Silver" also
    // matches the longer tag "Silver Plated" in the grid.
    w.list->fieldActions.at(1)->trigger();
    emit w.list->tree->clicked(w.itemEntry(QStringLiteral("Silver"), QStringLiteral("anna")));
    QCOMPARE(w.gridNames(), (QStringList{"anna", "penny", "real"}));
    QCOMPARE(w.currentName(), QStringLiteral("anna"));

    // The root drops the restriction.
    emit w.list->tree->clicked(w.list->model->rootIndex());
    QCOMPARE(w.gridNames(), (QStringList{"anna", "florin", "penny", "real"}));
}

void tst_CategoryTree::openRestoresTheFieldAndDropsTheChoice()
{
    DocumentFixture f;
    CCollector* c = f.collector;
    // A type with several category fields.
    int categoryFields = 0;
    for (const CPredefinedTypes::sColTypeNames& type : CPredefinedTypes::typeList()) {
        f.file()->clearDoc();
        f.create(3, QStringLiteral("Coins"), type.id);
        categoryFields = 0;
        for (const DF::sdtype& field : qAsConst(f.file()->doc.fields))
            if (field.type == DF::ET_CATEGORY || field.type == DF::ET_FIXEDCATEGORY || field.type == DF::ET_TAGS)
                ++categoryFields;
        if (categoryFields >= 2)
            break;
    }
    QVERIFY(categoryFields >= 2);
    // The field chosen in the tree is saved with the collection.
    c->categoryList->updateMenu(f.file());
    c->categoryList->fieldActions.at(1)->trigger();
    QVERIFY(c->saveDocument(false));
    c->categoryList->fieldActions.at(0)->trigger();
    c->categoryList->chosenField = 2;
    c->categoryList->chosenValue = QStringLiteral("Old");

    // The tree is built once, for the stored field.
    QSignalSpy rebuilt(c->categoryList->model, &QAbstractItemModel::modelReset);
    c->OnOpenDoc(true);
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(c->categoryList->fieldActions.size(), categoryFields);
    QCOMPARE(c->categoryList->chosenMenuIndex, 1);
    QVERIFY(c->categoryList->fieldActions.at(1)->isChecked());
    QCOMPARE(c->categoryList->chosenField, -1);
    QVERIFY(c->categoryList->chosenValue.isEmpty());
    QCOMPARE(c->categoryList->model->rootIndex().data().toString(), QStringLiteral("All (3)"));
    QCOMPARE(c->listWidget->gridModel->rowCount(), 3);
    QVERIFY(c->categoryList->isEnabled());
    QVERIFY(!f.file()->local.modified);

    // A stored index past the menu takes its last entry.
    f.file()->doc.categoryField = 1000;
    // Write it without the view state, which would store the tree's own choice.
    QVERIFY(f.file()->saveToFile(f.file()->docFolder + QLatin1Char('/'), f.path(), false, true));
    c->OnOpenDoc(true);
    QCOMPARE(c->categoryList->chosenMenuIndex, categoryFields - 1);
}

void tst_CategoryTree::itemCommandsKeepTheCountsInStep()
{
    ViewWindow w;
    w.c->rebuildEntryDlg();
    QCOMPARE(w.list->model->rootIndex().data().toString(), QStringLiteral("All (4)"));
    w.c->listWidget->grid->selectRow(0);
    w.c->OnCopyItem();
    QCOMPARE(w.list->model->rootIndex().data().toString(), QStringLiteral("All (5)"));

    DocBoxes boxes;
    boxes.answers = QStringList{QStringLiteral("Yes")};
    w.c->listWidget->grid->selectRow(0);
    w.c->OnDelItem();
    QCOMPARE(w.df->doc.items.size(), 4);
    QCOMPARE(w.list->model->rootIndex().data().toString(), QStringLiteral("All (4)"));
}

void tst_CategoryTree::rebuildKeepsTheChoiceHighlighted()
{
    ViewWindow w;
    w.c->rebuildEntryDlg();
    QTreeView* tree = w.list->tree;
    emit tree->clicked(w.value(QStringLiteral("Europe")));
    QCOMPARE(w.gridNames(), (QStringList{"florin", "penny"}));

    // An item command rebuilds the tree: the chosen value stays highlighted with the grid
    // restricted to it.
    w.c->listWidget->grid->selectRow(0);
    w.c->OnCopyItem();
    QCOMPARE(w.list->model->rootIndex().data().toString(), QStringLiteral("All (5)"));
    QCOMPARE(tree->currentIndex(), w.value(QStringLiteral("Europe")));
    QVERIFY(tree->selectionModel()->isSelected(tree->currentIndex()));
    QCOMPARE(w.gridNames().size(), 3);

    // A chosen item entry, after a rebuild such as the Category Manager's.
    emit tree->clicked(w.itemEntry(QStringLiteral("Europe"), QStringLiteral("penny")));
    w.list->updateMenu(w.df);
    QCOMPARE(tree->currentIndex(), w.itemEntry(QStringLiteral("Europe"), QStringLiteral("penny")));
    QCOMPARE(w.gridNames().size(), 3);

    // Another field in the menu: nothing there could show the choice, so it goes.
    w.list->fieldActions.at(1)->trigger();
    QCOMPARE(w.list->chosenField, -1);
    QCOMPARE(w.gridNames().size(), 5);
    QVERIFY(!tree->currentIndex().isValid());
}

QTEST_MAIN(tst_CategoryTree)
#include "tst_categorytree.moc"
