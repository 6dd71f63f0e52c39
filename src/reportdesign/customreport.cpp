/*
 * Runs the Choose Report window over the report files in the collection's images folder.
 * loadDBPreviews reads each .zrr file whole, marks it Readable, Damaged or Newer, and sorts the
 * entries with compareNames. updateList fills the list widget, and each row carries its 1-based
 * entry position, which selectedReport maps back. New, Copy, Add, Delete and Edit change the
 * folder and then call reread, which reloads everything and reselects by path because positions
 * change with each reload.
 */
#include "customreport.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "diskutils.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "repage.h"
#include "reportcreator.h"
#include "reportdlg.h"
#include "reportpe.h"
#include "savefile.h"
#include "storage.h"
#include "translate.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

constexpr int windowWidth = 650;
constexpr int windowHeight = 590;
// A page unit is a quarter millimetre.
constexpr double unitsPerInch = 4 * 25.4;
// The report mode of the paper size dialog: a whole report in inches or millimetres.
constexpr int paperReportMode = -5;

// Names in the order a person reads them: letters without regard to case, and numbers by their
// value, so that "Checklist 2" comes before "checklist 10". Negative, 0 or positive.
int compareNames(const QString& a, const QString& b)
{
    // i and j advance separately, because runs of digits of different lengths are compared as
    // whole numbers.
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            // Leading zeros aside, the longer run of digits is the larger number.
            auto number = [](const QString& text, int& at) {
                // Leading zeros are skipped but the last digit is kept: "007" yields "7" and "000"
                // yields "0".
                while (at + 1 < text.size() && text.at(at) == QLatin1Char('0') && text.at(at + 1).isDigit())
                    ++at;
                const int start = at;
                while (at < text.size() && text.at(at).isDigit())
                    ++at;
                return text.midRef(start, at - start);
            };
            const QStringRef x = number(a, i);
            const QStringRef y = number(b, j);
            // Example: "Checklist 2" against "checklist 10" folds to equal letters up to the
            // digits; then "2" has one digit against two, so the result is negative.
            if (x.size() != y.size())
                return x.size() - y.size();
            // Runs of equal length compare as text, which for digits is their numeric order.
            if (const int order = x.compare(y))
                return order;
            continue;
        }
        const QChar x = a.at(i).toCaseFolded();
        const QChar y = b.at(j).toCaseFolded();
        if (x != y)
            return QString::localeAwareCompare(QString(x), QString(y));
        ++i;
        ++j;
    }
    // When one name is used up, the one with characters left sorts after it: "Report" comes before
    // "Report 2". Because leading zeros are skipped, "a07" and "a7" compare as 0.
    return (a.size() - i) - (b.size() - j);
}

} // namespace

CCustomReport::CCustomReport(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : QWidget(parent), dataFile(collection), settings(settings), translator(settings->translator)
{
    okButton = new QPushButton(translator->t(QStringLiteral("Done")), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CCustomReport::OnOk);

    list = new QListWidget(this);
    list->setGeometry(10, 10, 350, 480);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list, &QListWidget::itemSelectionChanged, this, &CCustomReport::OnItemChanged);

    previewLabel = new QLabel(this);
    previewLabel->setGeometry(380, 10, 256, 256);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; border: none; }"));

    newButton = makeButton(translator->t(QStringLiteral("New")), "bnew.png");
    copyButton = makeButton(translator->t(QStringLiteral("Copy")), "bcopy.png");
    addButton = makeButton(translator->t(QStringLiteral("Add")), "badd.png");
    deleteButton = makeButton(translator->t(QStringLiteral("Delete")), "bdelete.png");
    editButton = makeButton(translator->t(QStringLiteral("Edit")), "bedit.png");
    printButton = makeButton(translator->t(QStringLiteral("Print")), "bprint.png");
    pdfButton = makeButton(QStringLiteral("PDF"), "bpdf.png");
    connect(newButton, &QToolButton::clicked, this, &CCustomReport::OnNew);
    connect(copyButton, &QToolButton::clicked, this, &CCustomReport::OnCopy);
    connect(addButton, &QToolButton::clicked, this, &CCustomReport::OnAdd);
    connect(deleteButton, &QToolButton::clicked, this, &CCustomReport::OnDelete);
    connect(editButton, &QToolButton::clicked, this, &CCustomReport::OnEdit);
    connect(printButton, &QToolButton::clicked, this, &CCustomReport::OnPrint);
    connect(pdfButton, &QToolButton::clicked, this, &CCustomReport::OnPDF);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(list, DLG_EDITOR, WT_PANE_LIST);
    for (QToolButton* button : {printButton, pdfButton, editButton, newButton, copyButton, deleteButton, addButton})
        style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);

    resize(windowWidth, windowHeight);
    // The parent window (CCustomReportWin passes itself) gets the title and is placed at the fixed
    // size.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Choose Report")));
        placeFixedReportWindow(host, windowWidth, windowHeight);
    }

    // Entries must be loaded before updateList, which makes one row per entry in reports.
    loadDBPreviews();
    updateList();
}

