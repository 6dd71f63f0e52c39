/*
 * Tests the CSDLItem tiles and the columns that hold them: the tile's byte payload, its slide
 * animation, column layout and height, and drag and drop between columns. The Column helper builds
 * a shown scroll area filled with tiles. Its drag() plays a drag without the platform's drag loop:
 * takeDragTile picks the tile under pressPos, dropData receives the payload in a QMimeData, and
 * finishDrag is told whether the drop was accepted. Columns built as catalogues refuse drops and
 * keep a tile that is dragged out, while a receiving column gets a new tile rebuilt from the
 * payload. In the layout, tiles are 150 x 44 at x 6, one every 48 px from y 4, in a column 158
 * wide.
 */
#include "sdlitem.h"

#include "appsettings.h"
#include "appstyle.h"

#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A column inside its scroll area, holding tiles with the given names.
struct Column {
    // area is the scroll area; column is its inner widget, taken from area.column, and is the
    // parent of the tiles.
    CSDLContainer area;
    CSDLContainerWidget* column;
    Column(CAppSettings* settings, const QStringList& names, bool acceptsDrops = true, bool templates = false)
        : area(settings, nullptr, acceptsDrops)
        , column(area.column)
    {
        area.resize(180, 300);
        area.show();
        for (const QString& name : names) {
            auto* tile = new CSDLItem(settings, column);
            tile->name = name;
            tile->kind = 8;
            tile->isTemplate = templates;
            // Each tile is sized to the column's tile size; updateContainer below then places
            // them.
            tile->resize(column->tileWidth, column->tileHeight);
            tile->show();
            // slotList holds the order that names() reports.
            column->slotList << tile;
        }
        // Sets each tile's targetY and the column's height.
        column->updateContainer();
    }

    QStringList names() const
    {
        QStringList out;
        for (CSDLItem* tile : qAsConst(column->slotList))
            out << (tile ? tile->name : QStringLiteral("<gap>"));
        return out;
    }

    // Drags the tile at `index` as the platform's drag would, dropping it on `target`.
    void drag(int index, CSDLContainerWidget* target, const QPoint& at, Qt::DropAction* outcome = nullptr)
    {
        // takeDragTile finds the tile from pressPos, so the press is placed at the center of the
        // tile at index.
        column->pressPos = column->slotList.at(index)->geometry().center();
        int taken = -1;
        CSDLItem* tile = column->takeDragTile(&taken);
        QVERIFY(tile);
        // taken reports the slot the tile was taken from.
        QCOMPARE(taken, index);
        QMimeData data;
        // Only the payload bytes travel; the target builds its own tile from them.
        data.setData(CSDLItem::mimeType, tile->payload());
        // A null target stands for a release outside any column, and the drop is then ignored.
        const bool accepted = target && target->dropData(&data, column, at);
        const Qt::DropAction result = accepted ? Qt::MoveAction : Qt::IgnoreAction;
        if (outcome)
            *outcome = result;
        // The source column is told the outcome: an accepted move takes the tile from a normal
        // column, while an ignored one puts it back.
        column->finishDrag(tile, taken, result);
    }
};

QByteArray fixturePayload()
{
    // Byte-exact payload of the tile set up in payloadBytes, used both to check payload() and to
    // feed readPayload().
    return QByteArray::fromHex("00000008"
                               "00000000"
                               "00000001"
                               "00000006" "005000690065"
                               "00000001"
                               "00000002"
                               "00000006" "006300610074"
                               "0000001e"
                               "ffffffff"
                               "00000010" "007100750061006e0074006900740079"
                               "00000000"
                               "00000002" "0078"
                               "00000001"
                               "00000003");
}

} // namespace

class tst_SdlItem : public QObject
{
    Q_OBJECT

private slots:
    void payloadBytes();
    void animationHalvesTheDistance_data();
    void animationHalvesTheDistance();
    void columnHeight_data();
    void columnHeight();
    void dropPlaces_data();
    void dropPlaces();
    void catalogueTileStaysAndItsCopyIsPlain();
    void moveWithinAndAcrossColumns();
    void refusedDropsPutTheTileBack();
    void pressOnTileSelectsItAndArmsTheColumn();
    void onlyKnownKindsHaveIcons();

private:
    // Shared by every tile made here; onlyKnownKindsHaveIcons sizes the drag picture from its
    // style.
    CAppSettings settings;
};

