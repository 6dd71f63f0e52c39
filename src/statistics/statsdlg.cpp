/*
 * The statistics manager: three tile columns (field order, available catalogue, trash), a list of
 * named sets, and editors for the selected tile. Each editor writes into selectedTile and calls
 * slotPress, which copies the field-order column back into the current set and redraws the pane,
 * so the pane follows every change. Choosing a set rebuilds the field-order column from the view's
 * sets. Ok saves and marks the collection modified, while Cancel and destruction reload from the
 * collection. Drags delete tiles without notice, so selectedTile is checked against the columns
 * before use.
 */
#include "statsdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cstats.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "scriptdlg.h"
#include "sdlitem.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// The dialog's fixed size; initStyle fixes the host window to it too.
constexpr int kWidth = 580;
constexpr int kHeight = 530;
// Window drags start in the strip above the columns.
constexpr int kDragStrip = 27;

// The colour combo takes these names translated: 0 to 9 are single colours and 10 to 17 the pairs,
// and the index is stored as the colour value.
const char* const kColours[] = {"Blue", "Green", "Red", "Gray", "Pink", "Brown", "Orange", "Yellow", "Cyan", "Violet"};
const char* const kColourPairs[][2] = {{"Green", "Red"},    {"Blue", "Red"},  {"Green", "Yellow"}, {"Blue", "Yellow"},
                                       {"Red", "Green"},    {"Red", "Blue"},  {"Yellow", "Green"}, {"Yellow", "Blue"}};

// Fields of these types fill the source and quantity combos.
bool isNumericField(int type)
{
    return type == CDataFile::ET_NUMBER || type == CDataFile::ET_INTEGER || type == CDataFile::ET_FORMULA
           || type == CDataFile::ET_TIME;
}

bool isCategoryField(int type)
{
    // Fields of these types fill the data set combo.
    return type == CDataFile::ET_CATEGORY || type == CDataFile::ET_FIXEDCATEGORY || type == CDataFile::ET_TAGS;
}

// Looks up by item data, the field id, not by title; -1 when no item matches.
int indexOfData(const QComboBox* combo, const QString& data)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == data)
            return i;
    return -1;
}

} // namespace

