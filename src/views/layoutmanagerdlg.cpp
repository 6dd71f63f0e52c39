/*
 * Dialog for arranging a collection's preview layout. Six zone containers hold one tile per field
 * block, and the controls on the right edit the selected tile's fonts, colours, visibility,
 * alignment, separator and image caption, plus the layout's page frame. slotSelectSetting turns a
 * layout's blocks into tiles. Every edit then runs slotDroped, which rewrites the layout's blocks
 * from the tiles in zone order and emits previewData so the card shows the unsaved layout.
 * updateFields mirrors the selected tile into the controls, and Ok saves the layouts through
 * saveLayTemplList and records the current row.
 */
#include "layoutmanagerdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "ccolordialog.h"
#include "dialogplacement.h"
#include "fieldtilelist.h"
#include "fonttags.h"
#include "infodlg.h"
#include "itempreview.h"
#include "lmcontainer.h"
#include "lmitem.h"
#include "modalseam.h"
#include "textdlg.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// Where a zone container sits in the dialog and where paintEvent draws its label.
struct ZonePlace {
    const char* label;
    QRect zone;
    QRect labelRect;
};

// Indexed by zone number, which is also the frame slot "%%POSn%%" the zone fills.
const ZonePlace zonePlaces[CLayoutManagerDlg::zoneCount] = {
    {"Center", QRect(215, 165, 180, 190), QRect(220, 145, 160, 20)},
    {"Right", QRect(415, 165, 180, 190), QRect(420, 145, 160, 20)},
    {"Bottom", QRect(15, 380, 180, 160), QRect(20, 360, 160, 20)},
    {"Left", QRect(15, 165, 180, 190), QRect(20, 145, 160, 20)},
    {"Header", QRect(15, 40, 180, 100), QRect(20, 20, 160, 20)},
    {"Header R", QRect(415, 40, 180, 100), QRect(420, 20, 160, 20)},
};

// A label drawn beside the field controls at x 610, with y giving its row.
struct ColumnLabel {
    const char* text;
    int y;
};

const ColumnLabel columnLabels[] = {
    {"Field Name", 13}, {"Field Value", 73}, {"Alignment", 140}, {"Separator", 251}, {"Layout style", 319},
};

// Frame names end up inside the layout strings, whose parts these characters separate.
bool breaksLayoutString(const QString& name)
{
    return name.contains(QLatin1Char('&')) || name.contains(QLatin1Char('#')) || name.contains(QLatin1Char('|'));
}

// Position of value in texts, or 0 when it is not listed, so an unknown separator shows as "none".
int indexOfText(const QString& value, const QStringList& texts)
{
    const int index = texts.indexOf(value);
    return index < 0 ? 0 : index;
}

// Stored separators in the same order as the separator box's items, so box index and list index
// match; "above" and "below" are what the card templates act on.
const QStringList& separatorValues()
{
    static const QStringList values = {QStringLiteral("none"), QStringLiteral("above"), QStringLiteral("below")};
    return values;
}

// Stored alignments, also the item data of alignBox; the value goes straight into the block div's
// align attribute.
const QStringList& alignValues()
{
    static const QStringList values = {QStringLiteral("none"), QStringLiteral("left"), QStringLiteral("right"),
                                       QStringLiteral("center")};
    return values;
}

// Caption placements for Image List tiles; "top" and "bottom" are what genItemHTML checks.
const QStringList& captionValues()
{
    static const QStringList values = {QStringLiteral("hide"), QStringLiteral("top"), QStringLiteral("bottom")};
    return values;
}

// Index 0 of every box is the fallback for any value the box does not list.
QString valueAt(const QStringList& values, int index)
{
    return index > 0 && index < values.size() ? values.at(index) : values.at(0);
}

// One piece of the font sample; the point size is written as px.
QString fontPart(const QFont& font, const QColor& color, const QString& text)
{
    return QStringLiteral("<font style=\"font-family: '") + font.family() + QStringLiteral("'; font-size:")
           + QString::number(font.pointSize()) + QStringLiteral("px;\" color=") + color.name() + QStringLiteral(">")
           + text + QStringLiteral("</font>");
}

} // namespace

