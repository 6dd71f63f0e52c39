/*
 * Lets the user add, delete, rename, move and sort the values of one Tags field of the open
 * collection, writing each change straight into the document. The combo box offers only Tags
 * fields and keeps each field's index as item data; choosing one fills the list through
 * setCategories, which shows each value with the number of items that hold it. Each edit changes
 * doc.fields[f].values. Where positions shift, it renumbers the stored tag indexes through
 * forEachTagList. It then calls genLocalData and refills the list. OK and Cancel both just close
 * the host window that CCatManagerDlgWin provides, so closing undoes nothing.
 */
#include "catmanagerdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "infodlg.h"
#include "translate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

constexpr int dialogWidth = 250;
constexpr int dialogHeight = 510;

// Returns the tag list the item holds for the field, or null when the item is missing, the field
// index lies outside the item's values or that slot is empty. The cast assumes the slot of a Tags
// field holds a category set, so callers pass only Tags fields.
CDataFile::SDTCategorySet* tagsOf(CDataFile::slinedata* item, int field)
{
    if (!item || field < 0 || field >= item->values.size() || !item->values.at(field))
        return nullptr;
    return static_cast<CDataFile::SDTCategorySet*>(item->values.at(field));
}

// Calls `change` on the tag list of the field in every item and in the template item.
template <typename Change>
void forEachTagList(CDataFile* file, int field, Change change)
{
    for (CDataFile::slinedata* item : qAsConst(file->doc.items)) {
        if (CDataFile::SDTCategorySet* tags = tagsOf(item, field))
            change(tags->values);
    }
    // The template item holds tag indexes as well and must follow the same renumbering, or its
    // tags would point at shifted values.
    if (CDataFile::SDTCategorySet* tags = tagsOf(file->doc.templateItem, field))
        change(tags->values);
}

QPushButton* makeButton(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(x, y, w, h);
    return button;
}

} // namespace

// Plain QString operator< on the two values, used by std::stable_sort in OnAZSelCat; strCompareCBA
// swaps the operands for the descending order.
bool strCompareABC(const conformitySN& a, const conformitySN& b)
{
    return a.value < b.value;
}

bool strCompareCBA(const conformitySN& a, const conformitySN& b)
{
    return b.value < a.value;
}

