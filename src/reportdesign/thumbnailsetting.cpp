/*
 * Builds the quick cards dialog: two lists that take the fields shown below and beside the icon, a
 * source list of fields on offer, spin boxes for the card and icon sizes, and a background
 * chooser. Any change to a spin box or the background, and any press in a list container, calls
 * slotLoadPreview. That reads the lists into bottomFields and rightFields, lays a card out on the
 * page of a hidden card designer through generateCard and addFields, and shows the rendered image
 * in the preview label. OnOk runs the same layout in a designer shown modally and then closes the
 * host window. Each field is placed by addField on top of FieldPlacement::placeField.
 */
#include "thumbnailsetting.h"

#include "appsettings.h"
#include "appstyle.h"
#include "customreport.h"
#include "datafile.h"
#include "fieldplacement.h"
#include "fieldtilelist.h"
#include "managerthumbnaildlg.h"
#include "modalseam.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "storage.h"
#include "translate.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The size of both this panel and its host window; initStyle also places the two buttons from it.
constexpr int dialogWidth = 765;
constexpr int dialogHeight = 560;
// A card's page: its size in card steps of 1.18 units, four to three.
constexpr double cardUnit = 1.18;
constexpr double cardAspect = 1.3333;

// The kinds "Available fields" offers: those a card shows as a value.
bool offeredType(int type)
{
    return FieldPlacement::isValueType(type) || type == CDataFile::ET_RATING;
}

// Both the listing of background files and the reading of the chosen one use this folder, so a
// combo index always refers to a name in backgroundFiles.
QString cardsFolder(CAppSettings* settings)
{
    // The resources folder already ends in "/".
    return settings->resourcesFolder + QStringLiteral("cards/");
}

} // namespace

// The order matters: loadField needs all three containers, slotLoadPreview reads the spin boxes
// and the combo, and initStyle gives the final size last.
CThumbnailSetting::CThumbnailSetting(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent), settings(settings), translator(settings->translator), dataFile(file)
{
    // The defaults seed the sizes before the spin boxes that show them exist; loadField reads them
    // again.
    const itemViewParam defaults = loadSettings(file);
    iconSize = defaults.iconSize;
    cardSize = defaults.cardSize;

    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CThumbnailSetting::OnOk);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CThumbnailSetting::closeHost);

    previewLabel = new QLabel(this);
    previewLabel->setGeometry(15, 245, 555, 266);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));

    cardSizeSpin = new QSpinBox(this);
    cardSizeSpin->setGeometry(585, 24, 170, 25);
    cardSizeSpin->setRange(20, 400);
    cardSizeSpin->setValue(cardSize);
    // Every size change builds a new hidden designer and renders a whole preview card.
    connect(cardSizeSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &CThumbnailSetting::slotLoadPreview);
    iconSizeSpin = new QSpinBox(this);
    iconSizeSpin->setGeometry(585, 70, 170, 25);
    iconSizeSpin->setRange(20, 200);
    iconSizeSpin->setValue(iconSize);
    connect(iconSizeSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &CThumbnailSetting::slotLoadPreview);

    // Sorted by name, ignoring case. The combo lists the same names in the same order after its
    // "None" entry, which is why generateCard subtracts one from the combo index.
    backgroundFiles = QDir(cardsFolder(settings)).entryList({QStringLiteral("*.png")}, QDir::Files,
                                                            QDir::Name | QDir::IgnoreCase);
    backgroundCombo = new QComboBox(this);
    backgroundCombo->setGeometry(585, 116, 170, 25);
    backgroundCombo->addItem(translator->t(QStringLiteral("None")));
    for (const QString& name : qAsConst(backgroundFiles))
        backgroundCombo->addItem(name.left(name.size() - 4));
    connect(backgroundCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CThumbnailSetting::slotLoadPreview);

    // The flag is true for the two lists that receive fields and false for the "Available fields"
    // source list.
    const QList<QPair<QRect, bool>> places = {{QRect(15, 25, 180, 190), true},
                                               {QRect(205, 25, 180, 190), true},
                                               {QRect(395, 25, 180, 190), false}};
    for (const auto& place : places) {
        auto* container = new CTSContainer(settings, this, place.second);
        container->placeFramed(place.first);
        settings->style->setWidgetStyle(container, DLG_MANAGER, WT_CONTAINER);
        connect(container, &CTSContainer::signalPress, this, &CThumbnailSetting::slotLoadPreview);
        lists << container;
    }
    // Only the two target lists report a selection; a tile picked in the source list does not
    // reach OnItemSelected.
    for (int i = 0; i < 2; ++i)
        connect(lists.at(i)->listWidget(), &CFieldTileList::itemSel, this, &CThumbnailSetting::OnItemSelected);

    loadField();
    slotLoadPreview();
    initStyle();
}

