#pragma once

#include "datafile.h"

#include <QAbstractTableModel>
#include <QDate>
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

// A cell's sort key with the conversions the comparison may need, taken once per sort so that
// sorting a large grid does not convert QVariants in every comparison.
struct CGridSortKey {
    enum Kind { Null, String, Double, Int, Date, StringList, Other };
    // Which conversions to prepare: one bit per Kind that occurs as a left-hand key in the column.
    enum Need { NeedText = 1, NeedNumber = 2, NeedInt = 4, NeedDate = 8, NeedAll = 15 };

    Kind kind = Null;
    QString own;     // the text this key compares with: a string, or a list's first element
    QString text;    // the key converted to text, as another cell's key reads it
    double number = 0;
    qint64 integer = 0;
    QDate date;
    QString display; // the cell's display text

    static CGridSortKey make(const QVariant& key, const QString& display, int needs);
    static int needFor(Kind kind);
};

// The sort order of grid cells: the type of a's key alone decides how both keys are read; a null
// key compares the display texts. Texts compare by UTF-16 code units.
bool gridLessThan(const CGridSortKey& a, const CGridSortKey& b);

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

    void setCollection(CDataFile* collection) { this->collection = collection; }
    void clear();
    void setColumns(const QVector<CDataFile::snames>& columns);
    void setRows(const QVector<int>& itemPositions);
    // Points a row at another item (or refreshes it) and tells the views.
    void setRowItem(int row, int itemIndex);
    void refreshCell(int row, int column);
    int itemIndex(int row) const;
    const CDataFile::snames* column(int column) const;

    bool reverseAuthorNames = false;

    QString cellText(int row, int column) const;
    QVariant cellSortKey(int row, int column) const;
    static QString cellText(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column,
                            bool reverseAuthorNames);
    static QVariant cellSortKey(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column);
    // Qt::TextAlignmentRole of a field's grid alignment 0, 1 or 2; none for another value.
    static QVariant alignmentOf(int gridAlign);

private:
    CDataFile::slinedata* itemAt(int row) const;

    CDataFile* collection;
    QVector<CDataFile::snames> columns;
    QVector<QVariant> alignments;
    QVector<int> rows;
};
