#pragma once

#include <QColor>
#include <QPointF>
#include <QVector>
#include <QWidget>

// Editor of Rating fields: five stars, set by a click to the number of stars left of the mouse;
// small diamonds mark the stars a click would set while the mouse moves over the editor.
class CRatingWidget : public QWidget
{
    Q_OBJECT
public:
    CRatingWidget(bool* modifierFlag, QWidget* parent = nullptr);

    void starRating(int rating, int total);
    // The hover count for a horizontal position; y is not used.
    void updateSelPos(int x, int y);
    // Side of one star square: the height less the margins; 0 or less draws nothing.
    int starSize() const { return height() - 8; }

    bool editable = false;
    QColor starColor;
    bool defaultColor = true;
    QVector<QPointF> starShape;
    QVector<QPointF> hoverShape;
    int rating = 3;
    int starTotal = 5;
    int hoverCount = 0;

signals:
    // A click set another number of stars.
    void ratingChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool* modifier;
};
