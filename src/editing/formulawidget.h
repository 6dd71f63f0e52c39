#pragma once

#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CLineEdit;
class CTranslate;
class QPushButton;

// Editor of Formula fields: a read-only line with the computed value and an "f" button that opens
// the formula window for the item's own formula.
class CFormulaWidget : public QWidget
{
    Q_OBJECT
public:
    // modifierFlag: the entry form's Control flag, null for previews; fieldIndex: the Formula
    // field, -1 for none.
    CFormulaWidget(bool* modifierFlag, CDataFile* file, CAppSettings* settings, QWidget* parent, int fieldIndex);

    QPushButton* formulaButton;
    CLineEdit* resultLine;
    QString formulaText; // the item's own formula; empty while it follows the field's default
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* file;
    int fieldIndex;

signals:
    // The window was closed with OK; formulaText holds the new text (possibly unchanged).
    void formulaUpdated();

public slots:
    void OnEditFormula();
    void slotEditedEvent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool* modifier;
    bool ownFlag = false;
};
