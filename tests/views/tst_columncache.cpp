#include "categorymodel.h"
#include "columncache.h"
#include "gridmodel.h"
#include "cachefixture.h"
#include "viewsfixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QPointF>
#include <QScopedValueRollback>
#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>

using namespace ViewsFixture;
using namespace CacheFixture;

// Random collections and random edits, with every answer the views get from the column caches
// compared with the one the items give directly: which items pass the filters, the category
// choice, sorts with sub-sort, and the category tree.
namespace {

// Label is a Formula field of text results.
enum Kind {
    Title, Icon, Category, Fixed, Tags, Number, Integer, Date, Rating, Authors, Text, Formula, Place, Time, Images,
    Odd, Label, FieldCount
};

const int kindType[FieldCount] = {DF::ET_STRING,  DF::ET_ICON,    DF::ET_CATEGORY, DF::ET_FIXEDCATEGORY,
                                  DF::ET_TAGS,    DF::ET_NUMBER,  DF::ET_INTEGER,  DF::ET_DATE,
                                  DF::ET_RATING,  DF::ET_AUTHORS, DF::ET_TEXT,     DF::ET_FORMULA,
                                  DF::ET_LOCATION, DF::ET_TIME,   DF::ET_IMAGELIST, DF::ET_STRING,
                                  DF::ET_FORMULA};

class Random
{
public:
    explicit Random(quint32 seed) : rng(seed) {}
    int below(int n) { return n <= 0 ? 0 : int(rng.bounded(quint32(n))); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const QVector<T>& list) { return list.at(below(list.size())); }

    // Few distinct pieces, so that ties, case variants and folding rules come up often.
    QString text()
    {
        static const QVector<QString> pieces = {
            QStringLiteral("coin"), QStringLiteral("Coin"), QStringLiteral("COIN"), QStringLiteral("silver"),
            QStringLiteral("Straße"), QStringLiteral("STRASSE"), QStringLiteral("ß"), QStringLiteral("İstanbul"),
            QStringLiteral("ı"), QStringLiteral("Σίσυφος"), QStringLiteral("σ"), QStringLiteral("ς"),
            QStringLiteral("é"), QStringLiteral("É"), QStringLiteral("\u212A"), QStringLiteral("k"),
            QStringLiteral("\u01C5"), QStringLiteral("😀"), QString(QChar(0xD800)), QStringLiteral("10"),
            QStringLiteral("9"), QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Gold; "),
            QStringLiteral("\u00C5"), QStringLiteral("\u212B")};
        QString out;
        for (int n = below(4); n > 0; --n)
            out += pick(pieces);
        return out;
    }

    // A piece of an existing text, possibly in other case, or something new.
    QString probe(const QString& from)
    {
        switch (below(5)) {
        case 0:
            return from;
        case 1:
            return from.mid(below(from.size() + 1), 1 + below(3));
        case 2:
            return from.toUpper();
        case 3:
            return QString();
        default:
            return text();
        }
    }

private:
    QRandomGenerator rng;
};

struct World {
    DF df{nullptr, nullptr, false};
    Random rnd;
    // Missing value objects, short items and NaN keep a column from being ranked; a tidy
    // collection has none, so its sorts take the ranks.
    bool messy;
    explicit World(quint32 seed) : rnd(seed), messy(seed % 2 == 1) {}

    void build()
    {
        df.docFolder = QStringLiteral("/nowhere");
        df.fileName = QStringLiteral("Random.zr");
        for (int k = 0; k < FieldCount; ++k) {
            DF::sdtype f = field(kindType[k], QStringLiteral("f%1").arg(k));
            if (k == Category || k == Fixed)
                f.values = {QStringLiteral("coin"), QStringLiteral("Coin"), QString(), QStringLiteral("coin"),
                            QStringLiteral("silver")};
            if (k == Tags)
                f.values = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Gold"), QString(),
                            QStringLiteral("Gold Plated")};
            if (k == Label)
                f.flags = 2;
            df.doc.fields.append(f);
        }
        df.construcDataLine(df.doc.templateItem);
        for (int n = 10 + rnd.below(60); n > 0; --n)
            append();
        df.genLocalData();
    }

