#pragma once

#include "datafile.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

class CAppSettings;
class CREPage;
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
// the search condition are marked, that condition and the item's thumbnails. renderCard() runs
// the same layout over records as printing (CReportWalk), so a card shows what a printed page
// of that one record shows; CREPage::needsRecord() tells which pages take the item.
class CReportPE : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // One page sequence; owns its pages.
    struct SPReport {
        QVector<CREPage*> pages;
    };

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
    // a missing preview becomes "noimage.png". Returns 0, or -1 when the data is not a report
    // of a version this program reads.
    static int readHeader(QDataStream& s, QString& name, QImage& preview, CAppSettings* settings);

    // The picture of one card: the document filled with the item at itemIndex, at the size of
    // the current page / 1.334 x scale. Returns a 10 x 10 white image for an item index outside
    // the collection or a document without pages.
    QImage renderCard(int itemIndex, double scale = 1.0, bool highlight = false,
                      CDataFile::sFormulaElement* condition = nullptr, QList<QImage*> recordImages = {});

    // A key for a new block, unique within this document; block references carry it.
    QString newBlockKey();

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

protected:
    // Recomputes the scroll ranges and repaints after the document changed.
    virtual void updateView();

private:
    int loadBody(QDataStream& s, int version);

    qint64 m_blockKeys = 0;
    QImage m_cardImage; // reused by renderCard while the card size stays
};
