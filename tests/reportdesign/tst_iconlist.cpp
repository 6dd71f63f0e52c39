/*
 * Exercises CIconList tile lists and the CReportPEPages panel that holds two of them, driving
 * clicks and drags through a scripted pointer that each list reads in processItems instead of the
 * real cursor. Each test gets fresh settings and a temporary folder from init. makeList then
 * builds an 800x600 host window with one list in it. A press moves the scripted pointer onto a
 * tile, holds the left button and sends a real mouse press. After that, each processItems call is
 * one tick that reads the pointer and advances the click or drag. The tests then check the
 * signals, tile order, glide steps, surface sizes and panel layout.
 */
#include "appsettings.h"
#include "iconlist.h"
#include "languagefile.h"
#include "reportpepages.h"
#include "testfolders.h"
#include "translate.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The pointer as the tests script it: the lists poll it instead of reading the real cursor.
struct ScriptedPointer : CPointerState {
    // Global screen position that pos() reports; init resets it to (0,0) for every test.
    QPoint at;
    // Buttons reported as held; setting NoButton is how a test releases, and the next tick sees
    // the release.
    Qt::MouseButtons down = Qt::NoButton;
    QPoint pos() const override { return at; }
    Qt::MouseButtons buttons() const override { return down; }
};

// Tile captions in the list's current order, compared against orders such as {"A","B","C"}.
QStringList captions(const CIconList& list)
{
    QStringList texts;
    for (CILItem* tile : list.tiles())
        texts << tile->caption;
    return texts;
}

// Global centre of the widget, the same point where QTest::mousePress lands by default, so the
// scripted pointer and the real press agree.
QPoint centreOf(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

class tst_IconList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void clickOrDragByDistance_data();
    void clickOrDragByDistance();
    void dragInsideReorders_data();
    void dragInsideReorders();
    void releaseOutsidePutsTheTileBackThenReports();
    void refillWhileToldOfADropIsSafe();
    void tileGlidesHalfTheRest_data();
    void tileGlidesHalfTheRest();
    void surfaceSize_data();
    void surfaceSize();
    void currentAndSelectedTiles();
    void panelButtonsAndLayout_data();
    void panelButtonsAndLayout();
    void panelTimerDrivesBothLists();

private:
    // A designer-sized window holding the list, so the ghost has room and the drop outside the
    // list has somewhere to go.
    void makeList(int tiles);
    // The index must stay below the tile count given to makeList; QList::at does not range-check
    // in release builds.
    CILItem* tile(int index) const { return list->tiles().at(index); }
    void press(CILItem* pressed);

    // Temporary folder made per test; panelButtonsAndLayout writes its language file here.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<QWidget> host;
    // Owned by host as a child widget, so it is only a borrowed pointer and is nulled once host is
    // gone.
    CIconList* list = nullptr;
    // Handed to every list a test builds, so each list sees the same scripted position and
    // buttons.
    ScriptedPointer pointer;
};

void tst_IconList::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    // Without the reset, a button left down or a position from the previous test would leak into
    // the next one's first tick.
    pointer = ScriptedPointer();
}

void tst_IconList::cleanup()
{
    // The host goes first because the list inside it was built with a pointer to settings, which
    // must still exist while the list is destroyed.
    host.reset();
    list = nullptr;
    settings.reset();
    folders.reset();
}

void tst_IconList::makeList(int tiles)
{
    host.reset(new QWidget);
    host->resize(800, 600);
    // Parented to host, which deletes it; the list keeps settings.get() as a plain pointer.
    list = new CIconList(nullptr, settings.get(), host.get());
    // At 100 px wide the list leaves most of the 800x600 window to its right, where the
    // drop-outside tests release.
    list->setGeometry(10, 10, 100, 400);
    list->pointer = &pointer;
    for (int i = 0; i < tiles; ++i)
        list->addItem(QString(QChar('A' + i)), i, nullptr);
    host->show();
    // Waiting until the window is exposed makes mapToGlobal return on-screen positions and makes
    // isVisible checks meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
}

void tst_IconList::press(CILItem* pressed)
{
    // The pointer is placed and the button held before the press event, so the list's first tick
    // sees the press where the event happened.
    pointer.at = centreOf(pressed);
    pointer.down = Qt::LeftButton;
    QTest::mousePress(pressed, Qt::LeftButton);
}

