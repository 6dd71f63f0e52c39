/*
 * Drives CReportPE's editing operations through the CanvasFixture Editor, mostly without showing
 * it. Covered are adding field, picture, text and block items at viewport points, adding blocks
 * and pages, deleting items and reordering them. Each added item is a KIND_FRAME frame on a page
 * whose child is the content, linked back through parent. frameOf finds the frame for a content
 * item, and blockOrders lists block references in page order. Adding and reordering must leave the
 * selection alone and emit no selectionChanged, while deleting emits it once and renumbers block
 * references.
 */
#include "canvasfixture.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QtTest>

using namespace CanvasFixture;

namespace {

// Linear search of the page's frames; returns null when no frame on that page holds the content.
CREPageItem* frameOf(CREPage* page, CREPageItem* content)
{
    for (CREPageItem* frame : qAsConst(page->items))
        if (frame->child == content)
            return frame;
    return nullptr;
}

// Collects the block orders of block references in the page's list order, skipping frames without
// content.
QList<int> blockOrders(CREPage* page)
{
    QList<int> orders;
    for (CREPageItem* frame : qAsConst(page->items))
        if (frame->child && frame->child->type == CREPageItem::KIND_BLOCK)
            orders << frame->child->blockOrder;
    return orders;
}

} // namespace

class tst_ReportItems : public QObject
{
    Q_OBJECT

private slots:
    void fieldPlacement_data();
    void fieldPlacement();
    void fieldIntoABlock();
    void pictureSizes_data();
    void pictureSizes();
    void textItem();
    void blocksAndPages();
    void deleteRenumbersBlockReferences_data();
    void deleteRenumbersBlockReferences();
    void deleteItemsForgetsTheCanvasState();
    void frontAndBack_data();
    void frontAndBack();
};

void tst_ReportItems::fieldPlacement_data()
{
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<QPointF>("at"); // page position of the viewport point handed over
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("topLeft");

    QTest::newRow("at the point") << QSizeF(840, 1188) << QPointF(100, 200) << QSize(144, 75) << QPointF(100, 200);
    // 840 - 1 - 150 = 689 and 1188 - 1 - 25 = 1162, so the frame ends one unit inside the page.
    QTest::newRow("bottom-right corner: one unit inside") << QSizeF(840, 1188) << QPointF(840, 1188) << QSize(150, 25)
                                                          << QPointF(689, 1162);
    QTest::newRow("outside the top-left: pulled in") << QSizeF(840, 1188) << QPointF(-52, -32) << QSize(150, 25)
                                                     << QPointF(0, 0);
    // A 900-unit frame cannot fit across 840 units, so it is placed at x 0 while y stays 12.
    QTest::newRow("wider than the page") << QSizeF(840, 1188) << QPointF(12, 12) << QSize(900, 100) << QPointF(0, 12);
    // The cards view's default card: a small page centred in a viewport that was never shown.
    QTest::newRow("card, offset plus (2, 2) pixels") << QSizeF(150, 150) << QPointF(2 / 0.75, 2 / 0.75)
                                                     << QSize(144, 75) << QPointF(2 / 0.75, 2 / 0.75);
}

void tst_ReportItems::fieldPlacement()
{
    QFETCH(QSizeF, pageSize);
    QFETCH(QPointF, at);
    QFETCH(QSize, size);
    QFETCH(QPointF, topLeft);

    // Items are placed the same way in a document that is never shown.
    Editor e(false);
    // This selected frame must still be the only selected one after the addition.
    CREPageItem* other = addFrame(e.page(), CREPageItem::KIND_SHAPE, QRectF(0, 0, 50, 50));
    other->selected = true;
    e.page()->setPageSize(pageSize);
    e.canvas->updateView();
    QSignalSpy selection(e.canvas.get(), &CReportPE::selectionChanged);
    const QPointF offset = e.canvas->calcDocViewTranslate();
    // Viewport point = view offset + page position x zoom.
    const QPointF point = offset + at * e.canvas->zoom;
    QCOMPARE(point, QPointF(point.toPoint())); // rows name whole viewport points

    CREPageItem* content = e.canvas->addDataItem(QStringLiteral("Title"), point.toPoint(), size);

    QCOMPARE(content->type, int(CREPageItem::KIND_FIELD));
    QCOMPARE(content->text, QStringLiteral("Title"));
    CREPageItem* frame = e.page()->items.last();
    QCOMPARE(frame->child, content);
    QCOMPARE(content->parent, frame);
    QCOMPARE(frame->type, int(CREPageItem::KIND_FRAME));
    QVERIFY(frame->fixedFrame);
    // The frame's shape sits at its own origin. Its page position comes from getShapeBoundRect.
    QCOMPARE(frame->shape.boundingRect(), QRectF(0, 0, size.width(), size.height()));
    QCOMPARE(frame->boundSize, QSizeF(size));
    QCOMPARE(content->boundSize, QSizeF(size));
    const QRectF placed = frame->getShapeBoundRect();
    QVERIFY2((placed.topLeft() - topLeft).manhattanLength() < 1e-9,
             qPrintable(QStringLiteral("%1, %2").arg(placed.x()).arg(placed.y())));
    // The selection is the caller's business.
    QVERIFY(other->selected && !frame->selected);
    QCOMPARE(selection.count(), 0);
}

