#pragma once

#include "cstats.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class CAppSettings;
class QMimeData;
class QPixmap;

// A statistics item as a draggable tile of the statistics manager. A tile without a parent is
// also the plain carrier of one formula or script for the script editor.
class CSDLItem : public QWidget
{
    Q_OBJECT
public:
    CSDLItem(CAppSettings* settings, QWidget* parent = nullptr);
    ~CSDLItem() override;

    // The drag data's type; other tile lists of the program use the same name, so a drop
    // checks where the drag came from as well.
    static const QString mimeType;

    QString name;
    bool selected = false;
    bool isTemplate = false;
    int isDistribution = 0;
    int kind = -1;
    int reserved1 = 0;
    int reserved2 = 0;
    int colour = 0;
    int width = 0;
    int style = 0;
    int sortOrder = 0;
    int timerId = -1;
    bool parked = false;
    QString sourceField;
    QString quantityField;
    int outputFormat = 0;
    QString script;
    QString dataSetField;
    CAppSettings* settings;
    int targetX = 0;
    int targetY = 0;

    void setPos(int x, int y);
    // One 30 ms tick of the slide towards the target.
    void animateStep();
    void drawItem(QPainter* painter, bool withBackground);
    void drawItem(QPixmap* pixmap);

    // The fourteen values a drag carries, in their stream order.
    QByteArray payload() const;
    bool readPayload(const QByteArray& data);

    itemStats toItemStats() const;
    void setItemStats(const itemStats& item);

signals:
    void itemSel(void* tile);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
};

// One column of tiles: lays them out, slides them into place, and moves or copies them by drag
// and drop.
class CSDLContainerWidget : public QWidget
{
    Q_OBJECT
public:
    CSDLContainerWidget(CAppSettings* settings, bool acceptsDrops, QWidget* parent = nullptr);

    CAppSettings* settings;
    QPoint pressPos;
    // Tiles from top to bottom; a null entry is a gap where a drop will land.
    QList<CSDLItem*> slotList;
    int step = 48;
    int tileWidth = 150;
    int tileHeight = 44;
    bool acceptsDrops;

    void prepareItemPlace(int x, int y);
    void calcItemPos(CSDLItem* tile, int index);
    void updateContainer();
    void removeGaps();
    void startDrag();

    // The parts of a drag, apart from the platform's drag loop so that they can be driven alone:
    // taking the tile under the press position out of the column, dropping data that came from
    // `source` at a point of this column, and putting the dragged tile back or away afterwards.
    CSDLItem* takeDragTile(int* index);
    bool dropData(const QMimeData* data, QObject* source, const QPoint& pos);
    void finishDrag(CSDLItem* tile, int index, Qt::DropAction result);

signals:
    void itemSel(void* tile);
    void signalRel();

public slots:
    void OnItemSel(void* tile);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The scroll area around one column.
class CSDLContainer : public QScrollArea
{
    Q_OBJECT
public:
    CSDLContainer(CAppSettings* settings, QWidget* parent = nullptr, bool acceptsDrops = true);

    CSDLContainerWidget* column;

signals:
    void signalPress();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
