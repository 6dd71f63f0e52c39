#pragma once

#include "datafile.h"

#include <QVector>
#include <QWidget>

class CAppSettings;
class CTranslate;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// Content of the formula window: the formula text, the fields and functions a double click inserts
// at the cursor, and buttons that clear the text, restore the field's default formula or make the
// text the field's new default.
class CFormulaDlg : public QWidget
{
    Q_OBJECT
public:
    // fieldIndex: the Formula field being edited; -1 (structure editor) for none.
    CFormulaDlg(CDataFile* file, CAppSettings* settings, int fieldIndex, QWidget* parent);

    // Refills the field list: the fields a formula can read, then an empty row and "Item ID".
    void updateFieldsList(QVector<CDataFile::sdtype>& fields);
    void initStyle();

    // The rows of the function list, in order; empty texts are separators.
    static const QStringList functionRows;

    QPushButton* okButton;
    QPushButton* cancelButton;
    QPlainTextEdit* formulaEdit;
    QListWidget* fieldsList;
    QListWidget* functionsList;
    QLabel* promptLabel;
    QLabel* fieldsLabel;
    QLabel* functionsLabel;
    QPushButton* setDefaultButton;
    QPushButton* clearButton;
    QPushButton* defaultButton;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* file;
    int fieldIndex;
    int accepted = 0; // 1 once closed with OK

public slots:
    void OnOk();
    void OnExit();
    void OnClear();
    void OnDefaultBut();
    void OnApplyToDB();
    void OnItemDoubleClicked(QListWidgetItem* item);
    void OnOpsDoubleClicked(QListWidgetItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The field definition being edited when it is an existing Formula field, else null.
    CDataFile::sdtype* formulaField() const;
    QString tr_(const QString& text) const;
    void insertAtCursor(const QString& text);
    void centre(QWidget* window);
};
