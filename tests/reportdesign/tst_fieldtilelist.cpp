/*
 * Tests dragging field tiles between an "available" list of permanent tiles and an "order" list,
 * both held by containers on a shown dialog. CFieldTileList::runDrag is a replaceable hook:
 * dragByMouse swaps in a lambda that calls the target's dragMoveTo and dropAt directly, so a whole
 * drag runs synchronously inside the mouse events, and cleanup restores the saved hook. The tests
 * check where tiles land in rows 24 pixels apart, that permanent tiles are copied and order tiles
 * moved, and that foreign payloads and sources are refused without leaving gaps. They also cover
 * the order of itemSel and signalPress, the steps of a gliding tile and the list's height.
 */
#include "appsettings.h"
#include "fieldtilelist.h"
#include "testfolders.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Lists every tile's text, writing "<gap>" where the list holds a null entry.
QStringList texts(const CFieldTileList* list)
{
    QStringList all;
    for (CFieldTile* tile : list->items)
        all << (tile ? tile->text : QStringLiteral("<gap>"));
    return all;
}

// Fills a list as the owning dialogs do.
template <class Tile>
void fill(CFieldTileList* list, CAppSettings* settings, const QStringList& names, bool permanent)
{
    // Each tile gets fieldIndex from 10 upward by position and fieldType 6, and is wired to report
    // selection to its list. The list is laid out once, after all tiles are added.
    for (const QString& name : names) {
        auto* tile = new Tile(settings, list);
        tile->text = name;
        // Example: the third tile added to an empty list gets 12.
        tile->fieldIndex = list->items.size() + 10;
        tile->fieldType = 6;
        tile->permanent = permanent;
        // 22 pixels high, inside the list's 24-pixel rows.
        tile->resize(150, 22);
        tile->show();
        QObject::connect(tile, &CFieldTile::itemSel, list, &CFieldTileList::OnItemSel);
        list->items << tile;
    }
    list->updateContainer();
}

// A point inside tile `row`. Tiles rest at y = 24 * row + 4 with height 22, so y = 24 * row + 10
// falls within the tile, e.g. row 2 gives (40, 58).
QPoint rowPoint(int row)
{
    return QPoint(40, 24 * row + 10);
}

} // namespace

class tst_FieldTileList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dragBetweenLists_data();
    void dragBetweenLists();
    void dropAtTheEdgeGoesFirst_data();
    void dropAtTheEdgeGoesFirst();
    void foreignDropsAreRefused_data();
    void foreignDropsAreRefused();
    void refusedDragShowsTheTileAgain();
    void pressOnEmptySpaceStartsNoDrag();
    void quickCardsReportEveryDrop_data();
    void quickCardsReportEveryDrop();
    void tilesGlideAndSettledTilesStay();
    void listHeight_data();
    void listHeight();

private:
    // Runs a drag from the tile under `from` of the source list by mouse, with the drop landing on
    // `target` at `at` (or nowhere when target is null).
    Qt::DropAction dragByMouse(CFieldTileList* source, QPoint from, CFieldTileList* target, QPoint at);

    // Per-test folders, settings and dialog are made in init and released in cleanup.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<QWidget> dialog;
    CWCLContainer* available = nullptr;
    CWCLContainer* order = nullptr;
    // The list's own drag hook, saved so cleanup can put it back after a test replaces it.
    std::function<Qt::DropAction(QDrag*)> realDrag;
    // Counts how often the replaced hook ran, i.e. how many drags actually started.
    int drags = 0;
};

void tst_FieldTileList::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    // Saved before any test replaces the hook.
    realDrag = CFieldTileList::runDrag;
    drags = 0;
    dialog.reset(new QWidget);
    dialog->resize(400, 300);
    available = new CWCLContainer(settings.get(), dialog.get(), false);
    available->setGeometry(10, 10, 180, 280);
    order = new CWCLContainer(settings.get(), dialog.get(), true);
    order->setGeometry(210, 10, 180, 280);
    // Available tiles are permanent; order tiles are not.
    fill<CWCLItem>(available->listWidget(), settings.get(), {"Title", "Year", "Author"}, true);
    fill<CWCLItem>(order->listWidget(), settings.get(), {"A", "B", "C"}, false);
    dialog->show();
    // Waits until the dialog is exposed, so that childAt and widget geometry are meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void tst_FieldTileList::cleanup()
{
    CFieldTileList::runDrag = realDrag;
    // The dialog owns both containers, so it goes before the settings they were built with.
    dialog.reset();
    settings.reset();
    folders.reset();
}

