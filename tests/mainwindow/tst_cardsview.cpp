/*
 * Tests the cards view of the main window's item list: switching between the grid and the cards,
 * the scale slider and how its value is stored per card set, painting of plain and selected cards,
 * card order and selection against the grid, and rendering of names and pictures on a card. Most
 * tests build a ViewWindow, whose collector `c` drives the commands (button clicks, OnThumb,
 * OnList) and whose data file `df` holds the stored options, then read back the list widget's card
 * model, delegate and sliders. The static scale helpers of CListWidget are checked directly on a
 * bare CDataFile, and the helpers at the top build card designs and read card ids and sizes.
 */
#include "viewwindow.h"

#include "appsettings.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "repage.h"
#include "repageitem.h"
#include "storage.h"
#include "reportpe.h"
#include "viewlistmodel.h"
#include "zr.h"
#include "../report/reportframes.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using namespace ZRTest;

namespace {

// A card design whose page is w x h units, optionally a static first page before the one that
// shows the name field.
QByteArray design(CDataFile* df, const QString& name, double w, double h, bool staticFirstPage = false)
{
    // The document uses the data file's own settings, and its current page at this point is the
    // page that receives the name field unless a cover is requested.
    CReportPE doc(df, df->settings);
    doc.reportName = name;
    CREPage* fields = doc.currentPage;
    // With a cover, the existing page becomes a plain red page and a new "Fields" page is added
    // after it for the data item, so a card must skip the cover to show any data.
    if (staticFirstPage) {
        CREPage* cover = fields;
        cover->bgColor = QColor(255, 0, 0);
        cover->bgMode = 0;
        fields = doc.addPage(QSizeF(w, h), QStringLiteral("Fields"));
    }
    // Every page of the first sequence gets the size, so the cover matches the added page.
    for (CREPage* page : doc.sequences.first()->pages)
        page->setPageSize(QSizeF(w, h));
    doc.currentPage = fields;
    // The view is updated after the page switch so that calcDocViewTranslate gives the origin of
    // the fields page, where the item is placed.
    doc.updateView();
    // The item is 2 units narrower than the page and 30 high, e.g. 298 x 30 on a 300-wide design.
    CREPageItem* value = doc.addDataItem(QStringLiteral("Name"), doc.calcDocViewTranslate().toPoint(),
                                         QSize(int(w) - 2, 30));
    value->fieldId = QStringLiteral("name");
    // The first page is made current again before saving, so a saved two-page design starts on its
    // cover.
    doc.currentPage = doc.sequences.first()->pages.first();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The bytes serve both as a stored card design and as input to CReportPE::load.
    doc.save(out);
    return bytes;
}

// Item ids in card-model order, for comparing with the grid's row order.
QList<int> cardIds(CListWidget* area)
{
    QList<int> ids;
    for (const itemView& card : area->cardModel->cards)
        ids << card.itemId;
    return ids;
}

// The size the delegate asks for with a default style option, which the tests treat as the card's
// drawn size.
QSize cardSize(CListWidget* area, int row = 0)
{
    return area->cardDelegate->sizeHint(QStyleOptionViewItem(), area->cardModel->index(row, 0));
}

} // namespace

class tst_CardsView : public QObject
{
    Q_OBJECT
private slots:
    // Hooks installed during a test are reset after each one so that they cannot answer dialogs in
    // the next test.
    void cleanup() { CModalSeam::resetHooks(); }

    void switchingViewsStoresTheChoice();
    void defaultCardFollowsTheScale_data();
    void defaultCardFollowsTheScale();
    void scalesPerCardSet_data();
    void scalesPerCardSet();
    void storedScaleRead_data();
    void storedScaleRead();
    void rowHeightLabelUsesTheScaleFactor();
    void markSitsUnderTheHundredPercentPosition();
    void selectedCardIsVeiled();
    void cardShowsTheFirstPageWithData();
    void cardsFollowTheGridAndStopAtAnUnknownRow();
    void cardSelectionReachesTheGrid();
    void cardSetChoiceRedrawsTheCards();
    void thumbnailCacheWithoutIconField();
    void cardShowsThePictureWithoutAnIconField();
    void longNamesEndInAnEllipsisOnTheCard();
    void screenshot();
};