CCatManagerDlg::CCatManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;

    fieldBox = new QComboBox(this);
    fieldBox->setGeometry(10, 10, 230, 22);
    valueList = new QListWidget(this);
    valueList->setGeometry(10, 40, 230, 315);
    valueList->setSelectionMode(QAbstractItemView::SingleSelection);
    valueList->setMovement(QListView::Static);
    valueList->setDragEnabled(false);
    nameEdit = new QLineEdit(this);
    nameEdit->setGeometry(10, 360, 230, 22);

    addButton = makeButton(this, translator->t(QStringLiteral("Add")), 10, 390, 110, 20);
    delButton = makeButton(this, translator->t(QStringLiteral("Del")), 130, 390, 110, 20);
    upButton = makeButton(this, translator->t(QStringLiteral("Up")), 10, 420, 50, 20);
    downButton = makeButton(this, translator->t(QStringLiteral("Down")), 65, 420, 50, 20);
    renameButton = makeButton(this, translator->t(QStringLiteral("Rename Selected")), 120, 420, 120, 20);
    azButton = makeButton(this, translator->t(QStringLiteral("A-Z")), 10, 450, 50, 20);
    zaButton = makeButton(this, translator->t(QStringLiteral("Z-A")), 65, 450, 50, 20);
    // OK is placed at the bottom centre later, in the constructor and in resizeEvent; Cancel stays
    // hidden.
    okButton = makeButton(this, translator->t(QStringLiteral("Ok")), 0, 0, 80, 20);
    cancelButton = makeButton(this, translator->t(QStringLiteral("Cancel")), 0, 0, 80, 20);
    cancelButton->hide();

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(fieldBox, DLG_EDITOR, WT_COMBO);
    style->setWidgetStyle(valueList, DLG_EDITOR, WT_LIST);
    style->setWidgetStyle(nameEdit, DLG_EDITOR, WT_EDIT);
    for (QPushButton* b : {addButton, delButton, upButton, downButton, renameButton, azButton, zaButton})
        style->setWidgetStyle(b, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);

    connect(okButton, &QPushButton::clicked, this, &CCatManagerDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CCatManagerDlg::OnCancel);
    connect(addButton, &QPushButton::clicked, this, &CCatManagerDlg::OnAddCat);
    connect(delButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDelCat);
    connect(renameButton, &QPushButton::clicked, this, &CCatManagerDlg::OnReplaceSelCat);
    // A lambda rather than a direct connection, so the clicked signal's checked argument never
    // reaches the `down` parameter; the A-Z button is wired the same way for `descending`.
    connect(upButton, &QPushButton::clicked, this, [this] { OnUpSelCat(false); });
    connect(downButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDownSelCat);
    connect(azButton, &QPushButton::clicked, this, [this] { OnAZSelCat(false); });
    connect(zaButton, &QPushButton::clicked, this, &CCatManagerDlg::OnZASelCat);
    connect(valueList, &QListWidget::itemClicked, this, &CCatManagerDlg::slotUpdateButtons);
    connect(valueList, &QListWidget::currentRowChanged, this, &CCatManagerDlg::slotUpdateButtons);

    // Only Tags fields are listed; each entry stores the field's index in doc.fields as item data,
    // which currentField and setCurrentCat look up.
    for (int i = 0; i < dataFile->doc.fields.size(); ++i) {
        const CDataFile::sdtype& field = dataFile->doc.fields.at(i);
        if (field.type == CDataFile::ET_TAGS)
            fieldBox->addItem(field.title, i);
    }
    // Connected after the fill, so the change signal emitted when the first item goes into the
    // empty box does not reach OnCurrentIndexChanged; the first field is loaded explicitly below
    // instead.
    connect(fieldBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCatManagerDlg::OnCurrentIndexChanged);
    if (fieldBox->count() > 0)
        setCategories(fieldBox->itemData(0).toInt());
    // No row is current yet, so this disables Del, Rename, Up and Down.
    slotUpdateButtons();

    resize(dialogWidth, dialogHeight);
    // Centres OK: (250 - 80) / 2 = 85 pixels from the left, 30 pixels above the bottom edge.
    okButton->move((dialogWidth - okButton->width()) / 2, dialogHeight - 30);
    // The host window gets the title, the dialog flags and its placement; without a parent the
    // widget only sizes itself.
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Category Manager")));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        placeSettingsDialog(host, dialogWidth, dialogHeight);
    }
}

void CCatManagerDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CCatManagerDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    // Re-centres OK after every resize, keeping it 30 pixels above the bottom.
    okButton->move((width() - okButton->width()) / 2, height() - 30);
}