void tst_ReportItems::fieldIntoABlock()
{
    // Wizards fill blocks while a page is current: the page's view maps the point, the block
    // receives the frame and keeps it inside its own edges.
    Editor e(false);
    // For a 200 x 60 block, asking for (180, 50) with size 50 x 20 gives 200 - 1 - 50 = 149 and 60
    // - 1 - 20 = 39.
    CREPage* block = e.canvas->addBlock(QSizeF(200, 60), QStringLiteral("Row"));
    const QPoint point = e.canvas->calcDocViewTransform().map(QPointF(180, 50)).toPoint();
    CREPageItem* content = e.canvas->addDataItem(QStringLiteral("Title"), point, QSize(50, 20), block);
    QVERIFY(e.page()->items.isEmpty());
    QCOMPARE(block->items.size(), 1);
    QCOMPARE(block->items.first()->child, content);
    QCOMPARE(block->items.first()->getShapeBoundRect(), QRectF(149, 39, 50, 20));
}

void tst_ReportItems::pictureSizes_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSizeF>("itemSize");

    // On an A4 page (840 x 1188 units) a picture fills a quarter page: 210 x 297 at most.
    QTest::newRow("4000 x 1000 reduced") << QSize(4000, 1000) << QSize(1024, 256) << QSizeF(210, 52);
    // The same picture turned round: 297 high makes it 297 x 256 / 1024 = 74.25 wide, shown as 74.
    QTest::newRow("1000 x 4000 reduced") << QSize(1000, 4000) << QSize(256, 1024) << QSizeF(74, 297);
    QTest::newRow("1024 x 1024 kept") << QSize(1024, 1024) << QSize(1024, 1024) << QSizeF(210, 210);
    // 1025 x 1 scales to 1024 x 1, keeping at least one pixel of height. The item keeps one unit
    // of height where scaling gives 0.2.
    QTest::newRow("a thin line keeps a pixel") << QSize(1025, 1) << QSize(1024, 1) << QSizeF(210, 1);
    // The picture stays 10 x 10 in storage, but the item grows to the quarter-page width.
    QTest::newRow("10 x 10 enlarged") << QSize(10, 10) << QSize(10, 10) << QSizeF(210, 210);
}

void tst_ReportItems::pictureSizes()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, stored);
    QFETCH(QSizeF, itemSize);

    Editor e(false);
    QImage image(picture, QImage::Format_ARGB32);
    image.fill(QColor(200, 120, 40));
    CREPageItem* content = e.canvas->addImageItem(image, e.toView(QPointF(20, 20)));

    QVERIFY(content);
    QCOMPARE(content->type, int(CREPageItem::KIND_PICTURE));
    QCOMPARE(content->image.size(), stored);
    QCOMPARE(image.size(), stored); // the caller's picture is the reduced one too
    // The colour in the middle of the top row shows the content survived the scaling.
    QCOMPARE(content->image.pixelColor(stored.width() / 2, 0), QColor(200, 120, 40));
    CREPageItem* frame = frameOf(e.page(), content);
    QVERIFY(frame && frame->fixedFrame);
    QCOMPARE(frame->getShapeBoundRect().size(), itemSize);
    QCOMPARE(content->boundSize, itemSize);
}

