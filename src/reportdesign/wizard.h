#pragma once

#include "hostdialog.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CFieldTile;
class CFieldTileList;
class CREPage;
class CREPageItem;
class CReportPE;
class CTranslate;
class CWCLContainer;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// Turns a few choices into a new report file in the collection's report folder: a checklist (one
// row per item, the chosen fields side by side, rows in columns) or a sheet of cards (one card
// per item, the item's images beside or above the chosen fields, cards in columns and rows).
// The user orders the fields by dragging tiles from "Available fields" into "Field order".
//
// Use: build a CWizardContentListWin in the mode, run it; when the content's `result` is 0 the
// report is at `reportPath`. Everything is laid out on a grid of 7.5 page units, as points of the
// generated document's viewport that the item commands map back to the page.
class CWizardContentList : public QWidget
{
    Q_OBJECT
public:
    enum Mode { Checklist = 0, Cards = 1 };
    enum Title { TitleHide = 0, TitleTop = 1, TitleBottom = 2 };

    CWizardContentList(CDataFile* collection, CAppSettings* settings, int mode, QWidget* parent);

    void loadField();
    void initStyle();

    // The highlight of the tile last clicked; it is only a highlight, nothing acts on it.
    void clearSel();
    void checkCurItem();
    void updateFields() {}

    // One field in page (the document's page or its block) at a viewport point of doc; returns the
    // content item, or null when fieldIndex is not a field.
    CREPageItem* OnAddField(QPoint viewPoint, int fieldIndex, CREPage* page, CReportPE* doc, QSize size,
                            int imageNumber);
    CREPageItem* addFieldGrid(int column, int row, int fieldIndex, CREPage* page, CReportPE* doc, QSize size,
                              int imageNumber);

    // Lays the report out into doc, a new document, from the dialog's choices.
    void generate(CReportPE* doc);
    // The height of a checklist's row: the line height's cells, and at least a line of the
    // fields' font.
    int rowHeight() const;
    // Rows of a checklist page; the header's "Bottom" line follows them in both modes.
    int rowsPerPage() const;

    int mode;
    QList<CWCLContainer*> lists; // [0] "Field order", [1] "Available fields"
    CFieldTile* selectedTile = nullptr;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* collection;
    int result = -1; // 0 after an Ok that wrote the report
    QString reportPath;
    int imageField = 0;
    int gridStepX = 10;
    int gridStepY = 10;
    double cellX = 7.5;
    double cellY = 7.5;
    double pageWidth = 863.6; // page units: US Letter
    double pageHeight = 1117.6;
    QString reportName;
    // The highest report number tried before the save gives up.
    int lastReportNumber = 999999;

    QPushButton* okButton;
    QPushButton* cancelButton;
    QComboBox* titleCombo;
    QSpinBox* columnsSpin;
    QSpinBox* rowsSpin = nullptr; // cards only
    QSpinBox* lineHeightSpin;
    QComboBox* layoutCombo;
    QSpinBox* imagesSpin;
    QCheckBox* dateCheck;
    QCheckBox* pageNumbersCheck;
    QPushButton* pageSettingsButton;

public slots:
    void OnOk();
    void OnExit();
    void OnItemSelected(void* tile);
    void slotOnListSetting();
    void slotOnTitle(int index);

signals:
    void signalPress();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One tile of the order as generation sees it.
    struct SOrderEntry {
        int fieldIndex;
        int fieldType;
    };

    QList<CFieldTileList*> tileLists() const;
    void generateChecklist(CReportPE* doc, const QList<SOrderEntry>& order, int x0, int y0);
    void generateCards(CReportPE* doc, QList<SOrderEntry> order, int x0, int y0);
    void addHeader(CReportPE* doc, int left, int y0);
    bool saveReport(CReportPE* doc);
};

// The wizard's window; Escape, Return and Enter never end it.
class CWizardContentListWin : public CHostDialog
{
    Q_OBJECT
public:
    CWizardContentListWin(CDataFile* collection, CAppSettings* settings, int mode, QWidget* parent);

    CWizardContentList* dlg;
};
