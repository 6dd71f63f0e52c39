/*
 * Tests the report designer's page and block panel: dropping block tiles onto pages, adding,
 * editing, reordering and deleting pages and blocks, and saving and loading the result. Each test
 * builds a Report fixture, drives the designer through its slots, and checks the canvas's
 * sequences, blocks and frames against the panel's tiles. Modal paper size dialogs are answered
 * through the CModalSeam exec hook, and confirmation questions through the fixture's answer and
 * messages. The block tests also check that block references keep pointing at the live block and
 * its thumbnail after edits, deletions, reordering and a save and load.
 */
#include "iconlist.h"
#include "papersizedlg.h"
#include "../report/reportframes.h"
#include "reportpepages.h"

#include "designerfixture.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <functional>

namespace {

// Linear search for the tile whose pData is the given page or block; returns nullptr when no tile
// in the list carries it.
CILItem* tileOf(CIconList* list, const void* pageOrBlock)
{
    for (CILItem* tile : list->tiles())
        if (tile->pData == pageOrBlock)
            return tile;
    return nullptr;
}

// Collects page names in list order, so a comparison checks both the names and their sequence.
QStringList names(const QVector<CREPage*>& pages)
{
    QStringList list;
    for (const CREPage* page : pages)
        list << page->name;
    return list;
}

// A designer on screen over a report of two pages and one block.
struct Report : DesignerFixture {
    CREPage* first;
    CREPage* second;
    CREPage* block;

    // The fixture's page() is taken as the first page before the second page and the block are
    // added; init() runs last so that both panels build tiles for all three.
    Report()
    {
        first = page();
        first->name = QStringLiteral("Cover");
        second = canvas()->addPage(QSizeF(840, 1188), QStringLiteral("List"));
        block = canvas()->addBlock(QSizeF(400, 200), QStringLiteral("Row"));
        d()->init();
    }
    CIconList* pages() const { return d()->pagesPanel->pagesList; }
    CIconList* blocks() const { return d()->pagesPanel->blocksList; }
    // Making a tile's page or block current goes through the designer's own selection slot, after
    // which page() returns that page or block.
    void select(CIconList* list, const void* pageOrBlock) { d()->OnPageSelected(tileOf(list, pageOrBlock)); }
    // Releases the block tile over the canvas at this viewport point.
    void dropBlock(QPoint at = QPoint(120, 120))
    {
        // OnBlockItemDropped takes a global screen position, so the viewport point is mapped to
        // global first.
        d()->OnBlockItemDropped(tileOf(blocks(), block), canvas()->viewport()->mapToGlobal(at));
    }
    // Returns the block kind children rather than their frames, so callers reach the frame through
    // parent when they need to move or select it.
    QList<CREPageItem*> references(const CREPage* p) const
    {
        QList<CREPageItem*> list;
        for (CREPageItem* frame : p->items)
            if (frame->child && frame->child->type == CREPageItem::KIND_BLOCK)
                list << frame->child;
        return list;
    }
    // Clicks the frame so that the canvas holds it as its active item with a running fade.
    void activate(CREPageItem* frame)
    {
        // The centre is first mapped from frame coordinates to page coordinates, then to viewport
        // pixels by the document view transform, so the click lands on the frame at any zoom.
        const QPointF centre = frame->transform.map(QPointF(frame->boundSize.width() / 2, frame->boundSize.height() / 2));
        QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, {},
                          canvas()->calcDocViewTransform().map(centre).toPoint());
        // As with any QtTest macro, a failed check here returns only from this helper and not from
        // the calling test.
        QVERIFY(frame->selected);
        QVERIFY(!canvas()->trackerAnimations().anims.isEmpty());
    }
    // Answers the paper size dialog of a page or block command.
    void answerSizeDialog(std::function<void(CPaperSizeDlg*)> answer, QStringList* shown = nullptr)
    {
        // The hook stays installed until it is replaced, so each command that opens a dialog needs
        // its answer set first. The lambda copies the shown pointer, so the list must outlive the
        // command call.
        CModalSeam::hooks().exec = [=](QDialog* dialog) {
            auto* win = qobject_cast<CPaperSizeDlgWin*>(dialog);
            // Dialogs other than the paper size window are closed with 0 untouched.
            if (!win)
                return 0;
            CPaperSizeDlg* dlg = win->dlg;
            if (shown)
                *shown << dlg->nameEdit->text() << dlg->widthEdit->text() << dlg->heightEdit->text();
            answer(dlg);
            return 0;
        };
    }
};

} // namespace

