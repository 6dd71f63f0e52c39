/*
 * Edits a collection's field template and form pages on working copies, then writes them back in
 * one step. The constructor copies the fields and pages, builds the controls, and gives the title
 * and placement to the host window; init must then fill the page combo and the field list. Boxes
 * on the canvas hold their geometry only as widgets until OnOk packs it into the working fields.
 * OnOk may then ask the user to confirm what would be lost, and runs applyFields,
 * removeDroppedFields and the page copy in that order. OnCancel leaves the collection untouched.
 */
#include "ctmpleditor.h"

#include "appsettings.h"
#include "appstyle.h"
#include "dialogplacement.h"
#include "fieldconversion.h"
#include "fieldremap.h"
#include "fieldusage.h"
#include "infodlg.h"
#include "tepage.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>

CTmplEditor::CTmplEditor(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , collection(collection)
    , settings(settings)
    , translator(settings->translator)
{
    // Value copies: the collection keeps its own fields and pages until OnOk writes these back.
    workFields = collection->doc.fields;
    workPages = collection->doc.forms;

    okButton = makeButton(translator->t(QStringLiteral("Ok")), 80, 20);
    connect(okButton, &QPushButton::clicked, this, &CTmplEditor::OnOk);
    cancelButton = makeButton(translator->t(QStringLiteral("Cancel")), 80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CTmplEditor::OnCancel);

    addPageButton = makeButton(QStringLiteral("+"), 30, 22);
    addPageButton->setToolTip(translator->t(QStringLiteral("Add")));
    delPageButton = makeButton(QStringLiteral("-"), 30, 22);
    delPageButton->setToolTip(translator->t(QStringLiteral("Delete")));
    editPageButton = makeButton(translator->t(QStringLiteral("Edit")), 60, 22);
    addFieldButton = makeButton(QStringLiteral("+"), 30, 22);
    addFieldButton->setToolTip(translator->t(QStringLiteral("Add")));
    delFieldButton = makeButton(QStringLiteral("-"), 30, 22);
    delFieldButton->setToolTip(translator->t(QStringLiteral("Delete")));
    editFieldButton = makeButton(translator->t(QStringLiteral("Edit")), 60, 22);

    pageCombo = new QComboBox(this);
    pageCombo->setEditable(false);
    pageCombo->resize(150, 25);
    // Clearing or refilling the combo also emits this signal, so OnPageChanged runs during
    // updatePagesList as well as on user choices.
    connect(pageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CTmplEditor::OnPageChanged);
    connect(addPageButton, &QPushButton::clicked, this, &CTmplEditor::OnAddPage);
    connect(delPageButton, &QPushButton::clicked, this, &CTmplEditor::OnDelPage);
    connect(editPageButton, &QPushButton::clicked, this, &CTmplEditor::OnEditPage);
    connect(addFieldButton, &QPushButton::clicked, this, &CTmplEditor::OnAddField);
    connect(delFieldButton, &QPushButton::clicked, this, &CTmplEditor::OnDelField);
    connect(editFieldButton, &QPushButton::clicked, this, &CTmplEditor::OnEditField);

    canvas = new CTEPage(this);
    canvas->resize(canvasWidth, canvasHeight);

    fieldList = new QListWidget(this);
    fieldList->resize(150, 410);
    fieldList->setMovement(QListView::Static);
    fieldList->setFlow(QListView::TopToBottom);
    fieldList->setViewMode(QListView::ListMode);
    fieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(fieldList, &QListWidget::itemSelectionChanged, this, &CTmplEditor::OnFieldChanged);
    connect(fieldList, &QListWidget::itemDoubleClicked, this, &CTmplEditor::OnFieldDoubleClicked);

    // Boxes are dragged by the editor itself, which sees the pointer over the whole window.
    setMouseTracking(true);
    setAcceptDrops(true);

    fieldsLabel = new QLabel(translator->t(QStringLiteral("Fields:")), this);
    fieldsLabel->resize(150, 20);
    pagesLabel = new QLabel(translator->t(QStringLiteral("Pages:")), this);
    pagesLabel->resize(150, 20);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    style->setWidgetStyle(pageCombo, DLG_EDITOR, WT_COMBO);
    style->setWidgetStyle(fieldList, DLG_EDITOR, WT_PANE_LIST);
    for (QPushButton* button :
         {addPageButton, delPageButton, editPageButton, addFieldButton, delFieldButton, editFieldButton})
        style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(fieldsLabel, DLG_EDITOR, WT_LABEL);
    style->setWidgetStyle(pagesLabel, DLG_EDITOR, WT_LABEL);

    resize(editorWidth, editorHeight);
    // The editor is a child of its host window, so the title, window flags and screen placement go
    // to that window and not to the editor.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Template Editor")));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        placeSettingsDialog(host, editorWidth, editorHeight);
    }

    // These are the types on offer. ET_ICON is not among them, and updateFields hides fields of
    // that type.
    typeList = {CDataFile::ET_NUMBER,   CDataFile::ET_INTEGER,       CDataFile::ET_DATE,
                CDataFile::ET_STRING,   CDataFile::ET_TEXT,          CDataFile::ET_CATEGORY,
                CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_TAGS,     CDataFile::ET_RATING,
                CDataFile::ET_LOCATION, CDataFile::ET_TIME,          CDataFile::ET_FORMULA,
                CDataFile::ET_IMAGELIST};

    contextMenu = new QMenu(this);
    deleteAction = contextMenu->addAction(translator->t(QStringLiteral("Delete")));
    editAction = contextMenu->addAction(translator->t(QStringLiteral("Edit")));
    copyAction = contextMenu->addAction(translator->t(QStringLiteral("Copy")));
    connect(deleteAction, &QAction::triggered, this, &CTmplEditor::OnDelField);
    connect(editAction, &QAction::triggered, this, &CTmplEditor::OnEditField);
    connect(copyAction, &QAction::triggered, this, &CTmplEditor::OnCopyField);
    contextMenu->addSeparator();
    movePageMenu = contextMenu->addMenu(translator->t(QStringLiteral("Move to page")));
    pageActionGroup = new QActionGroup(movePageMenu);
    // Exclusive, so checking one page action unchecks the others.
    pageActionGroup->setExclusive(true);
}

