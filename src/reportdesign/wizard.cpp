/*
 * Generates checklist and card reports from the fields the user puts in "Field order", plus
 * columns, rows, line height, title placement and page size. OnOk builds an unseen CReportPE at
 * canvas size. generate then lays out one block holding the fields, repeats it on a grid of block
 * items and adds the optional header items. saveReport writes the result under a free
 * "wizard_report" name in the collection's images folder through CSaveFile. result is 0 after a
 * saved report and -1 after Cancel, an empty order or a failed save. A failed save leaves the
 * dialog open so the user can try Ok again.
 */
#include "wizard.h"

#include "appsettings.h"
#include "appstyle.h"
#include "customreport.h"
#include "hostclose.h"
#include "datafile.h"
#include "fieldplacement.h"
#include "fieldtilelist.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"
#include "savefile.h"
#include "storage.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace {

// 4 units per millimetre times 25.4 mm: a width of 812.8 units shows as 8.00 inches in the paper
// dialog and converts back to 812.8.
constexpr double pageUnitsPerInch = 101.6;
// Page units per inch over millimetres per inch: the paper dialog answers in inches.
constexpr double unitsPerMillimetre = 4.0;
constexpr double mmPerInch = 25.4;
// A page-unit distance divided by this is close to the same distance in viewport pixels at the
// zoom 0.75 of a new document.
constexpr double toViewport = 1.32;
// The generated document is measured as if it sat in the designer's canvas.
const QSize canvasSize(550, 500);
// The wizard's fixed size per mode; the cards size is taller so it can show the Layout and Images
// rows.
const QSize checklistSize(580, 285);
const QSize cardsSize(580, 385);

// Truncates toward zero, so negative values move up: −2.7 becomes −2. Every position and count
// here uses it rather than rounding.
int truncToInt(double v)
{
    return int(v);
}

} // namespace

CWizardContentList::CWizardContentList(CDataFile* collection, CAppSettings* settings, int mode, QWidget* parent)
    : QWidget(parent), mode(mode), settings(settings), translator(settings->translator), collection(collection)
{
    auto t = [this](const char* text) { return translator->t(QLatin1String(text)); };
    const bool cards = mode == Cards;
    // A generated report is named for its kind, with a number when the folder has one of that name.
    const QString folder = collection && collection->storage ? collection->storage->settings.imagesFolder : QString();
    reportName = CCustomReport::freeName(cards ? t("Cards") : t("Checklist"),
                                         folder.isEmpty() ? QStringList() : CCustomReport::reportNames(folder, settings));

    okButton = new QPushButton(t("Ok"), this);
    // height() is not yet final here; the buttons are moved again once initStyle has sized the
    // widget.
    okButton->setGeometry(300, height() - 30, 80, 20);
    connect(okButton, &QPushButton::clicked, this, &CWizardContentList::OnOk);
    cancelButton = new QPushButton(t("Cancel"), this);
    cancelButton->setGeometry(200, height() - 30, 80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CWizardContentList::OnExit);

    titleCombo = new QComboBox(this);
    titleCombo->addItems({t("Hide"), t("Top"), t("Bottom")});
    titleCombo->setGeometry(400, 24, 170, 25);
    titleCombo->setCurrentIndex(TitleHide);
    connect(titleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CWizardContentList::slotOnTitle);

    // Both counts divide the page, so neither may reach 0.
    columnsSpin = new QSpinBox(this);
    // The rows spin box exists only in cards mode. generateCards is the only reader of rowsSpin,
    // and it runs only in that mode.
    columnsSpin->setGeometry(400, 70, cards ? 80 : 170, 25);
    columnsSpin->setRange(1, 10);
    columnsSpin->setValue(2);
    if (cards) {
        rowsSpin = new QSpinBox(this);
        rowsSpin->setGeometry(490, 70, 80, 25);
        rowsSpin->setRange(1, 20);
        rowsSpin->setValue(5);
    }

    lineHeightSpin = new QSpinBox(this);
    lineHeightSpin->setGeometry(400, 208, 170, 25);
    lineHeightSpin->setRange(3, 10);
    // Cards start with a line height of 4, checklists with 3.
    lineHeightSpin->setValue(cards ? 4 : 3);

    layoutCombo = new QComboBox(this);
    layoutCombo->addItems({t("Vertical"), t("Horizontal")});
    layoutCombo->setGeometry(400, 254, 170, 25);
    layoutCombo->setCurrentIndex(0);
    // The layout and images controls are always created but shown only for cards; the checklist
    // path never reads them.
    layoutCombo->setVisible(cards);

    imagesSpin = new QSpinBox(this);
    imagesSpin->setGeometry(400, 300, 170, 25);
    imagesSpin->setRange(1, 10);
    imagesSpin->setValue(1);
    imagesSpin->setVisible(cards);

    dateCheck = new QCheckBox(t("Date"), this);
    dateCheck->setGeometry(400, 103, 170, 25);
    pageNumbersCheck = new QCheckBox(t("Page Numbers"), this);
    pageNumbersCheck->setGeometry(400, 129, 170, 25);

    pageSettingsButton = new QPushButton(t("Page settings"), this);
    pageSettingsButton->setGeometry(400, 162, 170, 25);
    connect(pageSettingsButton, &QPushButton::clicked, this, &CWizardContentList::slotOnListSetting);

    // The first container is "Field order", which receives fields; the second is the "Available
    // fields" source. Only the first reports selections.
    lists << new CWCLContainer(settings, this, true) << new CWCLContainer(settings, this, false);
    lists.at(0)->placeFramed(QRect(15, 25, 180, 190));
    lists.at(1)->placeFramed(QRect(205, 25, 180, 190));
    connect(lists.at(0)->listWidget(), &CFieldTileList::itemSel, this, &CWizardContentList::OnItemSelected);

    // Calling this once at start disables the date and page-number boxes while the title is
    // hidden.
    slotOnTitle(titleCombo->currentIndex());
    loadField();
    initStyle();
    okButton->move(width() / 2 + 10, height() - 30);
    cancelButton->move(width() / 2 - 90, height() - 30);
}