void tst_CardsView::switchingViewsStoresTheChoice()
{
    ViewWindow w;
    CCollector* c = w.c;
    // With `false` every card-related command must be enabled; the loop names the first control
    // that is not.
    c->updateControlStatus(false);
    for (QObject* command : QList<QObject*>{c->btnList, c->btnCards, c->listWidget->sliderPanel, c->btnLayoutSettings,
                                            c->btnCardSet}) {
        QVERIFY2(qobject_cast<QWidget*>(command)->isEnabled(), qPrintable(command->objectName()));
    }

    // The modified flag is cleared first, so the check after the click shows that the click itself
    // set it.
    w.df->local.modified.clear();
    c->btnCards->click();
    QCOMPARE(w.df->doc.options.value(OptionKeys::dataViewer), QStringLiteral("Thumb"));
    QVERIFY(w.df->local.modified);
    QVERIFY(c->btnCards->isChecked() && !c->btnList->isChecked());
    QVERIFY(!c->listWidget->cardsView->isHidden() && c->listWidget->grid->isHidden());
    QVERIFY(!c->listWidget->scaleSlider->isHidden() && c->listWidget->rowHeightSlider->isHidden());
    // One card for each of the window's four items.
    QCOMPARE(c->listWidget->cardModel->rowCount(), 4);
    // The built-in card: "Cards", 150 x 150, the first field centred at the bottom.
    CREPage* page = c->listWidget->cardDesigner->currentPage;
    QCOMPARE(page->name, QStringLiteral("Cards"));
    QCOMPARE(QSizeF(page->width, page->height), QSizeF(150, 150));
    QStringList placed;
    for (const CREPageItem* frame : page->items)
        placed << frame->child->fieldId + QLatin1Char('/') + QString::number(frame->child->alignment);
    QCOMPARE(placed, (QStringList{"region/1", "name/4"}));

    w.df->local.modified.clear();
    c->btnList->click();
    QCOMPARE(w.df->doc.options.value(OptionKeys::dataViewer), QStringLiteral("List"));
    QVERIFY(w.df->local.modified);
    QVERIFY(c->btnList->isChecked() && !c->btnCards->isChecked());
    QVERIFY(c->listWidget->cardsView->isHidden() && !c->listWidget->grid->isHidden());
    QVERIFY(c->listWidget->scaleSlider->isHidden() && !c->listWidget->rowHeightSlider->isHidden());
}

// `side` follows the default 150 x 150 card: at 100 % it is int(150 / 1.334) = 112, and other
// scales truncate 112 x scale, e.g. 90 % gives 100.8 → 100 and 110 % gives 123.2 → 123.
void tst_CardsView::defaultCardFollowsTheScale_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("side");
    QTest::newRow("100 %") << 100 << 100 << 112;
    QTest::newRow("200 %") << 200 << 200 << 224;
    QTest::newRow("25 %") << 25 << 25 << 28;
    // 95 is pulled to 100, while 90 and 110 stay where they are.
    QTest::newRow("95 snaps to 100") << 95 << 100 << 112;
    QTest::newRow("90 stays") << 90 << 90 << 100;
    QTest::newRow("110 stays") << 110 << 110 << 123;
}

