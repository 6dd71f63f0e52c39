#pragma once

#include "datafile.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QVector>

class CAppSettings;
class CREPage;
class CREPageItem;
class CTranslate;
class QDataStream;
class CStyle;
struct CDrawMode;

// A report document: page sequences of pages, the blocks that pages place by reference, and
// the style and drawing mode used to show them. It is also the editing canvas of the designer;
// windows that only print or render cards build it without showing it.
//
// The cards view uses it without showing it: it reads the chosen card design with load() from
// the design's bytes (a QDataStream over the QByteArray), or builds the default card itself, and
// draws each card tile with renderCard(), passing the item, the view's scale, whether matches of
// the search condition are marked and that condition; the item's thumbnails come from the
// collection's image store, as in the card designers' previews. renderCard() runs
// the same layout over records as printing (CReportWalk), so a card shows what a printed page
// of that one record shows; CREPage::needsRecord() tells which pages take the item.
//
// As a canvas it shows the current page at the zoom (pixels per page unit), centred in the
// viewport when it fits and scrolled otherwise, with the handles of the selected frame. A press
// selects the topmost frame under the pointer; dragging its handles moves, scales, reshapes or
// rotates it, dragging its body moves the frame (or pans the content of a frame the user made
// by hand). Delete and Backspace delete the selection after a question.
//
// Placing items from code (the cards view's default card, the quick cards creator, the wizards)
// works the same on a document that is never shown:
// - calcDocViewTranslate() is the pixel offset of the page's origin in the viewport and
//   calcDocViewTransform() maps page units to viewport pixels (offset + zoom x p). A viewport
//   that was never shown keeps the size Qt gives a hidden window (638 x 478 pixels without a
//   parent): a page larger than that sits at the margin, a smaller one is centred. Compute
//   points from the offset read after the page size and zoom are final.
// - addDataItem, addTextItem, addImageItem and addBlockItem take such a viewport point, map it
//   back with the inverse of the same transform and put the new frame's top-left there, moved
//   in so that the frame ends at least one unit before the page's right and bottom edges and
//   does not start before its left and top ones. They act on the current page (every document
//   has one outside load), append the frame on top, leave the selection alone and return the
//   content item, which the caller then fills in. addDataItem may be given another page or a
//   block to receive the frame: the point is still mapped through the current page's view, the
//   frame is kept inside the receiving page.
// - deleteItems() is the one way frames leave a page for good: whatever takes items off a page
//   and destroys them (the delete command, deleting a block's references, deleting a page, which
//   hands over all its frames first) calls it, so that no handle fade or gesture keeps a
//   pointer to a destroyed item. It asks nothing; deleteSelectedItems() asks first.
class CReportPE : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // One page sequence; owns its pages.
    struct SPReport {
        QVector<CREPage*> pages;
    };

    // One running fade of a frame's handles; counter counts the frames left down to 0.
    struct STrackerAnim {
        int counter = 0;
        int steps = 0;
        bool appearing = false;
        CREPageItem* item = nullptr; // not owned
    };
    struct SAnimStruct {
        QList<STrackerAnim> anims;
    };

    enum GestureMode { GestureIdle, GesturePan, GestureMove, GestureRotate, GestureScale, GestureReshape };

    CReportPE(CDataFile* collection, CAppSettings* settings, QWidget* parent = nullptr);
    ~CReportPE() override;

    // One sequence with one page named "Untitled", and the default editing settings.
    void newReport();
    // Leaves the document without pages, blocks or current page; only called right before the
    // document is filled again.
    void clear();

    // The report file: magic, version, header, then blocks and page sequences. save returns 0,
    // or -1 when the document has no page to write or the stream failed. load returns 0; -1 for
    // data that is not a report or is of a newer version, -2 for damaged or truncated data; both
    // failures leave a new empty report. Both pin the stream to the Qt 4.8 layout themselves.
    int save(QDataStream& s);
    int load(QDataStream& s);
    // The name and preview image of a report file or card design, for the managers' lists;
    // a missing preview becomes "noimage.png". Returns 0; -3 for a report of a newer version,
    // -1 for other data that does not read as a report.
    static int readHeader(QDataStream& s, QString& name, QImage& preview, CAppSettings* settings);

    // The picture of one card: the document filled with the item at itemIndex, at the size of
    // the current page / 1.334 x scale. Returns a 10 x 10 white image for an item index outside
    // the collection or a document without pages. Without recordImages the thumbnail strips show
    // the item's thumbnails from the collection's image store.
    QImage renderCard(int itemIndex, double scale = 1.0, bool highlight = false,
                      CDataFile::sFormulaElement* condition = nullptr, QList<QImage*> recordImages = {});

    // A key for a new block, unique within this document; block references carry it.
    QString newBlockKey();

    // View placement, see the class comment. Without a current page the page counts as empty.
    QPointF calcDocViewTranslate() const;
    QTransform calcDocViewTransform() const;
    // p rounded to the grid steps when snap is 1, else p.
    QPointF snapPoint(QPointF p, int snap) const;
    // Recomputes the scroll ranges, hands the doubled grid step to the drawing mode (the grid
    // shows every second snapping step) and repaints; call it after changing the current page,
    // its size, the zoom or the grid.
    virtual void updateView();

    // New items at a viewport point; the frame is marked as made by the editor (its body moves
    // it). addImageItem reduces a picture whose longer side exceeds 1024 pixels and writes the
    // reduced picture back into image, then fits the item into a quarter of the page; it and
    // addBlockItem return null for a null picture or block and add nothing.
    CREPageItem* addDataItem(QString title, QPoint point, QSize size, CREPage* target = nullptr);
    CREPageItem* addTextItem(QString text, QPoint point);
    CREPageItem* addImageItem(QImage& image, QPoint point);
    // Pictures larger than this on their longer side are reduced before they are stored; a file
    // the person picks is read straight at it.
    static constexpr int maxPictureSide = 1024;
    CREPageItem* addBlockItem(CREPage* block, QPoint point);
    // An empty block or page appended to the block list or to the first sequence; the current
    // page stays and nothing is repainted.
    CREPage* addBlock(QSizeF size, QString name);
    CREPage* addPage(QSizeF size, QString name);
    // Asks "Are You sure?" and deletes the selected frames of the current page on Yes. Nothing
    // is asked when nothing is selected.
    void deleteSelectedItems();
    // Takes the listed frames off the page and destroys them with their contents, forgets their
    // handle fades (and the item a gesture works on), and renumbers the page's remaining block
    // references 0, 1, 2 ... in their old order. Frames not on the page are left alone. Neither
    // emits nor repaints.
    void deleteItems(CREPage* page, const QList<CREPageItem*>& frames);

    GestureMode gestureMode() const { return m_gesture; }
    const SAnimStruct& trackerAnimations() const { return m_anims; }

    static constexpr int fileVersion = 262;

    CDataFile* collection = nullptr; // not owned
    CAppSettings* settings = nullptr; // not owned
    CTranslate* translator = nullptr; // not owned
    QString reportName;
    QString fileName;
    CStyle* style = nullptr;     // owned
    CDrawMode* drawMode = nullptr; // owned; its boundaries flag is the document's
    int gridOn = 1;
    int snapOn = 1;
    double gridStepX = 10.0;
    double gridStepY = 10.0;
    double margin = 10.0;
    double zoom = 0.6;
    CREPage* currentPage = nullptr;
    QVector<SPReport*> sequences; // owned
    QVector<CREPage*> blocks;     // owned

