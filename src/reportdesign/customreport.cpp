#include "customreport.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "repage.h"
#include "reportcreator.h"
#include "reportdlg.h"
#include "reportpe.h"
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

#include <memory>

namespace {

constexpr int windowWidth = 650;
constexpr int windowHeight = 590;
// A page unit is a quarter millimetre.
constexpr double unitsPerInch = 4 * 25.4;
// The report mode of the paper size dialog: a whole report in inches or millimetres.
constexpr int paperReportMode = -5;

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
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Choose Report")));
        placeFixedReportWindow(host, windowWidth, windowHeight);
    }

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
    for (int n = 1; n <= last; ++n) {
        const QString name = prefix + QString::number(n) + QStringLiteral(".zrr");
        if (!taken.contains(name))
            return name;
    }
    return QString();
}

void CCustomReport::loadDBPreviews()
{
    reports.clear();
    const QString folder = reportFolder();
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.zrr")}, QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QString& name : names) {
        sDBFile entry;
        if (loadDBPreview(folder + name, entry))
            reports.append(entry);
    }
}

bool CCustomReport::loadDBPreview(QString path, CCustomReport::sDBFile& entry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&file);
    QString name;
    QImage preview;
    if (CReportPE::readHeader(stream, name, preview, settings) != 0)
        return false;
    entry.path = path;
    entry.name = name;
    entry.preview = preview;
    return true;
}

void CCustomReport::updateList()
{
    list->clear();
    for (int i = 0; i < reports.size(); ++i) {
        auto* row = new QListWidgetItem(reports.at(i).name, list);
        row->setData(Qt::UserRole, i + 1);
    }
    previewLabel->clear();
    if (currentIndex < reports.size()) {
        list->setCurrentRow(currentIndex);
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
    return number >= 1 && number <= reports.size() ? number - 1 : -1;
}

void CCustomReport::updateStatus()
{
    const bool selected = selectedReport() >= 0;
    for (QToolButton* button : {deleteButton, copyButton, editButton, printButton, pdfButton})
        button->setEnabled(selected);
}

void CCustomReport::setCurentToPath(QString path)
{
    for (int i = 0; i < reports.size(); ++i) {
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
    currentIndex = index;
}

void CCustomReport::OnOk()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void CCustomReport::reread()
{
    loadDBPreviews();
    updateList();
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
        CModalSeam::exec(paper.get());
        if (paper->dlg->result != 0)
            return;
        name = paper->dlg->nameEdit->text();
        pageSize = QSizeF(paper->dlg->width * unitsPerInch, paper->dlg->height * unitsPerInch);
    }

    {
        std::unique_ptr<CReportCreatorWin> designer(new CReportCreatorWin(dataFile, settings, this, CReportCreator::ReportMode));
        CReportPE* document = designer->dlg->canvas;
        document->reportName = name;
        if (document->currentPage)
            document->currentPage->setPageSize(pageSize);
        document->fileName = fileName;
        designer->dlg->init();
        document->OnZoomNormal();
        CModalSeam::exec(designer.get());
    }
    reread();
}

void CCustomReport::copyIntoFolder(const QString& source)
{
    const QString folder = reportFolder();
    const QString name = firstFreeReportName(folder);
    if (!folder.isEmpty() && !name.isEmpty())
        QFile::copy(source, folder + name);
}

void CCustomReport::OnAdd()
{
    const QString path = CModalSeam::getOpenFileName(this, translator->t(QStringLiteral("Add Report")),
                                                     CAppSettings::getDefaultDocFolder(QString()),
                                                     translator->t(QStringLiteral("Report files")) + QStringLiteral("(*.zrr)"));
    if (path.size() < 4)
        return;
    // The content is not examined: a file whose header does not read stays out of the list.
    copyIntoFolder(path);
    reread();
}

void CCustomReport::OnCopy()
{
    const int index = selectedReport();
    if (index < 0)
        return;
    copyIntoFolder(reports.at(index).path);
    reread();
}

void CCustomReport::OnDelete()
{
    const int index = selectedReport();
    if (index < 0)
        return;
    const QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
        + translator->t(QStringLiteral("Do You want to delete selected item?")) + QStringLiteral("\r\n")
        + reports.at(index).name;
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this, nullptr) == 0)
        QFile::remove(reports.at(index).path);
    reread();
}

void CCustomReport::OnEdit()
{
    const int index = selectedReport();
    if (index < 0)
        return;
    const QString path = reports.at(index).path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    {
        std::unique_ptr<CReportCreatorWin> designer(new CReportCreatorWin(dataFile, settings, this, CReportCreator::ReportMode));
        CReportPE* document = designer->dlg->canvas;
        document->fileName = QFileInfo(path).fileName();
        QDataStream stream(&file);
        // A report that does not load leaves an empty document; saving that from the designer
        // would replace the damaged file, so the designer does not open.
        if (document->load(stream) != 0)
            return;
        file.close();
        designer->dlg->init();
        CModalSeam::exec(designer.get());
    }
    reread();
}

void CCustomReport::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CCustomReport::resizeEvent(QResizeEvent* event)
{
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
    dlg = new CCustomReport(collection, settings, this);
}