void tst_SdlItem::payloadBytes()
{
    CSDLItem tile(&settings);
    tile.kind = 8;
    tile.reserved2 = 1;
    tile.name = QStringLiteral("Pie");
    tile.isDistribution = 1;
    tile.colour = 2;
    tile.dataSetField = QStringLiteral("cat");
    tile.width = 30;
    tile.quantityField = QStringLiteral("quantity");
    tile.script = QStringLiteral("x");
    tile.style = 1;
    tile.sortOrder = 3;
    // Selection, catalogue mark and place never travel.
    tile.selected = true;
    tile.isTemplate = true;
    // selected and isTemplate are set yet leave the bytes unchanged.
    QCOMPARE(tile.payload(), fixturePayload());

    CSDLItem back(&settings);
    // A complete payload is accepted, and writing the result again gives the same bytes.
    QVERIFY(back.readPayload(fixturePayload()));
    QCOMPARE(back.payload(), fixturePayload());
    QCOMPARE(back.name, tile.name);
    QCOMPARE(back.dataSetField, tile.dataSetField);
    // sourceField is not set on the original tile, so it stays empty.
    QVERIFY(back.sourceField.isEmpty());
    QCOMPARE(back.reserved2, 1);
    QCOMPARE(back.sortOrder, 3);
    // Reading does not bring back the selection or the catalogue mark.
    QVERIFY(!back.selected);
    QVERIFY(!back.isTemplate);

    // Cut short: refused, and the tile keeps what it had.
    QVERIFY(!back.readPayload(fixturePayload().left(40)));
    QCOMPARE(back.name, QStringLiteral("Pie"));
    QCOMPARE(back.sortOrder, 3);
}

void tst_SdlItem::animationHalvesTheDistance_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<QList<int>>("steps");
    // Each tick moves half the remaining distance, rounded up: 100 gives 50, then 25, then 13 of
    // 25, 6 of 12, 3 of 6, 2 of 3 and the last 1, which adds up to 100.
    QTest::newRow("100 px") << 100 << QList<int>{50, 25, 13, 6, 3, 2, 1};
    // A single pixel is covered in one tick.
    QTest::newRow("1 px") << 1 << QList<int>{1};
    QTest::newRow("100 px up") << -100 << QList<int>{-50, -25, -13, -6, -3, -2, -1};
}

void tst_SdlItem::animationHalvesTheDistance()
{
    QFETCH(int, distance);
    QFETCH(QList<int>, steps);
    QWidget parent;
    parent.resize(200, 400);
    for (bool catalogue : {false, true}) {
        auto* tile = new CSDLItem(&settings, &parent);
        tile->isTemplate = catalogue;
        // Only the first setPos places the tile at once; later calls set targetY and leave the
        // moving to animateStep.
        tile->setPos(6, 150);
        // The first placement is immediate.
        QCOMPARE(tile->pos(), QPoint(6, 150));
        tile->setPos(6, 150 + distance);
        QList<int> moves;
        // Capped at 20 ticks, so a tile that never arrives fails the comparison instead of looping
        // forever.
        for (int tick = 0; tick < 20 && tile->pos().y() != tile->targetY; ++tick) {
            const int before = tile->pos().y();
            tile->animateStep();
            moves << tile->pos().y() - before;
        }
        QCOMPARE(moves, steps);
        // One more step once the tile is in place, which is when parked is settled.
        tile->animateStep();
        // In place, a catalogue tile stops for good; a tile of a set stays ready to slide.
        QCOMPARE(tile->parked, catalogue);
        // After a new target, one step moves a set tile, while a parked catalogue tile stays at
        // 150 + distance.
        tile->setPos(6, 0);
        tile->animateStep();
        QCOMPARE(tile->pos().y() != 150 + distance, !catalogue);
    }
}

void tst_SdlItem::columnHeight_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("viewportHeight");
    // -1: the viewport's height; -2: the height the column had before
    QTest::addColumn<int>("expected");
    // Height is one spare 48 px row past the tiles, so 3 tiles give 192, unless the viewport is
    // taller; then the column takes the viewport's height.
    QTest::newRow("three tiles in a short column") << 3 << 100 << 4 * 48;
    QTest::newRow("one tile in a short column") << 1 << 100 << -1;
    QTest::newRow("eight tiles in a tall column") << 8 << 300 << 9 * 48;
    // An empty column keeps its earlier height when the viewport shrinks and grows to the viewport
    // when it gets taller.
    QTest::newRow("empty, shorter than before") << 0 << 100 << -2;
    QTest::newRow("empty, taller than before") << 0 << 500 << -1;
}

