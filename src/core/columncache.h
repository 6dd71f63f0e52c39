#pragma once

#include "datafile.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <future>
#include <memory>
#include <vector>

// Per-field copies of what the views ask of every item, laid out one array per field: the folded
// texts the quick search and text conditions read, the numbers of numeric conditions, an integer
// rank per item for each sorted grid column, and the category values of the category tree and the
// tag filter. A view then runs through a few contiguous arrays instead of visiting one heap object
// per value of a hundred thousand items, and a sort with sub-sort becomes a sort of integers.
//
// Every answer equals the direct one (CDataFile::checkFilter per item, the grid's key comparison,
// the tree's own grouping); where the cache cannot promise that (a case-sensitive condition, texts
// with surrogate pairs, NaN or missing numbers in a sorted column) it answers the direct way. A
// missing text sorts as the empty text, as the grid compares it.
//
// Keeping in step. Columns are built when first asked for and dropped when they may be stale:
// - Without help the cache notices a different list of fields, field types or value lists, another
//   date format or author-name option, and items added or removed at either end.
// - CDataFile::itemsChanged() drops everything but the rank columns of stored texts, which are set
//   aside and used again only if every item still holds the very texts they were ranked by.
//   CCollector::UpdateList calls it, so a command that changes items and refreshes the grid as
//   every command does needs nothing more. A command that changes items without refilling the
//   grid calls it itself.
// - The common item commands keep the columns instead, by telling the collection exactly what
//   changed: CDataFile::itemsAppended(), itemChanged(position), itemsRemoved(positions); they then
//   refill with CCollector::refreshRows, which leaves the caches alone.
class CColumnCache
{
public:
    explicit CColumnCache(CDataFile* collection);
    ~CColumnCache();
    CColumnCache(const CColumnCache&) = delete;
    CColumnCache& operator=(const CColumnCache&) = delete;

    // False answers every question the direct way; tests compare the two.
    static bool enabled;
    // From this many items on, a rank column is built, and texts are searched, on several threads.
    // Tests lower it.
    static int parallelFrom;
    // Called on the thread that builds a rank column beside the window, once the items' values are
    // read and before they are sorted; tests hold the build there.
    static std::function<void(int field)> backgroundRankRead;

    void invalidate();
    // The items may have changed in any way: as invalidate(), but a sorted column of stored texts
    // is kept aside and taken back, instead of being ranked anew, once every item is found to
    // hold the very texts it was ranked by.
    void itemsChanged();
    void fieldChanged(int field);
    void itemsAppended();
    void itemChanged(int position);
    // The values of a few items changed together (ascending positions, each once): all of them
    // leave the rank orders before any is placed again, since a place is found among the keys of
    // the others. Each moves the orders: many are better told as itemsChanged().
    void itemsChanged(const QVector<int>& positions);
    // Positions as they were before the removal, ascending; the items are already gone.
    void itemsRemoved(const QVector<int>& positions);

    // 1 for every item that passes the collection's tag filter and filter mode, in item order:
    // what CDataFile::checkFilter(item) gives.
    const std::vector<quint8>& passing();
    // Keeps in `mask` only items whose plain text of `field` is `value` (a Tags field: whose text
    // contains it), and with an empty value only items whose text is empty: the category choice.
    void applyCategoryChoice(std::vector<quint8>* mask, int field, const QString& value);

    // The order of grid rows (item positions) sorted stably by the column, after a stable sort by
    // the sub-sort column when one is given, as two stable passes would leave them: `order` gets
    // the old row index of every new row. False when the keys of a column cannot be ranked; the
    // caller then sorts the direct way.
    bool sortedOrder(const QVector<int>& rows, const CDataFile::snames& column, Qt::SortOrder order,
                     const CDataFile::snames* subColumn, Qt::SortOrder subOrder, QVector<int>* sorted);

    // The items of a Category, Fixed Category or Tags field grouped by value, for the category
    // tree: counts at once, the items of a value when asked. Value keys: a Category text's index
    // in `texts`, or a tag's index in the field's values; key -1 lists the shown items without a
    // listed tag.
    struct Groups {
        bool tags = false;
        QVector<QString> texts;     // Category, Fixed Category: the distinct stored texts
        int noneKey = -1;           // the key of the empty text
        QVector<int> count;         // per key: shown items holding it
        QVector<int> firstPosition; // per key: the first shown item holding it, -1 for none
        int untagged = 0;
        int shown = 0;
        // The shown items of a key, in item order: their numbers and positions.
        void items(int key, QVector<int>* numbers, QVector<int>* positions) const;

        // What the counts were taken from, kept as it was (the cache's arrays are shared until it
        // changes them).
        std::vector<quint8> shownMask;
        QVector<int> keys;
        QVector<int> tagStart;
        QVector<int> tagCount;
        QVector<int> tagList;
        QVector<int> itemNumbers;
    };
    // False when the field is not one of those three types.
    bool groups(int field, Groups* out);

    // The position of the item numbered `number`, -1 for none, from the kept numbers.
    int positionOf(int number);

    // Every item's static id by position, read once and then kept in step like the columns, so
    // that the id check after an item is added reads one array rather than every item. Whoever
    // gives an item its id writes it here too.
    QVector<qint64>& staticIds();

