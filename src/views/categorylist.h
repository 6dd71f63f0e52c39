#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class CAppSettings;
class CCategoryModel;
class CDataFile;
class CTranslate;
class QAction;
class QActionGroup;
class QMenu;
class QModelIndex;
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

    // Rebuilds the field menu and the tree for the collection; the field chosen before stays
    // chosen while a field of the same title stands at the same place in the menu. A menu place
    // given (clamped to the menu) is chosen instead: the tree is then built once, for it.
    void updateMenu(CDataFile* collection, int menuIndex = -1);
    void updateCategory(CDataFile* collection);
    // Drops the choice, so the views show every item that passes the filters again.
    void clearChoice();

    CAppSettings* settings = nullptr;
    CTranslate* translator = nullptr;
    QTreeView* tree = nullptr;
    CCategoryModel* model = nullptr;
    QPushButton* fieldButton = nullptr;
    QToolButton* expandButton = nullptr;
    QToolButton* collapseButton = nullptr;
    QMenu* fieldMenu = nullptr;
    QActionGroup* fieldGroup = nullptr;
    QList<QAction*> fieldActions;
    QStringList fieldTitles;
    QStringList fieldIds;
    CDataFile* collection = nullptr;
    int chosenMenuIndex = -1;
    QString chosenFieldId;
    // The field and value the views are restricted to; -1 for none. An empty value stands for
    // the items without one ("Uncategorized").
    int chosenField = -1;
    QString chosenValue;
    // The item entry chosen, -1 for a value entry: a rebuild highlights the chosen entry again.
    int chosenItemNumber = -1;
    // Plain value text to "expand" or "collapse"; kept across rebuilds, never saved.
    QMap<QString, QString> expandState;

public slots:
    void OnSort();
    void OnCatChange();
    void OnItemChanged(const QModelIndex& entry, int column = 0);
    void slotCollapseAll();
    void slotExpandAll();
    void slotSaveExpandState(const QModelIndex& entry);
    void slotSaveCollapseState(const QModelIndex& entry);
    void sizeUpdate();

signals:
    // The item number of a clicked item entry, or -1 for the root and value entries.
    void itemSelected(int itemId);
    void signalItemDoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // After a rebuild of the tree for field `field`: highlights the entry of the choice, or drops
    // a choice made in another field, which nothing in the tree would show any more.
    void restoreChoice(int field);
    void styleFieldMenu();
};
