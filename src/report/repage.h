#pragma once

#include "datafile.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class CAppSettings;
class CREPageItem;
class CStyle;
class QDataStream;
class QPainter;
struct CDrawMode;

// One page of a report, or one block: a page-shaped layout that block references place on
// pages and that is filled once per record. Sizes are in page units of 0.25 mm.
class CREPage
{
public:
    CREPage(CStyle* style, CDataFile* collection);
    ~CREPage();
    CREPage(const CREPage&) = delete;
    CREPage& operator=(const CREPage&) = delete;

    void setPageSize(QSizeF size);
    // Shifts an item so that its bounding rectangle lies inside the page.
    void moveToPage(CREPageItem* item);
    void getSelected(QList<CREPageItem*>& list, bool all);
    // The frames under the point, topmost first; true when there is any.
    bool getObjectsList(QPointF point, QList<CREPageItem*>& list);
    bool getObjectsList(double x, double y, QList<CREPageItem*>& list);
    void unselectAll();
    // The current record's images, copied; image strips show them.
    void setThumbImg(QList<QImage*> images);
    void clearThumbImg();
    // True when some frame shows record content (field value, record image or barcode), so that
    // an output of this page or block takes a record of its own.
    bool needsRecord() const;

    // Fills the contents of the frames with the values of the record at recordIndex, with
    // pageNumber for "#pagenumber" labels; both are set by the caller first.
    void prefillData();
    // Draws the page in page coordinates; white paints the page rectangle white first.
    void draw(QPainter* painter, CDrawMode* mode, CStyle* style, bool white);
    // Draws the page fitted and centred into rect of the painter's device coordinates.
    void draw(QPainter* painter, QRectF rect, CDrawMode* mode, CStyle* style, bool white);
    // The handles of the listed frames, in list order.
    void drawTrackers(QPainter* painter, CDrawMode* mode, CStyle* style, QList<CREPageItem*>& items);
    // Renews the preview of at most 256 x 256 pixels; frame adds a black outline.
    void generateThumbnail(bool frame);

    // One page record of the report file; load returns false on damaged data (the stream is
    // then marked). pixelBudget, when given, bounds the pixels of the pictures decoded.
    void save(QDataStream& s) const;
    bool load(QDataStream& s, int version, qint64* pixelBudget = nullptr);

    // "noimage.png" of the settings' images folder, read once and shared by every page.
    static QImage noImage(CAppSettings* settings);

    CDataFile* collection = nullptr; // not owned
    QVector<CREPageItem*> items;     // frames in drawing order, owned
    QImage* thumbnail = nullptr;     // owned
    CDataFile::sFormulaElement* highlightElement = nullptr;
    double width = 840.0;
    double height = 1188.0;
    QString name;
    int repeatCount = 0; // 0: until the records run out; negative: never output
    int reserved = 0;
    QColor bgColor = QColor(255, 255, 255, 255);
    QImage bgImage;
    qint8 bgMode = -1; // -1 none, 0 colour, 1 image at natural size, 2 image stretched
    double renderFactor = 1.0;
    bool highlightOn = false;
    int recordIndex = -1;
    int pageNumber = 0;
    QList<QImage> defaultImages;
    QList<QImage> recordImages;
    CStyle* style = nullptr; // not owned
    // Blocks only: the key block references carry in their field id; unique per document.
    QString blockKey;
};
