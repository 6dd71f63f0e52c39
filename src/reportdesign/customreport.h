#pragma once

#include "hostdialog.h"
#include "reportwalk.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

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
// Print and PDF lay the selected report out over the items of the print list. The opener may
// attach the main window's item grid (`itemArea`: row r's item id is index(r, 0).data(Qt::UserRole)),
// from which the list is rebuilt at each output, or fill `printList` itself before running the
// window.
class CCustomReport : public QWidget
{
    Q_OBJECT
public:
    // One listed report. A file that does not read is listed all the same, by its file name and
    // with the stand-by picture, so that it can be seen and deleted.
    struct sDBFile {
        enum Reading { Readable, Damaged, Newer };
        QString name;
        QString path;
        QImage preview; // the stored thumbnail, or "noimage.png"
        Reading reading = Readable;
    };

    enum Output { ToPrinter = 0, ToPdf = 1 };

    // The new file names are "report1.zrr" up to this number.
    static constexpr int lastReportNumber = 999999;

    CCustomReport(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    // The collection's report folder, ending in "/"; empty without an image store.
    QString reportFolder() const;
    // The first "<prefix>N.zrr" (N from 1 to last) that names nothing in the folder, or an empty
    // text when every name is taken.
    static QString firstFreeReportName(const QString& folder, int last = lastReportNumber,
                                       const QString& prefix = QStringLiteral("report"));
    // The names stored in the report files of a folder.
    static QStringList reportNames(const QString& folder, CAppSettings* settings);
    // The name itself when none of the taken names is the same, else the name followed by the
    // first number from 2 that makes it free ("Checklist 2").
    static QString freeName(const QString& name, const QStringList& taken);

    // Rereads the report list: every "*.zrr" file of the folder, ordered by name.
    void loadDBPreviews();
    // Reads a report file whole, without changing it, and fills the entry with its name and
    // preview. False, with the entry's reading saying why, for a file that cannot be opened, is
    // damaged or was written by a newer version.
    bool loadDBPreview(QString path, CCustomReport::sDBFile& entry);
    void updateList();
    void updateStatus();
    void setCurentToPath(QString path);

    // Output of the selected report over the print list: ToPrinter or ToPdf. Ends without output
    // when something is cancelled or cannot be read; margins that leave no room on the paper and
    // a PDF that cannot be written are reported.
    void printReport(int output);
    // Rebuilds the print list from the item area: the selected rows (after asking) or all rows,
    // in displayed order. False ends the output: the question was closed, or a row does not name
    // an item of the collection.
    bool rebuildPrintList();
    // True when the page or block shows record content, so that its output takes a record.
    static bool preparePrintReportBlock(CREPage* page);
    // Lays the document out over the records and draws every output page into pageImage, the
    // one image reused for the whole output (filled white first). beforePage runs when a page has
    // its records and values (its page number, the records used so far); false makes that page
    // the last, and it may give pageImage another size (paper of another size), which the page
    // then fills. afterPage receives the drawn image. Returns the number of pages drawn.
    // With onlyPage (0-based) the walk draws that one page, calling back for it alone, and stops.
    static int drawPages(CReportPE* document, const QList<int>& records, QImage& pageImage,
                         const std::function<bool(const CReportWalk::SOutputPage& page)>& beforePage,
                         const std::function<void(const QImage& image)>& afterPage, int onlyPage = -1);
    // The output pages of the document over the records, walked without drawing.
    static int countPages(CReportPE* document, const QList<int>& records);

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
    // Set by the progress window's Cancel, cleared when an output starts.
    bool stopFlag = false;

public slots:
    void OnItemChanged();
    void OnOk();
    void OnNew();
    void OnAdd();
    void OnCopy();
    void OnDelete();
    void OnEdit();
    void OnPrint();
    void OnPDF();
    void onStopReport();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeButton(const QString& text, const char* icon);
    // The list position of the current row's report, or -1 without a valid current row.
    int selectedReport() const;
    // Copies a file into the report folder under the first free file name; the new path, or an
    // empty text when no name is left or the copy failed (which is said).
    QString copyIntoFolder(const QString& source);
    // "Can't create file!" with the copy's path and the system's reason.
    void showCopyFailure(const QString& path, const QString& reason);
    // Rereads the folder; the given report is selected when the folder has it, else the one
    // selected before.
    void reread(const QString& select = QString());
    // Says that the listed report cannot be opened; false when it reads.
    bool refuseUnreadable(int index);
    // Writes the report at source as target under another name; false when it does not read or
    // cannot be written, and in the latter case `writeError` receives the system's reason.
    bool saveRenamedCopy(const QString& source, const QString& target, const QString& name, QString* writeError);
};

class CCustomReportWin : public CHostDialog
{
    Q_OBJECT
public:
    CCustomReportWin(CDataFile* collection, CAppSettings* settings, QWidget* parent);

    CCustomReport* dlg;
};
