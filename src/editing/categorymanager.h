#pragma once

#include "datafile.h"

#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CEListWidget;
class CTranslate;
class QPushButton;

// The editor of a Tags field: one check box per tag of the field, Select All and Select None at
// the bottom left and the category manager of the field at the bottom right. An item's tags are
// the indexes of its checked entries in the field's value list.
class CCategoryManager : public QWidget
{
    Q_OBJECT
public:
    // Without a modifier flag the panel uses its own, which is never set.
    CCategoryManager(bool* modifierFlag, CDataFile* file, CAppSettings* settings, int fieldIndex, QWidget* parent,
                     double scale);

    void setCategories(QList<QString> names, QList<int> checked);
    void updateCatList();
    void clearAll();

    CDataFile::slinedata* attachedItem;
    double scale;
    QPushButton* addButton;
    QPushButton* managerButton;
    QPushButton* selAllButton;
    QPushButton* selNoneButton;
    CEListWidget* list;
    QList<int> checkedList;
    int fieldIndex;
    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    bool* modifierFlag;
    bool ownModifierFlag;

public slots:
    void OnAddCat();
    void OnDeleteCat();
    void OnSelAll();
    void OnSelNone();
    void slotEditedEvent();
    void ready();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The start every button shares: marks the panel and tells whether the action goes on.
    bool beginAction();
    void setAllChecked(bool checked);
    QPushButton* makeButton(const QString& tip, const QString& icon);
};
