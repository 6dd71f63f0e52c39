#include "columncache.h"

#include "filterterms.h"
#include "gridkeys.h"
#include "ranges.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

bool CColumnCache::enabled = true;
int CColumnCache::parallelFrom = 65536;
std::function<void(int)> CColumnCache::backgroundRankRead;

using namespace FilterTerms;

namespace {

bool isCategoryType(int type)
{
    return type == CDataFile::ET_CATEGORY || type == CDataFile::ET_FIXEDCATEGORY || type == CDataFile::ET_TAGS;
}

bool hasSurrogates(const ushort* text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (QChar::isSurrogate(text[i]))
            return true;
    }
    return false;
}

// Case-insensitive comparison in the toolkit folds every UTF-16 unit on its own (pairs aside,
// which are left to the direct path): comparing folded texts unit by unit gives its answers.
inline ushort foldUnit(ushort c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? ushort(c + 32) : c;
    return QChar(c).toCaseFolded().unicode();
}

int compareUnits(const ushort* a, int al, const ushort* b, int bl)
{
    const int n = qMin(al, bl);
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    }
    return al == bl ? 0 : (al < bl ? -1 : 1);
}

bool containsUnits(const ushort* text, int length, const ushort* needle, int needleLength)
{
    if (needleLength == 0)
        return true;
    const int last = length - needleLength;
    if (last < 0)
        return false;
    int at = 0;
#ifdef __SSE2__
    // Eight places at a time, each tested on the needle's first and last unit together: common
    // first letters then rarely reach the comparison of the whole needle.
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i final = _mm_set1_epi16(short(needle[needleLength - 1]));
    const size_t inner = needleLength > 2 ? size_t(needleLength - 2) * sizeof(ushort) : 0;
    for (; at + 8 <= last + 1; at += 8) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + needleLength - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(head, first), _mm_cmpeq_epi16(tail, final))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(text + at + bit / 2 + 1, needle + 1, inner) == 0)
                return true;
            mask &= ~(3u << bit);
        }
    }
#endif
    const size_t rest = size_t(needleLength - 1) * sizeof(ushort);
    for (; at <= last; ++at) {
        if (text[at] == needle[0] && std::memcmp(text + at + 1, needle + 1, rest) == 0)
            return true;
    }
    return false;
}

// The outcome of a text operator on two folded texts, as QString gives it for the unfolded ones
// compared without regard to case.
bool foldedOutcome(int op, const ushort* text, int length, const ushort* value, int valueLength)
{
    switch (op) {
    case CDataFile::FO_CONTAINS:
        return containsUnits(text, length, value, valueLength);
    case CDataFile::FO_NOT_CONTAINS:
        return !containsUnits(text, length, value, valueLength);
    case CDataFile::FO_STARTS_WITH:
        return length >= valueLength && std::memcmp(text, value, size_t(valueLength) * sizeof(ushort)) == 0;
    case CDataFile::FO_ENDS_WITH:
        return length >= valueLength
               && std::memcmp(text + length - valueLength, value, size_t(valueLength) * sizeof(ushort)) == 0;
    default:
        break;
    }
    const int order = compareUnits(text, length, value, valueLength);
    switch (op) {
    case CDataFile::FO_EQUAL:
        return order == 0;
    case CDataFile::FO_NOT_EQUAL:
        return order != 0;
    case CDataFile::FO_GREATER:
        return order > 0;
    case CDataFile::FO_GREATER_EQUAL:
        return order >= 0;
    case CDataFile::FO_LESS:
        return order < 0;
    default:
        return order <= 0;
    }
}

quint64 mix(quint64 h, quint64 v)
{
    // splitmix64 step: enough to tell states apart, not a security measure.
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    return h ^ (h >> 29);
}

quint64 mixText(quint64 h, const QString& text)
{
    return mix(h, qHash(text) + (quint64(text.size()) << 32) + (text.isNull() ? 1 : 0));
}

quint64 mixCondition(quint64 h, const CDataFile::sFormulaElement& c)
{
    h = mix(h, quint64(quint32(c.connector)) | (quint64(quint32(c.op)) << 32));
    h = mix(h, quint64(quint32(c.field)) | (quint64(c.caseSensitive) << 32));
    h = mixText(h, c.value);
    h = mix(h, quint64(c.nested.size()));
    for (const CDataFile::sFormulaElement& n : c.nested)
        h = mixCondition(h, n);
    return h;
}

// Stable counting sort of row indexes by the rank of their row's item; descending keeps equal
// ranks in their order.
void sortByRank(QVector<int>* order, const QVector<int>& rows, const QVector<int>& rank, int ranks, bool descending)
{
    if (order->size() < 2)
        return;
    auto key = [&](int row) { return descending ? ranks - 1 - rank[rows[row]] : rank[rows[row]]; };
    QVector<int> start(ranks + 1, 0);
    for (int row : qAsConst(*order))
        ++start[key(row) + 1];
    for (int r = 1; r <= ranks; ++r)
        start[r] += start[r - 1];
    QVector<int> sorted(order->size());
    for (int row : qAsConst(*order))
        sorted[start[key(row)]++] = row;
    order->swap(sorted);
}

// Threads for building a column of `n` items. Beside the window's thread the build has the
// processors the window leaves while it waits: two.
int buildThreads(int n, bool beside)
{
    if (n < CColumnCache::parallelFrom)
        return 1;
    return beside ? qMin(2, Ranges::threadsFor(n, 1)) : Ranges::threadsFor(n, 1);
}

// Room for `n` elements of an array written once and read often. A large one goes on huge pages
// where the system offers them: its first touch then costs a fault per 2 MB rather than per 4 KB,
// which in a virtual machine was most of the cost of building a text column.
template <typename T>
void reserveLarge(QVector<T>& array, int n)
{
    array.reserve(n);
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    const size_t bytes = size_t(n) * sizeof(T);
    if (bytes < (size_t(4) << 20))
        return;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(array.data());
    const uintptr_t page = 4096;
    const uintptr_t from = (begin + page - 1) & ~(page - 1);
    const uintptr_t to = (begin + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// Defined with the ranks below.
void prefetchText(const QVector<CDataFile::slinedata*>& items, int p, int field);
void prefetchValue(const QVector<CDataFile::slinedata*>& items, int p, int field);
bool isPlainTextType(int type);

} // namespace

// Texts and tag lists are runs kept one after another in one array; a changed item's run goes to
// the end and the old one is reclaimed once half the array is left over.
struct CColumnCache::TextColumn {
    QVector<ushort> chars;  // folded texts
    QVector<int> start;     // per position
    QVector<int> length;    // per position; -1 when the field lies beyond the item's values
    QVector<quint8> direct; // per position: surrogates, which only the direct path compares right
    qint64 garbage = 0;
};

struct CColumnCache::NumberColumn {
    QVector<double> value;
    QVector<quint8> state; // 0 a number, 1 no value object, 2 beyond the item's values
};

struct CColumnCache::RankColumn {
    CDataFile::snames column;
    bool rankable = false;
    CGridSortKey::Kind kind = CGridSortKey::Null;
    QVector<int> rank;  // per position; equal keys share a rank
    QVector<int> order; // positions by key, then by position
    int ranks = 0;      // above every rank in use
    // Stored texts: the text each position was ranked by, shared with its item. An item's text
    // that was replaced or changed no longer shares it (a change to a shared text copies it first),
    // so comparing the two texts' data tells whether the position is still in place. Empty when
    // not kept.
    QVector<QString> held;
};

struct CColumnCache::CategoryColumn {
    int type = -1;
    // Category, Fixed Category: the id of the item's stored text; -1 beyond the item's values.
    QVector<int> key;
    QVector<QString> texts;
    QHash<QString, int> ids;
    // Tags: the stored tag indexes of each item, one run per item.
    QVector<int> tagStart;
    QVector<int> tagCount; // -1 beyond the item's values
    QVector<int> tags;
    qint64 garbage = 0;
};

struct CColumnCache::FieldColumns {
    TextColumn* text = nullptr;
    NumberColumn* numbers = nullptr;
    RankColumn* rank = nullptr;
    CategoryColumn* category = nullptr;
    ~FieldColumns()
    {
        delete text;
        delete numbers;
        delete rank;
        delete category;
    }
};

// A column on its way: the thread owns it until it is done.
struct CColumnCache::Ahead {
    int field = -1;
    std::unique_ptr<RankColumn> rank;
    std::unique_ptr<CategoryColumn> category;
    std::future<void> done;
};

namespace {

// Lets threads read the items only while the window's thread has let them: a reader waits at the
// gate while it is held, and the holder waits for the readers inside to stand aside, which they
// do every few items when asked.
class ReadGate
{
public:
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !held; });
        ++readers;
    }
    void leave()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--readers == 0)
            changed.notify_all();
    }
    // True when the reader stood aside (what it read before may have changed meanwhile).
    bool standAsideIfAsked()
    {
        if (!wanted.load(std::memory_order_acquire))
            return false;
        leave();
        enter();
        return true;
    }
    // Only the window's thread holds and releases.
    void hold()
    {
        if (wanted.load(std::memory_order_relaxed))
            return;
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        wanted.store(true, std::memory_order_release);
        changed.wait(lock, [this] { return readers == 0; });
    }
    void release()
    {
        if (!wanted.load(std::memory_order_relaxed))
            return;
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
        wanted.store(false, std::memory_order_release);
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    int readers = 0;
    std::atomic<bool> wanted{true};
};

const int backgroundDone = QEvent::registerEventType();

} // namespace

// One column being built beside the window's thread, from the items as they were when it began.
struct CColumnCache::Job {
    enum Kind { Rank, Category, Text, Numbers };
    Kind kind = Rank;
    int field = -1;
    CDataFile::snames column; // Rank
    int type = -1;            // Category, Text: the field's type
    quint64 changes = 0;
    quint64 structure = 0;
    int items = 0;
    int firstNumber = -1;
    int lastNumber = -1;
    std::unique_ptr<RankColumn> rank;
    std::unique_ptr<CategoryColumn> category;
    std::unique_ptr<TextColumn> text;
    std::unique_ptr<NumberColumn> numbers;
    bool stopped = false;
    // Set by the job's thread as it posts its end: from then on `done` is a moment away.
    std::atomic<bool> ending{false};
    std::future<void> done;
};

// What a build beside the window's thread goes through to read the items: each of its threads
// begins and ends its reading with it and steps through it every few items.
struct CColumnCache::Reader {
    CColumnCache* cache;
    Job* job;
    ReadGate* gate;
    std::atomic<bool> stop{false};