// The order matters here: the zones exist before createZones connects them, the controls exist
// before updateFields touches them, and the buttons are placed only after initStyle has sized the
// dialog. layouts starts from the file's layouts, and the file's hide-empty flag is remembered for
// the destructor.
CLayoutManagerDlg::CLayoutManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , dataFile(file)
    , settings(settings)
    , translator(settings->translator)
    , layouts(file->layouts)
    , hideEmptyAtStart(file->hideEmptyFields)
{
    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    okButton->setObjectName(QStringLiteral("ok"));
    okButton->resize(80, 20);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    cancelButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnExit);

    // One container per zone in zone order, so zones.at(n) is zone n.
    for (const ZonePlace& place : zonePlaces) {
        auto* zone = new CLMContainer(settings, this);
        zone->setObjectName(QStringLiteral("zone") + QString::number(zones.size()));
        zone->setGeometry(place.zone);
        zones.append(zone);
    }

    // The user edits the layout chosen in the card's "Layout" menu; choosing, adding and
    // deleting layouts here stays out of sight.
    layoutList = new QListWidget(this);
    layoutList->setObjectName(QStringLiteral("layouts"));
    layoutList->setGeometry(611, 409, 170, 100);
    for (const CDataFile::layoutType& layout : qAsConst(layouts))
        layoutList->addItem(layout.name);
    newButton = new QPushButton(translator->t(QStringLiteral("New")), this);
    newButton->setObjectName(QStringLiteral("new"));
    newButton->setGeometry(610, 520, 80, 20);
    deleteButton = new QPushButton(translator->t(QStringLiteral("Delete")), this);
    deleteButton->setObjectName(QStringLiteral("delete"));
    deleteButton->setGeometry(702, 520, 80, 20);
    connect(newButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotAddSetting);
    connect(deleteButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotDelSetting);
    layoutList->hide();
    newButton->hide();
    deleteButton->hide();

    createZones();
    connect(layoutList, &QListWidget::currentRowChanged, this, &CLayoutManagerDlg::slotSelectSetting);
    createFieldControls();

    // The parent is the host window, which gets dialog flags with a close button.
    if (QWidget* host = parentWidget())
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    initStyle();

    const int stored = dataFile->doc.currentLayout;
    // A stored layout index outside the list opens the first layout.
    const int row = stored >= 0 && stored < layoutList->count() ? stored : 0;
    // The list may already stand on that row, and then changing to it loads nothing.
    if (layoutList->currentRow() == row)
        slotSelectSetting(row);
    else
        layoutList->setCurrentRow(row);

    // Ok sits right of centre and Cancel left of it, 30 pixels above the bottom.
    okButton->move(width() / 2 + 10, height() - 30);
    cancelButton->move(width() / 2 - 90, height() - 30);
    updateFields();
}

CLayoutManagerDlg::~CLayoutManagerDlg()
{
    // The flag is the one setting changed live, for the preview; only "Ok" keeps it.
    if (result != 1)
        dataFile->hideEmptyFields = hideEmptyAtStart;
}

// Connects each zone's tile selection and drop signals and lays the zone over its list frame.
void CLayoutManagerDlg::createZones()
{
    const CAppStyle* style = settings->style;
    for (int z = 0; z < zoneCount; ++z) {
        CLMContainer* zone = zones.at(z);
        connect(zone->zoneWidget, &CLMContainerWidget::itemSel, this, &CLayoutManagerDlg::OnItemSelected);
        connect(zone, &CLMContainer::signalDroped, this, &CLayoutManagerDlg::slotDroped);

        placeOverListFrame(zone, zone->geometry(), style);
    }
}

