#pragma once

#include <QImage>
#include <QToolButton>

// A tool button of the ribbon that draws its own face: nothing at rest, a light glass when the
// pointer is over it, a dark one while it is down or checked. It starts with a small downward
// arrow as its icon, which the split buttons keep for their arrow half.
class CDrawButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CDrawButton(QWidget* parent = nullptr);

    // The 5 x 3 arrow: transparent white with the black pixels of a downward triangle.
    static QImage arrowImage();

    bool hovered = false;
    bool selected = false;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