    // False when the thread is not to read at all (it has left again).
    bool begin()
    {
        gate->enter();
        if (stop || !valid()) {
            stop = true;
            gate->leave();
            return false;
        }
        return true;
    }
    void end() { gate->leave(); }
    // False when the build is to stop; the thread is still inside until end().
    bool step()
    {
        if (stop)
            return false;
        if (gate->standAsideIfAsked() && (stop || !valid())) {
            stop = true;
            return false;
        }
        return true;
    }
    // Whether the items are still those the build began with, as far as the cache can tell.
    bool valid() const
    {
        const QVector<CDataFile::slinedata*>& items = cache->df->doc.items;
        if (cache->changes != job->changes || items.size() != job->items
            || cache->structureFingerprint() != job->structure)
            return false;
        return items.isEmpty()
               || (items.constFirst()->number == job->firstNumber && items.constLast()->number == job->lastNumber);
    }
};

// Brings the window's thread and the background's threads together: any event the window's
// thread handles keeps the threads off the items, its going to sleep lets them on, and their
// finished column comes back as an event.
struct CColumnCache::Background {
    class Hook : public QObject
    {
    public:
        explicit Hook(Background* owner)
            : owner(owner)
        {
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            owner->gate.hold();
            return QObject::eventFilter(watched, event);
        }
        bool event(QEvent* event) override
        {
            if (event->type() != backgroundDone)
                return QObject::event(event);
            // The job's thread posts this as its last step, so the event may come before its
            // future is ready; taken in then, or the next job would wait for some other call to
            // take it. An event of an earlier job, abandoned since, waits for nothing.
            if (owner->job && owner->job->ending.load(std::memory_order_acquire))
                owner->job->done.wait();
            owner->cache->takeBackground();
            return true;
        }

    private:
        Background* owner;
    };

    explicit Background(CColumnCache* cache)
        : cache(cache)
        , hook(this)
    {
        QCoreApplication::instance()->installEventFilter(&hook);
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &hook, [this] {
            if (job)
                gate.release();
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &hook, [this] { gate.hold(); });
    }
    ~Background()
    {
        finish(true);
        QCoreApplication::instance()->removeEventFilter(&hook);
    }
    // Waits for the job to end, or to give up at once with `abandon`; the gate is held after.
    void finish(bool abandon)
    {
        if (!job)
            return;
        if (abandon && reader)
            reader->stop = true;
        gate.release();
        job->done.wait();
        gate.hold();
    }

    CColumnCache* cache;
    ReadGate gate;
    Hook hook;
    std::unique_ptr<Job> job;
    std::unique_ptr<Reader> reader;
    QVector<CDataFile::snames> ranks;
    QVector<int> categories;
    QVector<int> texts;
    QVector<int> numbers;
    quint64 wishStructure = 0;
};

CColumnCache::CColumnCache(CDataFile* collection)
    : df(collection)
{
}

CColumnCache::~CColumnCache()
{
    background.reset();
    settle();
    qDeleteAll(fields);
    qDeleteAll(setAside);
}

void CColumnCache::settle()
{
    if (background) {
        background->gate.hold();
        if (background->job && background->job->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            takeBackground();
    }
    if (ahead.empty())
        return;
    std::vector<std::unique_ptr<Ahead>> built;
    built.swap(ahead);
    for (const std::unique_ptr<Ahead>& a : built) {
        // A build that failed (out of memory) leaves nothing: the column is built when asked for,
        // on this thread, as it would have been.
        try {
            a->done.get();
        } catch (...) {
            continue;
        }
        FieldColumns& columns = columnsOf(a->field);
        if (a->rank && !columns.rank)
            columns.rank = a->rank.release();
        if (a->category && !columns.category)
            columns.category = a->category.release();
    }
}

void CColumnCache::buildAhead(const CDataFile::snames* sortColumn, int categoryField)
{
    settle();
    sync();
    const int fieldCount = df->doc.fields.size();
    auto built = [this](int field) { return fields.value(field, nullptr); };
    if (sortColumn && sortColumn->fieldIndex >= 0 && sortColumn->fieldIndex < fieldCount
        && isPlainTextType(sortColumn->type) && !(built(sortColumn->fieldIndex) && built(sortColumn->fieldIndex)->rank)) {
        auto a = std::make_unique<Ahead>();
        a->field = sortColumn->fieldIndex;
        a->rank = std::make_unique<RankColumn>();
        a->rank->column = *sortColumn;
        RankColumn* column = a->rank.get();
        a->done = std::async(std::launch::async, [this, column] { buildRank(*column); });
        ahead.push_back(std::move(a));
    }
    if (categoryField >= 0 && categoryField < fieldCount
        && !(built(categoryField) && built(categoryField)->category)) {
        const int type = df->doc.fields.at(categoryField).type;
        if (type != CDataFile::ET_CATEGORY && type != CDataFile::ET_FIXEDCATEGORY && type != CDataFile::ET_TAGS)
            return;
        auto a = std::make_unique<Ahead>();
        a->field = categoryField;
        a->category = std::make_unique<CategoryColumn>();
        a->category->type = type;
        CategoryColumn* column = a->category.get();
        a->done = std::async(std::launch::async, [this, column, categoryField] { buildCategory(*column, categoryField); });
        ahead.push_back(std::move(a));
    }
}

void CColumnCache::buildInBackground(const QVector<CDataFile::snames>& rankColumns,
                                     const QVector<int>& categoryFields, const QVector<int>& textFields,
                                     const QVector<int>& numberFields)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!enabled || !app || QThread::currentThread() != app->thread() || !QAbstractEventDispatcher::instance())
        return;
    settle();
    sync();
    if (!background)
        background = std::make_unique<Background>(this);
    Background& b = *background;
    b.ranks = rankColumns;
    b.categories = categoryFields;
    b.texts = textFields;
    b.numbers = numberFields;
    b.wishStructure = structure;
    planBackground();
}

bool CColumnCache::buildingInBackground() const
{
    // Only what the window's events have taken in counts: a finished column that nothing has
    // taken in yet is still being built, as far as the views are concerned.
    return background && background->job;
}

bool CColumnCache::inStep() const
{
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    if (structure == 0 || itemNumbers.size() != items.size() || structureFingerprint() != structure)
        return false;
    return items.isEmpty()
           || (itemNumbers.constFirst() == items.constFirst()->number
               && itemNumbers.constLast() == items.constLast()->number);
}

void CColumnCache::planBackground()
{
    Background& b = *background;
    // After the caches were dropped nothing is lost by taking the items in afresh.
    if (structure == 0)
        sync();
    if (b.job || b.wishStructure != structure || !inStep())
        return;
    const int fieldCount = df->doc.fields.size();
    auto built = [this](int field) { return fields.value(field, nullptr); };
    auto job = std::make_unique<Job>();
    bool found = false;
    // Numbers (quick to build), then texts: a first search or filter waits longest for its
    // columns.
    for (int i = 0; !found && i < b.numbers.size(); ++i) {
        const int f = b.numbers.at(i);
        if (f < 0 || f >= fieldCount || (built(f) && built(f)->numbers))
            continue;
        job->kind = Job::Numbers;
        job->field = f;
        found = true;
    }
    for (int i = 0; !found && i < b.texts.size(); ++i) {
        const int f = b.texts.at(i);
        if (f < 0 || f >= fieldCount || (built(f) && built(f)->text))
            continue;
        job->kind = Job::Text;
        job->field = f;
        job->type = df->doc.fields.at(f).type;
        found = true;
    }
    for (int i = 0; !found && i < b.categories.size(); ++i) {
        const int f = b.categories.at(i);
        if (f < 0 || f >= fieldCount || !isCategoryType(df->doc.fields.at(f).type))
            continue;
        const FieldColumns* columns = built(f);
        if (columns && columns->category && columns->category->type == df->doc.fields.at(f).type)
            continue;
        job->kind = Job::Category;
        job->field = f;
        job->type = df->doc.fields.at(f).type;
        found = true;
    }
    for (int i = 0; !found && i < b.ranks.size(); ++i) {
        const CDataFile::snames& column = b.ranks.at(i);
        const int f = column.fieldIndex;
        if (f < 0 || f >= fieldCount || df->doc.fields.at(f).type != column.type || setAside.contains(f))
            continue;
        const FieldColumns* columns = built(f);
        if (columns && columns->rank && columns->rank->column.type == column.type
            && columns->rank->column.values == column.values)
            continue;
        job->kind = Job::Rank;
        job->field = f;
        job->column = column;
        found = true;
    }
    if (!found)
        return;
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    job->changes = changes;
    job->structure = structure;
    job->items = items.size();
    job->firstNumber = items.isEmpty() ? -1 : items.constFirst()->number;
    job->lastNumber = items.isEmpty() ? -1 : items.constLast()->number;
    b.reader = std::make_unique<Reader>();
    b.reader->cache = this;
    b.reader->job = job.get();
    b.reader->gate = &b.gate;
    Job* j = job.get();
    Reader* reader = b.reader.get();
    QObject* hook = &b.hook;
    j->done = std::async(std::launch::async, [this, j, reader, hook] {
        try {
            switch (j->kind) {
            case Job::Rank:
                j->rank = std::make_unique<RankColumn>();
                j->rank->column = j->column;
                buildRank(*j->rank, reader);
                break;
            case Job::Category:
                j->category = std::make_unique<CategoryColumn>();
                j->category->type = j->type;
                buildCategory(*j->category, j->field, reader);
                break;
            case Job::Text:
                j->text = std::make_unique<TextColumn>();
                buildText(*j->text, j->field, reader);
                break;
            case Job::Numbers:
                j->numbers = std::make_unique<NumberColumn>();
                buildNumbers(*j->numbers, j->field, reader);
                break;
            }
            j->stopped = reader->stop;
        } catch (...) {
            // Out of memory: nothing is taken in; the column is built when asked for.
            j->stopped = true;
        }
        j->ending.store(true, std::memory_order_release);
        QCoreApplication::postEvent(hook, new QEvent(QEvent::Type(backgroundDone)));
    });
    b.job = std::move(job);
}

