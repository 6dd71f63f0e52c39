/*
 * Provides the tree model behind the category pane: one root, value entries under it, and item
 * entries under each value. rebuild groups the filtered items of one field into ValueNodes. When
 * groupFromCache succeeds, counts and later item lists come from the column cache's groups;
 * otherwise groupDirectly walks every item. Value entries report children from their count, so
 * views show them as openable before any rows exist. Their item entries are built only when
 * fetchMore runs makeEntries, which resolves item numbers back to items and sorts them by label.
 * An index is identified only by its internal id and row.
 */
#include "categorymodel.h"

#include "datafile.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Internal ids: the root is 0, value entries 1, and the item entries of value v carry v + 2.
constexpr quintptr rootId = 0;
constexpr quintptr valueId = 1;
// Example: the items of value row 3 carry id 5, and parent() subtracts firstItemId to get back row
// 3.
constexpr quintptr firstItemId = 2;

// withCount("Red", 12) gives "Red (12)"; the root's total uses the same form.
QString withCount(const QString& text, int count)
{
    return text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

} // namespace

CCategoryModel::CCategoryModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

// After clear the root text carries no count, unlike after rebuild, and there is no value entry.
void CCategoryModel::clear(const QString& allText)
{
    beginResetModel();
    collection = nullptr;
    values.clear();
    groups.reset();
    shown = 0;
    fieldShown = false;
    rootShown = true;
    rootText = allText;
    endResetModel();
}

// rootShown is false here, so the invisible root has no rows and rootIndex is invalid.
void CCategoryModel::clearAll()
{
    beginResetModel();
    collection = nullptr;
    values.clear();
    groups.reset();
    shown = 0;
    fieldShown = false;
    rootShown = false;
    rootText.clear();
    endResetModel();
}

// The "Uncategorized" node is filled by whichever grouping runs, appended after the others, and
// then sorted with them. Direct grouping leaves the counts to be taken from refs here. The cache
// path sets counts itself and leaves refs empty until the value is opened.
void CCategoryModel::rebuild(CDataFile* df, int field, const QString& allText, const QString& uncategorizedText)
{
    beginResetModel();
    collection = df;
    values.clear();
    shown = 0;
    fieldShown = true;
    rootShown = true;

    // groups is reset before the attempt because groupFromCache assigns it only on success; a
    // failed lookup therefore leaves no groups from an older rebuild for makeEntries to read.
    groups.reset();
    ValueNode none;
    none.plain = uncategorizedText;
    none.uncategorized = true;
    if (!groupFromCache(df, field, &none)) {
        groupDirectly(df, field, &none);
        for (ValueNode& node : values)
            node.count = node.refs.size();
        none.count = none.refs.size();
    }
    values.append(none);

    // Values no shown item has are not listed; neither are nameless tags, whose choice would
    // read as "Uncategorized".
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](const ValueNode& node) {
                                    return node.count == 0 || (!node.uncategorized && node.plain.isEmpty());
                                }),
                 values.end());
    // Shown texts are made only for the values that remain.
    for (ValueNode& node : values)
        node.shown = withCount(node.plain, node.count);

    // By the shown text and then, stably, by the plain value: plain case-sensitive text order.
    std::stable_sort(values.begin(), values.end(),
                     [](const ValueNode& a, const ValueNode& b) { return a.shown < b.shown; });
    // The second sort sets the order; the first decides only among equal plain texts. For example,
    // two tags named "A" with counts 3 and 10 end up as "A (10)" before "A (3)".
    std::stable_sort(values.begin(), values.end(),
                     [](const ValueNode& a, const ValueNode& b) { return a.plain < b.plain; });

    // The root counts the shown items once each. For Tags this can be less than the sum of the
    // value counts, since an item may stand under several tags.
    rootText = withCount(allText, shown);
    endResetModel();
}

