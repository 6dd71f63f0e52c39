#pragma once

#include <QListWidget>

// A list widget that reports the end of an in-place rename and of a drag that started in it, and
// that can carry the mass-edit mark of the editor it belongs to.
class CEListWidget : public QListWidget
{
    Q_OBJECT
public:
    // With both a modifier flag and a holder, a left press first marks the holder the way a field
    // editor marks itself in mass edit; with either missing a press goes straight to the view.
    explicit CEListWidget(QWidget* parent, bool* modifierFlag = nullptr, QWidget* massEditHolder = nullptr);

    bool* modifierFlag;
    QWidget* massEditHolder;

signals:
    // A layout request: the view is laid out again, as after a row's text was edited in place.
    void signalEdited();
    // A child went away: the drag object of a finished drag is one.
    void signalMoved();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