    void fill(DF::slinedata* item, int k)
    {
        if (messy && rnd.chance(4) && k != Icon) {
            // A slot without its object, as a mass edit may leave one.
            DF::deleteField(item->values[k], DF::EntryTypes(kindType[k]));
            item->values[k] = nullptr;
            return;
        }
        if (!item->values[k])
            item->values[k] = DF::newField(DF::EntryTypes(kindType[k]));
        QVariant v;
        switch (k) {
        case Title:
        case Text:
        case Odd:
            v = rnd.text();
            break;
        case Category:
        case Fixed:
            v = rnd.chance(70) ? df.doc.fields[k].values.value(rnd.below(6)) : rnd.text();
            break;
        case Tags: {
            QVariantList tags;
            for (int t = rnd.below(4); t > 0; --t)
                tags << rnd.below(7) - 1;
            v = tags;
            break;
        }
        case Number:
            v = messy && rnd.chance(3) ? qQNaN() : rnd.below(8) / 2.0 - 1;
            break;
        case Formula:
            v = messy && rnd.chance(3) ? qQNaN() : double(rnd.below(5));
            break;
        case Label: {
            // A result number beside the text, as files hold one; the views go by the text.
            auto* formula = static_cast<DF::SDTFormula*>(item->values[k]);
            formula->result = rnd.below(5);
            formula->textResult = rnd.chance(10) ? QString() : rnd.text();
            return;
        }
        case Integer:
        case Rating:
            v = rnd.below(7) - 1;
            break;
        case Date:
            v = rnd.chance(10) ? -1 : (1999 + rnd.below(3)) * 65536 + rnd.below(3) * 256 + rnd.below(3);
            break;
        case Time:
            v = rnd.below(3) * 65536 + rnd.below(2) * 256;
            break;
        case Authors: {
            QStringList names;
            for (int a = rnd.below(3); a > 0; --a)
                names << rnd.text() + QStringLiteral(" ") + rnd.text();
            v = names;
            break;
        }
        case Place:
            v = QPointF(rnd.below(3), rnd.below(3));
            break;
        default:
            return;
        }
        setValue(df, item, k, v);
    }

    void append()
    {
        auto* item = new DF::slinedata;
        df.construcDataLine(item);
        for (int k = 0; k < FieldCount; ++k)
            fill(item, k);
        if (messy && rnd.chance(3)) {
            // An item with fewer values than fields.
            const int keep = rnd.below(FieldCount);
            for (int k = keep; k < FieldCount; ++k)
                DF::deleteField(item->values[k], DF::EntryTypes(kindType[k]));
            item->values.resize(keep);
        }
        df.doc.items.append(item);
    }

    void removeAt(const QVector<int>& positions)
    {
        for (int i = positions.size() - 1; i >= 0; --i) {
            DF::slinedata* item = df.doc.items.takeAt(positions[i]);
            df.freeDataLine(item);
            delete item;
        }
    }

    DF::sFormulaElement condition(bool nested)
    {
        DF::sFormulaElement c;
        c.connector = rnd.chance(90) ? 1 + rnd.below(4) : rnd.below(8);
        c.op = rnd.chance(92) ? 1 + rnd.below(10) : (rnd.chance(50) ? 0 : 11);
        c.field = rnd.chance(97) ? rnd.below(FieldCount) : FieldCount + 2;
        c.caseSensitive = rnd.chance(20);
        const DF::slinedata* sample = df.doc.items.isEmpty() ? nullptr : rnd.pick(df.doc.items);
        const QString text = sample ? df.fieldToText(const_cast<DF::slinedata*>(sample), qMin(c.field, int(FieldCount) - 1), false) : QString();
        c.value = rnd.chance(15) ? QString::number(rnd.below(5)) : rnd.probe(text);
        if (!nested && rnd.chance(15)) {
            for (int n = 1 + rnd.below(3); n > 0; --n)
                c.nested.append(condition(true));
        }
        return c;
    }

    DF::sFilter filter()
    {
        DF::sFilter f;
        for (int n = rnd.below(6); n > 0; --n)
            f.conditions.append(condition(false));
        return f;
    }

    void randomSelection()
    {
        df.local.activeFilter = filter();
        df.doc.filters = {filter(), filter()};
        df.local.filterMode = rnd.below(6) - 1;
        df.doc.tagFilterOn = rnd.chance(30);
        for (DF::sdtype& f : df.doc.fields) {
            f.tagSelected = rnd.chance(30);
            f.tagValues.clear();
            for (int n = rnd.below(3); n > 0; --n)
                f.tagValues << (rnd.chance(30) ? QStringLiteral("Uncategorized")
                                               : f.values.value(rnd.below(f.values.size() + 1), rnd.text()));
        }
    }
};