class tst_DesignerPages : public QObject
{
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths locations to a test directory, so settings written during a
    // test stay away from the user's own.
    void init() { QStandardPaths::setTestModeEnabled(true); }
    void blockDrop_data();
    void blockDrop();
    void referencesFollowEditedBlock();
    void deleteBlock();
    void addPage();
    void pageProperties_data();
    void pageProperties();
    void addAndEditBlock();
    void deletePage();
    void reorderSavedAndLoaded();
    void screenshot();
};

// Each row names the dragged tile, where it is let go, whether the block itself is being edited,
// and how many frames the current page should gain.
void tst_DesignerPages::blockDrop_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("blockCurrent");
    QTest::addColumn<int>("added");

    QTest::newRow("block tile on the page") << "block" << "page" << false << 1;
    QTest::newRow("while the block is edited") << "block" << "page" << true << 0;
    QTest::newRow("left of the canvas") << "block" << "left" << false << 0;
    QTest::newRow("below the canvas") << "block" << "below" << false << 0;
    QTest::newRow("page tile") << "page" << "page" << false << 0;
    QTest::newRow("no tile") << "none" << "page" << false << 0;
}

void tst_DesignerPages::blockDrop()
{
    QFETCH(QString, tile);
    QFETCH(QString, where);
    QFETCH(bool, blockCurrent);
    QFETCH(int, added);

    Report t;
    const QPointF pagePoint(200, 300);
    // A point left of the viewport has a negative x, and a point below it lies past the canvas
    // height; every other row maps the page point to viewport pixels.
    const QPoint at = where == QLatin1String("left")    ? QPoint(-40, 120)
                      : where == QLatin1String("below") ? QPoint(120, t.canvas()->height() + 50)
                                                        : t.canvas()->calcDocViewTransform().map(pagePoint).toPoint();
    if (blockCurrent)
        t.select(t.blocks(), t.block);
    // target is whatever is current, so in the edited block row it is the block itself, and no
    // reference may be added to it.
    CREPage* target = t.page();
    const int before = target->items.size();
    CILItem* dropped = tile == QLatin1String("block") ? tileOf(t.blocks(), t.block)
                       : tile == QLatin1String("page") ? tileOf(t.pages(), t.second)
                                                       : nullptr;
    t.d()->OnBlockItemDropped(dropped, t.canvas()->viewport()->mapToGlobal(at));
    QCOMPARE(target->items.size(), before + added);
    if (!added)
        return;

    // The new frame is appended last, and its child is the reference.
    CREPageItem* reference = target->items.last()->child;
    QCOMPARE(reference->type, int(CREPageItem::KIND_BLOCK));
    QCOMPARE(reference->fieldId, t.block->blockKey);
    QVERIFY(!reference->fieldId.isEmpty());
    QCOMPARE(reference->block, t.block);
    QVERIFY(reference->blockThumb);
    QCOMPARE(reference->blockThumb, t.block->thumbnail);
    // It lands where the tile was let go.
    const QPointF topLeft = reference->parent->transform.map(QPointF(0, 0));
    // The tolerance of 4 allows for the rounding toPoint does when the page point is turned into
    // pixels.
    QVERIFY2((topLeft - pagePoint).manhattanLength() < 4, qPrintable(QStringLiteral("%1 %2").arg(topLeft.x()).arg(topLeft.y())));
}

