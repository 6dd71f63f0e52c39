#pragma once

#include "datafile.h"
#include "gridkeys.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <QVector>

// Data roles of the item grid. Every view and command finds a row's item through ItemIdRole
// (the item number, on every cell) and CDataFile::getIndex.
enum CGridRoles : int {
    ItemIdRole = Qt::UserRole,
    SortKeyRole = Qt::UserRole + 1,
    FieldIdRole = Qt::UserRole + 12
};

// The rows of the item grid are the positions of the shown items in the collection; the columns
// are the collection's grid-column list as it was when the columns were set. Nothing is stored
// per cell: texts and sort keys are computed from the item when a view asks for them.
class CGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CGridModel(CDataFile* collection, QObject* parent = nullptr);
    ~CGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stable: rows whose keys compare equal keep their order, which sub-sorting relies on.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Sorts by `column` with rows of equal keys in `subColumn` order (-1: none), in one pass: the
    // order a stable sort by the sub column followed by one by the column gives.
    void sortRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder);

    void setCollection(CDataFile* collection)
    {
        this->collection = collection;
        fillOrdered = false;
    }
    void setColumns(const QVector<CDataFile::snames>& columns);
    // New columns with the rows kept: the header forgets the old columns' order, widths and
    // hidden state as after setColumns, but also its sort indicator, which setColumns leaves:
    // the caller puts that back.
    void replaceColumns(const QVector<CDataFile::snames>& columns);
    void setRows(const QVector<int>& itemPositions);
    // Puts a row for the item at this position before `row` (rowCount(): after the last).
    void insertItemRow(int row, int itemIndex);
    const QVector<int>& itemRows() const { return rows; }
    // Points a row at another item (or refreshes it) and tells the views.
    void setRowItem(int row, int itemIndex);
    void refreshCell(int row, int column);
    int itemIndex(int row) const;
    // The first row showing the item at this position, or -1.
    int rowOfItem(int itemIndex) const;
    const CDataFile::snames* column(int column) const;

    bool reverseAuthorNames = false;
    // While set, sort() (the view's request) does nothing: the caller sorts the rows itself.
    bool viewSortsHeld = false;
    // The caller's mark that the rows are in the order its last fill left them; every change to
    // the rows or the columns made here takes it away, insertItemRow too.
    bool fillOrdered = false;

    QString cellText(int row, int column) const;
    QVariant cellSortKey(int row, int column) const;
    static QString cellText(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column,
                            bool reverseAuthorNames);
    static QVariant cellSortKey(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column);
    // Qt::TextAlignmentRole of a field's grid alignment 0, 1 or 2; none for another value.
    static QVariant alignmentOf(int gridAlign);

private:
    CDataFile::slinedata* itemAt(int row) const;
    void takeColumns(const QVector<CDataFile::snames>& columns);
    // The rows' order sorted by one column with the items' own keys: new row -> old row.
    QVector<int> directOrder(int column, Qt::SortOrder order) const;

    CDataFile* collection;
    QVector<CDataFile::snames> columns;
    QVector<QVariant> alignments;
    QVector<int> rows;
};
