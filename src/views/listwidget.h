#pragma once

#include "datafile.h"

#include <QImage>
#include <QListView>
#include <QWidget>

class CAppSettings;
class CDataGrid;
class CGridDelegate;
class CGridModel;
class iconDelegate;
class CStorage;
class QLabel;
class QMenu;
class QSlider;

// The cards view: one card per shown grid row.
class CListView : public QListView
{
    Q_OBJECT
public:
    explicit CListView(QWidget* parent = nullptr);

signals:
    void signalSelectAllStart();
    void signalSelectAllEnd();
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

public slots:
    void slotPopupScaleThumbs();
    void slotPopupScaleGrid();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