void CColumnCache::takeBackground()
{
    if (!background || !background->job)
        return;
    Background& b = *background;
    b.gate.hold();
    if (b.job->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::unique_ptr<Job> job = std::move(b.job);
    b.reader.reset();
    // Taken in only when nothing changed since it began: any change the cache was told of, or
    // noticed, moves `changes`.
    if (!job->stopped && job->changes == changes && job->structure == structure && inStep()
        && job->items == df->doc.items.size()) {
        FieldColumns& columns = columnsOf(job->field);
        switch (job->kind) {
        case Job::Rank:
            if (!columns.rank) {
                columns.rank = job->rank.release();
                delete setAside.take(job->field);
            }
            break;
        case Job::Category:
            if (!columns.category)
                columns.category = job->category.release();
            break;
        case Job::Text:
            if (!columns.text)
                columns.text = job->text.release();
            break;
        case Job::Numbers:
            if (!columns.numbers)
                columns.numbers = job->numbers.release();
            break;
        }
    }
    planBackground();
}

void CColumnCache::awaitBackground(int kind, int field)
{
    if (!background || !background->job)
        return;
    Background& b = *background;
    if (b.job->kind != kind || b.job->field != field)
        return;
    b.finish(false);
    takeBackground();
}

void CColumnCache::invalidate()
{
    settle();
    qDeleteAll(setAside);
    setAside.clear();
    qDeleteAll(fields);
    fields.clear();
    itemNumbers.clear();
    ids.clear();
    structure = 0;
    passed.clear();
    ++changes;
    ++edits;
}

void CColumnCache::itemsChanged()
{
    settle();
    QHash<int, RankColumn*> kept;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        RankColumn*& column = it.value()->rank;
        if (column && column->rankable && column->held.size() == column->rank.size()) {
            kept.insert(it.key(), column);
            column = nullptr;
        }
    }
    const quint64 rankedIn = structure;
    invalidate();
    setAside = kept;
    setAsideStructure = rankedIn;
}

void CColumnCache::fieldChanged(int field)
{
    settle();
    delete setAside.take(field);
    if (FieldColumns* columns = fields.take(field))
        delete columns;
    ++changes;
    ++edits;
}

quint64 CColumnCache::structureFingerprint() const
{
    quint64 h = mix(0x51ed27, quint64(df->doc.fields.size()));
    for (const CDataFile::sdtype& field : qAsConst(df->doc.fields)) {
        h = mix(h, quint64(quint32(field.type)));
        h = mix(h, quint64(field.values.size()));
        for (const QString& value : field.values)
            h = mixText(h, value);
    }
    h = mixText(h, df->doc.format.dateFormat);
    h = mixText(h, df->doc.options.value(QStringLiteral("rew_author_name")));
    // Zero is kept for "nothing built yet".
    return h ? h : 1;
}

quint64 CColumnCache::selectionFingerprint() const
{
    quint64 h = mix(0x7a9, quint64(df->doc.tagFilterOn));
    if (df->doc.tagFilterOn) {
        for (const CDataFile::sdtype& field : df->doc.fields) {
            h = mix(h, quint64(field.tagSelected));
            if (!field.tagSelected)
                continue;
            h = mix(h, quint64(field.tagValues.size()));
            for (const QString& value : field.tagValues)
                h = mixText(h, value);
        }
    }
    const int mode = df->local.filterMode;
    h = mix(h, quint64(quint32(mode)));
    const CDataFile::sFilter* filter = nullptr;
    if (mode == 1)
        filter = &df->local.activeFilter;
    else if (mode >= 2 && mode - 2 < df->doc.filters.size())
        filter = &df->doc.filters[mode - 2];
    if (filter) {
        h = mix(h, quint64(filter->conditions.size()));
        for (const CDataFile::sFormulaElement& c : filter->conditions)
            h = mixCondition(h, c);
    }
    return h;
}

void CColumnCache::sync()
{
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const quint64 now = structureFingerprint();
    bool same = now == structure && itemNumbers.size() == items.size();
    if (same && !items.isEmpty())
        same = itemNumbers.constFirst() == items.constFirst()->number
               && itemNumbers.constLast() == items.constLast()->number;
    if (same)
        return;
    qDeleteAll(fields);
    fields.clear();
    passed.clear();
    structure = now;
    ids.clear();
    itemNumbers.resize(items.size());
    for (int p = 0; p < items.size(); ++p)
        itemNumbers[p] = items.at(p)->number;
    ++changes;
    ++edits;
}

CColumnCache::FieldColumns& CColumnCache::columnsOf(int field)
{
    FieldColumns*& columns = fields[field];
    if (!columns)
        columns = new FieldColumns;
    return *columns;
}

// ---- Texts ----

void CColumnCache::appendFolded(QVector<ushort>& chars, int field, int position, int* length, bool* direct) const
{
    CDataFile::slinedata* item = df->doc.items.at(position);
    *length = -1;
    *direct = false;
    if (field >= item->values.size())
        return;
    // A stored text is read where it lies; other values are made into text.
    QString made;
    const QString* text = &made;
    if (isPlainTextType(df->doc.fields.at(field).type)) {
        if (const void* stored = item->values.at(field))
            text = static_cast<const QString*>(stored);
    } else {
        made = df->fieldToText(item, field, false);
    }
    const int start = chars.size();
    *length = text->size();
    chars.resize(start + *length);
    // Not utf16(), which may write to the text; nothing here relies on a final NUL.
    const ushort* from = reinterpret_cast<const ushort*>(text->constData());
    ushort* to = chars.data() + start;
    *direct = hasSurrogates(from, *length);
    for (int i = 0; i < *length; ++i)
        to[i] = foldUnit(from[i]);
}

void CColumnCache::fillText(TextColumn& column, int field, int position)
{
    const bool append = position == column.length.size();
    if (!append && column.length[position] > 0)
        column.garbage += column.length[position];
    const int start = column.chars.size();
    int length = -1;
    bool direct = false;
    appendFolded(column.chars, field, position, &length, &direct);
    if (append) {
        column.start.append(start);
        column.length.append(length);
        column.direct.append(direct);
    } else {
        column.start[position] = start;
        column.length[position] = length;
        column.direct[position] = direct;
    }
    if (column.garbage > 4096 && column.garbage * 2 > column.chars.size()) {
        QVector<ushort> packed;
        packed.reserve(int(column.chars.size() - column.garbage));
        for (int p = 0; p < column.start.size(); ++p) {
            const int n = qMax(0, column.length[p]);
            const int at = packed.size();
            packed.resize(at + n);
            std::copy(column.chars.constData() + column.start[p], column.chars.constData() + column.start[p] + n,
                      packed.data() + at);
            column.start[p] = at;
        }
        column.chars.swap(packed);
        column.garbage = 0;
    }
}

CColumnCache::TextColumn& CColumnCache::text(int field)
{
    if (!columnsOf(field).text)
        awaitBackground(Job::Text, field);
    FieldColumns& columns = columnsOf(field);
    if (!columns.text) {
        ++onDemand;
        columns.text = new TextColumn;
        buildText(*columns.text, field);
    }
    return *columns.text;
}

void CColumnCache::buildText(TextColumn& column, int field, Reader* reader)
{
    // Reaching the texts waits on memory: ranges of items are read side by side, each into runs of
    // its own, and the runs joined in item order, as one pass would have laid them out.
    const int n = reader ? reader->job->items : df->doc.items.size();
    const int threads = buildThreads(n, reader != nullptr);
    if (isPlainTextType(reader ? reader->job->type : df->doc.fields.at(field).type)) {
        buildStoredText(column, field, reader, n, threads);
        return;
    }
    std::vector<TextColumn> parts(static_cast<size_t>(threads));
    Ranges::run(threads, threads, [&](int first, int last) {
        if (reader && !reader->begin())
            return;
        for (int t = first; t < last; ++t) {
            TextColumn& part = parts[size_t(t)];
            const int from = int(qint64(n) * t / threads);
            const int to = int(qint64(n) * (t + 1) / threads);
            part.start.reserve(to - from);
            part.length.reserve(to - from);
            part.direct.reserve(to - from);
            for (int p = from; p < to; ++p) {
                if (reader && (p & 31) == 0 && !reader->step())
                    break;
                int length = -1;
                bool direct = false;
                part.start.append(part.chars.size());
                appendFolded(part.chars, field, p, &length, &direct);
                part.length.append(length);
                part.direct.append(direct);
            }
        }
        if (reader)
            reader->end();
    });
    if (reader && reader->stop)
        return;
    int chars = 0;
    for (const TextColumn& part : parts)
        chars += part.chars.size();
    reserveLarge(column.chars, chars);
    column.start.reserve(n);
    column.length.reserve(n);
    column.direct.reserve(n);
    for (const TextColumn& part : parts) {
        const int offset = column.chars.size();
        column.chars += part.chars;
        for (int start : part.start)
            column.start.append(start + offset);
        column.length += part.length;
        column.direct += part.direct;
    }
}

void CColumnCache::buildStoredText(TextColumn& column, int field, Reader* reader, int n, int threads)
{
    // The stored texts are measured first and then folded straight into their places in one
    // array: growing runs and joining them touched every unit twice more, and fresh memory costs
    // a fault per page on its first touch.
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    column.start.resize(n);
    column.length.resize(n);
    column.direct.resize(n);
    int* length = column.length.data();
    Ranges::run(n, threads, [&](int from, int to) {
        if (reader && !reader->begin())
            return;
        for (int p = from; p < to; ++p) {
            if (reader && (p & 63) == 0 && !reader->step())
                break;
            prefetchText(items, p, field);
            const CDataFile::slinedata* item = items.at(p);
            const QString* text = field < item->values.size() ? static_cast<const QString*>(item->values.at(field)) : nullptr;
            length[p] = field < item->values.size() ? (text ? text->size() : 0) : -1;
        }
        if (reader)
            reader->end();
    });
    if (reader && reader->stop)
        return;
    qint64 total = 0;
    int* start = column.start.data();
    for (int p = 0; p < n; ++p) {
        start[p] = int(total);
        total += qMax(0, length[p]);
    }
    if (total > std::numeric_limits<int>::max() / 2)
        throw std::bad_alloc();
    reserveLarge(column.chars, int(total));
    column.chars.resize(int(total));
    ushort* chars = column.chars.data();
    quint8* direct = column.direct.data();
    std::atomic<bool> moved{false};
    Ranges::run(n, threads, [&](int from, int to) {
        if (reader && !reader->begin())
            return;
        for (int p = from; p < to; ++p) {
            if (reader && (p & 31) == 0 && !reader->step())
                break;
            prefetchText(items, p, field);
            const CDataFile::slinedata* item = items.at(p);
            const QString* text = field < item->values.size() ? static_cast<const QString*>(item->values.at(field)) : nullptr;
            const int l = field < item->values.size() ? (text ? text->size() : 0) : -1;
            // Beside the window a text may have changed since it was measured: the column is
            // then given up.
            if (l != length[p]) {
                moved = true;
                break;
            }
            direct[p] = 0;
            if (l <= 0)
                continue;
            const ushort* units = reinterpret_cast<const ushort*>(text->constData());
            direct[p] = hasSurrogates(units, l);
            ushort* to = chars + start[p];
            for (int i = 0; i < l; ++i)
                to[i] = foldUnit(units[i]);
        }
        if (reader)
            reader->end();
    });
    if (moved && reader)
        reader->stop = true;
}

// ---- Numbers ----

