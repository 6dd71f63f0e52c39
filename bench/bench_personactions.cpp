// What a person waits for in the main window of a large collection (largecollection.h: 20 fields,
// every second item with a picture), at 10,000, 100,000 and 1,000,000 items: each action from the
// input event (a click, a key, a menu entry) to the end of the window's repaint. After the input the
// events it posted are handled and the whole top window is repainted (QWidget::repaint), as the
// screen would show it.
//   HeaderClick      a click on a column's header, another column in every round
//   SubSortChoice    a "Sub Sorting" entry (date, then title), the main sort applied again
//   TreeClick        a click on a category of the tree, another one in every round
//   QuickSearch      one key in the quick search (the pause set to 0 ms), a letter or Backspace
//   FilterOn/Off     the "On/Off Filter & Search" button with a saved filter of five conditions
//   AddItemOk        "Add", the entry form answered with Ok at once
//   Delete1000       the Delete key on 1,000 selected rows
//   CopyOne          the item menu's "Copy" on one selected row
//   StyleChange      another colour theme from the style menu
//   Save             "Save" to its file in place against a bare write of the same bytes (flushed
//                    to disk, the previous file kept under .000 and the new one renamed into
//                    place, as the save does); cleaned_ms: to the end of the removal of unused
//                    pictures that follows
//   Close            closing the top window of an unmodified collection until the window is gone
//                    (what the program does before it ends), against freeing the same items
//   Open             the open command with its repaint, against reading the same item values
//                    from a plain stream
//   FirstOpen        the open of a collection whose thumbnail cache is empty, until the window
//                    is repainted; all_made_s: the seconds until every thumbnail is made (up to
//                    100,000 items)
// Every figure beside its bare baseline measured in the same rounds: for the actions on the open
// window that is the repaint alone (the events handled and the window painted with no input).
// Times: the median wall time (the benchmark's time), the median CPU time of the window's thread
// (cpu_ms), the bare wall time (bare_ms) and the ratio of the wall medians; load1 is the machine's
// load average when the benchmark ended.
#include "benchmain.h"
#include "largecollection.h"
#include "statuswidget.h"

#include "categorylist.h"
#include "categorymodel.h"
#include "datagrid.h"
#include "fastsearch.h"
#include "gridmodel.h"
#include "listwidget.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSaveFile>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

// Built against a tree whose open makes every thumbnail before it returns, the benchmark has
// nothing to wait for after the open.
#if __has_include("thumbmaker.h")
#define ZR_THUMBNAILS_ON_THREADS 1
#endif

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>

using namespace LargeCollection;

namespace {

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

void openOnce(Collection& c)
{
    CDataFile* df = window().df;
    if (df->fileName != c.fileName || df->doc.items.size() != c.items) {
        c.open();
        settleAndPaint();
    }
}

struct Measures {
    QVector<double> cpu;
    QVector<double> wall;
    QVector<double> bare;

