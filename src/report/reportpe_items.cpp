/*
 * Creates and removes page items and changes their stacking order. Every inserted item is a pair:
 * a content item of the requested kind inside a fixed frame built by newFrame, which places it at
 * a viewport point converted to page coordinates and appends it to the page; the add functions
 * then fill in the content and return it. Deleting removes frames from the page, drops their
 * handle fades and any gesture on them, and renumbers block references so their orders run 0, 1, 2
 * without gaps. addBlock and addPage create the blocks and pages themselves.
 */
#include "reportpe.h"

#include "infodlg.h"
#include "mathutils.h"
#include "repage.h"
#include "repageitem.h"

#include <QFontMetrics>

#include <algorithm>

// point is in viewport pixels; target defaults to the current page.
CREPageItem* CReportPE::newFrame(int kind, double w, double h, QPoint point, CREPage* target)
{
    CREPage* page = target ? target : currentPage;
    const QPointF d = calcDocViewTransform().inverted().map(QPointF(point));
    auto* content = new CREPageItem(collection);
    content->type = kind;
    content->setBoundSize(QSizeF(w, h));
    auto* frame = new CREPageItem(collection);
    frame->type = CREPageItem::KIND_FRAME;
    frame->child = content;
    content->parent = frame;
    frame->fixedFrame = true;
    QPainterPath path;
    path.addRect(0, 0, w, h);
    frame->setShape(path);
    frame->setBoundSize(QSizeF(w, h));

    // A point near the right or bottom edge still gives an item one unit inside the page.
    double x = d.x();
    // Example: page width 500, w 100, point at x 450: 500 < 551, so x becomes 399.
    if (page->width < w + x + 1)
        x = page->width - w - 1;
    double y = d.y();
    if (page->height < h + y + 1)
        y = page->height - h - 1;
    frame->move(x, y);
    page->moveToPage(frame);
    page->items.append(frame);
    viewport()->update();
    return frame;
}

CREPageItem* CReportPE::addDataItem(QString title, QPoint point, QSize size, CREPage* target)
{
    // Returns the content, not the frame; the title becomes its text.
    CREPageItem* frame = newFrame(CREPageItem::KIND_FIELD, size.width(), size.height(), point, target);
    CREPageItem* content = frame->child;
    content->text = title;
    return content;
}

CREPageItem* CReportPE::addTextItem(QString text, QPoint point)
{
    // The size comes from the text's bounding box in a 48-point font plus two units, measured
    // before the item exists.
    const QFont font(QStringLiteral("Arial"), 48);
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    CREPageItem* content = newFrame(CREPageItem::KIND_TEXT, bounds.width() + 2, bounds.height() + 2, point)->child;
    content->font = font;
    content->color = QColor(88, 88, 88, 255);
    content->text = text;
    return content;
}