    // Counts every change of the cached state; views keep it to tell whether what they hold is current.
    quint64 revision() const { return changes; }
    // Counts the changes to the items other than items appended at the end (and noticed in step):
    // while it stays, an order of items a view kept still holds for the items it had.
    quint64 itemEdits();
    // What decides which items pass (the tag filter, the filter mode and its conditions).
    quint64 passingFingerprint() const { return selectionFingerprint(); }
    // The row before which the item at `position`, which lies after the items of every row, goes
    // among `rows` sorted by the column as sortedOrder leaves them without a sub-sort: after every
    // row whose key does not come after its own, as a stable sort keeps equal keys in item order.
    // -1 when the column's keys cannot be ranked.
    int rowForLast(const QVector<int>& rows, const CDataFile::snames& column, Qt::SortOrder order, int position);

    // Starts building, each on a thread of its own, the rank column of `sortColumn` (texts only)
    // and the category column of `categoryField` (-1 for none) from the items as they are now, so
    // that work on other things goes on meanwhile: the opening of a collection checks its
    // thumbnails while the columns its grid and tree ask for first are built. Every other call
    // waits for them first. Until then nothing may change the items; whatever changes them tells
    // the cache, which waits.
    void buildAhead(const CDataFile::snames* sortColumn, int categoryField);

    // The columns the views will ask for next, built one after another on threads of their own
    // while the window waits for input: rank columns for sorts and sub-sorts, category columns
    // for the tree and the tag filter, texts and numbers for the quick search and filters. The
    // threads read the items only while this thread sleeps in its event loop (from the moment it
    // is about to wait until the next event it handles), so whatever this thread does to the
    // items it does alone. A finished column is taken in here unless the items changed while it
    // was built; one being built when it is asked for is finished first rather than begun anew.
    // Replaces the previous wish; needs a running application (without one nothing is built).
    void buildInBackground(const QVector<CDataFile::snames>& rankColumns, const QVector<int>& categoryFields,
                           const QVector<int>& textFields, const QVector<int>& numberFields);
    // Columns that were built on this thread because they were asked for before they were there.
    quint64 builtOnDemand() const { return onDemand; }
    // True while a wished-for column is being built or waits to be.
    bool buildingInBackground() const;

private:
    struct TextColumn;
    struct NumberColumn;
    struct RankColumn;
    struct CategoryColumn;
    struct FieldColumns;
    struct Ahead;
    struct Job;
    struct Reader;
    struct Background;
    friend struct Reader;
    friend struct Background;

    // Waits for the columns built ahead and puts them in place; keeps the background's threads
    // off the items and takes in what they finished.
    void settle();
    // Takes in (or drops) the background's finished column and begins the next one.
    void takeBackground();
    void planBackground();
    // True when the cache's view of the items still matches them, without resetting anything.
    bool inStep() const;
    // Finishes the background column of this kind and field when one is being built.
    void awaitBackground(int kind, int field);
    void sync();
    quint64 structureFingerprint() const;
    quint64 selectionFingerprint() const;
    FieldColumns& columnsOf(int field);
    TextColumn& text(int field);
    NumberColumn& numbers(int field);
    RankColumn* rank(const CDataFile::snames& column);
    CategoryColumn& category(int field);
    void buildCategory(CategoryColumn& column, int field, Reader* reader = nullptr);

    // Appends the folded text of `field` of the item at `position`; the length is -1 when the
    // field lies beyond the item's values.
    void appendFolded(QVector<ushort>& chars, int field, int position, int* length, bool* direct) const;
    // `reader` is set for a build beside the window's thread.
    void buildText(TextColumn& column, int field, Reader* reader = nullptr);
    void buildNumbers(NumberColumn& column, int field, Reader* reader = nullptr);
    void buildStoredText(TextColumn& column, int field, Reader* reader, int n, int threads);
    void fillText(TextColumn& column, int field, int position);
    void fillNumber(NumberColumn& column, int field, int position);
    void fillCategory(CategoryColumn& column, int field, int position);
    void buildRank(RankColumn& column, Reader* reader = nullptr);
    void placeInRank(RankColumn& column, int position);
    // Places the items from `first` on, all appended since the column was last in step.
    void placeManyInRank(RankColumn& column, int first);
    // Keeps the texts of positions [from, to) as the rank column now has them.
    void holdTexts(RankColumn& column, int from, int to);
    // True when every item holds the text the column holds for its position.
    bool stillHolds(const RankColumn& column);
    // `sorted` gets the row indices of `rows` (ascending item positions) in the column's order.
    static void inRankOrder(const RankColumn& column, const QVector<int>& rows, bool descending, QVector<int>* sorted);
    void unplaceFromRank(RankColumn& column, int position);
    // The text, number and category columns of one field at one position; ranks apart.
    void fillPosition(FieldColumns& columns, int field, int position);
    void refreshPosition(int position, bool appended);
    void appendId(int position);

    std::vector<quint8> conditionMask(const CDataFile::sFormulaElement& condition);
    std::vector<quint8> filterMask(CDataFile::sFilter* filter);
    std::vector<quint8> tagFilterMask();

    CDataFile* df;
    quint64 changes = 1;
    quint64 edits = 0;
    quint64 structure = 0;
    QVector<int> itemNumbers; // per position
    QVector<qint64> ids;      // per position, when asked for: the items' static ids
    QHash<int, FieldColumns*> fields;
    std::vector<quint8> passed;
    quint64 passedRevision = 0;
    quint64 passedSelection = 0;
    int lastTagPassed = -1;
    std::vector<std::unique_ptr<Ahead>> ahead;
    // Rank columns kept aside by itemsChanged(), by field, and the structure they were ranked in.
    QHash<int, RankColumn*> setAside;
    quint64 setAsideStructure = 0;
    quint64 onDemand = 0;
    std::unique_ptr<Background> background;
};
