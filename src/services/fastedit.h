#pragma once

#include <QLabel>

// The content label of the item card's fast-edit panel: it may slide left of its parent's edge
// (scrolling) but never to the right of it. It carries a picture of the form laid over it; once
// the form is hidden or taken away the picture goes too, so that the panel never shows a form
// nobody can type into, nor an item as it was before its edit.
class CFastEdit : public QLabel
{
    Q_OBJECT
public:
    explicit CFastEdit(QWidget* parent = nullptr);
    ~CFastEdit() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void childEvent(QChildEvent* event) override;
};
