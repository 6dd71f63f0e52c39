/*
 * Runs the Cards Manager: a list of the document's card designs, a rendered preview of the chosen
 * one, and buttons to add, edit and delete designs. The list is rebuilt from the designs stored in
 * the document by getThimbSet, and each row keeps the index of its design, so rows and design
 * positions can differ once a design's header fails to read. Choosing a row loads that design into
 * a temporary designer and renders card 0 as the preview. Edits and deletions rebuild the list and
 * mark the document modified; a deletion also shifts the cards view settings to match the new
 * design indices.
 */
#include "managerthumbnaildlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "thumbnailsetting.h"
#include "translate.h"

#include <QDataStream>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int dialogWidth = 460;
constexpr int dialogHeight = 570;
// Joins the per-design scale entries held in the second cards view setting.
const QString scaleSeparator = QStringLiteral("[,]");

} // namespace

CManagerThumbnailDlg::CManagerThumbnailDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent), dataFile(file), settings(settings), translator(settings->translator)
{
    doneButton = new QPushButton(translator->t(QStringLiteral("Done")), this);
    doneButton->resize(80, 20);
    connect(doneButton, &QPushButton::clicked, this, &CManagerThumbnailDlg::OnOk);

    designList = new QListWidget(this);
    designList->setMovement(QListView::Static);
    designList->setFlow(QListView::TopToBottom);
    designList->setViewMode(QListView::ListMode);
    designList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each change of selection redraws the preview through OnItemChanged.
    connect(designList, &QListWidget::itemSelectionChanged, this, &CManagerThumbnailDlg::OnItemChanged);

    previewLabel = new QLabel(this);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));

    // Builds each of the three 80 by 44 tool buttons with translated text over an icon loaded from
    // the resource images folder.
    auto toolButton = [this](const char* text, const char* icon) {
        auto* button = new QToolButton(this);
        button->resize(80, 44);
        button->setText(translator->t(QString::fromLatin1(text)));
        button->setIcon(QIcon(this->settings->resourceImagesFolder + QLatin1String(icon)));
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return button;
    };
    newButton = toolButton("New", "bnew.png");
    deleteButton = toolButton("Delete", "bdelete.png");
    editButton = toolButton("Edit", "bedit.png");
    connect(newButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnNew);
    connect(deleteButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnDelete);
    connect(editButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnEdit);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(doneButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(designList, DLG_EDITOR, WT_PANE_LIST);
    for (QToolButton* button : {newButton, deleteButton, editButton})
        style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);

    resize(dialogWidth, dialogHeight);
    placeWidgets();
    // The host gets a fixed 460 by 570 size, with only a title and a close button in its frame.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Cards Manager")));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        host->resize(dialogWidth, dialogHeight);
        host->setFixedSize(dialogWidth, dialogHeight);
        centreOverOwner(host);
    }

    // The fill itself is silent, so choosing row 0 afterwards is what draws the first preview.
    OnUpdateSettingList();
    designList->setCurrentRow(0);
}

void CManagerThumbnailDlg::placeWidgets()
{
    // Fixed layout: only Done follows the current size, centred and 30 pixels above the bottom
    // edge.
    designList->setGeometry(10, 10, 350, 220);
    previewLabel->setGeometry(10, 240, 440, 280);
    newButton->move(370, 10);
    deleteButton->move(370, 60);
    editButton->move(370, 110);
    doneButton->move(width() / 2 - 40, height() - 30);
}

QList<CManagerThumbnailDlg::sDBFile> CManagerThumbnailDlg::getThimbSet(CDataFile* file)
{
    QList<sDBFile> set;
    // A null file gives an empty set.
    if (!file)
        return set;
    const QList<QByteArray>& designs = file->doc.cardDesigns;
    // A design whose header does not read is left out, but position keeps its real index: with the
    // second of three designs unreadable, rows 0 and 1 hold positions 0 and 2.
    for (int i = 0; i < designs.size(); ++i) {
        sDBFile entry;
        if (loadDBPreview(designs.at(i), entry, file->settings)) {
            entry.position = i;
            set.append(entry);
        }
    }
    return set;
}

bool CManagerThumbnailDlg::loadDBPreview(QByteArray bytes, sDBFile& entry, CAppSettings* settings)
{
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QString name;
    QImage preview;
    // A nonzero result from readHeader rejects the design and leaves entry untouched.
    if (CReportPE::readHeader(stream, name, preview, settings) != 0)
        return false;
    entry.text.clear();
    entry.name = name;
    entry.preview = preview;
    return true;
}