// Each combo box is filled before it is connected, so filling fires none of the slots.
void CLayoutManagerDlg::createFieldControls()
{
    auto button = [this](const char* name, const char* text, const QRect& place) {
        auto* b = new QPushButton(translator->t(QLatin1String(text)), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(place);
        return b;
    };
    auto check = [this](const char* name, const char* text, const QRect& place) {
        auto* c = new QCheckBox(translator->t(QLatin1String(text)), this);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(place);
        return c;
    };
    auto combo = [this](const char* name, const QRect& place) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(place);
        return c;
    };

    titleHiddenBox = check("titleHidden", "Hidden", QRect(720, 10, 80, 25));
    titleFontButton = button("titleFont", "Font", QRect(610, 39, 80, 25));
    titleColorButton = button("titleColor", "Color", QRect(700, 39, 80, 25));
    valueHiddenBox = check("valueHidden", "Hidden", QRect(720, 70, 80, 25));
    valueFontButton = button("valueFont", "Font", QRect(610, 100, 80, 25));
    valueColorButton = button("valueColor", "Color", QRect(700, 100, 80, 25));
    connect(titleHiddenBox, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenTitle);
    connect(valueHiddenBox, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenValue);
    connect(titleFontButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontTitle);
    connect(valueFontButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontValue);
    connect(titleColorButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColor);
    connect(valueColorButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColorVal);

    hideEmptyBox = check("hideEmpty", "Hide Empty Fields", QRect(15, 550, 280, 25));
    // Set before the connection, so showing the stored flag does not write it back.
    hideEmptyBox->setChecked(dataFile->hideEmptyFields);
    connect(hideEmptyBox, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenEF);

    fontSample = new QLabel(this);
    fontSample->setObjectName(QStringLiteral("sample"));
    fontSample->setGeometry(260, 400, 300, 120);
    fontSample->setAlignment(Qt::AlignVCenter);
    fontSample->setTextFormat(Qt::RichText);

    alignBox = combo("align", QRect(610, 160, 170, 25));
    const char* const alignTexts[] = {"None", "Left", "Right", "Center"};
    for (int i = 0; i < alignValues().size(); ++i)
        alignBox->addItem(translator->t(QLatin1String(alignTexts[i])), alignValues().at(i));
    connect(alignBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignChanged);

    imageCaptionBox = combo("imageCaption", QRect(610, 196, 170, 25));
    const char* const captionTexts[] = {"Hide", "Top", "Bottom"};
    for (int i = 0; i < captionValues().size(); ++i)
        imageCaptionBox->addItem(translator->t(QLatin1String(captionTexts[i])), captionValues().at(i));
    connect(imageCaptionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignNameImage);

    // This box carries no item data; its index maps to separatorValues.
    separatorBox = combo("separator", QRect(610, 271, 170, 25));
    for (const char* text : {"None", "Above", "Below"})
        separatorBox->addItem(translator->t(QLatin1String(text)));
    connect(separatorBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentIndex5Changed);

    frameBox = combo("frame", QRect(610, 339, 170, 25));
    fillFrameBox();
    connect(frameBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CLayoutManagerDlg::slotDroped);
}

// "Default" comes first with data "default", then every *.html file of the template folder sorted
// by name regardless of case; "cards.html" is shown as "cards" and stored whole.
void CLayoutManagerDlg::fillFrameBox()
{
    frameBox->addItem(translator->t(QStringLiteral("Default")), QStringLiteral("default"));
    const QDir folder(CItemPreview::templateFolder(settings));
    const QStringList names =
        folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        // A name the card would refuse, or one that would break the layout strings, is no choice.
        if (!CItemPreview::isBareFrameName(name) || breaksLayoutString(name))
            continue;
        frameBox->addItem(name.left(name.size() - 5), name);
    }
}

// Applies the style to every control and sizes the dialog; with a host window it also sets the
// title and places the window.
void CLayoutManagerDlg::initStyle()
{
    const CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_MANAGER, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_CANCEL_BUTTON);
    for (QPushButton* b : {titleFontButton, titleColorButton, valueFontButton, valueColorButton, newButton, deleteButton})
        style->setWidgetStyle(b, DLG_MANAGER, WT_BUTTON);
    for (QCheckBox* c : {titleHiddenBox, valueHiddenBox})
        style->setWidgetStyle(c, DLG_MANAGER, WT_CHECKBOX);
    for (QComboBox* c : {alignBox, imageCaptionBox, separatorBox, frameBox})
        style->setWidgetStyle(c, DLG_MANAGER, WT_COMBO);
    style->setWidgetStyle(layoutList, DLG_MANAGER, WT_PANE_LIST);

    resize(dialogWidth, dialogHeight);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Layout Manager")));
        placeSettingsDialog(host, dialogWidth, dialogHeight);
    }
}

// The layout under the list's current row, or null when no row is current.
CDataFile::layoutType* CLayoutManagerDlg::currentLayout()
{
    const int row = layoutList->currentRow();
    return row >= 0 && row < layouts.size() ? &layouts[row] : nullptr;
}