int CCatManagerDlg::currentField() const
{
    // The stored index is checked again against doc.fields, so an entry whose field is gone or is
    // no longer a Tags field gives -1 and every edit slot returns early.
    if (fieldBox->count() == 0 || fieldBox->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int f = fieldBox->currentData().toInt(&ok);
    if (!ok || f < 0 || f >= dataFile->doc.fields.size() || dataFile->doc.fields.at(f).type != CDataFile::ET_TAGS)
        return -1;
    return f;
}

void CCatManagerDlg::setCurrentCat(int fieldIndex)
{
    // A field that has no entry in the box is ignored. If its entry is already current,
    // setCurrentIndex would emit no change signal, so the list is refilled directly; otherwise
    // OnCurrentIndexChanged refills it.
    const int entry = fieldBox->findData(fieldIndex);
    if (entry < 0)
        return;
    if (entry == fieldBox->currentIndex())
        setCategories(fieldIndex);
    else
        fieldBox->setCurrentIndex(entry);
}

void CCatManagerDlg::setCategories(int fieldIndex)
{
    // Signals are blocked while clearing, so the row change does not run slotUpdateButtons. An
    // invalid field, a non-Tags field or one with no values leaves the list empty.
    valueList->blockSignals(true);
    valueList->clear();
    valueList->blockSignals(false);
    if (fieldIndex < 0 || fieldIndex >= dataFile->doc.fields.size())
        return;
    const CDataFile::sdtype& field = dataFile->doc.fields.at(fieldIndex);
    if (field.type != CDataFile::ET_TAGS || field.values.isEmpty())
        return;

    // One pass over the items; an item that holds an index twice counts once.
    const int n = field.values.size();
    // counts[v] is the number of items holding value v, and lastItem[v] is the last item counted
    // for v. Example: an item whose tags are {2, 2, 5} adds 1 to counts[2] and 1 to counts[5].
    // Indexes outside the value list are skipped.
    std::vector<int> counts(size_t(n), 0);
    std::vector<int> lastItem(size_t(n), -1);
    const QVector<CDataFile::slinedata*>& items = dataFile->doc.items;
    for (int k = 0; k < items.size(); ++k) {
        const CDataFile::SDTCategorySet* tags = tagsOf(items.at(k), fieldIndex);
        if (!tags)
            continue;
        for (int index : tags->values) {
            if (index < 0 || index >= n || lastItem[size_t(index)] == k)
                continue;
            lastItem[size_t(index)] = k;
            ++counts[size_t(index)];
        }
    }

    valueList->blockSignals(true);
    for (int i = 0; i < n; ++i) {
        // Each row shows the value followed by its count in parentheses, and row i always stands
        // for values[i]. The bare value goes in the tool-tip role, which the slots read back
        // instead of the displayed text.
        auto* entry = new QListWidgetItem(field.values.at(i) + QLatin1Char('(') + QString::number(counts[size_t(i)])
                                              + QLatin1Char(')'),
                                          valueList);
        entry->setData(Qt::ToolTipRole, field.values.at(i));
        // Rows are checkable so that OnDelCat can remove several values at once.
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Unchecked);
    }
    // No row is current after a fill; callers refresh the buttons themselves.
    valueList->setCurrentRow(-1);
    valueList->blockSignals(false);
}

void CCatManagerDlg::refill(int field)
{
    setCategories(field);
    // Cleared after the fill; slotUpdateButtons leaves the edit box alone when no row is current,
    // so it starts empty after each change.
    nameEdit->clear();
    slotUpdateButtons();
}

void CCatManagerDlg::slotUpdateButtons()
{
    QListWidgetItem* current = valueList->currentItem();
    // Selecting a row copies its bare value into the edit box, ready for Rename. Add, A-Z and Z-A
    // are never disabled here.
    if (current)
        nameEdit->setText(current->data(Qt::ToolTipRole).toString());
    delButton->setEnabled(current != nullptr);
    renameButton->setEnabled(current != nullptr);
    upButton->setEnabled(current != nullptr);
    downButton->setEnabled(current != nullptr);
}

bool CCatManagerDlg::nameAcceptable(const QString& text, int field) const
{
    // Rejects empty text, text longer than maxNameLength and an exact, case-sensitive copy of a
    // value already in the field. `field` must be a valid index into doc.fields.
    if (text.isEmpty() || text.size() > maxNameLength)
        return false;
    return !dataFile->doc.fields.at(field).values.contains(text);
}

bool CCatManagerDlg::checkName(QString& text, int field, bool fromPrompt)
{
    // Loops until the name passes or the prompt returns nonzero, which is taken as cancel. A bad
    // name from the edit box goes straight to the name prompt without an error box; each bad name
    // typed at the prompt shows the error first. On success, `text` holds the accepted name.
    for (;;) {
        if (nameAcceptable(text, field))
            return true;
        if (fromPrompt)
            CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")),
                                            translator->t(QStringLiteral("Wrong category name!")), settings, this);
        QString prompted = text;
        if (CInfoDlgWin::showEnterNameDlg(settings, prompted, this) != 0)
            return false;
        text = prompted;
        fromPrompt = true;
    }
}

