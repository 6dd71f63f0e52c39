#pragma once

#include "datafile.h"
#include "hostdialog.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

class CAppSettings;
class CEListWidget;
class CTranslate;
class QFont;
class QListWidgetItem;

// A tool button that reports the mouse coming and going, so that its window can swap its picture.
class CToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CToolButton(QWidget* parent = nullptr);

signals:
    void signalEnterEvent();
    void signalLeaveEvent();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// The start window: the known collections as tiles (picture, name, item count) with commands to
// open one, ask for a new one, add the collections of a folder, remove one from the list and open
// the manual. Tiles can be dragged into another order, which the known-collections list follows.
// The caller reads resultCode (-1 closed, 1 "Create New", 2 open chosenFile) after exec().
class COpenFileDlg : public QWidget
{
    Q_OBJECT
public:
    COpenFileDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    void loadDBPreviews();
    void initStyle();
    // The text cut to the shortest prefix that is too wide together with "..."; a text that would
    // lose a single character is kept whole.
    static QString cutToLength(QString text, int maxWidth, QFont font);

    CEListWidget* listWidget;
    QWidget* rightPanel;
    QWidget* bottomPanel;
    CToolButton* m_pNew;
    CToolButton* m_pOpen;
    CToolButton* m_pBrowse;
    CToolButton* m_pDelete;
    CToolButton* m_pBckManager;
    CToolButton* m_pBackupNow;
    CToolButton* m_pHelp;
    CAppSettings* settings;
    CTranslate* translator;
    QImage backgroundImage;
    CDataFile* dataFile;
    QList<CDataFile::sDBFile> summaries;
    int resultCode;
    QString chosenFile;
    QString modificationText;
    int pressedRow;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnNew();
    void OnDelete();
    void OnOpen();
    void OnBrowse();
    void OnBckManager();
    void OnThumbItemDoubleClicked(QListWidgetItem* item);
    void onHelp();
    void onSelectItem();
    void OnMoved();
    void OnSelected();
    void manualBackupNow();

private slots:
    void slot_m_pNew_enter();
    void slot_m_pOpen_enter();
    void slot_m_pBrowse_enter();
    void slot_m_pDelete_enter();
    void slot_m_pBckManager_enter();
    void slot_m_pHelp_enter();
    void slot_m_pNew_leave();
    void slot_m_pOpen_leave();
    void slot_m_pBrowse_leave();
    void slot_m_pDelete_leave();
    void slot_m_pBckManager_leave();
    void slot_m_pHelp_leave();

private:
    QString t(const char* text) const;
    QString imagePath(const char* name) const;
    CToolButton* addButton(QWidget* panel, const char* text, const char* picture, QSize size);
    void setPicture(CToolButton* button, const char* picture);
    bool hasCurrentSummary() const;
    // Rewrites row j from summary j for every row, adding or dropping rows to match the summaries.
    void rebuildRowsFromSummaries();
    // What tells summary k apart from others of the same title: its file's name, or the name of
    // the folder that holds it when the file names match too; empty for a title nobody shares.
    QString distinguishingName(int k) const;
    // Caption and tool tip of row k; with `cut` the title is shortened to the tile's width.
    void labelTile(QListWidgetItem* item, int k, bool cut);
    // Tiles with a third caption line need taller cells.
    void fitGridToCaptions();
    void closeHost();
};

// The start window's host. Escape never closes it; Return and Enter reach the content, which opens
// the current collection.
class COpenFileDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    COpenFileDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    COpenFileDlg* openFileDlg;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