// Returns false before touching any member when the cache has no groups for the field. On success
// the groups are kept alive through the shared pointer in groups. Each node carries only its group
// key and count; its item list is pulled in makeEntries.
bool CCategoryModel::groupFromCache(CDataFile* df, int field, ValueNode* none)
{
    auto made = std::make_shared<CColumnCache::Groups>();
    if (!df->columnCache()->groups(field, made.get()))
        return false;
    const CColumnCache::Groups& g = *made;
    groups = made;
    const CDataFile::sdtype& definition = df->doc.fields.at(field);
    auto take = [&](int key, ValueNode* node) {
        node->groupKey = key;
        // A negative key takes the cache's untagged count.
        node->count = key < 0 ? g.untagged : g.count[key];
    };
    shown = g.shown;
    if (g.tags) {
        // Tags are stored as positions in the value list, so value entry k is predefined value k.
        values.reserve(definition.values.size() + 1);
        for (int k = 0; k < definition.values.size(); ++k) {
            ValueNode node;
            node.plain = definition.values[k];
            take(k, &node);
            values.append(node);
        }
        take(-1, none);
        return true;
    }
    // Group texts are mapped to their keys so list values can find their groups. A list text that
    // no item has gets a node with count 0, which rebuild drops.
    QHash<QString, int> keyOf;
    keyOf.reserve(g.texts.size());
    for (int k = 0; k < g.texts.size(); ++k)
        keyOf.insert(g.texts[k], k);
    QSet<int> listed;
    for (const QString& text : definition.values) {
        if (text.isEmpty())
            continue;
        const int key = keyOf.value(text, -1);
        // A list text that appears twice is listed only once.
        if (key >= 0 && listed.contains(key))
            continue;
        ValueNode node;
        node.plain = text;
        if (key >= 0) {
            listed.insert(key);
            take(key, &node);
        }
        values.append(node);
    }
    // A value typed into a Category field need not be in its list; such values follow in the order
    // the items show them first. A Fixed Category value outside the list has no entry.
    if (definition.type == CDataFile::ET_CATEGORY) {
        QVector<int> extra;
        for (int k = 0; k < g.texts.size(); ++k) {
            // Takes groups that the list did not name, excluding the none group and any group
            // without a first position. Sorting by first position puts a value first seen at
            // position 7 ahead of one first seen at 40.
            if (k != g.noneKey && g.firstPosition[k] >= 0 && !listed.contains(k))
                extra.append(k);
        }
        std::sort(extra.begin(), extra.end(), [&](int a, int b) { return g.firstPosition[a] < g.firstPosition[b]; });
        for (int k : qAsConst(extra)) {
            ValueNode node;
            node.plain = g.texts[k];
            take(k, &node);
            values.append(node);
        }
    }
    take(g.noneKey, none);
    return true;
}