// Every tile of every zone, zone by zone; null entries are skipped.
QList<CLMItem*> CLayoutManagerDlg::tiles() const
{
    QList<CLMItem*> all;
    for (const CLMContainer* zone : zones) {
        for (CLMItem* item : qAsConst(zone->zoneWidget->items)) {
            if (item)
                all.append(item);
        }
    }
    return all;
}

// Loads layout row into the zones, replacing every tile; the old tiles are deleted, so the
// selection is dropped first. Blocks naming an unknown field or a zone outside 0 to 5 get no tile,
// and the closing slotDroped rewrites the layout without them. A frame the box does not list
// selects "Default", which slotDroped then stores.
void CLayoutManagerDlg::slotSelectSetting(int row)
{
    selectedItem = nullptr;
    for (CLMContainer* zone : qAsConst(zones)) {
        qDeleteAll(zone->zoneWidget->items);
        zone->zoneWidget->items.clear();
    }
    // A row outside layouts leaves the zones empty.
    if (row < 0 || row >= layouts.size()) {
        updateFields();
        return;
    }

    const CDataFile::layoutType& layout = layouts.at(row);
    for (const CDataFile::layoutBlock& block : layout.blocks) {
        const int f = dataFile->indexByFieldID(block.fieldID);
        if (f < 0 || block.pos < 0 || block.pos >= zoneCount)
            continue;
        CLMContainerWidget* zone = zones.at(block.pos)->zoneWidget;
        auto* item = new CLMItem(settings, zone);
        item->fieldIndex = f;
        item->fieldTitle = dataFile->doc.fields.at(f).title;
        item->resize(zone->itemWidth, zone->itemHeight);
        item->titleColor = block.titleColor;
        item->valueColor = block.valueColor;
        item->fieldCode = block.fieldCode;
        item->titleFont = block.titleFont;
        item->valueFont = block.valueFont;
        item->titleShown = block.titleVisible;
        item->valueShown = block.valueVisible;
        item->separator = block.emptyLine;
        item->alignment = block.align;
        item->imageCaption = block.imageMode;
        connect(item, &CLMItem::itemSel, this, &CLayoutManagerDlg::OnItemSelected);
        zone->items.append(item);
        item->show();
    }

    {
        // The rebuild below stores the frame; previewing it twice would only redraw the card.
        const QSignalBlocker quiet(frameBox);
        const int frame = frameBox->findData(layout.htmlFrame);
        frameBox->setCurrentIndex(frame < 0 ? 0 : frame);
    }

    for (CLMContainer* zone : qAsConst(zones)) {
        settings->style->setWidgetStyle(zone, DLG_MANAGER, WT_CONTAINER);
        zone->zoneWidget->updateContainer();
    }
    updateFields();
    slotDroped();
}

// Rewrites the current layout's blocks from the tiles, zone by zone in tile order, then takes the
// frame from the box, refreshes the controls and sends the layout to the preview. Every edit ends
// here. Tiles whose field index is out of range are left out.
void CLayoutManagerDlg::slotDroped()
{
    CDataFile::layoutType* layout = currentLayout();
    if (!layout)
        return;
    layout->blocks.clear();
    const QVector<CDataFile::sdtype>& fields = dataFile->doc.fields;
    for (int z = 0; z < zones.size(); ++z) {
        for (const CLMItem* item : qAsConst(zones.at(z)->zoneWidget->items)) {
            if (!item || item->fieldIndex < 0 || item->fieldIndex >= fields.size())
                continue;
            CDataFile::layoutBlock block;
            block.pos = z;
            block.fieldID = fields.at(item->fieldIndex).fieldID;
            block.titleColor = item->titleColor;
            block.valueColor = item->valueColor;
            block.fieldCode = item->fieldCode;
            block.titleFont = item->titleFont;
            block.valueFont = item->valueFont;
            block.titleVisible = item->titleShown;
            block.valueVisible = item->valueShown;
            block.emptyLine = item->separator;
            block.align = item->alignment;
            block.imageMode = item->imageCaption;
            layout->blocks.append(block);
        }
    }
    layout->htmlFrame = frameBox->currentData().toString();
    updateFields();
    emit previewData(layout);
}