void CColumnCache::fillNumber(NumberColumn& column, int field, int position)
{
    CDataFile::slinedata* item = df->doc.items.at(position);
    double value = 0;
    quint8 state = 0;
    if (field >= item->values.size()) {
        state = 2;
    } else if (const void* stored = item->values.at(field)) {
        switch (df->doc.fields.at(field).type) {
        case CDataFile::ET_NUMBER:
            value = *static_cast<const double*>(stored);
            break;
        case CDataFile::ET_FORMULA:
            value = static_cast<const CDataFile::SDTFormula*>(stored)->result;
            break;
        default:
            value = *static_cast<const int*>(stored);
            break;
        }
    } else {
        state = 1;
    }
    if (position == column.value.size()) {
        column.value.append(value);
        column.state.append(state);
    } else {
        column.value[position] = value;
        column.state[position] = state;
    }
}

CColumnCache::NumberColumn& CColumnCache::numbers(int field)
{
    if (!columnsOf(field).numbers)
        awaitBackground(Job::Numbers, field);
    FieldColumns& columns = columnsOf(field);
    if (!columns.numbers) {
        ++onDemand;
        columns.numbers = new NumberColumn;
        buildNumbers(*columns.numbers, field);
    }
    return *columns.numbers;
}

void CColumnCache::buildNumbers(NumberColumn& column, int field, Reader* reader)
{
    const int n = reader ? reader->job->items : df->doc.items.size();
    // Reaching the values waits on memory: ranges of items are read side by side.
    column.value.resize(n);
    column.state.resize(n);
    Ranges::run(n, buildThreads(n, reader != nullptr), [&](int from, int to) {
        if (reader && !reader->begin())
            return;
        for (int p = from; p < to; ++p) {
            if (reader && (p & 63) == 0 && !reader->step())
                break;
            prefetchValue(df->doc.items, p, field);
            fillNumber(column, field, p);
        }
        if (reader)
            reader->end();
    });
}

// ---- Categories ----

void CColumnCache::fillCategory(CategoryColumn& column, int field, int position)
{
    CDataFile::slinedata* item = df->doc.items.at(position);
    const bool append = position == (column.type == CDataFile::ET_TAGS ? column.tagCount.size() : column.key.size());
    const bool beyond = field >= item->values.size();
    const void* stored = beyond ? nullptr : item->values.at(field);
    if (column.type == CDataFile::ET_TAGS) {
        if (!append && column.tagCount[position] > 0)
            column.garbage += column.tagCount[position];
        const int start = column.tags.size();
        int count = beyond ? -1 : 0;
        if (stored) {
            // Appended one by one, the array grows by doubling; reserving the exact size for every
            // item would copy the whole array each time.
            const QList<int>& tags = static_cast<const CDataFile::SDTCategorySet*>(stored)->values;
            for (int tag : tags)
                column.tags.append(tag);
            count = tags.size();
        }
        if (append) {
            column.tagStart.append(start);
            column.tagCount.append(count);
        } else {
            column.tagStart[position] = start;
            column.tagCount[position] = count;
        }
        if (column.garbage > 4096 && column.garbage * 2 > column.tags.size()) {
            QVector<int> packed;
            packed.reserve(int(column.tags.size() - column.garbage));
            for (int p = 0; p < column.tagStart.size(); ++p) {
                const int n = qMax(0, column.tagCount[p]);
                const int at = packed.size();
                for (int i = 0; i < n; ++i)
                    packed.append(column.tags.at(column.tagStart[p] + i));
                column.tagStart[p] = at;
            }
            column.tags.swap(packed);
            column.garbage = 0;
        }
        return;
    }
    int key = -1;
    if (!beyond) {
        const QString text = stored ? *static_cast<const QString*>(stored) : QString();
        auto found = column.ids.constFind(text);
        if (found == column.ids.constEnd()) {
            found = column.ids.insert(text, column.texts.size());
            column.texts.append(text);
        }
        key = found.value();
    }
    if (append)
        column.key.append(key);
    else
        column.key[position] = key;
}

CColumnCache::CategoryColumn& CColumnCache::category(int field)
{
    FieldColumns& columns = columnsOf(field);
    const int type = df->doc.fields.at(field).type;
    if (columns.category && columns.category->type != type) {
        delete columns.category;
        columns.category = nullptr;
    }
    if (!columns.category) {
        awaitBackground(Job::Category, field);
        FieldColumns& now = columnsOf(field);
        if (now.category && now.category->type == type)
            return *now.category;
        delete now.category;
        ++onDemand;
        now.category = new CategoryColumn;
        now.category->type = type;
        buildCategory(*now.category, field);
        return *now.category;
    }
    return *columns.category;
}

void CColumnCache::buildCategory(CategoryColumn& column, int field, Reader* reader)
{
    // The empty text is always id 0: items without a value share it.
    column.ids.insert(QString(), 0);
    column.texts.append(QString());
    const int n = reader ? reader->job->items : df->doc.items.size();
    const bool texts = column.type != CDataFile::ET_TAGS;
    if (texts)
        column.key.reserve(n);
    if (reader && !reader->begin())
        return;
    for (int p = 0; p < n; ++p) {
        if (reader && (p & 31) == 0 && !reader->step())
            break;
        // Building the column waits on memory, as the ranks do: the texts a few items ahead are
        // fetched meanwhile.
        if (texts)
            prefetchText(df->doc.items, p, field);
        fillCategory(column, field, p);
    }
    if (reader)
        reader->end();
}

// ---- Ranks ----

namespace {

// A key the ranks can order: every key of a rankable column is of one of these kinds, and for
// them the grid's comparison is a strict weak order.
struct RankKey {
    CGridSortKey::Kind kind = CGridSortKey::Null;
    QString text;
    double number = 0;
    qint64 integer = 0;
    bool usable = false;
};

// Whether dates in `pattern` read as any text at all (a pattern without a day, month or year part
// shows every date as empty).
bool datesHaveText(const QString& pattern)
{
    // Asked once per item without a date, on several threads: the last answer is kept per thread.
    thread_local QString last;
    thread_local bool shown = false;
    if (last.isNull() || last != pattern) {
        last = pattern.isNull() ? QStringLiteral("") : pattern;
        shown = !CDataFile::dateToString(2000, 1, 1, pattern).isEmpty();
    }
    return shown;
}

RankKey rankKey(CDataFile* df, CDataFile::slinedata* item, const CDataFile::snames& column)
{
    RankKey k;
    const QVariant key = GridKeys::cellSortKey(df, item, column);
    k.kind = GridKeys::kindOf(key);
    switch (k.kind) {
    case CGridSortKey::String:
        k.text = key.toString();
        k.usable = true;
        break;
    case CGridSortKey::StringList: {
        // A list compares by its first text against the other key read as text, which is the same
        // text only for a list of one.
        const QStringList list = key.toStringList();
        k.usable = list.size() == 1;
        if (k.usable)
            k.text = list.first();
        break;
    }
    case CGridSortKey::Double:
        k.number = key.toDouble();
        k.usable = !std::isnan(k.number);
        break;
    case CGridSortKey::Int:
        k.integer = key.toInt();
        // A stored date below zero (a damaged file) would sort after "no date" one way round and
        // before it the other: such a column is sorted the direct way.
        k.usable = column.type != CDataFile::ET_DATE || k.integer >= 0;
        break;
    case CGridSortKey::Null:
        // No value, or a null text, in a column of plain texts, or a Tags value without tags: the
        // grid compares display texts, and the display is empty, so the key is the empty text.
        if (isPlainTextType(column.type) || column.type == CDataFile::ET_TAGS) {
            k.kind = CGridSortKey::String;
            k.text = QStringLiteral("");
            k.usable = true;
        } else if (column.type == CDataFile::ET_DATE && datesHaveText(df->doc.format.dateFormat)) {
            // "No date": its empty display sorts before every date's text, and a date's number
            // after the null key's zero, so it goes before every date.
            k.kind = CGridSortKey::Int;
            k.integer = std::numeric_limits<qint64>::min();
            k.usable = true;
        }
        break;
    default:
        break;
    }
    return k;
}

bool rankLess(const RankKey& a, const RankKey& b)
{
    switch (a.kind) {
    case CGridSortKey::Double:
        return a.number < b.number;
    case CGridSortKey::Int:
        return a.integer < b.integer;
    default:
        return a.text < b.text;
    }
}


// The text a plain text column sorts by, read where the item holds it: the key cellSortKey would
// wrap in a QVariant, without the wrapping and copying that cost more than the sort itself on a
// large collection. Null where that key would be null (no value, a null text); the grid then
// compares the cell's display text, which is empty, so such an item sorts as the empty text.
const QString* storedText(CDataFile* df, CDataFile::slinedata* item, const CDataFile::snames& column)
{
    const int f = column.fieldIndex;
    if (f < 0 || f >= item->values.size() || f >= df->doc.fields.size())
        return nullptr;
    const QString* text = static_cast<const QString*>(item->values.at(f));
    return text && !text->isNull() ? text : nullptr;
}

bool isPlainTextType(int type)
{
    return type == CDataFile::ET_STRING || type == CDataFile::ET_TEXT || type == CDataFile::ET_CATEGORY
           || type == CDataFile::ET_FIXEDCATEGORY;
}

// Twelve UTF-16 units of a text from `offset` on, packed into integers in their order (missing
// units as 0, below every unit a text holds), with the text's length: unequal words order two
// texts that agree before `offset` as QString does.
struct PackedPrefix {
    quint64 word[3] = {0, 0, 0};
    int row = 0;
    int length = 0;
};

void pack(PackedPrefix* p, const QString& text, int offset)
{
    p->word[0] = p->word[1] = p->word[2] = 0;
    p->length = text.size();
    const ushort* c = reinterpret_cast<const ushort*>(text.constData()) + offset;
    const int m = qBound(0, text.size() - offset, 12);
    for (int i = 0; i < m; ++i)
        p->word[i / 4] |= quint64(c[i]) << (16 * (3 - i % 4));
}

bool sameWords(const PackedPrefix& a, const PackedPrefix& b)
{
    return a.word[0] == b.word[0] && a.word[1] == b.word[1] && a.word[2] == b.word[2];
}

bool wordsLess(const PackedPrefix& a, const PackedPrefix& b)
{
    for (int i = 0; i < 3; ++i) {
        if (a.word[i] != b.word[i])
            return a.word[i] < b.word[i];
    }
    return false;
}

// Sorts texts whose first `offset` units are equal, twelve units at a time, equal texts in row
// order; `tie[k]` ends true where entry k equals the one before it. Only the entries of a run
// that is still tied read their texts again.
void sortTexts(PackedPrefix* begin, PackedPrefix* end, int offset, const QVector<const QString*>& strings,
               std::vector<quint8>& tie, PackedPrefix* first)
{
    if (offset >= 240) {
        // Long texts that agree this far are compared whole rather than a level deeper each time.
        // The run arrives in row order, which the stable sort keeps among equal texts.
        std::stable_sort(begin, end, [&](const PackedPrefix& a, const PackedPrefix& b) {
            return *strings[a.row] < *strings[b.row];
        });
        for (PackedPrefix* p = begin + 1; p < end; ++p)
            tie[size_t(p - first)] = *strings[p->row] == *strings[(p - 1)->row];
        return;
    }
    if (offset > 0) {
        for (PackedPrefix* p = begin; p != end; ++p)
            pack(p, *strings[p->row], offset);
    }
    std::sort(begin, end, [](const PackedPrefix& a, const PackedPrefix& b) {
        return wordsLess(a, b) || (sameWords(a, b) && a.row < b.row);
    });
    for (PackedPrefix* run = begin; run != end;) {
        PackedPrefix* runEnd = run + 1;
        int longest = run->length;
        while (runEnd != end && sameWords(*run, *runEnd)) {
            longest = qMax(longest, runEnd->length);
            ++runEnd;
        }
        if (runEnd - run > 1) {
            if (longest > offset + 12) {
                sortTexts(run, runEnd, offset + 12, strings, tie, first);
            } else {
                // Nothing follows the words: a shorter text is the longer one's beginning.
                std::stable_sort(run, runEnd,
                                 [](const PackedPrefix& a, const PackedPrefix& b) { return a.length < b.length; });
                for (PackedPrefix* p = run + 1; p != runEnd; ++p)
                    tie[size_t(p - first)] = p->length == (p - 1)->length;
            }
        }
        run = runEnd;
    }
}

// sortTexts over all entries on `threads` threads. Entries are first dealt into ranges of their
// first word, split where a sample of those words puts them; every run of equal words then lies
// in one range, so each range is sorted on its own and the ranges follow each other in order.
void sortTextsOnThreads(std::vector<PackedPrefix>& texts, const QVector<const QString*>& strings,
                        std::vector<quint8>& tie, int threads)
{
    const size_t n = texts.size();
    std::vector<quint64> sample;
    const size_t step = std::max<size_t>(1, n / size_t(64 * threads));
    for (size_t i = 0; i < n; i += step)
        sample.push_back(texts[i].word[0]);
    std::sort(sample.begin(), sample.end());
    // Range b holds the words from splitters[b - 1] up to below splitters[b].
    std::vector<quint64> splitters;
    for (int t = 1; t < threads && !sample.empty(); ++t) {
        const quint64 s = sample[sample.size() * size_t(t) / size_t(threads)];
        if (s > (splitters.empty() ? sample.front() : splitters.back()))
            splitters.push_back(s);
    }
    const int ranges = int(splitters.size()) + 1;
    if (ranges == 1) {
        sortTexts(texts.data(), texts.data() + n, 0, strings, tie, texts.data());
        return;
    }
    std::vector<quint8> rangeOf(n);
    std::vector<size_t> start(size_t(ranges) + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const auto r = std::upper_bound(splitters.begin(), splitters.end(), texts[i].word[0]) - splitters.begin();
        rangeOf[i] = quint8(r);
        ++start[size_t(r) + 1];
    }
    for (int r = 1; r <= ranges; ++r)
        start[size_t(r)] += start[size_t(r) - 1];
    std::vector<PackedPrefix> dealt(n);
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i)
        dealt[next[rangeOf[i]]++] = texts[i];
    texts.swap(dealt);
    PackedPrefix* first = texts.data();
    auto sortRange = [&](int r) {
        sortTexts(first + start[size_t(r)], first + start[size_t(r) + 1], 0, strings, tie, first);
    };
    std::vector<std::future<void>> others;
    for (int r = 1; r < ranges; ++r)
        others.push_back(std::async(std::launch::async, sortRange, r));
    sortRange(0);
    for (std::future<void>& f : others)
        f.wait();
}

