/*
 * Runs the designer's page and block panels: it wires the panel buttons and tile lists to
 * handlers, keeps the first page sequence and the block list in step with the order of the tiles,
 * and switches the canvas's current page. Adding, editing and deleting go through a paper-size
 * dialog or a confirmation. They then refill the lists, reselect a tile and switch the page, and
 * any page object is destroyed only as the last step. Each tile carries its page pointer in pData,
 * so handlers first reorder the document from the tiles and check that the pointer is still held
 * before acting. Block references are found by block key, and their thumbnails are refreshed from
 * the block when it is left or dropped.
 */
#include "reportcreator.h"

#include "appsettings.h"
#include "iconlist.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"
#include "reportpepages.h"
#include "translate.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Page and block sizes are kept in these units, while the dialogs work in inches: values are
// divided on the way into a dialog and multiplied on the way back.
constexpr double unitsPerInch = 101.6;

QString inches(double units)
{
    // Two decimals: 840 units gives "8.27" (840 / 101.6 = 8.268), and 1188 gives "11.69".
    return QString::number(units / unitsPerInch, 'f', 2);
}

// The size form of a page or block, preset with its name and its size in inches.
void presetSizeDialog(CPaperSizeDlg* dlg, const CREPage* page)
{
    dlg->widthEdit->setText(inches(page->width));
    dlg->heightEdit->setText(inches(page->height));
    dlg->selPaperCombo();
    dlg->nameEdit->setText(page->name);
}

// Text for a page tile's count badge: any other count is shown as its number, so 3 becomes "3".
QString repeatText(int count)
{
    // 0 repeats the page until the records run out.
    return count == 0 ? QString(QChar(0x221E)) : QString::number(count);
}

// The document's list in the order of the list's tiles. Entries without a tile (none are
// expected) keep their relative order behind them, so reordering never loses a page.
void reorderFromTiles(QVector<CREPage*>& pages, const CIconList* list)
{
    // The first pass follows the tiles and takes each page once, skipping pointers the list does
    // not hold. The second pass appends what is left. For pages A, B, C and tiles C, A the result
    // is C, A, B.
    QVector<CREPage*> ordered;
    ordered.reserve(pages.size());
    for (const CILItem* tile : list->tiles()) {
        auto* page = static_cast<CREPage*>(tile->pData);
        if (pages.contains(page) && !ordered.contains(page))
            ordered << page;
    }
    for (CREPage* page : qAsConst(pages))
        if (!ordered.contains(page))
            ordered << page;
    // The vector is replaced in place, so a caller holding the firstPages() pointer sees the new
    // order.
    pages = ordered;
}

} // namespace