void tst_SdlItem::columnHeight()
{
    QFETCH(int, tiles);
    QFETCH(int, viewportHeight);
    QFETCH(int, expected);
    QStringList names;
    for (int i = 0; i < tiles; ++i)
        names << QString::number(i);
    Column c(&settings, names);
    // Measured while the helper's area is still 300 px tall.
    const int before = c.column->height();
    c.area.resize(180, viewportHeight);
    c.column->updateContainer();
    const int viewport = c.area.viewport()->height();
    QCOMPARE(c.column->height(), expected == -1 ? viewport : expected == -2 ? before : expected);
    // The width stays 158 whatever the viewport's height.
    QCOMPARE(c.column->width(), 158);
    for (int i = 0; i < tiles; ++i)
        QCOMPARE(c.column->slotList.at(i)->targetY, i * 48 + 4);
}

void tst_SdlItem::dropPlaces_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("at the very top") << QPoint(40, 2) << QStringList{"N", "A", "B", "C"};
    // A point inside the second tile, y 78, puts the new tile before it.
    QTest::newRow("in the middle") << QPoint(40, 48 + 30) << QStringList{"A", "N", "B", "C"};
    QTest::newRow("below the last tile") << QPoint(40, 3 * 48 + 10) << QStringList{"A", "B", "C", "N"};
    QTest::newRow("far below the last tile") << QPoint(40, 5 * 48) << QStringList{"A", "B", "C", "N"};
    // A point left of the column puts the new tile first.
    QTest::newRow("outside the column") << QPoint(-5, 100) << QStringList{"N", "A", "B", "C"};
}

void tst_SdlItem::dropPlaces()
{
    QFETCH(QPoint, at);
    QFETCH(QStringList, order);
    Column target(&settings, {"A", "B", "C"});
    Column source(&settings, {"N"});
    // The non-default colour shows that the new tile was rebuilt from the payload.
    source.column->slotList.at(0)->colour = 5;
    // A drop clears the selection with one null itemSel and raises the area's signalPress once.
    QSignalSpy selections(target.column, &CSDLContainerWidget::itemSel);
    QSignalSpy releases(&target.area, &CSDLContainer::signalPress);
    source.drag(0, target.column, at);
    QCOMPARE(target.names(), order);
    QVERIFY(source.names().isEmpty());
    CSDLItem* copy = target.column->slotList.at(order.indexOf("N"));
    QCOMPARE(copy->colour, 5);
    // The new tile belongs to the target column, has the tile size and is shown.
    QCOMPARE(copy->parentWidget(), static_cast<QWidget*>(target.column));
    QCOMPARE(copy->size(), QSize(150, 44));
    QVERIFY(copy->isVisible());
    // The new tile stands in its place at once, the others slide there.
    QCOMPARE(copy->pos(), QPoint(6, order.indexOf("N") * 48 + 4));
    QCOMPARE(selections.size(), 1);
    QCOMPARE(selections.at(0).at(0).value<void*>(), nullptr);
    QCOMPARE(releases.size(), 1);
    // A click on the copy reaches the column's listeners.
    QSignalSpy clicks(target.column, &CSDLContainerWidget::itemSel);
    // The new tile's itemSel is forwarded to the column's itemSel.
    emit copy->itemSel(copy);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).value<void*>(), static_cast<void*>(copy));
}

void tst_SdlItem::catalogueTileStaysAndItsCopyIsPlain()
{
    // Catalogue columns take no drops and hold template tiles.
    Column catalogue(&settings, {"Pie Chart", "Bar Chart"}, false, true);
    Column order(&settings, {"A"});
    CSDLItem* original = catalogue.column->slotList.at(1);
    catalogue.drag(1, order.column, QPoint(40, 60));
    QCOMPARE(catalogue.names(), (QStringList{"Pie Chart", "Bar Chart"}));
    // The same object stays in the catalogue instead of being replaced.
    QCOMPARE(catalogue.column->slotList.at(1), original);
    QVERIFY(original->isVisible());
    QCOMPARE(order.names(), (QStringList{"A", "Bar Chart"}));
    // The copy is a plain tile, because the payload does not carry the catalogue mark.
    QVERIFY(!order.column->slotList.at(1)->isTemplate);
}