// Every column the views could ask for, wished for in the background.
void wishEverything(DF& df)
{
    df.genLocalData();
    QVector<int> texts;
    for (int k = 0; k < FieldCount; ++k)
        texts << k;
    df.columnCache()->buildInBackground(df.local.columns, {Category, Fixed, Tags}, texts,
                                        {Number, Integer, Date, Rating, Formula, Time});
}

QStringList resultFlags(const DF::sFilter& filter)
{
    QStringList flags;
    for (const DF::sFormulaElement& c : filter.conditions) {
        QString f = c.result ? QStringLiteral("1") : QStringLiteral("0");
        for (const DF::sFormulaElement& n : c.nested)
            f += n.result ? QStringLiteral("1") : QStringLiteral("0");
        flags << f;
    }
    return flags;
}

QStringList allFlags(DF& df)
{
    QStringList flags = resultFlags(df.local.activeFilter);
    for (const DF::sFilter& f : qAsConst(df.doc.filters))
        flags << QStringLiteral("|") << resultFlags(f);
    return flags;
}

// Sorts the rows by a column, and a sub-sort column if any, once through the column caches and
// once directly: whether the two orders agree.
bool sortsAgree(DF& df, const QVector<int>& rows, int column, Qt::SortOrder order, int sub, Qt::SortOrder subOrder)
{
    CGridModel fast(&df);
    CGridModel slow(&df);
    fast.setColumns(df.local.columns);
    slow.setColumns(df.local.columns);
    fast.setRows(rows);
    slow.setRows(rows);
    fast.sortRows(column, order, sub, subOrder);
    {
        Direct d;
        slow.sortRows(column, order, sub, subOrder);
    }
    for (int r = 0; r < fast.rowCount(); ++r) {
        if (fast.itemIndex(r) != slow.itemIndex(r))
            return false;
    }
    return fast.rowCount() == slow.rowCount();
}

} // namespace

const int kParallelFrom = CColumnCache::parallelFrom;

class tst_ColumnCache : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        CColumnCache::enabled = true;
        CColumnCache::parallelFrom = kParallelFrom;
    }
    void cachedAnswersEqualDirectOnes_data();
    void cachedAnswersEqualDirectOnes();
    void longTextsAnswerAsDirectly_data();
    void longTextsAnswerAsDirectly();
    void openingBuildsStoredColumnsAhead();
    void tidyColumnsSortByRanks();
    void backgroundColumnsFollowChanges_data();
    void backgroundColumnsFollowChanges();

private:
    void compareEverything(World& w, const QString& step);
};

void tst_ColumnCache::compareEverything(World& w, const QString& step)
{
    DF& df = w.df;
    df.genLocalData();
    for (int round = 0; round < 3; ++round) {
        w.randomSelection();
        const QString where = step + QStringLiteral(", selection round ") + QString::number(round);

        // Which items pass, and the conditions' result flags left behind.
        const std::vector<quint8> cached = df.columnCache()->passing();
        const QStringList cachedFlags = allFlags(df);
        std::vector<quint8> direct;
        {
            Direct d;
            direct = df.columnCache()->passing();
        }
        QVERIFY2(cached == direct, qPrintable(where + QStringLiteral(": passing items differ")));
        QCOMPARE(cachedFlags, allFlags(df));

        // The category choice, on every field.
        const int field = w.rnd.below(FieldCount);
        const QString value = df.doc.items.isEmpty() ? QString()
                                                     : w.rnd.probe(df.fieldToText(w.rnd.pick(df.doc.items), field, false));
        std::vector<quint8> chosen = cached;
        df.columnCache()->applyCategoryChoice(&chosen, field, value);
        std::vector<quint8> chosenDirect = cached;
        {
            Direct d;
            df.columnCache()->applyCategoryChoice(&chosenDirect, field, value);
        }
        QVERIFY2(chosen == chosenDirect, qPrintable(where + QStringLiteral(": category choice on field ")
                                                    + QString::number(field) + QStringLiteral(" '") + value
                                                    + QStringLiteral("' differs")));

        // Sorts with and without sub-sort, from the same rows in the same starting order.
        QVector<int> rows;
        for (int p = 0; p < int(cached.size()); ++p) {
            if (cached[size_t(p)] || w.rnd.chance(30))
                rows.append(p);
        }
        // In item order, as a fill leaves them, and shuffled, as after an earlier sort.
        const QVector<int> inItemOrder = rows;
        std::shuffle(rows.begin(), rows.end(), std::default_random_engine(quint32(round)));
        for (int s = 0; s < 3; ++s) {
            const int column = w.rnd.below(df.local.columns.size());
            const int sub = w.rnd.chance(60) ? w.rnd.below(df.local.columns.size()) : -1;
            const Qt::SortOrder order = w.rnd.chance(50) ? Qt::AscendingOrder : Qt::DescendingOrder;
            const Qt::SortOrder subOrder = w.rnd.chance(50) ? Qt::AscendingOrder : Qt::DescendingOrder;
            QVERIFY2(sortsAgree(df, s < 2 ? inItemOrder : rows, column, order, sub, subOrder),
                     qPrintable(where + QStringLiteral(": sort by column %1 %2, sub %3 %4 differs")
                                            .arg(column).arg(order).arg(sub).arg(subOrder)));
        }

        // The category tree of each category field.
        for (int k : {int(Category), int(Fixed), int(Tags)}) {
            CCategoryModel fromCache;
            fromCache.rebuild(&df, k, QStringLiteral("All"), QStringLiteral("Uncategorized"));
            CCategoryModel directly;
            {
                Direct d;
                directly.rebuild(&df, k, QStringLiteral("All"), QStringLiteral("Uncategorized"));
            }
            QCOMPARE(treeEntries(fromCache), treeEntries(directly));
        }
    }
}

