/*
 * Checks the editor's canvas pieces on their own, without the editor window: a CTEPage sized 657 x
 * 530, and CTEPageItem boxes built on it over settings and a collection that init makes fresh for
 * each test function and cleanup destroys. The tests cover the grid the page paints and the eight
 * handles a selected box places around itself. They also cover how dragging a handle changes the
 * box's geometry in 8 px cells within its limits, the sample picture each entry type renders, and
 * setImageTransparency. Drags are synthetic events sent straight to a handle with sendEvent, so no
 * real pointer is needed.
 */
#include "tepage.h"

#include "appsettings.h"
#include "datafile.h"
#include "testfolders.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// Drags a handle with the left button from its centre by (dx, dy), as the pointer would.
void dragHandle(CTEPageItemHandle* handle, int dx, int dy)
{
    // The press is at the handle's centre, and the move and release are at that point shifted by
    // (dx, dy) in global coordinates, so the handle sees the pointer travel exactly (dx, dy).
    const QPoint local(CTEPageItemHandle::side / 2, CTEPageItemHandle::side / 2);
    const QPoint global = handle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    const QPoint to = global + QPoint(dx, dy);
    // For a move, the button that changed is NoButton while the held buttons include the left one,
    // as during a real drag.
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

} // namespace

class tst_Canvas : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void gridCoversTheCanvasInEightPixelSteps();
    void selectedBoxShowsEightHandlesAroundIt();
    void handleResizesOnTheGrid_data();
    void handleResizesOnTheGrid();
    void samplePictureByType_data();
    void samplePictureByType();
    void typeChangeRebuildsTheSampleOnlyWhenItDiffers();
    void transparencyKeepsTheColour();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CTEPage> page;

    // A box on the editor's canvas with the limits the editor gives title and editor boxes.
    CTEPageItem* box(bool isTitle, const QRect& geometry);
};

void tst_Canvas::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    collection.reset(new CDataFile(nullptr, settings.get(), false));
    page.reset(new CTEPage(nullptr));
    // 657 x 530 is not a whole number of 8 px cells: 82 cells and 1 px across, 66 cells and 2 px
    // down. The grid test relies on this to see the lines stop at the last whole cell.
    page->resize(657, 530);
}

void tst_Canvas::cleanup()
{
    // The page goes first because its boxes were given raw pointers to the settings and the
    // collection, so it is gone before the objects they point to.
    page.reset();
    collection.reset();
    settings.reset();
    folders.reset();
}

CTEPageItem* tst_Canvas::box(bool isTitle, const QRect& geometry)
{
    // In numbers: at least two cells by one (16 x 8); at most the page width less one cell (649
    // px); and 64 px tall for titles, otherwise the page height less two cells (514 px).
    auto* item = new CTEPageItem(page.get(), settings.get(), collection.get(), isTitle);
    item->setMinimumSize(16, 8);
    item->setMaximumSize(page->width() - 8, isTitle ? 64 : page->height() - 16);
    item->setGeometry(geometry);
    item->show();
    return item;
}

void tst_Canvas::gridCoversTheCanvasInEightPixelSteps()
{
    // The page is drawn onto a white image. Row y = 4 and column x = 4 fall between grid lines, so
    // scanning row 4 meets only vertical lines and scanning column 4 only horizontal ones.
    QImage image(page->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    page->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor grey(180, 180, 180);
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, 4) == grey) {
            QCOMPARE(x % 8, 0);
            ++columns;
        }
    }
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(4, y) == grey) {
            QCOMPARE(y % 8, 0);
            ++rows;
        }
    }
    // Lines at 0, 8, ..., 656 across give 83 columns; lines at 0, 8, ..., 528 down give 67 rows.
    QCOMPARE(columns, 83);
    QCOMPARE(rows, 67);
    // The lines stop at the last whole cell, not at the canvas's edge.
    QCOMPARE(image.pixelColor(4, 529), QColor(Qt::white));
    // x = 656 lies on the last vertical line, so white here shows the vertical lines also end at y
    // = 528.
    QCOMPARE(image.pixelColor(656, 529), QColor(Qt::white));
}

