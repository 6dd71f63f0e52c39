#pragma once

#include "datafile.h"
#include "hostdialog.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CTEPage;
class CTEPageItem;
class CTranslate;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QListWidgetItem;
class QPushButton;

// The structure editor: the fields and entry pages of the open collection, edited on a working
// copy and placed on a gridded page canvas. The collection is not touched until "Ok" applies the
// working copy; then every item follows: new fields get their default value, removed fields lose
// theirs, and a field that changed its type has its values converted through a text form.
//
// Fields are matched by text ID only, never by position, so a field deleted and added again with
// the same ID in one run keeps its values.
class CTmplEditor : public QWidget
{
    Q_OBJECT
public:
    CTmplEditor(CDataFile* collection, CAppSettings* settings, QWidget* parent);
    ~CTmplEditor() override;

    QMenu* contextMenu = nullptr;
    QAction* deleteAction = nullptr;
    QAction* editAction = nullptr;
    QAction* copyAction = nullptr;
    QMenu* movePageMenu = nullptr;
    QList<QAction*> pageActions;
    QActionGroup* pageActionGroup = nullptr;
    // -1 until an apply ran, then 0; the caller reads it after the dialog ends.
    int result = -1;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    CDataFile* collection;
    CAppSettings* settings;
    CTranslate* translator;
    QComboBox* pageCombo = nullptr;
    QListWidget* fieldList = nullptr;
    CTEPage* canvas = nullptr;
    QPushButton* addPageButton = nullptr;
    QPushButton* delPageButton = nullptr;
    QPushButton* editPageButton = nullptr;
    QPushButton* addFieldButton = nullptr;
    QPushButton* delFieldButton = nullptr;
    QPushButton* editFieldButton = nullptr;
    QLabel* fieldsLabel = nullptr;
    QLabel* pagesLabel = nullptr;
    // The entry types a field may take, in the order the field dialog offers them.
    QList<int> typeList;
    // Text IDs of fields that may not be deleted.
    QList<QString> protectedIds;
    // Indexes into items of the boxes being dragged.
    QList<int> dragItems;
    // The page whose boxes are on the canvas; -1 forces the next page view to rebuild.
    int shownPage = -1;
    // Where the last press inside the canvas happened, in editor coordinates; (0, 0) otherwise.
    QPoint pressPoint;
    // The last press anywhere on the editor.
    int pressX = 0;
    int pressY = 0;
    // The shown page's boxes: for each of its fields the title box, then the editor box.
    QVector<CTEPageItem*> items;
    QVector<CDataFile::sdtype> workFields;
    QVector<CDataFile::sentryform> workPages;
    // Icons a page dialog offers for a page.
    QVector<CDataFile::sentryform> pageIcons;

    // Size of the editor and of its window; the window cannot be resized.
    static constexpr int editorWidth = 850;
    static constexpr int editorHeight = 595;
    static constexpr int canvasWidth = 657;
    static constexpr int canvasHeight = 530;
    static constexpr int maxPages = 10;

    // Packed cell values: the low byte is the column (or width) in 8-pixel cells, the next byte
    // the row (or height). Edges off the grid are truncated to the cell they lie in.
    static int packCells(int x, int y);
    static QPoint unpackCells(int value);

    void init();
    void updatePagesList();
    void updateFields();
    // Writes the place and size of every box on the canvas into its working field.
    void applyItems();
    // Enables the page and field buttons for the present pages, field list and current row.
    void updateStates();

    // Shows page `page` (0-based; negative: the combo's current page) on the canvas.
    void setPageData(int page);
    // Box indexes of all selected boxes, ascending.
    QList<int> getSelected() const;
    // Selects box `index` alone (none for a negative index).
    void selItem(int index, bool updateList);
    // Brings the field list's current row to the field of the first selected box.
    void updateFieldsSel();
    void startDrag();
    // Moves the dragged boxes by the pointer's offset `offset`, kept inside the canvas and put on
    // the grid.
    void moveDraggedItems(const QPoint& offset);

    // Hit tests in canvas coordinates; a point on a box's left or top border is outside it.
    bool isOnItem(int x, int y, int index) const;
    int isOnItem(int x, int y) const;
    int isOnItems(int x, int y, const QList<int>& indexes) const;
    static bool rectIntersects(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);
    // The first free area of 16 x 5 cells among the boxes on the canvas, scanning rows top to
    // bottom: the title position (column, row) in cells; (0, 0) when none is free.
    QPoint findFreeSpot() const;

public slots:
    void OnOk();
    void OnCancel();
    void OnPageChanged(int index);
    void OnFieldChanged();
    void OnFieldDoubleClicked(QListWidgetItem* item);
    void OnLoadPagesMenuList();
    void OnAddPage();
    void OnEditPage();
    void OnDelPage();
    void OnAddField();
    void OnCopyField();
    void OnEditField();
    void OnDelField();
    void OnMoveSelectedTopage();
    void OnApplyField();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPushButton* makeButton(const QString& text, int w, int h);
    CTEPageItem* makeBox(const CDataFile::sdtype& field, bool title);
    // The topmost box under a point of the canvas, or -1.
    int topmostAt(const QPoint& canvasPoint) const;
    // Sets the field list's current row without letting OnFieldChanged answer it.
    void setListRowQuietly(int row);
    // The working field of the list's current row, or -1.
    int currentWorkField() const;
    // Text IDs of the selected boxes, each once.
    QStringList selectedIds() const;
    // After a command changed the working copy: the shown page, the field list and the buttons
    // are rebuilt from it, with nothing selected.
    void refreshAfterChange();
    // Runs the field dialog on `field`; true when it ended with "Ok", and then `field` holds its
    // answer. `newId` lets the user choose a text ID, unique among the working fields.
    bool runFieldDialog(CDataFile::sdtype& field, const QList<int>& types, bool newId);
    // For the question before fields go (their text IDs): a line naming the Formula fields that
    // stay and read one of them, or "" when none does.
    QString formulasReadingLine(const QStringList& goingIds);
    // A line of a question: the heading and the names after it, on a line of its own; "" when no
    // name is given.
    QString questionLine(const char* heading, const QStringList& names) const;
    // Appends a field made by "+" or "Copy" and shows the page with its two boxes selected.
    void finishNewField(bool accepted, CDataFile::sdtype field);
    void closeHost();
    // The apply steps of OnOk, once the user has confirmed.
    void applyFields();
    void removeDroppedFields();
};

// The window of the structure editor; only its buttons and its close button end it.
class CTmplEditorWin : public CHostDialog
{
    Q_OBJECT
public:
    CTmplEditorWin(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CTmplEditor* editor;
};