CStatsDlg::CStatsDlg(CDataFile* collection, CAppSettings* settings, CStats* stats, QWidget* parent)
    : QWidget(parent)
    , collection(collection)
    , settings(settings)
    , translator(settings ? settings->translator : nullptr)
    , stats(stats)
{
    title = t(QStringLiteral("Statistic Manager"));
    // Reloading before reading the sets makes the dialog start from the stored state.
    stats->loadItemsDiagram();

    newButton = new QPushButton(t(QStringLiteral("New")), this);
    deleteButton = new QPushButton(t(QStringLiteral("Delete")), this);
    okButton = new QPushButton(t(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(t(QStringLiteral("Cancel")), this);
    editButton = new QPushButton(t(QStringLiteral("Edit")), this);
    newButton->setGeometry(15, 470, 80, 20);
    deleteButton->setGeometry(115, 470, 80, 20);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);
    editButton->setGeometry(510, 208, 60, 25);
    connect(okButton, &QPushButton::clicked, this, &CStatsDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CStatsDlg::OnExit);
    connect(newButton, &QPushButton::clicked, this, &CStatsDlg::slotAddSetting);
    connect(deleteButton, &QPushButton::clicked, this, &CStatsDlg::slotDelSetting);
    connect(editButton, &QPushButton::clicked, this, &CStatsDlg::slotOnScriptEdit);

    colourCombo = new QComboBox(this);
    styleCombo = new QComboBox(this);
    dataSetCombo = new QComboBox(this);
    sourceCombo = new QComboBox(this);
    quantityCombo = new QComboBox(this);
    outputCombo = new QComboBox(this);
    sortCombo = new QComboBox(this);
    colourCombo->setGeometry(400, 162, 170, 25);
    styleCombo->setGeometry(400, 116, 170, 25);
    // Several editors share places; updateFields shows only those that suit the tile's kind.
    dataSetCombo->setGeometry(400, 208, 170, 25);
    sourceCombo->setGeometry(400, 208, 170, 25);
    quantityCombo->setGeometry(400, 300, 170, 25);
    outputCombo->setGeometry(400, 254, 170, 25);
    sortCombo->setGeometry(400, 254, 170, 25);

    nameEdit = new QLineEdit(this);
    nameEdit->setGeometry(400, 24, 170, 25);
    widthSpin = new QSpinBox(this);
    widthSpin->setRange(0, 3000);
    widthSpin->setGeometry(400, 70, 170, 25);
    scriptEdit = new QLineEdit(this);
    scriptEdit->setReadOnly(true);
    scriptEdit->setGeometry(400, 208, 105, 25);

    setList = new QListWidget(this);
    setList->setGeometry(15, 360, 180, 100);
    for (const CStats::listItems& set : qAsConst(stats->sets))
        setList->addItem(set.name);
    setList->setCurrentRow(stats->currentSet);
    // The first set cannot be deleted.
    deleteButton->setEnabled(stats->currentSet != 0);

    const struct {
        QRect geometry;
        bool acceptsDrops;
    } columns[] = {{QRect(15, 25, 180, 300), true}, {QRect(205, 25, 180, 300), false}, {QRect(205, 360, 180, 100), true}};
    for (const auto& c : columns) {
        auto* container = new CSDLContainer(settings, this, c.acceptsDrops);
        container->setGeometry(c.geometry);
        containers << container;
    }

    dataSetCombo->clear();
    sourceCombo->clear();
    // "None" carries an empty id, so a tile with no quantity field matches it.
    quantityCombo->addItem(t(QStringLiteral("None")), QString());
    if (collection) {
        for (const CDataFile::sdtype& field : qAsConst(collection->doc.fields)) {
            if (isCategoryField(field.type))
                dataSetCombo->addItem(field.title, field.fieldID);
            if (!isNumericField(field.type))
                continue;
            sourceCombo->addItem(field.title, field.fieldID);
            quantityCombo->addItem(field.title, field.fieldID);
            // A field titled "quantity", in any case, becomes the quantity field of every
            // catalogue tile.
            if (field.title.toLower() == QLatin1String("quantity"))
                defaultQuantityField = field.fieldID;
        }
    }

    // The column pictures sit behind the columns, inset by a pixel.
    CAppStyle* style = settings ? settings->style : nullptr;
    for (CSDLContainer* container : qAsConst(containers)) {
        auto* back = new QLabel(this);
        back->setStyleSheet(QStringLiteral("QWidget, QLabel { background: transparent; border: none; }"));
        back->setAlignment(Qt::AlignCenter);
        if (style) {
            // Chosen by the column's current height; a height with no case gets the plain picture.
            switch (container->height()) {
            case 300:
                back->setPixmap(style->lmContainer300);
                break;
            case 190:
                back->setPixmap(style->lmContainer190);
                break;
            case 160:
                back->setPixmap(style->lmContainer160);
                break;
            case 44:
                back->setPixmap(style->lmContainer100);
                break;
            default:
                back->setPixmap(style->lmContainer);
                break;
            }
        }
        back->setGeometry(container->geometry().adjusted(1, 1, -1, -1));
        back->lower();
    }

    // The field-order column is filled before the catalogue.
    loadField();

    CSDLContainerWidget* catalogue = containers.at(Available)->column;
    for (const itemStats& entry : qAsConst(stats->templates)) {
        CSDLItem* tile = newTile(Available);
        tile->setItemStats(entry);
        // Template tiles are copied by a drag and kept by finishDrag, so the catalogue never runs
        // out.
        tile->isTemplate = true;
        tile->reserved1 = 0;
        tile->reserved2 = 1;
        // The default quantity field replaces the template's own.
        if (!defaultQuantityField.isEmpty())
            tile->quantityField = defaultQuantityField;
        // A tile with no source field takes the first numeric field, or stays empty if there is
        // none.
        if (tile->sourceField.isEmpty())
            tile->sourceField = firstSourceField();
        catalogue->slotList << tile;
    }
    catalogue->updateContainer();

    for (const char* colour : kColours)
        colourCombo->addItem(t(QLatin1String(colour)));
    for (const auto& pair : kColourPairs)
        colourCombo->addItem(t(QLatin1String(pair[0])) + QStringLiteral(" -> ") + t(QLatin1String(pair[1])));
    for (int i = 0; i < colourCombo->count(); ++i)
        colourCombo->setItemData(i, i);
    for (const char* format : {"Number", "Currency", "Time (HHHH:MM:SS)", "Time (HHHH:MM)"})
        outputCombo->addItem(t(QLatin1String(format)));
    sortCombo->addItems({t(QStringLiteral("A-Z")), t(QStringLiteral("Z-A")), QStringLiteral("123"), QStringLiteral("321")});

    connect(setList, &QListWidget::currentRowChanged, this, &CStatsDlg::slotSelectSetting);
    connect(colourCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsDlg::OnCurrentIndex1Changed);
    connect(styleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotChangedStyle);
    connect(nameEdit, &QLineEdit::textEdited, this, &CStatsDlg::slotEnterTxt);
    connect(dataSetCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotOnComboSet1);
    connect(sourceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotOnComboSet2);
    connect(quantityCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotOnComboSet3);
    connect(outputCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotOnComboSet4);
    connect(sortCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotOnSort);
    connect(widthSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &CStatsDlg::slotSetSpinBox);
    for (CSDLContainer* container : qAsConst(containers))
        connect(container, &CSDLContainer::signalPress, this, &CStatsDlg::slotPress);
    // Only the field-order and trash columns report selection, so pressing a catalogue tile
    // selects nothing.
    for (int column : {FieldOrder, Trash})
        connect(containers.at(column)->column, &CSDLContainerWidget::itemSel, this, &CStatsDlg::OnItemSelected);

    if (QWidget* host = parentWidget())
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    initStyle();
    // The buttons are placed after initStyle has resized the dialog, so width() and height() are
    // final.
    cancelButton->move(width() / 2 - 90, height() - 30);
    okButton->move(width() / 2 + 10, height() - 30);
    updateFields();
}

CStatsDlg::~CStatsDlg()
{
    // The list reports row -1 while it goes away; no set may be chosen from that.
    disconnect(setList, nullptr, this, nullptr);
    // Whatever way the window ended, the pane shows what the collection holds.
    stats->loadItemsDiagram();
    stats->updateStat();
    stats->viewport()->update();
}

QString CStatsDlg::t(const QString& text) const
{
    // Without a translator the text is shown as given.
    return translator ? translator->t(text) : text;
}

// The tile is parented to the column and shown, but the caller must add it to slotList, or layout
// and holds() never see it.
CSDLItem* CStatsDlg::newTile(int column)
{
    CSDLContainerWidget* widget = containers.at(column)->column;
    auto* tile = new CSDLItem(settings, widget);
    tile->resize(widget->tileWidth, widget->tileHeight);
    tile->show();
    return tile;
}

// A tile counts only while a column lists it; after a drag deletes it, this returns false and the
// pointer is never used.
bool CStatsDlg::holds(const CSDLItem* tile) const
{
    if (!tile)
        return false;
    for (CSDLContainer* container : containers)
        if (container->column->slotList.contains(const_cast<CSDLItem*>(tile)))
            return true;
    return false;
}

QString CStatsDlg::firstSourceField() const
{
    // The id of the first numeric field, or empty when none exists.
    return sourceCombo->count() > 0 ? sourceCombo->itemData(0).toString() : QString();
}

// Appends to the column without clearing it, so callers clear it first. Each loaded tile reports
// its own presses to the dialog.
void CStatsDlg::loadField()
{
    CSDLContainerWidget* column = containers.at(FieldOrder)->column;
    if (stats->currentSet >= 0 && stats->currentSet < stats->sets.size()) {
        for (const itemStats& item : qAsConst(stats->sets.at(stats->currentSet).items)) {
            CSDLItem* tile = newTile(FieldOrder);
            tile->setItemStats(item);
            if (tile->sourceField.isEmpty())
                tile->sourceField = firstSourceField();
            connect(tile, &CSDLItem::itemSel, this, &CStatsDlg::OnItemSelected);
            column->slotList << tile;
        }
    }
    column->updateContainer();
}

void CStatsDlg::initStyle()
{
    if (settings && settings->style) {
        CAppStyle* style = settings->style;
        style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
        style->setWidgetStyle(okButton, DLG_MANAGER, WT_OK_BUTTON);
        style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_CANCEL_BUTTON);
        for (QPushButton* button : {editButton, newButton, deleteButton})
            style->setWidgetStyle(button, DLG_MANAGER, WT_BUTTON);
        style->setWidgetStyle(setList, DLG_MANAGER, WT_PANE_LIST);
        style->setWidgetStyle(widthSpin, DLG_MANAGER, WT_EDIT);
        for (QComboBox* combo : {colourCombo, styleCombo, dataSetCombo, sourceCombo, quantityCombo, outputCombo, sortCombo})
            style->setWidgetStyle(combo, DLG_MANAGER, WT_COMBO);
        for (CSDLContainer* container : qAsConst(containers)) {
            style->setWidgetStyle(container, DLG_MANAGER, WT_CONTAINER);
            container->column->updateContainer();
        }
    }
    resize(kWidth, kHeight);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(title);
        host->setFixedSize(kWidth, kHeight);
    }
}