void tst_SdlItem::moveWithinAndAcrossColumns()
{
    Column first(&settings, {"A", "B", "C"});
    Column trash(&settings, {});
    // Within one column the tile moves to the gap; the dragged one is replaced by its copy.
    CSDLItem* dragged = first.column->slotList.at(0);
    QPointer<CSDLItem> guard(dragged);
    // y 106 lies inside the third slot; A lands last, and the dragged object is deleted in favour
    // of its rebuilt copy.
    first.drag(0, first.column, QPoint(40, 2 * 48 + 10));
    QCOMPARE(first.names(), (QStringList{"B", "C", "A"}));
    QVERIFY(guard.isNull());
    // Into another column: it leaves the first.
    first.drag(1, trash.column, QPoint(40, 10));
    QCOMPARE(first.names(), (QStringList{"B", "A"}));
    QCOMPARE(trash.names(), QStringList{"C"});
    // After C leaves, A moves up into the second slot, y 52.
    QCOMPARE(first.column->slotList.at(1)->targetY, 48 + 4);
}

void tst_SdlItem::refusedDropsPutTheTileBack()
{
    Column order(&settings, {"A", "B"});
    Column catalogue(&settings, {"Pie Chart"}, false, true);
    // Released over the catalogue or outside any column: back in place and visible.
    Qt::DropAction outcome = Qt::MoveAction;
    // A catalogue refuses the drop, so the outcome is ignored and A stays.
    order.drag(0, catalogue.column, QPoint(40, 10), &outcome);
    QCOMPARE(outcome, Qt::IgnoreAction);
    // A release outside any column also puts B back.
    order.drag(1, nullptr, QPoint(), &outcome);
    QCOMPARE(order.names(), (QStringList{"A", "B"}));
    QVERIFY(order.column->slotList.at(0)->isVisible());
    QCOMPARE(catalogue.names(), QStringList{"Pie Chart"});

    // Tiles of other lists share the data type: without one of our columns as source, nothing lands.
    QMimeData data;
    data.setData(CSDLItem::mimeType, order.column->slotList.at(0)->payload());
    QWidget foreign;
    QSignalSpy selections(order.column, &CSDLContainerWidget::itemSel);
    QSignalSpy releases(order.column, &CSDLContainerWidget::signalRel);
    // Both a foreign source widget and a null source are refused.
    QVERIFY(!order.column->dropData(&data, &foreign, QPoint(40, 10)));
    QVERIFY(!order.column->dropData(&data, nullptr, QPoint(40, 10)));
    QCOMPARE(order.names(), (QStringList{"A", "B"}));
    QCOMPARE(selections.size(), 0);
    // Each refused drop still emits signalRel, but never itemSel.
    QCOMPARE(releases.size(), 2);

    // Entering: only a column that takes drops accepts the type.
    QDragEnterEvent enterOrder(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The ordinary column accepts the payload's type when the drag enters.
    QApplication::sendEvent(order.column, &enterOrder);
    QVERIFY(enterOrder.isAccepted());
    QDragEnterEvent enterCatalogue(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(catalogue.column, &enterCatalogue);
    QVERIFY(!enterCatalogue.isAccepted());
}

void tst_SdlItem::pressOnTileSelectsItAndArmsTheColumn()
{
    Column order(&settings, {"A", "B"});
    CSDLItem* tile = order.column->slotList.at(1);
    QSignalSpy selected(tile, &CSDLItem::itemSel);
    // The press lands 20, 10 inside the second tile.
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).value<void*>(), static_cast<void*>(tile));
    // pressPos is kept in column coordinates, the tile's position plus the press point, which
    // takeDragTile later uses.
    QCOMPARE(order.column->pressPos, tile->pos() + QPoint(20, 10));
}

void tst_SdlItem::onlyKnownKindsHaveIcons()
{
    // Renders a tile of the given kind so the icons can be compared.
    auto render = [&](int kind) {
        CSDLItem tile(&settings);
        tile.resize(150, 44);
        tile.kind = kind;
        return tile.grab().toImage();
    };
    // Kind -1 draws no icon; 15 and 1000 draw the same, while 0 and 14 draw something else.
    const QImage none = render(-1);
    QCOMPARE(render(15), none);
    QCOMPARE(render(1000), none);
    QVERIFY(render(0) != none);
    QVERIFY(render(14) != none);
    // The drag picture is the tile's background with the same drawing.
    CSDLItem tile(&settings);
    tile.kind = 8;
    QPixmap picture;
    // The picture takes the size of the style's lmItemBig image.
    tile.drawItem(&picture);
    QCOMPARE(picture.size(), settings.style->lmItemBig.size());
}

QTEST_MAIN(tst_SdlItem)
#include "tst_sdlitem.moc"