QToolButton* CCustomReport::makeButton(const QString& text, const char* icon)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->resize(80, 44);
    button->setIcon(QIcon(settings->resourceImagesFolder + QLatin1String(icon)));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

QString CCustomReport::reportFolder() const
{
    // Without a collection or its image store the folder is empty, so New, Copy and Add do nothing
    // and the list stays empty.
    if (!dataFile || !dataFile->storage)
        return QString();
    return dataFile->storage->settings.imagesFolder;
}

QString CCustomReport::firstFreeReportName(const QString& folder, int last, const QString& prefix)
{
    // One listing instead of a million existence checks when the names run out. Every kind of
    // entry counts as taken, so a copy never lands on a folder or a link.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QSet<QString> taken(names.cbegin(), names.cend());
    // Example: with report1.zrr and report2.zrr present the result is report3.zrr. Names are
    // matched exactly, case included.
    for (int n = 1; n <= last; ++n) {
        const QString name = prefix + QString::number(n) + QStringLiteral(".zrr");
        if (!taken.contains(name))
            return name;
    }
    return QString();
}

QStringList CCustomReport::reportNames(const QString& folder, CAppSettings* settings)
{
    QStringList names;
    // The folder is joined to file names directly, so it must end in a separator; links are left
    // out.
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.zrr")}, QDir::Files | QDir::NoSymLinks)) {
        QFile report(folder + file);
        if (!report.open(QIODevice::ReadOnly))
            continue;
        QDataStream stream(&report);
        QString name;
        QImage preview;
        // Only files whose header reads without error add their name; the others are skipped
        // without notice.
        if (CReportPE::readHeader(stream, name, preview, settings) == 0)
            names << name;
    }
    return names;
}

QString CCustomReport::freeName(const QString& name, const QStringList& taken)
{
    QString candidate = name;
    // Each taken name rules out at most one number, so the search ends within their count.
    for (int n = 2; taken.contains(candidate, Qt::CaseInsensitive); ++n)
        candidate = name + QLatin1Char(' ') + QString::number(n);
    // Example: "Checklist" with "checklist" and "Checklist 2" taken gives "Checklist 3", since
    // taken names are matched without regard to case.
    return candidate;
}

void CCustomReport::loadDBPreviews()
{
    // The list is cleared first, so a missing folder or a folder without reports leaves an empty
    // list.
    reports.clear();
    const QString folder = reportFolder();
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.zrr")}, QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QString& name : names) {
        sDBFile entry;
        // A failed read still yields a row, under its file name and with the stand-by picture; its
        // reading keeps the reason set by loadDBPreview.
        if (!loadDBPreview(folder + name, entry)) {
            entry.name = name;
            entry.path = folder + name;
            entry.preview = CREPage::noImage(settings);
        }
        reports.append(entry);
    }
    // Names that compareNames finds equal fall back to the path, so the order does not depend on
    // the listing order.
    std::stable_sort(reports.begin(), reports.end(), [](const sDBFile& a, const sDBFile& b) {
        const int order = compareNames(a.name, b.name);
        return order != 0 ? order < 0 : a.path < b.path;
    });
}