void CCatManagerDlg::OnOk()
{
    closeHost();
}

void CCatManagerDlg::OnCancel()
{
    // Edits are already in the document, so this closes exactly as OnOk does and reverts nothing.
    closeHost();
}

void CCatManagerDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void CCatManagerDlg::OnAddCat()
{
    const int f = currentField();
    if (f < 0)
        return;
    QString text = nameEdit->text();
    if (!checkName(text, f, false))
        return;
    // Appending keeps every existing value at its index, so no stored tag needs renumbering.
    dataFile->doc.fields[f].values.append(text);
    dataFile->genLocalData();
    refill(f);
}

void CCatManagerDlg::OnDelCat()
{
    const int f = currentField();
    if (f < 0)
        return;
    QVector<int> doomed;
    // Checked rows are deleted if there are any; otherwise only the current row is. Row numbers
    // equal value indexes because setCategories adds one row per value, in order.
    for (int i = 0; i < valueList->count(); ++i) {
        if (valueList->item(i)->checkState() == Qt::Checked)
            doomed.append(i);
    }
    if (doomed.isEmpty() && valueList->currentRow() >= 0)
        doomed.append(valueList->currentRow());
    if (doomed.isEmpty())
        return;

    const QString text = translator->t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                         + translator->t(QStringLiteral("Do You want to delete selected categories?"));
    // A nonzero answer counts as No: nothing changes and the buttons are refreshed.
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Question")), text, settings, this) != 0) {
        slotUpdateButtons();
        return;
    }

    QVector<QString>& values = dataFile->doc.fields[f].values;
    const int n = values.size();
    // below[e]: how many deleted indexes are smaller than e, for every index of the list and one past it.
    std::vector<bool> gone(size_t(n), false);
    for (int d : qAsConst(doomed)) {
        if (d >= 0 && d < n)
            gone[size_t(d)] = true;
    }
    // Example: with n = 5 and rows 1 and 3 deleted, below = {0, 0, 1, 1, 2, 2}.
    std::vector<int> below(size_t(n) + 1, 0);
    for (int e = 0; e < n; ++e)
        below[size_t(e) + 1] = below[size_t(e)] + (gone[size_t(e)] ? 1 : 0);

    // In every tag list, deleted values are dropped and the rest shift down. With that example,
    // tag 2 becomes 1 and tag 4 becomes 2. Negative tags are kept as they are, and a tag at or
    // beyond n drops by below[n], the total number deleted.
    forEachTagList(dataFile, f, [&](QList<int>& tags) {
        QList<int> kept;
        kept.reserve(tags.size());
        for (int e : qAsConst(tags)) {
            if (e >= 0 && e < n && gone[size_t(e)])
                continue;
            if (e < 0)
                kept.append(e);
            else
                kept.append(e - below[size_t(std::min(e, n))]);
        }
        tags = kept;
    });

    // The surviving values keep their old relative order, which is the order the renumbering above
    // assumes.
    QVector<QString> remaining;
    remaining.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (!gone[size_t(i)])
            remaining.append(values.at(i));
    }
    values = remaining;
    dataFile->genLocalData();
    refill(f);
}

void CCatManagerDlg::OnReplaceSelCat()
{
    const int f = currentField();
    QListWidgetItem* current = valueList->currentItem();
    if (f < 0 || !current)
        return;
    const QString old = current->data(Qt::ToolTipRole).toString();
    QString text = nameEdit->text();
    bool fromPrompt = false;
    // An empty edit box opens the name prompt first, and fromPrompt then makes any later bad name
    // show the error box. Leaving the name unchanged counts as a duplicate and also leads to the
    // prompt.
    if (text.isEmpty()) {
        if (CInfoDlgWin::showEnterNameDlg(settings, text, this) != 0)
            return;
        fromPrompt = true;
    }
    if (!checkName(text, f, fromPrompt))
        return;
    QVector<QString>& values = dataFile->doc.fields[f].values;
    // The value keeps its position, so no stored tag changes; the first value equal to the old
    // name is replaced.
    const int at = values.indexOf(old);
    if (at >= 0)
        values[at] = text;
    dataFile->genLocalData();
    refill(f);
}

