#pragma once

#include "hostdialog.h"

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Maintains the named filters of the open collection and picks the one the views apply. Every
// command changes the collection at once; there is nothing to cancel. The caller sets and reads
// the filter list's current row: 0 no filter, 1 the search filter, n + 2 named filter n.
class CDataFilterDlg : public QWidget
{
    Q_OBJECT
public:
    CDataFilterDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    // Box index of an operator code and back; the quick-search settings share this order.
    static int opToID(int code);
    static int idToOp(int index);
    // Field types whose values a filter condition or the quick search can compare as text;
    // pictures and the unnamed types have none.
    static bool comparableType(int type);
    int flopToID(int code) const;
    int idToFlop(int index) const;

    void updateList();
    void updateTree();
    void updateState();
    void initStyle();

    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;

    QListWidget* filterList;
    QTreeWidget* conditionTree;
    QPushButton* newButton;
    QPushButton* deleteButton;
    QPushButton* renameButton;
    QPushButton* delElemButton;
    QPushButton* addGroupButton;
    QComboBox* connectorBox;
    QComboBox* fieldBox;
    QComboBox* opBox;
    QLineEdit* valueEdit;
    QCheckBox* caseCheck;
    QPushButton* applyButton;
    QPushButton* addButton;
    QPushButton* doneButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnExit();
    void OnItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnFilterItemChanged();
    void OnNew();
    void OnRenameFolter();
    void OnDelete();
    void OnAddElem();
    void OnAddGroup();
    void OnDelElem();
    void OnUpdateElem();

private:
    // Index into the collection's named filters of the chosen row, or -1.
    int chosenFilter() const;
    // Index of the chosen condition within the chosen filter, or -1.
    int chosenCondition() const;
    QString conditionText(int index) const;
};

// The host window of the filter editor; only "Done" and the title bar's close button end it.
class CDataFilterDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CDataFilterDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CDataFilterDlg* filterDlg;
};