// Distance is summed per axis. The row (6,-4) totals 10 and stays a click, while (-5,6) totals 11
// and becomes a drag, even though its straight-line length is only about 7.8.
void tst_IconList::clickOrDragByDistance_data()
{
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("click");

    QTest::newRow("still") << QPoint(0, 0) << true;
    QTest::newRow("10 px") << QPoint(0, 10) << true;
    QTest::newRow("6 + 4 px") << QPoint(6, -4) << true;
    QTest::newRow("11 px") << QPoint(0, 11) << false;
    QTest::newRow("5 + 6 px") << QPoint(-5, 6) << false;
}

// The first tick after the move decides between click and drag. The second tick sees the release,
// and the third must change nothing.
void tst_IconList::clickOrDragByDistance()
{
    QFETCH(QPoint, moved);
    QFETCH(bool, click);

    makeList(3);
    QSignalSpy selected(list, &CIconList::itemSelected);
    QSignalSpy dropped(list, &CIconList::signalItemDrop);
    CILItem* second = tile(1);

    press(second);
    pointer.at += moved;
    list->processItems(host.get());
    // Passing the threshold sets dragging and creates the ghost on the same tick.
    QCOMPARE(list->dragging, !click);
    QCOMPARE(list->ghost != nullptr, !click);
    pointer.down = Qt::NoButton;
    list->processItems(host.get());
    list->processItems(host.get()); // later ticks add nothing

    // A click emits itemSelected once, carrying the tile; a drag emits only signalItemDrop.
    QCOMPARE(selected.count(), click ? 1 : 0);
    QCOMPARE(second->selected, click);
    if (click)
        QCOMPARE(selected.first().first().value<CILItem*>(), second);
    // A drag released over its own place leaves the order as it was.
    QCOMPARE(dropped.count(), click ? 0 : 1);
    QCOMPARE(captions(*list), QStringList({"A", "B", "C"}));
    QVERIFY(!list->dragging);
    QVERIFY(!list->ghost);
}

// Slots are 64 px apart. y = 3*64+10 = 202 lies below the last tile, y = 10 is in the top slot and
// y = 74 is in the second slot.
void tst_IconList::dragInsideReorders_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<QPoint>("releaseOnSurface");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("first below the last") << 0 << QPoint(20, 3 * 64 + 10) << QStringList({"B", "C", "A"});
    QTest::newRow("last to the top slot") << 2 << QPoint(20, 10) << QStringList({"C", "A", "B"});
    QTest::newRow("last between the others") << 2 << QPoint(20, 64 + 10) << QStringList({"A", "C", "B"});
}

void tst_IconList::dragInsideReorders()
{
    QFETCH(int, dragged);
    QFETCH(QPoint, releaseOnSurface);
    QFETCH(QStringList, order);

    makeList(3);
    QSignalSpy selected(list, &CIconList::itemSelected);
    QSignalSpy outside(list, &CIconList::itemDropped);
    QSignalSpy ended(list, &CIconList::signalItemDrop);
    CILItem* moving = tile(dragged);
    // Release points are given in surface coordinates and mapped to global, because the pointer
    // reports global positions.
    CILContainerWidget* surface = list->containers.first()->surface;

    press(moving);
    pointer.at = surface->mapToGlobal(releaseOnSurface);
    list->processItems(host.get());
    QVERIFY(list->dragging);
    // The ghost is parented to the widget passed to processItems, not to the list.
    QCOMPARE(list->ghost->parentWidget(), host.get());
    QCOMPARE(list->ghost->caption, moving->caption);
    QCOMPARE(list->containers.first()->items.count(nullptr), 1); // the gap follows the pointer
    pointer.down = Qt::NoButton;
    list->processItems(host.get());

    QCOMPARE(captions(*list), order);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(outside.count(), 0);
    QCOMPARE(selected.count(), 0);
    // After the drop the tile is back on the surface, visible and no longer dragging. A drag makes
    // no tile current, and the gap entry is gone.
    QCOMPARE(moving->parentWidget(), surface);
    QVERIFY(moving->isVisible());
    QVERIFY(!moving->dragging);
    QVERIFY(!list->currentItem);
    QVERIFY(!list->containers.first()->items.contains(nullptr));
    // Every tile is on its way to its slot and gets there.
    for (int step = 0; step < 12; ++step)
        for (CILItem* each : list->tiles())
            each->glide();
    // Slots sit at x 3 and y 64*i+4, so the third tile rests at (3,132).
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tile(i)->pos(), QPoint(3, 64 * i + 4));
}

