#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;

// The category pane: the items that pass the filters grouped by the values of one category or
// tags field. Its choice restricts the grid and the cards view.
class CCategoryList : public QWidget
{
    Q_OBJECT
public:
    CCategoryList(CAppSettings* settings, QWidget* parent);

    CAppSettings* settings = nullptr;
    CTranslate* translator = nullptr;
    QTreeView* tree = nullptr;
    QPushButton* fieldButton = nullptr;
    QToolButton* expandButton = nullptr;
    QToolButton* collapseButton = nullptr;
    QMenu* fieldMenu = nullptr;
    CDataFile* collection = nullptr;
    int chosenMenuIndex = -1;
    QString chosenFieldId;
    int chosenField = -1;
    QString chosenValue;
    QMap<QString, QString> expandState;

public slots:
    void sizeUpdate();

signals:
    void itemSelected(int itemId);
    void signalItemDoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
