// What a person waits for in the main window of a large collection on a real X server: each action
// of bench_personactions sent as X input (XTest) and timed from that input to the first change of
// the grid's pixels on the screen (and to the last change, once the screen has been still for a
// while), read back from the server by the screen watcher (paintwatch, built by onscreen.sh).
// The offscreen benchmark times the same actions inside the process; this one adds what the X
// server is sent and draws, and the event delivery through it.
//
// Run through bench/onscreen.sh (Xvfb, the xcb platform, the program pinned to two cores). By hand:
//   ZR_WATCH_FIFOS=request-fifo,reply-fifo QT_QPA_PLATFORM=xcb DISPLAY=:N bench_onscreen [sizes] [rounds]
// with a loop that runs paintwatch with the arguments of each request line and writes its output
// line to the reply fifo.
// sizes: comma-separated item counts (default 10000,100000); rounds: per action (default 5).
// ZR_ONSCREEN_ONLY: a comma-separated list of row names to run (the rest is skipped).
// ZR_PERF_CONTROL: a profiler's control fifos (largecollection.h), enabled while a row is watched;
// give perf the X server's pid too (perf record -p PROGRAM,XSERVER) to see the server's share.
//
// Rows (first_ms: input to the first changed pixel of the grid; last_ms: to the last change):
//   noop            a key into a line edit of its own window: the method's own resolution
//   header          a click on a column's header, another column in every round (its first use)
//   headerCategory  the first click on the 3,000-value category column, the collection opened
//                   afresh before every round
//   headerAgain     a click on a column already sorted by before (its cached order)
//   subsort         a "Sub Sorting" menu entry of a column not used before
//   treeCategory    a click on a value of the category tree (in the layout that shows the tree)
//   treeTags        the same with the tree showing the tags field
//   quicksearch     a key in the quick search, its pause set to 0 ms (a letter or Backspace)
//   filterOnFirst   the on/off filter button with a saved five-condition filter, first use after
//                   the open (the collection opened afresh before every round)
//   filterOn        the same, later uses
//   filterOff       the same button switching the filter off
//   addOk           Ok in the entry form of "Add" (the form shown beside the main window)
//   copy            the item menu's "Copy" on a row with a picture
//   delete1000      the Delete key on 1,000 selected rows
//   deleteAsk       the same delete through its question: the click on "Yes" in the box (where
//                   the program puts it, over the grid); first_ms is mostly the box leaving the
//                   screen, last_ms the grid without the rows
//   style           another colour theme from the style menu
//   autosave        a key into a line edit of its own window sent while an autosave of the
//                   collection runs (the save started by a zero timer just before the key)
//   autosaveHeld    first: the longest the window thread went without running a 1 ms timer
//                   during that autosave; last: from the start of the save to the "done" of
//                   the status line (the file in place)
//   save / saveHeld the same for "Save"
//   open            the program started with the collection on its command line, as a person
//                   starts it (ZR_PROGRAM, set by onscreen.sh): first_ms is the first pixel of its
//                   window, last_ms the grid's rows painted (a strip of their texts, the thumbnail
//                   column left out); "open thumbs" watches the same rows with their thumbnails in
//                   a second start: first_ms the texts, last_ms the rows with their thumbnails;
//                   "open still" is the longest time the window showed no change between its first
//                   pixel and the grid (a moving progress keeps it short) in its first_ms column,
//                   the number of changes in its last_ms column
//   close           the window's close box (WM_DELETE_WINDOW) of that program with the collection
//                   unchanged: first_ms is the window gone, last_ms the process ended
#include "largecollection.h"

#include "categorylist.h"
#include "categorymodel.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "fastsearch.h"
#include "gridmodel.h"
#include "infodlg.h"
#include "listwidget.h"
#include "statuswidget.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace LargeCollection;