itemViewParam CThumbnailSetting::loadSettings(CDataFile*)
{
    return itemViewParam();
}

void CThumbnailSetting::saveSettings(itemViewParam&, CDataFile*)
{
}

void CThumbnailSetting::loadField()
{
    const QVector<CDataFile::sdtype>& fields = dataFile->doc.fields;
    CFieldTileList* available = lists.at(2)->tileList();
    // A tile's id is the field's index in doc.fields, and readFieldLists reads it back as
    // fieldIndex.
    for (int i = 0; i < fields.size(); ++i) {
        if (offeredType(fields.at(i).type))
            available->addTile(i, fields.at(i).title, fields.at(i).type, true);
    }

    const itemViewParam defaults = loadSettings(dataFile);
    bottomFields = defaults.bottomFields;
    rightFields = defaults.rightFields;
    iconSize = defaults.iconSize;
    cardSize = defaults.cardSize;
    // The default names field 0, which a collection without fields does not have.
    auto fill = [&](CFieldTileList* list, const QList<uint>& indices) {
        for (uint index : indices) {
            if (index < uint(fields.size()))
                list->addTile(int(index), fields.at(int(index)).title, 0, false);
        }
    };
    fill(lists.at(0)->tileList(), bottomFields);
    fill(lists.at(1)->tileList(), rightFields);
    // Each container is refreshed once, after all of its tiles are added.
    for (CTSContainer* list : qAsConst(lists))
        list->tileList()->updateContainer();
}

// The host window gets a fixed size and only a close button. With the width of 765, Ok lands at x
// 392 and Cancel at x 292, both 30 pixels above the bottom edge.
void CThumbnailSetting::initStyle()
{
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    style->setWidgetStyle(backgroundCombo, DLG_EDITOR, WT_COMBO);
    // The style sheet of the dialog reaches the label; the preview keeps its white ground.
    previewLabel->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));
    resize(dialogWidth, dialogHeight);
    okButton->move(dialogWidth / 2 + 10, dialogHeight - 30);
    cancelButton->move(dialogWidth / 2 - 90, dialogHeight - 30);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Quick cards creator")));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        host->resize(dialogWidth, dialogHeight);
        host->setFixedSize(dialogWidth, dialogHeight);
        centreOverOwner(host);
    }
}

void CThumbnailSetting::readFieldLists()
{
    auto indices = [](CTSContainer* container) {
        QList<uint> read;
        // Empty slots and tiles with a negative index are skipped, so the lists hold only real
        // field indices.
        for (const CFieldTile* tile : qAsConst(container->tileList()->items)) {
            if (tile && tile->fieldIndex >= 0)
                read << uint(tile->fieldIndex);
        }
        return read;
    };
    bottomFields = indices(lists.at(0));
    rightFields = indices(lists.at(1));
    // The sizes the fields are laid out for are the ones the user set.
    cardSize = cardSizeSpin->value();
    iconSize = iconSizeSpin->value();
}

