#pragma once

#include "datafile.h"
#include "hostdialog.h"

#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CSDLItem;
class CTranslate;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// The editor of a formula or statistics script carried by a statistics item tile. Only "Ok"
// changes anything outside the dialog: it writes the text back into the tile.
class CScriptDlg : public QWidget
{
    Q_OBJECT
public:
    CScriptDlg(CDataFile* collection, CAppSettings* settings, CSDLItem* tile, QWidget* parent);

    QString title;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QListWidget* fieldsList;
    QListWidget* functionsList;
    QPlainTextEdit* editor;
    QPlainTextEdit* console = nullptr;
    QLabel* promptLabel;
    QLabel* fieldsLabel;
    QLabel* functionsLabel;
    QLabel* consoleLabel = nullptr;
    QPushButton* clearButton;
    QPushButton* runButton = nullptr;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* collection;
    CSDLItem* tile;
    int result = 0;
    bool dragging = false;
    QPoint pressPoint;
    // How long "Run" lets a script work before stopping it; tests lower it.
    int runTimeLimitMs;

    // Script mode offers "Run", the console and the script host's operations.
    bool scriptMode() const;
    void updateFieldsList(const QVector<CDataFile::sdtype>& fields);
    void initStyle();

public slots:
    void OnOk();
    void OnExit();
    void OnItemDoubleClicked(QListWidgetItem* item);
    void OnOpsDoubleClicked(QListWidgetItem* item);
    void slotRunScript();
    void OnClear();
    void OnHide();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString t(const QString& text) const;
    void insertText(const QString& text);
    void placeControls();
};

class CScriptDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CScriptDlgWin(CDataFile* collection, CAppSettings* settings, CSDLItem* tile, QWidget* parent);

    CScriptDlg* dlg;
};

// A read-only formula line with a button that edits the formula of its tile in the script editor.
class CScriptWidget : public QWidget
{
    Q_OBJECT
public:
    CScriptWidget(CDataFile* collection, CAppSettings* settings, QWidget* parent, CSDLItem* tile);

    QPushButton* editButton;
    QLineEdit* lineEdit;
    QString formula;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* collection;
    CSDLItem* tile;

signals:
    void formulaUpdated();

public slots:
    void OnEditFormula();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
