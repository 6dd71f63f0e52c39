#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QVector>

class CAppSettings;
class CDataFile;
class CREPage;
class CTranslate;
class CStyle;
struct CDrawMode;

// A report document: page sequences of pages, the blocks that pages place by reference, and
// the style and drawing mode used to show them. It is also the editing canvas of the designer;
// windows that only print or render cards build it without showing it.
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
};
