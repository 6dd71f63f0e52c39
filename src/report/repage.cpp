/*
 * Holds the frames of a report page or block and does its non-drawing work. It keeps frames on the
 * page when it is resized, answers hit-testing and selection queries, and holds copies of the
 * current record's images. It also tells whether any frame needs record data. The page owns its
 * frames and thumbnail and deletes them on destruction; collection and style are only referenced.
 */
#include "repage.h"

#include "appsettings.h"
#include "repageitem.h"
#include "storage.h"

#include <QFileInfo>

CREPage::CREPage(CStyle* style, CDataFile* collection) : collection(collection), style(style)
{
    // With no collection or no readable file the placeholder is a null image. It still goes into
    // defaultImages, the fallback of image strips when the record has no images.
    const QImage placeholder = noImage(collection ? collection->settings : nullptr);
    defaultImages.append(placeholder);
}

CREPage::~CREPage()
{
    qDeleteAll(items);
    delete thumbnail;
}

QImage CREPage::noImage(CAppSettings* settings)
{
    // Every page of every document holds this picture; QImage shares one copy of the pixels.
    static QString loadedPath;
    static QImage loaded;
    const QString path = settings ? settings->resourceImagesFolder + QStringLiteral("noimage.png") : QString();
    // The file is read again only when the path changes; an empty path yields a null image.
    if (path != loadedPath) {
        loadedPath = path;
        loaded = QImage();
        if (!path.isEmpty() && QFileInfo(path).isFile())
            CStorage::readImage(path, &loaded);
    }
    return loaded;
}

void CREPage::setPageSize(QSizeF size)
{
    width = size.width();
    height = size.height();
    for (CREPageItem* item : qAsConst(items))
        moveToPage(item);
}

void CREPage::moveToPage(CREPageItem* item)
{
    // The rectangle is taken once, before any move: a left edge at -10 moves the item 10 units
    // right.
    const QRectF r = item->getBoundRect();
    if (r.left() < 0)
        item->move(-r.left(), 0);
    if (r.left() + r.width() > width)
        item->move(width - (r.left() + r.width()), 0);
    if (r.top() < 0)
        item->move(0, -r.top());
    if (r.top() + r.height() > height)
        item->move(0, height - (r.top() + r.height()));
}

void CREPage::getSelected(QList<CREPageItem*>& list, bool all)
{
    list.clear();
    for (CREPageItem* item : qAsConst(items))
        if (item->type == CREPageItem::KIND_FRAME && (all || item->selected))
            list.append(item);
}

bool CREPage::getObjectsList(QPointF point, QList<CREPageItem*>& list)
{
    list.clear();
    for (CREPageItem* item : qAsConst(items)) {
        if (item->type != CREPageItem::KIND_FRAME)
            continue;
        // Hit-testing uses the frame's shape under its transform. Prepending puts frames later in
        // items, drawn on top, first.
        if (item->transform.map(item->shape).contains(point))
            list.prepend(item);
    }
    return !list.isEmpty();
}

bool CREPage::getObjectsList(double x, double y, QList<CREPageItem*>& list)
{
    return getObjectsList(QPointF(x, y), list);
}

void CREPage::unselectAll()
{
    for (CREPageItem* item : qAsConst(items))
        item->selected = false;
}

void CREPage::setThumbImg(QList<QImage*> images)
{
    recordImages.clear();
    // Null pointers are skipped and the rest copied, so the caller keeps its images.
    for (QImage* image : qAsConst(images))
        if (image)
            recordImages.append(*image);
}

void CREPage::clearThumbImg()
{
    recordImages.clear();
}

bool CREPage::needsRecord() const
{
    for (const CREPageItem* item : items) {
        // Only each frame's content item is checked, not the frame itself.
        const CREPageItem* content = item->child;
        if (!content)
            continue;
        if (content->type == CREPageItem::KIND_FIELD || content->type == CREPageItem::KIND_RECORD_IMAGE
            || content->type == CREPageItem::KIND_BARCODE)
            return true;
    }
    return false;
}
