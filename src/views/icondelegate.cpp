/*
 * Paints the grid's thumbnail column. paint finds the row's item position, trusting CGridModel's
 * own position only when that item's number matches the ItemIdRole number and otherwise looking it
 * up by number. It then fills the row's background and, when selected, a selection tint, both
 * passed through the app style's colour mapping. cellPicture builds the picture from the first
 * Icon field's thumbnails, else the store's thumbnails, else the collection's noImage, and
 * joinStrip joins several into one image. placement scales that image into the cell.
 */
#include "icondelegate.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "mathutils.h"
#include "storage.h"

#include <QPainter>

namespace {

// Gives the colour as the collection's app style maps it, or unchanged when any link of
// collection, settings or style is missing.
QColor themed(CDataFile* collection, const QColor& colour)
{
    if (collection && collection->settings && collection->settings->style)
        return collection->settings->style->updateColor(colour);
    return colour;
}

} // namespace

iconDelegate::iconDelegate(CDataFile* collection, CDataGrid* grid, CStorage* store, QObject* parent)
    : QItemDelegate(parent)
    , collection(collection)
    , grid(grid)
    , store(store)
{
}

iconDelegate::~iconDelegate() = default;

// A fixed small hint: the cell's real size comes from the view's row height and column width.
QSize iconDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(10, 10);
}

// Lays the pictures side by side with a one-pixel transparent gap before, between and after them,
// each centred vertically. Two pictures of 10x8 and 10x4 give a 24x10 strip with the first at
// (1,1) and the second at (12,3).
QImage iconDelegate::joinStrip(const QList<const QImage*>& pictures)
{
    int width = 0;
    int height = 0;
    for (const QImage* p : pictures) {
        width += p->width();
        height = qMax(height, p->height());
    }
    QImage strip(width + pictures.size() + 2, height + 2, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    int x = 1;
    for (const QImage* picture : pictures) {
        const int top = int(height / 2.0 - picture->height() / 2.0 + 1);
        p.drawImage(x, top, *picture);
        x += picture->width() + 1;
    }
    return strip;
}

QImage iconDelegate::cellPicture(int itemIndex) const
{
    if (!collection || itemIndex < 0 || itemIndex >= collection->doc.items.size())
        return QImage();
    CDataFile::slinedata* item = collection->doc.items[itemIndex];
    QList<const QImage*> pictures;
    // The first Icon field holds the item's thumbnails; a collection may have moved it or have none.
    const int iconField = collection->indexByFieldType(CDataFile::ET_ICON);
    // The field must exist in this item's value list and be set before it is read as an icon
    // value.
    if (iconField >= 0 && iconField < item->values.size() && item->values[iconField]) {
        const auto* icon = static_cast<const CDataFile::SDTIcon*>(item->values[iconField]);
        // The list holds pointers into the item's own images, so they stay valid while the item
        // does.
        for (const QImage& image : icon->icons) {
            if (!image.isNull())
                pictures.append(&image);
        }
    }
    // Kept in scope until joinStrip has copied the store's images, since pictures points into
    // them.
    QList<QImage*> stored;
    if (pictures.isEmpty() && store) {
        stored = store->getShownThumbImage(itemIndex);
        for (QImage* image : qAsConst(stored)) {
            if (image && !image->isNull())
                pictures.append(image);
        }
    }
    if (pictures.isEmpty())
        return collection->noImage;
    return joinStrip(pictures);
}

QRect iconDelegate::placement(const QRect& cell, const QSize& picture, int alignment)
{
    int dx = 0;
    int dy = 0;
    // calcFitScale gives the scale and fills dy, the vertical offset used below; dx is not used.
    const double s = calcFitScale(picture.width(), picture.height(), cell.width(), cell.height(), dx, dy);
    const int w = qMax(1, int(picture.width() * s));
    const int h = qMax(1, int(picture.height() * s));
    int x = cell.left() + 1;
    // Left wins over the other bits, and centring needs both centre bits; anything else starts at
    // the left edge plus one. A 100-wide cell at x=0 with a picture fitted to 60 gives x =
    // (100-60+2)/2+1 = 22.
    if (alignment & Qt::AlignLeft)
        x = cell.left() + 1;
    else if ((alignment & Qt::AlignCenter) == Qt::AlignCenter)
        x = cell.left() + (cell.width() - w + 2) / 2 + 1;
    else if (alignment & Qt::AlignRight)
        x = cell.right() - w + 4;
    // Two pixels come off each side of the size, leaving a one-pixel margin.
    return QRect(x, cell.top() + dy + 1, w - 2, h - 2);
}

void iconDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!collection)
        return;
    // Column 0 carries the item number and the row's background colour for every column.
    const QModelIndex first = index.sibling(index.row(), 0);
    const QVariant id = first.data(ItemIdRole);
    if (!id.isValid())
        return;
    // The grid's own model knows the position; a look-up by number walks all items.
    int itemIndex = -1;
    if (const auto* model = qobject_cast<const CGridModel*>(index.model())) {
        const int known = model->itemIndex(index.row());
        // A stale model position whose item no longer has this number falls through to the look-up
        // by number.
        if (known >= 0 && known < collection->doc.items.size() && collection->doc.items[known]->number == id.toInt())
            itemIndex = known;
    }
    if (itemIndex < 0)
        itemIndex = collection->getIndex(id.toInt());
    if (itemIndex < 0 || itemIndex >= collection->doc.items.size())
        return;

    painter->save();
    const QVariant background = first.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>() && background.value<QColor>().isValid())
        painter->fillRect(option.rect, themed(collection, background.value<QColor>()));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, themed(collection, QColor(143, 186, 231)));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    const QImage picture = cellPicture(itemIndex);
    if (!picture.isNull()) {
        const int alignment = index.data(Qt::TextAlignmentRole).toInt();
        const QRect target = placement(option.rect, picture.size(), alignment);
        painter->drawImage(target, picture);
    }
    painter->restore();
}
