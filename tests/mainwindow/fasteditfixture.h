#pragma once

// What the fast-edit tests share: a saved collection opened as a person opens it, the form's
// editors found by field, rows found by title, and the saved file read back independently.
#include "documentfixture.h"
#include "heldstoring.h"

#include "cdropboxmanager.h"
#include "collector.h"
#include "csvtransferdlg.h"
#include "dbstructuredlg.h"
#include "datagrid.h"
#include "dbcreatormanager.h"
#include "entrydlg.h"
#include "fastedit.h"
#include "gridmodel.h"
#include "imagemanager.h"
#include "infodlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "viewlistmodel.h"
#include "optionkeys.h"
#include "parserfilewriter.h"
#include "storage.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <QtTest>


namespace ZRTest {

// One item as the saved file holds it, read back by a collection object of its own.
struct SavedItem {
    QString title;
    double price = 0;
    int quantity = 0;
    QList<int> pictures;
    QDateTime lastChange;
};

inline QList<SavedItem> savedItems(CAppSettings* settings, const QString& path)
{
    QList<SavedItem> items;
    const std::unique_ptr<CDataFile> reader = DocumentFixture::readBack(settings, path);
    if (!reader)
        return items;
    const int title = reader->indexByFieldID(QStringLiteral("title"));
    const int price = reader->indexByFieldID(QStringLiteral("price"));
    const int quantity = reader->indexByFieldID(QStringLiteral("quantity"));
    const int images = reader->indexByFieldID(QStringLiteral("images"));
    for (const CDataFile::slinedata* item : qAsConst(reader->doc.items)) {
        SavedItem saved;
        saved.title = *static_cast<const QString*>(item->values.at(title));
        // A field the collection no longer has reads as nothing.
        if (price >= 0)
            saved.price = *static_cast<const double*>(item->values.at(price));
        if (quantity >= 0)
            saved.quantity = *static_cast<const int*>(item->values.at(quantity));
        if (images >= 0)
            for (const idNameImg& image : static_cast<const CDataFile::SDTImageList*>(item->values.at(images))->images)
                saved.pictures << image.id;
        saved.lastChange = item->lastChange;
        items << saved;
    }
    return items;
}

inline SavedItem savedItem(CAppSettings* settings, const QString& path, const QString& title)
{
    for (const SavedItem& item : savedItems(settings, path))
        if (item.title == title)
            return item;
    return SavedItem();
}

inline QStringList savedTitles(CAppSettings* settings, const QString& path)
{
    QStringList titles;
    for (const SavedItem& item : savedItems(settings, path))
        titles << item.title;
    return titles;
}

inline QWidget* editorOf(CEntryDlg* form, const char* id)
{
    const int field = form->collection->indexByFieldID(QString::fromLatin1(id));
    for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
        if (entry.fieldIndex == field)
            return entry.widgets.value(1);
    return nullptr;
}

inline QLineEdit* lineOf(CEntryDlg* form, const char* id)
{
    return qobject_cast<QLineEdit*>(editorOf(form, id));
}

// Replaces what a line shows by typing, key by key.
inline void typeInto(QLineEdit* line, const QString& text)
{
    QVERIFY(line);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

inline QString titleOf(CDataFile* df, const CDataFile::slinedata* item)
{
    return item ? *static_cast<const QString*>(item->values.at(df->indexByFieldID(QStringLiteral("title")))) : QString();
}

inline CDataFile::slinedata* itemTitled(CDataFile* df, const QString& title)
{
    for (CDataFile::slinedata* item : qAsConst(df->doc.items))
        if (titleOf(df, item) == title)
            return item;
    return nullptr;
}

inline QString titleOfRow(CCollector* c, int row)
{
    QAbstractItemModel* model = c->listWidget->grid->model();
    if (row < 0 || row >= model->rowCount())
        return QString();
    const int position = c->dataFile->getIndex(model->index(row, 0).data(ItemIdRole).toInt());
    return position >= 0 ? titleOf(c->dataFile, c->dataFile->doc.items.at(position)) : QString();
}

inline int rowOfTitle(CCollector* c, const QString& title)
{
    for (int row = 0; row < c->listWidget->grid->model()->rowCount(); ++row)
        if (titleOfRow(c, row) == title)
            return row;
    return -1;
}

inline QStringList selectedTitles(CCollector* c)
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
inline void clickRow(CCollector* c, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    CDataGrid* grid = c->listWidget->grid;
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// The grid column that shows the field `id`; -1 when none does.
inline int columnOf(CCollector* c, const char* id)
{
    QAbstractItemModel* model = c->listWidget->grid->model();
    const int field = c->dataFile->indexByFieldID(QString::fromLatin1(id));
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal, Qt::UserRole).toInt() == field)
            return column;
    return -1;
}

inline bool rowInView(CCollector* c, int row)
{
    CDataGrid* grid = c->listWidget->grid;
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    return row >= 0 && grid->viewport()->rect().contains(cell.center());
}

// The item number of the grid's current row; -1 without one.
inline int currentNumber(CCollector* c)
{
    const QModelIndex current = c->listWidget->grid->currentIndex();
    return current.isValid() ? current.sibling(current.row(), 0).data(ItemIdRole).toInt() : -1;
}

// The titles of the grid's rows, top to bottom.
inline QStringList gridTitles(CCollector* c)
{
    QStringList titles;
    for (int row = 0; row < c->listWidget->grid->model()->rowCount(); ++row)
        titles << titleOfRow(c, row);
    return titles;
}

// The titles of the cards, in the order the cards view shows them.
inline QStringList cardTitles(CCollector* c)
{
    QStringList titles;
    QAbstractItemModel* cards = c->listWidget->cardsView->model();
    for (int row = 0; cards && row < cards->rowCount(); ++row) {
        const itemView* card = cards->index(row, 0).data().value<itemView*>();
        const int position = card ? c->dataFile->getIndex(card->itemId) : -1;
        titles << (position >= 0 ? titleOf(c->dataFile, c->dataFile->doc.items.at(position)) : QString());
    }
    return titles;
}

// A click on the card of the item titled so, where the person sees it.
inline void clickCard(CCollector* c, const QString& title, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    CListView* cards = c->listWidget->cardsView;
    const int row = cardTitles(c).indexOf(title);
    QVERIFY2(row >= 0, qPrintable(title));
    const QModelIndex card = cards->model()->index(row, 0);
    cards->scrollTo(card);
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, modifiers, cards->visualRect(card).center());
}