void CLayoutManagerDlg::clearSel()
{
    for (CLMItem* item : tiles()) {
        item->selected = false;
        item->update();
    }
    selectedItem = nullptr;
}

// item is compared with the live tiles, so a pointer that matches no current tile leaves nothing
// selected.
void CLayoutManagerDlg::OnItemSelected(void* item)
{
    clearSel();
    for (CLMItem* tile : tiles()) {
        if (tile == item) {
            selectedItem = tile;
            tile->selected = true;
            tile->update();
            break;
        }
    }
    updateFields();
}

// Shows the selected tile's settings in the controls, or disables them when no tile is selected.
// The first layout cannot be deleted, which matches slotDelSetting.
void CLayoutManagerDlg::updateFields()
{
    paintViewerFont();
    deleteButton->setEnabled(layoutList->currentRow() != 0);
    const QList<QWidget*> fieldControls = {titleFontButton, valueFontButton, titleColorButton, valueColorButton,
                                           titleHiddenBox,  valueHiddenBox,  alignBox,         separatorBox};
    if (!selectedItem) {
        // selectedItem is null here, so the slots these resets fire return at once.
        separatorBox->setCurrentIndex(0);
        alignBox->setCurrentIndex(0);
        for (QWidget* control : fieldControls)
            control->setEnabled(false);
        imageCaptionBox->setEnabled(false);
        return;
    }

    // A box that changes writes the tile's own value back through its slot and rebuilds the
    // layout once more; that rebuild comes back here and finds every box already in place.
    CLMItem* item = selectedItem;
    for (QWidget* control : fieldControls)
        control->setEnabled(true);
    const int f = item->fieldIndex;
    const bool imageField =
        f >= 0 && f < dataFile->doc.fields.size() && dataFile->doc.fields.at(f).type == CDataFile::ET_IMAGELIST;
    // Enabled before its index is set, so the slot it fires for an Image List tile writes back the
    // tile's own value; for other tiles the disabled box makes that slot return.
    imageCaptionBox->setEnabled(imageField);
    titleHiddenBox->setChecked(!item->titleShown);
    valueHiddenBox->setChecked(!item->valueShown);
    separatorBox->setCurrentIndex(indexOfText(item->separator, separatorValues()));
    alignBox->setCurrentIndex(indexOfText(item->alignment, alignValues()));
    imageCaptionBox->setCurrentIndex(imageField ? indexOfText(item->imageCaption, captionValues()) : 0);
}

// Rich text for the sample label: the tile's title and value laid out as the card would place
// them. It ends with a "family, size" description of each font, adding Bold for any weight above
// normal, Italic for any non-normal style and Underline, e.g. "Arial, 12, Bold: Arial, 10".
QString CLayoutManagerDlg::fontSampleText(const CLMItem* item) const
{
    const QFont& tf = item->titleFont;
    const QFont& vf = item->valueFont;
    QString block = QStringLiteral("<div align=\"") + item->alignment + QStringLiteral("\">");
    if (item->separator == QLatin1String("above"))
        block += QStringLiteral("<br>");
    if (item->titleShown)
        block += fontOpenTags(tf) + fontPart(tf, item->titleColor, QStringLiteral("Title: ")) + fontCloseTags(tf);
    if (item->valueShown)
        block += fontOpenTags(vf) + fontPart(vf, item->valueColor, QStringLiteral("Value")) + fontCloseTags(vf);
    if (item->separator == QLatin1String("below"))
        block += QStringLiteral("<br>");
    block += QStringLiteral("</div>");

    auto describe = [this](const QFont& font) {
        QString text = font.family() + QStringLiteral(", ") + QString::number(font.pointSize());
        if (font.weight() > QFont::Normal)
            text += QStringLiteral(", ") + translator->t(QStringLiteral("Bold"));
        if (font.style() != QFont::StyleNormal)
            text += QStringLiteral(", ") + translator->t(QStringLiteral("Italic"));
        if (font.underline())
            text += QStringLiteral(", ") + translator->t(QStringLiteral("Underline"));
        return text;
    };

    return QStringLiteral("<div align=\"center\"><b><font size=\"4\" >") + translator->t(QStringLiteral("Preview"))
           + QStringLiteral("</font></b></div><br><br><font size=\"4\" >Title: Value</font><wbr>") + block
           + QStringLiteral("<wbr><font size=\"4\">") + describe(tf) + QStringLiteral(": ") + describe(vf)
           + QStringLiteral("</font>");
}

