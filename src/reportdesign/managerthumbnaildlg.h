#pragma once

#include "hostdialog.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CReportCreatorWin;
class CTranslate;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

// "Cards Manager": the open collection's card designs with a rendered preview of the chosen one,
// and the commands that create (through the quick cards creator), edit (in the card designer)
// and delete them. Every change goes straight into the collection in memory.
//
// Use: build a CCManagerThumbnailDlgWin over the open collection and run it; afterwards
// `modified` tells whether the designs changed.
class CManagerThumbnailDlg : public QWidget
{
    Q_OBJECT
public:
    // One design of the list.
    struct sDBFile {
        QString name;
        QString text;   // always empty for a card design
        QImage preview; // the header's thumbnail, or "noimage.png"
        // The design's place in the collection's list. Designs whose header does not read are
        // left out of the list, so a row alone would address the wrong design after one.
        int position = -1;
    };

    CManagerThumbnailDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    // One entry per design whose header reads, in stored order.
    static QList<sDBFile> getThimbSet(CDataFile* file);
    // The name and preview of one design; false when it is no card design this program reads.
    static bool loadDBPreview(QByteArray bytes, sDBFile& entry, CAppSettings* settings);

    int result = 0; // 0 after OnOk, -1 after OnCancel
    QPushButton* doneButton;
    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    QListWidget* designList;
    QLabel* previewLabel;
    QToolButton* editButton;
    QToolButton* newButton;
    QToolButton* deleteButton;
    bool modified = false;
    QList<sDBFile> entries;

public slots:
    // The card of the design held by designer, filled with the item at itemIndex: the size of
    // the design's current page / 1.334 x scale; a 10 x 10 white image for an item outside the
    // collection or a design without pages. The designer only holds the document.
    static QImage slotPrintReport(int itemIndex, CDataFile* file, CReportCreatorWin* designer, double scale = 1.0,
                                  bool highlight = false);

    void OnUpdateSettingList();
    void OnItemChanged();
    void OnOk();
    void OnCancel();
    void OnNew();
    void OnEdit();
    void OnDelete();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeWidgets();
    // The stored position of the current row's design, or -1.
    int currentPosition() const;
    void markModified();
    void closeHost();
};

// The window of the cards manager.
class CCManagerThumbnailDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CCManagerThumbnailDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CManagerThumbnailDlg* dlg;
};
