/*
 * Lets the cards view show one card per record. The model hands out each itemView record's address
 * under the display role. The delegate sizes a cell from the record's shared width, height and
 * scale cells, multiplied by the collection's size factor. To paint a cell, the delegate copies
 * the record into its single stamp widget and renders the stamp, which draws the card picture from
 * the design. Selection is tracked by the record's selected flag together with the stamp's
 * selected signal.
 */
#include "viewlistmodel.h"

#include "appsettings.h"
#include "reportpe.h"

#include <QListView>
#include <QPainter>

namespace {

double scaleFactor(const CDataFile* collection)
{
    // Without a collection or settings the factor is 1.0, so cards keep their plain scale.
    return collection && collection->settings ? collection->settings->sizeFactor : 1.0;
}

} // namespace

viewListModel::viewListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    // Registers the pointer type under the name the header documents for the display role.
    qRegisterMetaType<itemView*>("itemView *");
}

viewListModel::~viewListModel() = default;

int viewListModel::rowCount(const QModelIndex& parent) const
{
    // This is a flat list, so only the root has rows.
    return parent.isValid() ? 0 : cards.size();
}

QVariant viewListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= cards.size() || role != Qt::DisplayRole)
        return QVariant();
    // The view only reads the record; the address is the model's own element.
    return QVariant::fromValue(const_cast<itemView*>(&cards.at(index.row())));
}

Qt::ItemFlags viewListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    // The base flags keep the cards selectable; every valid card is also enabled.
    return QAbstractListModel::flags(index) | Qt::ItemIsEnabled;
}

// ---------------------------------------------------------------------------------------------

viewListItemWidget::viewListItemWidget(QWidget* parent) : QWidget(parent)
{
}

viewListItemWidget::~viewListItemWidget() = default;

void viewListItemWidget::onSelected()
{
    emit selected();
}

QImage viewListItemWidget::getThumbImage(int itemIndex, CDataFile* collection, CReportPE* designer, bool highlight,
                                         double scale, CDataFile::sFormulaElement* searchCondition)
{
    // An item index outside the collection, or a missing design or collection, gives a white 10 x
    // 10 picture.
    if (!designer || !collection || itemIndex < 0 || itemIndex >= collection->doc.items.size()) {
        QImage blank(10, 10, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        return blank;
    }
    // The card takes the item's thumbnails from the collection's store, as the designers' previews do.
    return designer->renderCard(itemIndex, scale, highlight, searchCondition);
}

void viewListItemWidget::paintEvent(QPaintEvent*)
{
    if (!view.collection)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // For example, a card scale of 1.5 with a size factor of 2 paints at 3.0.
    const double scale = (view.scale ? *view.scale : 1.0) * scaleFactor(view.collection);
    painter.drawImage(0, 0, getThumbImage(view.itemIndex, view.collection, view.designer, true, scale,
                                          view.searchCondition));
}

// ---------------------------------------------------------------------------------------------

viewItemDelegate::viewItemDelegate(QObject* parent) : QItemDelegate(parent), stamp(new viewListItemWidget)
{
}

viewItemDelegate::~viewItemDelegate()
{
    // The stamp was created without a parent, so the delegate owns it and deletes it here.
    delete stamp;
}

QSize viewItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const itemView* card = index.data().value<itemView*>();
    // A record without its size or scale cells gets an empty size.
    if (!card || !card->cardWidth || !card->cardHeight || !card->scale)
        return QSize();
    // Hides the view's row numbered by the card's itemIndex while the size is being asked for.
    if (card->hidden && card->listView)
        card->listView->setRowHidden(card->itemIndex, true);
    const double s = *card->scale * scaleFactor(card->collection);
    // For example, a 200 x 300 card at s = 1.5 gets a 300 x 450 cell.
    return QSize(int(*card->cardWidth * s), int(*card->cardHeight * s));
}

void viewItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    itemView* card = index.data().value<itemView*>();
    if (!card)
        return;
    // The one stamp is overwritten on every paint, so it always shows the card being drawn now.
    stamp->view = *card;
    stamp->resize(option.rect.size());
    painter->save();
    // Moves the painter to the cell's corner, so the stamp renders at its own origin 0, 0.
    painter->translate(option.rect.topLeft());
    stamp->render(painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    const QBrush veil(QColor(100, 100, 100, 20), Qt::SolidPattern);
    const QPen frame(QColor(150, 150, 150));
    const bool isSelected = option.state & QStyle::State_Selected;
    if (isSelected && card->cardWidth && card->cardHeight) {
        // `card` points into the model's list, so the flag persists and the signal fires once when
        // a card first becomes selected.
        if (!card->selected) {
            card->selected = true;
            emit stamp->selected();
        }
        const double s = (card->scale ? *card->scale : 1.0) * scaleFactor(card->collection);
        painter->setBrush(veil);
        painter->setPen(frame);
        // The minus 1 keeps the frame inside the cell; for example, a 300-pixel-wide cell gets a
        // frame from x 0 to 299.
        painter->drawRect(0, 0, int(*card->cardWidth * s - 1), int(*card->cardHeight * s - 1));
    } else if (card->selected) {
        // A card still marked selected that the view no longer shows as selected emits on each
        // paint; its flag is left as it is.
        emit stamp->selected();
    }
    painter->restore();
}
