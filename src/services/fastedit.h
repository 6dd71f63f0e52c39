#pragma once

#include <QLabel>

// The content label of the item card's fast-edit panel: it may slide left of its parent's edge
// (scrolling) but never to the right of it.
class CFastEdit : public QLabel
{
    Q_OBJECT
public:
    explicit CFastEdit(QWidget* parent = nullptr);
    ~CFastEdit() override;

protected:
    void moveEvent(QMoveEvent* event) override;
};