// The value object of a field a few items ahead, whatever its type (prefetchText below goes on
// to a text's characters).
void prefetchValue(const QVector<CDataFile::slinedata*>& items, int p, int field)
{
    const int n = items.size();
    if (p + 12 < n)
        __builtin_prefetch(items.at(p + 12));
    static_assert(sizeof(QVector<void*>) == sizeof(void*), "a value list is its block pointer");
    if (p + 8 < n)
        __builtin_prefetch(*reinterpret_cast<void* const*>(&items.at(p + 8)->values));
    if (p + 4 < n && field < items.at(p + 4)->values.size())
        __builtin_prefetch(items.at(p + 4)->values.constData() + field);
    if (p + 2 < n && field < items.at(p + 2)->values.size())
        __builtin_prefetch(items.at(p + 2)->values.at(field));
}

// The loads that reach an item's text hang on each other (the item, its value list, the text
// object, its characters). Taking each step for an item a few places ahead lets the memory
// fetch several items at once instead of one after another.
void prefetchText(const QVector<CDataFile::slinedata*>& items, int p, int field)
{
    const int n = items.size();
    if (p + 16 < n)
        __builtin_prefetch(items.at(p + 16));
    // A value list is one pointer to its block (header and slots); the header says where the
    // slots begin.
    static_assert(sizeof(QVector<void*>) == sizeof(void*), "a value list is its block pointer");
    if (p + 12 < n)
        __builtin_prefetch(*reinterpret_cast<void* const*>(&items.at(p + 12)->values));
    if (p + 8 < n && field < items.at(p + 8)->values.size())
        __builtin_prefetch(items.at(p + 8)->values.constData() + field);
    if (p + 4 < n && field < items.at(p + 4)->values.size()) {
        if (const void* text = items.at(p + 4)->values.at(field))
            __builtin_prefetch(text);
    }
    if (p + 2 < n && field < items.at(p + 2)->values.size()) {
        if (const void* text = items.at(p + 2)->values.at(field))
            __builtin_prefetch(static_cast<const QString*>(text)->constData());
    }
}

} // namespace

void CColumnCache::buildRank(RankColumn& column, Reader* reader)
{
    // Beside the window's thread the items are read only between reader->begin() and end().
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int n = reader ? reader->job->items : items.size();
    column.rank.clear();
    column.order.clear();
    column.ranks = 0;
    column.rankable = false;
    column.kind = CGridSortKey::Int;
    column.order.resize(n);
    column.rank.resize(n);
    int r = -1;
    // Texts are sorted by packed prefixes, numbers as plain pairs: either way most comparisons
    // read no item. Equal keys keep item order, as the grid's stable sort does.
    QVector<const QString*> strings;
    QVector<QString> made; // keys that are not stored as they sort (reserved once: `strings` points in)
    struct Number {
        double value;
        qint64 integer;
        int position;
    };
    QVector<Number> numbers;
    std::vector<PackedPrefix> texts;
    const int threads = buildThreads(n, reader != nullptr);
    column.held.clear();
    if (isPlainTextType(column.column.type)) {
        strings.resize(n);
        texts.resize(size_t(n));
        column.held.resize(n);
        const QString** stored = strings.data();
        QString* held = column.held.data();
        static const QString empty = QStringLiteral("");
        // Reaching the texts waits on memory: several threads wait at once. The sort reads the
        // column's own copies, which lie side by side and stay whatever becomes of the items.
        Ranges::run(n, threads, [&](int from, int to) {
            if (reader && !reader->begin())
                return;
            for (int p = from; p < to; ++p) {
                if (reader && (p & 31) == 0 && !reader->step())
                    break;
                prefetchText(items, p, column.column.fieldIndex);
                const QString* text = storedText(df, items.at(p), column.column);
                if (text) {
                    held[p] = *text;
                    text = &held[p];
                } else {
                    text = &empty; // held stays null: the item had no text
                }
                stored[p] = text;
                texts[size_t(p)].row = p;
                pack(&texts[size_t(p)], *text, 0);
            }
            if (reader)
                reader->end();
        });
        if (reader && reader->stop)
            return;
        column.kind = CGridSortKey::String;
    } else {
        // Keys made from the values (author names rewritten, tag names joined) cost more than the
        // sort: they are made side by side.
        std::vector<RankKey> keys(static_cast<size_t>(n));
        Ranges::run(n, threads, [&](int from, int to) {
            if (reader && !reader->begin())
                return;
            for (int p = from; p < to; ++p) {
                if (reader && (p & 31) == 0 && !reader->step())
                    break;
                keys[size_t(p)] = rankKey(df, items.at(p), column.column);
            }
            if (reader)
                reader->end();
        });
        if (reader && reader->stop)
            return;
        for (int p = 0; p < n; ++p) {
            RankKey& key = keys[size_t(p)];
            if (!key.usable || (p > 0 && key.kind != column.kind))
                return;
            column.kind = key.kind;
            if (key.kind == CGridSortKey::String || key.kind == CGridSortKey::StringList) {
                if (made.isEmpty()) {
                    made.reserve(n);
                    strings.reserve(n);
                }
                made.append(std::move(key.text));
                strings.append(&made.last());
            } else {
                if (numbers.isEmpty())
                    numbers.reserve(n);
                numbers.append({key.number, key.integer, p});
            }
        }
    }
    if (reader && backgroundRankRead)
        backgroundRankRead(column.column.fieldIndex);
    if (!strings.isEmpty()) {
        if (texts.empty()) {
            texts.resize(size_t(n));
            Ranges::run(n, threads, [&](int from, int to) {
                for (int p = from; p < to; ++p) {
                    texts[size_t(p)].row = p;
                    pack(&texts[size_t(p)], *strings[p], 0);
                }
            });
        }
        std::vector<quint8> tie(size_t(n), 0);
        if (threads > 1)
            sortTextsOnThreads(texts, strings, tie, threads);
        else
            sortTexts(texts.data(), texts.data() + n, 0, strings, tie, texts.data());
        for (int i = 0; i < n; ++i) {
            if (!tie[size_t(i)])
                ++r;
            column.order[i] = texts[size_t(i)].row;
            column.rank[texts[size_t(i)].row] = r;
        }
    } else if (!numbers.isEmpty()) {
        const bool real = column.kind == CGridSortKey::Double;
        auto less = [real](const Number& a, const Number& b) {
            return real ? a.value < b.value : a.integer < b.integer;
        };
        std::stable_sort(numbers.begin(), numbers.end(), less);
        for (int i = 0; i < n; ++i) {
            if (i == 0 || less(numbers[i - 1], numbers[i]))
                ++r;
            column.order[i] = numbers[i].position;
            column.rank[numbers[i].position] = r;
        }
    }
    column.ranks = r + 1;
    column.rankable = true;
}

