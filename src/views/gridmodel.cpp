/*
 * Serves the item grid from two lists: positions in the collection's item list, one per row, and
 * column descriptions, with an alignment kept beside each column. Cell text and sort keys are
 * computed on request through GridKeys, not stored. Columns are replaced by setColumns (a reset
 * that also empties the rows) or by replaceColumns; rows are replaced by setRows or the single-row
 * methods. Sorting rearranges the positions by a permutation, taken from the collection's column
 * cache or, failing that, from directOrder once per key column. Whether views see moved, removed
 * or merely changed rows depends on whether they hold persistent indexes.
 */
#include "gridmodel.h"

#include "columncache.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

CGridModel::CGridModel(CDataFile* collection, QObject* parent)
    : QAbstractTableModel(parent)
    , collection(collection)
{
}

CGridModel::~CGridModel() = default;

int CGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int CGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns.size();
}

CDataFile::slinedata* CGridModel::itemAt(int row) const
{
    if (!collection || row < 0 || row >= rows.size())
        return nullptr;
    // Nothing here stops two rows from naming the same position.
    const int position = rows[row];
    // The collection may have changed under the grid before the next fill; never read past it.
    if (position < 0 || position >= collection->doc.items.size())
        return nullptr;
    return collection->doc.items[position];
}

int CGridModel::itemIndex(int row) const
{
    return itemAt(row) ? rows[row] : -1;
}

int CGridModel::rowOfItem(int itemIndex) const
{
    if (!collection || itemIndex < 0 || itemIndex >= collection->doc.items.size())
        return -1;
    // A linear search. A position shown twice gives its first row, and a position not shown gives
    // -1.
    return rows.indexOf(itemIndex);
}

const CDataFile::snames* CGridModel::column(int column) const
{
    // Points into `columns`, so it is only good until the columns are next replaced.
    return column >= 0 && column < columns.size() ? &columns[column] : nullptr;
}

QVariant CGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columns.size())
        return QVariant();
    CDataFile::slinedata* item = itemAt(index.row());
    if (!item)
        return QVariant();
    const CDataFile::snames& col = columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(collection, item, col, reverseAuthorNames);
    case Qt::TextAlignmentRole:
        // `alignments` runs beside `columns`. An invalid entry reads as 0 in the delegate's toInt,
        // so the cell is drawn left-aligned.
        return alignments[index.column()];
    case ItemIdRole:
        return item->number;
    case SortKeyRole:
        return cellSortKey(collection, item, col);
    case FieldIdRole:
        return col.fieldID;
    default:
        return QVariant();
    }
}

QVariant CGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // For the horizontal header, UserRole gives the column's field index; row headers and
    // out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns[section].title;
    if (role == Qt::UserRole)
        return columns[section].fieldIndex;
    return QVariant();
}

