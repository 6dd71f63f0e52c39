/*
 * Declares the splash animation widget, which holds its discs, the logo image and a frame timer,
 * and the frameless host dialog that carries it. The widget resizes and closes that host itself.
 */
#pragma once

#include "hostdialog.h"

#include <QColor>
#include <QVector>
#include <QWidget>

class CAppSettings;
class QImage;
class QTimer;

// Short animation of swirling discs around the logo and the slogan. Nothing in the program
// opens it.
class CVarnelDlg : public QWidget
{
    Q_OBJECT
public:
    // One disc. Its distance and angle move linearly with time from these bases at these speeds.
    struct spObject {
        double distanceBase;
        double angleBase;
        double distanceSpeed;
        double angleSpeed;
        int size;
        QColor colour;
    };

    CVarnelDlg(CAppSettings* settings, QWidget* host);
    ~CVarnelDlg() override;

    void constructObjects();
    void drawAnimFrame(QPainter* painter, int elapsed);

    static QString slogan();

    CAppSettings* settings;
    QVector<spObject> sprites;
    QImage* logo;
    // The rectangle the logo shrinks into during the last part of the animation, in widget
    // coordinates.
    int targetX = 500;
    int targetY = 800;
    int targetWidth = 70;
    int targetHeight = 44;
    QTimer* timer;
    qint64 startTime;
    int elapsed = 0;

public slots:
    void OnLoopTmr();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The widget this was built in; it is resized along with this widget and closed at the end.
    QWidget* host;
};

class CVarnelDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CVarnelDlgWin(CAppSettings* settings, QWidget* parent = nullptr);

    CVarnelDlg* content;
};