// Dropping outside restores the tile to its old place, then emits itemDropped with the global
// pointer position, and only then emits signalItemDrop.
void tst_IconList::releaseOutsidePutsTheTileBackThenReports()
{
    makeList(3);
    CILItem* block = tile(1);
    QStringList events;
    // The handler checks the list state at the moment of emission, which proves the tile is
    // restored before the signal goes out.
    connect(list, &CIconList::itemDropped, this, [&](CILItem* dropped, QPoint at) {
        // By now the tile is back in the list.
        QCOMPARE(captions(*list), QStringList({"A", "B", "C"}));
        QCOMPARE(dropped, block);
        events << QStringLiteral("dropped %1,%2").arg(at.x()).arg(at.y());
    });
    connect(list, &CIconList::signalItemDrop, this, [&] { events << QStringLiteral("ended"); });

    press(block);
    // (500,300) in host coordinates is far right of the list, which spans x 10 to 110.
    const QPoint overCanvas = host->mapToGlobal(QPoint(500, 300));
    pointer.at = overCanvas;
    list->processItems(host.get());
    QCOMPARE(captions(*list), QStringList({"A", "C"})); // taken out while it is carried
    // The ghost's centre is under the pointer.
    QCOMPARE(list->ghost->pos(), QPoint(500 - 35, 300 - 30));
    pointer.down = Qt::NoButton;
    list->processItems(host.get());

    // itemDropped must come before signalItemDrop.
    QCOMPARE(events, QStringList({QStringLiteral("dropped %1,%2").arg(overCanvas.x()).arg(overCanvas.y()),
                                  QStringLiteral("ended")}));
    QCOMPARE(captions(*list), QStringList({"A", "B", "C"}));
    QVERIFY(block->isVisible());
    QVERIFY(!list->ghost);
    // The pressed state is cleared as well, so the next tick starts from nothing.
    QVERIFY(!list->dragging && !list->pressed);
}

void tst_IconList::refillWhileToldOfADropIsSafe()
{
    // The designer may rebuild the lists while it handles a drop.
    makeList(3);
    // Clearing and refilling from inside the itemDropped handler removes the carried tile while
    // the list is still finishing that drop.
    connect(list, &CIconList::itemDropped, this, [&] {
        list->clear();
        list->addItem(QStringLiteral("New"), 0, nullptr);
    });
    QSignalSpy ended(list, &CIconList::signalItemDrop);

    // The list now holds only "New", so this second press carries that tile.
    press(tile(0));
    pointer.at = host->mapToGlobal(QPoint(600, 500));
    list->processItems(host.get());
    pointer.down = Qt::NoButton;
    list->processItems(host.get());

    QCOMPARE(ended.count(), 1);
    QCOMPARE(captions(*list), QStringList({"New"}));
    QVERIFY(!list->ghost && !list->dragging);

    // A refill in the middle of a drag ends it and leaves no ghost behind.
    press(tile(0));
    pointer.at = host->mapToGlobal(QPoint(600, 500));
    list->processItems(host.get());
    QVERIFY(list->dragging);
    // Clearing during a drag must drop the ghost, the drag state and the current tile at once.
    list->clear();
    QVERIFY(!list->ghost && !list->dragging && !list->currentItem);
    // No widget of type CILItem remains anywhere under the host.
    QCOMPARE(host->findChildren<CILItem*>().size(), 0);
    pointer.down = Qt::NoButton;
    // Releasing after the clear must not emit a second signalItemDrop, so the count stays at 1.
    list->processItems(host.get());
    QCOMPARE(ended.count(), 1);
}

