#pragma once

#include "hostdialog.h"

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Preferences": the user's application settings and the open collection's two delete
// confirmations. "Ok" stores everything and writes the settings file; nothing is stored before.
class CSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    CSettingsDlg(CAppSettings* settings, CDataFile* file, QWidget* parent);

    CAppSettings* settings;
    CDataFile* file;
    CTranslate* translator;

    QComboBox* autoSaveCombo;
    QComboBox* updateCombo;
    QCheckBox* savePositionCheck;
    QComboBox* languageCombo;
    QCheckBox* hidePathCheck;
    QComboBox* scaleCombo;
    QComboBox* attachCombo;
    QCheckBox* askDeleteItemCheck;
    QCheckBox* askDeleteImageCheck;
    QPushButton* okButton;
    QPushButton* cancelButton;
    // Built but never shown: the backup settings live elsewhere now, yet "Ok" still stores them.
    QComboBox* backupCountCombo;
    QLineEdit* backupFolderEdit;
    QPushButton* browseButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnOk();
    void OnCancel();
    void OnBrowse();

private:
    void closeHost();
};

class CSettingsDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CSettingsDlgWin(CAppSettings* settings, CDataFile* file, QWidget* parent);

    CSettingsDlg* settingsDlg;
};
