#pragma once

#include "datafile.h"

#include <QAbstractListModel>
#include <QImage>
#include <QItemDelegate>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QWidget>

class CReportPE;
class QListView;

// One card of the cards view: the item it shows and where its size, scale and design live. The
// size and scale cells and the design belong to the item area and are shared by all cards, so
// a new scale reaches every card without rebuilding them. The texts, image and icon size travel
// with the record but the picture comes from the design alone.
struct itemView {
    QListView* listView = nullptr;
    QStringList bottomTexts;
    QStringList rightTexts;
    QImage image;
    int iconSize = 0;
    bool hidden = false;
    int* cardHeight = nullptr;
    int* cardWidth = nullptr;
    double* scale = nullptr;
    int itemIndex = -1;
    int itemId = -1;
    CDataFile* collection = nullptr;
    CReportPE* designer = nullptr;
    bool selected = false;
    CDataFile::sFormulaElement* searchCondition = nullptr;
};
Q_DECLARE_METATYPE(itemView*)

// The cards in grid order. The item area fills `cards` directly and resets the view afterwards.
class viewListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit viewListModel(QObject* parent = nullptr);
    ~viewListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display role carries the record's address as "itemView *".
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Around a change of `cards`: the views forget rows and sizes and ask again afterwards.
    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }

    QList<itemView> cards;
};

// Paints a card by rendering its item's card picture; the stamp is one widget for all cards.
class viewListItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit viewListItemWidget(QWidget* parent = nullptr);
    ~viewListItemWidget() override;

    // The design's first page that takes a record, filled with the item, at page / 1.334 x
    // scale; a white 10 x 10 picture for an item outside the collection or a design without a
    // page. Matches of the search condition are marked when highlight is set.
    static QImage getThumbImage(int itemIndex, CDataFile* collection, CReportPE* designer, bool highlight,
                                double scale, CDataFile::sFormulaElement* searchCondition);

    itemView view;

signals:
    void selected();

public slots:
    void onSelected();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class viewItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit viewItemDelegate(QObject* parent = nullptr);
    ~viewItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    viewListItemWidget* stamp;
};