void tst_ColumnCache::cachedAnswersEqualDirectOnes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("onThreads");
    QTest::addColumn<bool>("background");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false << false;
    // The ranks built on several threads, as for a large collection.
    for (quint32 seed = 9; seed <= 12; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1, ranks on threads").arg(seed))) << seed << true << false;
    // Every column wished for in the background before each change, the window then waiting for
    // input a moment or none: the change lands before, while or after the columns are built.
    for (quint32 seed = 13; seed <= 16; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1, built in the background").arg(seed)))
            << seed << (seed % 2 == 0) << true;
}

void tst_ColumnCache::cachedAnswersEqualDirectOnes()
{
    QFETCH(quint32, seed);
    QFETCH(bool, onThreads);
    QFETCH(bool, background);
    if (onThreads)
        CColumnCache::parallelFrom = 24;
    World w(seed);
    w.build();
    DF& df = w.df;
    if (background) {
        // Enough items that a build stands aside for the window several times.
        for (int n = 0; n < 250; ++n)
            w.append();
        df.genLocalData();
    }
    compareEverything(w, QStringLiteral("new collection"));
    if (QTest::currentTestFailed())
        return;

    for (int step = 0; step < 24; ++step) {
        if (background) {
            wishEverything(df);
            if (w.rnd.chance(80))
                waitForInput(w.rnd.below(3));
        }
        QString what;
        switch (w.rnd.below(10)) {
        case 9: {
            // A few items edited together and announced at once, as a mass edit does: the rank
            // orders must take each where the others' new values leave it.
            QVector<int> edited;
            for (int n = 2 + w.rnd.below(12); n > 0 && !df.doc.items.isEmpty(); --n) {
                const int p = w.rnd.below(df.doc.items.size());
                DF::slinedata* item = df.doc.items[p];
                for (int k = 0; k < qMin(int(FieldCount), item->values.size()); ++k) {
                    if (w.rnd.chance(40))
                        w.fill(item, k);
                }
                edited << p;
            }
            df.itemsChanged(edited);
            what = QStringLiteral("%1 items edited together").arg(edited.size());
            break;
        }
        case 0:
        case 1: {
            // An item edited and announced.
            if (df.doc.items.isEmpty())
                break;
            const int p = w.rnd.below(df.doc.items.size());
            DF::slinedata* item = df.doc.items[p];
            for (int n = 1 + w.rnd.below(3); n > 0; --n) {
                const int k = w.rnd.below(qMin(int(FieldCount), item->values.size()));
                if (k < item->values.size())
                    w.fill(item, k);
            }
            df.itemChanged(p);
            what = QStringLiteral("item %1 edited").arg(p);
            break;
        }
        case 2: {
            // A few items, or a batch such as a copy of a selection.
            for (int n = w.rnd.chance(50) ? 1 + w.rnd.below(3) : 9 + w.rnd.below(30); n > 0; --n)
                w.append();
            df.itemsAppended();
            what = QStringLiteral("items appended");
            break;
        }
        case 3: {
            QVector<int> gone;
            for (int p = 0; p < df.doc.items.size(); ++p) {
                if (w.rnd.chance(8))
                    gone << p;
            }
            w.removeAt(gone);
            df.itemsRemoved(gone);
            what = QStringLiteral("%1 items removed").arg(gone.size());
            break;
        }
        case 4: {
            // Value lists, date format and author option change without a word to the cache.
            df.doc.fields[Tags].values.append(w.rnd.text());
            if (!df.doc.fields[Category].values.isEmpty())
                df.doc.fields[Category].values.removeFirst();
            df.doc.format.dateFormat = w.rnd.chance(50) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("yyyy-MM-dd");
            df.doc.options.insert(QStringLiteral("rew_author_name"), w.rnd.chance(50) ? QStringLiteral("true") : QString());
            what = QStringLiteral("structure changed");
            break;
        }
        case 5: {
            // Edited in place, with only the central mark.
            for (DF::slinedata* item : qAsConst(df.doc.items)) {
                if (w.rnd.chance(20) && !item->values.isEmpty())
                    w.fill(item, w.rnd.below(item->values.size()));
            }
            df.itemsChanged();
            what = QStringLiteral("many items changed");
            break;
        }
        case 6: {
            // Added and removed at the ends without notice.
            if (w.rnd.chance(50) && !df.doc.items.isEmpty())
                w.removeAt({df.doc.items.size() - 1});
            else
                w.append();
            what = QStringLiteral("items added or removed unannounced");
            break;
        }
        case 7: {
            // An item edited and announced, then given back unannounced the very text objects it
            // held before: only what the cache saw last tells that it changed.
            if (df.doc.items.isEmpty())
                break;
            const int p = w.rnd.below(df.doc.items.size());
            DF::slinedata* item = df.doc.items[p];
            const QVector<int> texts = {Title, Category, Fixed, Text, Odd};
            QVector<QString> old;
            for (int k : texts)
                old << (k < item->values.size() && item->values[k] ? *static_cast<QString*>(item->values[k]) : QString());
            for (int k : texts) {
                if (k < item->values.size())
                    w.fill(item, k);
            }
            df.itemChanged(p);
            for (int i = 0; i < texts.size(); ++i) {
                const int k = texts[i];
                if (k < item->values.size() && item->values[k])
                    *static_cast<QString*>(item->values[k]) = old[i];
            }
            df.itemsChanged();
            what = QStringLiteral("item %1 edited, then restored unannounced").arg(p);
            break;
        }
        default: {
            // An edit and an addition announced in the other order.
            w.append();
            df.itemsAppended();
            if (!df.doc.items.isEmpty()) {
                const int p = w.rnd.below(df.doc.items.size());
                if (!df.doc.items[p]->values.isEmpty())
                    w.fill(df.doc.items[p], 0);
                df.itemChanged(p);
            }
            what = QStringLiteral("appended then edited");
            break;
        }
        }
        if (w.rnd.chance(50)) {
            // The columns an opening builds on threads, asked for before they are done.
            df.genLocalData();
            df.columnCache()->buildAhead(&w.rnd.pick(df.local.columns),
                                         w.rnd.pick(QVector<int>{Category, Fixed, Tags, Title, -1}));
            what += QStringLiteral(", columns built ahead");
        }
        if (background && w.rnd.chance(50))
            waitForInput(w.rnd.below(3));
        compareEverything(w, QStringLiteral("step %1 (%2)").arg(step).arg(what));
        if (QTest::currentTestFailed())
            return;
    }
}

// A change lands while the columns are being built beside the window (or before they begin, or
// after they are done): nothing built from the items as they were is taken in, the columns are
// built again in the background, and the views' answers then need no column built on demand.
void tst_ColumnCache::backgroundColumnsFollowChanges_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("heldBeforeSort"); // the change lands once the number ranks were read
    const char* names[] = {"item edited", "items removed", "items appended", "many items changed",
                           "structure changed unannounced", "last item removed unannounced"};
    for (int change = 0; change < 6; ++change) {
        const int waitMs = change % 3;
        QTest::newRow(qPrintable(QStringLiteral("%1, after %2 ms").arg(QLatin1String(names[change])).arg(waitMs)))
            << change << waitMs << false;
    }
    QTest::newRow("item edited, between reading and sorting") << 0 << 0 << true;
}

