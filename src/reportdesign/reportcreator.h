#pragma once

#include "hostdialog.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CILItem;
class CPropertiesWidget;
class CPWItem;
class CREPage;
class CREPageItem;
class CReportPE;
class CReportPEPages;
class CTranslate;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

// The three panes of the designer's splitter. They only tell the designer that they changed
// size, so that it can lay out what they hold.
class CReportCreatorPane : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Page and block panel.
class CReportCreatorW1 : public CReportCreatorPane
{
    Q_OBJECT
public:
    using CReportCreatorPane::CReportCreatorPane;
};

// Tool buttons, canvas, Save and Close.
class CReportCreatorW2 : public CReportCreatorPane
{
    Q_OBJECT
public:
    using CReportCreatorPane::CReportCreatorPane;
};

// Element tree and property grid.
class CReportCreatorW3 : public CReportCreatorPane
{
    Q_OBJECT
public:
    using CReportCreatorPane::CReportCreatorPane;
};

// The report and card designer: the page and block panel (reports only), the canvas with its
// tool buttons, Save and Close, and on the right the tree of elements the user drags onto the
// canvas above the property grid.
//
// Mode 0 edits a report file in the collection's report folder, mode 1 a card design kept in the
// collection. Callers build the host window, load or prepare the canvas's document, call init()
// and run the host. Windows that only need a document to draw (printing, card previews, the
// cards view) build the host and never show it.
class CReportCreator : public QWidget
{
    Q_OBJECT
public:
    enum Mode { ReportMode = 0, CardMode = 1 };

    // Element identifiers carried by the tree rows (Qt::UserRole); fields are their position + 1.
    enum Element {
        ElementPageNumber = 1000,
        ElementDate = 1001,
        ElementDbName = 1002,
        ElementText = 2000,
        ElementImage = 2001,
        ElementBarcode = 2002
    };

    CReportCreator(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode);
    ~CReportCreator() override;

    // After the caller has loaded or prepared the document.
    void init();
    // True before the first save, and after it when the document no longer gives the bytes that
    // were saved. Comparing the bytes sees every kind of edit (grid, canvas gestures, pages,
    // blocks, properties) without each having to report itself, and an edit undone by hand
    // counts as none.
    bool editedSinceSave();
    void updatePagesList();
    void updateStates();
    // Copy the order of the tiles into the document: the first page sequence, the block list.
    void setPageOrderFromPagesList();
    void setBlockOrderFromBlocksList();
    // Applies the "Field" row at position row of the grid to a content item; *changed becomes
    // true when the item's field id changed.
    void itemConverter(CREPageItem* item, CPropertiesWidget* grid, int row, bool* changed);

    int mode;
    QColor backgroundColor = QColor(255, 255, 255, 255);
    QImage backgroundImage;
    quint8 backgroundMode = 255;
    int cardIndex = -1;
    // -1 until the first successful save, then 0. Callers read it after the window has closed to
    // learn whether anything was stored; whether there are edits since is editedSinceSave().
    int unsaved = -1;
    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;

    QPushButton* saveButton;
    QPushButton* closeButton;
    QPushButton* zoomNormalButton;
    QPushButton* zoomInButton;
    QPushButton* zoomOutButton;
    QPushButton* gridButton;
    QPushButton* snapButton;
    QPushButton* boundariesButton;
    QPushButton* propertiesButton;
    QPushButton* deleteButton;
    QPushButton* frontButton;
    QPushButton* backButton;
    QSplitter* splitter;
    CReportCreatorW1* w1;
    CReportCreatorW2* w2;
    CReportCreatorW3* w3;
    QTreeWidget* elementTree;
    QLabel* fieldsLabel;
    QLabel* propertiesLabel;
    CReportPE* canvas;
    CPropertiesWidget* propertiesGrid;
    CReportPEPages* pagesPanel;
    // The content item the grid's rows were made for, and the one they are written back to; null
    // while the grid is empty.
    CREPageItem* propertiesItem = nullptr;

    QList<QTreeWidgetItem*> draggableElements;
    QStringList barcodeFields;
    QStringList valueFields;
    // The document as the last successful save wrote it.
    QByteArray savedBytes;
    bool captionOption = false;
    bool styled = false;

public slots:
    void OnOk();
    void OnCancel();
    void OnProperties();
    void slotOnBackground();
    void OnDelete();
    void OnAddField(QPoint point);
    void OnUpdateWidgetGeometry();
    // The property grid follows the canvas's selection and writes its rows back into the item.
    void OnPageSelectionChanged();
    void OnPropertyChanged();
    // The page and block panel.
    void OnPageSelected(CILItem* tile);
    void OnAddPage();
    void OnDelPage();
    void OnPageProp();
    void OnAddBlock();
    void OnDelBlock();
    void OnBlockProp();
    void OnListDrop();
    void OnBlockDrop();
    void OnBlockItemDropped(CILItem* tile, QPoint globalPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void applyStyles();
    QPushButton* makeToolButton(int x, const char* icon, const QString& toolTip);
    void fillElementTree();
    // The document in the report file format; false when it cannot be written.
    bool documentBytes(QByteArray& bytes);
    // Saves as the Save button does. False leaves the report file or card design, the unsaved
    // flag and the saved bytes as they were; the user has been told.
    bool saveDocument();
    bool saveReportFile(const QByteArray& bytes);
    void closeHost();

    // Pages and blocks.
    void connectPagesPanel();
    QVector<CREPage*>* firstPages() const;
    // Makes page the edited one with nothing selected on it; the page left gets a fresh thumbnail
    // first, and when it is a block every reference to it shows that thumbnail.
    void switchCurrentPage(CREPage* page);
    // Whether a page or block of the document still holds the content item.
    bool documentHolds(const CREPageItem* content) const;
    // Every block reference of the document's pages that names block.
    QList<CREPageItem*> blockReferences(const CREPage* block) const;
    bool askDelete();
    // Takes every frame off page through the canvas, which forgets any it still points at, and
    // destroys the page.
    void destroyPage(CREPage* page);

    // Property rows.
    QVector<CPWItem*> propertyRows(CREPageItem* item);
    void writeProperties(CREPageItem* item, const QVector<CPWItem*>& rows);
    void moveBlockOrder(CREPageItem* item, int place);
    QString fieldTitle(const QString& fieldId);
};

// The designer's window; it owns the designer and with it the document being edited.
class CReportCreatorWin : public CHostDialog
{
    Q_OBJECT
public:
    CReportCreatorWin(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode);

    CReportCreator* dlg = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
