#pragma once

#include "hostdialog.h"

#include <QWidget>

class CAppSettings;
class CCollectorBase;
class CDataFile;
class CTranslate;
class QToolButton;

// The "Create New" chooser: the three ways to start a collection. It creates nothing itself; each
// choice closes the window and hands over to a command of the main window, which the chooser
// reaches as its window's parent.
class CDBCreatorManager : public QWidget
{
    Q_OBJECT
public:
    CDBCreatorManager(CDataFile* file, CAppSettings* settings, QWidget* parent);

    QToolButton* onlineButton;
    QToolButton* standardButton;
    QToolButton* existingButton;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    CCollectorBase* collector; // null when the window has no main window above it

    void initStyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void slotOpenTemplate();
    void OnLoadTemplate();
    void OnNewDoc();

private:
    QString t(const char* text) const;
    void closeHost();
    QToolButton* addChoice(const char* text, const char* picture, int x);
};

// The chooser's window; Escape, Return and Enter do nothing in it.
class CDBCreatorManagerWin : public CHostDialog
{
    Q_OBJECT
public:
    CDBCreatorManagerWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CDBCreatorManager* creatorManager;
};
