#pragma once

#include "columncache.h"

#include <QAbstractItemModel>
#include <QString>
#include <QVector>

#include <memory>

class CDataFile;

// The entries of the category pane: a root "All", one entry per value of the chosen field with the
// number of shown items that have it, and under each value one entry per such item.
//
// A collection may hold 100,000 items; one object per item entry would make every refresh slow.
// Value entries therefore keep only the numbers of their items, and the item entries of a value are
// made (and sorted) the first time the value is opened, through fetchMore.
//
// Every entry has four columns: 0 the text shown; 1 the plain value (value entries) or the value
// an item entry stands under; 2 an item entry's item number; 3 the value a click chooses, empty
// for "Uncategorized".
class CCategoryModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { LabelColumn = 0, PlainColumn = 1, ItemIdColumn = 2, ChoiceColumn = 3, ColumnCount = 4 };

    explicit CCategoryModel(QObject* parent = nullptr);

    // Only the root, reading `allText`.
    void clear(const QString& allText);
    // No entry at all (no collection yet).
    void clearAll();
    // Groups the items of `collection` that pass its filters by the values of field `field` (a
    // Category, Fixed Category or Tags field). `allText` and `uncategorizedText` are the
    // translated "All" and "Uncategorized".
    void rebuild(CDataFile* collection, int field, const QString& allText, const QString& uncategorizedText);

    enum Kind { NoEntry, RootEntry, ValueEntry, ItemEntry };
    Kind kind(const QModelIndex& index) const;
    // An item entry's item number; -1 for any other entry.
    int itemNumber(const QModelIndex& index) const;
    // The value a click on the entry chooses; empty for "Uncategorized" and its items.
    QString choice(const QModelIndex& index) const;
    // The value entry's plain text; for an item entry that of its value.
    QString plainText(const QModelIndex& index) const;
    // The number of items that passed the filters at the last rebuild (the root's count).
    int shownCount() const { return shown; }
    bool hasField() const { return fieldShown; }
    QModelIndex rootIndex() const;
    int valueCount() const { return values.size(); }
    // Makes the item entries of every value, so a view can open them all in one pass.
    void fetchAll();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct ItemRef {
        int number = 0;
        int position = 0; // where the item stood in the collection at the rebuild
    };
    struct ItemEntryData {
        QString label;
        int number = 0;
    };
    struct ValueNode {
        QString plain;
        QString shown; // plain + " (" + count + ")"
        bool uncategorized = false;
        int count = 0;
        // The value's items: listed at once by the direct grouping, or taken from the cache's
        // groups under this key when the value is opened (-2: listed already).
        QVector<ItemRef> refs;
        int groupKey = -2;
        QVector<ItemEntryData> entries;
        bool fetched = false;
    };

    void makeEntries(ValueNode& node) const;
    // The values and their items, from the collection's column cache or, where it has no answer,
    // item by item. Both give the same entries.
    bool groupFromCache(CDataFile* df, int field, ValueNode* none);
    void groupDirectly(CDataFile* df, int field, ValueNode* none);

    CDataFile* collection = nullptr;
    QString rootText;
    int shown = 0;
    bool fieldShown = false;
    bool rootShown = false;
    QVector<ValueNode> values;
    std::shared_ptr<const CColumnCache::Groups> groups;
};
