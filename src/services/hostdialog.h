#pragma once

#include <QDialog>

// Base of the host windows that carry a content dialog. Such a window ends only through the
// content's own buttons or the title bar's close button: Escape, Return and Enter are swallowed,
// and no push button becomes a default button that Return would click.
// Puts a host window of its present size centred over its parent's window (over the desktop
// without one), never at negative coordinates and never past the edge of the screen. The parent
// may lie deep inside its window: its window is what the user sees the new one over.
void centreOverOwner(QWidget* host);

class CHostDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CHostDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