void CColumnCache::unplaceFromRank(RankColumn& column, int position)
{
    const int r = column.rank[position];
    const auto byRank = [&](int p, int value) { return column.rank[p] < value; };
    auto first = std::lower_bound(column.order.begin(), column.order.end(), r, byRank);
    auto at = std::lower_bound(first, column.order.end(), position,
                               [&](int p, int value) { return column.rank[p] == r && p < value; });
    if (at != column.order.end() && *at == position)
        column.order.erase(at);
}

void CColumnCache::placeInRank(RankColumn& column, int position)
{
    QVector<CDataFile::slinedata*>& items = df->doc.items;
    const RankKey key = rankKey(df, items.at(position), column.column);
    if (!key.usable || (!column.order.isEmpty() && key.kind != column.kind)) {
        column.rankable = false;
        return;
    }
    if (column.order.isEmpty())
        column.kind = key.kind;
    // The first item whose key is not below the new one.
    int lo = 0;
    int hi = column.order.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (rankLess(rankKey(df, items.at(column.order[mid]), column.column), key))
            lo = mid + 1;
        else
            hi = mid;
    }
    int r;
    const bool equal = lo < column.order.size()
                       && !rankLess(key, rankKey(df, items.at(column.order[lo]), column.column));
    if (equal) {
        r = column.rank[column.order[lo]];
    } else {
        r = lo > 0 ? column.rank[column.order[lo - 1]] + 1 : 0;
        if (lo < column.order.size() && column.rank[column.order[lo]] <= r) {
            for (int& value : column.rank) {
                if (value >= r)
                    ++value;
            }
            ++column.ranks;
        }
        column.ranks = qMax(column.ranks, r + 1);
    }
    if (position == column.rank.size())
        column.rank.append(r);
    else
        column.rank[position] = r;
    // Among equal keys the order goes by position.
    const auto at = std::lower_bound(column.order.begin() + lo, column.order.end(), position, [&](int p, int value) {
        return column.rank[p] == r && p < value;
    });
    column.order.insert(at, position);
}

void CColumnCache::placeManyInRank(RankColumn& column, int first)
{
    QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int n = items.size();
    const int old = column.order.size();
    if (old == 0 || old != first || column.rank.size() != first) {
        for (int p = first; p < n && column.rankable; ++p)
            placeInRank(column, p);
        return;
    }
    struct Added {
        RankKey key;
        int position;
        int at;       // the index of the old order it goes before
        qint64 group; // equal keys share one: an old rank, or -1 - the first new item of a run
    };
    std::vector<Added> added;
    added.reserve(size_t(n - first));
    for (int p = first; p < n; ++p) {
        RankKey key = rankKey(df, items.at(p), column.column);
        if (!key.usable || key.kind != column.kind) {
            column.rankable = false;
            return;
        }
        added.push_back({std::move(key), p, 0, 0});
    }
    // Stable: new items with equal keys stay in position order, as among old ones.
    std::stable_sort(added.begin(), added.end(), [](const Added& a, const Added& b) { return rankLess(a.key, b.key); });
    const auto oldKey = [&](int i) { return rankKey(df, items.at(column.order[i]), column.column); };
    int lo = 0;
    for (size_t j = 0; j < added.size(); ++j) {
        Added& a = added[j];
        // Sorted keys land in rising places: each search starts where the last one ended.
        int hi = old;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (rankLess(oldKey(mid), a.key))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < old && !rankLess(a.key, oldKey(lo))) {
            // Equal to old items: after all of them, since every new position is above theirs.
            const int r = column.rank[column.order[lo]];
            a.group = r;
            a.at = int(std::upper_bound(column.order.begin() + lo, column.order.end(), r,
                                        [&](int value, int p) { return value < column.rank[p]; })
                       - column.order.begin());
        } else {
            a.at = lo;
            const Added* before = j > 0 ? &added[j - 1] : nullptr;
            a.group = before && before->group < 0 && before->at == lo && !rankLess(before->key, a.key)
                          ? before->group
                          : -1 - qint64(j);
        }
    }
    QVector<int> order;
    order.reserve(n);
    column.rank.resize(n);
    int r = -1;
    qint64 previous = std::numeric_limits<qint64>::min();
    const auto place = [&](int position, qint64 group) {
        if (group != previous) {
            ++r;
            previous = group;
        }
        order.append(position);
        column.rank[position] = r;
    };
    size_t j = 0;
    for (int i = 0; i <= old; ++i) {
        for (; j < added.size() && added[j].at == i; ++j)
            place(added[j].position, added[j].group);
        if (i < old) {
            const int p = column.order[i];
            place(p, column.rank[p]);
        }
    }
    column.order.swap(order);
    column.ranks = r + 1;
}

void CColumnCache::appendId(int position)
{
    // Only a column that was whole before can grow by the new items.
    if (ids.size() == position)
        ids.append(df->doc.items.at(position)->staticId);
    else
        ids.clear();
}

int CColumnCache::positionOf(int number)
{
    settle();
    sync();
    // Numbers normally rise along the items; a miss is looked for through the whole array, which
    // is still no item read.
    const auto at = std::lower_bound(itemNumbers.constBegin(), itemNumbers.constEnd(), number);
    if (at != itemNumbers.constEnd() && *at == number)
        return int(at - itemNumbers.constBegin());
    return itemNumbers.indexOf(number);
}

QVector<qint64>& CColumnCache::staticIds()
{
    settle();
    sync();
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    if (ids.size() != items.size()) {
        ids.resize(items.size());
        for (int p = 0; p < items.size(); ++p)
            ids[p] = items.at(p)->staticId;
    }
    return ids;
}

CColumnCache::RankColumn* CColumnCache::rank(const CDataFile::snames& column)
{
    FieldColumns& columns = columnsOf(column.fieldIndex);
    RankColumn*& ranked = columns.rank;
    if (ranked && (ranked->column.type != column.type || ranked->column.values != column.values)) {
        delete ranked;
        ranked = nullptr;
    }
    if (!ranked) {
        RankColumn* aside = setAside.take(column.fieldIndex);
        if (aside && setAsideStructure == structure && aside->column.type == column.type
            && aside->column.values == column.values && stillHolds(*aside)) {
            ranked = aside;
        } else {
            delete aside;
            awaitBackground(Job::Rank, column.fieldIndex);
            RankColumn*& now = columnsOf(column.fieldIndex).rank;
            if (now && (now->column.type != column.type || now->column.values != column.values)) {
                delete now;
                now = nullptr;
            }
            if (!now) {
                ++onDemand;
                now = new RankColumn;
                now->column = column;
                buildRank(*now);
            }
            return now;
        }
    }
    return ranked;
}

bool CColumnCache::stillHolds(const RankColumn& column)
{
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int n = items.size();
    if (column.held.size() != n)
        return false;
    // A look at one pointer per item, but one that waits on memory: several threads wait at once.
    std::atomic<bool> moved{false};
    const int threads = n >= parallelFrom ? Ranges::threadsFor(n, 1) : 1;
    Ranges::run(n, threads, [&](int from, int to) {
        for (int p = from; p < to && !moved; ++p) {
            prefetchText(items, p, column.column.fieldIndex);
            const QString* text = storedText(df, items.at(p), column.column);
            const QString& held = column.held.at(p);
            if (text ? text->constData() != held.constData() : !held.isNull()) {
                moved = true;
                return;
            }
        }
    });
    return !moved;
}

void CColumnCache::holdTexts(RankColumn& column, int from, int to)
{
    if (column.held.size() < from || !column.rankable) {
        column.held.clear();
        return;
    }
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    column.held.resize(qMax(column.held.size(), to));
    for (int p = from; p < to; ++p) {
        const QString* text = storedText(df, items.at(p), column.column);
        column.held[p] = text ? *text : QString();
    }
}

// ---- Keeping in step ----

void CColumnCache::fillPosition(FieldColumns& columns, int field, int position)
{
    if (columns.text)
        fillText(*columns.text, field, position);
    if (columns.numbers)
        fillNumber(*columns.numbers, field, position);
    if (columns.category)
        fillCategory(*columns.category, field, position);
}

void CColumnCache::refreshPosition(int position, bool appended)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const int field = it.key();
        FieldColumns* columns = it.value();
        fillPosition(*columns, field, position);
        if (columns->rank && columns->rank->rankable) {
            if (!appended)
                unplaceFromRank(*columns->rank, position);
            placeInRank(*columns->rank, position);
            if (!columns->rank->held.isEmpty())
                holdTexts(*columns->rank, position, position + 1);
        }
    }
    ++changes;
}

void CColumnCache::itemsAppended()
{
    settle();
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int known = itemNumbers.size();
    const bool inStep = structure != 0 && structure == structureFingerprint() && known <= items.size()
                        && (known == 0 || itemNumbers.constLast() == items.at(known - 1)->number);
    if (!inStep) {
        invalidate();
        return;
    }
    // One item is placed on its own; many (a copy of a selection, an import) are merged into the
    // rank orders in one pass, where placing them one by one would move the whole order each time.
    if (items.size() - known <= 8) {
        for (int p = known; p < items.size(); ++p) {
            itemNumbers.append(items.at(p)->number);
            appendId(p);
            refreshPosition(p, true);
        }
        return;
    }
    for (int p = known; p < items.size(); ++p) {
        itemNumbers.append(items.at(p)->number);
        appendId(p);
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const int field = it.key();
        FieldColumns* columns = it.value();
        for (int p = known; p < items.size(); ++p)
            fillPosition(*columns, field, p);
        if (columns->rank && columns->rank->rankable) {
            placeManyInRank(*columns->rank, known);
            if (!columns->rank->held.isEmpty())
                holdTexts(*columns->rank, known, items.size());
        }
    }
    ++changes;
}

void CColumnCache::itemChanged(int position)
{
    settle();
    sync();
    if (position < 0 || position >= itemNumbers.size())
        return;
    if (position < ids.size())
        ids[position] = df->doc.items.at(position)->staticId;
    refreshPosition(position, false);
    ++edits;
}

void CColumnCache::itemsChanged(const QVector<int>& positions)
{
    settle();
    sync();
    QVector<int> changed;
    for (int position : positions) {
        if (position >= 0 && position < itemNumbers.size())
            changed.append(position);
    }
    if (changed.isEmpty())
        return;
    for (int position : qAsConst(changed)) {
        if (position < ids.size())
            ids[position] = df->doc.items.at(position)->staticId;
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        FieldColumns* columns = it.value();
        for (int position : qAsConst(changed))
            fillPosition(*columns, it.key(), position);
        RankColumn* rank = columns->rank;
        if (!rank || !rank->rankable)
            continue;
        for (int position : qAsConst(changed))
            unplaceFromRank(*rank, position);
        for (int position : qAsConst(changed)) {
            placeInRank(*rank, position);
            if (!rank->rankable)
                break;
            if (!rank->held.isEmpty())
                holdTexts(*rank, position, position + 1);
        }
    }
    ++changes;
    edits += quint64(changed.size());
}

