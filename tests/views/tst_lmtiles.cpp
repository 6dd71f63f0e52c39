/*
 * Qt Test suite for the layout manager's tiles (CLMItem) and the zones that hold them
 * (CLMContainer with its CLMContainerWidget). It checks the tile payload byte format, the slide
 * animation, zone sizing, gap placement and drag and drop within a zone, between zones and onto
 * foreign targets. Drag tests build zones with the zone() helper, set up a ZRTest::DragDriver with
 * a target and drop point, then call startDrag through startDragOn. They read the driver's drag
 * count and hover snapshot, signal spies and the zones' item lists. Drag hooks are reset after
 * every test, and deferred deletes are flushed before checking that dragged tiles are gone.
 */
#include "appsettings.h"
#include "lmcontainer.h"
#include "lmdragdriver.h"
#include "lmitem.h"

#include <QDataStream>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using ZRTest::DragDriver;

namespace {

// Renders a zone's item list as titles, writing "<gap>" for the null entry that marks an opened
// drop slot, so one comparison checks both order and gap position.
QStringList titles(const CLMContainerWidget* zone)
{
    QStringList list;
    for (const CLMItem* item : zone->items)
        list << (item ? item->fieldTitle : QStringLiteral("<gap>"));
    return list;
}

// Deletes posted with deleteLater run only when their events are dispatched, so this flush is what
// lets a QPointer to a dragged tile turn null within the test.
void settleDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_LMTiles : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls cleanup after each test function, so drag hooks set through one test's
    // DragDriver are reset before the next test starts.
    void cleanup() { CLMContainerWidget::resetDragHooks(); }
    void payloadRoundTrip();
    void payloadOrder();
    void truncatedPayloadLeavesTileAlone();
    void slide_data();
    void slide();
    void firstPlacementJumpsLaterOnesSlide();
    void zoneHeight_data();
    void zoneHeight();
    void gapIndex_data();
    void gapIndex();
    void dropIntoOtherZone_data();
    void dropIntoOtherZone();
    void dropWithinSameZoneMovesTile();
    void unfinishedDragPutsTileBack_data();
    void unfinishedDragPutsTileBack();
    void foreignDropRefused_data();
    void foreignDropRefused();
    void pressSelectsAndMovingStartsDrag();

private:
    // Shared settings object passed to every container and tile; it is a member, so it outlives
    // the locals built in each test.
    CAppSettings settings;

    // A shown zone of the layout manager's size holding tiles with the given titles.
    std::unique_ptr<CLMContainer> zone(const QStringList& names, const QPoint& at = QPoint(0, 0))
    {
        std::unique_ptr<CLMContainer> z(new CLMContainer(&settings, nullptr));
        // 178 by 188 gives a 158-pixel-wide zone widget (zoneHeight checks this), which fits one
        // 150-pixel tile column at x = 6.
        z->setGeometry(QRect(at, QSize(178, 188)));
        z->show();
        for (const QString& name : names) {
            // Tiles are parented to the zone widget and owned through it; the unique_ptr owns only
            // the container.
            auto* item = new CLMItem(&settings, z->zoneWidget);
            item->fieldTitle = name;
            item->resize(150, 22);
            item->show();
            z->zoneWidget->items.append(item);
        }
        // Places the appended tiles; tile i lands at (6, 24·i + 4), so A is at (6, 4) and B at (6,
        // 28).
        z->zoneWidget->updateContainer();
        return z;
    }

    // Calls startDrag directly, skipping the mouse path; the centre of the tile is used as press
    // point so the zone drags that tile.
    static void startDragOn(CLMContainerWidget* zone, CLMItem* item)
    {
        zone->pressPos = item->geometry().center();
        zone->startDrag();
    }
};