void tst_ColumnCache::backgroundColumnsFollowChanges()
{
    QFETCH(int, change);
    QFETCH(int, waitMs);
    QFETCH(bool, heldBeforeSort);
    CColumnCache::parallelFrom = 24;
    World w(2); // tidy: the sorts use the ranks
    w.build();
    for (int n = 0; n < 800; ++n)
        w.append();
    DF& df = w.df;
    CColumnCache* cache = df.columnCache();

    // The build of the number ranks waits, its values read, until the change has been made. (Ranks
    // of stored texts keep the texts they were built from, which tell a later edit by themselves.)
    struct Hold {
        std::mutex mutex;
        std::condition_variable moved;
        bool reached = false;
        bool released = false;
    };
    const auto hold = std::make_shared<Hold>();
    const QScopedValueRollback<std::function<void(int)>> hook(CColumnCache::backgroundRankRead, [hold](int field) {
        std::unique_lock<std::mutex> lock(hold->mutex);
        if (field != Number || hold->reached)
            return;
        hold->reached = true;
        hold->moved.notify_all();
        hold->moved.wait_for(lock, std::chrono::seconds(60), [&] { return hold->released; });
    });
    const auto release = [hold] {
        const std::lock_guard<std::mutex> lock(hold->mutex);
        hold->released = true;
        hold->moved.notify_all();
    };
    if (!heldBeforeSort)
        release();

    wishEverything(df);
    waitForInput(waitMs);
    if (heldBeforeSort) {
        const auto reached = [hold] {
            const std::lock_guard<std::mutex> lock(hold->mutex);
            return hold->reached;
        };
        // The window waits for input meanwhile, which lets the build read.
        QElapsedTimer waited;
        waited.start();
        while (!reached() && waited.elapsed() < 60000)
            waitForInput(2);
        QVERIFY2(reached(), "the number ranks were never built in the background");
    }
    switch (change) {
    case 0:
        for (int p : {0, 700, df.doc.items.size() - 1}) {
            w.fill(df.doc.items[p], Title);
            w.fill(df.doc.items[p], Category);
            w.fill(df.doc.items[p], Number);
            df.itemChanged(p);
        }
        break;
    case 1: {
        const QVector<int> gone = {3, 400, 401, 700};
        w.removeAt(gone);
        df.itemsRemoved(gone);
        break;
    }
    case 2:
        for (int n = 0; n < 20; ++n)
            w.append();
        df.itemsAppended();
        break;
    case 3:
        for (DF::slinedata* item : qAsConst(df.doc.items))
            w.fill(item, Title);
        df.itemsChanged();
        break;
    case 4:
        df.doc.fields[Tags].values.append(QStringLiteral("Platinum"));
        df.doc.format.dateFormat = QStringLiteral("yyyy-MM-dd");
        break;
    default:
        w.removeAt({df.doc.items.size() - 1});
        break;
    }
    release();
    // The fill after a command wishes for the columns again.
    wishEverything(df);
    QVERIFY(waitForBackgroundColumns(cache));
    const quint64 built = cache->builtOnDemand();
    compareEverything(w, QStringLiteral("after the change"));
    // Every column sorts the items as they are now; among them the one whose build was held.
    QVector<int> rows(df.doc.items.size());
    std::iota(rows.begin(), rows.end(), 0);
    for (int column = 0; column < df.local.columns.size(); ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
            QVERIFY2(sortsAgree(df, rows, column, order, -1, Qt::AscendingOrder),
                     qPrintable(QStringLiteral("sort by column %1 %2 differs").arg(column).arg(order)));
    }
    QCOMPARE(cache->builtOnDemand(), built);
}