void tst_CardsView::defaultCardFollowsTheScale()
{
    QFETCH(int, moved);
    QFETCH(int, kept);
    QFETCH(int, side);
    ViewWindow w;
    w.c->appSettings->sizeFactor = 1.0;
    w.c->OnThumb();
    w.c->listWidget->scaleSlider->setValue(moved);
    QCOMPARE(w.c->listWidget->scaleSlider->value(), kept);
    QCOMPARE(w.c->listWidget->scaleLabel->text(), QString::number(kept) + QLatin1Char('%'));
    QCOMPARE(cardSize(w.c->listWidget), QSize(side, side));
    // Stored for the default card; the first change without texts stores nothing but their start.
    w.c->listWidget->scaleSlider->setValue(kept == 200 ? 150 : 200);
    w.c->listWidget->scaleSlider->setValue(moved);
    QCOMPARE(w.df->doc.cardViewSettings, (QStringList{"-1", QString::number(kept)}));
}

void tst_CardsView::scalesPerCardSet_data()
{
    QTest::addColumn<int>("designs");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("stored");
    // The first text is the chosen card set and the second holds one scale per part, joined by
    // "[,]": part 0 belongs to the default card (-1) and part n + 1 to design n, missing parts are
    // filled with 100, and there are designs + 1 parts, so design 1 of 2 stores 150 as its third
    // part.
    QTest::newRow("design 1 of 2, nothing stored") << 2 << QStringList{"1"} << 150
                                                   << QStringList{"1", "100[,]100[,]150"};
    QTest::newRow("design 2 of 3 after two parts") << 3 << QStringList{"2", "100[,]120"} << 80
                                                   << QStringList{"2", "100[,]120[,]100[,]80"};
    // Without texts the choice starts as -1 and all three parts are 100; the value 130 is not
    // stored.
    QTest::newRow("no texts: start, nothing stored") << 2 << QStringList{} << 130
                                                     << QStringList{"-1", "100[,]100[,]100"};
    QTest::newRow("default card") << 1 << QStringList{"-1", "90[,]70"} << 60 << QStringList{"-1", "60[,]70"};
    // A choice beyond the stored designs keeps the padded parts but not the value.
    QTest::newRow("choice past the designs") << 1 << QStringList{"4", "100"} << 70
                                             << QStringList{"4", "100[,]100"};
    QTest::newRow("largest choice") << 1 << QStringList{"2147483647"} << 70
                                    << QStringList{"2147483647", "100[,]100"};
}

void tst_CardsView::scalesPerCardSet()
{
    QFETCH(int, designs);
    QFETCH(QStringList, texts);
    QFETCH(int, value);
    QFETCH(QStringList, stored);
    CAppSettings settings;
    CDataFile df(nullptr, &settings, false);
    for (int d = 0; d < designs; ++d)
        df.doc.cardDesigns << QByteArray("design");
    df.doc.cardViewSettings = texts;
    // cardSet reads the choice from the first text, and saveScaled writes the value into that
    // set's part.
    CListWidget::saveScaled(CListWidget::cardSet(&df), value, &df);
    QCOMPARE(df.doc.cardViewSettings, stored);
}

void tst_CardsView::storedScaleRead_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("cardSet");
    QTest::addColumn<int>("scale");
    // Reading uses the same mapping: set 1 reads part 2 (150), and set -1 reads part 0 (90).
    QTest::newRow("design 1") << QStringList{"1", "100[,]80[,]150"} << 1 << 150;
    QTest::newRow("default card") << QStringList{"-1", "90[,]80"} << -1 << 90;
    // A part that is not a number, is empty or does not exist reads as 100, as does the largest
    // set index.
    QTest::newRow("no number") << QStringList{"0", "100[,]big"} << 0 << 100;
    QTest::newRow("empty part") << QStringList{"0", "100[,]"} << 0 << 100;
    QTest::newRow("no such part") << QStringList{"3", "100[,]80"} << 3 << 100;
    QTest::newRow("one text") << QStringList{"0"} << 0 << 100;
    QTest::newRow("largest set") << QStringList{"0", "100"} << 2147483647 << 100;
}

void tst_CardsView::storedScaleRead()
{
    QFETCH(QStringList, texts);
    QFETCH(int, cardSet);
    QFETCH(int, scale);
    CAppSettings settings;
    CDataFile df(nullptr, &settings, false);
    df.doc.cardViewSettings = texts;
    QCOMPARE(CListWidget::getScaled(cardSet, &df), scale);
}

