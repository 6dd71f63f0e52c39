#pragma once

#include <QGraphicsWebView>

class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneMouseEvent;

// The web view of the entry form's Web search page. It reports its mouse events to the form and
// shows no context menu, which leaves the right button free for adding pictures.
class CWView : public QGraphicsWebView
{
    Q_OBJECT
public:
    explicit CWView(QGraphicsItem* parent = nullptr);

    double zoomBase = 1.0;

signals:
    void mouseDoubleClickEventSignal(QGraphicsSceneMouseEvent* event);
    void mousePressEventSignal(QGraphicsSceneMouseEvent* event);
    void mouseReleaseEventSignal(QGraphicsSceneMouseEvent* event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
};