Qt::ItemFlags CGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant CGridModel::alignmentOf(int gridAlign)
{
    // Field grid alignment 0 is left, 1 centred and 2 right. Any other value gives an invalid
    // variant, so the cell is drawn left-aligned.
    switch (gridAlign) {
    case 0:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case 1:
        return int(Qt::AlignCenter);
    case 2:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

void CGridModel::setColumns(const QVector<CDataFile::snames>& newColumns)
{
    fillOrdered = false;
    // The reset empties the rows along with the columns, so setRows must follow before items show
    // again.
    beginResetModel();
    takeColumns(newColumns);
    rows.clear();
    endResetModel();
}

void CGridModel::takeColumns(const QVector<CDataFile::snames>& newColumns)
{
    columns = newColumns;
    alignments.clear();
    alignments.reserve(columns.size());
    for (const CDataFile::snames& c : qAsConst(columns)) {
        // A column aligns as 0 (left) when there is no collection or its field index is out of
        // range.
        int align = 0;
        if (collection && c.fieldIndex >= 0 && c.fieldIndex < collection->doc.fields.size())
            align = collection->doc.fields[c.fieldIndex].gridAlign;
        alignments.append(alignmentOf(align));
    }
}

void CGridModel::replaceColumns(const QVector<CDataFile::snames>& newColumns)
{
    fillOrdered = false;
    // Columns go out and come in as columns: the header forgets their order, widths and hidden
    // state as after a reset, while the rows, and the row header's record of them, stay for
    // setRows to adjust. A reset made the row header rebuild a record per row on every refill.
    if (!columns.isEmpty()) {
        // All old columns go in one removal and all new ones come in one insertion. The rows stay,
        // and with no new columns the model is left with none.
        beginRemoveColumns(QModelIndex(), 0, columns.size() - 1);
        columns.clear();
        alignments.clear();
        endRemoveColumns();
    }
    if (newColumns.isEmpty())
        return;
    beginInsertColumns(QModelIndex(), 0, newColumns.size() - 1);
    takeColumns(newColumns);
    endInsertColumns();
}

void CGridModel::setRows(const QVector<int>& itemPositions)
{
    fillOrdered = false;
    // Row signals rather than a reset: a reset would also reset the header's column order, widths
    // and hidden columns.
    const int before = rows.size();
    const int after = itemPositions.size();
    if (!persistentIndexList().isEmpty()) {
        // What points at a row (a current row, a selection) must lose it with the row's item.
        if (before > 0) {
            // Persistent indexes exist, such as a current row or a selection. Every row is removed
            // and every new one inserted, so such an index becomes invalid rather than moving onto
            // another item.
            beginRemoveRows(QModelIndex(), 0, before - 1);
            rows.clear();
            endRemoveRows();
        }
        if (after > 0) {
            beginInsertRows(QModelIndex(), 0, after - 1);
            rows = itemPositions;
            endInsertRows();
        }
        return;
    }
    // With nothing pointing at rows only the difference in count goes as rows removed or inserted,
    // the rows that stay as changed: the row header keeps a record per row, and taking a million
    // rows out and putting them back cost more than the rest of a refill.
    if (after < before) {
        // For example, going from 1000 rows to 400 removes rows 400 to 999 and reports rows 0 to
        // 399 as changed; going from 400 to 1000 inserts rows 400 to 999. The resize only sets the
        // count the signals need; the real positions are assigned just after.
        beginRemoveRows(QModelIndex(), after, before - 1);
        rows.resize(after);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        rows.resize(after);
        endInsertRows();
    }
    rows = itemPositions;
    const int kept = qMin(before, after);
    if (kept > 0 && !columns.isEmpty())
        emit dataChanged(index(0, 0), index(kept - 1, columns.size() - 1));
}

void CGridModel::insertItemRow(int row, int itemIndex)
{
    fillOrdered = false;
    // `row` may equal the row count, to append. Other out-of-range rows are ignored, and the
    // position itself is not checked here.
    if (row < 0 || row > rows.size())
        return;
    beginInsertRows(QModelIndex(), row, row);
    rows.insert(row, itemIndex);
    endInsertRows();
}

void CGridModel::setRowItem(int row, int itemIndex)
{
    fillOrdered = false;
    if (row < 0 || row >= rows.size())
        return;
    rows[row] = itemIndex;
    if (!columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, columns.size() - 1));
}

void CGridModel::refreshCell(int row, int column)
{
    fillOrdered = false;
    if (row < 0 || row >= rows.size() || column < 0 || column >= columns.size())
        return;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

QString CGridModel::cellText(int row, int column) const
{
    CDataFile::slinedata* item = itemAt(row);
    if (!item || column < 0 || column >= columns.size())
        return QString();
    return cellText(collection, item, columns[column], reverseAuthorNames);
}

QVariant CGridModel::cellSortKey(int row, int column) const
{
    CDataFile::slinedata* item = itemAt(row);
    if (!item || column < 0 || column >= columns.size())
        return QVariant();
    return cellSortKey(collection, item, columns[column]);
}

QString CGridModel::cellText(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column,
                             bool reverseAuthorNames)
{
    return GridKeys::cellText(collection, item, column, reverseAuthorNames);
}

QVariant CGridModel::cellSortKey(CDataFile* collection, CDataFile::slinedata* item, const CDataFile::snames& column)
{
    return GridKeys::cellSortKey(collection, item, column);
}


void CGridModel::sort(int column, Qt::SortOrder order)
{
    // The view's own sort request, from the header or sortByColumn, does nothing while
    // viewSortsHeld is set.
    if (viewSortsHeld)
        return;
    sortRows(column, order, -1, Qt::AscendingOrder);
}

void CGridModel::sortRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder)
{
    fillOrdered = false;
    // A bad column or fewer than two rows sorts nothing. A sub column out of range means sorting
    // by `column` alone.
    if (column < 0 || column >= columns.size() || rows.size() < 2)
        return;
    const bool withSub = subColumn >= 0 && subColumn < columns.size();
    // With nothing pointing at rows (as after a refill) a sort only changes what the rows show.
    const bool pointedAt = !persistentIndexList().isEmpty();
    // Views are told of a move only when something points at rows; otherwise the new order is
    // reported below as changed data.
    if (pointedAt)
        emit layoutAboutToBeChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);

    const int n = rows.size();
    // permutation[new row] = old row.
    QVector<int> permutation;
    // The column cache may give the whole order, sub column included, in one call. When it returns
    // false, each key column is sorted here instead.
    const bool ranked = collection && !rows.isEmpty()
                        && collection->columnCache()->sortedOrder(rows, columns[column], order,
                                                                  withSub ? &columns[subColumn] : nullptr, subOrder,
                                                                  &permutation);
    if (!ranked) {
        const QVector<int> before = rows;
        permutation.resize(n);
        std::iota(permutation.begin(), permutation.end(), 0);
        // The sub column is sorted first, then the main column, whose stable sort keeps the sub
        // order among equal rows. Each step is relative to the rows as the previous pass left
        // them, so composing maps it back to the original rows. For example, from [10,11,12], step
        // [2,0,1] gives [12,10,11]; step [1,0,2] then gives permutation [0,2,1] and rows
        // [10,12,11].
        for (int pass = withSub ? 0 : 1; pass < 2; ++pass) {
            const QVector<int> step = directOrder(pass == 0 ? subColumn : column, pass == 0 ? subOrder : order);
            QVector<int> composed(n);
            for (int r = 0; r < n; ++r)
                composed[r] = permutation[step[r]];
            permutation = composed;
            for (int r = 0; r < n; ++r)
                rows[r] = before[permutation[r]];
        }
        // Restored, because the permutation is applied once below.
        rows = before;
    }

    QVector<int> newRows(n);
    {
        int* to = newRows.data();
        const int* from = rows.constData();
        const int* old = permutation.constData();
        for (int r = 0; r < n; ++r)
            to[r] = from[old[r]];
    }
    rows.swap(newRows);

    if (!pointedAt) {
        // n is at least 2 here, so the range is valid whenever there are columns.
        if (!columns.isEmpty())
            emit dataChanged(index(0, 0), index(n - 1, columns.size() - 1));
        return;
    }
    // The new row of an old one, for what points at rows (the current row, a selection).
    const QModelIndexList persistent = persistentIndexList();
    // newRowOf inverts the permutation. An index whose row lies outside it keeps its row number.
    QVector<int> newRowOf(n);
    for (int r = 0; r < n; ++r)
        newRowOf[permutation[r]] = r;
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& i : persistent)
        moved.append(index(newRowOf.value(i.row(), i.row()), i.column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
}

// Returns permutation[new row] = old row, sorted by one column. The sorts are stable, and the
// descending one swaps the comparator's arguments instead of reversing the result, so rows with
// equal keys keep their present order in either direction.
QVector<int> CGridModel::directOrder(int column, Qt::SortOrder order) const
{
    const int n = rows.size();
    QVector<QVariant> keys(n);
    QVector<QString> texts(n);
    QVector<GridKeys::TextPrefix> prefixes(n);
    QVector<ushort> arena;
    int needs = 0;
    bool needDisplay = false;
    // Texts, and lists of one text, read the same from either side: they can take the fast path.
    bool plainTexts = true;
    // Items are visited in collection order, which is how they lie in memory; after a sort the
    // rows would visit them at random, one cache miss after another.
    const int itemTotal = collection ? collection->doc.items.size() : 0;
    // rowAt holds the first row showing each position. Rows that are out of range or repeat a
    // position are read afterwards as strays, so each row is read once.
    QVector<int> rowAt(itemTotal, -1);
    QVector<int> strayRows;
    for (int r = 0; r < n; ++r) {
        const int position = rows[r];
        if (position >= 0 && position < itemTotal && rowAt[position] < 0)
            rowAt[position] = r;
        else
            strayRows.append(r);
    }
    // Reads one row's key and notes what the sort needs: the flags each key kind asks for, whether
    // display text is needed for null or other keys, and whether every key so far is a single
    // text. While that holds, the key also gets a prefix in the shared arena.
    auto take = [&](int r) {
        keys[r] = cellSortKey(r, column);
        const CGridSortKey::Kind kind = GridKeys::kindOf(keys[r]);
        needs |= CGridSortKey::needFor(kind);
        if (kind == CGridSortKey::Null || kind == CGridSortKey::Other)
            needDisplay = true;
        if (kind == CGridSortKey::String) {
            texts[r] = keys[r].toString();
        } else if (kind == CGridSortKey::StringList) {
            const QStringList list = keys[r].toStringList();
            if (list.size() == 1)
                texts[r] = list.first();
            else
                plainTexts = false;
        } else {
            plainTexts = false;
        }
        if (plainTexts)
            prefixes[r] = GridKeys::textPrefix(texts[r], r, arena);
    };
    for (int position = 0; position < itemTotal; ++position) {
        if (rowAt[position] >= 0)
            take(rowAt[position]);
    }
    for (int r : qAsConst(strayRows))
        take(r);

    QVector<int> permutation(n);
    if (plainTexts) {
        // The keys and texts are dropped before the sort.
        keys.clear();
        texts.clear();
        // Taken only after every prefix is written, since appending to the arena may move its
        // storage.
        const ushort* t = arena.constData();
        if (order == Qt::AscendingOrder) {
            std::stable_sort(prefixes.begin(), prefixes.end(),
                             [&](const GridKeys::TextPrefix& x, const GridKeys::TextPrefix& y) { return GridKeys::prefixLess(x, y, t); });
        } else {
            std::stable_sort(prefixes.begin(), prefixes.end(),
                             [&](const GridKeys::TextPrefix& x, const GridKeys::TextPrefix& y) { return GridKeys::prefixLess(y, x, t); });
        }
        // Each prefix carries the row it came from, which is the old row of this new position.
        for (int r = 0; r < n; ++r)
            permutation[r] = prefixes[r].row;
    } else {
        // Otherwise keys are compared as CGridSortKey, with display text read only when some key
        // was null or of another kind.
        QVector<CGridSortKey> sortKeys(n);
        for (int r = 0; r < n; ++r)
            sortKeys[r] = CGridSortKey::make(keys[r], needDisplay ? cellText(r, column) : QString(), needs);
        keys.clear();
        const QVector<CGridSortKey>& k = sortKeys;
        std::iota(permutation.begin(), permutation.end(), 0);
        if (order == Qt::AscendingOrder) {
            std::stable_sort(permutation.begin(), permutation.end(),
                             [&](int x, int y) { return gridLessThan(k[x], k[y]); });
        } else {
            std::stable_sort(permutation.begin(), permutation.end(),
                             [&](int x, int y) { return gridLessThan(k[y], k[x]); });
        }
    }

    return permutation;
}