// Each glide moves half of the remaining distance, rounded away from zero. For 9 the steps are 5,
// 2, 1, 1 and then 0; for 64 they are 32, 16, 8, 4, 2, 1, 1 and then 0.
void tst_IconList::tileGlidesHalfTheRest_data()
{
    QTest::addColumn<QPoint>("distance");
    QTest::addColumn<QList<int>>("steps");

    QTest::newRow("down 9") << QPoint(0, 9) << QList<int>({5, 2, 1, 1, 0});
    QTest::newRow("up 9") << QPoint(0, -9) << QList<int>({-5, -2, -1, -1, 0});
    QTest::newRow("right 64") << QPoint(64, 0) << QList<int>({32, 16, 8, 4, 2, 1, 1, 0});
}

void tst_IconList::tileGlidesHalfTheRest()
{
    QFETCH(QPoint, distance);
    QFETCH(QList<int>, steps);

    makeList(1);
    CILItem* gliding = tile(0);
    const QPoint start = gliding->pos();
    // On a tile that is already placed, setPos sets only the target; pos() moves only through
    // glide().
    gliding->setPos(start.x() + distance.x(), start.y() + distance.y());
    QCOMPARE(gliding->pos(), start); // a tile already placed glides rather than jumps

    QList<int> moved;
    for (int i = 0; i < steps.size(); ++i) {
        const QPoint before = gliding->pos();
        gliding->glide();
        const QPoint delta = gliding->pos() - before;
        // Only the axis of the requested distance is recorded.
        moved << (distance.x() ? delta.x() : delta.y());
    }
    QCOMPARE(moved, steps);

    // A carried tile holds still.
    gliding->setPos(start.x(), start.y());
    // A tile marked as dragging ignores glide, even though it may still have a target.
    gliding->dragging = true;
    const QPoint held = gliding->pos();
    gliding->glide();
    QCOMPARE(gliding->pos(), held);
}

// The surface is 78 px wide. Its height is the larger of the container height and what the tiles
// need, which for three tiles is 256: a 200 px container gets 256, while a 392 px one keeps 392.
void tst_IconList::surfaceSize_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("containerHeight");
    QTest::addColumn<QSize>("surface");

    QTest::newRow("three tiles, short") << 3 << 200 << QSize(78, 256);
    QTest::newRow("three tiles, tall") << 3 << 392 << QSize(78, 392);
    QTest::newRow("none") << 0 << 150 << QSize(78, 150);
}

void tst_IconList::surfaceSize()
{
    QFETCH(int, tiles);
    QFETCH(int, containerHeight);
    QFETCH(QSize, surface);

    makeList(tiles);
    // The container sits 4 px inside the list on every side, so it is 92 wide and containerHeight
    // tall.
    list->resize(100, containerHeight + 8); // 4 pixels of frame all round
    QCOMPARE(list->containers.first()->geometry(), QRect(4, 4, 92, containerHeight));
    // The surface size is recomputed here, after the resize.
    list->updateList();
    QCOMPARE(list->containers.first()->surface->size(), surface);
}

void tst_IconList::currentAndSelectedTiles()
{
    makeList(3);
    // Only the addresses matter; they serve as distinct pData values matched by pointer.
    int keys[3];
    for (int i = 0; i < 3; ++i)
        tile(i)->pData = &keys[i];

    // The second argument selects the tile as well as making it current, and the previous
    // selection is cleared.
    list->setCurrentItemByPData(&keys[2], true);
    QCOMPARE(list->currentItem, tile(2));
    QCOMPARE(list->getSelectedItem(), tile(2));
    list->setCurrentItemByPData(&keys[0], true);
    QCOMPARE(list->getSelectedItem(), tile(0));
    QVERIFY(!tile(2)->selected);
    // Without select the current tile changes and the selection stays.
    list->setCurrentItem(tile(1), false);
    QCOMPARE(list->currentItem, tile(1));
    QCOMPARE(list->getSelectedItem(), tile(0));
    // A tile of another list is never made current.
    CIconList other(nullptr, settings.get(), nullptr);
    list->setCurrentItem(other.addItem(QStringLiteral("X"), 0, nullptr), true);
    QVERIFY(!list->currentItem);
    QVERIFY(!list->getSelectedItem());
}

void tst_IconList::panelButtonsAndLayout_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("100") << 100;
    QTest::newRow("401") << 401;
    QTest::newRow("1000") << 1000;
}

