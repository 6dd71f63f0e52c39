#pragma once

#include "datafile.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

class CREPage;
class CStyle;
class CTranslate;
class QDataStream;
class QPainter;
struct CDrawMode;

// The hit areas of a selected frame's handles in page units: corners 0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right; side middles 4 left, 5 right, 6 bottom; 7 the move band along
// the top; 8 the rotate handle beside the bottom-right corner; 9 and 10 the content icons (empty
// rectangles when the frame shows none). Handles keep their size in pixels at every zoom.
struct STracker {
    static constexpr int count = 11;
    QRectF r[count];
};

// One element of a report page. Every element on a page is a frame (kind 1) that owns one
// content item of kinds 2..10; frame and content are the same class, a frame using the geometry
// fields and a content item the content fields.
class CREPageItem
{
public:
    enum Kind : int {
        KIND_NONE = 0,
        KIND_FRAME = 1,
        KIND_PICTURE = 2,
        KIND_TEXT = 3,
        KIND_SHAPE = 4,
        KIND_FIELD = 5,
        KIND_LABEL = 6,
        KIND_RECORD_IMAGE = 7,
        KIND_BLOCK = 8,
        KIND_STRIP = 9,
        KIND_BARCODE = 10
    };

    explicit CREPageItem(CDataFile* collection);
    // The font a new item starts with.
    static QFont defaultFont() { return QFont(QStringLiteral("Times"), 16); }
    ~CREPageItem();
    CREPageItem(const CREPageItem&) = delete;
    CREPageItem& operator=(const CREPageItem&) = delete;

    // Geometry. Distances and rectangles are in page units (0.25 mm).
    void resTransformation();
    void rotate(double angle, bool accumulate);
    void move(double dx, double dy);
    void fitToRect(QRectF rect, bool quarterTurns);
    QRectF fitToPageR(QRectF rect, QSizeF page, int handle, double ratio) const;
    QRectF fitToPageP(QRectF rect, QSizeF page) const;
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    QRectF getBoundRect() const;
    void setBoundSize(QSizeF size);
    QSizeF getBoundSize();
    QRectF getShapeBoundRect() const;
    void setShape(QPainterPath path);

    // Draws a frame and its content in the painter's current coordinates. element is the search
    // condition whose values field values mark when highlight is on (null: the active filter's).
    void draw(QPainter* painter, CDrawMode* mode, CStyle* style, CDataFile::sFormulaElement* element, bool highlight);

    // The handles of a frame whose transformed shape has the bounding rectangle r, for the
    // view transform view (page units to pixels).
    void genTrackers(STracker* out, QRectF r, QTransform view, CStyle* style) const;
    // Draws the handles in pixels of the painter's device, under the painter's current view
    // transform; boundsOnly draws only the outline, and only when mode shows boundaries.
    void drawTracker(QPainter* painter, CDrawMode* mode, CStyle* style, bool boundsOnly) const;

    // One element record of the report file; load returns false on damaged data.
    void save(QDataStream& s) const;
    bool load(QDataStream& s, int version, qint64* pixelBudget = nullptr);

    // Images of barcode items; they depend on the arguments alone. A null image means nothing
    // to draw (empty text, unknown type, text too long for a QR Code).
    static QImage drawBarcode(QString text, int type, QColor colour);
    static QImage getQrCode(QString text, QColor colour);

    CDataFile* collection = nullptr;   // not owned
    CTranslate* translator = nullptr;  // not owned
    double renderFactor = 1.0;
    int type = KIND_NONE;
    bool fixedText = false; // label showing a field title or a variable
    bool ownText = false;   // shows its own text ("#text" labels, barcodes)
    QString reservedText;
    QString fieldId; // field text ID or variable; block references: the block's identity key
    QTransform transform;
    double rotation = 0; // degrees, kept in 0..360
    QSizeF boundSize = QSizeF(0, 0);
    bool selected = false;
    QImage* blockThumb = nullptr; // not owned
    CREPage* block = nullptr;     // not owned
    QPainterPath shape;
    QColor color = QColor(0, 0, 0, 255);
    int recordImageId = -1;
    QSizeF reservedSize = QSizeF(0, 0);
    QImage image;
    int stripRecordIndex = -1;
    int stripPageNumber = 0;
    QList<QImage>* stripImages = nullptr; // not owned
    int blockOrder = 0;
    bool reservedFlag = true;
    bool fixedFrame = false;
    QString text;
    QFont font = defaultFont();
    int alignment = 1;
    int outlinePenStyle = 1;
    double outlineWidth = 1.0;
    QColor outlineColor = QColor(0, 0, 0, 255);
    // Record images: which image of the record. Block references: the block's index while the
    // document is written; during output 0 draws and -1 means no record was left for it.
    int imageNumber = 0;
    int frameStyle = 0;
    QColor frameColor = QColor(0, 0, 0, 255);
    int barcodeType = 0;
    int fitMode = 1;
    int stripImageNumber = 0;
    CREPageItem* child = nullptr;  // frame: its content, owned
    CREPageItem* parent = nullptr; // content: its frame
};