namespace {

// Where popups and the entry form go: right of the main window, so that their coming and going
// never touches the grid region watched.
const QPoint besideWindow(1320, 40);

struct Watched {
    double first = -1;
    double last = -1;
};

struct Row {
    QString name;
    QVector<double> first;
    QVector<double> last;
};

QList<Row> rows;
int currentSize = 0;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

// Lets the window handle what is pending and the X server catch up, for `ms` milliseconds. The
// window waits for events in its loop as it does between a person's clicks (a loop that only
// polls would never let it sleep, which is when the column caches are built in the background).
void idle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(20);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents();
    } while (timer.elapsed() < ms);
}

// The watcher is run by onscreen.sh's loop, on the X server's cores, one request line at a time
// through a pair of fifos: a fork of this process holding a large collection would leave every
// page of its heap to fault again on the next write, a cost of the method and not of the program.
class WatchChannel
{
public:
    static WatchChannel& instance()
    {
        static WatchChannel channel;
        return channel;
    }

    void request(const QStringList& words)
    {
        const QByteArray line = words.join(QLatin1Char(' ')).toLocal8Bit() + '\n';
        if (::write(requests, line.constData(), size_t(line.size())) != line.size())
            qFatal("the watcher's request fifo refused a request");
    }

    QString reply()
    {
        QEventLoop loop;
        QSocketNotifier notifier(replies, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            char chunk[512];
            const ssize_t n = ::read(replies, chunk, sizeof chunk);
            if (n <= 0)
                qFatal("the watcher went away");
            pending.append(chunk, int(n));
            if (pending.contains('\n'))
                loop.quit();
        });
        while (!pending.contains('\n'))
            loop.exec();
        const int end = pending.indexOf('\n');
        const QString line = QString::fromLocal8Bit(pending.left(end));
        pending.remove(0, end + 1);
        return line;
    }

private:
    WatchChannel()
    {
        const QList<QByteArray> fifos = qgetenv("ZR_WATCH_FIFOS").split(',');
        if (fifos.size() != 2)
            qFatal("ZR_WATCH_FIFOS must name the request and reply fifos (bench/onscreen.sh)");
        requests = ::open(fifos.at(0).constData(), O_WRONLY);
        replies = ::open(fifos.at(1).constData(), O_RDONLY);
        if (requests < 0 || replies < 0)
            qFatal("the watcher's fifos did not open");
    }
    int requests = -1;
    int replies = -1;
    QByteArray pending;
};

// Starts the watcher on `region` (global coordinates) with its action; finish() runs the window's
// event loop until the watcher answers.
void startWatch(const QRect& region, const QStringList& action, int settleMs = 400)
{
    QStringList words;
    words << QString::number(region.x()) << QString::number(region.y()) << QString::number(region.width())
          << QString::number(region.height()) << QStringLiteral("20000") << QString::number(settleMs);
    words << action;
    Profiler::enable(true);
    WatchChannel::instance().request(words);
}

Watched finish()
{
    const QString out = WatchChannel::instance().reply();
    Profiler::enable(false);
    Watched w;
    for (const QString& part : out.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("first_ms=")))
            w.first = part.mid(9).toDouble();
        else if (part.startsWith(QLatin1String("last_ms=")))
            w.last = part.mid(8).toDouble();
    }
    return w;
}

void record(const QString& name, const Watched& w)
{
    const QString full = QStringLiteral("%1 %2").arg(name).arg(currentSize);
    auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name == full; });
    if (it == rows.end()) {
        rows.append(Row{full, {}, {}});
        it = rows.end() - 1;
    }
    it->first << w.first;
    it->last << w.last;
    fprintf(stderr, "  %-16s %7d  first %8.1f ms  last %8.1f ms\n", qPrintable(name), currentSize, w.first, w.last);
}

QString point(int v)
{
    return QString::number(v);
}

QStringList clickAt(const QPoint& global)
{
    return {QStringLiteral("click"), point(global.x()), point(global.y())};
}

QStringList key(const QString& keys)
{
    return {QStringLiteral("key"), keys};
}

CCollector* collector()
{
    return window().collector;
}