QImage CManagerThumbnailDlg::slotPrintReport(int itemIndex, CDataFile* file, CReportCreatorWin* designer,
                                             double scale, bool highlight)
{
    // Out of range or without a designer, the result is a 10 by 10 white image rather than a null
    // one, so a caller can still show it.
    if (!file || !designer || !designer->dlg || itemIndex < 0 || itemIndex >= file->doc.items.size()) {
        QImage blank(10, 10, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        return blank;
    }
    return designer->dlg->canvas->renderCard(itemIndex, scale, highlight);
}

void CManagerThumbnailDlg::OnUpdateSettingList()
{
    // The list's own signals would render a preview for every row added.
    const QSignalBlocker quiet(designList);
    // entries and the rows stay parallel: row i shows entries[i].
    designList->clear();
    entries = getThimbSet(dataFile);
    for (const sDBFile& entry : qAsConst(entries))
        designList->addItem(entry.name);
    // The old preview is cleared; a caller's later setCurrentRow draws the new one.
    previewLabel->clear();
}

int CManagerThumbnailDlg::currentPosition() const
{
    // Turns the current row into its design index, or -1 when no row is current or the position
    // lies past the designs now stored.
    const int row = designList->currentRow();
    if (row < 0 || row >= entries.size())
        return -1;
    const int position = entries.at(row).position;
    return position < dataFile->doc.cardDesigns.size() ? position : -1;
}

void CManagerThumbnailDlg::OnItemChanged()
{
    const int position = currentPosition();
    if (position < 0)
        return;
    QByteArray bytes = dataFile->doc.cardDesigns.at(position);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    // A report-mode designer built on the stack only to render the preview; it is destroyed when
    // the method returns.
    CReportCreatorWin designer(dataFile, settings, this, CReportCreator::ReportMode);
    // A design the loader rejects is shown as the load leaves the document: an empty card.
    designer.dlg->canvas->load(stream);
    // Card 0, at scale 1.0 and without highlight.
    const QImage card = slotPrintReport(0, dataFile, &designer, 1.0, false);
    previewLabel->setPixmap(QPixmap::fromImage(card));
}

void CManagerThumbnailDlg::OnNew()
{
    CThumbnailSettingWin creator(dataFile, settings, this);
    CModalSeam::exec(&creator);
    // Only result 1 from the creator counts as a new design; anything else leaves the list as it
    // was.
    if (creator.dlg->result != 1)
        return;
    OnUpdateSettingList();
    // The last row is chosen, showing the design appended last.
    designList->setCurrentRow(designList->count() - 1);
    markModified();
}

void CManagerThumbnailDlg::OnEdit()
{
    // The row is kept so the same row can be chosen again after the list is rebuilt.
    const int row = designList->currentRow();
    const int position = currentPosition();
    if (position < 0)
        return;
    QByteArray bytes = dataFile->doc.cardDesigns.at(position);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    CReportCreatorWin designer(dataFile, settings, this, CReportCreator::CardMode);
    CReportCreator* creator = designer.dlg;
    // The designer gets the design's position and no file name.
    creator->cardIndex = position;
    creator->canvas->fileName.clear();
    // A damaged design would open as an empty card, and saving that would overwrite what is
    // left of it: the design is not opened at all.
    if (creator->canvas->load(stream) != 0)
        return;
    // init runs only once the load has succeeded.
    creator->init();
    CModalSeam::exec(&designer);

    // The list is rebuilt and marked modified whatever happened in the designer.
    OnUpdateSettingList();
    designList->setCurrentRow(row);
    markModified();
}

void CManagerThumbnailDlg::OnDelete()
{
    const QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
        + translator->t(QStringLiteral("Do You want to delete selected item?"));
    // Any answer other than 0 cancels the deletion.
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this) != 0)
        return;

    const int row = designList->currentRow();
    const int position = currentPosition();
    if (position >= 0) {
        dataFile->doc.cardDesigns.removeAt(position);
        QStringList& view = dataFile->doc.cardViewSettings;
        if (view.size() >= 2) {
            // Scale entry position+1 belongs to the design being removed: with designs 0 to 2 and
            // position 1, entry 2 goes.
            QStringList scales = view.at(1).split(scaleSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
            if (position + 1 < scales.size())
                scales.removeAt(position + 1);
            view[1] = scales.join(scaleSeparator);
        }
        // The cards view's choice follows its design: the deleted one falls back to the default
        // card, later ones move up with their designs.
        if (!view.isEmpty()) {
            bool ok = false;
            // With a chosen value of 3 and position 1 the choice becomes 2; a value below
            // position, or one that is not a number, stays.
            const int chosen = view.at(0).toInt(&ok);
            if (ok && chosen == position)
                view[0] = QStringLiteral("-1");
            else if (ok && chosen > position)
                view[0] = QString::number(chosen - 1);
        }
    }

    OnUpdateSettingList();
    // The same row stays chosen, or the one above when the last row was deleted; deleting the only
    // row leaves -1, no row.
    designList->setCurrentRow(row < designList->count() ? row : row - 1);
    markModified();
}

void CManagerThumbnailDlg::markModified()
{
    modified = true;
    // Both the dialog's own flag and the document's modified marker are set.
    dataFile->local.modified.set();
}

void CManagerThumbnailDlg::OnOk()
{
    // Done reports 0, while OnCancel reports -1; both only close the host.
    result = 0;
    closeHost();
}

void CManagerThumbnailDlg::OnCancel()
{
    result = -1;
    closeHost();
}

void CManagerThumbnailDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void CManagerThumbnailDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CManagerThumbnailDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    // Widgets are placed again after the style's resize handling has run.
    placeWidgets();
}

// ---------------------------------------------------------------------------------------------

CCManagerThumbnailDlgWin::CCManagerThumbnailDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    dlg = new CManagerThumbnailDlg(file, settings, this);
    // The content sits at the host's top-left corner and fills the fixed size the content itself
    // gives the host.
    dlg->move(0, 0);
}