// A double-click as a person makes it: the first click, the time between the clicks (in which the
// program goes on with what the first click set off), then the second press at the same place.
inline void doubleClickAt(QWidget* viewport, const QPoint& at, int gapMs)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    if (gapMs > 0)
        QTest::qWait(gapMs);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(viewport, &second);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

// The pane shows the entry form, live: in its place, visible, with the item shown the current one.
inline void paneShowsTheLiveForm(CCollector* c, CEntryDlg* form)
{
    CItemPreview* pane = c->itemPreview;
    QVERIFY(pane->isFastEditActive());
    QCOMPARE(pane->fastEditWidget, static_cast<QWidget*>(form));
    QCOMPARE(form->parentWidget(), static_cast<QWidget*>(pane->fastEditLabel));
    QVERIFY(form->isVisible());
    QVERIFY(form->currentItem);
    QCOMPARE(form->currentItem->number, currentNumber(c));
}

inline QString writePhoto(const QString& path, const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return picture.save(path, "JPG") ? path : QString();
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A saved collection of items titled as given, shown sorted by title, opened as a person opens it.
struct Shown {
    DocumentFixture f;
    CCollector* c = nullptr;
    CDataFile* df = nullptr;

    // `fill`, when given, sets further values of the items before the collection is saved.
    explicit Shown(const QStringList& titles, const std::function<void(CDataFile*)>& fill = {})
    {
        f.top->resize(1400, 900);
        f.top->show();
        c = f.collector;
        // The "Coins" type: a title, pictures, a quantity and a price among its fields.
        f.create(titles.size(), QStringLiteral("Coins"), 22);
        df = f.file();
        const int title = df->indexByFieldID(QStringLiteral("title"));
        const int price = df->indexByFieldID(QStringLiteral("price"));
        const int quantity = df->indexByFieldID(QStringLiteral("quantity"));
        for (int i = 0; i < titles.size(); ++i) {
            *static_cast<QString*>(df->doc.items[i]->values[title]) = titles.at(i);
            *static_cast<double*>(df->doc.items[i]->values[price]) = 821.12 + i;
            *static_cast<int*>(df->doc.items[i]->values[quantity]) = 1024 + i;
        }
        if (fill)
            fill(df);
        f.saveAndReopen();
        const int titleColumn = columnOf(c, "title");
        if (titleColumn >= 0)
            c->listWidget->grid->sortByColumn(titleColumn, Qt::AscendingOrder);
    }

    QString path() const { return f.path(); }
    CAppSettings* settings() const { return c->appSettings; }
    CEntryDlg* form() const { return c->entryDialog()->entryDlg; }

    // Fast edit on the item titled so, opened from its row.
    void fastEdit(const QString& title)
    {
        clickRow(c, rowOfTitle(c, title));
        if (!c->itemPreview->isFastEditActive())
            c->btnFastEdit->click();
    }

    void save()
    {
        c->actSave->trigger();
        c->finishRunningSave();
    }
};

} // namespace ZRTest