// Opened as the main window opens a collection: the stored sort column and tree field are built
// on threads while the loading goes on. A collection destroyed or cleared at once waits for them
// (the threads read its items), and one left open answers as the direct way does.
void tst_ColumnCache::openingBuildsStoredColumnsAhead()
{
    World saved(2); // tidy, so that the sorts take the ranks
    saved.build();
    for (int n = 0; n < 3000; ++n)
        saved.append();
    saved.df.genLocalData();
    int titleColumn = -1;
    for (int c = 0; c < saved.df.local.columns.size(); ++c) {
        if (saved.df.local.columns.at(c).fieldIndex == Title)
            titleColumn = c;
    }
    QVERIFY(titleColumn >= 0);
    saved.df.doc.sortState = titleColumn;
    saved.df.doc.categoryField = 1; // the second category field: Fixed
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        QVERIFY(saved.df.save(out, QString(), QString(), false, true));
    }
    auto load = [&bytes](DF& df) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_4_8);
        return df.load(in, QString(), QString(), nullptr);
    };

    {
        World closed(2);
        closed.df.viewColumnsAhead = true;
        QCOMPARE(load(closed.df), int(DF::LOAD_OK));
    }
    World opened(2);
    opened.df.viewColumnsAhead = true;
    QCOMPARE(load(opened.df), int(DF::LOAD_OK));
    opened.df.clearDoc();
    QCOMPARE(load(opened.df), int(DF::LOAD_OK));
    QCOMPARE(opened.df.doc.items.size(), saved.df.doc.items.size());
    compareEverything(opened, QStringLiteral("opened"));
}