bool CCustomReport::loadDBPreview(QString path, CCustomReport::sDBFile& entry)
{
    // Damaged until the file proves otherwise, so every early return leaves a reason in the entry.
    entry.reading = sDBFile::Damaged;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString name;
    QImage preview;
    {
        QDataStream stream(&file);
        const int head = CReportPE::readHeader(stream, name, preview, settings);
        // A header result of -3 marks a file from a newer version; any other nonzero result leaves
        // Damaged.
        if (head == -3)
            entry.reading = sDBFile::Newer;
        if (head != 0)
            return false;
    }
    // A header that reads says nothing of the pages behind it: the file is read whole, as Edit
    // and the output read it, so that a damaged report is known as such from the start.
    CReportPE reader(dataFile, settings);
    QDataStream whole(&file);
    // Reading the header moved the file position, so the file is rewound before the full load.
    if (!file.seek(0) || reader.load(whole) != 0)
        return false;
    // Path, name and preview are set only on success; on failure the caller fills in path and
    // name.
    entry.reading = sDBFile::Readable;
    entry.path = path;
    entry.name = name;
    entry.preview = preview;
    return true;
}

void CCustomReport::updateList()
{
    // Refilling the list reports selection changes, which would move the current index.
    const int wanted = currentIndex;
    list->clear();
    for (int i = 0; i < reports.size(); ++i) {
        auto* row = new QListWidgetItem(reports.at(i).name, list);
        // Rows store the 1-based entry position, so a row without data (0) is never taken for the
        // first entry.
        row->setData(Qt::UserRole, i + 1);
    }
    previewLabel->clear();
    // A position past the end, as after a delete, falls back to the first report. With no reports
    // the index stays as it was.
    if (wanted < reports.size()) {
        currentIndex = wanted;
        list->setCurrentRow(wanted);
    } else if (!reports.isEmpty()) {
        currentIndex = 0;
        list->setCurrentRow(0);
    }
    updateStatus();
}

int CCustomReport::selectedReport() const
{
    const QListWidgetItem* row = list->currentItem();
    if (!row)
        return -1;
    const int number = row->data(Qt::UserRole).toInt();
    // Only numbers from 1 to the entry count map to a position; anything else gives -1.
    return number >= 1 && number <= reports.size() ? number - 1 : -1;
}

void CCustomReport::updateStatus()
{
    const bool selected = selectedReport() >= 0;
    // New and Add stay enabled, as they need no selection.
    for (QToolButton* button : {deleteButton, copyButton, editButton, printButton, pdfButton})
        button->setEnabled(selected);
}

void CCustomReport::setCurentToPath(QString path)
{
    for (int i = 0; i < reports.size(); ++i) {
        // Matched by exact path; nothing changes when no entry has it.
        if (reports.at(i).path == path) {
            list->setCurrentRow(i);
            return;
        }
    }
}

void CCustomReport::OnItemChanged()
{
    updateStatus();
    const int index = selectedReport();
    if (index < 0)
        return;
    previewLabel->setPixmap(QPixmap::fromImage(reports.at(index).preview));
    // Remembered so that updateList can restore the selection after refilling.
    currentIndex = index;
}

void CCustomReport::OnOk()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void CCustomReport::reread(const QString& select)
{
    // The selected path is taken before reloading, because positions change with the new listing.
    const int before = selectedReport();
    const QString kept = before >= 0 ? reports.at(before).path : QString();
    loadDBPreviews();
    currentIndex = 0;
    // The requested path wins over the previous one, and an empty or absent path is passed over.
    // For example, after a failed copy the earlier selection returns.
    for (const QString& wanted : {select, kept}) {
        if (wanted.isEmpty())
            continue;
        auto at = std::find_if(reports.cbegin(), reports.cend(), [&wanted](const sDBFile& e) { return e.path == wanted; });
        if (at != reports.cend()) {
            currentIndex = int(at - reports.cbegin());
            break;
        }
    }
    updateList();
}