void tst_CardsView::rowHeightLabelUsesTheScaleFactor()
{
    ViewWindow w;
    w.c->appSettings->sizeFactor = 1.25;
    w.df->local.modified.clear();
    // The slider is set to 30 first, so that 22 is a change that reaches the collector.
    w.c->listWidget->rowHeightSlider->setValue(30);
    w.c->listWidget->rowHeightSlider->setValue(22);
    QCOMPARE(w.c->gridRowHeight, 22);
    // The stored height stays unscaled while the label multiplies by the size factor: 22 x 1.25 =
    // 27.5.
    QCOMPARE(w.c->listWidget->rowHeightLabel->text(), QStringLiteral("27.5px"));
    QVERIFY(w.df->local.modified);
}

void tst_CardsView::markSitsUnderTheHundredPercentPosition()
{
    ViewWindow w;
    const QImage& mark = w.c->listWidget->markImage;
    QCOMPARE(mark.size(), QSize(145, 22));
    auto inked = [&](int x, int y) { return qAlpha(mark.pixel(x, y)) == 255; };
    // The checks trace a two-pixel stem at x 25–26 from the top row to the bottom one; it widens
    // by one pixel on each side in each of rows 19 to 21, ending 22–29 wide on the last row.
    QVERIFY(inked(25, 0) && inked(26, 0) && inked(25, 10) && inked(26, 21));
    QVERIFY(inked(24, 19) && inked(27, 19) && !inked(24, 18) && !inked(27, 18));
    QVERIFY(inked(23, 20) && inked(28, 20) && !inked(23, 19));
    QVERIFY(inked(22, 21) && inked(29, 21) && !inked(22, 20) && !inked(30, 21) && !inked(21, 21));
    QVERIFY(!inked(24, 0) && !inked(27, 0) && !inked(100, 10));
    // The cards mode shows it in the panel, the grid mode does not.
    w.c->OnThumb();
    // The mark appears in the slider panel only in cards mode; in list mode there is no pixmap or
    // it is null.
    QVERIFY(w.c->listWidget->sliderPanel->pixmap() && !w.c->listWidget->sliderPanel->pixmap()->isNull());
    w.c->OnList();
    QVERIFY(!w.c->listWidget->sliderPanel->pixmap() || w.c->listWidget->sliderPanel->pixmap()->isNull());
}

void tst_CardsView::selectedCardIsVeiled()
{
    ViewWindow w;
    w.c->appSettings->sizeFactor = 1.0;
    w.c->OnThumb();
    CListWidget* area = w.c->listWidget;
    const QSize size = cardSize(area);
    auto paint = [&](bool selected) {
        QImage image(size, QImage::Format_ARGB32);
        // Black fill first, so any pixel the delegate does not paint stays visibly different from
        // the white card.
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        if (selected)
            option.state |= QStyle::State_Selected;
        area->cardDelegate->paint(&painter, option, area->cardModel->index(0, 0));
        return image;
    };
    const QImage plain = paint(false);
    const QImage veiled = paint(true);
    const QPoint inside(size.width() / 2, 3);
    QCOMPARE(plain.pixel(inside), qRgb(255, 255, 255));
    // White under grey (100, 100, 100) at alpha 20.
    QVERIFY(qAbs(qRed(veiled.pixel(inside)) - (255 - (155 * 20) / 255)) <= 1);
    // The frame ends one pixel short: on the last column, not past it.
    QCOMPARE(veiled.pixel(size.width() - 1, size.height() / 2), qRgb(150, 150, 150));
    QCOMPARE(veiled.pixel(0, size.height() / 2), qRgb(150, 150, 150));
    // Painting with the selected state does not clear the model's own selected flag.
    QVERIFY(area->cardModel->cards.first().selected);
}