// Counts every item that passes checkFilter into shown and adds an ItemRef (number and current
// position) to the node of each of its values. Predefined values occupy the first `predefined`
// slots; tag positions outside that range are ignored.
void CCategoryModel::groupDirectly(CDataFile* df, int field, ValueNode* none)
{
    const CDataFile::sdtype& definition = df->doc.fields.at(field);
    const int type = definition.type;
    const bool tags = type == CDataFile::ET_TAGS;
    const bool freeValues = type == CDataFile::ET_CATEGORY;

    // Tags are stored as positions in the value list, so value entry k is predefined value k.
    // Category and Fixed Category items store the text; one entry per text.
    QHash<QString, int> byText;
    values.reserve(definition.values.size() + 1);
    for (const QString& text : definition.values) {
        // For Tags every list position gets a node, even empty or repeated texts, because
        // positions index the nodes directly. rebuild later drops the nameless ones.
        if (!tags && (text.isEmpty() || byText.contains(text)))
            continue;
        ValueNode node;
        node.plain = text;
        if (!tags)
            byText.insert(text, values.size());
        values.append(node);
    }
    const int predefined = values.size();

    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    for (int p = 0; p < items.size(); ++p) {
        CDataFile::slinedata* item = items.at(p);
        if (!df->checkFilter(item))
            continue;
        ++shown;
        const ItemRef ref{item->number, p};
        // An item with fewer values than the field index counts as having no value.
        const void* value = field < item->values.size() ? item->values.at(field) : nullptr;
        if (tags) {
            bool tagged = false;
            if (value) {
                for (int k : static_cast<const CDataFile::SDTCategorySet*>(value)->values) {
                    if (k < 0 || k >= predefined)
                        continue;
                    tagged = true;
                    // An item that names the same tag twice still stands under it once.
                    QVector<ItemRef>& refs = values[k].refs;
                    // Items are visited in order, so comparing with the last ref is enough: tags
                    // {2, 2} add the item under tag 2 once.
                    if (refs.isEmpty() || refs.constLast().number != item->number)
                        refs.append(ref);
                }
            }
            // Without a tag the grid shows no text for the item; it belongs with "Uncategorized".
            if (!tagged)
                none->refs.append(ref);
            continue;
        }
        const QString text = value ? *static_cast<const QString*>(value) : QString();
        if (text.isEmpty()) {
            none->refs.append(ref);
            continue;
        }
        auto found = byText.constFind(text);
        if (found == byText.constEnd()) {
            // A value typed into a Category field need not be in its list; a Fixed Category value
            // outside the list has no entry.
            if (!freeValues)
                continue;
            // Typed values get nodes after the predefined ones, in order of first appearance. With
            // the list [Red] and items "Blue", "Green", "Blue", the nodes are Red, Blue, Green.
            found = byText.insert(text, values.size());
            ValueNode node;
            node.plain = text;
            values.append(node);
        }
        values[found.value()].refs.append(ref);
    }
}

// Fills node.entries from node.refs. A node still holding a cache key first takes its refs from
// groups and is marked -2, so the lookup is not repeated. Each ref is checked at its saved
// position first. If the item there has another number, getIndex finds the item by number, and a
// missing item is skipped. Labels are the text of field 0.
void CCategoryModel::makeEntries(ValueNode& node) const
{
    node.entries.clear();
    if (!collection)
        return;
    if (node.groupKey != -2 && groups) {
        QVector<int> numbers;
        QVector<int> positions;
        groups->items(node.groupKey, &numbers, &positions);
        node.refs.resize(numbers.size());
        for (int i = 0; i < numbers.size(); ++i)
            node.refs[i] = ItemRef{numbers[i], positions[i]};
        node.groupKey = -2;
    }
    const QVector<CDataFile::slinedata*>& items = collection->doc.items;
    node.entries.reserve(node.refs.size());
    for (const ItemRef& ref : qAsConst(node.refs)) {
        CDataFile::slinedata* item = nullptr;
        if (ref.position < items.size() && items.at(ref.position)->number == ref.number) {
            item = items.at(ref.position);
        } else {
            // The collection changed since the rebuild; an item that is gone has no entry.
            const int position = collection->getIndex(ref.number);
            if (position < 0)
                continue;
            item = items.at(position);
        }
        node.entries.append({collection->fieldToText(item, 0, false), ref.number});
    }
    // Equal labels keep collection order.
    std::stable_sort(node.entries.begin(), node.entries.end(),
                     [](const ItemEntryData& a, const ItemEntryData& b) { return a.label < b.label; });
}

void CCategoryModel::fetchAll()
{
    // Entries are fetched value by value, each with its own row insertion.
    const QModelIndex root = rootIndex();
    for (int v = 0; v < values.size(); ++v) {
        const QModelIndex value = index(v, 0, root);
        if (canFetchMore(value))
            fetchMore(value);
    }
}

// Invalid indices and indices of another model are NoEntry. Id 0 is the root, 1 a value, and
// anything larger an item entry.
CCategoryModel::Kind CCategoryModel::kind(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return NoEntry;
    if (index.internalId() == rootId)
        return RootEntry;
    return index.internalId() == valueId ? ValueEntry : ItemEntry;
}

int CCategoryModel::itemNumber(const QModelIndex& index) const
{
    if (kind(index) != ItemEntry)
        return -1;
    const ValueNode& node = values.at(int(index.internalId() - firstItemId));
    return node.entries.at(index.row()).number;
}