void tst_ReportItems::textItem()
{
    Editor e(false);
    QImage none;
    // A null image and a null block each add nothing and return nullptr.
    QCOMPARE(e.canvas->addImageItem(none, QPoint(30, 30)), nullptr);
    QCOMPARE(e.canvas->addBlockItem(nullptr, QPoint(30, 30)), nullptr);
    QVERIFY(e.page()->items.isEmpty());

    CREPageItem* content = e.canvas->addTextItem(QStringLiteral("Coins of Europe"), e.toView(QPointF(40, 40)));
    QCOMPARE(content->type, int(CREPageItem::KIND_TEXT));
    QCOMPARE(content->text, QStringLiteral("Coins of Europe"));
    QCOMPARE(content->font, QFont(QStringLiteral("Arial"), 48));
    QCOMPARE(content->color, QColor(88, 88, 88));
    const QRect bounds = QFontMetrics(content->font).boundingRect(content->text);
    // The frame is the text's font bounding box plus 2 in each direction.
    QCOMPARE(frameOf(e.page(), content)->getShapeBoundRect().size(), QSizeF(bounds.width() + 2, bounds.height() + 2));
}

void tst_ReportItems::blocksAndPages()
{
    Editor e(false);
    CREPage* current = e.page();
    CREPage* big = e.canvas->addBlock(QSizeF(2000, 500), QStringLiteral("big"));
    CREPage* small = e.canvas->addBlock(QSizeF(200, 100), QStringLiteral("small"));
    QCOMPARE(e.canvas->blocks, QVector<CREPage*>() << big << small);
    QCOMPARE(big->name, QStringLiteral("big"));
    QCOMPARE(QSizeF(big->width, big->height), QSizeF(2000, 500));
    QVERIFY(!big->blockKey.isEmpty() && big->blockKey != small->blockKey);
    CREPage* second = e.canvas->addPage(QSizeF(840, 1188), QStringLiteral("Pages 2"));
    QCOMPARE(e.canvas->sequences.first()->pages, QVector<CREPage*>() << current << second);
    // Adding a page leaves the current page unchanged.
    QCOMPARE(e.page(), current);

    // A block larger than the page is fitted into (page - 1) keeping its proportions.
    CREPageItem* first = e.canvas->addBlockItem(small, e.toView(QPointF(30, 30)));
    CREPageItem* fitted = e.canvas->addBlockItem(big, e.toView(QPointF(30, 30)));
    QCOMPARE(frameOf(e.page(), first)->getShapeBoundRect().size(), QSizeF(200, 100));
    // 2000 x 500 scaled to 839 wide is 839 x 209.75, kept as 209.
    QCOMPARE(frameOf(e.page(), fitted)->getShapeBoundRect().size(), QSizeF(839, 209));
    QCOMPARE(first->type, int(CREPageItem::KIND_BLOCK));
    // Orders follow insertion. Image numbers are block indices: small is block 1 and big is block
    // 0.
    QCOMPARE(blockOrders(e.page()), QList<int>() << 0 << 1);
    QCOMPARE(first->imageNumber, 1);
    QCOMPARE(fitted->imageNumber, 0);
    // Linked like a reference read from a file, so saving and printing find the block.
    QCOMPARE(fitted->block, big);
    QCOMPARE(fitted->fieldId, big->blockKey);
}

void tst_ReportItems::deleteRenumbersBlockReferences_data()
{
    QTest::addColumn<QList<int>>("orders");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("0, 1, 2 without 1") << QList<int>{0, 1, 2} << 1 << QList<int>{0, 1};
    QTest::newRow("2, 0, 1 without 2") << QList<int>{2, 0, 1} << 0 << QList<int>{0, 1};
    // Deleting the third leaves orders 3 and 3. Ties are ranked by page position, giving 0, 1.
    QTest::newRow("equal orders keep the page order") << QList<int>{3, 3, 1} << 2 << QList<int>{0, 1};
    // Deleting the first leaves 5, 2, 7, which are ranked 1, 0, 2.
    QTest::newRow("gaps close in order") << QList<int>{0, 5, 2, 7} << 0 << QList<int>{1, 0, 2};
}

