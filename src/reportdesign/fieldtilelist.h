#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class CAppSettings;
class QDrag;
class QMimeData;
class QPixmap;

// Field tiles that the user drags between lists to choose and order collection fields. The
// behaviour is written once here; the checklist wizard (CWCL*) and the quick cards creator (CTS*)
// each get a family of their own, and a list takes drops only from a list of its own family.

enum class FieldTileFamily { Wizard, QuickCards };

class CAppStyle;

// Puts a list of tiles at rect of its dialog over the style's frame picture: a label of rect's
// size below the dialog's other children, the list one pixel inside it on every side.
void placeOverListFrame(QWidget* list, const QRect& rect, const CAppStyle* style);

// One field tile. A permanent tile belongs to an "Available fields" list: a drag copies it, and
// once it has reached its place it never moves again.
class CFieldTile : public QWidget
{
    Q_OBJECT
public:
    CFieldTile(CAppSettings* settings, QWidget* parent);

    // Sets the target; the first placement puts the tile there at once and starts its timer.
    void setPos(int x, int y);
    // One animation step; the tile's timer runs it every 30 ms.
    void step();
    void drawItem(QPainter* painter, bool withBackground);
    // The drag image: the tile picture with the text on it.
    void drawItem(QPixmap* pixmap);

    QString text;
    bool selected = false;
    bool permanent = false;
    int fieldIndex = 0;
    int firstValue = 0;
    int secondValue = 1;
    int fieldType = 0;
    int timer = -1;
    bool settled = false;
    CAppSettings* settings;
    int targetX = 0;
    int targetY = 0;

signals:
    void itemSel(void* tile);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
};

// A column of field tiles. An order list keeps what is dropped on it; a consuming list (keepsDrops
// false) takes a drop and discards it again, so it never changes and its tiles come back.
class CFieldTileList : public QWidget
{
    Q_OBJECT
public:
    static const QString mimeType;

    void updateContainer();
    // A tile of the list's family appended below the others, carrying the values 0 and 1, as the
    // owning dialogs fill their lists; call updateContainer() once the list is filled.
    CFieldTile* addTile(int fieldIndex, const QString& text, int fieldType, bool permanent);
    void calcItemPos(CFieldTile* tile, int row);
    // The drop place marker on its own: a null entry at the row under (x, y) when that point lies
    // inside the list.
    void prepareItemPlace(int x, int y);
    // Drags the tile under the last press, if any.
    void startDrag();

    // The pieces of a drag, apart from QDrag::exec, so that they can run without a window system.
    // takeForDrag takes the tile under pos out of the list (hiding it unless permanent) and gives
    // its row; finishDrag puts it back or deletes it by the action the drag ended with.
    CFieldTile* takeForDrag(QPoint pos, int* row);
    void finishDrag(CFieldTile* tile, int row, Qt::DropAction action);
    QMimeData* payload(const CFieldTile* tile) const;
    bool acceptsSource(const QMimeData* data, QObject* source) const;
    // Drag move over the list: opens the gap under pos. False when the data is not a field tile.
    bool dragMoveTo(const QMimeData* data, QPoint pos);
    void dragLeft();
    // A drop at pos; true when accepted. Emits itemSel(nullptr) on acceptance and, in the quick
    // cards family, signalRel() on every drop.
    bool dropAt(const QMimeData* data, QObject* source, QPoint pos);

    // Runs a drag to its end; tests replace it, since QDrag::exec needs a window system.
    static std::function<Qt::DropAction(QDrag*)> runDrag;

    CAppSettings* settings;
    QPoint dragStart;
    QList<CFieldTile*> items;
    int rowPitch = 24;
    QSize tileSize = QSize(150, 22);
    bool keepsDrops;
    const FieldTileFamily family;

signals:
    void itemSel(void* tile);
    void signalRel();

public slots:
    void OnItemSel(void* tile);

protected:
    CFieldTileList(FieldTileFamily family, CAppSettings* settings, bool keepsDrops, QWidget* parent);
    // A tile of the list's own family.
    virtual CFieldTile* newTile() = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void placeGap(QPoint pos);
};

// The scrolling frame around a list; it owns the list and forwards its signalRel() as
// signalPress().
class CFieldTileContainer : public QScrollArea
{
    Q_OBJECT
public:
    CFieldTileList* tileList() const { return list; }
    // placeOverListFrame for this list.
    void placeFramed(const QRect& rect);

signals:
    void signalPress();

protected:
    CFieldTileContainer(CFieldTileList* list, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

    CFieldTileList* list;
};

// The dialogs that own lists keep one highlighted tile, the one last clicked in any of them.
// clearTileSelection takes every highlight away; selectTile then highlights the tile of the lists
// that is the given pointer and returns it (null, with nothing highlighted, for a pointer that
// none of the lists holds).
void clearTileSelection(const QList<CFieldTileList*>& lists);
CFieldTile* selectTile(const QList<CFieldTileList*>& lists, const void* tile);
bool listsHoldTile(const QList<CFieldTileList*>& lists, const CFieldTile* tile);
// The tile lists of a dialog's list containers, in the containers' order.
template <class Container>
QList<CFieldTileList*> tileListsOf(const QList<Container*>& containers)
{
    QList<CFieldTileList*> all;
    for (Container* container : containers)
        all << container->tileList();
    return all;
}

// The checklist and cards wizard's family.
class CWCLItem : public CFieldTile
{
    Q_OBJECT
public:
    CWCLItem(CAppSettings* settings, QWidget* parent);
};

class CWCLContainerWidget : public CFieldTileList
{
    Q_OBJECT
public:
    CWCLContainerWidget(CAppSettings* settings, bool keepsDrops, QWidget* parent);

protected:
    CFieldTile* newTile() override;
};

class CWCLContainer : public CFieldTileContainer
{
    Q_OBJECT
public:
    CWCLContainer(CAppSettings* settings, QWidget* parent, bool keepsDrops);
    CWCLContainerWidget* listWidget() const { return static_cast<CWCLContainerWidget*>(list); }
};

// The quick cards creator's family.
class CTSItem : public CFieldTile
{
    Q_OBJECT
public:
    CTSItem(CAppSettings* settings, QWidget* parent);
};

class CTSContainerWidget : public CFieldTileList
{
    Q_OBJECT
public:
    CTSContainerWidget(CAppSettings* settings, bool keepsDrops, QWidget* parent);

protected:
    CFieldTile* newTile() override;
};

class CTSContainer : public CFieldTileContainer
{
    Q_OBJECT
public:
    CTSContainer(CAppSettings* settings, QWidget* parent, bool keepsDrops);
    CTSContainerWidget* listWidget() const { return static_cast<CTSContainerWidget*>(list); }
};
