#pragma once

#include "hostdialog.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QAbstractItemView;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

// "Choose Report": the report files of the open collection with their stored previews. New,
// Copy and Add put a file under the first free name "reportN.zrr", Delete removes one after a
// question, Edit opens the designer on it. The list is reread from the folder after every change,
// so it always shows what the folder holds. A report is known only by its path: the report
// folder is the collection's images folder.
//
// The opener may attach the main window's item grid (`itemArea`: row r's item id is
// index(r, 0).data(Qt::UserRole)) or fill `printList` itself before running the window.
class CCustomReport : public QWidget
{
    Q_OBJECT
public:
    // One listed report.
    struct sDBFile {
        QString name;
        QString path;
        QImage preview; // the stored thumbnail, or "noimage.png"
    };

    // The new file names are "report1.zrr" up to this number.
    static constexpr int lastReportNumber = 999999;

    CCustomReport(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    // The collection's report folder, ending in "/"; empty without an image store.
    QString reportFolder() const;
    // The first "reportN.zrr" (N from 1 to last) that names nothing in the folder, or an empty
    // text when every name is taken.
    static QString firstFreeReportName(const QString& folder, int last = lastReportNumber);

    void loadDBPreviews();
    // False for a file that cannot be opened or is not a report of a readable version.
    bool loadDBPreview(QString path, CCustomReport::sDBFile& entry);
    void updateList();
    void updateStatus();
    void setCurentToPath(QString path);

    QList<sDBFile> reports;
    QPushButton* okButton;
    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    QListWidget* list;
    QLabel* previewLabel;
    QToolButton* printButton;
    QToolButton* pdfButton;
    QToolButton* editButton;
    QToolButton* newButton;
    QToolButton* copyButton;
    QToolButton* deleteButton;
    QToolButton* addButton;
    // Positions in the collection's item vector, in print order.
    QList<int> printList;
    // The main window's item grid, or null; not owned.
    QAbstractItemView* itemArea = nullptr;
    int currentIndex = 0;

public slots:
    void OnItemChanged();
    void OnOk();
    void OnNew();
    void OnAdd();
    void OnCopy();
    void OnDelete();
    void OnEdit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeButton(const QString& text, const char* icon);
    // The list position of the current row's report, or -1 without a valid current row.
    int selectedReport() const;
    // Copies a file into the report folder under the first free name; nothing when none is left.
    void copyIntoFolder(const QString& source);
    void reread();
};

class CCustomReportWin : public CHostDialog
{
    Q_OBJECT
public:
    CCustomReportWin(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CCustomReport* dlg;
};