QList<CFieldTileList*> CWizardContentList::tileLists() const
{
    return tileListsOf(lists);
}

void CWizardContentList::loadField()
{
    if (!collection)
        return;
    CFieldTileList* available = lists.at(1)->tileList();
    const QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    for (int i = 0; i < fields.size(); ++i) {
        const CDataFile::sdtype& field = fields.at(i);
        // Icon, Authors, the two placeholder kinds and every kind past Time are never offered.
        switch (field.type) {
        case CDataFile::ET_NONE5:
        case CDataFile::ET_ICON:
        case CDataFile::ET_NONE12:
        case CDataFile::ET_AUTHORS:
            continue;
        default:
            if (field.type > CDataFile::ET_TIME)
                continue;
        }
        // A card shows the item's pictures on its own, from the last Image List field.
        if (mode == Cards && field.type == CDataFile::ET_IMAGELIST) {
            imageField = i;
            continue;
        }
        available->addTile(i, field.title, field.type, true);
    }
    available->updateContainer();
}

void CWizardContentList::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_MANAGER, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_CANCEL_BUTTON);
    style->setWidgetStyle(pageSettingsButton, DLG_MANAGER, WT_BUTTON);
    style->setWidgetStyle(titleCombo, DLG_MANAGER, WT_COMBO);
    style->setWidgetStyle(layoutCombo, DLG_MANAGER, WT_COMBO);

    // Checklists are 580 by 285 and cards 580 by 385; the host window is fixed to the same size.
    const QSize size = mode == Cards ? cardsSize : checklistSize;
    resize(size);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(
            translator->t(mode == Cards ? QStringLiteral("Cards Wizard") : QStringLiteral("Checklist Wizard")));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        host->resize(size);
        host->setFixedSize(size);
        centreOverOwner(host);
    }
}

void CWizardContentList::clearSel()
{
    clearTileSelection(tileLists());
    selectedTile = nullptr;
}

void CWizardContentList::OnItemSelected(void* tile)
{
    clearSel();
    selectedTile = selectTile(tileLists(), tile);
}

void CWizardContentList::checkCurItem()
{
    if (!listsHoldTile(tileLists(), selectedTile))
        selectedTile = nullptr;
}

void CWizardContentList::slotOnTitle(int index)
{
    const bool header = index == TitleTop || index == TitleBottom;
    dateCheck->setEnabled(header);
    pageNumbersCheck->setEnabled(header);
}

void CWizardContentList::slotOnListSetting()
{
    // Created with new and deleted right after the modal run, so each call starts a fresh dialog.
    auto* win = new CPaperSizeDlgWin(settings, this, false, -5);
    CPaperSizeDlg* paper = win->dlg;
    paper->nameEdit->setText(reportName);
    paper->widthEdit->setText(QString::number(pageWidth / pageUnitsPerInch, 'f', 2));
    paper->heightEdit->setText(QString::number(pageHeight / pageUnitsPerInch, 'f', 2));
    paper->selPaperCombo();
    CModalSeam::exec(win);
    // Only a result of 0 accepts the values. The dialog answers in inches, so 8.00 becomes 8.00 ×
    // 4 × 25.4 = 812.8 units.
    if (paper->result == 0) {
        reportName = paper->nameEdit->text();
        pageWidth = paper->width * unitsPerMillimetre * mmPerInch;
        pageHeight = paper->height * unitsPerMillimetre * mmPerInch;
    }
    delete win;
}