void tst_IconList::panelButtonsAndLayout()
{
    QFETCH(int, height);

    // Only "Add Block" has a translation, so every other tooltip below stays in English.
    const QString lang = folders->path(QStringLiteral("lang.txt"));
    QVERIFY(ZRTest::writeLanguageFile(lang, {QStringLiteral("Add Block##Block hinzufuegen")}));
    settings->translator->setLang(lang);

    // The drag host is the panel's third ancestor: the designer around its splitter and pane.
    QWidget designer;
    // designer contains pane, which contains splitter, which contains the panel, so the designer
    // is the panel's third ancestor.
    auto* pane = new QWidget(&designer);
    auto* splitter = new QWidget(pane);
    CReportPEPages panel(nullptr, settings.get(), splitter);
    QCOMPARE(panel.dragHost, &designer);
    panel.resize(90, height);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));

    struct Expected {
        QPushButton* button;
        QString text;
        QString tip;
        bool shown;
    };
    const QString gear(QChar(0x2699));
    // Block buttons show while page buttons stay hidden; every button is 20x20.
    const QList<Expected> buttons = {
        {panel.addBlockButton, "+", "Block hinzufuegen", true},
        {panel.deleteBlockButton, "x", "Delete Block", true},
        {panel.blockPropertiesButton, gear, "Block Properties", true},
        {panel.addPagesButton, "+", "Add Pages", false},
        {panel.deletePagesButton, "x", "Delete Pages", false},
        {panel.pagesPropertiesButton, gear, "Pages Properties", false},
    };
    for (const Expected& expected : buttons) {
        QCOMPARE(expected.button->text(), expected.text);
        QCOMPARE(expected.button->toolTip(), expected.tip);
        QCOMPARE(expected.button->isVisible(), expected.shown);
        QCOMPARE(expected.button->size(), QSize(20, 20));
    }

    // For height 401: q = 100 and t = 300. The pages list is 65 tall, the blocks list starts at y
    // 100 and is 265 tall, and the buttons sit at y 370, below the list's bottom row at 364.
    const int q = height / 4;
    const int t = 3 * height / 4;
    QCOMPARE(panel.pagesList->geometry(), QRect(0, 0, 90, qMax(0, q - 35)));
    QCOMPARE(panel.blocksList->geometry(), QRect(0, q, 90, qMax(0, t - 35)));
    const QList<QPushButton*> blockRow = {panel.addBlockButton, panel.deleteBlockButton, panel.blockPropertiesButton};
    for (int i = 0; i < 3; ++i) {
        const QRect button = blockRow.at(i)->geometry();
        // Buttons are 25 px apart, and their row starts 30 px above q + t.
        QCOMPARE(button.topLeft(), QPoint(25 * i, q + t - 30));
        QVERIFY(button.top() > panel.blocksList->geometry().bottom());
        QVERIFY(button.bottom() < height);
    }
}

// No test code calls processItems here; QTRY waits for the panel's own timer to tick both lists.
void tst_IconList::panelTimerDrivesBothLists()
{
    CReportPEPages panel(nullptr, settings.get(), nullptr);
    panel.resize(90, 600);
    // Both lists share one scripted pointer, so the two presses below run in sequence.
    panel.pagesList->pointer = &pointer;
    panel.blocksList->pointer = &pointer;
    CILItem* page = panel.pagesList->addItem(QStringLiteral("Page"), 0, nullptr);
    CILItem* block = panel.blocksList->addItem(QStringLiteral("Block"), 0, nullptr);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy pages(panel.pagesList, &CIconList::itemSelected);
    QSignalSpy blocks(panel.blocksList, &CIconList::itemSelected);

    for (CILItem* clicked : {page, block}) {
        pointer.at = centreOf(clicked);
        pointer.down = Qt::LeftButton;
        QTest::mousePress(clicked, Qt::LeftButton);
        // The button is released right after the press event, so a single timer tick per list must
        // see both the press and the release.
        pointer.down = Qt::NoButton;
    }
    QTRY_COMPARE(pages.count(), 1);
    QTRY_COMPARE(blocks.count(), 1);
    QVERIFY(page->selected && block->selected);
}

QTEST_MAIN(tst_IconList)
#include "tst_iconlist.moc"
