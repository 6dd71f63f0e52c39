#pragma once

#include "hostdialog.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

class CAppSettings;
class CTranslate;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The content of a message, question or prompt box: a centred text and two buttons. Dialogs
// elsewhere build their own small prompts on it, so its members are public on purpose.
class CInfoDlg : public QWidget
{
    Q_OBJECT
public:
    CInfoDlg(CAppSettings* settings, QWidget* parent, double scale, int width);

    QPushButton* okButton;
    QPushButton* cancelButton;
    CAppSettings* settings;
    CTranslate* translator;
    QLineEdit* backupEdit;
    QLabel* textLabel;
    int result;
    double scale;
    int boxWidth;

    void initStyle();
    // Makes the box as large as its text needs, up to the screen's size, keeping its parts in place
    // relative to the text; a word that still cannot fit loses its middle. The window does this
    // when it is shown.
    void fitText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnOk();
    void OnCancel();
    void OnMidle();
    void OnDownload();
    void OnPrintAll();
    void OnWhatNes();
    void OnBrowseBackUp();

private:
    void finish(int code);
};

// The box window. Every question and report of the program goes through one of its static
// functions; each returns 0 for the confirming choice and -1 for declining or closing.
class CInfoDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CInfoDlgWin(CAppSettings* settings, QWidget* parent, double scale, int width);

    CInfoDlg* infoDlg;

    static int showInfoMessageBox(QString title, QString text, CAppSettings* settings, QWidget* parent);
    // "Error" over what failed (`what` untranslated, such as "Can't save report!"), the file and
    // the system's reason (see duFailureText).
    static int showFailureMessageBox(const QString& what, const QString& path, const QString& reason,
                                     CAppSettings* settings, QWidget* parent);
    static int showAskMessageBox(QString title, QString text, CAppSettings* settings, QWidget* parent,
                                 bool* dontAsk = nullptr);
    static int showCustomMessageBox(QString title, QString text, QString first, CAppSettings* settings,
                                    QString picture, QWidget* parent, QString second = QString());
    static int showCustomMessageBox(QString title, QString text, QString first, CAppSettings* settings,
                                    QWidget* parent, QString second = QString());
    static int showAskAddUserFiles(QString title, QString text, CAppSettings* settings, QWidget* parent);
    // Three answers side by side: `first` gives 0, `second` 1, `last` and closing the box -1.
    static int showChoiceMessageBox(QString title, QString text, QString first, QString second, QString last,
                                    CAppSettings* settings, QWidget* parent);
    static int showAskMessagePrint(CAppSettings* settings, QWidget* parent);
    static int showAskPageSettings(QString title, CAppSettings* settings, QWidget* parent);
    static int showAskBokupFolder(QString title, CAppSettings* settings, QWidget* parent);
    static int showAskMessageUpdate(QString title, QString text, CAppSettings* settings, QWidget* parent);
    static int showAskMessageUpdateInfo(QString title, QString text, CAppSettings* settings,
                                        QWidget* parent);

    static int showReqPasswordDlg(CAppSettings* settings, QString& password, QWidget* parent);
    static int showReqNewPasswordDlg(CAppSettings* settings, QString& oldPassword, QString& newPassword,
                                     QString& repeatPassword, QWidget* parent);
    static int showReqFilterNameDlg(CAppSettings* settings, QString& name, QWidget* parent);
    static int showEnterNameDlg(CAppSettings* settings, QString& name, QWidget* parent);
    static int showReqSearchDlg(CAppSettings* settings, QString& text, QStringList categories, int& index,
                                QWidget* parent);

    // The page the "What's New?" button opens.
    static QString changeLogUrl();

protected:
    void showEvent(QShowEvent* event) override;
};

// The font-size rule of the boxes: 12 px times the scale, in the shortest decimal form.
QString infoDlgFontSize(double scale);

// A line field for a prompt built on a box: the panel sheet, its 12 px font scaled by `scale`,
// 380 x 22 times the scale at (x, y) times the scale.
QLineEdit* infoDlgPromptField(CInfoDlg* dlg, double scale, int x, int y, const QString& text, bool masked);