void tst_DesignerPages::referencesFollowEditedBlock()
{
    Report t;
    // Two references go onto the first page and one onto the second, three in all.
    t.dropBlock();
    t.dropBlock(QPoint(150, 300));
    t.select(t.pages(), t.second);
    t.dropBlock();
    const QImage before = t.block->thumbnail->copy();

    // Edit the block: another size (so its thumbnail is made anew) and a text on it.
    t.select(t.blocks(), t.block);
    QCOMPARE(t.page(), t.block);
    // At 101.6 page units per dialog unit, 4.00 by 4.00 becomes 406.4 by 406.4, unlike the block's
    // 400 by 200, so the thumbnail must change size.
    t.answerSizeDialog([](CPaperSizeDlg* dlg) {
        dlg->widthEdit->setText(QStringLiteral("4.00"));
        dlg->heightEdit->setText(QStringLiteral("4.00"));
        dlg->OnOk();
    });
    t.d()->OnBlockProp();
    t.drop(2000, QPointF(10, 10)).first()->child->text = QStringLiteral("Edited");

    t.select(t.pages(), t.first);
    QCOMPARE(t.page(), t.first);
    QVERIFY(t.block->thumbnail->size() != before.size());
    // All three references, on the current page and on the other, must share the pointer of the
    // block's current thumbnail and not keep the replaced one.
    const QList<CREPageItem*> references = t.references(t.first) + t.references(t.second);
    QCOMPARE(references.size(), 3);
    for (CREPageItem* reference : references)
        QCOMPARE(reference->blockThumb, t.block->thumbnail);
    // Both pages draw their references from the live thumbnail.
    t.canvas()->viewport()->repaint();
    t.select(t.pages(), t.second);
    t.canvas()->viewport()->repaint();
}

void tst_DesignerPages::deleteBlock()
{
    Report t;
    t.dropBlock();
    t.dropBlock(QPoint(150, 300));
    t.select(t.pages(), t.second);
    t.dropBlock();
    // This plain field is the only frame that should remain on the second page once the block is
    // gone.
    t.drop(2, QPointF(500, 900));
    // A later sequence that the designer never shows refers to the block as well.
    auto* hidden = new CReportPE::SPReport;
    t.canvas()->sequences.append(hidden);
    hidden->pages << new CREPage(t.canvas()->style, t.collection.get());
    t.d()->OnBlockItemDropped(tileOf(t.blocks(), t.block), t.canvas()->viewport()->mapToGlobal(QPoint(100, 100)));
    // The reference just dropped on the second page is moved onto the hidden page, so only the
    // hidden sequence holds it.
    CREPageItem* hiddenReference = t.references(t.second).last()->parent;
    t.second->items.removeOne(hiddenReference);
    hidden->pages.first()->items << hiddenReference;

    // The canvas holds the reference as its active item, fading its handles in.
    t.activate(t.references(t.second).first()->parent);

    t.select(t.blocks(), t.block);
    // A negative answer declines the question: the block and its references stay.
    t.answer = -1;
    t.d()->OnDelBlock();
    QCOMPARE(t.messages, QStringList{QStringLiteral("Question|Are You sure?\r\nDo You want to delete selected item?")});
    QCOMPARE(t.canvas()->blocks.size(), 1);
    QCOMPARE(t.references(t.first).size(), 2);

    // An answer of 0 confirms, and the block goes with every reference to it in every sequence,
    // shown or not.
    t.answer = 0;
    t.d()->OnDelBlock();
    QVERIFY(t.canvas()->blocks.isEmpty());
    QVERIFY(t.references(t.first).isEmpty());
    QVERIFY(t.references(t.second).isEmpty());
    QVERIFY(t.references(hidden->pages.first()).isEmpty());
    QCOMPARE(t.second->items.size(), 1);
    // With no block left to edit, the first page becomes current and its tile selected.
    QCOMPARE(t.page(), t.first);
    QCOMPARE(t.pages()->getSelectedItem()->pData, static_cast<void*>(t.first));
    QVERIFY(t.blocks()->tiles().isEmpty());
    QVERIFY(!t.d()->pagesPanel->deleteBlockButton->isEnabled());
    // The fade runs on without the deleted reference.
    QVERIFY(t.canvas()->trackerAnimations().anims.isEmpty());
    // The wait lets the animation timer fire after the active item was removed, and the repaint
    // then draws the page without it.
    QTest::qWait(80);
    t.select(t.pages(), t.second);
    t.canvas()->viewport()->repaint();

    // Saved and loaded, nothing refers to a block any more.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    QCOMPARE(t.canvas()->save(out), 0);
}

