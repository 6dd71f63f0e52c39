#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class CAppStyle;
class CComboButton;
class CDrawButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A titled group of ribbon buttons: large buttons side by side on the left, small ones stacked on
// the right, the title under both, all on a rounded grey face in the colour theme's hue.
class CRibbonPanel : public QWidget
{
    Q_OBJECT
public:
    CRibbonPanel(CAppStyle* style, QWidget* parent);

    void setTitle(const QString& text);
    // A 32 x 32 button with its text under the icon.
    CDrawButton* addLargeButton(const QString& text, const QIcon& icon, bool checkable = false);
    // A 16 x 16 button with its text beside the icon, in the stack on the right.
    CDrawButton* addSmallButton(const QString& text, const QIcon& icon = QIcon());
    // A large button with an arrow button under it.
    CComboButton* addSplitButton(const QString& text, const QIcon& icon, bool checkable = false);
    void addLargeWidget(QWidget* widget);
    void addSmallWidget(QWidget* widget);

    CAppStyle* style = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QHBoxLayout* largeArea = nullptr;
    QVBoxLayout* smallArea = nullptr;
    QLabel* title = nullptr;

public slots:
    void slotInitStyle();

protected:
    void paintEvent(QPaintEvent* event) override;
};