QRect globalRect(QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QRect gridRegion()
{
    return globalRect(collector()->listWidget->grid->viewport());
}

// The pointer and the keyboard focus on `widget`'s window, away from the watched region.
void focusOn(QWidget* widget, const QPoint& pointer)
{
    widget->window()->activateWindow();
    widget->window()->raise();
    widget->setFocus();
    QCursor::setPos(pointer);
    idle(300);
}

void timeAction(const QString& name, const QRect& region, const QStringList& action)
{
    idle(150);
    startWatch(region, action);
    record(name, finish());
}

bool wanted(const QString& name)
{
    static const QStringList only = qEnvironmentVariable("ZR_ONSCREEN_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return only.isEmpty() || only.contains(name);
}

void reopen(Collection& c)
{
    c.open();
    idle(500);
}

// A menu shown beside the main window; `entry` picked with a click.
void pickFromMenu(const QString& name, QMenu* menu, QAction* entry)
{
    menu->popup(besideWindow);
    idle(300);
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(entry).center());
    timeAction(name, gridRegion(), clickAt(at));
    if (menu->isVisible())
        menu->hide();
}

void noop(int rounds)
{
    QLineEdit edit;
    edit.setWindowFlag(Qt::FramelessWindowHint);
    edit.setGeometry(QRect(besideWindow + QPoint(0, 700), QSize(400, 30)));
    edit.show();
    idle(300);
    focusOn(&edit, globalRect(&edit).center() + QPoint(0, 40));
    for (int r = 0; r < rounds; ++r) {
        timeAction(QStringLiteral("noop"), globalRect(&edit), key(QStringLiteral("a")));
        edit.clear();
        idle(100);
    }
}

QPoint headerPoint(int column)
{
    QHeaderView* header = collector()->listWidget->grid->horizontalHeader();
    return header->viewport()->mapToGlobal(
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

void headerClicks(Collection& c, int rounds)
{
    const int columns[] = {Title, State, Tags, Price, Date, Rating, Authors, Country, Category};
    if (wanted(QStringLiteral("header"))) {
        reopen(c);
        for (int r = 0; r < rounds && r < 9; ++r)
            timeAction(QStringLiteral("header"), gridRegion(), clickAt(headerPoint(columns[r])));
    }
    if (wanted(QStringLiteral("headerAgain"))) {
        for (int r = 0; r < rounds; ++r)
            timeAction(QStringLiteral("headerAgain"), gridRegion(), clickAt(headerPoint(columns[r % 2])));
    }
    if (wanted(QStringLiteral("headerCategory"))) {
        for (int r = 0; r < rounds; ++r) {
            reopen(c);
            timeAction(QStringLiteral("headerCategory"), gridRegion(), clickAt(headerPoint(Category)));
        }
    }
}

void subSort(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("subsort")))
        return;
    reopen(c);
    CCollector* w = collector();
    // A main sort with many ties, so that the sub-sort shows.
    w->listWidget->grid->sortRows(State, Qt::AscendingOrder);
    idle(300);
    w->slotSubSortingList(true);
    idle(100);
    const int columns[] = {Date, Title, Price, Country, Authors, Rating, State, Tags, Category};
    for (int r = 0; r < rounds && r < 9; ++r) {
        for (QAction* action : qAsConst(w->subSortActions)) {
            if (action->data().toInt() == columns[r] + 1) {
                pickFromMenu(QStringLiteral("subsort"), w->subSortMenu, action);
                break;
            }
        }
    }
    w->subSortActions.first()->trigger();
    idle(300);
}

void treeClicks(Collection& c, int rounds, const QString& name, const QString& fieldId)
{
    if (!wanted(name))
        return;
    reopen(c);
    CCollector* w = collector();
    // The first start's pane layout leaves the tree no width; a person clicking in it has chosen
    // a layout that shows it.
    const int layout = w->appSettings->layoutIndex;
    w->layoutActions.at(0)->trigger();
    idle(300);
    CCategoryList* tree = w->categoryList;
    if (!tree->tree->isVisible() || tree->tree->viewport()->width() < 50)
        qFatal("the category tree is not on the screen");
    const int menuIndex = tree->fieldIds.indexOf(fieldId);
    if (menuIndex < 0)
        qFatal("no tree field %s", qPrintable(fieldId));
    tree->fieldActions.at(menuIndex)->trigger();
    idle(500);
    CCategoryModel* model = tree->model;
    for (int r = 0; r < rounds; ++r) {
        const QModelIndex entry = model->index(r + 1, 0, model->rootIndex());
        tree->tree->scrollTo(entry);
        idle(200);
        const QPoint at = tree->tree->viewport()->mapToGlobal(tree->tree->visualRect(entry).center());
        timeAction(name, gridRegion(), clickAt(at));
    }
    tree->fieldActions.at(0)->trigger();
    tree->clearChoice();
    w->layoutActions.at(layout)->trigger();
    idle(300);
}

void quickSearch(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("quicksearch")))
        return;
    reopen(c);
    CCollector* w = collector();
    QLineEdit* line = w->fastSearch->lineEdit;
    const int pause = CCollector::searchDelayMs;
    CCollector::searchDelayMs = 0;
    focusOn(line, globalRect(line).center());
    line->setText(QStringLiteral("silve"));
    idle(500);
    for (int r = 0; r < rounds; ++r)
        timeAction(QStringLiteral("quicksearch"), gridRegion(), key(r % 2 ? QStringLiteral("BackSpace") : QStringLiteral("r")));
    w->fastSearch->clearButton->click();
    idle(300);
    CCollector::searchDelayMs = pause;
}

