#pragma once

#include "datafile.h"

#include <QImage>
#include <QListView>
#include <QWidget>

class CAppSettings;
class CDataGrid;
class CReportPE;
class viewItemDelegate;
class viewListModel;
class QIcon;
class CGridDelegate;
class CGridModel;
class iconDelegate;
class CStorage;
class QLabel;
class QMenu;
class QMouseEvent;
class QSlider;

// The cards view: one card per shown grid row.
class CListView : public QListView
{
    Q_OBJECT
public:
    explicit CListView(QWidget* parent = nullptr);

public slots:
    // Selecting everything is announced, so that the main window can hold back its per-row
    // mirroring until the whole selection stands.
    void selectAll() override;

signals:
    void signalSelectAllStart();
    void signalSelectAllEnd();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The item number of the card the last press landed on; -1 when it hit no card.
    int pressedItem = -1;
    int itemOfCard(const QModelIndex& card) const;
};

// The item area of the main window: the grid, the cards view and the panel of the two zoom
// sliders that the main window places in its tool bar.
class CListWidget : public QWidget
{
    Q_OBJECT
public:
    CListWidget(CStorage* store, CAppSettings* settings, CDataFile* collection,
                CDataFile::sFormulaElement* searchCondition, QWidget* parent);
    ~CListWidget() override;

    CDataGrid* grid = nullptr;
    // The grid's rows and cells; the main window fills it (UpdateList).
    CGridModel* gridModel = nullptr;
    iconDelegate* thumbDelegate = nullptr;
    CGridDelegate* textDelegate = nullptr;
    QWidget* gridFrame = nullptr;
    CListView* cardsView = nullptr;
    CDataFile* collection = nullptr;
    CAppSettings* settings = nullptr;
    CStorage* store = nullptr;
    QMenu* sliderMenu = nullptr;
    QLabel* sliderPanel = nullptr;
    QImage markImage;
    QSlider* scaleSlider = nullptr;
    QLabel* scaleLabel = nullptr;
    QSlider* rowHeightSlider = nullptr;
    QLabel* rowHeightLabel = nullptr;
    int* cardWidth = nullptr;
    int* cardHeight = nullptr;
    double* cardScale = nullptr;
    CDataFile::sFormulaElement* searchCondition = nullptr;
    // The design every card paints from, never shown; rebuilt by updateThumbs.
    CReportPE* cardDesigner = nullptr;
    viewItemDelegate* cardDelegate = nullptr;
    viewListModel* cardModel = nullptr;
    QList<int> bottomFields;
    QList<int> rightFields;
    int cardIconSize = 0;
    int cardSize = 0;
    QIcon* noImageIcon = nullptr;
    // The grid column that draws thumbnails, the one of the collection's first Icon field
    // wherever it stands; -1 without one. Follows the grid's columns.
    int thumbnailColumn = -1;

    // Rebuilds the cards from the chosen design (or the default card) and the grid's rows.
    void updateThumbs(CDataFile* collection);
    // The stored scale in percent of a card set (-1 the default card, d design d); 100 when none
    // is stored or the stored text is no number.
    static int getScaled(int cardSet, CDataFile* collection);
    // Stores it, filling the list of scales up to one per card set first; the card set -2 (no
    // choice stored yet) stores nothing but the filled-up list.
    static void saveScaled(int cardSet, int value, CDataFile* collection);
    // The card set the cards view shows: the stored choice as a number, -2 without one.
    static int cardSet(const CDataFile* collection);

public slots:
    void slotPopupScaleThumbs();
    void slotPopupScaleGrid();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeThumbnailColumn();
};
