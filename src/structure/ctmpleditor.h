#pragma once

#include "datafile.h"
#include "hostdialog.h"

#include <QList>
#include <QPoint>
#include <QString>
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
    QPoint pressPoint;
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

    // Packed cell values: the low byte is the column (or width) in 8-pixel cells, the next byte
    // the row (or height). Edges off the grid are truncated to the cell they lie in.
    static int packCells(int x, int y);
    static QPoint unpackCells(int value);

    void init();
    void updatePagesList();
    void updateFields();
    // Writes the place and size of every box on the canvas into its working field.
    void applyItems();
    void updateStates();

public slots:
    void OnOk();
    void OnCancel();
    void OnPageChanged(int index);
    void OnLoadPagesMenuList();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* makeButton(const QString& text, int w, int h);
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