void tst_LMTiles::payloadRoundTrip()
{
    // Each field is set away from its default (negative value, high-bit code, accented title, bold
    // italic font, underline, letter spacing, small caps), so a field that is dropped or mangled
    // fails a comparison.
    CLMItem from(&settings, nullptr);
    from.fieldIndex = 7;
    from.spareValue = -3;
    from.fieldCode = 0x7fff0001;
    from.fieldTitle = QStringLiteral("Année d'émission");
    from.titleFont = QFont(QStringLiteral("Liberation Serif"), 17, QFont::Bold, true);
    from.valueFont = QFont(QStringLiteral("Liberation Mono"), 9);
    from.valueFont.setUnderline(true);
    from.valueFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    from.valueFont.setCapitalization(QFont::SmallCaps);
    from.titleColor = QColor(10, 20, 30);
    from.valueColor = QColor(200, 100, 50);
    from.titleShown = false;
    from.valueShown = true;
    from.separator = QStringLiteral("below");
    from.alignment = QStringLiteral("center");
    from.imageCaption = QStringLiteral("top");

    CLMItem to(&settings, nullptr);
    // fromPayload returns true on success; the comparisons then check each of the thirteen fields
    // separately.
    QVERIFY(to.fromPayload(from.toPayload()));
    QCOMPARE(to.fieldIndex, from.fieldIndex);
    QCOMPARE(to.spareValue, from.spareValue);
    QCOMPARE(to.fieldCode, from.fieldCode);
    QCOMPARE(to.fieldTitle, from.fieldTitle);
    QCOMPARE(to.titleFont, from.titleFont);
    QCOMPARE(to.valueFont, from.valueFont);
    QCOMPARE(to.titleColor, from.titleColor);
    QCOMPARE(to.valueColor, from.valueColor);
    QCOMPARE(to.titleShown, from.titleShown);
    QCOMPARE(to.valueShown, from.valueShown);
    QCOMPARE(to.separator, from.separator);
    QCOMPARE(to.alignment, from.alignment);
    QCOMPARE(to.imageCaption, from.imageCaption);
}

void tst_LMTiles::payloadOrder()
{
    // Thirteen values, the value colour after the separator.
    CLMItem item(&settings, nullptr);
    item.fieldIndex = 2;
    item.spareValue = 5;
    item.fieldCode = 9;
    item.fieldTitle = QStringLiteral("Year");
    item.titleFont = QFont(QStringLiteral("Liberation Sans"), 12);
    item.valueFont = QFont(QStringLiteral("Liberation Sans"), 14);
    item.titleColor = Qt::red;
    item.valueColor = Qt::blue;
    item.titleShown = true;
    item.valueShown = false;
    item.separator = QStringLiteral("above");
    item.alignment = QStringLiteral("left");
    item.imageCaption = QStringLiteral("hide");

    QByteArray expected;
    QDataStream out(&expected, QIODevice::WriteOnly);
    // The expected bytes come from a default QDataStream, so they match only if toPayload writes
    // the same thirteen values in this order with the same stream version. The value colour comes
    // tenth, after the separator and before alignment.
    out << qint32(2) << qint32(5) << qint32(9) << QStringLiteral("Year") << item.titleFont << item.valueFont
        << QColor(Qt::red) << true << false << QStringLiteral("above") << QColor(Qt::blue) << QStringLiteral("left")
        << QStringLiteral("hide");
    QCOMPARE(item.toPayload(), expected);
}

void tst_LMTiles::truncatedPayloadLeavesTileAlone()
{
    CLMItem from(&settings, nullptr);
    from.fieldTitle = QStringLiteral("Country");
    from.imageCaption = QStringLiteral("bottom");
    const QByteArray whole = from.toPayload();

    CLMItem to(&settings, nullptr);
    to.fieldTitle = QStringLiteral("kept");
    to.fieldIndex = 4;
    // Cut lengths 0, 4, half and one short of the whole each hit a different read. Each must fail,
    // and the check after each one shows that no field was assigned before the failure was found.
    for (const int size : {0, 4, int(whole.size() / 2), int(whole.size() - 1)}) {
        QVERIFY2(!to.fromPayload(whole.left(size)), qPrintable(QString::number(size)));
        QCOMPARE(to.fieldTitle, QStringLiteral("kept"));
        QCOMPARE(to.fieldIndex, 4);
    }
}