void CStatsDlg::slotPress()
{
    // The current set's items are rebuilt from the column top to bottom, skipping gaps, and then
    // the pane is cleared and recomputed. This runs after every drop attempt and every edit.
    stats->managerKindNames.clear();
    if (stats->currentSet >= 0 && stats->currentSet < stats->sets.size()) {
        QList<itemStats>& items = stats->sets[stats->currentSet].items;
        items.clear();
        for (CSDLItem* tile : qAsConst(containers.at(FieldOrder)->column->slotList))
            if (tile)
                items << tile->toItemStats();
    }
    stats->clear();
    stats->updateStat();
    stats->viewport()->update();
}

void CStatsDlg::OnItemSelected(void* tile)
{
    // The first pass clears every mark and the second marks only a tile still held, so a null
    // argument leaves nothing selected.
    for (CSDLContainer* container : qAsConst(containers)) {
        for (CSDLItem* item : qAsConst(container->column->slotList)) {
            if (item && item->selected) {
                item->selected = false;
                item->update();
            }
        }
    }
    selectedTile = nullptr;
    // The pointer is only compared with the tiles the columns hold, never followed blindly.
    for (CSDLContainer* container : qAsConst(containers)) {
        for (CSDLItem* item : qAsConst(container->column->slotList)) {
            if (item && item == tile) {
                selectedTile = item;
                item->selected = true;
                item->update();
            }
        }
    }
    updateFields();
}