    void report(benchmark::State& state) const
    {
        state.counters["cpu_ms"] = median(cpu) * 1000;
        state.counters["wall_ms"] = median(wall) * 1000;
        state.counters["max_ms"] = *std::max_element(wall.begin(), wall.end()) * 1000;
        if (!bare.isEmpty()) {
            state.counters["bare_ms"] = median(bare) * 1000;
            state.counters["ratio"] = median(wall) / median(bare);
        }
        state.counters["load1"] = loadAverage();
    }
};

// Times `input` with the repaint that follows it, after the bare repaint of the same round;
// `between` puts things back untimed.
void actionRounds(benchmark::State& state, const std::function<void()>& input,
                  const std::function<void()>& between = {})
{
    Measures m;
    for (auto _ : state) {
        const double b0 = wallSeconds();
        settleAndPaint();
        m.bare << wallSeconds() - b0;
        Profiler::enable(true);
        const double t0 = threadSeconds();
        const double w0 = wallSeconds();
        input();
        settleAndPaint();
        Profiler::enable(false);
        m.cpu << threadSeconds() - t0;
        m.wall << wallSeconds() - w0;
        state.SetIterationTime(m.wall.last());
        if (qEnvironmentVariableIsSet("ZR_BENCH_ROUNDS"))
            fprintf(stderr, "  round %d: %.1f ms\n", m.wall.size(), m.wall.last() * 1000);
        if (between) {
            between();
            settleAndPaint();
        }
    }
    m.report(state);
}

void clickAt(QWidget* widget, const QPoint& at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void BM_HeaderClick(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CGridModel* model = mainWindow()->listWidget->gridModel;
    QHeaderView* header = mainWindow()->listWidget->grid->horizontalHeader();
    // A column not clicked before in every round, as a person trying the columns meets them.
    const int columns[] = {Category, Title, State, Tags, Price, Date, Rating, Authors, Country};
    int round = 0;
    QVector<int> before;
    actionRounds(
        state,
        [&] {
            const int column = columns[round++ % 9];
            before = model->itemRows();
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            clickAt(header->viewport(), at);
        },
        [&] {
            if (model->itemRows() == before)
                qFatal("the header click left the rows as they were");
        });
}

void BM_SubSortChoice(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    w->slotSubSortingList(true);
    int round = 0;
    actionRounds(state, [&] {
        const int wanted = (round++ % 2 ? Title : Date) + 1;
        for (QAction* action : qAsConst(w->subSortActions)) {
            if (action->data().toInt() == wanted) {
                action->trigger();
                break;
            }
        }
    });
    // Back to no sub-sort for what follows.
    w->subSortActions.first()->trigger();
    settleAndPaint();
}

void BM_TreeClick(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCategoryList* tree = mainWindow()->categoryList;
    CCategoryModel* model = tree->model;
    int round = 0;
    auto clickValue = [&](int value) {
        const QModelIndex root = model->rootIndex();
        const QModelIndex entry = value < 0 ? root : model->index(value, 0, root);
        tree->tree->scrollTo(entry);
        clickAt(tree->tree->viewport(), tree->tree->visualRect(entry).center());
    };
    // Another category in every round.
    actionRounds(state, [&] { clickValue(round++); });
    clickValue(-1);
    settleAndPaint();
}

void BM_QuickSearch(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    QLineEdit* line = w->fastSearch->lineEdit;
    const int pause = CCollector::searchDelayMs;
    CCollector::searchDelayMs = 0;
    QTest::keyClicks(line, QStringLiteral("silve"));
    settleAndPaint();
    int round = 0;
    actionRounds(state, [&] {
        if (round++ % 2)
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClick(line, Qt::Key_R);
    });
    state.counters["shown"] = w->listWidget->gridModel->rowCount();
    QTest::mouseClick(w->fastSearch->clearButton, Qt::LeftButton);
    settleAndPaint();
    CCollector::searchDelayMs = pause;
}

// The on/off button with a saved filter as the last filter mode: `on` times switching it on (and
// switches it off untimed), else the other way round.
void filterSwitch(benchmark::State& state, bool on)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    CDataFile* df = window().df;
    df->doc.filters = {fiveConditions(0)};
    df->local.filterMode = 0;
    df->local.previousFilterMode = 2;
    QToolButton* button = w->btnFilterOnOff;
    auto click = [button] { QTest::mouseClick(button, Qt::LeftButton); };
    if (!on) {
        click();
        settleAndPaint();
    }
    actionRounds(state, click, click);
    if (df->local.filterMode != 0) {
        click();
        settleAndPaint();
    }
    df->doc.filters.clear();
    df->local.previousFilterMode = 0;
}

void BM_FilterOn(benchmark::State& state)
{
    filterSwitch(state, true);
}

void BM_FilterOff(benchmark::State& state)
{
    filterSwitch(state, false);
}

void BM_AddItemOk(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    CDataFile* df = window().df;
    actionRounds(state, [&] { QTest::mouseClick(w->btnAdd, Qt::LeftButton); },
                 [&] { dropAddedItem(w, df); });
}

// The first `count` rows as the selection, the first of them current, as a click leaves them.
void selectFirstRows(int count)
{
    QTableView* grid = mainWindow()->listWidget->grid;
    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    LargeCollection::selectFirstRows(grid, count);
}

void BM_Delete1000(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    CDataFile* df = window().df;
    df->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
    Texts texts(77u);
    actionRounds(
        state,
        [&] {
            selectFirstRows(1000);
            QTest::keyClick(w->listWidget->grid, Qt::Key_Delete);
        },
        [&] {
            // New items in place of the deleted ones, so that every round deletes from as many.
            while (df->doc.items.size() < c.items) {
                auto* item = new CDataFile::slinedata;
                df->construcDataLine(item);
                *static_cast<QString*>(item->values[Title]) = texts.text(10, 200);
                *static_cast<QString*>(item->values[Category]) = texts.text(8, 30);
                df->doc.items.append(item);
            }
            df->itemsAppended();
            w->refreshRows(true);
        });
    df->doc.options.remove(QStringLiteral("askDeleteItemDB"));
}

void BM_CopyOne(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    CDataFile* df = window().df;
    CStorage* store = w->storage;
    actionRounds(
        state,
        [&] {
            selectFirstRows(1);
            w->actItemCopy->trigger();
        },
        [&] {
            dropCopiedItems(w, df, store, c.items);
        });
}

void BM_StyleChange(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    int round = 0;
    actionRounds(state, [&] { w->styleActions.at(round++ % 2 ? 0 : 1)->trigger(); });
    w->styleActions.at(0)->trigger();
    settleAndPaint();
}

// The bytes of the collection file written as the save writes them: a temporary file flushed to
// the disk, the previous file kept as .000 (a second name), the new one renamed into place.
void bareSave(const QByteArray& bytes, const QString& path)
{
    const QString tmp = path + QStringLiteral(".tmp");
    QFile file(tmp);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.flush();
    ::fsync(file.handle());
    file.close();
    QFile::remove(path + QStringLiteral(".000"));
    ::link(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".000")).constData());
    ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData());
}