void filters(Collection& c, int rounds)
{
    CCollector* w = collector();
    QToolButton* button = w->btnFilterOnOff;
    auto arm = [&] {
        CDataFile* df = window().df;
        df->doc.filters = {fiveConditions(0)};
        df->local.filterMode = 0;
        df->local.previousFilterMode = 2;
    };
    const QPoint at = button->mapToGlobal(button->rect().center());
    if (wanted(QStringLiteral("filterOnFirst"))) {
        for (int r = 0; r < rounds; ++r) {
            reopen(c);
            arm();
            // As an open of a collection that holds the filter ends: with a fill.
            collector()->refreshRows(true);
            timeAction(QStringLiteral("filterOnFirst"), gridRegion(), clickAt(at));
            button->click();
            idle(300);
        }
    }
    if (wanted(QStringLiteral("filterOn")) || wanted(QStringLiteral("filterOff"))) {
        reopen(c);
        arm();
        button->click();
        idle(300);
        button->click();
        idle(300);
        for (int r = 0; r < rounds; ++r) {
            timeAction(QStringLiteral("filterOn"), gridRegion(), clickAt(at));
            timeAction(QStringLiteral("filterOff"), gridRegion(), clickAt(at));
        }
    }
    window().df->doc.filters.clear();
    window().df->local.previousFilterMode = 0;
}

// The entry form of "Add" shown beside the window; its Ok clicked through the X server.
bool formOnScreen = false;

// The delete's question shown where the program puts it; its "Yes" clicked through the X server.
bool questionOnScreen = false;

int runDialog(QDialog* dialog)
{
    if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
        if (!questionOnScreen)
            return 0;
        box->show();
        idle(500);
        QPushButton* yes = box->infoDlg->okButton;
        startWatch(gridRegion(), clickAt(yes->mapToGlobal(yes->rect().center())));
        return box->exec();
    }
    auto* form = qobject_cast<CEntryDlgWin*>(dialog);
    if (!form)
        return 0;
    if (!formOnScreen) {
        form->entryDlg->okButton->click();
        return 0;
    }
    form->show();
    form->move(besideWindow);
    idle(500);
    QPushButton* ok = form->entryDlg->okButton;
    startWatch(gridRegion(), clickAt(ok->mapToGlobal(ok->rect().center())));
    return form->exec();
}