void CColumnCache::itemsRemoved(const QVector<int>& positions)
{
    settle();
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int before = itemNumbers.size();
    bool inStep = structure != 0 && structure == structureFingerprint() && before - positions.size() == items.size();
    for (int i = 0; inStep && i < positions.size(); ++i)
        inStep = positions[i] >= 0 && positions[i] < before && (i == 0 || positions[i - 1] < positions[i]);
    if (!inStep) {
        invalidate();
        return;
    }
    QVector<bool> gone(before, false);
    for (int p : positions)
        gone[p] = true;
    // New position of every kept old position.
    QVector<int> moved(before, -1);
    int next = 0;
    for (int p = 0; p < before; ++p) {
        if (!gone[p])
            moved[p] = next++;
    }
    // What lies before the first removed position stays where it is: removing the last of a
    // million items moves nothing.
    const int firstGone = positions.isEmpty() ? before : positions.first();
    auto keep = [&](auto& vector) {
        int out = firstGone;
        for (int p = firstGone; p < before; ++p) {
            if (!gone[p])
                vector[out++] = std::move(vector[p]);
        }
        vector.resize(out);
    };
    keep(itemNumbers);
    if (ids.size() == before)
        keep(ids);
    else
        ids.clear();
    for (FieldColumns* columns : qAsConst(fields)) {
        if (TextColumn* t = columns->text) {
            for (int p : positions)
                t->garbage += qMax(0, t->length[p]);
            keep(t->start);
            keep(t->length);
            keep(t->direct);
        }
        if (NumberColumn* n = columns->numbers) {
            keep(n->value);
            keep(n->state);
        }
        if (CategoryColumn* c = columns->category) {
            if (c->type == CDataFile::ET_TAGS) {
                for (int p : positions)
                    c->garbage += qMax(0, c->tagCount[p]);
                keep(c->tagStart);
                keep(c->tagCount);
            } else {
                keep(c->key);
            }
        }
        if (RankColumn* r = columns->rank) {
            if (r->rankable) {
                int out = 0;
                for (int p : qAsConst(r->order)) {
                    if (!gone[p])
                        r->order[out++] = moved[p];
                }
                r->order.resize(out);
                keep(r->rank);
                if (r->held.size() == before)
                    keep(r->held);
                else
                    r->held.clear();
            }
        }
    }
    // A removal must not leave the remaining numbers out of step with the items.
    if (!itemNumbers.isEmpty()
        && (itemNumbers.constFirst() != items.constFirst()->number
            || itemNumbers.constLast() != items.constLast()->number)) {
        invalidate();
        return;
    }
    ++changes;
    ++edits;
}

quint64 CColumnCache::itemEdits()
{
    settle();
    sync();
    return edits;
}

// ---- Filters ----

std::vector<quint8> CColumnCache::conditionMask(const CDataFile::sFormulaElement& c)
{
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int n = items.size();
    std::vector<quint8> out(size_t(n), 0);
    const int field = c.field;
    if (field < 0 || field >= df->doc.fields.size())
        return out;
    const int op = c.op;
    const int type = df->doc.fields.at(field).type;
    const bool textOperator = op == CDataFile::FO_CONTAINS || op == CDataFile::FO_NOT_CONTAINS
                              || op == CDataFile::FO_STARTS_WITH || op == CDataFile::FO_ENDS_WITH;

    if (op < CDataFile::FO_EQUAL || op > CDataFile::FO_ENDS_WITH || (comparesNumbers(df->doc.fields.at(field)) && !textOperator)) {
        if (op < CDataFile::FO_EQUAL || op > CDataFile::FO_ENDS_WITH) {
            // Any other operator lets every item through that has the field at all.
            for (int p = 0; p < n; ++p)
                out[size_t(p)] = field < items.at(p)->values.size();
            return out;
        }
        const NumberColumn& column = numbers(field);
        const double right = CDataFile::filterNumber(type, c.value, df->doc.format.dateFormat);
        const double* left = column.value.constData();
        const quint8* state = column.state.constData();
        for (int p = 0; p < n; ++p) {
            if (state[p] != 0)
                continue;
            const double l = left[p];
            bool r;
            switch (op) {
            case CDataFile::FO_EQUAL:
                r = l == right;
                break;
            case CDataFile::FO_NOT_EQUAL:
                r = l != right;
                break;
            case CDataFile::FO_GREATER:
                r = l > right;
                break;
            case CDataFile::FO_GREATER_EQUAL:
                r = l >= right;
                break;
            case CDataFile::FO_LESS:
                r = l < right;
                break;
            default:
                r = l <= right;
                break;
            }
            out[size_t(p)] = r;
        }
        return out;
    }

    const bool directOnly = c.caseSensitive || hasSurrogates(c.value.utf16(), c.value.size());
    if (directOnly) {
        for (int p = 0; p < n; ++p)
            out[size_t(p)] = df->checkFElement(&c, items.at(p));
        return out;
    }
    QVector<ushort> value(c.value.size());
    for (int i = 0; i < c.value.size(); ++i)
        value[i] = foldUnit(c.value.at(i).unicode());
    const TextColumn& column = text(field);
    const ushort* chars = column.chars.constData();
    // A scan of long texts waits on memory: on several threads for a large collection. The items
    // only the direct path answers right are asked afterwards, on this thread.
    std::atomic<bool> anyDirect{false};
    const auto scan = [&](int from, int to) {
        bool direct = false;
        for (int p = from; p < to; ++p) {
            const int length = column.length[p];
            if (length < 0)
                continue;
            if (column.direct[p])
                direct = true;
            else
                out[size_t(p)] = foldedOutcome(op, chars + column.start[p], length, value.constData(), value.size());
        }
        if (direct)
            anyDirect = true;
    };
    Ranges::run(n, n >= parallelFrom ? Ranges::threadsFor(n, 1) : 1, scan);
    if (anyDirect) {
        for (int p = 0; p < n; ++p) {
            if (column.length[p] >= 0 && column.direct[p])
                out[size_t(p)] = df->checkFElement(&c, items.at(p));
        }
    }
    return out;
}

std::vector<quint8> CColumnCache::filterMask(CDataFile::sFilter* filter)
{
    const size_t n = size_t(df->doc.items.size());
    if (!filter || filter->conditions.isEmpty())
        return std::vector<quint8>(n, 1);

    auto outcome = [&](const CDataFile::sFormulaElement& condition) {
        if (condition.nested.isEmpty())
            return conditionMask(condition);
        // Inside a group the connectors fold strictly left to right.
        std::vector<quint8> r = conditionMask(condition.nested.first());
        for (int i = 1; i < condition.nested.size(); ++i) {
            const int connector = condition.nested.at(i).connector;
            if (connector < CONNECTOR_OR || connector > CONNECTOR_AND_NOT)
                continue;
            const std::vector<quint8> x = conditionMask(condition.nested.at(i));
            for (size_t p = 0; p < n; ++p) {
                switch (connector) {
                case CONNECTOR_OR:
                    r[p] = r[p] | x[p];
                    break;
                case CONNECTOR_OR_NOT:
                    r[p] = r[p] | !x[p];
                    break;
                case CONNECTOR_AND:
                    r[p] = r[p] & x[p];
                    break;
                default:
                    r[p] = r[p] & !x[p];
                    break;
                }
            }
        }
        return r;
    };

    // At the top level AND binds before OR: each OR starts a new partial result.
    const QVector<CDataFile::sFormulaElement>& conditions = filter->conditions;
    std::vector<quint8> partial = outcome(conditions.first());
    std::vector<quint8> result(n, 0);
    for (int i = 1; i < conditions.size(); ++i) {
        const int connector = conditions.at(i).connector;
        if (connector < CONNECTOR_OR || connector > CONNECTOR_AND_NOT)
            continue;
        const std::vector<quint8> x = outcome(conditions.at(i));
        for (size_t p = 0; p < n; ++p) {
            switch (connector) {
            case CONNECTOR_OR:
                result[p] = result[p] | partial[p];
                partial[p] = x[p];
                break;
            case CONNECTOR_OR_NOT:
                result[p] = result[p] | partial[p];
                partial[p] = !x[p];
                break;
            case CONNECTOR_AND:
                partial[p] = partial[p] & x[p];
                break;
            default:
                partial[p] = partial[p] & !x[p];
                break;
            }
        }
    }
    const bool invert = conditions.first().connector == CONNECTOR_INVERT;
    for (size_t p = 0; p < n; ++p)
        result[p] = quint8((result[p] | partial[p]) != 0) ^ quint8(invert);
    return result;
}

std::vector<quint8> CColumnCache::tagFilterMask()
{
    const int n = df->doc.items.size();
    std::vector<quint8> mask(size_t(n), 1);
    if (!df->doc.tagFilterOn || df->doc.fields.isEmpty())
        return mask;
    const QString uncategorized = QStringLiteral("Uncategorized");
    for (int f = 0; f < df->doc.fields.size(); ++f) {
        const CDataFile::sdtype& definition = df->doc.fields.at(f);
        if (!definition.tagSelected || !isCategoryType(definition.type))
            continue;
        const CategoryColumn& column = category(f);
        if (definition.type == CDataFile::ET_TAGS) {
            QVector<bool> accepted(definition.values.size(), false);
            for (const QString& selected : definition.tagValues) {
                const int index = definition.values.indexOf(selected);
                if (index >= 0)
                    accepted[index] = true;
            }
            const bool untaggedAccepted = definition.tagValues.contains(uncategorized);
            for (int p = 0; p < n; ++p) {
                const int count = column.tagCount[p];
                if (count < 0) {
                    mask[size_t(p)] = 0;
                    continue;
                }
                bool ok = count == 0 && untaggedAccepted;
                for (int i = 0; !ok && i < count; ++i) {
                    const int tag = column.tags[column.tagStart[p] + i];
                    ok = tag >= 0 && tag < accepted.size() && accepted[tag];
                }
                if (!ok)
                    mask[size_t(p)] = 0;
            }
        } else {
            QVector<bool> accepted(column.texts.size());
            for (int k = 0; k < column.texts.size(); ++k) {
                const QString& text = column.texts.at(k);
                accepted[k] = definition.tagValues.contains(text)
                              || (text.isEmpty() && definition.tagValues.contains(uncategorized));
            }
            for (int p = 0; p < n; ++p) {
                const int key = column.key[p];
                if (key < 0 || !accepted[key])
                    mask[size_t(p)] = 0;
            }
        }
    }
    return mask;
}