void tst_CardsView::cardShowsTheFirstPageWithData()
{
    ViewWindow w;
    // A separate report document, loaded from a two-page design, is passed to getThumbImage
    // instead of the window's card designer.
    CReportPE doc(w.df, w.df->settings);
    QByteArray bytes = design(w.df, QStringLiteral("Two pages"), 300, 150, true);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    // The test expects load to return 0 for these bytes.
    QCOMPARE(doc.load(in), 0);
    const QImage card = viewListItemWidget::getThumbImage(0, w.df, &doc, false, 1.0, nullptr);
    // Both sides are divided by 1.334 and truncated: 300 → 224 and 150 → 112.
    QCOMPARE(card.size(), QSize(int(300 / 1.334), int(150 / 1.334)));
    // Page 1 is red all over; page 2 is white with the item's name.
    QCOMPARE(card.pixel(card.width() - 2, card.height() - 2), qRgb(255, 255, 255));

    // Item 4 lies past the four items, and -1 lies before the first; each gives a 10 x 10 white
    // image.
    for (int outside : {4, -1}) {
        const QImage blank = viewListItemWidget::getThumbImage(outside, w.df, &doc, false, 1.0, nullptr);
        QCOMPARE(blank.size(), QSize(10, 10));
        QCOMPARE(blank.pixel(5, 5), qRgb(255, 255, 255));
    }
}

void tst_CardsView::cardsFollowTheGridAndStopAtAnUnknownRow()
{
    ViewWindow w;
    w.c->OnThumb();
    CListWidget* area = w.c->listWidget;
    QList<int> gridOrder;
    for (int r = 0; r < w.grid->rowCount(); ++r)
        gridOrder << w.grid->index(r, 0).data(ItemIdRole).toInt();
    QCOMPARE(cardIds(area), gridOrder);
    // In another order, the cards follow.
    QList<int> sorted = gridOrder;
    std::reverse(sorted.begin(), sorted.end());
    // A one-column model listing the ids in reverse replaces the grid's model, so the cards must
    // follow the rows, not the stored item order.
    QStandardItemModel reversed(sorted.size(), 1);
    for (int r = 0; r < sorted.size(); ++r)
        reversed.setData(reversed.index(r, 0), sorted.at(r), ItemIdRole);
    area->grid->setModel(&reversed);
    area->updateThumbs(w.df);
    QCOMPARE(cardIds(area), sorted);
    QCOMPARE(area->cardModel->cards.first().bottomTexts, QStringList{w.nameOf(sorted.first())});

    // A row that names no item ends the cards there.
    QStandardItemModel other(3, 1);
    other.setData(other.index(0, 0), sorted.at(1), ItemIdRole);
    // A row whose id is not a number ends the cards, so the valid row after it (sorted.at(2)) gets
    // no card.
    other.setData(other.index(1, 0), QStringLiteral("no number"), ItemIdRole);
    other.setData(other.index(2, 0), sorted.at(2), ItemIdRole);
    area->grid->setModel(&other);
    area->updateThumbs(w.df);
    QCOMPARE(cardIds(area), QList<int>{sorted.at(1)});
    // The grid's own model is restored because `reversed` and `other` are destroyed when the test
    // returns.
    area->grid->setModel(area->gridModel);
}

