#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CREPage;
class CTranslate;

// Where the pointer is (global coordinates) and which buttons are down. The tile lists poll this
// instead of waiting for mouse events, so that a drag goes on while the pointer crosses other
// widgets of the designer; tests hand the lists a scripted state.
class CPointerState
{
public:
    virtual ~CPointerState() = default;
    virtual QPoint pos() const;
    virtual Qt::MouseButtons buttons() const;
    // The real pointer.
    static CPointerState* system();
};

// One picture tile of a page or block list. It glides to its target: every 30 ms half of the
// remaining distance, rounded away from zero so that it arrives exactly.
class CILItem : public QWidget
{
    Q_OBJECT
public:
    CILItem(CAppSettings* settings, QWidget* parent);

    // Sets the target; a tile that is not gliding yet is put there at once and starts gliding.
    void setPos(int x, int y);
    // One glide step; the tile's timer runs it every 30 ms.
    void glide();

    QString caption;
    QString countText;
    const QImage* picture = nullptr; // the list's tile picture, not owned
    bool selected = false;
    CREPage* page = nullptr;
    int value = -1;
    void* pData = nullptr;
    int timerId = -1;
    bool dragging = false;
    CAppSettings* settings;
    QPoint target;

signals:
    void startDD(void* tile);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The scrolled surface that holds the tiles.
class CILContainerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CILContainerWidget(QWidget* parent = nullptr);
};

// The scrolling area of a list. Its entries are the tiles in display order; a null entry is the
// gap that shows where a dragged tile would land.
class CILContainer : public QScrollArea
{
    Q_OBJECT
public:
    explicit CILContainer(QWidget* parent);

    void calcItemPos(CILItem* tile, int index);
    // x and y in the list's coordinates; (-1000, -1000) only removes the gap.
    void prepareItemPlace(int x, int y);
    void updateContainer();
    void removeGaps();

    CILContainerWidget* surface;
    QList<CILItem*> items;
    static constexpr int pitch = 64;
    static constexpr int tileWidth = 70;
    static constexpr int tileHeight = 60;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A vertical list of page or block tiles. It does not edit the report: a click reports
// itemSelected, a drag inside reorders the tiles and ends with signalItemDrop(), a drag released
// outside puts the tile back and reports itemDropped with the global pointer position.
class CIconList : public QWidget
{
    Q_OBJECT
public:
    CIconList(CDataFile* file, CAppSettings* settings, QWidget* parent);
    ~CIconList() override;

    CILItem* addItem(QString caption, int value, CREPage* page);
    void clear();
    void clearSel();
    void setCurrentItem(CILItem* tile, bool select);
    void setCurrentItemByPData(void* key, bool select);
    CILItem* getSelectedItem() const;
    void setItemPicture(QImage* picture);
    void updateList();
    void updateFields();
    // The click and drag machine, polled every 30 ms; the ghost of a dragged tile is a child of
    // host (the designer), so it can be carried over the canvas.
    void processItems(QWidget* host);
    // The tiles in display order, gaps left out.
    QList<CILItem*> tiles() const;

    QList<CILContainer*> containers;
    CILItem* currentItem = nullptr;
    CILItem* ghost = nullptr;
    QPoint pressPos;
    bool dragging = false;
    bool pressed = false;
    CILContainer* sourceContainer = nullptr;
    int sourceIndex = -1;
    QImage itemPicture;
    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    CPointerState* pointer;

signals:
    void itemSelected(CILItem* tile);
    void itemDropped(CILItem* tile, QPoint globalPos);
    void signalItemDrop();

public slots:
    void OnStartDD(void* tile);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool holds(CILItem* tile) const;
    CILContainer* containerOf(CILItem* tile) const;
    void startDrag(QWidget* host);
    void moveGhost(QWidget* host, QPoint globalPos);
    void drop(QPoint globalPos);
    void endDrag();
};
