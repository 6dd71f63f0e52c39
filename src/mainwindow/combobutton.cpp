/*
 * Stacks a large icon-over-text button on top of a thin full-width arrow button, with no gap or
 * margin between them, so the pair reads as one split control. Each half is its own CDrawButton,
 * so each is pressed and connected on its own.
 */
#include "combobutton.h"

#include "drawbutton.h"

#include <QVBoxLayout>

CComboButton::CComboButton(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    mainButton = new CDrawButton(this);
    mainButton->setIconSize(QSize(32, 32));
    mainButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mainButton->setAutoRaise(true);
    mainButton->setText(QStringLiteral("Button"));
    layout->addWidget(mainButton);

    arrowButton = new CDrawButton(this);
    arrowButton->setMinimumHeight(15);
    arrowButton->setMaximumHeight(15);
    arrowButton->setMaximumWidth(100);
    arrowButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Matches the 5 x 3 arrow image that every CDrawButton starts with, so the arrow is drawn at
    // its natural size.
    arrowButton->setIconSize(QSize(5, 3));
    arrowButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    arrowButton->setAutoRaise(true);
    layout->addWidget(arrowButton);
}