// The hook lambda captures result, target and at by reference. It is only called from inside the
// mouse events sent below, so these are still alive. The return value stays IgnoreAction when no
// drag starts, such as for a press on empty space.
Qt::DropAction tst_FieldTileList::dragByMouse(CFieldTileList* source, QPoint from, CFieldTileList* target, QPoint at)
{
    Qt::DropAction result = Qt::IgnoreAction;
    CFieldTileList::runDrag = [&](QDrag* drag) {
        ++drags;
        if (!target)
            return Qt::IgnoreAction;
        target->dragMoveTo(drag->mimeData(), at);
        result = target->dropAt(drag->mimeData(), drag->source(), at) ? Qt::MoveAction : Qt::IgnoreAction;
        return result;
    };
    QWidget* pressed = source->childAt(from);
    // The press goes to the tile under the point in its own coordinates, or to the list itself
    // when no tile is there.
    QTest::mousePress(pressed ? pressed : source, Qt::LeftButton, Qt::NoModifier,
                      pressed ? pressed->mapFrom(source, from) : from);
    // Moving by startDragDistance is what lets the list start a drag; that drag runs through the
    // hook before the release.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance()), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source, &move);
    QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, from);
    return result;
}

// Columns: source list, row pressed, target list, drop row, and the order list's texts after the
// drop.
void tst_FieldTileList::dragBetweenLists_data()
{
    QTest::addColumn<bool>("fromOrder");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("toOrder");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QStringList>("orderAfter");

    // The permanent tile stays where it is and a copy lands at the drop row.
    QTest::newRow("available into order") << false << 1 << true << 1 << QStringList({"A", "Year", "B", "C"});
    // A drop row past the end appends.
    QTest::newRow("available below the end") << false << 2 << true << 9 << QStringList({"A", "B", "C", "Author"});
    // Within the order list the tile moves.
    QTest::newRow("order first to last") << true << 0 << true << 2 << QStringList({"B", "C", "A"});
    QTest::newRow("order last to second") << true << 2 << true << 1 << QStringList({"A", "C", "B"});
    // A drop on the consuming list takes the tile out of the order.
    QTest::newRow("order onto available") << true << 1 << false << 0 << QStringList({"A", "C"});
    // The available list never changes, even when its own tile comes back to it.
    QTest::newRow("available onto itself") << false << 0 << false << 2 << QStringList({"A", "B", "C"});
}

void tst_FieldTileList::dragBetweenLists()
{
    QFETCH(bool, fromOrder);
    QFETCH(int, row);
    QFETCH(bool, toOrder);
    QFETCH(int, dropRow);
    QFETCH(QStringList, orderAfter);

    CFieldTileList* source = fromOrder ? order->tileList() : available->tileList();
    CFieldTileList* target = toOrder ? order->tileList() : available->tileList();
    // QPointer because an order tile that is moved is deleted; dragged becomes null exactly when
    // the source was the order list.
    QPointer<CFieldTile> dragged = source->items.at(row);
    const QString movedText = dragged->text;
    const QList<CFieldTile*> availableBefore = available->tileList()->items;
    QSignalSpy cleared(target, &CFieldTileList::itemSel);
    QSignalSpy pressed(order, &CFieldTileContainer::signalPress);

    QCOMPARE(dragByMouse(source, rowPoint(row), target, rowPoint(dropRow)), Qt::MoveAction);

    QCOMPARE(drags, 1);
    QCOMPARE(texts(order->tileList()), orderAfter);
    QCOMPARE(available->tileList()->items, availableBefore);
    QCOMPARE(dragged.isNull(), fromOrder);
    if (!fromOrder)
        QVERIFY(dragged->isVisible());
    // An accepted drop tells the owner to clear its selection (after the press named the tile).
    int clears = 0;
    for (const QList<QVariant>& signal : cleared)
        clears += signal.first().value<void*>() == nullptr;
    QCOMPARE(clears, 1);
    QCOMPARE(cleared.last().first().value<void*>(), nullptr);
    QCOMPARE(pressed.count(), 0); // the wizard's lists never report releases

    if (toOrder) {
        // The copy carries the field and is placed at once.
        CFieldTile* copy = order->tileList()->items.at(orderAfter.indexOf(movedText));
        QVERIFY(qobject_cast<CWCLItem*>(copy));
        QCOMPARE(copy->fieldType, 6);
        QCOMPARE(copy->firstValue, 0);
        QCOMPARE(copy->secondValue, 1);
        QVERIFY(!copy->permanent);
        // The copy's position already equals its target, so it does not glide in.
        QCOMPARE(copy->pos(), QPoint(copy->targetX, copy->targetY));
        QVERIFY(copy->isVisible());
    }
    for (const CFieldTileList* list : {order->tileList(), available->tileList()}) {
        QVERIFY(!list->items.contains(nullptr));
        for (int i = 0; i < list->items.size(); ++i)
            QCOMPARE(QPoint(list->items.at(i)->targetX, list->items.at(i)->targetY), QPoint(6, 24 * i + 4));
    }
}