bool CCustomReport::refuseUnreadable(int index)
{
    const sDBFile::Reading reading = reports.at(index).reading;
    // Newer and Damaged each get their own message; the caller stops when this returns true.
    if (reading == sDBFile::Readable)
        return false;
    const QString text = reading == sDBFile::Newer
        ? QStringLiteral("The report was saved by a newer version of the program.")
        : QStringLiteral("The report file is damaged and cannot be opened.");
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")), translator->t(text), settings, this);
    return true;
}

void CCustomReport::OnNew()
{
    const QString folder = reportFolder();
    // With every name taken there is nowhere to save the new report: nothing to design.
    const QString fileName = firstFreeReportName(folder);
    if (folder.isEmpty() || fileName.isEmpty())
        return;

    QString name;
    QSizeF pageSize;
    {
        std::unique_ptr<CPaperSizeDlgWin> paper(new CPaperSizeDlgWin(settings, this, false, paperReportMode));
        paper->dlg->selPaperCombo();
        // A new report starts with a name none of the listed ones has.
        QStringList taken;
        for (const sDBFile& entry : qAsConst(reports))
            taken << entry.name;
        paper->dlg->nameEdit->setText(freeName(paper->dlg->nameEdit->text(), taken));
        CModalSeam::exec(paper.get());
        // A nonzero result ends New without creating a file.
        if (paper->dlg->result != 0)
            return;
        name = paper->dlg->nameEdit->text();
        // The dialog's width and height are multiplied by 101.6 page units per inch; 8.5 by 11
        // gives 863.6 by 1117.6 units.
        pageSize = QSizeF(paper->dlg->width * unitsPerInch, paper->dlg->height * unitsPerInch);
    }

    {
        std::unique_ptr<CReportCreatorWin> designer(new CReportCreatorWin(dataFile, settings, this, CReportCreator::ReportMode));
        CReportPE* document = designer->dlg->canvas;
        document->reportName = name;
        // The page size is set only when the new document has a current page.
        if (document->currentPage)
            document->currentPage->setPageSize(pageSize);
        // The document gets the bare file name chosen above, not the full path.
        document->fileName = fileName;
        designer->dlg->init();
        document->OnZoomNormal();
        CModalSeam::exec(designer.get());
    }
    // Selects the new report if its file now exists; otherwise the previous selection is kept.
    reread(folder + fileName);
}

QString CCustomReport::copyIntoFolder(const QString& source)
{
    const QString folder = reportFolder();
    const QString name = firstFreeReportName(folder);
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    if (!duCopyFile(source, folder + name)) {
        // errno is read right after the failed copy, before another call can change it.
        const QString reason = qt_error_string(errno);
        showCopyFailure(folder + name, reason);
        return QString();
    }
    return folder + name;
}

void CCustomReport::showCopyFailure(const QString& path, const QString& reason)
{
    // Without a word the reread list would simply show nothing new, as if Copy had not been
    // pressed.
    CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't create file!"), path, reason, settings, this);
}

void CCustomReport::OnAdd()
{
    const QString path = CModalSeam::getOpenFileName(this, translator->t(QStringLiteral("Add Report")),
                                                     CAppSettings::getDefaultDocFolder(QString()),
                                                     translator->t(QStringLiteral("Report files")) + QStringLiteral("(*.zrr)"));
    // Cancelling the file dialog gives an empty path, which ends Add here, as any path under four
    // characters does.
    if (path.size() < 4)
        return;
    // The content is not examined: a file that does not read is listed as such.
    reread(copyIntoFolder(path));
}

