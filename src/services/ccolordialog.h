#pragma once

#include "background.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QList>

class CAppSettings;
class CTranslate;
class QCheckBox;
class QIODevice;
class QPushButton;
class QRadioButton;
class QSpinBox;
struct PictureFailure;

// A label that reports presses and drags, for the spectrum, the value strip and the basic colours.
class CModLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CModLabel(QWidget* parent);

    QRgb rgb = 0;
    bool pressed = false;

signals:
    void signalClick(QPoint position);
    void signalClick(QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The program's colour chooser; in background mode it also picks a page picture and its scaling.
// The answer is left in `ground`; mode 255 there means the user cancelled.
class CColorDialog : public QDialog
{
    Q_OBJECT
public:
    CColorDialog(CAppSettings* settings, bool colorOnly, QWidget* parent);

    background ground;
    QString imageFolder;

    // The largest picture side kept, and the smallest one below which a picture is enlarged.
    static constexpr int maxImageSide = 1024;
    static constexpr int minImageSide = 8;

    // Reads a background picture into the sizes above, upright, straight at the size kept where
    // its reader can decode at a reduced size; a null image, and `failure` says why, when the data
    // is no picture, is cut short or claims a size it cannot be safely decoded at.
    static QImage readBackgroundPicture(QIODevice* device, PictureFailure* failure = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

public slots:
    void alotSetHue(int value);
    void slotSetSat(int value);
    void slotSetVal(int value);
    void slotSetColor(QColor color);
    void slotSetGround(background& g);
    void slotUpdate();

private slots:
    void slotClickSpector(QPoint p);
    void slotClickSpectorLine(QPoint p);
    void slotSelBasicColor(QColor& color);
    void slotStRGB();
    void slotStHSV();
    void slotAddImage(bool on);
    void slotLoadImage();
    void slotSetImage();
    void slotOk();
    void slotCancel();

private:
    void draw();
    void connectAll();
    void disconnectAll();
    void setPageEnabled(bool on);
    QColor currentColor() const;

public:
    CTranslate* translator;
    CAppSettings* settings;
    bool colorOnly;
    QList<CModLabel*> basicLabels;
    CModLabel* spectrumLabel;
    CModLabel* valueLabel;
    QLabel* swatchLabel;
    QImage spectrumImage;
    QImage markerImage;
    QImage crossImage;
    QLabel* hueCaption;
    QLabel* satCaption;
    QLabel* valCaption;
    QLabel* redCaption;
    QLabel* greenCaption;
    QLabel* blueCaption;
    QLabel* basicCaption;
    QSpinBox* hueBox;
    QSpinBox* satBox;
    QSpinBox* valBox;
    QSpinBox* redBox;
    QSpinBox* greenBox;
    QSpinBox* blueBox;
    QLabel* previewFrame;
    QLabel* previewCaption;
    QCheckBox* addImageBox;
    QPushButton* openImageButton;
    QRadioButton* oneToOneButton;
    QRadioButton* fitSizeButton;
    int hue;
    int sat;
    int val;
    double hueScale;
    double satScale;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
