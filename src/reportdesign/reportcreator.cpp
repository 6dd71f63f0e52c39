/*
 * Builds and runs the report and card designer. The constructor creates the three splitter panes,
 * the canvas with its tool buttons, the element tree, the property grid and the page panel, and
 * wires their signals to the designer's slots. Dropping a tree row on the canvas creates an item
 * in OnAddField, chosen by the identifier stored on that row. The Properties button edits the page
 * size and name, and for cards also the background picked in slotOnBackground. Saving turns the
 * canvas into bytes that go into the collection's card designs or into a report file, and those
 * bytes are kept so that Close can tell whether anything changed.
 */
#include "reportcreator.h"

#include "appsettings.h"
#include "appstyle.h"
#include "ccolordialog.h"
#include "datafile.h"
#include "fieldplacement.h"
#include "iconlist.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "propertieswidget.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"
#include "reportpepages.h"
#include "savefile.h"
#include "storage.h"
#include "translate.h"

#include <QApplication>
#include <QDataStream>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

#include <cmath>

namespace {

// Card sizes are shown in these steps rather than in page units.
constexpr double cardUnit = 1.18;
constexpr double unitsPerInch = 101.6;
// The page sizes the report file accepts; a card outside them could not be stored or drawn.
constexpr double smallestSide = 1.0;
constexpr double largestSide = 5080.0;

// Every designer, shown or not, would otherwise read the same ten files again.
QPixmap toolIcon(const QString& path)
{
    QPixmap pixmap;
    // A path missing from the cache is read from disk and stored under that path. The cache may
    // evict entries, and a later call then reads the file again.
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

} // namespace

void CReportCreatorPane::resizeEvent(QResizeEvent* event)
{
    // The designer listens for this signal and lays out the widgets the pane holds, which are not
    // in a layout of their own.
    QWidget::resizeEvent(event);
    emit updateWidgetGeometry();
}

// Widgets are placed by hand in OnUpdateWidgetGeometry. That method is called at the end of the
// constructor, once every child it places exists.
CReportCreator::CReportCreator(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode)
    : QWidget(parent), mode(mode), dataFile(file), settings(settings), translator(settings->translator)
{
    if (parent)
        parent->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    splitter = new QSplitter(this);
    splitter->move(5, 10);
    QList<int> sizes;
    // In report mode w1 is the splitter's first pane, so three sizes are given. In card mode w1 is
    // a hidden child of the designer, outside the splitter, and still exists so the page panel can
    // be built on it.
    if (mode == ReportMode) {
        w1 = new CReportCreatorW1(splitter);
        connect(w1, &CReportCreatorPane::updateWidgetGeometry, this, &CReportCreator::OnUpdateWidgetGeometry);
        splitter->addWidget(w1);
        sizes = {100, 700, 200};
    } else {
        // A card is edited as its one page: no panel to choose pages or blocks.
        w1 = new CReportCreatorW1(this);
        w1->hide();
        sizes = {700, 200};
    }
    w2 = new CReportCreatorW2(splitter);
    connect(w2, &CReportCreatorPane::updateWidgetGeometry, this, &CReportCreator::OnUpdateWidgetGeometry);
    splitter->addWidget(w2);
    w3 = new CReportCreatorW3(splitter);
    connect(w3, &CReportCreatorPane::updateWidgetGeometry, this, &CReportCreator::OnUpdateWidgetGeometry);
    splitter->addWidget(w3);
    // w1 is fixed at 100 pixels wide and w3 may range from 100 to 300. The canvas pane w2 takes
    // what is left, never less than 300.
    w1->setMinimumWidth(100);
    w1->setMaximumWidth(100);
    w2->setMinimumWidth(300);
    w3->setMinimumWidth(100);
    w3->setMaximumWidth(300);
    splitter->setSizes(sizes);

    // Save and Close sit on the canvas pane; OnUpdateWidgetGeometry keeps them centred along its
    // bottom edge.
    saveButton = new QPushButton(translator->t(QStringLiteral("Save")), w2);
    saveButton->resize(80, 20);
    connect(saveButton, &QPushButton::clicked, this, &CReportCreator::OnOk);
    closeButton = new QPushButton(translator->t(QStringLiteral("Close")), w2);
    closeButton->resize(80, 20);
    connect(closeButton, &QPushButton::clicked, this, &CReportCreator::OnCancel);

    // A drop on the canvas reports only a point. OnAddField reads the element tree's selection to
    // know what was dropped.
    canvas = new CReportPE(file, settings, w2);
    canvas->resize(550, 500);
    connect(canvas, &CReportPE::itemDropped, this, &CReportCreator::OnAddField);
    connect(canvas, &CReportPE::selectionChanged, this, &CReportCreator::OnPageSelectionChanged);
    propertiesGrid = new CPropertiesWidget(file, settings, w3);
    connect(propertiesGrid, &CPropertiesWidget::dataChanged, this, &CReportCreator::OnPropertyChanged);

    // Buttons are 35 pixels wide on the top row of w2. The larger gaps, such as 85 to 165, split
    // them into groups of zoom, grid, page and arrangement buttons.
    zoomNormalButton = makeToolButton(0, "bzoomn.png", QStringLiteral("100%"));
    zoomInButton = makeToolButton(45, "bzoomi.png", translator->t(QStringLiteral("Zoom In")));
    zoomOutButton = makeToolButton(85, "bzoomo.png", translator->t(QStringLiteral("Zoom Out")));
    gridButton = makeToolButton(165, "bgrid.png", translator->t(QStringLiteral("Show Grid")));
    snapButton = makeToolButton(205, "bsnap.png", translator->t(QStringLiteral("Snap to Grid")));
    boundariesButton = makeToolButton(245, "bbound.png", translator->t(QStringLiteral("Boundaries")));
    propertiesButton = makeToolButton(325, "bprops.png",
                                      translator->t(mode == CardMode ? QStringLiteral("Card Properties")
                                                                     : QStringLiteral("Report Properties")));
    deleteButton = makeToolButton(365, "bdelete.png", translator->t(QStringLiteral("Delete")));
    frontButton = makeToolButton(445, "bbringfront.png", translator->t(QStringLiteral("Bring to Front")));
    backButton = makeToolButton(485, "bbringback.png", translator->t(QStringLiteral("Send to Back")));
    connect(zoomNormalButton, &QPushButton::clicked, canvas, &CReportPE::OnZoomNormal);
    connect(zoomInButton, &QPushButton::clicked, canvas, &CReportPE::OnZoomIn);
    connect(zoomOutButton, &QPushButton::clicked, canvas, &CReportPE::OnZoomOut);
    connect(gridButton, &QPushButton::clicked, canvas, &CReportPE::OnGrid);
    connect(snapButton, &QPushButton::clicked, canvas, &CReportPE::OnSnap);
    connect(boundariesButton, &QPushButton::clicked, canvas, &CReportPE::OnBoundaries);
    connect(propertiesButton, &QPushButton::clicked, this, &CReportCreator::OnProperties);
    connect(deleteButton, &QPushButton::clicked, this, &CReportCreator::OnDelete);
    connect(frontButton, &QPushButton::clicked, canvas, &CReportPE::moveToFrontSelItems);
    connect(backButton, &QPushButton::clicked, canvas, &CReportPE::moveToBackSelItems);

    // Single selection matters because OnAddField reads only the first selected row as the dragged
    // element.
    elementTree = new QTreeWidget(w3);
    elementTree->resize(150, 500);
    elementTree->setHeaderHidden(true);
    elementTree->setSelectionMode(QAbstractItemView::SingleSelection);
    elementTree->setColumnCount(1);
    elementTree->clear();
    elementTree->setDragEnabled(true);
    elementTree->setDropIndicatorShown(true);
    fillElementTree();

    pagesPanel = new CReportPEPages(file, settings, w1);
    connectPagesPanel();

    // Only a host window gets a title and size; a designer built with no parent just sizes itself.
    if (parent) {
        parent->setWindowTitle(translator->t(mode == CardMode ? QStringLiteral("Cards Creator")
                                                              : QStringLiteral("Report Creator")));
        parent->setMinimumSize(800, 500);
        parent->resize(1000, 640);
        centreOverOwner(parent);
    }
    resize(1000, 640);

    fieldsLabel = new QLabel(translator->t(QStringLiteral("Fields:")), w3);
    fieldsLabel->resize(150, 20);
    propertiesLabel = new QLabel(translator->t(QStringLiteral("Properties")), w3);
    propertiesLabel->resize(150, 20);

    OnUpdateWidgetGeometry();
    updateStates();
}

CReportCreator::~CReportCreator() = default;

void CReportCreator::applyStyles()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(saveButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(closeButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    style->setWidgetStyle(splitter, DLG_EDITOR, WT_PANE);
    style->setWidgetStyle(elementTree, DLG_EDITOR, WT_TREE);
    style->setWidgetStyle(canvas, DLG_EDITOR, WT_LIST);
    style->setWidgetStyle(propertiesGrid, DLG_EDITOR, WT_PANEL);
    style->setWidgetStyle(propertiesGrid->table, DLG_EDITOR, WT_VIEW);
    for (QPushButton* button : {zoomNormalButton, zoomInButton, zoomOutButton, gridButton, snapButton,
                                boundariesButton, propertiesButton, deleteButton, frontButton, backButton})
        style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(fieldsLabel, DLG_EDITOR, WT_LABEL);
    style->setWidgetStyle(propertiesLabel, DLG_EDITOR, WT_LABEL);
}

void CReportCreator::showEvent(QShowEvent* event)
{
    // Every widget parses its style sheet anew, which made a designer that only holds a document
    // for printing or card previews cost a tenth of a second; such a designer is never shown.
    if (!styled) {
        styled = true;
        applyStyles();
    }
    QWidget::showEvent(event);
}

QPushButton* CReportCreator::makeToolButton(int x, const char* icon, const QString& toolTip)
{
    auto* button = new QPushButton(w2);
    // Each button is 35 by 26 pixels on the top row (y 0) of the canvas pane; only x varies.
    button->setGeometry(x, 0, 35, 26);
    button->setIcon(toolIcon(settings->resourceImagesFolder + QLatin1String(icon)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(toolTip);
    return button;
}

// Group rows cannot be dragged. Element rows carry their identifier under Qt::UserRole and are
// listed in draggableElements, which OnAddField checks before acting.
void CReportCreator::fillElementTree()
{
    const QString images = settings->resourceImagesFolder;
    auto group = [&](const char* caption, const char* icon) {
        auto* row = new QTreeWidgetItem(elementTree);
        row->setText(0, translator->t(QString::fromLatin1(caption)));
        row->setIcon(0, QIcon(toolIcon(images + QLatin1String(icon))));
        row->setFlags(row->flags() & ~Qt::ItemIsDragEnabled);
        return row;
    };
    auto element = [&](QTreeWidgetItem* parentRow, const QString& caption, int id) {
        auto* row = new QTreeWidgetItem(parentRow);
        row->setText(0, caption);
        row->setData(0, Qt::UserRole, id);
        draggableElements.append(row);
    };

    // Value types go into both field lists and ratings only into valueFields. Image lists are
    // offered only in reports and icons only on cards. Any other field type gets no row.
    valueFields.clear();
    barcodeFields.clear();
    QTreeWidgetItem* data = group("Data", "datafield-i.png");
    const QVector<CDataFile::sdtype>& fields = dataFile->doc.fields;
    for (int i = 0; i < fields.size(); ++i) {
        const CDataFile::sdtype& field = fields[i];
        bool offered = false;
        if (FieldPlacement::isValueType(field.type)) {
            valueFields << field.fieldID;
            barcodeFields << field.fieldID;
            offered = true;
        } else if (field.type == CDataFile::ET_RATING) {
            valueFields << field.fieldID;
            offered = true;
        } else if (field.type == CDataFile::ET_IMAGELIST) {
            offered = mode == ReportMode;
        } else if (field.type == CDataFile::ET_ICON) {
            offered = mode == CardMode;
        }
        // Identifiers count every field definition, so that a row finds its field by position.
        if (offered)
            element(data, field.title, i + 1);
    }

    QTreeWidgetItem* variables = group("Variables", "datafieldtitle-i.png");
    // A card has no page numbers, so this variable is offered only to reports.
    if (mode == ReportMode)
        element(variables, translator->t(QStringLiteral("Page number")), ElementPageNumber);
    element(variables, translator->t(QStringLiteral("Date")), ElementDate);
    element(variables, translator->t(QStringLiteral("DB Name")), ElementDbName);

    QTreeWidgetItem* objects = group("Objects", "thumb.png");
    element(objects, translator->t(QStringLiteral("Text")), ElementText);
    element(objects, translator->t(QStringLiteral("Image")), ElementImage);
    // Without this row a new report could never get a barcode.
    element(objects, translator->t(QStringLiteral("Bar Code")), ElementBarcode);
    elementTree->expandAll();
}

void CReportCreator::init()
{
    // Both tile lists then select the tile of the canvas's current page, and the buttons are
    // enabled to match.
    updatePagesList();
    pagesPanel->pagesList->setCurrentItemByPData(canvas->currentPage, true);
    pagesPanel->blocksList->setCurrentItemByPData(canvas->currentPage, true);
    updateStates();
}

void CReportCreator::updateStates()
{
    QList<CREPageItem*> selected;
    if (canvas->currentPage)
        canvas->currentPage->getSelected(selected, false);
    // Delete and the two arrangement buttons need something selected on the current page.
    const bool anySelected = !selected.isEmpty();
    deleteButton->setEnabled(anySelected);
    frontButton->setEnabled(anySelected);
    backButton->setEnabled(anySelected);

    const CILItem* pageTile = pagesPanel->pagesList->getSelectedItem();
    // Only the first page sequence is counted. With a single page the delete button stays off, so
    // a report always keeps at least one page.
    const int pageCount = canvas->sequences.isEmpty() ? 0 : canvas->sequences.first()->pages.size();
    pagesPanel->deletePagesButton->setEnabled(pageTile && pageCount > 1);
    pagesPanel->pagesPropertiesButton->setEnabled(pageTile != nullptr);
    const bool blockTile = pagesPanel->blocksList->getSelectedItem() != nullptr;
    pagesPanel->deleteBlockButton->setEnabled(blockTile);
    pagesPanel->blockPropertiesButton->setEnabled(blockTile);
}

void CReportCreator::OnUpdateWidgetGeometry()
{
    pagesPanel->setGeometry(0, 0, w1->width(), w1->height());

    const int w2Width = w2->width();
    const int w2Height = w2->height();
    // The canvas starts below the 30-pixel tool row and leaves 45 pixels for Save and Close.
    canvas->setGeometry(0, 30, w2Width, w2Height - 75);
    // For a w2 width of 700: Save goes to x 355 and Close (80 wide) to x 255, leaving 20 pixels
    // between them.
    saveButton->move((w2Width - 10) / 2 + 10, w2Height - 30);
    closeButton->move((w2Width - 10) / 2 - 90, w2Height - 30);

    const int h = w3->height();
    // For a w3 height of 640: h/8 is 80 and j is 475. The tree then spans 20 to 440, the label
    // sits at 440, and the grid takes 460 to 625.
    const int j = h - (h / 8 + 85);
    fieldsLabel->move(0, 0);
    elementTree->setGeometry(0, 20, w3->width(), j - 55);
    propertiesLabel->move(0, j - 35);
    propertiesGrid->setGeometry(0, j - 15, w3->width(), h / 8 + 85);
}

void CReportCreator::OnAddField(QPoint point)
{
    // Items dropped on cards get 12-point text, items on reports 16-point.
    const int pointSize = mode == CardMode ? 12 : 16;
    const QList<QTreeWidgetItem*> chosen = elementTree->selectedItems();
    // Group rows and rows without a valid id add nothing.
    if (chosen.isEmpty() || !draggableElements.contains(chosen.first()))
        return;
    bool ok = false;
    const int id = chosen.first()->data(0, Qt::UserRole).toInt(&ok);
    if (!ok)
        return;

    // Text items are made tall enough for a line of their font.
    auto label = [&](const QString& caption, QSize size, const QString& fieldId, bool fixedText) {
        CREPageItem* item = canvas->addDataItem(caption, point, size);
        item->font.setPointSize(pointSize);
        item->fieldId = fieldId;
        item->fixedText = fixedText;
        item->type = CREPageItem::KIND_LABEL;
        FieldPlacement::fitOneLine(item, canvas->currentPage);
        return item;
    };

    bool added = true;
    // Ids from 1 to 999 are field positions plus one. An id beyond the current field list is
    // ignored.
    if (id >= 1 && id <= 999) {
        const int f = id - 1;
        if (f >= dataFile->doc.fields.size())
            return;
        const CDataFile::sdtype& field = dataFile->doc.fields[f];
        // Picture fields get a 120 by 120 box and keep it. All other field items are refitted to
        // one line of their font.
        const bool picture = field.type == CDataFile::ET_IMAGELIST || field.type == CDataFile::ET_ICON;
        CREPageItem* item = canvas->addDataItem(field.title, point, picture ? QSize(120, 120) : QSize(150, 25));
        item->font.setPointSize(pointSize);
        item->fieldId = field.fieldID;
        item->fixedText = false;
        if (field.type == CDataFile::ET_IMAGELIST)
            item->type = CREPageItem::KIND_RECORD_IMAGE;
        else if (field.type == CDataFile::ET_ICON)
            item->type = CREPageItem::KIND_STRIP;
        else
            FieldPlacement::fitOneLine(item, canvas->currentPage);
        // captionOption is true while Alt is held. The caption's frame is moved up by its own
        // height so it sits above the value, then passed to the page's moveToPage.
        if (captionOption) {
            CREPageItem* caption = label(field.title, QSize(150, 25), field.fieldID, true);
            caption->parent->move(0, -caption->parent->getBoundSize().height());
            canvas->currentPage->moveToPage(caption->parent);
        }
    } else if (id == ElementPageNumber) {
        // Variables are fixed-text labels. The field id starting with '#' marks which value is
        // drawn in their place.
        label(translator->t(QStringLiteral("PAGE ")) + QLatin1Char('#'), QSize(120, 25),
              QStringLiteral("#pagenumber"), true);
    } else if (id == ElementDate) {
        label(QStringLiteral("DATE"), QSize(120, 25), QStringLiteral("#date"), true);
    } else if (id == ElementDbName) {
        label(QStringLiteral("DB NAME"), QSize(120, 25), QStringLiteral("#dbname"), true);
    } else if (id == ElementText) {
        CREPageItem* item = label(QStringLiteral("Text"), QSize(120, 25), QStringLiteral("#text"), false);
        item->ownText = true;
    } else if (id == ElementImage) {
        const QString path = CModalSeam::getOpenFileName(
            this, translator->t(QStringLiteral("Open Image")), QString(),
            translator->t(QStringLiteral("Image Files")) + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
        // A cancelled dialog returns an empty path, and that, like any path under five characters,
        // adds nothing.
        if (path.length() < 5)
            return;
        // Read straight at the size the page keeps, from a reduced decode where the reader can make
        // one, and upright as the person sees the photo.
        QImage image;
        PictureFailure failure;
        // On failure the user is shown a message about the file and no item is made.
        if (!CStorage::readChosenFile(
                path, &image, CStorage::chosenFileSize(QSize(CReportPE::maxPictureSide, CReportPE::maxPictureSide)),
                &failure)) {
            CInfoDlgWin::showInfoMessageBox(QApplication::applicationName(),
                                            CStorage::failureMessage(translator, path, failure), settings, this);
            return;
        }
        CREPageItem* item = canvas->addImageItem(image, point);
        if (!item)
            return;
        item->font.setPointSize(pointSize);
        item->fieldId = QStringLiteral("#image");
    } else if (id == ElementBarcode) {
        // A new barcode has no field id and starts as its own text with barcode type 0, both
        // changeable later.
        CREPageItem* item = canvas->addDataItem(translator->t(QStringLiteral("Bar Code")), point, QSize(120, 25));
        item->font.setPointSize(pointSize);
        item->fieldId.clear();
        item->ownText = true;
        item->fixedText = false;
        item->type = CREPageItem::KIND_BARCODE;
        item->barcodeType = 0;
    } else {
        added = false;
    }
    // Early returns above skip the repaint, since nothing was added in those cases.
    if (added)
        canvas->viewport()->update();
}

void CReportCreator::OnDelete()
{
    canvas->deleteSelectedItems();
    // The selection is gone, so Delete and the arrangement buttons are disabled again.
    updateStates();
}

void CReportCreator::OnProperties()
{
    CREPage* page = canvas->currentPage;
    if (!page)
        return;
    const bool card = mode == CardMode;
    // Card mode shows the size in whole card steps: a width of 118 shows as 100. Report mode shows
    // it to two decimals and lets the dialog pick a matching paper.
    CPaperSizeDlgWin host(settings, this, false, card ? CPaperSizeDlg::CardMode : -5);
    CPaperSizeDlg* dlg = host.dlg;
    if (card) {
        dlg->widthEdit->setText(QString::number(int(page->width / cardUnit)));
        dlg->heightEdit->setText(QString::number(int(page->height / cardUnit)));
        auto* background = new QPushButton(translator->t(QStringLiteral("Set Background")), &host);
        background->setGeometry(10, 130, 120, 20);
        settings->style->setWidgetStyle(background, DLG_EDITOR, WT_BUTTON);
        // The background is only chosen here and stored on the designer. It reaches the page only
        // if this dialog is then accepted.
        connect(background, &QPushButton::clicked, this, &CReportCreator::slotOnBackground);
    } else {
        dlg->widthEdit->setText(QString::number(page->width / unitsPerInch, 'f', 2));
        dlg->heightEdit->setText(QString::number(page->height / unitsPerInch, 'f', 2));
        dlg->selPaperCombo();
    }
    dlg->nameEdit->setText(canvas->reportName);
    CModalSeam::exec(&host);
    // A result other than 0 leaves the page, name and background untouched.
    if (dlg->result != 0)
        return;

    QSizeF size;
    if (card) {
        // The card form takes any text; a size that is no number or gives a page the report
        // file cannot hold is refused, and the card keeps its size.
        bool okWidth = false;
        bool okHeight = false;
        // For example, "50" gives a side of 59.0 and is kept. "0" gives 0, below smallestSide, and
        // "abc" does not parse; either one leaves the size invalid.
        size = QSizeF(dlg->widthEdit->text().trimmed().toDouble(&okWidth) * cardUnit,
                      dlg->heightEdit->text().trimmed().toDouble(&okHeight) * cardUnit);
        if (!okWidth || !okHeight || !(size.width() >= smallestSide && size.width() <= largestSide)
            || !(size.height() >= smallestSide && size.height() <= largestSide))
            size = QSizeF();
    } else {
        // The report dialog supplies numeric sizes: 8.5 becomes 863.6.
        size = QSizeF(dlg->width * unitsPerInch, dlg->height * unitsPerInch);
    }
    // The value 255 stays until the background dialog has run once. After that, each accepted
    // Properties dialog writes the stored choice onto the current page.
    if (backgroundMode != 255) {
        page->bgColor = backgroundColor;
        page->bgImage = backgroundImage;
        page->bgMode = qint8(backgroundMode);
    }
    canvas->reportName = dlg->nameEdit->text();
    // An invalid size, from refused card input, keeps the page at its old size while the name and
    // background still apply.
    if (size.isValid())
        page->setPageSize(size);
    // Resetting the zoom redraws the canvas at the page's possibly new size.
    canvas->OnZoomNormal();
}

void CReportCreator::slotOnBackground()
{
    CREPage* page = canvas->currentPage;
    // The dialog opens on the current page's background when there is a page, so an unchanged
    // dialog gives back the same values.
    CColorDialog dialog(settings, false, nullptr);
    if (page) {
        background ground;
        ground.color = page->bgColor;
        ground.image = page->bgImage;
        ground.mode = quint8(page->bgMode);
        dialog.slotSetGround(ground);
    }
    dialog.slotUpdate();
    dialog.setWindowModality(Qt::ApplicationModal);
    // The resources folder already ends in "/".
    dialog.imageFolder = settings->resourcesFolder + QStringLiteral("cards/");
    CModalSeam::exec(&dialog);
    // Whatever the dialog holds when it closes is kept. The page changes only when OnProperties
    // applies it.
    backgroundColor = dialog.ground.color;
    backgroundImage = dialog.ground.image;
    backgroundMode = dialog.ground.mode;
}

bool CReportCreator::documentBytes(QByteArray& bytes)
{
    bytes.clear();
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Both the canvas's own result, 0 for success, and the stream's status must be good. A short
    // or failed write thus counts as failure.
    return canvas->save(stream) == 0 && stream.status() == QDataStream::Ok;
}

bool CReportCreator::editedSinceSave()
{
    // unsaved is -1 until the first successful save, so a document that was never saved always
    // counts as edited.
    if (unsaved != 0)
        return true;
    QByteArray now;
    // A document that cannot be written counts as edited, so Close still asks.
    return !documentBytes(now) || now != savedBytes;
}

bool CReportCreator::saveReportFile(const QByteArray& bytes)
{
    const QString folder = dataFile->storage ? dataFile->storage->settings.imagesFolder : QString();
    const QString name = canvas->fileName;
    // The document keeps a bare name; anything else would write outside the report folder.
    const bool bare = !folder.isEmpty() && !name.isEmpty() && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") && name != QLatin1String("..");
    QString path;
    QString reason;
    if (bare) {
        // The old report is replaced only once every byte of the new one is on disk.
        path = folder + name;
        CSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            if (file.write(bytes) == bytes.size() && file.commit())
                return true;
            reason = file.errorString();
            // Cancelling drops the partial write, so the existing report file stays as it was.
            file.cancelWriting();
        } else {
            reason = file.errorString();
        }
    }
    CInfoDlgWin::showFailureMessageBox(QStringLiteral("Can't save report!"), path, reason, settings, this);
    return false;
}

void CReportCreator::OnOk()
{
    // saveDocument has already told the user about a failure, so its result is not needed here.
    saveDocument();
}

bool CReportCreator::saveDocument()
{
    QByteArray bytes;
    if (!documentBytes(bytes)) {
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                        translator->t(QStringLiteral("Can't save report!")), settings, this);
        return false;
    }
    if (mode == CardMode) {
        QList<QByteArray>& designs = dataFile->doc.cardDesigns;
        // A card with no valid index is appended, and its new index is kept so later saves replace
        // that same entry. For example, with 3 designs and index -1 the bytes go to position 3 and
        // cardIndex becomes 3.
        if (cardIndex < 0 || cardIndex >= designs.size()) {
            designs.append(bytes);
            cardIndex = designs.size() - 1;
        } else {
            designs[cardIndex] = bytes;
        }
    } else if (!saveReportFile(bytes)) {
        return false;
    }
    // These are updated only after storing succeeded, so editedSinceSave compares against what was
    // really kept.
    unsaved = 0;
    savedBytes = bytes;
    return true;
}

void CReportCreator::OnCancel()
{
    if (editedSinceSave()) {
        // An answer of 0 means save first. Any other answer closes without saving.
        const int answer = CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")),
                                                          translator->t(QStringLiteral("Save changes?")),
                                                          settings, this, nullptr);
        // Closing after a failed save would lose the edits.
        if (answer == 0 && !saveDocument())
            return;
    }
    closeHost();
}

void CReportCreator::closeHost()
{
    // A designer without a host window has nothing to close.
    if (QWidget* host = parentWidget())
        host->close();
}

void CReportCreator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, true);
}

void CReportCreator::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    // The splitter was placed at (5, 10). This leaves 5 pixels on each side, 10 at the top and
    // none at the bottom.
    splitter->resize(width() - 10, height() - 10);
}

void CReportCreator::keyPressEvent(QKeyEvent* event)
{
    // While Shift is held, rows cannot be dragged from the tree. While Alt is held, a dropped
    // field also gets a caption above it.
    if (event->key() == Qt::Key_Shift)
        elementTree->setDragEnabled(false);
    else if (event->key() == Qt::Key_Alt)
        captionOption = true;
}

void CReportCreator::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        elementTree->setDragEnabled(true);
    else if (event->key() == Qt::Key_Alt)
        captionOption = false;
}

CReportCreatorWin::CReportCreatorWin(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode)
    : CHostDialog(parent)
{
    // The host is passed as parent, so the designer's constructor sets this window's title, flags
    // and size.
    dlg = new CReportCreator(file, settings, this, mode);
}

void CReportCreatorWin::resizeEvent(QResizeEvent* event)
{
    CHostDialog::resizeEvent(event);
    // dlg is null until the designer's constructor returns; afterwards the designer is kept at the
    // window's full size.
    if (dlg)
        dlg->resize(size());
}