void tst_CardsView::cardSelectionReachesTheGrid()
{
    ViewWindow w;
    // The window is shown so that the cards view is visible and takes selection as it does on
    // screen.
    w.f.top->show();
    w.c->OnThumb();
    CListView* cards = w.c->listWidget->cardsView;
    QVERIFY(cards->isVisible());
    QItemSelectionModel* picked = cards->selectionModel();
    QItemSelection two;
    two.select(cards->model()->index(1, 0), cards->model()->index(1, 0));
    two.select(cards->model()->index(3, 0), cards->model()->index(3, 0));
    // Rows 1 and 3 are chosen together in one ClearAndSelect.
    picked->select(two, QItemSelectionModel::ClearAndSelect);
    const QList<int> ids = cardIds(w.c->listWidget);
    QStringList expected{w.nameOf(ids.at(1)), w.nameOf(ids.at(3))};
    expected.sort();
    QStringList selected = w.selectedNames();
    selected.sort();
    QCOMPARE(selected, expected);
    // The last of them in grid order is the one the preview shows.
    QCOMPARE(w.shownName(), w.nameOf(ids.at(3)));

    // Select all: every grid row, the preview drawn once at the end, not row by row.
    cards->selectAll();
    // Selecting all cards selects all four grid rows.
    QCOMPARE(w.c->listWidget->grid->selectionModel()->selectedRows().size(), 4);
    // A click on empty space: the grid's selection comes back into the cards.
    w.c->listWidget->grid->selectRow(2);
    picked->clearSelection();
    // Clearing the cards' selection pulls back the grid's single selected row 2 instead of leaving
    // the cards empty.
    QCOMPARE(picked->selectedIndexes().size(), 1);
    QCOMPARE(picked->selectedIndexes().first().row(), 2);
}

void tst_CardsView::cardSetChoiceRedrawsTheCards()
{
    ViewWindow w;
    // The unreadable middle design is left out of the menu, so menu rows and design indices
    // differ.
    w.df->doc.cardDesigns = {design(w.df, QStringLiteral("Wide"), 400, 200), QByteArray("unreadable"),
                             design(w.df, QStringLiteral("Small"), 200, 100)};
    w.c->OnThumb();
    // The default card at scale 100: int(150 / 1.334) = 112.
    QCOMPARE(*w.c->listWidget->cardWidth, 112);
    w.c->OnThumbSelSet();
    QStringList entries;
    for (QAction* action : w.c->cardSetActions)
        entries << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    QCOMPARE(entries, (QStringList{"Default*", "Wide", "Small"}));
    // The menu is closed before an action is triggered directly.
    w.c->cardSetMenu->close();

    // "Small" is stored design 2: the menu names the design, not its row.
    w.c->cardSetActions.at(2)->trigger();
    // The stored choice is the design index 2, not the menu row of "Small".
    QCOMPARE(w.df->doc.cardViewSettings.value(0), QStringLiteral("2"));
    // The Small design gives int(200 / 1.334) = 149 by int(100 / 1.334) = 74.
    QCOMPARE(*w.c->listWidget->cardWidth, int(200 / 1.334));
    QCOMPARE(*w.c->listWidget->cardHeight, int(100 / 1.334));
    QCOMPARE(w.c->listWidget->cardModel->rowCount(), 4);
}

void tst_CardsView::thumbnailCacheWithoutIconField()
{
    ViewWindow w;
    // -1 confirms that the collection has no Icon field before the cache calls run.
    QCOMPARE(w.df->indexByFieldType(CDataFile::ET_ICON), -1);
    // Both forms of the cache call run without an Icon field, and afterwards the cards still list
    // all four items.
    w.c->addThumbToCash(true);
    w.c->addThumbToCash(false);
    w.c->OnThumb();
    QCOMPARE(w.c->listWidget->cardModel->rowCount(), 4);
}