void addOk(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("addOk")))
        return;
    reopen(c);
    CCollector* w = collector();
    CDataFile* df = window().df;
    formOnScreen = true;
    for (int r = 0; r < rounds; ++r) {
        idle(150);
        w->btnAdd->click();
        record(QStringLiteral("addOk"), finish());
        dropAddedItem(w, df);
        idle(300);
    }
    formOnScreen = false;
}

void selectRows(int count)
{
    QTableView* grid = collector()->listWidget->grid;
    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    selectFirstRows(grid, count);
}

void copyOne(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("copy")))
        return;
    reopen(c);
    CCollector* w = collector();
    CDataFile* df = window().df;
    CStorage* store = w->storage;
    CGridModel* model = w->listWidget->gridModel;
    QTableView* grid = w->listWidget->grid;
    for (int r = 0; r < rounds; ++r) {
        // A row whose item has a picture.
        int row = 0;
        while (model->itemIndex(row) % 2 != 0)
            ++row;
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0), QItemSelectionModel::ClearAndSelect
                                                                               | QItemSelectionModel::Rows);
        idle(200);
        pickFromMenu(QStringLiteral("copy"), w->itemMenu, w->actItemCopy);
        dropCopiedItems(w, df, store, c.items);
        idle(300);
    }
}

void delete1000(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("delete1000")))
        return;
    CCollector* w = collector();
    QTableView* grid = w->listWidget->grid;
    for (int r = 0; r < rounds; ++r) {
        // Afresh, so that every round deletes from the whole collection.
        reopen(c);
        window().df->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
        selectRows(1000);
        focusOn(grid, w->btnAdd->mapToGlobal(w->btnAdd->rect().center()));
        timeAction(QStringLiteral("delete1000"), gridRegion(), key(QStringLiteral("Delete")));
        // The deletions must not reach the file.
        window().df->local.modified.clear();
    }
    reopen(c);
}

void deleteAsked(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("deleteAsk")))
        return;
    for (int r = 0; r < rounds; ++r) {
        reopen(c);
        CCollector* w = collector();
        window().df->doc.options.remove(QStringLiteral("askDeleteItemDB"));
        selectRows(1000);
        focusOn(w->listWidget->grid, w->btnAdd->mapToGlobal(w->btnAdd->rect().center()));
        // The command as the Delete key starts it; the watch starts at the question's "Yes".
        questionOnScreen = true;
        bool ended = false;
        QTimer::singleShot(0, w, [w, &ended] {
            w->OnDelItem();
            ended = true;
        });
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        questionOnScreen = false;
        record(QStringLiteral("deleteAsk"), finish());
        if (window().df->doc.items.size() != c.items - 1000)
            qFatal("the delete through its question did not delete the rows");
        window().df->local.modified.clear();
    }
    reopen(c);
}

void quietWindow();

// The cores this process runs on, for the program it starts to run on the same ones.
QString ownCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QStringList cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cores << QString::number(cpu);
        }
    }
    return cores.join(QLatin1Char(','));
}

// The watcher's change lines ("change MS") written since `from` bytes of its log.
QVector<double> changesSince(qint64 from)
{
    QVector<double> times;
    QFile log(qEnvironmentVariable("ZR_WATCH_LOG"));
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return times;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.startsWith("change "))
            times << line.mid(7).toDouble();
    }
    return times;
}

qint64 watchLogSize()
{
    return QFileInfo(qEnvironmentVariable("ZR_WATCH_LOG")).size();
}

double field(const QString& reply, const QString& name)
{
    for (const QString& part : reply.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part.startsWith(name + QLatin1Char('=')))
            return part.mid(name.size() + 1).toDouble();
    }
    return -1;
}

