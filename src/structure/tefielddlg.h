#pragma once

#include "datafile.h"
#include "hostdialog.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The properties of one field as the structure editor defines it: title, type, text ID, values,
// currency flag, formula, and the fonts, colours and alignments of its title and value, with a
// preview of both. The dialog works on its own copy, `field`; the caller takes it back only when
// `result` is 0. A row of the "Predefined" list fills the dialog from a ready-made definition.
class CTEFieldDlg : public QWidget
{
    Q_OBJECT
public:
    CTEFieldDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CDataFile* collection;
    CAppSettings* settings;
    CTranslate* translator;
    // The entry types the "Type" box offers, in its order; the caller includes the field's own.
    QList<int> typeList;
    CDataFile::sdtype field;
    QList<CDataFile::sdtype> predefinedFields;
    // Text IDs already taken; filled by the caller when a new ID may be chosen.
    QList<QString> usedIds;
    // The caller's working fields, offered to the formula editor.
    QVector<CDataFile::sdtype>* fields = nullptr;
    // -1 until "Ok" succeeds, then 0.
    int result = -1;

    QPushButton* okButton;
    QPushButton* cancelButton;
    QLabel* previewPicture;
    QComboBox* typeBox;
    QPlainTextEdit* valuesEdit;
    QLineEdit* titleEdit;
    QLineEdit* idEdit;
    QCheckBox* currencyCheck;
    QPushButton* formulaButton;
    QListWidget* predefinedList;
    QLabel* titleLabel;
    QLabel* idLabel;
    QLabel* fieldNameLabel;
    QLabel* fieldValueLabel;
    QLabel* titleAlignLabel;
    QLabel* valueAlignLabel;
    QLabel* valuesLabel;
    QLabel* typeLabel;
    // Also the sample of the field's title.
    QLabel* previewLabel;
    QLabel* predefinedLabel;
    QComboBox* titleAlignBox;
    QComboBox* valueAlignBox;
    QPushButton* titleFontButton;
    QPushButton* titleColorButton;
    QPushButton* editFontButton;
    QPushButton* editColorButton;

    static constexpr int dialogWidth = 440;
    static constexpr int dialogHeight = 525;

    // Fills predefinedFields with the catalogue of predefined definitions.
    void initFields();
    void init();
    void initVal();
    void setFieldsData();
    // `base` when it is free; otherwise its letters followed by the first free number from 2 to
    // 999; an empty text when all of those are taken.
    static QString uniqueId(const QString& base, const QList<QString>& used);

public slots:
    void updateStyle();
    void OnItemTypeChanged(int);
    void OnFieldChanged();
    void OnCurrentAlignTitle(int row);
    void OnCurrentAlignField(int row);
    void onTitleFont();
    void onTitleColor();
    void onEditFont();
    void onEditColor();
    void OnEditFormula();
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Adds, empty, every style key the field lacks: a field the dialog has shown carries all six,
    // so that what it returns names every style setting, chosen or not.
    void touchStyleKeys();
    // The entry type at the "Type" box's current row, or the field's own without one.
    int currentType() const;
    void pickFont(const QString& key);
    void pickColor(const QString& key);
    void setAlignment(const QString& key, int row);
    void connectAlignment(bool on);
    void closeHost();
    void refuse(const QString& message, QWidget* focus);
};

// The window of the field properties dialog; only its buttons and its close button end it.
class CTEFieldDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CTEFieldDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CTEFieldDlg* fieldDlg;
};
