#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class CAppSettings;
class CAppStyle;
class CDataFile;
class CRibbonPanel;
class CTranslate;
class QComboBox;
class QLabel;
class QTabWidget;
class QToolButton;

// A tabbed command ribbon (pages Main, File, Tools and Help, each a row of titled panels) with two
// quick buttons on its edge. It is a complete widget set with its look and layout, but nothing
// creates it and its buttons are connected to no command: the main window offers its commands
// through the tool bar and the menus.
class CTab : public QWidget
{
    Q_OBJECT
public:
    CTab(CDataFile* collection, QWidget* parent);

    // The grey background of the tab pages, its face in the colour theme's hue.
    QPixmap drawBackground() const;

    CDataFile* file = nullptr;
    CAppSettings* settings = nullptr;
    CTranslate* translator = nullptr;
    CAppStyle* style = nullptr;
    QTabWidget* tabWidget = nullptr;
    QList<QLabel*> pages;
    QToolButton* openButton = nullptr;
    QToolButton* saveButton = nullptr;
    // Every panel, page by page in table order.
    QList<CRibbonPanel*> panels;
    QComboBox* sortCombo = nullptr;
    QComboBox* subSortCombo = nullptr;

public slots:
    void rPaint();

signals:
    void signalRepaint();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString t(const QString& text) const;
    QIcon picture(const QString& name) const;
    CRibbonPanel* addPanel(QLabel* page, const QString& title);
    QToolButton* quickButton(const QString& name, const QPoint& at);
    void buildMainPage(QLabel* page);
    void buildFilePage(QLabel* page);
    void buildToolsPage(QLabel* page);
    void buildHelpPage(QLabel* page);
};