void tst_CardsView::cardShowsThePictureWithoutAnIconField()
{
    ViewWindow w;
    CStorage* store = w.c->storage;
    store->settings.imagesFolder = w.f.folders.path(QStringLiteral("pictures/"));
    store->settings.cacheFolder = w.f.folders.path(QStringLiteral("cache/"));
    // Both folders must exist before storage writes the picture and any cached thumbnail.
    QVERIFY(QDir().mkpath(store->settings.imagesFolder) && QDir().mkpath(store->settings.cacheFolder));
    // An image list, and still no Icon field: no thumbnail is made while such a collection loads.
    w.df->doc.fields.append(ViewsFixture::field(CDataFile::ET_IMAGELIST, QStringLiteral("pics"), QStringLiteral("Pictures")));
    for (CDataFile::slinedata* item : qAsConst(w.df->doc.items))
        item->values.append(CDataFile::newField(CDataFile::ET_IMAGELIST));
    w.df->doc.templateItem->values.append(CDataFile::newField(CDataFile::ET_IMAGELIST));
    // Local data is rebuilt after the field list changes, before field lookups such as
    // indexByFieldID are used.
    w.df->genLocalData();
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const idNameImg front = store->addImage(&red, QStringLiteral("front"));
    // The test expects a positive id for a stored image.
    QVERIFY(front.id > 0);
    const int pics = w.df->indexByFieldID(QStringLiteral("pics"));
    static_cast<CDataFile::SDTImageList*>(w.df->doc.items.at(0)->values.at(pics))->images = {front};
    // No thumbnail exists for item 0, so any red on its card comes from the picture itself.
    QVERIFY(store->getThumbImage(0).isEmpty());

    w.c->OnThumb();
    auto reds = [&](int item) {
        const QImage card =
            viewListItemWidget::getThumbImage(item, w.df, w.c->listWidget->cardDesigner, false, 1.0, nullptr);
        int count = 0;
        for (int y = 0; y < card.height(); ++y) {
            for (int x = 0; x < card.width(); ++x) {
                const QColor c = card.pixelColor(x, y);
                // Counts clearly red pixels; the tolerance leaves room for antialiasing and
                // scaling at the picture's edges.
                count += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        }
        return count;
    };
    QVERIFY2(reds(0) > 100, qPrintable(QString::number(reds(0))));
    // An item without pictures shows none.
    QCOMPARE(reds(1), 0);
}

// The default card's name line holds long names in whole letters: one too long for it ends in
// an ellipsis on the last line that fits, not in a line cut off at the card's edge.
void tst_CardsView::longNamesEndInAnEllipsisOnTheCard()
{
    ViewWindow w;
    const QStringList names{QStringLiteral("Web <script>alert(1)</script> result"),
                            QStringLiteral("Crowned Lion Shilling of King George the Third"),
                            QStringLiteral("a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t"),
                            QStringLiteral("Gypsy jig quay")};
    for (int i = 0; i < names.size(); ++i)
        *static_cast<QString*>(w.df->doc.items[i]->values[0]) = names[i];
    w.c->OnThumb();
    CReportPE* card = w.c->listWidget->cardDesigner;
    QVERIFY(card && card->currentPage);
    const CREPageItem* name = nullptr;
    for (const CREPageItem* frame : card->currentPage->items)
        if (frame->child->fieldId == QLatin1String("name"))
            name = frame;
    QVERIFY(name);
    for (int i = 0; i < names.size(); ++i) {
        const QImage image = card->renderCard(i, 1.0);
        // Pixels per page unit, so that the name frame's page rectangle maps onto the rendered
        // image.
        const double scale = image.width() / card->currentPage->width;
        // cutLetters returns an empty string when no letter is cut, and otherwise a reason that is
        // shown with the name.
        const QString why = ReportFrames::cutLetters(image, name->getBoundRect(), scale);
        QVERIFY2(why.isEmpty(), qPrintable(names[i] + QStringLiteral(": ") + why));
    }
}

void tst_CardsView::screenshot()
{
    const QString folder = qEnvironmentVariable("ZR_SHOTS_DIR");
    // Without the environment variable no picture is taken and the test is skipped.
    if (folder.isEmpty())
        QSKIP("ZR_SHOTS_DIR names the folder for the pictures");
    ViewWindow w;
    w.f.top->resize(1400, 860);
    w.f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.f.top.get()));
    w.c->OnThumb();
    w.c->listWidget->cardsView->selectionModel()->select(w.c->listWidget->cardModel->index(1, 0),
                                                        QItemSelectionModel::ClearAndSelect);
    // A short wait lets the selection repaint before the window is grabbed.
    QTest::qWait(200);
    QVERIFY(w.f.top->grab().save(folder + QStringLiteral("/issue70-cardsview.png")));
}

QTEST_MAIN(tst_CardsView)
#include "tst_cardsview.moc"