CREPageItem* CReportPE::addImageItem(QImage& image, QPoint point)
{
    if (image.isNull())
        return nullptr;
    // A picture whose longer side exceeds maxPictureSide is shrunk so that side equals it, keeping
    // proportions: with a limit of 1000, 3000 by 1500 becomes 1000 by 500. The caller's image is
    // replaced by the shrunk copy, since it is taken by reference.
    const int longer = qMax(image.width(), image.height());
    if (longer > maxPictureSide) {
        const double f = double(longer) / maxPictureSide;
        const int w = qMax(1, int(image.width() / f));
        const int h = qMax(1, int(image.height() / f));
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Fitted into a quarter of the page; small pictures are enlarged to it as well.
    int offsetX = 0;
    int offsetY = 0;
    const double s = calcFitScale(image.width(), image.height(), int(currentPage->width * 0.25),
                                  int(currentPage->height * 0.25), offsetX, offsetY);
    const int w = qMax(1, int(image.width() * s));
    int h = int(image.height() * s);
    if (h <= 0)
        h = 1;
    CREPageItem* content = newFrame(CREPageItem::KIND_PICTURE, w, h, point)->child;
    content->image = image;
    return content;
}

CREPageItem* CReportPE::addBlockItem(CREPage* block, QPoint point)
{
    if (!block)
        return nullptr;
    // order counts the block references already on the page, so the new one goes last.
    int order = 0;
    for (const CREPageItem* frame : qAsConst(currentPage->items))
        if (frame->child && frame->child->type == CREPageItem::KIND_BLOCK)
            ++order;

    // A block larger than the page is fitted into it, keeping its proportions.
    const int wb = int(block->width);
    const int hb = int(block->height);
    int w = wb;
    int h = hb;
    // Example: on a page of 500 by 700 a block of up to 498 by 698 keeps its size; 499 wide or
    // more is scaled down.
    if (wb >= currentPage->width - 1 || hb >= currentPage->height - 1) {
        int offsetX = 0;
        int offsetY = 0;
        const double s =
            calcFitScale(wb, hb, int(currentPage->width - 1), int(currentPage->height - 1), offsetX, offsetY);
        w = qMax(1, int(block->width * s));
        h = qMax(1, int(block->height * s));
    }

    CREPageItem* content = newFrame(CREPageItem::KIND_BLOCK, w, h, point)->child;
    content->blockOrder = order;
    // The block's last position in blocks; when it is not there, imageNumber is left unset here.
    const int index = blocks.lastIndexOf(block);
    if (index >= 0)
        content->imageNumber = index;
    // The link the document keeps while in memory: saving and output follow the block pointer.
    content->block = block;
    content->fieldId = block->blockKey;
    content->blockThumb = block->thumbnail;
    return content;
}

CREPage* CReportPE::addBlock(QSizeF size, QString name)
{
    auto* block = new CREPage(style, collection);
    block->setPageSize(size);
    block->name = name;
    block->blockKey = newBlockKey();
    blocks.append(block);
    return block;
}

CREPage* CReportPE::addPage(QSizeF size, QString name)
{
    auto* page = new CREPage(style, collection);
    page->setPageSize(size);
    page->name = name;
    // Pages go into the first sequence, which is created here when there is none.
    if (sequences.isEmpty())
        sequences.append(new SPReport);
    sequences.first()->pages.append(page);
    return page;
}

void CReportPE::deleteSelectedItems()
{
    if (!currentPage)
        return;
    QList<CREPageItem*> selected;
    currentPage->getSelected(selected, false);
    if (selected.isEmpty())
        return;
    // Without settings there is no way to ask, and nothing is deleted unasked.
    if (!settings)
        return;
    // The box belongs to the designer window, three levels up; a canvas that is not inside a
    // window passes the highest ancestor it has, or none.
    QWidget* owner = parentWidget();
    // owner starts at the direct parent and climbs at most two more levels.
    for (int level = 1; level < 3 && owner && owner->parentWidget(); ++level)
        owner = owner->parentWidget();
    const QString text = translated("Are You sure?") + QStringLiteral("\r\n")
                         + translated("Do You want to delete selected item?");
    // Any answer other than 0 cancels the deletion.
    if (CInfoDlgWin::showAskMessageBox(translated("Question"), text, settings, owner, nullptr) != 0)
        return;
    deleteItems(currentPage, selected);
    // Announces the changed selection.
    mousePressEvent(nullptr);
    viewport()->update();
}

void CReportPE::deleteItems(CREPage* page, const QList<CREPageItem*>& frames)
{
    if (!page)
        return;
    bool removed = false;
    for (CREPageItem* frame : frames) {
        // Frames not on the page are skipped, so a frame listed twice is deleted once.
        const int at = page->items.indexOf(frame);
        if (at < 0)
            continue;
        // The frame's fade records are dropped before it is deleted, so paintHandles never draws a
        // freed item.
        for (int i = 0; i < m_anims.anims.size();) {
            if (m_anims.anims.at(i).item == frame)
                m_anims.anims.removeAt(i);
            else
                ++i;
        }
        if (m_active == frame) {
            m_active = nullptr;
            m_gesture = GestureIdle;
        }
        page->items.remove(at);
        delete frame;
        removed = true;
    }
    // The fade timer stops once no fades remain.
    if (m_anims.anims.isEmpty())
        m_animTimer.stop();
    if (removed)
        renumberBlockReferences(page);
}

// Closes gaps left by deleted blocks while keeping their order: orders 0, 2, 5 become 0, 1, 2;
// equal orders keep their page order.
void CReportPE::renumberBlockReferences(CREPage* page)
{
    QList<CREPageItem*> references;
    for (CREPageItem* frame : qAsConst(page->items))
        if (frame->child && frame->child->type == CREPageItem::KIND_BLOCK)
            references.append(frame->child);
    std::stable_sort(references.begin(), references.end(),
                     [](const CREPageItem* a, const CREPageItem* b) { return a->blockOrder < b->blockOrder; });
    for (int i = 0; i < references.size(); ++i)
        references.at(i)->blockOrder = i;
}

void CReportPE::moveToFrontSelItems()
{
    restackSelected(true);
}

void CReportPE::moveToBackSelItems()
{
    restackSelected(false);
}

void CReportPE::restackSelected(bool toFront)
{
    if (!currentPage)
        return;
    QList<CREPageItem*> selected;
    currentPage->getSelected(selected, false);
    // One by one in drawing order: to the front they keep their order, to the back they reverse.
    for (CREPageItem* frame : qAsConst(selected)) {
        currentPage->items.removeOne(frame);
        if (toFront)
            currentPage->items.append(frame);
        else
            currentPage->items.prepend(frame);
    }
    if (!selected.isEmpty())
        viewport()->update();
}