CREPageItem* CWizardContentList::OnAddField(QPoint viewPoint, int fieldIndex, CREPage* page, CReportPE* doc,
                                            QSize size, int imageNumber)
{
    // May return null when placeField places nothing; addFieldGrid passes the result straight on.
    return FieldPlacement::placeField(doc, page, collection, viewPoint, fieldIndex, size, imageNumber);
}

CREPageItem* CWizardContentList::addFieldGrid(int column, int row, int fieldIndex, CREPage* page, CReportPE* doc,
                                              QSize size, int imageNumber)
{
    // Grid cells are counted from a 10-unit margin: column c, row r lands at (c·cellX truncated +
    // 10, r·cellY truncated + 10).
    return OnAddField(QPoint(truncToInt(column * cellX) + 10, truncToInt(row * cellY) + 10), fieldIndex, page, doc, size,
                      imageNumber);
}

void CWizardContentList::generate(CReportPE* doc)
{
    doc->gridStepX = gridStepX;
    doc->gridStepY = gridStepY;
    doc->reportName = reportName;
    // Sized and updated before the offset is read, so the block items are placed from the new
    // page's view translation.
    doc->currentPage->setPageSize(QSizeF(pageWidth, pageHeight));
    doc->updateView();
    const QPointF offset = doc->calcDocViewTranslate();
    // Every block item below is shifted by this view translation of the page.
    const int x0 = truncToInt(offset.x());
    const int y0 = truncToInt(offset.y());

    // Generation reads a copy of the order, so that a retried Ok starts from what the user
    // arranged and not from what the last attempt added to it.
    QList<SOrderEntry> order;
    for (const CFieldTile* tile : qAsConst(lists.at(0)->tileList()->items))
        if (tile)
            order.append({tile->fieldIndex, tile->fieldType});

    if (mode == Cards)
        generateCards(doc, order, x0, y0);
    else
        generateChecklist(doc, order, x0, y0);

    // The checklist header is shifted 30 units, like the checklist's grid of blocks.
    if (titleCombo->currentIndex() != TitleHide)
        addHeader(doc, mode == Cards ? x0 : x0 + 30, y0);
}

int CWizardContentList::rowHeight() const
{
    // The line height's cells, or more when a line of the fields' font needs more: a font's
    // descenders are not cut off at the row's bottom.
    return qMax(truncToInt((lineHeightSpin->value() + 1) * cellY),
                FieldPlacement::oneLineHeight(CREPageItem::defaultFont()));
}

int CWizardContentList::rowsPerPage() const
{
    const int a = truncToInt(pageHeight - 370);
    const int b = truncToInt(a / cellY);
    // If the page is shorter than 370 units, this count is zero or negative, and the checklist
    // gets no block items.
    const int d = truncToInt(truncToInt(b * cellY) / cellY);
    // Taller rows than the line height's take the same part of the page.
    return qMin(d / (lineHeightSpin->value() + 1), truncToInt(d * cellY / rowHeight()));
}

void CWizardContentList::generateChecklist(CReportPE* doc, const QList<SOrderEntry>& order, int x0, int y0)
{
    auto snap = [this](double v) { return truncToInt(truncToInt(v / cellX) * cellX); };
    const int columns = columnsSpin->value();
    const int rowHeight = this->rowHeight();
    const int rows = rowsPerPage();

    // The page width less 80 is split between the columns and snapped down to whole cells: 880
    // units over 2 columns give 400 before snapping.
    const int w = snap(truncToInt((pageWidth - 80) / columns));
    CREPage* block = doc->addBlock(QSizeF(w, rowHeight), QStringLiteral("block"));
    // Each field gets an equal share of the block: 4 fields in a 400-wide block get 100 each. OnOk
    // returns early when the order list holds no tiles, so order normally has entries here.
    const int f = w / order.size();
    for (int i = 0; i < order.size(); ++i)
        OnAddField(QPoint(snap(truncToInt(i * f / toViewport + 10)) + 3, 0), order.at(i).fieldIndex, block, doc,
                   QSize(f, rowHeight), -1);

    const int cellWhole = truncToInt(cellX);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            doc->addBlockItem(block, QPoint(snap(truncToInt(cellWhole * c + c * w / toViewport)) + x0 + 30,
                                            snap(45 + r * rowHeight) + y0));
}