void tst_LMTiles::slide_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<QList<QPoint>>("steps");
    // The expected steps cover half the remaining distance per tick, rounded up. For 5 that gives
    // 3, then 1, then 1: y goes 0, 3, 4, 5.
    QTest::newRow("5 down") << QPoint(6, 0) << QPoint(6, 5)
                            << QList<QPoint>{QPoint(6, 3), QPoint(6, 4), QPoint(6, 5)};
    QTest::newRow("5 up and left") << QPoint(10, 10) << QPoint(5, 5)
                                   << QList<QPoint>{QPoint(7, 7), QPoint(6, 6), QPoint(5, 5)};
    QTest::newRow("one pixel") << QPoint(0, 0) << QPoint(1, -1) << QList<QPoint>{QPoint(1, -1)};
    // A 24-pixel row move: steps of 12, 6, 3, 2 and 1 take y from 4 to 16, 22, 25, 27, 28.
    QTest::newRow("one row of 24") << QPoint(6, 4) << QPoint(6, 28)
                                   << QList<QPoint>{QPoint(6, 16), QPoint(6, 22), QPoint(6, 25), QPoint(6, 27),
                                                    QPoint(6, 28)};
}

void tst_LMTiles::slide()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, target);
    QFETCH(QList<QPoint>, steps);

    CLMItem item(&settings, nullptr);
    item.setPos(start.x(), start.y());
    // The first setPos places the tile and starts its animation timer, whose id is kept in
    // animationTimer.
    QVERIFY(item.animationTimer != -1);
    // Later calls only set a new target, so the tile stays at start until ticks arrive.
    item.setPos(target.x(), target.y());
    QCOMPARE(item.pos(), start);
    // A timer event carrying the tile's own timer id, sent by hand, so each step runs without
    // waiting on the clock.
    QTimerEvent tick(item.animationTimer);
    for (const QPoint& step : steps) {
        QCoreApplication::sendEvent(&item, &tick);
        QCOMPARE(item.pos(), step);
    }
    // Settled: further ticks leave it where it is.
    QCoreApplication::sendEvent(&item, &tick);
    QCOMPARE(item.pos(), target);
}

void tst_LMTiles::firstPlacementJumpsLaterOnesSlide()
{
    std::unique_ptr<CLMContainer> z = zone({QStringLiteral("A"), QStringLiteral("B")});
    CLMContainerWidget* w = z->zoneWidget;
    CLMItem* a = w->items.at(0);
    CLMItem* b = w->items.at(1);
    // The first layout jumps each tile straight to its slot: rows are 24 pixels apart and start at
    // y = 4.
    QCOMPARE(a->pos(), QPoint(6, 4));
    QCOMPARE(b->pos(), QPoint(6, 28));

    // B changes slot: it has been placed before, so it only gets a new target.
    w->items.swapItemsAt(0, 1);
    w->updateContainer();
    QCOMPARE(b->pos(), QPoint(6, 28));
    QCOMPARE(QPoint(b->targetX, b->targetY), QPoint(6, 4));
    // QTRY_COMPARE waits on the real timer until both tiles have slid to their swapped slots.
    QTRY_COMPARE(b->pos(), QPoint(6, 4));
    QTRY_COMPARE(a->pos(), QPoint(6, 28));
}

void tst_LMTiles::zoneHeight_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<bool>("fillsView");
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("few") << 3 << true;
    QTest::newRow("more than fit") << 12 << false;
}