CTmplEditor::~CTmplEditor()
{
    // The boxes first: their handles live on the canvas beside them.
    qDeleteAll(items);
    // Cleared so that the list holds no deleted pointers while child widgets are torn down after
    // this body.
    items.clear();
}

QPushButton* CTmplEditor::makeButton(const QString& text, int w, int h)
{
    auto* button = new QPushButton(text, this);
    button->resize(w, h);
    return button;
}

// Stores a pixel pair as 8-pixel cells, x in the low byte and y in the next. For example, (100,
// 60) gives cells 12 and 7, which is 12 | 7 << 8 = 1804. Each axis fits in 0 to 2047 pixels;
// larger values wrap modulo 256 cells.
int CTmplEditor::packCells(int x, int y)
{
    return ((x / 8) & 0xFF) | (((y / 8) & 0xFF) << 8);
}

// Inverse of packCells, rounded down to the cell grid: 1804 gives back (96, 56), not the (100, 60)
// that was packed.
QPoint CTmplEditor::unpackCells(int value)
{
    return QPoint((value & 0xFF) * 8, ((value >> 8) & 0xFF) * 8);
}

// The constructor doesn't call this, so the combo and the list stay empty until it runs.
void CTmplEditor::init()
{
    updatePagesList();
    updateFields();
}

void CTmplEditor::updatePagesList()
{
    pageCombo->clear();
    for (const CDataFile::sentryform& page : qAsConst(workPages))
        pageCombo->addItem(page.name);
    // Has no effect when there are no pages; the combo then stays at index -1.
    pageCombo->setCurrentIndex(0);
    updateStates();
    OnLoadPagesMenuList();
}

// Each row stores an index into workFields, not its own row number. For fields [A number, B icon,
// C text], the rows are none (-1), A (0) and C (2), because icon fields are skipped.
void CTmplEditor::updateFields()
{
    fieldList->clear();
    // Row 0 stands for no field, so that the list can show that nothing is chosen.
    auto* none = new QListWidgetItem(QString(), fieldList);
    none->setData(Qt::UserRole, -1);
    for (int i = 0; i < workFields.size(); ++i) {
        const CDataFile::sdtype& field = workFields.at(i);
        if (field.type == CDataFile::ET_ICON)
            continue;
        auto* row = new QListWidgetItem(field.title, fieldList);
        row->setData(Qt::UserRole, i);
    }
}

// Writes each box's canvas geometry into every working field whose ID matches, in the title slots
// or the editor slots depending on the box. Positions and sizes are rounded down to 8-pixel cells
// and wrap as packCells describes.
void CTmplEditor::applyItems()
{
    for (const CTEPageItem* box : qAsConst(items)) {
        const QRect g = box->geometry();
        for (CDataFile::sdtype& field : workFields) {
            if (field.fieldID != box->fieldId)
                continue;
            if (box->isTitle) {
                field.titlePos = packCells(g.x(), g.y());
                field.titleSize = packCells(g.width(), g.height());
            } else {
                field.editorPos = packCells(g.x(), g.y());
                field.editorSize = packCells(g.width(), g.height());
            }
        }
    }
}