void tst_ReportItems::deleteRenumbersBlockReferences()
{
    QFETCH(QList<int>, orders);
    QFETCH(int, deleted);
    QFETCH(QList<int>, after);

    Editor e(false);
    CREPage* block = e.canvas->addBlock(QSizeF(200, 100), QStringLiteral("block"));
    // This field frame sits at index 0, so the references start at index 1 and the victim is at 1
    // + deleted.
    addFrame(e.page(), CREPageItem::KIND_FIELD, QRectF(10, 700, 200, 50)); // not a reference
    for (int i = 0; i < orders.size(); ++i)
        e.canvas->addBlockItem(block, e.toView(QPointF(10, 10 + 120 * i)))->blockOrder = orders.at(i);
    CREPageItem* victim = e.page()->items.at(1 + deleted);
    victim->selected = true;

    // Answers yes to the single confirmation the delete asks for.
    Questions questions(true);
    QSignalSpy selection(e.canvas.get(), &CReportPE::selectionChanged);
    e.canvas->deleteSelectedItems();
    QCOMPARE(questions.asked.size(), 1);
    QVERIFY(!e.page()->items.contains(victim));
    QCOMPARE(e.page()->items.size(), orders.size());
    QCOMPARE(blockOrders(e.page()), after);
    QCOMPARE(selection.count(), 1);
}

void tst_ReportItems::deleteItemsForgetsTheCanvasState()
{
    // What the designer does when it deletes a page: all of the page's frames go through
    // deleteItems while a fade and a gesture still name them.
    Editor e;
    addFrame(e.page(), CREPageItem::KIND_FIELD, QRectF(100, 100, 200, 100));
    addFrame(e.page(), CREPageItem::KIND_FIELD, QRectF(100, 300, 200, 100));
    CREPage elsewhere(e.canvas->style, &e.collection);
    CREPageItem* foreign = addFrame(&elsewhere, CREPageItem::KIND_FIELD, QRectF(0, 0, 50, 50));
    // Between them, the click and the press leave two tracker animations and a move gesture that
    // name the two frames.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.toView(QPointF(200, 150)));
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.toView(QPointF(200, 350)));
    QCOMPARE(e.canvas->trackerAnimations().anims.size(), 2);
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureMove);

    // deleteItems must not ask for confirmation.
    forbidQuestions();
    QList<CREPageItem*> all;
    e.page()->getSelected(all, true);
    // The foreign frame belongs to another page.
    e.canvas->deleteItems(e.page(), all << foreign);
    QVERIFY(e.page()->items.isEmpty());
    QCOMPARE(elsewhere.items, QVector<CREPageItem*>() << foreign); // not on the page: left alone
    QVERIFY(e.canvas->trackerAnimations().anims.isEmpty());
    QCOMPARE(e.canvas->gestureMode(), CReportPE::GestureIdle);
    // Painting and releasing the button after the deletion go through the canvas state, which must
    // no longer name the deleted frames.
    e.viewport()->grab();
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, e.toView(QPointF(250, 350)));
}

void tst_ReportItems::frontAndBack_data()
{
    QTest::addColumn<bool>("toFront");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("order"); // original positions, in the new drawing order
    // List order is drawing order, with the first item at the back. To the back puts the selected
    // frames first, 5 before 2; to the front appends them as 2, 5.
    QTest::newRow("2 and 5 to the back") << false << QList<int>{2, 5} << QList<int>{5, 2, 0, 1, 3, 4, 6};
    QTest::newRow("2 and 5 to the front") << true << QList<int>{2, 5} << QList<int>{0, 1, 3, 4, 6, 2, 5};
    QTest::newRow("nothing selected") << true << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5, 6};
}

void tst_ReportItems::frontAndBack()
{
    QFETCH(bool, toFront);
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, order);

    Editor e(false);
    QVector<CREPageItem*> frames;
    // Seven overlapping shapes at list positions 0 to 6.
    for (int i = 0; i < 7; ++i)
        frames << addFrame(e.page(), CREPageItem::KIND_SHAPE, QRectF(10 + 20 * i, 10, 100, 100));
    for (int i : selected)
        frames.at(i)->selected = true;
    QSignalSpy selection(e.canvas.get(), &CReportPE::selectionChanged);
    if (toFront)
        e.canvas->moveToFrontSelItems();
    else
        e.canvas->moveToBackSelItems();

    QVector<CREPageItem*> expected;
    for (int i : order)
        expected << frames.at(i);
    QCOMPARE(e.page()->items, expected);
    for (int i : selected)
        QVERIFY(frames.at(i)->selected);
    // Reordering keeps the selection and emits no selectionChanged.
    QCOMPARE(selection.count(), 0);
}

QTEST_MAIN(tst_ReportItems)
#include "tst_reportitems.moc"
