#pragma once

#include "datafile.h"

#include <QItemDelegate>

class CDataGrid;
class CStorage;

// Draws the thumbnail column of the item grid: the item's thumbnails joined into one strip,
// fitted into the cell and placed by the column's alignment.
class iconDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    iconDelegate(CDataFile* collection, CDataGrid* grid, CStorage* store, QObject* parent = nullptr);
    ~iconDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The picture of an item as the cell shows it before fitting: the thumbnails of the first Icon
    // field, else those the image store holds for the item, joined into a strip; else the
    // collection's fallback picture.
    QImage cellPicture(int itemIndex) const;
    static QImage joinStrip(const QList<const QImage*>& pictures);
    // Where the fitted picture goes in the cell: alignment is the column's Qt::TextAlignmentRole.
    static QRect placement(const QRect& cell, const QSize& picture, int alignment);

    CDataFile* collection;
    CDataGrid* grid;
    CStorage* store;
};