void CCatManagerDlg::reorder(int field, const QVector<conformitySN>& records)
{
    const int n = records.size();
    // newPlace maps each former index to its new position. Example: for {A, B, C} with C moved up,
    // the records are A, C, B, so newPlace = {0, 2, 1}: tag 1 becomes 2 and tag 2 becomes 1. Tags
    // outside 0..n-1, or with no record, stay unchanged.
    std::vector<int> newPlace(size_t(n), -1);
    for (int p = 0; p < n; ++p) {
        const int former = records.at(p).formerIndex;
        if (former >= 0 && former < n)
            newPlace[size_t(former)] = p;
    }
    forEachTagList(dataFile, field, [&](QList<int>& tags) {
        for (int& t : tags) {
            if (t >= 0 && t < n && newPlace[size_t(t)] >= 0)
                t = newPlace[size_t(t)];
        }
    });
    QVector<QString>& values = dataFile->doc.fields[field].values;
    values.clear();
    values.reserve(n);
    for (const conformitySN& r : records)
        values.append(r.value);
    // The grid's column records copy the value list; keep them in the new order too.
    dataFile->genLocalData();
}

void CCatManagerDlg::OnUpSelCat(bool down)
{
    const int f = currentField();
    QListWidgetItem* current = valueList->currentItem();
    if (f < 0 || !current)
        return;
    const QVector<QString>& values = dataFile->doc.fields.at(f).values;
    QVector<conformitySN> records;
    records.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        records.append({values.at(i), i});
    const QString chosen = current->data(Qt::ToolTipRole).toString();
    // Finds the selected value by name, taking the first match, and moves it one step; at the top
    // or bottom of the list nothing happens.
    int p = -1;
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).value == chosen) {
            p = i;
            break;
        }
    }
    if (p < 0)
        return;
    const int to = down ? p + 1 : p - 1;
    if (to < 0 || to >= records.size())
        return;
    records.move(p, to);
    reorder(f, records);
    // setCategories leaves no row current, so the moved value is selected again at its new row;
    // with signals live, this also puts its name back in the edit box.
    setCategories(f);
    valueList->setCurrentRow(to);
    slotUpdateButtons();
}

void CCatManagerDlg::OnDownSelCat()
{
    OnUpSelCat(true);
}

void CCatManagerDlg::OnAZSelCat(bool descending)
{
    const int f = currentField();
    if (f < 0)
        return;
    const QVector<QString>& values = dataFile->doc.fields.at(f).values;
    QVector<conformitySN> records;
    records.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        records.append({values.at(i), i});
    // stable_sort keeps equal values in their previous relative order. After the refill no row is
    // current, so the row buttons end up disabled.
    std::stable_sort(records.begin(), records.end(), descending ? strCompareCBA : strCompareABC);
    reorder(f, records);
    setCategories(f);
    slotUpdateButtons();
}

void CCatManagerDlg::OnZASelCat()
{
    OnAZSelCat(true);
}

void CCatManagerDlg::OnCurrentIndexChanged(int index)
{
    // An index of -1 comes when the box has no entry, and the list is then emptied.
    if (index < 0) {
        setCategories(-1);
    } else {
        setCategories(fieldBox->itemData(index).toInt());
    }
    slotUpdateButtons();
}

CCatManagerDlgWin::CCatManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    // The inner widget is created as this host's child; its constructor sets the host's title,
    // flags and placement through parentWidget().
    catManagerDlg = new CCatManagerDlg(file, settings, this);
    catManagerDlg->move(0, 0);
}
