/*
 * Builds a main window over a small coin collection and gives tests lookups that turn what the
 * category tree, the grid and the preview show back into item names. The constructor sets up three
 * fields, opens the document, adds four items and only then refreshes the grid and the tree, so
 * each test starts from filled views. Grid rows are mapped to names by reading the item number
 * stored under ItemIdRole, finding that item's position in the document and taking the text of
 * field 0, the name field.
 */
#pragma once

#include "../views/viewsfixture.h"
#include "documentfixture.h"

#include "categorylist.h"
#include "categorymodel.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "listwidget.h"

#include <QItemSelectionModel>
#include <QStringList>

namespace ZRTest {

// The main window over fields name (String), region (Category) and metal (Tags: Gold, Silver,
// Silver Plated), grid and tree filled.
struct ViewWindow {
    // Declared first because the members below are initialized from it in declaration order;
    // moving it lower would read a fixture not yet built.
    DocumentFixture f;
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    CCategoryList* list = c->categoryList;
    CGridModel* grid = c->listWidget->gridModel;

    ViewWindow()
    {
        CDataFile::sdtype metal =
            ViewsFixture::field(CDataFile::ET_TAGS, QStringLiteral("metal"), QStringLiteral("Metal"));
        metal.values = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Silver Plated")};
        // The field order fixes the column numbers the helpers rely on: field 0 is the name.
        df->doc.fields = {ViewsFixture::field(CDataFile::ET_STRING, QStringLiteral("name"), QStringLiteral("Name")),
                          ViewsFixture::field(CDataFile::ET_CATEGORY, QStringLiteral("region"),
                                              QStringLiteral("Region")),
                          metal};
        ViewsFixture::open(*df, f.folders.path(QStringLiteral("Coins.zr")));
        df->genLocalData();
        ViewsFixture::addItem(*df, {"penny", "Europe", QVariantList{1}});
        ViewsFixture::addItem(*df, {"real", "America", QVariantList{2}});
        ViewsFixture::addItem(*df, {"florin", "Europe", QVariantList{0}});
        ViewsFixture::addItem(*df, {"anna", "Asia", QVariantList{1}});
        // Grid and tree are refreshed after all four items are added, so both show all of them.
        c->UpdateList(false);
        list->updateMenu(df);
    }
    // Finds a top-level row of the category tree by its plain text; an invalid index when no row
    // matches.
    QModelIndex value(const QString& plain)
    {
        const QModelIndex root = list->model->rootIndex();
        for (int v = 0; v < list->model->rowCount(root); ++v) {
            const QModelIndex index = list->model->index(v, 0, root);
            if (list->model->plainText(index) == plain)
                return index;
        }
        return QModelIndex();
    }
    QModelIndex itemEntry(const QString& plain, const QString& label)
    {
        const QModelIndex parent = value(plain);
        // Children of a tree row are fetched first, so the count below includes them.
        list->model->fetchMore(parent);
        for (int i = 0; i < list->model->rowCount(parent); ++i) {
            if (list->model->index(i, 0, parent).data().toString() == label)
                return list->model->index(i, 0, parent);
        }
        return QModelIndex();
    }
    // Sorted, so a comparison does not depend on the grid's row order.
    QStringList gridNames()
    {
        QStringList names;
        for (int r = 0; r < grid->rowCount(); ++r)
            names << nameOf(grid->index(r, 0).data(ItemIdRole).toInt());
        names.sort();
        return names;
    }
    QString currentName()
    {
        const QModelIndex current = c->listWidget->grid->currentIndex();
        if (!current.isValid())
            return QString();
        const int position = df->getIndex(grid->index(current.row(), 0).data(ItemIdRole).toInt());
        return df->fieldToText(df->doc.items.at(position), 0, false);
    }
    QString nameOf(int itemNumber)
    {
        // A position below zero means no item has that number, and the name is then empty.
        const int position = df->getIndex(itemNumber);
        return position >= 0 ? df->fieldToText(df->doc.items.at(position), 0, false) : QString();
    }
    // The item whose card the preview pane shows; empty for none.
    QString shownName() { return nameOf(c->itemPreview->shownItemNumber()); }
    // Kept in the order the selection model returns, not sorted.
    QStringList selectedNames()
    {
        QStringList names;
        for (const QModelIndex& row : c->listWidget->grid->selectionModel()->selectedRows())
            names << nameOf(grid->index(row.row(), 0).data(ItemIdRole).toInt());
        return names;
    }
};

} // namespace ZRTest