// The program started by the watcher with the collection on its command line, in this process's
// folders; the window's region traced, and `second` watched beside it.
void startProgram(Collection& c, const QString& dataFolder, const QRect& region, const QRect& second, int settleMs,
                  const QString& pidFile)
{
    const QString program = qEnvironmentVariable("ZR_PROGRAM");
    QStringList words;
    words << QStringLiteral("PW_TRACE=1") << QStringLiteral("PW_PIDFILE=") + pidFile
          << QStringLiteral("PW_LOG=/dev/null");
    // The watcher reads the second region from one word of four numbers joined by commas.
    words << QStringLiteral("PW_REGION2=%1,%2,%3,%4").arg(second.x()).arg(second.y()).arg(second.width()).arg(second.height());
    words << QString::number(region.x()) << QString::number(region.y()) << QString::number(region.width())
          << QString::number(region.height()) << QStringLiteral("30000") << QString::number(settleMs);
    words << QStringLiteral("exec") << QStringLiteral("taskset") << QStringLiteral("-c") << ownCores()
          << QStringLiteral("env") << QStringLiteral("HOME=") + QString::fromLocal8Bit(qgetenv("HOME"))
          << QStringLiteral("ZR_DATA_DIR=") + dataFolder << QStringLiteral("QT_QPA_PLATFORM=xcb") << program
          << c.path();
    Profiler::enable(true);
    WatchChannel::instance().request(words);
}

// Whether the process runs still (an ended one waiting to be reaped does not).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

// The program's top window, found by its title (the last of the windows that carry it).
QString programWindow(qint64 pid)
{
    QProcess find;
    find.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid),
                                           QStringLiteral("--name"), QStringLiteral("^Dumarovistelle")});
    find.waitForFinished(5000);
    const QStringList ids = QString::fromLatin1(find.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return ids.isEmpty() ? QString() : ids.last();
}

void openAndClose(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("open")) && !wanted(QStringLiteral("close")))
        return;
    if (qEnvironmentVariableIsEmpty("ZR_PROGRAM") || qEnvironmentVariableIsEmpty("ZR_WATCH_LOG"))
        qFatal("the open and close rows need ZR_PROGRAM and ZR_WATCH_LOG (bench/onscreen.sh)");
    const QString dataFolder = window().collector->appSettings->dataFolder;
    // The window of this process lets the collection go (its lock) and leaves the screen.
    window().closeWindow();
    idle(300);
    const QString pidFile = window().home.path() + QStringLiteral("/program.pid");
    // Where the program places its window: centred on the screen at its first size.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame((screen.width() - 1024) / 2, (screen.height() - 650) / 2, 1024, 650);
    // The window without the status line at the bottom, whose messages fade for seconds.
    const QRect whole(frame.x(), frame.y(), frame.width(), frame.height() - 60);
    // Rows of the grid above the middle of the window, where the progress box sits, with their
    // thumbnails; and the texts of the same rows alone (the title column, left of the thumbnails).
    const QRect gridRows(frame.x() + 20, frame.y() + 85, 900, 150);
    const QRect gridTexts(frame.x() + 20, frame.y() + 85, 200, 150);
    auto readPid = [&] {
        QFile file(pidFile);
        file.open(QIODevice::ReadOnly);
        return file.readAll().trimmed().toLongLong();
    };
    auto endProgram = [&](qint64 pid, bool timed) {
        const QString id = programWindow(pid);
        if (id.isEmpty())
            qFatal("the program's window was not found");
        QStringList words{QStringLiteral("PW_PID=") + QString::number(pid)};
        words << QString::number(whole.x()) << QString::number(whole.y()) << QString::number(whole.width())
              << QString::number(whole.height()) << QStringLiteral("20000") << QStringLiteral("300")
              << QStringLiteral("close") << id;
        idle(150);
        Profiler::enable(timed);
        WatchChannel::instance().request(words);
        const QString reply = WatchChannel::instance().reply();
        Profiler::enable(false);
        // A program the close did not end would hold the collection for the next round: it is
        // said, ended, and the round counts as missed.
        if (running(pid)) {
            fprintf(stderr, "  the program did not end on its window's close box: %s\n", qPrintable(reply));
            ::kill(pid_t(pid), SIGTERM);
            while (running(pid))
                idle(100);
        }
        if (timed) {
            Watched w;
            w.first = field(reply, QStringLiteral("first_ms"));
            w.last = field(reply, QStringLiteral("pid_gone_ms"));
            record(QStringLiteral("close"), w);
        }
    };
    // A first start makes the thumbnails this process did not (the rounds time the open a person
    // makes every day): it runs until the program has been idle for two seconds.
    {
        startProgram(c, dataFolder, whole, gridTexts, 1000, pidFile);
        WatchChannel::instance().reply();
        Profiler::enable(false);
        const qint64 pid = readPid();
        auto cpuTicks = [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            stat.open(QIODevice::ReadOnly);
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            return fields.value(11).toLongLong() + fields.value(12).toLongLong();
        };
        qint64 ticks = -1;
        for (int waited = 0; waited < 300; waited += 2) {
            idle(2000);
            const qint64 now = cpuTicks();
            if (now - ticks < 10)
                break;
            ticks = now;
        }
        endProgram(pid, false);
    }
    for (int r = 0; r < rounds; ++r) {
        // First pixel and the still stretches, over the whole window; the rows' texts beside it.
        const qint64 before = watchLogSize();
        startProgram(c, dataFolder, whole, gridTexts, 2500, pidFile);
        const QString reply = WatchChannel::instance().reply();
        Profiler::enable(false);
        const QVector<double> changes = changesSince(before);
        const qint64 pid = readPid();
        endProgram(pid, false);
        // The grid's rows with their thumbnails. They stay as they are while the box below them
        // moves, for seconds at a large collection: the watch ends only after a longer stillness.
        startProgram(c, dataFolder, gridRows, gridTexts, 5000, pidFile);
        const QString gridReply = WatchChannel::instance().reply();
        Profiler::enable(false);
        Watched open;
        open.first = field(reply, QStringLiteral("first_ms"));
        open.last = field(reply, QStringLiteral("last2_ms"));
        record(QStringLiteral("open"), open);
        Watched thumbs;
        thumbs.first = field(gridReply, QStringLiteral("last2_ms"));
        thumbs.last = field(gridReply, QStringLiteral("last_ms"));
        record(QStringLiteral("open thumbs"), thumbs);
        Watched still;
        still.first = 0;
        for (int i = 1; i < changes.size() && changes.at(i) <= open.last; ++i)
            still.first = qMax(still.first, changes.at(i) - changes.at(i - 1));
        still.last = changes.size();
        record(QStringLiteral("open still"), still);
        endProgram(readPid(), wanted(QStringLiteral("close")));
    }
    window().openWindow();
    quietWindow();
    idle(500);
}