void CThumbnailSetting::generateCard(CReportPE* doc, int size)
{
    CREPage* page = doc->currentPage;
    // A size of 200 gives a page of 236 by 177 units (200 × 1.18 = 236; 236 / 1.3333 ≈ 177).
    page->setPageSize(QSizeF(size * cardUnit, size * cardUnit / cardAspect));
    doc->updateView();

    int iconField = -1;
    const QVector<CDataFile::sdtype>& fields = dataFile->doc.fields;
    // Only the first Icon field is used; the loop stops as soon as one is found.
    for (int i = 0; i < fields.size() && iconField < 0; ++i) {
        if (fields.at(i).type == CDataFile::ET_ICON)
            iconField = i;
    }
    const int background = backgroundCombo->currentIndex();
    // Index 0 is "None", which leaves the page's background untouched.
    if (background > 0 && background <= backgroundFiles.size()) {
        // An unreadable picture leaves the image empty; the page then shows its colour.
        QImage image;
        CStorage::readImage(cardsFolder(settings) + backgroundFiles.at(background - 1), &image);
        page->bgImage = image;
        page->bgMode = 2;
    }
    addFields(doc, iconField);
}

void CThumbnailSetting::addFields(CReportPE* doc, int iconField)
{
    CREPage* page = doc->currentPage;
    if (!page)
        return;
    // The icon's size in whole grid cells: an icon size of 70 gives 9 cells (70 / 7.5 = 9.33).
    const int cells = int(iconSize / cell);
    const reourtParamSet param;
    if (iconField >= 0) {
        // For 9 cells the icon is 91 units square (9 × 8 × 1.27 = 91.44).
        const int side = int(cells * 8 * 1.27);
        addField(QPoint(0, 0), iconField, page, doc, dataFile, QSize(side, side), param);
    }
    for (int i = 0; i < bottomFields.size(); ++i) {
        const QPointF t = doc->calcDocViewTranslate();
        // Bottom fields start one cell below the icon and step two cells apart: with 9 cells,
        // field 0 sits 75 units below the page origin and field 1 sits 90 units below.
        const QPoint point(int(t.x()), int(t.y() + int((cells + 2 * i + 1) * cell)));
        // A card size of 200 gives 26 whole cells, so each bottom field is 208 wide and 24 high.
        addField(point, int(bottomFields.at(i)), page, doc, dataFile, QSize(int(cardSize / cell) * 8, 24), param);
    }
    // An icon larger than the card would give the fields beside it a negative width.
    const int rightWidth = qMax(1, int((cardSize - iconSize) / cell) * 8);
    for (int j = 0; j < rightFields.size(); ++j) {
        const QPointF t = doc->calcDocViewTranslate();
        // Right fields start one cell past the icon (x + 75 for 9 cells) and step 15 units down
        // from the top.
        const QPoint point(int(t.x() + int((cells + 1) * cell)), int(t.y() + int(2 * j * cell)));
        addField(point, int(rightFields.at(j)), page, doc, dataFile, QSize(rightWidth, 24), param);
    }
}

// Gets the item from placeField, then restyles it: a 12-point font, strip image 0, and the
// alignment from param unless the field is an Image List. An Icon field becomes a centred strip,
// and that overrides the alignment.
void CThumbnailSetting::addField(QPoint viewPoint, int fieldIndex, CREPage* page, CReportPE* doc, CDataFile* file,
                                 QSize size, reourtParamSet param)
{
    CREPageItem* content =
        FieldPlacement::placeField(doc, page, file, viewPoint, fieldIndex, size, param.imageNumber);
    // placeField can yield no item; nothing is then restyled.
    if (!content)
        return;
    const int type = file->doc.fields.at(fieldIndex).type;
    if (type != CDataFile::ET_IMAGELIST)
        content->alignment = param.alignment;
    content->font.setPointSize(12);
    content->stripImageNumber = 0;
    if (type == CDataFile::ET_ICON) {
        content->type = CREPageItem::KIND_STRIP;
        content->alignment = 4;
    }
}

void CThumbnailSetting::addFieldGrid(int column, int row, int fieldIndex, CREPage* page, CReportPE* doc, QSize size,
                                     reourtParamSet param)
{
    const QPointF t = doc->calcDocViewTranslate();
    // Column 2, row 3 lands 15 units right and 22 units down (3 × 7.5 = 22.5, truncated) of the
    // view translation.
    const QPoint point(int(t.x() + int(column * cell)), int(t.y() + int(row * cell)));
    addField(point, fieldIndex, page, doc, dataFile, size, param);
}