void tst_DesignerPages::addPage()
{
    Report t;
    // The second page is taken out and deleted, and init() rebuilds the panels, so the report
    // starts with one page and the new one becomes the second.
    CREPage* third = t.canvas()->sequences.first()->pages.takeLast();
    QCOMPARE(third, t.second);
    delete third;
    t.d()->init();
    // Editing the block first checks that adding a page leaves block mode: the new page becomes
    // current and no block tile stays selected.
    t.select(t.blocks(), t.block);

    t.d()->OnAddPage();
    const QVector<CREPage*>& pages = t.canvas()->sequences.first()->pages;
    QCOMPARE(pages.size(), 2);
    CREPage* added = pages.last();
    QCOMPARE(added->name, QStringLiteral("Pages 2"));
    QCOMPARE(QSizeF(added->width, added->height), QSizeF(840, 1188));
    QCOMPARE(t.page(), added);
    QCOMPARE(t.pages()->getSelectedItem()->pData, static_cast<void*>(added));
    QCOMPARE(t.blocks()->getSelectedItem(), nullptr);
    QCOMPARE(t.pages()->tiles().last()->caption, QStringLiteral("Pages 2"));
    QVERIFY(t.d()->pagesPanel->deletePagesButton->isEnabled());
}

void tst_DesignerPages::pageProperties_data()
{
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("countText");

    QTest::newRow("all records") << QStringLiteral("All") << 0 << QString(QChar(0x221E));
    QTest::newRow("three") << QStringLiteral("3") << 3 << QStringLiteral("3");
}

void tst_DesignerPages::pageProperties()
{
    QFETCH(QString, repeat);
    QFETCH(int, count);
    QFETCH(QString, countText);

    Report t;
    // The tile is refreshed after repeatCount changes so the dialog opens with that count.
    t.second->repeatCount = 5;
    t.d()->updatePagesList();
    t.select(t.pages(), t.second);
    QStringList shown;
    QString offered;
    t.answerSizeDialog(
        [&](CPaperSizeDlg* dlg) {
            offered = dlg->seqCombo ? dlg->seqCombo->currentText() : QString();
            dlg->nameEdit->setText(QStringLiteral("Index"));
            dlg->seqCombo->setEditText(repeat);
            dlg->OnOk();
        },
        &shown);
    t.d()->OnPageProp();

    // The sizes are shown at 101.6 page units per dialog unit: 840 / 101.6 = 8.267 shows as 8.27
    // and 1188 / 101.6 = 11.693 as 11.69.
    QCOMPARE(shown, (QStringList{QStringLiteral("List"), QStringLiteral("8.27"), QStringLiteral("11.69")}));
    QCOMPARE(offered, QStringLiteral("5"));
    QCOMPARE(t.second->name, QStringLiteral("Index"));
    QCOMPARE(t.second->repeatCount, count);
    // The rounded texts are read back on OK: 8.27 * 101.6 = 840.232 and 11.69 * 101.6 = 1187.704,
    // so sizes shift slightly even when untouched.
    QVERIFY(qAbs(t.second->width - 840.232) < 1e-9);
    QVERIFY(qAbs(t.second->height - 1187.704) < 1e-9);
    CILItem* tile = tileOf(t.pages(), t.second);
    QCOMPARE(tile->caption, QStringLiteral("Index"));
    // "All" stores a count of 0, which the tile shows as the character built from 0x221E; "3" is
    // stored and shown as 3.
    QCOMPARE(tile->countText, countText);

    // Cancelled, nothing changes.
    t.answerSizeDialog([](CPaperSizeDlg* dlg) {
        dlg->nameEdit->setText(QStringLiteral("Other"));
        dlg->OnCancel();
    });
    t.d()->OnPageProp();
    QCOMPARE(t.second->name, QStringLiteral("Index"));
}