void CCustomReport::OnCopy()
{
    const int index = selectedReport();
    const QString folder = reportFolder();
    const QString fileName = firstFreeReportName(folder);
    if (index < 0 || folder.isEmpty() || fileName.isEmpty())
        return;
    // The entry is copied, since the reread at the end replaces the list.
    const sDBFile original = reports.at(index);
    const QString copy = folder + fileName;
    QStringList taken;
    for (const sDBFile& entry : qAsConst(reports))
        taken << entry.name;
    // The copy is told apart by its name; a file that does not read is copied as it is.
    QString writeError;
    // A readable report is loaded, renamed with freeName and saved as the copy.
    bool copied = original.reading == sDBFile::Readable
        && saveRenamedCopy(original.path, copy, freeName(original.name, taken), &writeError);
    // An empty write error means the source did not load or is not Readable, so its bytes are
    // copied as they are. A failed save that did set an error is not retried.
    if (!copied && writeError.isEmpty()) {
        copied = duCopyFile(original.path, copy);
        if (!copied)
            writeError = qt_error_string(errno);
    }
    if (!copied)
        showCopyFailure(copy, writeError);
    // The copy is selected when it exists; after a failure the previous selection stays.
    reread(copy);
}

bool CCustomReport::saveRenamedCopy(const QString& source, const QString& target, const QString& name,
                                    QString* writeError)
{
    CReportPE document(dataFile, settings);
    QFile in(source);
    QDataStream read(&in);
    // A load failure returns without touching writeError, which tells the caller to fall back to a
    // byte copy.
    if (!in.open(QIODevice::ReadOnly) || document.load(read) != 0)
        return false;
    document.reportName = name;
    CSaveFile out(target);
    QDataStream write(&out);
    // The copy counts as written only when open, save and commit all succeed.
    if (out.open(QIODevice::WriteOnly) && document.save(write) == 0 && out.commit())
        return true;
    *writeError = out.errorString();
    return false;
}

void CCustomReport::OnDelete()
{
    const int index = selectedReport();
    if (index < 0)
        return;
    const QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
        + translator->t(QStringLiteral("Do You want to delete selected item?")) + QStringLiteral("\r\n")
        + reports.at(index).name;
    // An answer of 0 removes the file; whether the removal succeeded shows only in the reread
    // list.
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this, nullptr) == 0)
        QFile::remove(reports.at(index).path);
    // The list is reread even after a refusal, keeping the selection while the file is still
    // there.
    reread();
}

void CCustomReport::OnEdit()
{
    const int index = selectedReport();
    // Damaged and Newer reports are refused with a message before the designer is made.
    if (index < 0 || refuseUnreadable(index))
        return;
    const QString path = reports.at(index).path;
    {
        std::unique_ptr<CReportCreatorWin> designer(new CReportCreatorWin(dataFile, settings, this, CReportCreator::ReportMode));
        CReportPE* document = designer->dlg->canvas;
        document->fileName = QFileInfo(path).fileName();
        QFile file(path);
        QDataStream stream(&file);
        // A report that no longer loads (changed since the listing) leaves an empty document;
        // saving that from the designer would replace the file, so the designer does not open.
        if (!file.open(QIODevice::ReadOnly) || document->load(stream) != 0) {
            // Marked Damaged so that the message says damaged, whatever the listing said.
            reports[index].reading = sDBFile::Damaged;
            refuseUnreadable(index);
            reread();
            return;
        }
        file.close();
        designer->dlg->init();
        CModalSeam::exec(designer.get());
    }
    // Reread to show what the designer wrote, keeping the selected path.
    reread();
}

void CCustomReport::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CCustomReport::resizeEvent(QResizeEvent* event)
{
    // Positions are fixed; only the Done button follows the size, centred and 30 px above the
    // bottom, so at width 650 it sits at x 285.
    ASProcessResizeEvent(this, event);
    list->setGeometry(10, 10, 350, 480);
    previewLabel->setGeometry(380, 10, 256, 256);
    newButton->move(10, 500);
    copyButton->move(95, 500);
    addButton->move(180, 500);
    deleteButton->move(270, 500);
    editButton->move(380, 500);
    printButton->move(470, 500);
    pdfButton->move(555, 500);
    okButton->move(width() / 2 - 40, height() - 30);
}

CCustomReportWin::CCustomReportWin(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    // The content widget is made with this host as parent, so its constructor titles and places
    // this window.
    dlg = new CCustomReport(collection, settings, this);
}