// order is taken by value, because the image entries appended below must not change the caller's
// list.
void CWizardContentList::generateCards(CReportPE* doc, QList<SOrderEntry> order, int x0, int y0)
{
    auto snap = [this](double v) { return truncToInt(truncToInt(v / cellX) * cellX); };
    const int columns = columnsSpin->value();
    const int rows = rowsSpin->value();
    const int lh = lineHeightSpin->value();

    // A page too small for the margins still gets cards of one cell.
    const int cw = qMax(1, (truncToInt(truncToInt(pageWidth) / cellX) - 6 - columns) / columns);
    // 140 cells down with 5 rows gives (140 − 14 − 5) / 5 = 24 cells.
    const int ch = qMax(1, (truncToInt(truncToInt(pageHeight) / cellY) - 14 - rows) / rows);
    CREPage* block = doc->addBlock(QSizeF(truncToInt(cw * cellX), truncToInt(ch * cellY)), QStringLiteral("block"));

    // The chosen number of image slots all point at the same Image List field; the running image
    // number j passed below makes each slot show a different picture.
    for (int k = imagesSpin->value(); k > 0; --k)
        order.append({imageField, CDataFile::ET_IMAGELIST});
    int m = 0;
    for (const SOrderEntry& entry : qAsConst(order))
        if (entry.fieldType == CDataFile::ET_IMAGELIST)
            ++m;

    const bool vertical = layoutCombo->currentIndex() == 0;
    int j = 0;
    int q = 0;
    if (vertical) {
        // Images stacked at the left, the texts to their right.
        const int ih = m > 0 ? (ch - m) / m : 0;
        // Images take 40 % of the card width: 46 cells give 18 for images and 28 for tw.
        const int iw = truncToInt(0.4 * cw);
        const int tw = cw - iw;
        // The image pitch in cells, converted to viewport units: 11 / 1.32 + 1 = 9.33 gives 9.
        const int s = truncToInt(ih / toViewport + 1);
        for (const SOrderEntry& entry : qAsConst(order)) {
            if (entry.fieldType == CDataFile::ET_IMAGELIST && m > 0) {
                OnAddField(QPoint(0, snap(j * truncToInt(cellX * s)) + 10), entry.fieldIndex, block, doc,
                           QSize(truncToInt(iw * cellX), truncToInt(cellY * ih)), j);
                ++j;
            } else {
                // Text line q starts lh·q + 2 cells down and is 8·lh high; fitOneLine then adjusts
                // it to a line of its font.
                FieldPlacement::fitOneLine(OnAddField(QPoint(truncToInt(tw * cellX) + 10, truncToInt((lh * q + 2) * cellY) + 10),
                                                      entry.fieldIndex, block, doc, QSize(truncToInt(cellX * (tw - 1)), 8 * lh), -1),
                                           block);
                ++q;
            }
        }
    } else {
        // Images side by side along the top, the texts below them.
        const int iw = m > 0 ? (cw - m) / m : 0;
        const int ih = truncToInt(0.4 * ch);
        // Narrow cards would otherwise give their texts a negative width.
        const int tv = qMax(1, truncToInt(cw / toViewport - 2));
        const int s = truncToInt(iw / toViewport + 1);
        for (const SOrderEntry& entry : qAsConst(order)) {
            if (entry.fieldType == CDataFile::ET_IMAGELIST && m > 0) {
                OnAddField(QPoint(snap(15 + j * truncToInt(cellX * s)) - 5, 0), entry.fieldIndex, block, doc,
                           QSize(truncToInt(iw * cellX), truncToInt(cellY * ih)), j);
                ++j;
            } else {
                // Texts start below the images: lh·q + 3 cells plus the image height in viewport
                // cells.
                FieldPlacement::fitOneLine(OnAddField(QPoint(17, truncToInt(truncToInt(lh * q + 3 + ih / toViewport) * cellY) + 10),
                                                      entry.fieldIndex, block, doc, QSize(truncToInt(cellX * tv), 8 * lh), -1),
                                           block);
                ++q;
            }
        }
    }

    // The block pitch in cells: a 46-cell card gives 46 / 1.32 + 1 = 35.8, so 35 cells between
    // columns.
    const int cs = truncToInt(cw / toViewport + 1);
    const int rs = truncToInt(ch / toViewport + 1);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            doc->addBlockItem(block,
                              QPoint(snap(15 + c * truncToInt(cellX * cs)) + x0, snap(45 + r * truncToInt(cellY * rs)) + y0));
}