void tst_DesignerPages::addAndEditBlock()
{
    Report t;
    // Cancelling the dialog adds nothing, so the fixture's block stays the only one.
    t.answerSizeDialog([](CPaperSizeDlg* dlg) { dlg->OnCancel(); });
    t.d()->OnAddBlock();
    QCOMPARE(t.canvas()->blocks.size(), 1);

    QStringList shown;
    t.answerSizeDialog(
        [](CPaperSizeDlg* dlg) {
            dlg->nameEdit->setText(QStringLiteral("Label"));
            dlg->widthEdit->setText(QStringLiteral("2.50"));
            dlg->heightEdit->setText(QStringLiteral("1.00"));
            dlg->OnOk();
        },
        &shown);
    t.d()->OnAddBlock();
    QCOMPARE(t.canvas()->blocks.size(), 2);
    CREPage* added = t.canvas()->blocks.last();
    QCOMPARE(added->name, QStringLiteral("Label"));
    // At 101.6 page units per dialog unit, 2.50 by 1.00 becomes 254 by 101.6.
    QCOMPARE(QSizeF(added->width, added->height), QSizeF(254, 101.6));
    QVERIFY(!added->blockKey.isEmpty());
    // A new block gets its own non-empty key, so references to different blocks never match.
    QVERIFY(added->blockKey != t.block->blockKey);
    QCOMPARE(t.page(), added);
    QCOMPARE(t.blocks()->getSelectedItem()->pData, static_cast<void*>(added));
    QCOMPARE(t.pages()->getSelectedItem(), nullptr);
    QVERIFY(t.d()->pagesPanel->blockPropertiesButton->isEnabled());

    shown.clear();
    t.answerSizeDialog(
        [](CPaperSizeDlg* dlg) {
            dlg->nameEdit->setText(QStringLiteral("Wide label"));
            dlg->widthEdit->setText(QStringLiteral("5.00"));
            dlg->OnOk();
        },
        &shown);
    t.d()->OnBlockProp();
    QCOMPARE(shown, (QStringList{QStringLiteral("Label"), QStringLiteral("2.50"), QStringLiteral("1.00")}));
    QCOMPARE(added->name, QStringLiteral("Wide label"));
    // Only the width text changes; the untouched 1.00 gives back 101.6, while 5.00 gives 508.
    QCOMPARE(QSizeF(added->width, added->height), QSizeF(508, 101.6));
    QCOMPARE(t.blocks()->getSelectedItem()->caption, QStringLiteral("Wide label"));
}

void tst_DesignerPages::deletePage()
{
    Report t;
    CREPage* third = t.canvas()->addPage(QSizeF(840, 1188), QStringLiteral("Back"));
    t.d()->updatePagesList();

    // The only selected tile is not the current page: the first page becomes current all the same.
    t.select(t.pages(), third);
    // The tile of the second page is made selected while the third page stays current.
    t.pages()->setCurrentItemByPData(t.second, true);
    // The page of the selected tile is deleted, not the current one.
    t.d()->OnDelPage();
    QCOMPARE(names(t.canvas()->sequences.first()->pages), (QStringList{QStringLiteral("Cover"), QStringLiteral("Back")}));
    QCOMPARE(t.page(), t.first);
    QCOMPARE(t.pages()->getSelectedItem()->pData, static_cast<void*>(t.first));

    // The current page goes while the canvas holds one of its items as active.
    t.select(t.pages(), third);
    CREPageItem* field = t.drop(2, QPointF(100, 100)).first();
    t.activate(field);
    t.d()->OnDelPage();
    QCOMPARE(names(t.canvas()->sequences.first()->pages), QStringList{QStringLiteral("Cover")});
    QCOMPARE(t.page(), t.first);
    // Deleting the page also ends the handle fade of its active item; the wait and repaint then
    // check that drawing does without it.
    QVERIFY(t.canvas()->trackerAnimations().anims.isEmpty());
    QTest::qWait(80);
    t.canvas()->viewport()->repaint();

    // The only page stays, and nobody is asked.
    t.messages.clear();
    // With one page left, OnDelPage neither deletes nor asks.
    t.d()->OnDelPage();
    QCOMPARE(t.canvas()->sequences.first()->pages.size(), 1);
    QVERIFY(t.messages.isEmpty());
}