// An empty list adds nothing, so the question shows only headings that have names after them.
// Otherwise it adds a line break, the translated heading and the names joined by commas.
QString CTmplEditor::questionLine(const char* heading, const QStringList& names) const
{
    if (names.isEmpty())
        return QString();
    return QStringLiteral("\r\n") + translator->t(QString::fromLatin1(heading)) + QLatin1Char(' ')
           + names.join(QStringLiteral(", "));
}

void CTmplEditor::OnOk()
{
    // Runs first, so that box positions are in workFields before anything is compared or copied.
    applyItems();
    // Conditions on removed fields go with them, and a filter left without any goes too; a
    // condition on a field of another type compares the converted values. The user is told
    // which saved filters change.
    const CFieldRemap remap(collection->doc.fields, workFields);
    QStringList goingFilters;
    QStringList losing;
    QStringList retested;
    for (const CDataFile::sFilter& filter : qAsConst(collection->doc.filters)) {
        if (remap.dropsAllConditions(filter.conditions)) {
            goingFilters << filter.name;
            continue;
        }
        if (remap.dropsConditions(filter.conditions))
            losing << filter.name;
        if (remap.testsRetypedField(filter.conditions))
            retested << filter.name;
    }
    // Fields leave with their values in every item; the question names them.
    QStringList removed;
    for (const CDataFile::sdtype& field : qAsConst(collection->doc.fields)) {
        if (CDataFile::indexByFieldID(&workFields, field.fieldID) < 0)
            removed << CFieldUsage::describe(collection, field, translator);
    }
    // A new type that cannot take a value (tags, ratings, pictures, ...) leaves the new field's
    // default in its place: those fields lose values as surely as removed ones.
    QStringList converted;
    for (const CDataFile::sdtype& work : qAsConst(workFields)) {
        const QString lost = CFieldUsage::describeTypeChange(collection, work, work.type, translator);
        if (!lost.isEmpty())
            converted << lost;
    }
    // Formulas that read a field that goes or changes its type work out other results from now on,
    // "nan" where it is gone.
    const QStringList formulas =
        CFieldUsage::describeFormulasUsing(collection, workFields, remap.goneOrRetypedIds(), translator);
    // The tag filter's choice on such a field would pick values it no longer holds: it is cleared.
    QStringList tagChoices;
    if (collection->doc.tagFilterOn) {
        for (const QString& id : remap.goneOrRetypedIds()) {
            const int j = collection->indexByFieldID(id);
            if (j < 0 || !collection->doc.fields.at(j).tagSelected)
                continue;
            const CDataFile::sdtype& field = collection->doc.fields.at(j);
            tagChoices << field.title + QStringLiteral(" (") + field.tagValues.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    }
    // Removed fields, converted fields and formulas don't raise the question on their own. With an
    // empty collection and no filter or tag choice affected, the changes apply without asking.
    if (!collection->isDocEmpty() || !goingFilters.isEmpty() || !losing.isEmpty() || !retested.isEmpty()
        || !tagChoices.isEmpty()) {
        QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                       + translator->t(QStringLiteral("Do You want to APPLY template changes?"));
        text += questionLine("Fields removed with their values:", removed);
        text += questionLine("Fields whose type change drops their values:", converted);
        text += questionLine("Formula fields that use a removed or changed field:", formulas);
        text += questionLine("Saved filters that are removed:", goingFilters);
        text += questionLine("Saved filters that lose conditions:", losing);
        text += questionLine("Saved filters that test a field whose type changes:", retested);
        text += questionLine("Tag filter choices that are cleared:", tagChoices);
        // Any answer other than 0 returns with nothing applied, and the editor stays open with its
        // working copies.
        if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this, nullptr)
            != 0)
            return;
    }
    // New fields are appended and kept fields stay in their old positions: the collection's order
    // is not rearranged to follow workFields. Each item's values[j] keeps matching fields[j]
    // through both steps.
    applyFields();
    removeDroppedFields();
    collection->doc.forms = workPages;
    // 0 marks a confirmed edit; OnCancel sets -1.
    result = 0;
    closeHost();
}

void CTmplEditor::OnCancel()
{
    // The working copies are simply dropped; nothing in the collection has changed.
    result = -1;
    closeHost();
}

// Without a parent widget nothing closes.
void CTmplEditor::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