const std::vector<quint8>& CColumnCache::passing()
{
    settle();
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int n = items.size();
    if (!enabled) {
        passed.assign(size_t(n), 0);
        for (int p = 0; p < n; ++p)
            passed[size_t(p)] = df->checkFilter(items.at(p));
        passedRevision = 0;
        return passed;
    }
    sync();
    const int mode = df->local.filterMode;
    CDataFile::sFilter* filter = nullptr;
    if (mode == 1)
        filter = &df->local.activeFilter;
    else if (mode >= 2 && mode - 2 < df->doc.filters.size())
        filter = &df->doc.filters[mode - 2];
    const quint64 selection = selectionFingerprint();
    if (passed.size() != size_t(n) || passedRevision != changes || passedSelection != selection) {
        passed = tagFilterMask();
        lastTagPassed = -1;
        for (int p = n - 1; p >= 0 && lastTagPassed < 0; --p) {
            if (passed[size_t(p)])
                lastTagPassed = p;
        }
        if (filter && !filter->conditions.isEmpty()) {
            const std::vector<quint8> filtered = filterMask(filter);
            for (int p = 0; p < n; ++p)
                passed[size_t(p)] &= filtered[size_t(p)];
        }
        passedRevision = changes;
        passedSelection = selection;
    }
    // The conditions' result flags are left as evaluating the items one by one leaves them: with
    // the last item that the tag filter let through.
    if (filter && lastTagPassed >= 0)
        df->checkFilter(items.at(lastTagPassed), filter);
    return passed;
}

void CColumnCache::applyCategoryChoice(std::vector<quint8>* mask, int field, const QString& value)
{
    settle();
    const QVector<CDataFile::slinedata*>& items = df->doc.items;
    const int n = items.size();
    const bool usable = enabled && field >= 0 && field < df->doc.fields.size()
                        && isCategoryType(df->doc.fields.at(field).type);
    const bool tags = field >= 0 && field < df->doc.fields.size() && df->doc.fields.at(field).type == CDataFile::ET_TAGS;
    auto holds = [&](const QString& text) {
        // A tag is chosen by its text, and an item's tags read as one text: "Gold" also finds "Gold Plated".
        const bool matches = text == value || (tags && text.contains(value));
        return matches && (!value.isEmpty() || text.isEmpty());
    };
    if (!usable) {
        for (int p = 0; p < n; ++p) {
            if ((*mask)[size_t(p)] && !holds(df->fieldToText(items.at(p), field, false)))
                (*mask)[size_t(p)] = 0;
        }
        return;
    }
    sync();
    const CategoryColumn& column = category(field);
    if (!tags) {
        // Beyond the item's values the text reads as empty.
        const int wanted = value.isEmpty() ? 0 : column.ids.value(value, -2);
        for (int p = 0; p < n; ++p) {
            const int key = column.key[p] < 0 ? 0 : column.key[p];
            if (key != wanted)
                (*mask)[size_t(p)] = 0;
        }
        return;
    }
    const QVector<QString>& names = df->doc.fields.at(field).values;
    if (!value.isEmpty() && !value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char(' '))) {
        // In the joined text every name is followed by "; ". A value without a ';' that does not
        // begin with a space cannot reach into a separator, so it lies within one name: the item
        // holds it when one of its tags' names contains it, which is asked once per tag.
        QVector<quint8> inName(names.size());
        for (int t = 0; t < names.size(); ++t)
            inName[t] = names.at(t).contains(value);
        for (int p = 0; p < n; ++p) {
            if (!(*mask)[size_t(p)])
                continue;
            bool holds = false;
            const int count = column.tagCount[p];
            for (int i = 0; i < count && !holds; ++i) {
                const int tag = column.tags[column.tagStart[p] + i];
                holds = tag >= 0 && tag < names.size() && inName[tag];
            }
            if (!holds)
                (*mask)[size_t(p)] = 0;
        }
        return;
    }
    QString text;
    for (int p = 0; p < n; ++p) {
        if (!(*mask)[size_t(p)])
            continue;
        text.clear();
        const int count = column.tagCount[p];
        for (int i = 0; i < count; ++i) {
            const int tag = column.tags[column.tagStart[p] + i];
            if (tag >= 0 && tag < names.size())
                text += names[tag] + QStringLiteral("; ");
        }
        if (!holds(text))
            (*mask)[size_t(p)] = 0;
    }
}

// ---- Sorting ----

bool CColumnCache::sortedOrder(const QVector<int>& rows, const CDataFile::snames& column, Qt::SortOrder order,
                              const CDataFile::snames* subColumn, Qt::SortOrder subOrder, QVector<int>* sorted)
{
    settle();
    if (!enabled)
        return false;
    sync();
    const int n = df->doc.items.size();
    for (int p : rows) {
        if (p < 0 || p >= n)
            return false;
    }
    if (column.fieldIndex < 0 || (subColumn && subColumn->fieldIndex < 0))
        return false;
    RankColumn* main = rank(column);
    RankColumn* sub = subColumn ? rank(*subColumn) : nullptr;
    if (!main->rankable || (sub && !sub->rankable))
        return false;
    // Rows in item order, as a fill leaves them, sort by their first column as they come in the
    // column's kept order: one pass in place of a counting sort's scattered reads and writes.
    const bool inItemOrder =
        std::adjacent_find(rows.begin(), rows.end(), [](int a, int b) { return a >= b; }) == rows.end();
    RankColumn* first = sub ? sub : main;
    const bool firstDescending = (sub ? subOrder : order) == Qt::DescendingOrder;
    if (inItemOrder && first->order.size() == n) {
        inRankOrder(*first, rows, firstDescending, sorted);
    } else {
        sorted->resize(rows.size());
        for (int r = 0; r < rows.size(); ++r)
            (*sorted)[r] = r;
        sortByRank(sorted, rows, first->rank, first->ranks, firstDescending);
    }
    if (sub)
        sortByRank(sorted, rows, main->rank, main->ranks, order == Qt::DescendingOrder);
    return true;
}

int CColumnCache::rowForLast(const QVector<int>& rows, const CDataFile::snames& column, Qt::SortOrder order,
                            int position)
{
    settle();
    if (!enabled)
        return -1;
    sync();
    if (position < 0 || position >= df->doc.items.size() || column.fieldIndex < 0)
        return -1;
    const RankColumn* ranked = rank(column);
    if (!ranked->rankable || ranked->rank.size() != df->doc.items.size())
        return -1;
    const QVector<int>& r = ranked->rank;
    const int own = r[position];
    const bool descending = order == Qt::DescendingOrder;
    const auto at = std::partition_point(rows.begin(), rows.end(), [&](int p) {
        return descending ? r[p] >= own : r[p] <= own;
    });
    return int(at - rows.begin());
}

void CColumnCache::inRankOrder(const RankColumn& column, const QVector<int>& rows, bool descending,
                               QVector<int>* sorted)
{
    const int n = column.order.size();
    // The row of every position; all items shown is the usual case and needs no table.
    const bool everyItem = rows.size() == n;
    std::vector<int> rowOf;
    if (!everyItem) {
        rowOf.assign(size_t(n), -1);
        for (int r = 0; r < rows.size(); ++r)
            rowOf[size_t(rows[r])] = r;
    }
    sorted->resize(rows.size());
    int* next = sorted->data();
    const auto take = [&](int position) {
        const int row = everyItem ? position : rowOf[size_t(position)];
        if (row >= 0)
            *next++ = row;
    };
    if (!descending) {
        for (int position : column.order)
            take(position);
        return;
    }
    // Highest rank first; equal keys still in item order, as a stable sort keeps them.
    for (int end = n; end > 0;) {
        const int r = column.rank[column.order[end - 1]];
        int begin = end - 1;
        while (begin > 0 && column.rank[column.order[begin - 1]] == r)
            --begin;
        for (int i = begin; i < end; ++i)
            take(column.order[i]);
        end = begin;
    }
}

// ---- Groups for the category tree ----

bool CColumnCache::groups(int field, Groups* out)
{
    settle();
    if (!enabled || field < 0 || field >= df->doc.fields.size() || !isCategoryType(df->doc.fields.at(field).type))
        return false;
    const std::vector<quint8>& shown = passing();
    const CategoryColumn& column = category(field);
    const int n = df->doc.items.size();
    *out = Groups();
    out->tags = column.type == CDataFile::ET_TAGS;
    out->shownMask = shown;
    out->itemNumbers = itemNumbers;
    int keys;
    if (out->tags) {
        keys = df->doc.fields.at(field).values.size();
        out->tagStart = column.tagStart;
        out->tagCount = column.tagCount;
        out->tagList = column.tags;
    } else {
        out->texts = column.texts;
        out->noneKey = 0;
        out->keys = column.key;
        keys = column.texts.size();
    }
    out->count.fill(0, keys);
    out->firstPosition.fill(-1, keys);
    int* count = out->count.data();
    int* first = out->firstPosition.data();
    if (!out->tags) {
        const int* key = column.key.constData();
        for (int p = 0; p < n; ++p) {
            if (!shown[size_t(p)])
                continue;
            const int k = qMax(0, key[p]);
            if (first[k] < 0)
                first[k] = p;
            ++count[k];
        }
        out->shown = int(std::count(shown.begin(), shown.end(), quint8(1)));
        return true;
    }
    // Tags: an item that names a tag twice stands under it once.
    QVector<int> lastSeen(keys, -1);
    for (int p = 0; p < n; ++p) {
        if (!shown[size_t(p)])
            continue;
        ++out->shown;
        bool tagged = false;
        const int c = column.tagCount[p];
        for (int i = 0; i < c; ++i) {
            const int tag = column.tags[column.tagStart[p] + i];
            if (tag < 0 || tag >= keys)
                continue;
            tagged = true;
            if (lastSeen[tag] == p)
                continue;
            lastSeen[tag] = p;
            if (first[tag] < 0)
                first[tag] = p;
            ++count[tag];
        }
        if (!tagged)
            ++out->untagged;
    }
    return true;
}

void CColumnCache::Groups::items(int key, QVector<int>* numbers, QVector<int>* positions) const
{
    numbers->clear();
    positions->clear();
    const int n = int(shownMask.size());
    if (!tags) {
        for (int p = 0; p < n; ++p) {
            if (shownMask[size_t(p)] && qMax(0, keys[p]) == key) {
                numbers->append(itemNumbers[p]);
                positions->append(p);
            }
        }
        return;
    }
    const int values = count.size();
    for (int p = 0; p < n; ++p) {
        if (!shownMask[size_t(p)])
            continue;
        bool tagged = false;
        bool holds = false;
        for (int i = 0; i < qMax(0, tagCount[p]); ++i) {
            const int tag = tagList[tagStart[p] + i];
            if (tag < 0 || tag >= values)
                continue;
            tagged = true;
            holds = holds || tag == key;
        }
        if (key < 0 ? !tagged : holds) {
            numbers->append(itemNumbers[p]);
            positions->append(p);
        }
    }
}