void CWizardContentList::addHeader(CReportPE* doc, int left, int y0)
{
    const int lineHeight = truncToInt(lineHeightSpin->value() * cellY);
    // A bottom title sits three rows above the last of rowsPerPage, counted in line-height steps
    // from the page offset.
    const int y = titleCombo->currentIndex() == TitleTop ? y0 + 7 : lineHeight * (rowsPerPage() - 3) + y0;
    const QSize size(160, lineHeight);

    // Each header item is a line of its font high, at least.
    auto headerItem = [&](const QString& text, QPoint at, const char* fieldId, bool fixedText) {
        CREPageItem* item = doc->addDataItem(text, at, size);
        item->fieldId = QLatin1String(fieldId);
        item->fixedText = fixedText;
        item->type = CREPageItem::KIND_LABEL;
        FieldPlacement::fitOneLine(item, doc->currentPage);
        return item;
    };
    // The x is left + half the page − 160: for an 800-wide page and left = x0 + 30, that is x0 +
    // 270.
    CREPageItem* title = headerItem(QStringLiteral("Text"), QPoint(truncToInt(left + pageWidth * 0.5 - 80 - 80), y),
                                    "#text", false);
    // Only the title carries its own text, the report name; date and page number are fixed-text
    // items with their own field ids.
    title->ownText = true;
    title->text = reportName;
    if (dateCheck->isChecked())
        headerItem(translator->t(QStringLiteral("DATE")), QPoint(left, y), "#date", true);
    if (pageNumbersCheck->isChecked())
        headerItem(translator->t(QStringLiteral("PAGE ")) + QLatin1Char('#'), QPoint(truncToInt(pageWidth - 220), y),
                   "#pagenumber", true);
}

bool CWizardContentList::saveReport(CReportPE* doc)
{
    QString folder = collection && collection->storage ? collection->storage->settings.imagesFolder : QString();
    // Ensures exactly one slash between the folder and the file name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Every number taken is a refusal too: overwriting the last one would lose a report.
    const QString name = folder.isEmpty() ? QString() : CCustomReport::firstFreeReportName(folder, lastReportNumber, QStringLiteral("wizard_report"));
    QString path;
    QString reason;
    if (!name.isEmpty()) {
        // fileName is set before the write, so a failed attempt also leaves it on the document.
        doc->fileName = name;
        path = folder + name;
        CSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QDataStream stream(&file);
            // The report counts as saved only if doc->save returns 0, the stream reports no error
            // and the commit succeeds; only then is reportPath set.
            if (doc->save(stream) == 0 && stream.status() == QDataStream::Ok && file.commit()) {
                reportPath = path;
                return true;
            }
            reason = file.errorString();
            // Any failure after the open abandons the write through cancelWriting.
            file.cancelWriting();
        } else {
            reason = file.errorString();
        }
    }
    // Also reached with an empty path and reason when there is no folder or no free name.
    CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't save report!"), path, reason, settings, this);
    return false;
}

void CWizardContentList::OnOk()
{
    // An empty order closes the wizard as if cancelled, without generating anything.
    if (lists.at(0)->tileList()->items.isEmpty()) {
        result = -1;
        closeContentHost(this, false);
        return;
    }
    // The document has no parent and lives only for this call; the saved file is what remains.
    CReportPE doc(collection, settings, nullptr);
    doc.resize(canvasSize);
    generate(&doc);
    if (!saveReport(&doc)) {
        result = -1;
        return;
    }
    result = 0;
    closeContentHost(this, true);
}

void CWizardContentList::OnExit()
{
    result = -1;
    closeContentHost(this, false);
}

void CWizardContentList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
    settings->style->setTextStyle(painter, DLG_MANAGER);
    auto label = [&](int x, int y, int w, int h, Qt::Alignment alignment, const char* text) {
        painter.drawText(QRect(x, y, w, h), int(alignment), translator->t(QLatin1String(text)));
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    label(20, 5, 160, 20, Qt::AlignCenter, "Field order");
    label(205, 5, 160, 20, Qt::AlignCenter, "Available fields");
    label(400, 5, 150, 20, left, "Title");
    label(400, 51, 150, 20, left, "Columns");
    label(400, 189, 150, 20, left, "Line Height");
    // These three captions belong to the controls that only the cards mode shows.
    if (mode == Cards) {
        label(490, 51, 150, 20, left, "Rows");
        label(400, 235, 150, 20, left, "Layout");
        label(400, 281, 150, 20, left, "Images");
    }
}

void CWizardContentList::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

// ---------------------------------------------------------------------------------------------

CWizardContentListWin::CWizardContentListWin(CDataFile* collection, CAppSettings* settings, int mode,
                                             QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    dlg = new CWizardContentList(collection, settings, mode, this);
    dlg->move(0, 0);
}