// Both lists send selection to the same slot, and their drop signals carry the tile order back
// into the document. A block tile dropped elsewhere places a reference on the canvas.
void CReportCreator::connectPagesPanel()
{
    CReportPEPages* panel = pagesPanel;
    connect(panel->addBlockButton, &QPushButton::clicked, this, &CReportCreator::OnAddBlock);
    connect(panel->deleteBlockButton, &QPushButton::clicked, this, &CReportCreator::OnDelBlock);
    connect(panel->blockPropertiesButton, &QPushButton::clicked, this, &CReportCreator::OnBlockProp);
    connect(panel->addPagesButton, &QPushButton::clicked, this, &CReportCreator::OnAddPage);
    connect(panel->deletePagesButton, &QPushButton::clicked, this, &CReportCreator::OnDelPage);
    connect(panel->pagesPropertiesButton, &QPushButton::clicked, this, &CReportCreator::OnPageProp);
    connect(panel->pagesList, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
    connect(panel->pagesList, &CIconList::signalItemDrop, this, &CReportCreator::OnListDrop);
    connect(panel->blocksList, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
    connect(panel->blocksList, &CIconList::itemDropped, this, &CReportCreator::OnBlockItemDropped);
    connect(panel->blocksList, &CIconList::signalItemDrop, this, &CReportCreator::OnBlockDrop);
}

// Creates an empty sequence when there is none, so callers always get a vector they can change in
// place.
QVector<CREPage*>* CReportCreator::firstPages() const
{
    // The designer shows and edits the first page sequence only.
    if (canvas->sequences.isEmpty())
        canvas->sequences.append(new CReportPE::SPReport);
    return &canvas->sequences.first()->pages;
}

// Collects the content items, not their frames, of block kind whose fieldId equals the block's
// key. A null block or an empty key gives an empty list. Blocks themselves are not searched.
QList<CREPageItem*> CReportCreator::blockReferences(const CREPage* block) const
{
    QList<CREPageItem*> references;
    if (!block || block->blockKey.isEmpty())
        return references;
    // Pages of later sequences are never shown here, but they are saved and printed: a reference
    // there must not outlive its block either.
    for (const CReportPE::SPReport* sequence : qAsConst(canvas->sequences))
        for (const CREPage* page : sequence->pages)
            for (CREPageItem* frame : page->items)
                if (frame->child && frame->child->type == CREPageItem::KIND_BLOCK
                    && frame->child->fieldId == block->blockKey)
                    references << frame->child;
    return references;
}

void CReportCreator::switchCurrentPage(CREPage* page)
{
    CREPage* old = canvas->currentPage;
    // Reselecting the current page does nothing, so no thumbnail is rebuilt.
    if (page == old)
        return;
    // A page already taken out of the document is not thumbnailed. OnDelPage removes its page
    // before switching, and destroys it only after this method has finished with it.
    const bool oldIsBlock = old && canvas->blocks.contains(old);
    if (old && (oldIsBlock || firstPages()->contains(old))) {
        old->generateThumbnail(false);
        // The thumbnail may have been replaced (a block of another size), and the references
        // must show what was just edited.
        if (oldIsBlock)
            for (CREPageItem* reference : blockReferences(old))
                reference->blockThumb = old->thumbnail;
    }
    // The selection belongs to the page left: the grid empties, as with nothing selected.
    if (old)
        old->unselectAll();
    // The view refresh and the property grid rebuild that follow both read the new current page.
    canvas->currentPage = page;
    canvas->updateView();
    OnPageSelectionChanged();
}

// Checks whether any frame on any page of any sequence, or on any block, has this content item as
// its child. It tells whether a remembered item still exists.
bool CReportCreator::documentHolds(const CREPageItem* content) const
{
    auto holds = [content](const CREPage* page) {
        return std::any_of(page->items.cbegin(), page->items.cend(),
                           [content](const CREPageItem* frame) { return frame->child == content; });
    };
    for (const CReportPE::SPReport* sequence : qAsConst(canvas->sequences))
        if (std::any_of(sequence->pages.cbegin(), sequence->pages.cend(), holds))
            return true;
    return std::any_of(canvas->blocks.cbegin(), canvas->blocks.cend(), holds);
}

void CReportCreator::updatePagesList()
{
    CIconList* pages = pagesPanel->pagesList;
    CIconList* blocks = pagesPanel->blocksList;
    // The lists are rebuilt from scratch and lose their selection, so callers reselect a tile
    // afterwards. Only the first sequence's pages are listed.
    pages->clear();
    blocks->clear();
    for (CREPage* page : qAsConst(*firstPages())) {
        CILItem* tile = pages->addItem(page->name, 0, page);
        tile->pData = page;
        // A repeat count of 0 shows the infinity sign.
        tile->countText = repeatText(page->repeatCount);
    }
    for (CREPage* block : qAsConst(canvas->blocks)) {
        CILItem* tile = blocks->addItem(block->name, 0, nullptr);
        tile->pData = block;
    }
    pages->update();
    blocks->update();
}

void CReportCreator::OnPageSelected(CILItem* tile)
{
    if (!tile || !tile->pData)
        return;
    auto* page = static_cast<CREPage*>(tile->pData);
    // A tile left over from before a refill names nothing the document still holds.
    if (!firstPages()->contains(page) && !canvas->blocks.contains(page))
        return;
    // The same slot serves both lists, so each list is handed the page.
    pagesPanel->pagesList->setCurrentItemByPData(page, true);
    pagesPanel->blocksList->setCurrentItemByPData(page, true);
    switchCurrentPage(page);
    updateStates();
}

void CReportCreator::OnAddPage()
{
    QVector<CREPage*>& pages = *firstPages();
    // A new page copies the first page's size, or takes 840 × 1188 units (8.27 × 11.69 inches)
    // when there is no page. With two pages, the name is the translated "Pages" followed by 3.
    const QSizeF size = pages.isEmpty() ? QSizeF(840, 1188) : QSizeF(pages.first()->width, pages.first()->height);
    const QString name = translator->t(QStringLiteral("Pages")) + QLatin1Char(' ') + QString::number(pages.size() + 1);
    CREPage* page = canvas->addPage(size, name);
    updatePagesList();
    // The block list's selection is cleared so that only the new page's tile is marked.
    pagesPanel->blocksList->clearSel();
    pagesPanel->pagesList->setCurrentItemByPData(page, true);
    switchCurrentPage(page);
    updateStates();
}

bool CReportCreator::askDelete()
{
    const QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                         + translator->t(QStringLiteral("Do You want to delete selected item?"));
    // True only when the dialog answers 0.
    return CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this, nullptr)
           == 0;
}

// The frames go through the canvas before the page is deleted.
void CReportCreator::destroyPage(CREPage* page)
{
    // The canvas may still hold one of these frames as its active item or in a handle fade.
    canvas->deleteItems(page, page->items.toList());
    delete page;
}

void CReportCreator::OnDelPage()
{
    // The tile order is applied first so the deletion keeps it. The last remaining page is never
    // deleted, and a stale tile pointer is ignored.
    setPageOrderFromPagesList();
    QVector<CREPage*>& pages = *firstPages();
    const CILItem* tile = pagesPanel->pagesList->getSelectedItem();
    auto* page = tile ? static_cast<CREPage*>(tile->pData) : nullptr;
    if (pages.size() <= 1 || !page || !pages.contains(page))
        return;
    if (!askDelete())
        return;
    pages.removeOne(page);
    // At least one page remains here, so first() exists.
    switchCurrentPage(pages.first());
    updatePagesList();
    pagesPanel->pagesList->setCurrentItemByPData(canvas->currentPage, true);
    canvas->viewport()->update();
    updateStates();
    destroyPage(page);
}

void CReportCreator::OnPageProp()
{
    setPageOrderFromPagesList();
    CILItem* tile = pagesPanel->pagesList->getSelectedItem();
    auto* page = tile ? static_cast<CREPage*>(tile->pData) : nullptr;
    if (!page || !firstPages()->contains(page))
        return;
    // The size dialog for a page also carries its repeat count.
    CPaperSizeDlgWin host(settings, this, true, -5);
    CPaperSizeDlg* dlg = host.dlg;
    presetSizeDialog(dlg, page);
    dlg->repeatCount = page->repeatCount;
    dlg->addSeqCombo();
    CModalSeam::exec(&host);
    // Any result other than 0 leaves the page as it was.
    if (dlg->result != 0)
        return;
    page->name = dlg->nameEdit->text();
    // Inches back to units: 8.27 inches gives 840.2 units.
    page->setPageSize(QSizeF(dlg->width * unitsPerInch, dlg->height * unitsPerInch));
    page->repeatCount = dlg->repeatCount;
    canvas->OnZoomNormal();
    // The tile is updated in place instead of refilling the lists, so the selection stays.
    tile->caption = page->name;
    tile->countText = repeatText(page->repeatCount);
    tile->update();
}

void CReportCreator::OnAddBlock()
{
    // A new block starts with no name or size preset.
    CPaperSizeDlgWin host(settings, this, true, -5);
    host.dlg->selPaperCombo();
    CModalSeam::exec(&host);
    if (host.dlg->result != 0)
        return;
    CREPage* block = canvas->addBlock(QSizeF(host.dlg->width * unitsPerInch, host.dlg->height * unitsPerInch),
                                      host.dlg->nameEdit->text());
    updatePagesList();
    pagesPanel->pagesList->clearSel();
    pagesPanel->blocksList->setCurrentItemByPData(block, true);
    switchCurrentPage(block);
    updateStates();
}

void CReportCreator::OnDelBlock()
{
    // Every reference to the block, in every sequence, is deleted through the canvas before the
    // block leaves the list. The view then moves to the first page, or to none when there are no
    // pages.
    setBlockOrderFromBlocksList();
    const CILItem* tile = pagesPanel->blocksList->getSelectedItem();
    auto* block = tile ? static_cast<CREPage*>(tile->pData) : nullptr;
    if (!block || !canvas->blocks.contains(block))
        return;
    if (!askDelete())
        return;
    // References are collected before any frame is removed, because frames are matched by their
    // child pointer.
    const QList<CREPageItem*> references = blockReferences(block);
    for (CReportPE::SPReport* sequence : qAsConst(canvas->sequences)) {
        for (CREPage* page : qAsConst(sequence->pages)) {
            QList<CREPageItem*> frames;
            for (CREPageItem* frame : qAsConst(page->items))
                if (references.contains(frame->child))
                    frames << frame;
            if (!frames.isEmpty())
                canvas->deleteItems(page, frames);
        }
    }
    canvas->blocks.removeOne(block);
    QVector<CREPage*>& pages = *firstPages();
    switchCurrentPage(pages.isEmpty() ? nullptr : pages.first());
    updatePagesList();
    pagesPanel->pagesList->setCurrentItemByPData(canvas->currentPage, true);
    canvas->viewport()->update();
    updateStates();
    // The block is destroyed only after the switch and the list refill no longer use it.
    destroyPage(block);
}

void CReportCreator::OnBlockProp()
{
    // Blocks have no repeat count, so only name and size are edited.
    setBlockOrderFromBlocksList();
    CILItem* tile = pagesPanel->blocksList->getSelectedItem();
    auto* block = tile ? static_cast<CREPage*>(tile->pData) : nullptr;
    if (!block || !canvas->blocks.contains(block))
        return;
    CPaperSizeDlgWin host(settings, this, true, -5);
    CPaperSizeDlg* dlg = host.dlg;
    presetSizeDialog(dlg, block);
    CModalSeam::exec(&host);
    if (dlg->result != 0)
        return;
    block->name = dlg->nameEdit->text();
    block->setPageSize(QSizeF(dlg->width * unitsPerInch, dlg->height * unitsPerInch));
    canvas->OnZoomNormal();
    tile->caption = block->name;
    tile->update();
}

void CReportCreator::setPageOrderFromPagesList()
{
    reorderFromTiles(*firstPages(), pagesPanel->pagesList);
}

void CReportCreator::setBlockOrderFromBlocksList()
{
    reorderFromTiles(canvas->blocks, pagesPanel->blocksList);
}

// Carries the page list's new tile order into the first sequence.
void CReportCreator::OnListDrop()
{
    setPageOrderFromPagesList();
}

// Carries the block list's new tile order into the block list.
void CReportCreator::OnBlockDrop()
{
    setBlockOrderFromBlocksList();
}

// A drop is accepted only strictly inside the canvas, edges excluded, onto a page that is not a
// block, and from a tile whose block is still held.
void CReportCreator::OnBlockItemDropped(CILItem* tile, QPoint globalPoint)
{
    if (!tile)
        return;
    // Canvas coordinates are used to test the bounds; viewport coordinates are used to place the
    // item.
    const QPoint inCanvas = canvas->mapFromGlobal(globalPoint);
    if (inCanvas.x() <= 0 || inCanvas.x() >= canvas->width() || inCanvas.y() <= 0 || inCanvas.y() >= canvas->height())
        return;
    // Blocks hold no block references.
    if (!canvas->currentPage || canvas->blocks.contains(canvas->currentPage))
        return;
    auto* block = static_cast<CREPage*>(tile->pData);
    if (!canvas->blocks.contains(block))
        return;
    // Existing references are brought up to date with the block before a new one is added.
    block->generateThumbnail(false);
    for (CREPageItem* reference : blockReferences(block))
        reference->blockThumb = block->thumbnail;
    // The item lands where the tile was let go: the canvas places points of its viewport.
    canvas->addBlockItem(block, canvas->viewport()->mapFromGlobal(globalPoint));
    canvas->viewport()->update();
}