void tst_LMTiles::zoneHeight()
{
    QFETCH(int, tiles);
    QFETCH(bool, fillsView);
    QStringList names;
    for (int i = 0; i < tiles; ++i)
        names << QString::number(i);
    std::unique_ptr<CLMContainer> z = zone(names);
    const int visible = z->viewport()->height();
    QVERIFY(visible > 0);
    QCOMPARE(z->zoneWidget->width(), 158);
    // An empty or short zone stretches to the viewport height. Twelve tiles need (12 + 1) · 24 =
    // 312 pixels, which is more than the viewport, so the range checked below is non-zero.
    QCOMPARE(z->zoneWidget->height(), fillsView ? visible : (tiles + 1) * 24);
    QCOMPARE(z->verticalScrollBar()->maximum() > 0, !fillsView);
}

void tst_LMTiles::gapIndex_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("gap");
    // Row 0 and column 0 are outside the area where a gap can open, so the earlier gap is removed
    // and none is left.
    QTest::newRow("top pixel row") << QPoint(20, 0) << -1;
    QTest::newRow("left pixel column") << QPoint(0, 30) << -1;
    QTest::newRow("first row") << QPoint(20, 1) << 0;
    // Each gap slot covers 24 pixels of y: 1–23 opens index 0, 24–47 index 1 and 48–71 index 2.
    QTest::newRow("second row") << QPoint(20, 24) << 1;
    QTest::newRow("last row") << QPoint(20, 71) << 2;
    // y = 150 would be row 6, but the gap is placed after the last of the three tiles.
    QTest::newRow("below the last tile") << QPoint(20, 150) << 3;
    // x = 158 equals the widget's width, so the point counts as outside and no gap remains.
    QTest::newRow("right edge") << QPoint(158, 30) << -1;
}