void CStatsDlg::checkCurItem()
{
    // Drops a selection whose tile a drag has removed, and hides the editors.
    if (selectedTile && !holds(selectedTile)) {
        selectedTile = nullptr;
        updateFields();
    }
}

void CStatsDlg::rebuildStyleCombo()
{
    // Blocked so that refilling does not write an index into the tile. selectedTile must be set.
    // The style value is the row: a distribution pie offers 2D, 3D and Toroid, so Toroid is 2.
    const QSignalBlocker blocker(styleCombo);
    styleCombo->clear();
    styleCombo->addItems({QStringLiteral("2D"), QStringLiteral("3D")});
    if (selectedTile->isDistribution == 0)
        styleCombo->addItems({QStringLiteral("2D-lines"), QStringLiteral("3D-lines")});
    if (selectedTile->kind == CStats::KIND_LINE)
        styleCombo->addItem(QStringLiteral("2D Filled"));
    else if (selectedTile->kind == CStats::KIND_PIE)
        styleCombo->addItem(QStringLiteral("Toroid"));
}

void CStatsDlg::updateFields()
{
    // These three follow the tile without writing back into it.
    const QSignalBlocker dataSetBlocker(dataSetCombo);
    const QSignalBlocker sourceBlocker(sourceCombo);
    const QSignalBlocker quantityBlocker(quantityCombo);
    // Forgets a tile that no column holds any more before anything reads it.
    if (!holds(selectedTile))
        selectedTile = nullptr;
    if (!selectedTile) {
        nameEdit->setEnabled(false);
        widthSpin->setEnabled(false);
        for (QWidget* widget : std::initializer_list<QWidget*>{dataSetCombo, colourCombo, sourceCombo, quantityCombo,
                                                               outputCombo, sortCombo, styleCombo, scriptEdit,
                                                               editButton})
            widget->hide();
        update();
        return;
    }
    CSDLItem* tile = selectedTile;
    rebuildStyleCombo();
    styleCombo->show();
    // The style, sort, colour, width and output editors are not blocked here, so setting them can
    // write the same value back and call slotPress.
    styleCombo->setCurrentIndex(tile->style);
    sortCombo->setCurrentIndex(tile->sortOrder);

    // A pie has no colour, so its data set and quantity editors move up into the freed places.
    if (tile->kind == CStats::KIND_PIE) {
        colourCombo->hide();
        dataSetCombo->move(400, 162);
        quantityCombo->move(400, 208);
    } else {
        dataSetCombo->move(400, 208);
        colourCombo->show();
        colourCombo->setCurrentIndex(tile->colour);
        quantityCombo->move(400, 300);
    }
    nameEdit->setEnabled(true);
    widthSpin->setEnabled(true);
    widthSpin->show();
    widthSpin->setValue(tile->width);

    const int dataSet = indexOfData(dataSetCombo, tile->dataSetField);
    // An unknown data set falls back to the first entry; source and quantity keep their last
    // choice when the id is not found.
    dataSetCombo->setCurrentIndex(dataSet >= 0 ? dataSet : 0);
    const int source = indexOfData(sourceCombo, tile->sourceField);
    if (source >= 0)
        sourceCombo->setCurrentIndex(source);
    const int quantity = indexOfData(quantityCombo, tile->quantityField);
    if (quantity >= 0)
        quantityCombo->setCurrentIndex(quantity);
    outputCombo->setCurrentIndex(tile->outputFormat);
    nameEdit->setText(tile->name);

    QList<QWidget*> shown;
    QList<QWidget*> hidden;
    // Formula and script show their text; summation and average show source and quantity; a
    // distribution shows data set and quantity, with sorting only for lines and bars; anything
    // else edits just name and width.
    if (tile->kind == CStats::KIND_FORMULA || tile->kind == CStats::KIND_SCRIPT) {
        scriptEdit->setText(tile->script);
        shown = {scriptEdit, editButton, outputCombo};
        hidden = {sortCombo, sourceCombo, quantityCombo, dataSetCombo};
    } else if (tile->kind == CStats::KIND_SUMMATION || tile->kind == CStats::KIND_AVERAGE) {
        shown = {outputCombo, sourceCombo, quantityCombo};
        hidden = {sortCombo, scriptEdit, editButton, dataSetCombo};
    } else if (tile->isDistribution == 1) {
        shown = {quantityCombo, dataSetCombo};
        hidden = {sourceCombo, outputCombo, scriptEdit, editButton};
        if (tile->kind == CStats::KIND_LINE || tile->kind == CStats::KIND_BAR)
            shown << sortCombo;
        else
            hidden << sortCombo;
    } else {
        hidden = {sortCombo, dataSetCombo, quantityCombo, sourceCombo, outputCombo, scriptEdit, editButton};
    }
    for (QWidget* widget : qAsConst(shown))
        widget->show();
    for (QWidget* widget : qAsConst(hidden))
        widget->hide();
    // The catalogue offers no formula or script items: one that a stored set carries shows its text here
    // and is not edited from the manager.
    editButton->setEnabled(false);
    update();
}

