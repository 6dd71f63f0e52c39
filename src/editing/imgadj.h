#pragma once

#include "hostdialog.h"
#include "rawimage.h"

#include <QWidget>

class CAppSettings;
class CStorage;
class CTranslate;
class QCheckBox;
class QFont;
class QImage;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;

// The content of the "Edit Image" window: crops, mirrors, turns and colour adjustments of one
// picture. It works on a full-size pair (what the caller gets back) and a preview pair of at most
// 800 x 800 pixels that follows a dragged slider; each page's adjustment starts afresh from the
// pair's source, and a page change commits the result as the next page's source.
class CImgAdj : public QWidget
{
    Q_OBJECT
public:
    enum PageMode { ModeRGB = 0, ModeHSV = 1, ModeBrightness = 2, ModeCrop = 3, ModeRotate = 4 };

    CImgAdj(QWidget* parent, CStorage* storage, CAppSettings* settings);
    ~CImgAdj() override;

    void setImage(QImage* image);
    void setOpaque(double value);
    void processImage(bool preview);
    void createPreview();
    void setDefValues();
    void MemErrorMessage(int code);
    void CreateIndicators(QLabel** labels, QWidget* page, int x, int y, int width);
    void CreateIndicatorsNeg(QLabel** labels, QWidget* page, int x, int y, int width);

    int result;
    CRAWImage srcImage;
    CRAWImage workImage;
    CRAWImage prevSrcImage;
    CRAWImage prevImage;
    int mode;

    QSlider* redSlider;
    QSlider* greenSlider;
    QSlider* blueSlider;
    QLabel* redLabel;
    QLabel* greenLabel;
    QLabel* blueLabel;
    QSlider* hueSlider;
    QSlider* saturationSlider;
    QSlider* lightnessSlider;
    QLabel* hueLabel;
    QLabel* saturationLabel;
    QLabel* lightnessLabel;
    QRadioButton* freeRadio;
    QRadioButton* greyRadio;
    QRadioButton* sepiaRadio;
    QCheckBox* colorizeBox;
    QSlider* brightnessSlider;
    QSlider* contrastSlider;
    QLabel* brightnessLabel;
    QLabel* contrastLabel;
    QPushButton* flipHButton;
    QPushButton* flipVButton;
    QPushButton* rotateCWButton;
    QPushButton* rotateCCWButton;
    QPushButton* cropButton;
    QWidget* cropPage;
    QWidget* rotatePage;
    QWidget* rgbPage;
    QWidget* hsvPage;
    QWidget* brightnessPage;
    QListWidgetItem* cropEntry;
    QListWidgetItem* rotateEntry;
    QListWidgetItem* brightnessEntry;
    QListWidgetItem* rgbEntry;
    QListWidgetItem* hsvEntry;
    QLabel* scaleLabels[8][21];
    QLabel* sizeLabel;
    QFont* smallFont;
    QStackedWidget* pageStack;
    QListWidget* pageList;
    QPushButton* okButton;
    QPushButton* cancelButton;
    CStorage* storage;
    CAppSettings* settings;
    CTranslate* translator;
    int cropStartX, cropStartY;
    int cropEndX, cropEndY;
    int lastX, lastY;
    bool dragging;
    bool hoverStartX, hoverEndX, hoverStartY, hoverEndY, hoverInside;
    bool sliderPressed;
    double opaque;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void changePage(QListWidgetItem* current, QListWidgetItem* previous);
    void OnSliderValChanged(int value);
    void OnSliderPressed();
    void OnSliderReleased();
    void OnBut51();
    void OnBut52();
    void OnBut53();
    void OnBut54();
    void OnBut55();
    void OnBut61();
    void OnCancel();
    void OnOk();
    void OnHSVFree();
    void OnHSVGrey();
    void OnHSVSepia();
    void OnRepaint();

private:
    struct Fit {
        double scale;
        double left, top, right, bottom;
    };
    Fit fit() const;
    QSlider* makeSlider(QWidget* page, const QString& name, int x, int y, QLabel** label, int labelX,
                        int labelY);
    void clearRectangle();
    void failAndClose(int code);
    void afterSliderChange();

    // Whether a pair's source still holds its result, so that a page change has nothing to commit:
    // the caller's first page change comes right after loading, where a commit would copy the
    // whole picture once more. Only adjustments make a pair differ; mirrors, turns and cuts commit.
    bool m_fullPairInStep = false;
    bool m_previewPairInStep = false;
};

// The modal "Edit Image" window; the caller reads the content's result and working image after
// exec() and deletes the window.
class CImgAdjWin : public CHostDialog
{
    Q_OBJECT
public:
    CImgAdjWin(QWidget* parent, CStorage* storage, CAppSettings* settings);

    CImgAdj* imgAdj;

    // Ends the window; when it is not shown yet, it ends as soon as exec() shows it.
    void finish();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_closePending = false;
};