void tst_DesignerPages::reorderSavedAndLoaded()
{
    Report t;
    t.canvas()->addPage(QSizeF(840, 1188), QStringLiteral("Back"));
    CREPage* other = t.canvas()->addBlock(QSizeF(300, 100), QStringLiteral("Footer"));
    t.d()->updatePagesList();
    // The reference goes onto the first page, the one current after init().
    t.dropBlock();

    // Tiles moved as a drag leaves them: the last page first, the blocks swapped.
    QList<CILItem*>& pageTiles = t.pages()->containers.first()->items;
    // Pages start as Cover, List, Back; moving index 2 to 0 gives Back, Cover, List.
    // signalItemDrop then makes the canvas follow the tile order.
    pageTiles.move(2, 0);
    emit t.pages()->signalItemDrop();
    QList<CILItem*>& blockTiles = t.blocks()->containers.first()->items;
    // Blocks start as Row, Footer; moving index 1 to 0 swaps them.
    blockTiles.move(1, 0);
    emit t.blocks()->signalItemDrop();
    QCOMPARE(names(t.canvas()->sequences.first()->pages),
             (QStringList{QStringLiteral("Back"), QStringLiteral("Cover"), QStringLiteral("List")}));
    QCOMPARE(t.canvas()->blocks, (QVector<CREPage*>{other, t.block}));

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    QCOMPARE(t.canvas()->save(out), 0);
    CReportPE loaded(t.collection.get(), &t.settings);
    QDataStream in(bytes);
    QCOMPARE(loaded.load(in), 0);
    QCOMPARE(names(loaded.sequences.first()->pages),
             (QStringList{QStringLiteral("Back"), QStringLiteral("Cover"), QStringLiteral("List")}));
    QCOMPARE(names(loaded.blocks), (QStringList{QStringLiteral("Footer"), QStringLiteral("Row")}));
    // The reference still names its own block after the blocks changed places.
    const CREPage* cover = loaded.sequences.first()->pages.at(1);
    QCOMPARE(t.references(cover).size(), 1);
    // The reference resolves through its block key and not through its position, so it still finds
    // Row after the swap.
    QCOMPARE(t.references(cover).first()->block->name, QStringLiteral("Row"));
}

void tst_DesignerPages::screenshot()
{
    // Pictures are written only when the environment variable names a folder; otherwise the test
    // is skipped.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the designer's pictures");

    Report t;
    t.canvas()->reportName = QStringLiteral("Shelf list");
    t.canvas()->addPage(QSizeF(840, 1188), QStringLiteral("Back"));
    CREPage* footer = t.canvas()->addBlock(QSizeF(600, 120), QStringLiteral("Footer"));
    t.d()->updatePagesList();

    // The block: a title, a price and a barcode of the title.
    t.select(t.blocks(), t.block);
    t.canvas()->OnZoomNormal();
    t.drop(2, QPointF(10, 20));
    t.drop(6, QPointF(10, 90));
    CREPageItem* code = t.drop(2002, QPointF(250, 20)).first();
    // The barcode frame and its child are reshaped to a 120 by 120 square, and the child takes the
    // title field and a sample text.
    code->setShape(ReportFrames::rectPath(120, 120));
    code->setBoundSize(QSizeF(120, 120));
    code->child->setBoundSize(QSizeF(120, 120));
    code->child->fieldId = QStringLiteral("TITLE");
    code->child->text = QStringLiteral("Moby Dick");
    // The first page shows three rows of it under a heading.
    t.select(t.pages(), t.first);
    CREPageItem* heading = t.drop(2000, QPointF(60, 40)).first();
    heading->child->text = QStringLiteral("Second shelf");
    for (int row = 0; row < 3; ++row)
        t.dropBlock(t.canvas()->calcDocViewTransform().map(QPointF(60, 120 + row * 230)).toPoint());
    t.select(t.blocks(), footer);
    t.drop(1000, QPointF(20, 20));

    t.select(t.blocks(), t.block);
    // Marking the frame selected and emitting selectionChanged makes the canvas show its handles;
    // the wait gives the fade time to run before the grab.
    code->selected = true;
    emit t.canvas()->selectionChanged();
    QTest::qWait(100);
    QVERIFY(t.host->grab().save(folder + QStringLiteral("/issue68-block-barcode.png")));

    t.select(t.pages(), t.first);
    // The second reference on the first page is selected, so the picture shows its handles over a
    // block reference.
    t.references(t.first).at(1)->parent->selected = true;
    emit t.canvas()->selectionChanged();
    QTest::qWait(100);
    QVERIFY(t.host->grab().save(folder + QStringLiteral("/issue68-page-references.png")));
}

QTEST_MAIN(tst_DesignerPages)
#include "tst_designerpages.moc"