void CStatsDlg::OnCurrentIndex1Changed(int index)
{
    // Clearing a combo reports index -1, which must not reach the tile.
    if (!selectedTile || index < 0)
        return;
    // The index counts the colour pairs too, so it runs to 17.
    selectedTile->colour = index;
    slotPress();
}

void CStatsDlg::slotEnterTxt(QString text)
{
    if (!selectedTile)
        return;
    selectedTile->name = text;
    // Repainting the tile shows the new name at once.
    selectedTile->update();
    slotPress();
}

void CStatsDlg::slotOnComboSet1(int index)
{
    if (!selectedTile || index < 0)
        return;
    selectedTile->dataSetField = dataSetCombo->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet2(int index)
{
    if (!selectedTile || index < 0)
        return;
    selectedTile->sourceField = sourceCombo->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet3(int index)
{
    if (!selectedTile || index < 0)
        return;
    selectedTile->quantityField = quantityCombo->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet4(int index)
{
    if (!selectedTile || index < 0)
        return;
    selectedTile->outputFormat = index;
    slotPress();
}

void CStatsDlg::slotSetSpinBox(int value)
{
    if (!selectedTile)
        return;
    selectedTile->width = value;
    slotPress();
}

void CStatsDlg::slotChangedStyle(int index)
{
    if (!selectedTile || index < 0)
        return;
    selectedTile->style = index;
    slotPress();
}

void CStatsDlg::slotOnSort(int index)
{
    if (!selectedTile || index < 0)
        return;
    selectedTile->sortOrder = index;
    slotPress();
}

void CStatsDlg::slotOnScriptEdit()
{
    if (!selectedTile)
        return;
    // The guard turns null if the window is deleted during exec, and deleting null does nothing.
    QPointer<CScriptDlgWin> window = new CScriptDlgWin(collection, settings, selectedTile, this);
    CModalSeam::exec(window);
    delete window;
    // slotPress copies any script the editor wrote into the tile into the current set.
    slotPress();
}

void CStatsDlg::slotSelectSetting(int row)
{
    // A list being cleared or destroyed reports row -1: there is no set to show then.
    if (row < 0)
        return;
    // The old tile is unmarked before the column below deletes it.
    if (holds(selectedTile))
        selectedTile->selected = false;
    deleteButton->setEnabled(row != 0);
    // Clamped so a row past the last set picks the last one.
    stats->currentSet = qMin(row, stats->sets.size() - 1);
    CSDLContainerWidget* column = containers.at(FieldOrder)->column;
    // The list is emptied before its tiles are deleted, so no slot ever points at a deleted tile.
    const QList<CSDLItem*> tiles = column->slotList;
    column->slotList.clear();
    qDeleteAll(tiles);
    loadField();
    initStyle();
    stats->cache.clear();
    selectedTile = nullptr;
    updateFields();
    stats->updateStat();
    stats->viewport()->update();
}

void CStatsDlg::slotAddSetting()
{
    // Each prompt position is scaled by the interface factor.
    const double scale = settings->sizeFactor;
    QPointer<CInfoDlgWin> prompt = new CInfoDlgWin(settings, this, 0, 400);
    CInfoDlg* content = prompt->infoDlg;
    content->textLabel->setText(t(QStringLiteral("Enter new setting name")));
    content->textLabel->move(content->textLabel->x(), int(50 * scale));
    content->textLabel->resize(int(380 * scale), int(40 * scale));
    QLineEdit* nameField = infoDlgPromptField(content, scale, 10, 90, QString(), false);
    nameField->setFocus();
    CModalSeam::exec(prompt);
    // The prompt may be gone after exec, leaving nothing to read.
    if (!prompt)
        return;
    // Result and name are read before the prompt and its field are deleted; only a result of 0
    // goes on.
    const int result = content->result;
    const QString name = nameField->text();
    delete prompt;
    if (result != 0)
        return;
    if (name.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(t(QStringLiteral("New setting")), t(QStringLiteral("Wrong name!")), settings, this);
        return;
    }
    setList->addItem(name);
    // List rows and sets grow together, so row n stays set n; choosing the new row runs
    // slotSelectSetting to show it.
    stats->addNewSetting(name, stats->sets.size());
    setList->setCurrentRow(setList->count() - 1);
}

void CStatsDlg::slotDelSetting()
{
    const int row = setList->currentRow();
    // The first set stays whatever happens.
    if (row <= 0 || row >= stats->sets.size())
        return;
    // Any answer other than 0 keeps the set.
    if (CInfoDlgWin::showAskMessageBox(t(QStringLiteral("Question")),
                                       t(QStringLiteral("Do you want to delete selected Setting?")), settings, this,
                                       nullptr)
        != 0)
        return;
    stats->sets.removeAt(row);
    {
        // Blocked so the row change from the removal does not run slotSelectSetting halfway; it
        // then runs once below for the row now current.
        const QSignalBlocker blocker(setList);
        delete setList->takeItem(row);
    }
    slotSelectSetting(setList->currentRow());
}

void CStatsDlg::OnOk()
{
    stats->saveItemsDiagram();
    // Marks the collection as changed after the sets are saved.
    if (collection)
        collection->local.modified.set();
    window()->close();
}

void CStatsDlg::OnExit()
{
    // Reloading drops every edit made since the dialog opened.
    stats->loadItemsDiagram();
    stats->updateStat();
    window()->close();
}

void CStatsDlg::OnHide()
{
    window()->showMinimized();
}

void CStatsDlg::paintEvent(QPaintEvent*)
{
    // Without a style, no labels are drawn.
    if (!settings || !settings->style)
        return;
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
    settings->style->setTextStyle(painter, DLG_MANAGER);
    const int centred = Qt::AlignCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    auto label = [&](int x, int y, int w, int flags, const char* text) {
        painter.drawText(QRect(x, y, w, 20), flags, t(QLatin1String(text)));
    };
    label(20, 5, 160, centred, "Field order");
    label(210, 5, 160, centred, "Available fields");
    label(210, 335, 160, centred, "Trash");
    label(400, 5, 150, left, "Name");
    label(400, 51, 150, left, "Width");
    if (!styleCombo->isHidden())
        label(400, 97, 150, left, "Style");
    if (!colourCombo->isHidden())
        label(400, 143, 150, left, "Color");
    // The data set label follows its combo: 143 when a pie hides the colour, 189 otherwise.
    if (!dataSetCombo->isHidden())
        label(400, colourCombo->isHidden() ? 143 : 189, 150, left, "Data Set");
    if (!sourceCombo->isHidden())
        label(400, 189, 150, left, "Source field");
    if (!quantityCombo->isHidden() && selectedTile)
        label(400, selectedTile->kind == CStats::KIND_PIE ? 189 : 281, 150, left, "Quantity field");
    if (!outputCombo->isHidden())
        label(400, 235, 150, left, "Output format");
    if (!scriptEdit->isHidden())
        label(400, 189, 150, left, "Script");
    if (!sortCombo->isHidden())
        label(400, 235, 150, left, "Sorting");
}

void CStatsDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CStatsDlg::mousePressEvent(QMouseEvent* event)
{
    // Only presses in the top strip move the window; grabbing the mouse keeps moves coming even
    // when the pointer leaves the dialog.
    if (event->pos().y() > kDragStrip)
        return;
    dragging = true;
    pressPoint = event->pos();
    grabMouse();
}

void CStatsDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging || event->pos() == pressPoint)
        return;
    // The window moves by the pointer's offset from the press; since the dialog moves with it, the
    // pointer stays near pressPoint in local coordinates.
    window()->move(window()->pos() + (event->pos() - pressPoint));
}

void CStatsDlg::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging)
        return;
    dragging = false;
    releaseMouse();
}

// ---- Host ----

CStatsDlgWin::CStatsDlgWin(CDataFile* collection, CAppSettings* settings, CStats* stats, QWidget* parent)
    : CHostDialog(parent)
    , dlg(new CStatsDlg(collection, settings, stats, this))
{
}