void CThumbnailSetting::slotLoadPreview()
{
    // With no items there is nothing to render, so the label keeps whatever it showed before.
    if (dataFile->doc.items.isEmpty())
        return;
    readFieldLists();
    // The designer lives on the stack only for this call and is never shown; it serves as a page
    // to render.
    CReportCreatorWin designer(dataFile, settings, this, CReportCreator::CardMode);
    generateCard(designer.dlg->canvas, cardSizeSpin->value());
    const QImage card = CManagerThumbnailDlg::slotPrintReport(0, dataFile, &designer, 1.0, false);
    previewLabel->setPixmap(QPixmap::fromImage(card));
}

// The designer is shown modally and edits the generated page. result becomes 1 only when that
// designer ends with unsaved at 0. The host closes whether or not anything was saved.
void CThumbnailSetting::OnOk()
{
    // The lists as the user left them, also when no preview ran (a collection without items).
    readFieldLists();
    CReportCreatorWin designer(dataFile, settings, this, CReportCreator::CardMode);
    CReportPE* doc = designer.dlg->canvas;
    // Named apart from the collection's other designs ("Cards 2").
    QStringList taken;
    for (const CManagerThumbnailDlg::sDBFile& design : CManagerThumbnailDlg::getThimbSet(dataFile))
        taken << design.name;
    doc->reportName = CCustomReport::freeName(QStringLiteral("Cards"), taken);
    generateCard(doc, cardSizeSpin->value());
    CModalSeam::exec(&designer);
    if (designer.dlg->unsaved == 0)
        result = 1;
    closeHost();
}

void CThumbnailSetting::clearSel()
{
    clearTileSelection(tileListsOf(lists));
    selectedTile = nullptr;
}

void CThumbnailSetting::OnItemSelected(void* tile)
{
    clearSel();
    // qobject_cast yields null when the picked tile is not a CTSItem, which leaves nothing
    // selected.
    selectedTile = qobject_cast<CTSItem*>(selectTile(tileListsOf(lists), tile));
}

void CThumbnailSetting::checkCurItem()
{
    // Drops a pointer to a tile that none of the three lists holds any more, so it is never used
    // after the tile is gone.
    if (!listsHoldTile(tileListsOf(lists), selectedTile))
        selectedTile = nullptr;
}

void CThumbnailSetting::updateFields()
{
}

void CThumbnailSetting::slotItemChanged(QModelIndex)
{
}

void CThumbnailSetting::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void CThumbnailSetting::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CAppStyle* style = settings->style;
    style->drawMainDlg(painter, this, DLG_EDITOR, false);
    style->setTextStyle(painter, DLG_MANAGER);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const struct {
        const char* text;
        QRect rect;
        Qt::Alignment alignment;
    } captions[] = {
        {"Field Bottom", QRect(20, 5, 160, 20), Qt::AlignCenter},
        {"Field Right", QRect(205, 5, 160, 20), Qt::AlignCenter},
        {"Available fields", QRect(395, 5, 160, 20), Qt::AlignCenter},
        {"Card Size", QRect(585, 5, 150, 20), left},
        {"Icon Size", QRect(585, 51, 150, 20), left},
        {"Background", QRect(585, 97, 150, 20), left},
        {"Preview", QRect(20, 225, 150, 20), left},
    };
    // The captions are not widgets; they are drawn and translated on every paint, above the
    // controls whose positions they match.
    for (const auto& caption : captions)
        painter.drawText(caption.rect, int(caption.alignment), translator->t(QString::fromLatin1(caption.text)));
}

void CThumbnailSetting::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

// ---------------------------------------------------------------------------------------------

CThumbnailSettingWin::CThumbnailSettingWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    // The panel fills the host from its top-left corner; initStyle has already sized the host to
    // match.
    dlg = new CThumbnailSetting(file, settings, this);
    dlg->move(0, 0);
}
