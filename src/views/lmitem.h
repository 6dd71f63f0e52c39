#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class CAppSettings;
class QPixmap;

// One field of the card layout being arranged: a small tile with the field's title that carries
// everything the card needs to draw the field. It slides to the place its zone gives it.
class CLMItem : public QWidget
{
    Q_OBJECT
public:
    CLMItem(CAppSettings* settings, QWidget* parent);

    QString fieldTitle;
    bool selected = false;
    int fieldIndex = -1;
    int spareValue = 0;
    QFont titleFont;
    QFont valueFont;
    QColor titleColor;
    QColor valueColor;
    bool titleShown = true;
    bool valueShown = true;
    QString separator;
    QString alignment;
    QString imageCaption;
    int fieldCode = 0;
    // -1 until the tile is placed for the first time; a tile that was never shown anywhere
    // appears in its slot at once instead of sliding in from the corner.
    int animationTimer = -1;
    CAppSettings* settings;
    int targetX = 0;
    int targetY = 0;

    // The period of the slide, in milliseconds.
    static constexpr int slideInterval = 30;

    void setPos(int x, int y);
    void drawItem(QPainter* painter, bool withBackground);
    // The picture shown under the pointer while the tile is dragged.
    void drawItem(QPixmap* pixmap);

    // What a drag carries: every value of the tile, so the zone that takes the drop can build
    // the same tile again.
    QByteArray toPayload() const;
    // Fills the tile from a payload; false, leaving the tile as it was, when the bytes do not hold
    // a whole payload.
    bool fromPayload(const QByteArray& bytes);

signals:
    void itemSel(void* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