void CLayoutManagerDlg::paintViewerFont()
{
    fontSample->setText(selectedItem ? fontSampleText(selectedItem) : QString());
}

// Opens the text dialog on font and writes the chosen font back only when its result is 0. The
// QPointer turns null if the window is destroyed while it runs; then nothing is read or deleted.
void CLayoutManagerDlg::chooseFont(QFont* font)
{
    QPointer<CTextDlgWin> win = new CTextDlgWin(dataFile, settings, this);
    CTextDlg* dlg = win->textDlg;
    dlg->SetFont(*font);
    dlg->SetText(translator->t(QStringLiteral("Example Text")));
    CModalSeam::exec(win);
    if (!win)
        return;
    if (dlg->result == 0)
        *font = dlg->GetFont();
    delete win;
}

// The colour dialog is owned here and freed on return; its colour is taken unless ground.mode ends
// at 255.
void CLayoutManagerDlg::chooseColor(QColor* color)
{
    std::unique_ptr<CColorDialog> dlg(new CColorDialog(settings, true, nullptr));
    dlg->slotSetColor(*color);
    dlg->slotUpdate();
    CModalSeam::exec(dlg.get());
    if (dlg->ground.mode != 255)
        *color = dlg->ground.color;
}

// Each tile edit below changes the selected tile, and slotDroped then stores it in the layout and
// previews it; with no tile selected these slots do nothing.
void CLayoutManagerDlg::slotFontTitle()
{
    if (!selectedItem)
        return;
    chooseFont(&selectedItem->titleFont);
    slotDroped();
}

void CLayoutManagerDlg::slotFontValue()
{
    if (!selectedItem)
        return;
    chooseFont(&selectedItem->valueFont);
    slotDroped();
}

void CLayoutManagerDlg::slotColor()
{
    if (!selectedItem)
        return;
    chooseColor(&selectedItem->titleColor);
    slotDroped();
}