// Drops on the list's left, top or right edge (the list is 158 wide) put the tile first.
void tst_FieldTileList::dropAtTheEdgeGoesFirst_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::newRow("x = 0") << QPoint(0, 50);
    QTest::newRow("y = 0") << QPoint(50, 0);
    QTest::newRow("right edge") << QPoint(158, 50);
}

void tst_FieldTileList::dropAtTheEdgeGoesFirst()
{
    QFETCH(QPoint, at);
    CFieldTileList* list = order->tileList();
    QCOMPARE(dragByMouse(available->tileList(), rowPoint(2), list, at), Qt::MoveAction);
    QCOMPARE(texts(list), QStringList({"Author", "A", "B", "C"}));
}

void tst_FieldTileList::foreignDropsAreRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");

    QTest::newRow("quick cards list") << "quick cards" << CFieldTileList::mimeType;
    QTest::newRow("another program") << "none" << CFieldTileList::mimeType;
    QTest::newRow("some other widget") << "widget" << CFieldTileList::mimeType;
    QTest::newRow("other format") << "own" << "text/plain";
}

void tst_FieldTileList::foreignDropsAreRefused()
{
    QFETCH(QString, source);
    QFETCH(QString, format);

    CTSContainerWidget quickCards(settings.get(), true, nullptr);
    QWidget stranger;
    // A null source stands for a drag coming from outside the program.
    QObject* from = source == "quick cards" ? static_cast<QObject*>(&quickCards)
                    : source == "widget"    ? static_cast<QObject*>(&stranger)
                    : source == "own"       ? static_cast<QObject*>(available->tileList())
                                            : nullptr;
    // Bytes no tile list wrote: refused before they are read.
    QMimeData data;
    data.setData(format, QByteArray("\xff\xff\xff\xf0 not a tile", 16));

    CFieldTileList* list = order->tileList();
    const QList<CFieldTile*> before = list->items;
    QSignalSpy selection(list, &CFieldTileList::itemSel);
    // Moves over the list first, as a real drag does, so that a gap could open before the drop is
    // refused.
    list->dragMoveTo(&data, rowPoint(1));
    QVERIFY(!list->dropAt(&data, from, rowPoint(1)));
    QCOMPARE(list->items, before); // no tile, and no gap left behind
    QCOMPARE(selection.count(), 0);
}

void tst_FieldTileList::refusedDragShowsTheTileAgain()
{
    CFieldTileList* list = order->tileList();
    // Quick cards refuse the order list's tiles, so this drop fails.
    CTSContainerWidget quickCards(settings.get(), true, dialog.get());
    const QList<CFieldTile*> before = list->items;
    bool hiddenWhileCarried = false;

    // During the drag the carried tile must be hidden and out of the list. The drag passes over
    // its own list, leaves it and ends on the refusing list.
    CFieldTileList::runDrag = [&](QDrag* drag) {
        hiddenWhileCarried = !before.at(1)->isVisible() && !list->items.contains(before.at(1));
        list->dragMoveTo(drag->mimeData(), rowPoint(0)); // passes over its own list first
        list->dragLeft();
        return quickCards.dropAt(drag->mimeData(), drag->source(), rowPoint(0)) ? Qt::MoveAction
                                                                                 : Qt::IgnoreAction;
    };
    // Sets the press point directly and starts the drag without mouse events.
    list->dragStart = rowPoint(1);
    list->startDrag();

    QVERIFY(hiddenWhileCarried);
    QCOMPARE(list->items, before);
    QVERIFY(before.at(1)->isVisible());
    QCOMPARE(quickCards.items.size(), 0);
}

// Row 6 lies below the three order tiles, so the press hits no tile and the hook never runs.
void tst_FieldTileList::pressOnEmptySpaceStartsNoDrag()
{
    CFieldTileList* list = order->tileList();
    const QList<CFieldTile*> before = list->items;
    dragByMouse(list, rowPoint(6), list, rowPoint(0));
    QCOMPARE(drags, 0);
    QCOMPARE(list->items, before);
}

// keepsDrops is the target container's flag; ownFamily picks a source of the quick-card kind or
// the wizard's order list.
void tst_FieldTileList::quickCardsReportEveryDrop_data()
{
    QTest::addColumn<bool>("keepsDrops");
    QTest::addColumn<bool>("ownFamily");
    QTest::newRow("order list, accepted") << true << true;
    QTest::newRow("consuming list, accepted") << false << true;
    QTest::newRow("refused") << true << false;
}

