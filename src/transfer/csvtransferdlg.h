#pragma once

#include "hostdialog.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QLabel;
class QPushButton;

// Delimiter and text encoding of a CSV export (mode 0) or import (mode 1). Every opening starts
// at the first entries; the caller reads `accepted` and the user data of the two boxes' current
// entries after exec().
class CCSVTransferDlg : public QWidget
{
    Q_OBJECT
public:
    enum Mode { ExportMode = 0, ImportMode = 1 };

    CCSVTransferDlg(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode);

    // The encodings offered, as the codec names handed to the caller.
    static QStringList codecNames();

    int mode;
    QComboBox* delimiterBox;
    QComboBox* encodingBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QLabel* delimiterLabel;
    QLabel* encodingLabel;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    int accepted;

    // The current choice: "Auto", ",", ";" or a tab; and the codec name.
    QString delimiter() const;
    QString codecName() const;

    void initStyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnOk();
    void OnExit();
};

class CCSVTransferDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CCSVTransferDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode);

    CCSVTransferDlg* content;
};
