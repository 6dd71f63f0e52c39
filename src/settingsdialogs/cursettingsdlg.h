#pragma once

#include "hostdialog.h"

#include <QStringList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QLabel;
class QPushButton;

// Currency position, symbol and number format and the date pattern of the open collection.
// OK writes them into the collection at once and sets `result` to 1.
class CCurSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    CCurSettingsDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    // The longest symbol kept, in UTF-16 code units.
    static constexpr int maxSymbolLength = 16;
    // Cuts a symbol to maxSymbolLength units without leaving half a surrogate pair behind.
    static QString cutSymbol(const QString& symbol);

    CDataFile* file;
    CAppSettings* settings;
    CTranslate* translator;
    QComboBox* positionCombo;
    QComboBox* formatCombo;
    QComboBox* currencyCombo;
    QComboBox* dateFormatCombo;
    QLabel* positionLabel;
    QLabel* formatLabel;
    QLabel* currencyLabel;
    QLabel* dateFormatLabel;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QStringList datePatterns;
    QStringList dateTexts;
    int result;

    void initStyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnOk();
    void OnExit();
};

class CCurSettingsDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CCurSettingsDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CCurSettingsDlg* dlg;
};
