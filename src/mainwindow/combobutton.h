#pragma once

#include <QWidget>

class CDrawButton;

// A large ribbon button with a narrow arrow button under it, for commands that also offer a menu
// of choices.
class CComboButton : public QWidget
{
    Q_OBJECT
public:
    explicit CComboButton(QWidget* parent = nullptr);

    CDrawButton* mainButton = nullptr;
    CDrawButton* arrowButton = nullptr;
};
