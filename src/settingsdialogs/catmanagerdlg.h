#pragma once

#include "hostdialog.h"

#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// One value of a Tags field on its way to a new place: its text and where it stood before.
struct conformitySN {
    QString value;
    int formerIndex = 0;
};

// Orders by UTF-16 code unit, without locale: capitals before small letters.
bool strCompareABC(const conformitySN& a, const conformitySN& b);
bool strCompareCBA(const conformitySN& a, const conformitySN& b);

// Edits the value list of one Tags field in place. Items refer to tags by position, so every
// deletion, move and sort renumbers the tags held by every item and by the template item.
class CCatManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CCatManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    void setCurrentCat(int fieldIndex);
    void setCategories(int fieldIndex);

    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    QComboBox* fieldBox; // a caller that edits one field locks it
    QListWidget* valueList;
    QLineEdit* nameEdit;
    QPushButton* addButton;
    QPushButton* delButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* renameButton;
    QPushButton* azButton;
    QPushButton* zaButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

    // The longest value accepted, in UTF-16 code units.
    static constexpr int maxNameLength = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnOk();
    void OnCancel();
    void OnAddCat();
    void OnDelCat();
    void OnReplaceSelCat();
    void OnUpSelCat(bool down = false);
    void OnDownSelCat();
    void OnAZSelCat(bool descending = false);
    void OnZASelCat();
    void OnCurrentIndexChanged(int index);
    void slotUpdateButtons();

private:
    // The field box's field when it is a Tags field, else -1.
    int currentField() const;
    bool nameAcceptable(const QString& text, int field) const;
    // Runs the name check with its prompts; false when the user gave up.
    bool checkName(QString& text, int field, bool fromPrompt);
    // Puts the values into the order of `records` and renumbers every stored tag to match.
    void reorder(int field, const QVector<conformitySN>& records);
    void refill(int field);
    void closeHost();
};

class CCatManagerDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CCatManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CCatManagerDlg* catManagerDlg;
};