void tst_FieldTileList::quickCardsReportEveryDrop()
{
    QFETCH(bool, keepsDrops);
    QFETCH(bool, ownFamily);

    CTSContainer bottom(settings.get(), nullptr, true);
    CTSContainer target(settings.get(), nullptr, keepsDrops);
    fill<CTSItem>(bottom.listWidget(), settings.get(), {"Title"}, false);
    CFieldTileList* source = ownFamily ? static_cast<CFieldTileList*>(bottom.listWidget()) : order->tileList();
    // The payload is held in a unique_ptr so the test deletes it.
    std::unique_ptr<QMimeData> data(source->payload(source->items.first()));

    QStringList events;
    connect(target.listWidget(), &CFieldTileList::itemSel, this, [&] { events << "itemSel"; });
    // Checking the item count inside the slot shows the state at the moment signalPress is
    // emitted.
    connect(&target, &CFieldTileContainer::signalPress, this, [&] {
        // The consuming list has already dropped its copy again.
        QCOMPARE(target.listWidget()->items.size(), ownFamily && keepsDrops ? 1 : 0);
        events << "signalPress";
    });
    // Only a source of the quick-card kind is accepted.
    QCOMPARE(target.listWidget()->dropAt(data.get(), source, rowPoint(0)), ownFamily);
    // An accepted drop emits itemSel before signalPress; a refused one emits only signalPress.
    QCOMPARE(events, ownFamily ? QStringList({"itemSel", "signalPress"}) : QStringList({"signalPress"}));
    if (ownFamily && keepsDrops)
        QVERIFY(qobject_cast<CTSItem*>(target.listWidget()->items.first()));
}

void tst_FieldTileList::tilesGlideAndSettledTilesStay()
{
    CFieldTile* moving = order->tileList()->items.first();
    // A tile that rested through one tick of its timer is settled already, and a loaded machine can give the
    // shown dialog's tiles that tick before the test begins: take one the list has only just placed.
    fill<CWCLItem>(available->tileList(), settings.get(), {"Fresh"}, true);
    CFieldTile* permanent = available->tileList()->items.last();
    QVERIFY(!permanent->settled);
    for (CFieldTile* tile : {moving, permanent}) {
        const QPoint start = tile->pos();
        // Each tile is pushed 9 pixels below its place before it glides back.
        tile->setPos(start.x(), start.y() + 9);
        QList<int> steps;
        for (int i = 0; i < 5; ++i) {
            const int y = tile->y();
            tile->step();
            steps << tile->y() - y;
        }
        // 5, 2, 1, 1 sums to 9, which fits halving the remaining distance rounded up (9 to 4 to 2
        // to 1 to 0), with a final step of 0.
        QCOMPARE(steps, QList<int>({5, 2, 1, 1, 0}));
    }
    // Resting at its place settles the permanent tile; from then on it ignores new targets.
    QVERIFY(permanent->settled);
    QVERIFY(!moving->settled);
    const QPoint rest = permanent->pos();
    permanent->setPos(100, 100);
    moving->setPos(100, 100);
    for (int i = 0; i < 10; ++i) {
        permanent->step();
        moving->step();
    }
    // After ten steps the settled tile is back at its rest point, while the moving tile stays
    // where it was set.
    QCOMPARE(permanent->pos(), rest);
    QCOMPARE(moving->pos(), QPoint(100, 100));
}

// Columns: tile count, frame height, and whether the frame's view is taller than the tiles' rows.
void tst_FieldTileList::listHeight_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<bool>("fillsFrame");

    QTest::newRow("three tiles in a tall frame") << 3 << 280 << true;
    QTest::newRow("three tiles in a short frame") << 3 << 60 << false;
    QTest::newRow("twenty tiles") << 20 << 280 << false;
}

void tst_FieldTileList::listHeight()
{
    QFETCH(int, tiles);
    QFETCH(int, frameHeight);
    QFETCH(bool, fillsFrame);

    CWCLContainer frame(settings.get(), nullptr, true);
    frame.resize(180, frameHeight);
    QStringList names;
    for (int i = 0; i < tiles; ++i)
        names << QString::number(i);
    fill<CWCLItem>(frame.listWidget(), settings.get(), names, false);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // One empty row below the last tile, and never shorter than the frame's view.
    const int rows = (tiles + 1) * 24;
    const int view = frame.viewport()->height();
    QCOMPARE(rows < view, fillsFrame);
    // The list is 158 wide inside the 180-wide frame.
    QCOMPARE(frame.listWidget()->size(), QSize(158, qMax(rows, view)));
}

// Generates main() for this test class.
QTEST_MAIN(tst_FieldTileList)
#include "tst_fieldtilelist.moc"