// Texts that agree over long stretches, differ only by trailing or embedded NUL units, or hold a
// needle at every place around the eight-unit steps of the search: the ranks compare texts a
// dozen units at a time and the search tests eight places at once, so the edges are where
// they could part from QString.
void tst_ColumnCache::longTextsAnswerAsDirectly_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("needles");

    const QString stem = QStringLiteral("Silver coin of the first issue, ").repeated(10);
    QStringList shared;
    for (int cut : {0, 1, 11, 12, 13, 23, 24, 25, 100, 239, 240, 241, 252, 300, 320}) {
        for (const QString& tail : {QString(QLatin1String("")), QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("A"), QStringLiteral("ab"), QString(QChar(0xe9))})
            shared << stem.left(cut) + tail;
    }
    // Every text twice, in a scrambled order: equal texts must keep their item order.
    shared += shared;
    std::shuffle(shared.begin(), shared.end(), std::default_random_engine(7));
    QTest::newRow("beginnings shared up to 320 units")
        << shared << QStringList{QStringLiteral("issue"), QStringLiteral("first issue, silver"), QStringLiteral("b"),
                                 QStringLiteral("coin of the first issue, Silver coin of"), QStringLiteral("Sx")};

    const QChar nul(0);
    const QString twelve = QStringLiteral("abcdefghijkl");
    QStringList nuls = {QStringLiteral("ab"), QStringLiteral("ab") + nul, QStringLiteral("ab") + nul + nul,
                        QStringLiteral("ab") + nul + QStringLiteral("x"), QStringLiteral("ab\x01"),
                        QString(QLatin1String("")), QString(nul), twelve, twelve + nul, twelve + QString(20, nul),
                        twelve + QString(20, nul) + QStringLiteral("x"), twelve + QString(13, nul), twelve + nul};
    QTest::newRow("NUL units at the end and inside")
        << nuls << QStringList{QString(nul), QStringLiteral("b") + nul, nul + QStringLiteral("x")};

    QTest::newRow("differing just past twelve units")
        << QStringList{twelve + QStringLiteral("b"), twelve + QStringLiteral("a"), twelve + QStringLiteral("ba"),
                       twelve + QStringLiteral("ab"), twelve + QStringLiteral("a") + nul, twelve + QStringLiteral("b"),
                       twelve + QStringLiteral("zzzzzzzzzzz"), twelve + QStringLiteral("zzzzzzzzzzy"), twelve}
        << QStringList{QStringLiteral("lb"), QStringLiteral("zy")};

    QStringList places;
    for (int before = 0; before < 20; ++before) {
        places << QString(before, QLatin1Char('q')) + QStringLiteral("needle") + QString(19 - before, QLatin1Char('q'));
        places << QString(before, QLatin1Char('q')) + QStringLiteral("neexle") + QString(before % 3, QLatin1Char('q'));
        // Near misses: all but the unit before the last, and two candidate places side by side.
        places << QString(before, QLatin1Char('q')) + QStringLiteral("needxe");
        places << QString(before, QLatin1Char('q')) + QStringLiteral("aacbb") + QString(before % 5, QLatin1Char('q'));
    }
    QTest::newRow("a needle at every place")
        << places << QStringList{QStringLiteral("needle"), QStringLiteral("NEEDLE"), QStringLiteral("neexle"),
                                 QStringLiteral("needleq"), QStringLiteral("qn"), QStringLiteral("e"),
                                 QStringLiteral("eq"), QStringLiteral("acbb"),
                                 QStringLiteral("qqqqqqqqqqqqqqqqqqqqq")};
}