public slots:
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomNormal();
    void OnGrid();
    void OnSnap();
    void OnBoundaries();
    void moveToFrontSelItems();
    void moveToBackSelItems();

signals:
    // The selection of the current page may have changed.
    void selectionChanged();
    // A row of an item tree was dropped at this viewport point.
    void itemDropped(QPoint point);

protected:
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // A null event only tells the followers that the selection may have changed.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    int loadBody(QDataStream& s, int version);
    QString translated(const char* text) const;

    void updateScrollRanges();
    void paintDesk(QPainter& painter, const QRect& page);
    void paintHandles(QPainter& painter);
    void addFade(CREPageItem* item, bool appearing);
    bool hasFade(const CREPageItem* item) const;
    // Hover and gestures; e null repeats the last pointer point. finish ends the gesture there.
    void mouseProcessEvent(QMouseEvent* e, bool finish);
    void resizeGesture(QPointF q);
    void recordGestureStart(QPointF p, bool withShape);
    CREPageItem* newFrame(int kind, double w, double h, QPoint point, CREPage* target = nullptr);
    void renumberBlockReferences(CREPage* page);
    void restackSelected(bool toFront);

    qint64 m_blockKeys = 0;
    QImage m_cardImage; // reused by renderCard while the card size stays

    // Editing state of the canvas.
    CREPageItem* m_active = nullptr; // the frame the handles and the gesture belong to
    GestureMode m_gesture = GestureIdle;
    int m_handle = 0;
    QPointF m_pressPoint;
    QTransform m_startTransform;
    double m_startRotation = 0;
    QPainterPath m_startShape;
    QRectF m_startRect;
    QPointF m_lastPoint;
    SAnimStruct m_anims;
    QTimer m_animTimer;
};