void styleChange(Collection& c, int rounds)
{
    if (!wanted(QStringLiteral("style")))
        return;
    reopen(c);
    CCollector* w = collector();
    for (int r = 0; r < rounds; ++r)
        pickFromMenu(QStringLiteral("style"), w->styleMenu, w->styleActions.at(r % 2 ? 0 : 1));
    w->styleActions.at(0)->trigger();
    idle(300);
}

QString firstStatus()
{
    const QVector<CStatusWidget::stexts>& shown = collector()->statusWidget->messages();
    return shown.isEmpty() ? QString() : shown.first().text;
}

// A save started on the window thread while a key goes into a line edit of another window: the
// key's pixels say how long the window kept the person waiting; a 1 ms timer says how long the
// window thread was held at most while the save ran, up to the status line's "done".
void saveWhileTyping(Collection& c, int rounds, const QString& name, const std::function<void()>& start,
                     const QString& done)
{
    const QString held = name + QStringLiteral("Held");
    if (!wanted(name) && !wanted(held))
        return;
    reopen(c);
    QLineEdit edit;
    edit.setWindowFlag(Qt::FramelessWindowHint);
    edit.setGeometry(QRect(besideWindow + QPoint(0, 700), QSize(400, 30)));
    edit.show();
    idle(300);
    focusOn(&edit, globalRect(&edit).center() + QPoint(0, 40));
    for (int r = 0; r < rounds; ++r) {
        // Changed, as after an edit, so that "Save" writes too.
        window().df->local.modified.set();
        idle(300);
        QElapsedTimer clock;
        double longest = 0;
        double last = 0;
        double began = -1;
        double ended = -1;
        auto look = [&](double now) {
            if (ended < 0 && firstStatus() == done)
                ended = now;
        };
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            if (began < 0)
                return;
            longest = qMax(longest, now - last);
            last = now;
            look(now);
        });
        QTimer::singleShot(0, collector(), [&] {
            clock.start();
            began = 0;
            last = 0;
            start();
            const double now = clock.nsecsElapsed() / 1e6;
            longest = qMax(longest, now);
            last = now;
            look(now);
        });
        ticker.start();
        startWatch(globalRect(&edit), key(QStringLiteral("a")));
        const Watched typed = finish();
        // A profiler sees the rest of the save too.
        Profiler::enable(true);
        QElapsedTimer limit;
        limit.start();
        while (ended < 0 && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double total = ended;
        Profiler::enable(false);
        ticker.stop();
        idle(200);
        record(name, typed);
        record(held, Watched{longest, total});
        edit.clear();
    }
}