// "Save" writes on another thread; the row times it to the file in place, as the status line's
// "done" tells the person. The removal of unused pictures goes on after it, unseen.
void saveToTheEnd(CCollector* w)
{
    w->actSave->trigger();
    const QString done = QStringLiteral("Saving database...done");
    auto status = [w] {
        const QVector<CStatusWidget::stexts>& shown = w->statusWidget->messages();
        return shown.isEmpty() ? QString() : shown.first().text;
    };
    while (w->saveRunning() && status() != done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_Save(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CCollector* w = mainWindow();
    saveToTheEnd(w);
    while (w->saveRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settleAndPaint();
    QFile saved(c.path());
    saved.open(QIODevice::ReadOnly);
    const QByteArray bytes = saved.readAll();
    saved.close();
    const QString barePath = window().home.path() + QStringLiteral("/bare.zr");
    QFile::copy(c.path(), barePath);
    Measures m;
    QVector<double> cleanedMs;
    for (auto _ : state) {
        double w0 = wallSeconds();
        bareSave(bytes, barePath);
        m.bare << wallSeconds() - w0;
        Profiler::enable(true);
        const double t0 = threadSeconds();
        w0 = wallSeconds();
        saveToTheEnd(w);
        settleAndPaint();
        Profiler::enable(false);
        m.cpu << threadSeconds() - t0;
        m.wall << wallSeconds() - w0;
        // The clean-up that follows, timed on its own so that the next round starts after it.
        while (w->saveRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        cleanedMs << (wallSeconds() - w0) * 1000;
        state.SetIterationTime(m.wall.last());
    }
    m.report(state);
    state.counters["bytes"] = bytes.size();
    state.counters["cleaned_ms"] = median(cleanedMs);
    QFile::remove(barePath);
    QFile::remove(barePath + QStringLiteral(".000"));
}

void BM_Open(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    Measures m;
    for (auto _ : state) {
        double w0 = wallSeconds();
        freeBare(bareRead(c));
        m.bare << wallSeconds() - w0;
        Profiler::enable(true);
        const double t0 = threadSeconds();
        w0 = wallSeconds();
        c.open();
        settleAndPaint();
        Profiler::enable(false);
        m.cpu << threadSeconds() - t0;
        m.wall << wallSeconds() - w0;
        state.SetIterationTime(m.wall.last());
        if (window().df->doc.items.size() != c.items)
            state.SkipWithError("the collection did not open whole");
    }
    m.report(state);
}

void BM_Close(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    Measures m;
    for (auto _ : state) {
        double w0 = wallSeconds();
        freeBare(bareRead(c));
        m.bare << wallSeconds() - w0;
        // Opened afresh and left unmodified: the close asks nothing.
        c.open();
        settleAndPaint();
        if (window().df->local.modified)
            state.SkipWithError("the collection is modified after the open");
        Profiler::enable(true);
        const double t0 = threadSeconds();
        w0 = wallSeconds();
        window().top->close();
        window().closeWindow();
        Profiler::enable(false);
        m.cpu << threadSeconds() - t0;
        m.wall << wallSeconds() - w0;
        state.SetIterationTime(m.wall.last());
        window().openWindow();
        c.open();
    }
    m.report(state);
}

void removeThumbnails(CStorage* store)
{
    if (store->settings.cacheFolder.isEmpty())
        qFatal("no cache folder to empty");
    QDir(store->settings.cacheFolder).removeRecursively();
}

void BM_FirstOpen(benchmark::State& state)
{
    Collection& c = collection(int(state.range(0)));
    openOnce(c);
    CStorage* store = mainWindow()->storage;
    Measures m;
    QVector<double> allMade;
    // Half a million thumbnails take many minutes: at a million items only the open is timed.
    const bool waitForAll = state.range(0) <= 100000;
    for (auto _ : state) {
        double w0 = wallSeconds();
        freeBare(bareRead(c));
        m.bare << wallSeconds() - w0;
        removeThumbnails(store);
        window().df->clearDoc();
        Profiler::enable(true);
        const double t0 = threadSeconds();
        w0 = wallSeconds();
        c.open();
        settleAndPaint();
        Profiler::enable(false);
        m.cpu << threadSeconds() - t0;
        m.wall << wallSeconds() - w0;
        state.SetIterationTime(m.wall.last());
        if (waitForAll) {
#ifdef ZR_THUMBNAILS_ON_THREADS
            while (store->thumbnailsPending() > 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
#endif
            allMade << wallSeconds() - w0;
        }
        // The hard-linked thumbnails of the other benchmarks come back.
#ifdef ZR_THUMBNAILS_ON_THREADS
        store->stopMakingThumbnails();
#endif
        removeThumbnails(store);
        c.writePictures();
        window().df->clearDoc();
    }
    m.report(state);
    if (waitForAll)
        state.counters["all_made_s"] = median(allMade);
}

const bool registered = registerAtEverySize({
    {"BM_HeaderClick", BM_HeaderClick, 5},
    {"BM_SubSortChoice", BM_SubSortChoice, 5},
    {"BM_TreeClick", BM_TreeClick, 5},
    {"BM_QuickSearch", BM_QuickSearch, 5},
    {"BM_FilterOn", BM_FilterOn, 5},
    {"BM_FilterOff", BM_FilterOff, 5},
    {"BM_AddItemOk", BM_AddItemOk, 5},
    {"BM_Delete1000", BM_Delete1000, 5},
    {"BM_CopyOne", BM_CopyOne, 5},
    {"BM_StyleChange", BM_StyleChange, 5},
    {"BM_Save", BM_Save, 5},
    {"BM_Open", BM_Open, 5},
    {"BM_Close", BM_Close, 3},
    {"BM_FirstOpen", BM_FirstOpen, 3},
});

} // namespace

ZR_BENCHMARK_MAIN()
