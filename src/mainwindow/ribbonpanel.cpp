/*
 * Builds one titled group of ribbon buttons: the constructor lays a row of two areas over a title
 * label, and each add method parents its widget to the panel, appends it to the large row or the
 * small stack, and returns it so the caller can connect it. slotInitStyle reapplies the header
 * style to the title, and paintEvent draws the panel's face itself.
 */
#include "ribbonpanel.h"

#include "appstyle.h"
#include "combobutton.h"
#include "drawbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

CRibbonPanel::CRibbonPanel(CAppStyle* appStyle, QWidget* parent) : QWidget(parent), style(appStyle)
{
    mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout;
    largeArea = new QHBoxLayout;
    largeArea->setContentsMargins(2, 1, 1, 1);
    smallArea = new QVBoxLayout;
    smallArea->setContentsMargins(1, 1, 2, 1);
    row->addLayout(largeArea);
    // Two stretches share any extra width, one between the large and small areas and one after the
    // small stack, so neither area is widened.
    row->addStretch();
    row->addLayout(smallArea);
    row->addStretch();
    mainLayout->addLayout(row);

    title = new QLabel(QStringLiteral("Text"), this);
    title->setMinimumHeight(20);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    mainLayout->addWidget(title);
    slotInitStyle();
}

void CRibbonPanel::setTitle(const QString& text)
{
    title->setText(text);
}

void CRibbonPanel::slotInitStyle()
{
    // The style may be null, since CTab passes one only when its collection has settings; the
    // title then keeps the platform look.
    if (style)
        style->setWidgetStyle(title, DLG_MAIN, WT_HEADER);
}

CDrawButton* CRibbonPanel::addLargeButton(const QString& text, const QIcon& icon, bool checkable)
{
    auto* button = new CDrawButton(this);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setMinimumSize(48, 52);
    largeArea->addWidget(button);
    return button;
}

CDrawButton* CRibbonPanel::addSmallButton(const QString& text, const QIcon& icon)
{
    auto* button = new CDrawButton(this);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setMinimumHeight(20);
    // Expanding across with a fixed height, so every small button in the stack takes the stack's
    // full width.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    smallArea->addWidget(button);
    return button;
}

CComboButton* CRibbonPanel::addSplitButton(const QString& text, const QIcon& icon, bool checkable)
{
    auto* button = new CComboButton(this);
    button->mainButton->setText(text);
    button->mainButton->setIcon(icon);
    button->mainButton->setCheckable(checkable);
    button->mainButton->setMinimumSize(48, 52);
    largeArea->addWidget(button);
    return button;
}

void CRibbonPanel::addLargeWidget(QWidget* widget)
{
    largeArea->addWidget(widget);
}

void CRibbonPanel::addSmallWidget(QWidget* widget)
{
    smallArea->addWidget(widget);
}

void CRibbonPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each literal grey goes through the theme's hue; with no style the greys are drawn as they
    // are.
    auto themed = [this](const QColor& colour) { return style ? style->updateColor(colour) : colour; };
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, themed(QColor(173, 173, 173)));
    gradient.setColorAt(0.219, themed(QColor(159, 159, 159)));
    // Stops at 0.219 and 0.22 make a hard step from 159 to 149 grey about a fifth of the way down,
    // not a blend.
    gradient.setColorAt(0.22, themed(QColor(149, 149, 149)));
    gradient.setColorAt(1, themed(QColor(167, 167, 167)));
    painter.setPen(QPen(themed(QColor(190, 190, 190)), 1));
    painter.setBrush(gradient);
    // One pixel off the width keeps the right stroke inside the widget; the height is not reduced,
    // so the bottom stroke lies on the lower edge and is partly clipped.
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height()), 5, 5);
}
