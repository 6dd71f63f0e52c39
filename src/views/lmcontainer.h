#pragma once

#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class CAppSettings;
class CLMItem;
class QDrag;
class QDropEvent;

// The content of one zone of the card: its tiles stacked top to bottom at a fixed pitch. Tiles
// are dragged out of it and dropped into it; while a drag hovers, a gap opens where the tile
// would land.
class CLMContainerWidget : public QWidget
{
    Q_OBJECT
public:
    CLMContainerWidget(CAppSettings* settings, QWidget* parent);

    // The format of a dragged tile. Other tile lists of the program use the same name, so a drop
    // is only taken from a zone widget.
    static const QString mimeType;

    // Ways around the window system, for tests: running a drag, and naming the widget a drop came
    // from. An empty hook means the real behaviour.
    struct DragHooks {
        std::function<Qt::DropAction(QDrag* drag)> exec;
        std::function<QObject*(const QDropEvent* event)> source;
    };
    static DragHooks& dragHooks();
    static void resetDragHooks();

    CAppSettings* settings;
    QPoint pressPos;
    // Top to bottom; a null entry is the gap a hovering drag opened.
    QList<CLMItem*> items;
    int pitch = 24;
    int itemWidth = 150;
    int itemHeight = 22;

    void updateContainer();
    void calcItemPos(CLMItem* item, int slot);
    void prepareItemPlace(int x, int y);
    void startDrag();

signals:
    void itemSel(void* item);
    void signalDroped();

public slots:
    void OnItemSel(void* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void removeGaps();
    // Set by the zone that takes a drop, so the zone the drag started from knows the tile has a
    // new home and may be removed from the old one.
    static bool dropTaken;
};

// One zone of the layout manager: a vertically scrolling column around its zone widget.
class CLMContainer : public QScrollArea
{
    Q_OBJECT
public:
    CLMContainer(CAppSettings* settings, QWidget* parent);

    CLMContainerWidget* zoneWidget;

signals:
    void signalDroped();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