QString CCategoryModel::choice(const QModelIndex& index) const
{
    // Reads through data so that each kind of entry answers as its column does; the root gives an
    // empty text.
    return data(index.sibling(index.row(), ChoiceColumn)).toString();
}

QString CCategoryModel::plainText(const QModelIndex& index) const
{
    return data(index.sibling(index.row(), PlainColumn)).toString();
}

QModelIndex CCategoryModel::rootIndex() const
{
    // Invalid after clearAll, because index refuses row 0 while the root is hidden.
    return index(0, 0);
}

QModelIndex CCategoryModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return QModelIndex();
    switch (kind(parent)) {
    case NoEntry:
        return row == 0 && rootShown ? createIndex(row, column, rootId) : QModelIndex();
    case RootEntry:
        return row < values.size() ? createIndex(row, column, valueId) : QModelIndex();
    case ValueEntry:
        if (row < values.at(parent.row()).entries.size())
            return createIndex(row, column, firstItemId + quintptr(parent.row()));
        return QModelIndex();
    case ItemEntry:
        break;
    }
    return QModelIndex();
}

QModelIndex CCategoryModel::parent(const QModelIndex& child) const
{
    switch (kind(child)) {
    case ValueEntry:
        return createIndex(0, 0, rootId);
    case ItemEntry:
        return createIndex(int(child.internalId() - firstItemId), 0, valueId);
    default:
        return QModelIndex();
    }
}

int CCategoryModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, the column the tree expands.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    switch (kind(parent)) {
    case NoEntry:
        return rootShown ? 1 : 0;
    case RootEntry:
        return values.size();
    case ValueEntry:
        return values.at(parent.row()).entries.size();
    case ItemEntry:
        break;
    }
    return 0;
}

int CCategoryModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool CCategoryModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    switch (kind(parent)) {
    case NoEntry:
        return rootShown;
    case RootEntry:
        return !values.isEmpty();
    case ValueEntry:
        // Uses count rather than entries so that an unopened value shows an expander before
        // fetchMore has made its rows.
        return values.at(parent.row()).count > 0;
    case ItemEntry:
        break;
    }
    return false;
}

QVariant CCategoryModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (kind(index)) {
    case RootEntry:
        return index.column() == LabelColumn ? rootText : QString();
    case ValueEntry: {
        const ValueNode& node = values.at(index.row());
        switch (index.column()) {
        case LabelColumn:
            return node.shown;
        case PlainColumn:
            return node.plain;
        case ChoiceColumn:
            return node.uncategorized ? QString() : node.plain;
        default:
            return QString();
        }
    }
    case ItemEntry: {
        const ValueNode& node = values.at(int(index.internalId() - firstItemId));
        const ItemEntryData& entry = node.entries.at(index.row());
        switch (index.column()) {
        case LabelColumn:
            return entry.label;
        case PlainColumn:
            return node.plain;
        case ItemIdColumn:
            return QString::number(entry.number);
        default:
            // The choice column, and any other, gives the value the item stands under, or empty
            // under "Uncategorized".
            return node.uncategorized ? QString() : node.plain;
        }
    }
    case NoEntry:
        break;
    }
    return QVariant();
}

bool CCategoryModel::canFetchMore(const QModelIndex& parent) const
{
    if (kind(parent) != ValueEntry || parent.column() != 0)
        return false;
    const ValueNode& node = values.at(parent.row());
    // Each value is fetched at most once per rebuild, and values without items never are.
    return !node.fetched && node.count > 0;
}

// Entries are built on a copy so the stored node keeps zero rows until beginInsertRows announces
// them. rowCount reads node.entries, so rows appearing before the notification would put the view
// out of step. fetched is set even when no item remains, so an empty value is not retried.
void CCategoryModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    ValueNode made = values.at(parent.row());
    makeEntries(made);
    ValueNode& node = values[parent.row()];
    node.fetched = true;
    if (made.entries.isEmpty())
        return;
    beginInsertRows(parent, 0, made.entries.size() - 1);
    node.entries = std::move(made.entries);
    endInsertRows();
}