void tst_ColumnCache::longTextsAnswerAsDirectly()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, needles);
    DF df(nullptr, nullptr, false);
    df.docFolder = QStringLiteral("/nowhere");
    df.fileName = QStringLiteral("Long.zr");
    df.doc.fields.append(field(DF::ET_STRING, QStringLiteral("title")));
    df.construcDataLine(df.doc.templateItem);
    for (const QString& text : qAsConst(texts)) {
        auto* item = new DF::slinedata;
        df.construcDataLine(item);
        setValue(df, item, 0, text);
        df.doc.items.append(item);
    }
    df.genLocalData();

    QVector<int> rows;
    for (int p = 0; p < texts.size(); ++p)
        rows << p;
    // The texts are ranked, not left to the direct path.
    QVector<int> ranked;
    QVERIFY(df.columnCache()->sortedOrder(rows, df.local.columns.at(0), Qt::AscendingOrder, nullptr,
                                          Qt::AscendingOrder, &ranked));
    // Ranked on one thread, then on several as for a large collection.
    for (int from : {kParallelFrom, 2})
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        CColumnCache::parallelFrom = from;
        df.columnCache()->invalidate();
        QVERIFY2(sortsAgree(df, rows, 0, order, -1, Qt::AscendingOrder),
                 qPrintable(QStringLiteral("sort %1, ranked on threads from %2 items").arg(order).arg(from)));
    }

    df.local.filterMode = 1;
    for (const QString& needle : qAsConst(needles)) {
        for (int op : {int(DF::FO_CONTAINS), int(DF::FO_NOT_CONTAINS), int(DF::FO_STARTS_WITH), int(DF::FO_ENDS_WITH)}) {
            DF::sFormulaElement c;
            c.connector = 1;
            c.op = op;
            c.field = 0;
            c.value = needle;
            df.local.activeFilter.conditions = {c};
            const std::vector<quint8> cached = df.columnCache()->passing();
            std::vector<quint8> direct;
            {
                Direct d;
                direct = df.columnCache()->passing();
            }
            QVERIFY2(cached == direct, qPrintable(QStringLiteral("operator %1, needle '%2'").arg(op).arg(needle)));
        }
    }
}

// A column the cache cannot rank is sorted the direct way, a hundred times slower on a large
// collection: a header click on it made a person wait seconds. In a tidy collection only the
// Image List's column, whose cells have no key, is left to the direct way; untagged items, items
// without a date and author lists among them, in the order the direct sort gives.
void tst_ColumnCache::tidyColumnsSortByRanks()
{
    // The first tidy collection (an even seed) that has both.
    std::unique_ptr<World> w;
    for (quint32 seed = 4; !w && seed < 100; seed += 2) {
        std::unique_ptr<World> candidate(new World(seed));
        candidate->build();
        bool untagged = false;
        bool undated = false;
        for (DF::slinedata* item : qAsConst(candidate->df.doc.items)) {
            untagged = untagged || static_cast<DF::SDTCategorySet*>(item->values[Tags])->values.isEmpty();
            undated = undated || *static_cast<int*>(item->values[Date]) == DF::noDate;
        }
        if (untagged && undated)
            w = std::move(candidate);
    }
    QVERIFY(w);
    DF& df = w->df;
    QVector<int> rows;
    for (int p = 0; p < df.doc.items.size(); ++p)
        rows.append(p);
    for (int c = 0; c < df.local.columns.size(); ++c) {
        const DF::snames& column = df.local.columns.at(c);
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            QVector<int> ranked;
            const bool byRanks = df.columnCache()->sortedOrder(rows, column, order, nullptr, Qt::AscendingOrder, &ranked);
            QVERIFY2(byRanks == (column.type != DF::ET_IMAGELIST), qPrintable(column.fieldID));
            if (!byRanks)
                continue;
            CGridModel direct(&df);
            direct.setColumns(df.local.columns);
            direct.setRows(rows);
            {
                Direct d;
                direct.sortRows(c, order, -1, Qt::AscendingOrder);
            }
            QVERIFY2(ranked == direct.itemRows(), qPrintable(column.fieldID));
        }
    }
}

QTEST_MAIN(tst_ColumnCache)
#include "tst_columncache.moc"