void tst_Canvas::selectedBoxShowsEightHandlesAroundIt()
{
    // other covers item completely and is raised above it, so the handles can only be seen if they
    // are lifted above other.
    CTEPageItem* other = box(false, QRect(0, 0, 200, 200));
    CTEPageItem* item = box(false, QRect(40, 48, 64, 24));
    other->raise();
    page->show();
    for (const auto& handle : item->handles)
        QVERIFY(!handle->isVisible());

    item->setSelected(true);
    // Handles are 8 x 8, centred on the corners and edge midpoints, clockwise from top-left. For
    // the box at (40, 48) sized 64 x 24, the columns are 40 - 4 = 36, 40 + 32 - 4 = 68 and 40 + 64
    // - 4 = 100, and the rows are 44, 56 and 68 by the same rule.
    const QList<QPoint> places = {{36, 44}, {68, 44}, {100, 44}, {100, 56},
                                  {100, 68}, {68, 68}, {36, 68}, {36, 56}};
    // Each cursor matches the direction its handle resizes: diagonal at the corners, vertical at
    // top and bottom, horizontal at the sides.
    const QList<Qt::CursorShape> cursors = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                            Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    // A widget's children list follows the stacking order with the last on top, so a larger index
    // means drawn above.
    const QObjectList order = page->children();
    for (int place = 0; place < 8; ++place) {
        CTEPageItemHandle* handle = item->handles[place];
        // Handles are children of the page, not of the box, which lets them reach 4 px outside it.
        // Because of that, the box has to remove them itself, which the QPointer check at the end
        // shows.
        QCOMPARE(handle->parentWidget(), page.get());
        QCOMPARE(handle->pos(), places.at(place));
        QCOMPARE(handle->size(), QSize(8, 8));
        QCOMPARE(handle->cursor().shape(), cursors.at(place));
        QVERIFY(handle->isVisible());
        // Raised above the box that was on top.
        QVERIFY(order.indexOf(handle) > order.indexOf(other));
    }

    // Hidden while the box is dragged, back afterwards because it is still selected.
    item->setItemShown(false);
    QVERIFY(!item->isVisible() && !item->handles[4]->isVisible());
    item->setItemShown(true);
    QVERIFY(item->isVisible() && item->handles[4]->isVisible());

    item->setSelected(false);
    for (const auto& handle : item->handles)
        QVERIFY(!handle->isVisible());

    // The handles go with their box.
    QPointer<CTEPageItemHandle> kept = item->handles[0];
    delete item;
    QVERIFY(kept.isNull());
}

void tst_Canvas::handleResizesOnTheGrid_data()
{
    // Handle places count clockwise from top-left: 0 top-left, 1 top, 2 top-right, 3 right, 4
    // bottom-right, 5 bottom, 6 bottom-left, 7 left.
    QTest::addColumn<bool>("isTitle");
    QTest::addColumn<QRect>("start");
    QTest::addColumn<int>("place");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("expected");

    const QRect box(80, 80, 64, 24);
    QTest::newRow("right +3 px: nothing") << false << box << 3 << QPoint(3, 0) << box;
    QTest::newRow("right +8 px: one cell wider") << false << box << 3 << QPoint(8, 0) << QRect(80, 80, 72, 24);
    QTest::newRow("right -60 px: smallest width") << false << box << 3 << QPoint(-60, 0) << QRect(80, 80, 16, 24);
    QTest::newRow("left -16 px: grows to the left") << false << box << 7 << QPoint(-16, 0)
                                                    << QRect(64, 80, 80, 24);
    // Dragging the left handle 100 px right takes it past the right edge at 144. The width stops
    // at the smallest 16 px and the right edge stays, so x = 144 - 16 = 128.
    QTest::newRow("left past the right edge: 16 px, right edge kept")
        << false << box << 7 << QPoint(100, 0) << QRect(128, 80, 16, 24);
    QTest::newRow("top-left: both edges move") << false << box << 0 << QPoint(-8, -16) << QRect(72, 64, 72, 40);
    QTest::newRow("top-right left past the smallest width: left edge kept")
        << false << box << 2 << QPoint(-60, 0) << QRect(80, 80, 16, 24);
    QTest::newRow("bottom-left up past the smallest height: top edge kept")
        << false << QRect(80, 80, 64, 40) << 6 << QPoint(0, -60) << QRect(80, 80, 64, 16);
    // Offsets count in whole cells here: 13 px gives 8 and 21 px gives 16, so 64 x 24 becomes 72 x
    // 40.
    QTest::newRow("bottom-right: both sizes") << false << box << 4 << QPoint(13, 21) << QRect(80, 80, 72, 40);
    // Moving the bottom-right handle 130 px left puts the pointer left of the box's left edge at
    // 80. The drag is then dropped altogether, not clamped; the next row checks the same near the
    // right edge.
    QTest::newRow("bottom-right with the pointer near the left edge: ignored")
        << false << box << 4 << QPoint(-130, 16) << box;
    QTest::newRow("bottom-left with the pointer near the right edge: ignored")
        << false << QRect(560, 80, 64, 24) << 6 << QPoint(90, 16) << QRect(560, 80, 64, 24);
    // box() caps titles at 64 px. Downward, +80 would give 104, so the bottom stops at 64. Upward,
    // 24 + 48 = 72 exceeds the cap and nothing changes, while 24 + 40 = 64 fits exactly and moves
    // the top to 40.
    QTest::newRow("title, bottom: stops at 64 px") << true << box << 5 << QPoint(0, 80) << QRect(80, 80, 64, 64);
    QTest::newRow("title, top past 64 px: nothing") << true << box << 1 << QPoint(0, -48) << box;
    QTest::newRow("title, top within 64 px") << true << box << 1 << QPoint(0, -40) << QRect(80, 40, 64, 64);
}