void CLayoutManagerDlg::slotColorVal()
{
    if (!selectedItem)
        return;
    chooseColor(&selectedItem->valueColor);
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenTitle(bool checked)
{
    if (!selectedItem)
        return;
    selectedItem->titleShown = !checked;
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenValue(bool checked)
{
    if (!selectedItem)
        return;
    selectedItem->valueShown = !checked;
    slotDroped();
}

// Not tied to a tile: the flag is written on the file at once so the preview shows it, and the
// layout is sent again.
void CLayoutManagerDlg::slotHiddenEF(bool checked)
{
    dataFile->hideEmptyFields = checked;
    slotDroped();
}

// The index picks from alignValues; an out-of-range index gives "none".
void CLayoutManagerDlg::OnCurrentAlignChanged(int index)
{
    if (!selectedItem)
        return;
    selectedItem->alignment = valueAt(alignValues(), index);
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentAlignNameImage(int index)
{
    // The box only speaks for Image List fields; for the others it stands disabled on "Hide".
    if (!selectedItem || !imageCaptionBox->isEnabled())
        return;
    selectedItem->imageCaption = valueAt(captionValues(), index);
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentIndex5Changed(int index)
{
    if (!selectedItem)
        return;
    selectedItem->separator = valueAt(separatorValues(), index);
    slotDroped();
}

// Saves the edited layouts to the file, stores the current row (0 when none is current) and sets
// result to 1, so the destructor keeps the hide-empty flag.
void CLayoutManagerDlg::OnOk()
{
    CDataFile::saveLayTemplList(dataFile, &layouts);
    dataFile->doc.currentLayout = qMax(0, layoutList->currentRow());
    result = 1;
    window()->close();
}

// Closes without saving; result is not set to 1 here, so the destructor restores the flag.
void CLayoutManagerDlg::OnExit()
{
    window()->close();
}

// Trims both ends and collapses inner whitespace, so "  My   card " becomes "My card".
QString CLayoutManagerDlg::tidyLayoutName(const QString& typed)
{
    return typed.simplified();
}

// Returns an empty text when the name can be used, otherwise the translated reason. Duplicates are
// found case-insensitively, and any name containing "default" in any case, such as "Defaults", is
// refused.
QString CLayoutManagerDlg::nameProblem(const QString& name) const
{
    if (name.isEmpty())
        return translator->t(QStringLiteral("Wrong name!"));
    // The separators would split the layout strings; "default" names the layout that a
    // collection without one is given when it is opened.
    if (breaksLayoutString(name) || name.contains(QLatin1String("default"), Qt::CaseInsensitive))
        return translator->t(QStringLiteral("The characters \"&, #, |\" and \"default\" are forbidden!"));
    const QString lower = name.toLower();
    for (const CDataFile::layoutType& layout : layouts) {
        if (layout.name.toLower() == lower)
            return translator->t(QStringLiteral("Name is occupied!"));
    }
    return QString();
}

// Asks for a name until a usable one is typed or the prompt is cancelled. It then appends a copy
// of the current layout under that name and selects it, which loads it through slotSelectSetting.
void CLayoutManagerDlg::slotAddSetting()
{
    const CDataFile::layoutType* source = currentLayout();
    if (!source)
        return;

    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, this, 1.0, 400);
    CInfoDlg* prompt = win->infoDlg;
    win->setWindowTitle(translator->t(QStringLiteral("New setting")));
    prompt->textLabel->setText(translator->t(QStringLiteral("Enter new setting name")));
    prompt->textLabel->setGeometry(prompt->textLabel->x(), 50, 380, 40);
    auto* edit = new QLineEdit(prompt);
    edit->setGeometry(10, 90, 380, 22);
    settings->style->setWidgetStyle(edit, DLG_MANAGER, WT_EDIT);

    QString name;
    for (;;) {
        edit->setFocus();
        // Closing the window must read as Cancel, also after an earlier round ended with Ok.
        prompt->result = -1;
        CModalSeam::exec(win);
        if (!win)
            return;
        // 0 is Ok; any other result, including the -1 left by closing, cancels.
        if (prompt->result != 0) {
            delete win;
            return;
        }
        name = tidyLayoutName(edit->text());
        const QString problem = nameProblem(name);
        if (problem.isEmpty())
            break;
        // After the message the prompt opens again with the typed text kept.
        CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")), problem, settings, this);
    }

    CDataFile::layoutType layout = *source;
    layout.name = name;
    layouts.append(layout);
    layoutList->addItem(name);
    layoutList->setCurrentRow(layoutList->count() - 1);
    delete win;
}

// Deletes the current layout and keeps row 0. With three layouts, deleting row 2 leaves row 1
// selected, and deleting row 1 keeps row 1.
void CLayoutManagerDlg::slotDelSetting()
{
    const int row = layoutList->currentRow();
    if (row <= 0 || row >= layouts.size())
        return;
    // Disconnected while the list is cleared and refilled, so the passing row changes load no
    // layouts; the explicit call at the end loads the one selected.
    disconnect(layoutList, &QListWidget::currentRowChanged, this, &CLayoutManagerDlg::slotSelectSetting);
    layouts.removeAt(row);
    layoutList->clear();
    for (const CDataFile::layoutType& layout : qAsConst(layouts))
        layoutList->addItem(layout.name);
    layoutList->setCurrentRow(row < layouts.size() ? row : row - 1);
    connect(layoutList, &QListWidget::currentRowChanged, this, &CLayoutManagerDlg::slotSelectSetting);
    slotSelectSetting(layoutList->currentRow());
}

// Draws the dialog background, each zone's label above its container and the column labels beside
// the controls.
void CLayoutManagerDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CAppStyle* style = settings->style;
    style->drawMainDlg(painter, this, DLG_EDITOR, false);
    style->setTextStyle(painter, DLG_MANAGER);
    for (const ZonePlace& place : zonePlaces)
        painter.drawText(place.labelRect, Qt::AlignCenter, translator->t(QLatin1String(place.label)));
    for (const ColumnLabel& label : columnLabels)
        painter.drawText(QRect(610, label.y, 150, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         translator->t(QLatin1String(label.text)));
}

void CLayoutManagerDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

// The widget is created with this host as its parent, which its constructor needs to set the
// window flags, title and placement.
CLayoutManagerDlgWin::CLayoutManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    layoutManagerDlg = new CLayoutManagerDlg(file, settings, this);
}