// Merges workFields into the collection by field ID. A field not found there is appended, and
// every item and the new-item template get a fresh value of its type, so values stay parallel to
// fields. A field found there takes the working copy's layout, flags and properties. If its type
// changed, every item's value is converted and the template gets the new type's default.
void CTmplEditor::applyFields()
{
    QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    const QVector<CDataFile::slinedata*>& records = collection->doc.items;
    CDataFile::slinedata* defaults = collection->doc.templateItem;

    for (const CDataFile::sdtype& work : qAsConst(workFields)) {
        const auto newType = CDataFile::EntryTypes(work.type);
        const int j = CDataFile::indexByFieldID(&fields, work.fieldID);
        if (j < 0) {
            fields.append(work);
            for (CDataFile::slinedata* item : records)
                item->values.append(CDataFile::newField(newType));
            if (defaults)
                defaults->values.append(CDataFile::newField(newType));
            continue;
        }

        CDataFile::sdtype& field = fields[j];
        const auto oldType = CDataFile::EntryTypes(field.type);
        // What the items showed, taken before the field takes the working copy's flags.
        const bool textResults = CDataFile::showsTextResult(field);
        field.title = work.title;
        field.page = work.page;
        field.titlePos = work.titlePos;
        field.editorPos = work.editorPos;
        field.reserved5 = work.reserved5;
        field.reserved6 = work.reserved6;
        field.titleSize = work.titleSize;
        field.editorSize = work.editorSize;
        field.reserved9 = work.reserved9;
        field.reserved10 = work.reserved10;
        field.flags = work.flags;
        field.reservedText2 = work.reservedText2;
        field.props = work.props;
        // Items store tags as positions in the collection's list: a field that stays Tags keeps
        // that list whatever the working copy holds.
        if (oldType != CDataFile::ET_TAGS || newType != CDataFile::ET_TAGS)
            field.values = work.values;
        if (oldType == newType)
            continue;

        for (CDataFile::slinedata* item : records) {
            // Items with fewer values than fields are left alone for this field.
            if (j >= item->values.size())
                continue;
            // Converted before the old value is deleted, since the conversion reads it.
            // deleteField gets oldType because the stored value's layout depends on the type it
            // was made for.
            void* converted = CFieldConversion::convert(item->values.at(j), oldType, newType, textResults);
            CDataFile::deleteField(item->values.at(j), oldType);
            item->values[j] = converted;
        }
        // The default of a new item is not carried over: the new type's own default is.
        if (defaults && j < defaults->values.size()) {
            CDataFile::deleteField(defaults->values.at(j), oldType);
            defaults->values[j] = CDataFile::newField(newType);
        }
        // Set last, after every value has been converted from oldType.
        field.type = newType;
    }
}

// Deletes the collection's fields whose IDs are no longer in workFields, together with their value
// in each item and in the template. j only advances past kept fields. For fields [A, B, C] with B
// dropped, B and each values[1] are removed at j = 1, and C, now at 1, is checked next.
void CTmplEditor::removeDroppedFields()
{
    QSet<QString> kept;
    for (const CDataFile::sdtype& work : qAsConst(workFields))
        kept.insert(work.fieldID);

    QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    auto dropValue = [](CDataFile::slinedata* item, int j, CDataFile::EntryTypes type) {
        // Covers a missing template item and items shorter than the field list.
        if (!item || j >= item->values.size())
            return;
        CDataFile::deleteField(item->values.at(j), type);
        item->values.remove(j);
    };
    int j = 0;
    while (j < fields.size()) {
        if (kept.contains(fields.at(j).fieldID)) {
            ++j;
            continue;
        }
        const auto type = CDataFile::EntryTypes(fields.at(j).type);
        for (CDataFile::slinedata* item : qAsConst(collection->doc.items))
            dropValue(item, j, type);
        dropValue(collection->doc.templateItem, j, type);
        fields.remove(j);
    }
}

void CTmplEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CTmplEditor::resizeEvent(QResizeEvent* event)
{
    // The right-hand column is anchored 160 pixels from the right edge, and OK and Cancel sit on
    // either side of the middle. For example, at width 800 OK is at x 410 and Cancel at 310, whose
    // 80-pixel width ends 20 pixels short of OK. The field buttons at y 535 sit just under the
    // list, which spans 115 to 525.
    ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    okButton->move(w / 2 + 10, h - 30);
    cancelButton->move(w / 2 - 90, h - 30);
    pagesLabel->move(w - 160, 5);
    pageCombo->move(w - 160, 25);
    editPageButton->move(w - 160, 60);
    addPageButton->move(w - 95, 60);
    delPageButton->move(w - 40, 60);
    fieldsLabel->move(w - 160, 95);
    fieldList->move(w - 160, 115);
    editFieldButton->move(w - 160, 535);
    addFieldButton->move(w - 95, 535);
    delFieldButton->move(w - 40, 535);
    canvas->move(10, 15);
}

// ---- CTmplEditorWin ----

CTmplEditorWin::CTmplEditorWin(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    // Created as a child of this host, which makes this window the parentWidget that the editor
    // titles, places and closes.
    editor = new CTmplEditor(collection, settings, this);
    editor->move(0, 0);
}