void tst_Canvas::handleResizesOnTheGrid()
{
    QFETCH(bool, isTitle);
    QFETCH(QRect, start);
    QFETCH(int, place);
    QFETCH(QPoint, offset);
    QFETCH(QRect, expected);

    CTEPageItem* item = box(isTitle, start);
    item->setSelected(true);
    page->show();
    dragHandle(item->handles[place], offset.x(), offset.y());
    QCOMPARE(item->geometry(), expected);
    // The handles follow the new geometry.
    QCOMPARE(item->handles[4]->pos(), expected.topLeft() + QPoint(expected.width() - 4, expected.height() - 4));
}

void tst_Canvas::samplePictureByType_data()
{
    // Every type from 0 to 16 is tried. Each row name joins the type's name and number so the rows
    // are told apart. Types 5, 11, 12 and 13 expect no sample widget.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hasSample");
    for (int type = 0; type <= 16; ++type)
        QTest::newRow(qPrintable(CDataFile::dtypeName(CDataFile::EntryTypes(type)) + QString::number(type)))
            << type << !(type == 5 || type == 11 || type == 12 || type == 13);
}

void tst_Canvas::samplePictureByType()
{
    QFETCH(int, type);
    QFETCH(bool, hasSample);
    CTEPageItem* item = box(false, QRect(8, 8, 200, 120));
    page->show();
    item->title = QStringLiteral("Field");
    item->setType(type);
    // A type without a sample leaves the widget pointer null and the picture empty. Otherwise the
    // widget stays hidden and is kept as a picture the size of the box.
    QCOMPARE(item->sampleWidget != nullptr, hasSample);
    if (!hasSample) {
        QVERIFY(item->picture.isNull());
        return;
    }
    QVERIFY(!item->sampleWidget->isVisible());
    QCOMPARE(item->picture.size(), QSize(200, 120));
    // Every sample but the Text box leaves the page visible around its rounded corners.
    const int cornerAlpha = item->picture.pixelColor(0, 0).alpha();
    if (type == CDataFile::ET_TEXT)
        QCOMPARE(cornerAlpha, 255);
    else
        QCOMPARE(cornerAlpha, 0);
    // More than 200 pixels with any alpha counts as drawn; a blank, fully transparent picture
    // would count 0.
    int drawn = 0;
    for (int y = 0; y < item->picture.height(); ++y)
        for (int x = 0; x < item->picture.width(); ++x)
            drawn += item->picture.pixelColor(x, y).alpha() > 0;
    QVERIFY2(drawn > 200, "the sample editor drew nothing");

    // A resize renders the picture again at the new size.
    item->resize(96, 40);
    QCOMPARE(item->picture.size(), QSize(96, 40));
    QCOMPARE(item->sampleWidget->size(), QSize(96, 40));
}

void tst_Canvas::typeChangeRebuildsTheSampleOnlyWhenItDiffers()
{
    CTEPageItem* item = box(false, QRect(8, 8, 128, 24));
    item->styleText = QStringLiteral("color:#ff0000; font-size:14px; font-family:Arial;");
    item->alignment = Qt::AlignRight;
    item->setType(CDataFile::ET_STRING);
    auto* line = qobject_cast<QLineEdit*>(item->sampleWidget);
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("Text"));
    QCOMPARE(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(line->styleSheet().contains(item->styleText));
    QVERIFY(!line->styleSheet().contains(QStringLiteral("/*STYLE_MOD*/")));

    QPointer<QWidget> first = item->sampleWidget;
    // The same type again keeps the very same widget, as the QPointer comparison shows. ET_AUTHORS
    // has no sample, so the old widget is destroyed (the QPointer turns null) and the picture is
    // cleared.
    item->setType(CDataFile::ET_STRING);
    QCOMPARE(item->sampleWidget, first.data());
    item->setType(CDataFile::ET_AUTHORS);
    QVERIFY(first.isNull());
    QVERIFY(!item->sampleWidget);
    QVERIFY(item->picture.isNull());
}

void tst_Canvas::transparencyKeepsTheColour()
{
    // Format_ARGB32 is not premultiplied, so a pixel keeps its red, green and blue even at alpha
    // 0. setImageTransparency then sets every pixel's alpha to 128, that transparent one included,
    // and leaves the colour channels as they were.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    image.setPixelColor(1, 1, QColor(200, 100, 50, 0));
    setImageTransparency(image, 128);
    QCOMPARE(image.pixel(0, 0), qRgba(10, 20, 30, 128));
    QCOMPARE(image.pixel(1, 1), qRgba(200, 100, 50, 128));
}

QTEST_MAIN(tst_Canvas)
#include "tst_canvas.moc"