void saves(Collection& c, int rounds)
{
    CCollector* w = collector();
    saveWhileTyping(c, rounds, QStringLiteral("autosave"), [w] { w->OnAutoSave(); },
                    QStringLiteral("Auto saving...done"));
    saveWhileTyping(c, rounds, QStringLiteral("save"), [w] { w->actSave->trigger(); },
                    QStringLiteral("Saving database...done"));
    window().df->local.modified.clear();
}

// The window at the screen's corner, with no periodic save to cut into the rounds (the save is
// timed on its own).
void quietWindow()
{
    window().top->move(0, 0);
    window().collector->appSettings->autoSaveMinutes = 0;
    window().collector->startTmr();
}

void printTable()
{
    printf("\n%-22s %6s %12s %12s %12s %12s\n", "action items", "runs", "first_med", "first_max", "last_med",
           "last_max");
    for (const Row& row : qAsConst(rows)) {
        const double worst = *std::max_element(row.first.begin(), row.first.end());
        const double lastWorst = *std::max_element(row.last.begin(), row.last.end());
        const bool missed = std::any_of(row.first.begin(), row.first.end(), [](double v) { return v < 0; });
        printf("%-22s %6d %12.1f %12.1f %12.1f %12.1f%s\n", qPrintable(row.name), row.first.size(),
               median(row.first), worst, median(row.last), lastWorst, missed ? "  (a run saw no change)" : "");
    }
    printf("load average (1 min) at the end: %.2f\n", loadAverage());
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // A blinking caret would count as a change of the no-op's region.
    QApplication::setCursorFlashTime(0);
    QList<int> sizes = {10000, 100000};
    if (argc > 1) {
        sizes.clear();
        for (const QString& size : QString::fromLatin1(argv[1]).split(QLatin1Char(',')))
            sizes << size.toInt();
    }
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    if (!qEnvironmentVariableIsSet("ZR_BENCH_NATURAL_HEAP")) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 25);
    }

    quietWindow();
    CModalSeam::hooks().exec = runDialog;
    idle(500);
    printf("load average (1 min) at the start: %.2f\n", loadAverage());
    for (int size : qAsConst(sizes)) {
        currentSize = size;
        fprintf(stderr, "building %d items\n", size);
        Collection& c = collection(size);
        reopen(c);
        if (wanted(QStringLiteral("noop")))
            noop(rounds);
        headerClicks(c, rounds);
        subSort(c, rounds);
        treeClicks(c, rounds, QStringLiteral("treeCategory"), QStringLiteral("categ"));
        treeClicks(c, rounds, QStringLiteral("treeTags"), QStringLiteral("tags"));
        quickSearch(c, rounds);
        filters(c, rounds);
        addOk(c, rounds);
        copyOne(c, rounds);
        delete1000(c, rounds);
        deleteAsked(c, rounds);
        styleChange(c, rounds);
        saves(c, rounds);
        openAndClose(c, rounds);
    }
    printTable();
    return 0;
}