void tst_LMTiles::gapIndex()
{
    QFETCH(QPoint, at);
    QFETCH(int, gap);
    std::unique_ptr<CLMContainer> z = zone({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    CLMContainerWidget* w = z->zoneWidget;
    // A gap opened before moves; there is never more than one.
    w->prepareItemPlace(20, 30);
    w->prepareItemPlace(at.x(), at.y());
    // Checks both that a gap exists only for in-range points and that only one gap exists.
    QCOMPARE(w->items.count(nullptr), gap < 0 ? 0 : 1);
    QCOMPARE(w->items.indexOf(nullptr), gap);
    QCOMPARE(w->items.size(), gap < 0 ? 3 : 4);
}

void tst_LMTiles::dropIntoOtherZone_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("between") << QPoint(30, 30) << QStringList{"X", "B", "Y"};
    QTest::newRow("below the last") << QPoint(30, 170) << QStringList{"X", "Y", "B"};
    // Row 0 and column 0 open no gap in gapIndex, yet the drop still lands the tile at the front
    // of the list.
    QTest::newRow("first pixel row") << QPoint(30, 0) << QStringList{"B", "X", "Y"};
    QTest::newRow("first pixel column") << QPoint(0, 40) << QStringList{"B", "X", "Y"};
}

void tst_LMTiles::dropIntoOtherZone()
{
    QFETCH(QPoint, at);
    QFETCH(QStringList, after);
    std::unique_ptr<CLMContainer> a = zone({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    std::unique_ptr<CLMContainer> b = zone({QStringLiteral("X"), QStringLiteral("Y")}, QPoint(200, 0));
    CLMContainerWidget* from = a->zoneWidget;
    CLMContainerWidget* to = b->zoneWidget;
    QPointer<CLMItem> dragged = from->items.at(1);
    dragged->valueColor = QColor(1, 2, 3);
    dragged->separator = QStringLiteral("below");

    DragDriver driver;
    driver.target = to;
    driver.at = at;
    // Only the source container reports the drop; the target's spy must stay at zero.
    QSignalSpy fromDone(a.get(), &CLMContainer::signalDroped);
    QSignalSpy toDone(b.get(), &CLMContainer::signalDroped);
    QSignalSpy toSel(to, &CLMContainerWidget::itemSel);
    startDragOn(from, dragged);

    QCOMPARE(titles(from), (QStringList{"A", "C"}));
    QCOMPARE(titles(to), after);
    QCOMPARE(fromDone.count(), 1);
    QCOMPARE(toDone.count(), 0);
    QCOMPARE(toSel.count(), 1);
    // The target zone announces the drop with a null selection.
    QCOMPARE(toSel.at(0).at(0).value<void*>(), nullptr);
    // The dragged tile was deleted later, so the QPointer is checked only after the flush.
    settleDeletes();
    QVERIFY(dragged.isNull());

    // The landed tile is a new object in the target; its fields, size, visibility and parent are
    // compared with the dragged one.
    CLMItem* landed = to->items.at(after.indexOf(QStringLiteral("B")));
    QCOMPARE(landed->parentWidget(), to);
    QVERIFY(landed->isVisible());
    QCOMPARE(landed->size(), QSize(150, 22));
    QCOMPARE(landed->valueColor, QColor(1, 2, 3));
    QCOMPARE(landed->separator, QStringLiteral("below"));
    // Standing in its slot at once, the others sliding toward theirs.
    QCOMPARE(landed->pos(), QPoint(6, 24 * to->items.indexOf(landed) + 4));
    // The zone forwards presses on the tile it built.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(landed, &press);
    // The second itemSel carries the landed tile, which shows that the zone connected the new
    // tile's signals when it created it.
    QCOMPARE(toSel.count(), 2);
    QCOMPARE(toSel.at(1).at(0).value<void*>(), static_cast<void*>(landed));
}

void tst_LMTiles::dropWithinSameZoneMovesTile()
{
    std::unique_ptr<CLMContainer> a = zone({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    CLMContainerWidget* w = a->zoneWidget;
    QPointer<CLMItem> dragged = w->items.at(0);
    DragDriver driver;
    driver.target = w;
    // y = 60 is row 2, past the two tiles left once A is lifted out, so A lands last.
    driver.at = QPoint(30, 60);
    QSignalSpy done(a.get(), &CLMContainer::signalDroped);
    startDragOn(w, dragged);

    // While it hovered, the dragged tile was out of the list and a gap stood where it would land.
    QCOMPARE(titles(w), (QStringList{"B", "C", "A"}));
    // The hover snapshot holds B, C and the gap, without A, which confirms the tile leaves the
    // list while it hovers.
    QCOMPARE(driver.hoverList.size(), 3);
    QCOMPARE(driver.hoverList.at(2), nullptr);
    QCOMPARE(done.count(), 1);
    settleDeletes();
    QVERIFY(dragged.isNull());
    // The original tile was deleted and one new tile was built, so the zone still holds exactly
    // three tile children.
    QCOMPARE(w->findChildren<CLMItem*>().size(), 3);
}

void tst_LMTiles::unfinishedDragPutsTileBack_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("acceptedElsewhere");
    QTest::newRow("escape") << false << false;
    QTest::newRow("dropped outside every zone") << true << false;
    // forcedAnswer makes the drag report a move accepted by a target that is not a zone.
    QTest::newRow("taken by something that is no zone") << false << true;
}

void tst_LMTiles::unfinishedDragPutsTileBack()
{
    QFETCH(bool, hover);
    QFETCH(bool, acceptedElsewhere);
    std::unique_ptr<CLMContainer> a = zone({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    std::unique_ptr<CLMContainer> b = zone({QStringLiteral("X")}, QPoint(200, 0));
    CLMItem* dragged = a->zoneWidget->items.at(1);

    DragDriver driver;
    if (hover) {
        driver.target = b->zoneWidget;
        driver.at = QPoint(30, 10);
        driver.hoverOnly = true;
    }
    if (acceptedElsewhere) {
        driver.forceAnswer = true;
        driver.forcedAnswer = Qt::MoveAction;
    }
    QSignalSpy done(a.get(), &CLMContainer::signalDroped);
    startDragOn(a->zoneWidget, dragged);
    // Flushes deferred deletes so the checks below show that the lifted tile was not deleted.
    settleDeletes();

    QCOMPARE(driver.drags, 1);
    if (hover)
        QCOMPARE(driver.hoverList.count(nullptr), 1);
    QCOMPARE(titles(a->zoneWidget), (QStringList{"A", "B", "C"}));
    // The same tile object goes back to its old index instead of being rebuilt.
    QCOMPARE(a->zoneWidget->items.at(1), dragged);
    QVERIFY(dragged->isVisible());
    QCOMPARE(titles(b->zoneWidget), QStringList{"X"});
    QCOMPARE(done.count(), 1);
}

void tst_LMTiles::foreignDropRefused_data()
{
    QTest::addColumn<bool>("otherSource");
    QTest::addColumn<bool>("otherFormat");
    QTest::newRow("tile of another list") << true << false;
    QTest::newRow("other content") << false << true;
}

void tst_LMTiles::foreignDropRefused()
{
    QFETCH(bool, otherSource);
    QFETCH(bool, otherFormat);
    std::unique_ptr<CLMContainer> a = zone({QStringLiteral("A"), QStringLiteral("B")});
    std::unique_ptr<CLMContainer> b = zone({QStringLiteral("X")}, QPoint(200, 0));
    QWidget stranger;
    QMimeData text;
    text.setText(QStringLiteral("B"));

    DragDriver driver;
    driver.target = b->zoneWidget;
    driver.at = QPoint(30, 10);
    // The drag appears to come from a widget that is not a zone, so the drop must be refused even
    // though the payload is a valid tile.
    if (otherSource)
        driver.pretendSource = &stranger;
    // Plain text replaces the tile payload, so the data has the wrong format for a zone.
    if (otherFormat)
        driver.replaceData = &text;
    QSignalSpy sel(b->zoneWidget, &CLMContainerWidget::itemSel);
    startDragOn(a->zoneWidget, a->zoneWidget->items.at(1));
    settleDeletes();

    QCOMPARE(titles(b->zoneWidget), QStringList{"X"});
    // Counts tile children as well as list entries, which shows no tile was built and then left
    // behind.
    QCOMPARE(b->zoneWidget->findChildren<CLMItem*>().size(), 1);
    QCOMPARE(sel.count(), 0);
    QCOMPARE(titles(a->zoneWidget), (QStringList{"A", "B"}));
}

void tst_LMTiles::pressSelectsAndMovingStartsDrag()
{
    std::unique_ptr<CLMContainer> a = zone({QStringLiteral("A"), QStringLiteral("B")});
    CLMContainerWidget* w = a->zoneWidget;
    CLMItem* b = w->items.at(1);
    QSignalSpy selected(b, &CLMItem::itemSel);
    DragDriver driver;

    const QPoint inTile(20, 10);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, inTile);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<void*>(), static_cast<void*>(b));
    // The press went on to the zone, which drags from where it was.
    QCOMPARE(w->pressPos, b->pos() + inTile);

    auto moveTo = [w](const QPoint& p) {
        QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    };
    // One pixel short of the platform drag distance starts nothing; reaching it exactly starts one
    // drag.
    const int distance = QApplication::startDragDistance();
    moveTo(w->pressPos + QPoint(distance - 1, 0));
    QCOMPARE(driver.drags, 0);
    moveTo(w->pressPos + QPoint(distance, 0));
    QCOMPARE(driver.drags, 1);
    // The driver has no target, so the drag ends unfinished and the tile is back in place in the
    // original order.
    QCOMPARE(titles(w), (QStringList{"A", "B"}));
}

QTEST_MAIN(tst_LMTiles)
#include "tst_lmtiles.moc"
