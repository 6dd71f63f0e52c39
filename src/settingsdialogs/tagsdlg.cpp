/*
 * Builds and applies the tag filter of the open collection as a tree: each Tags, Category or Fixed
 * Category field becomes a tristate row, and its children are the values its items carry with
 * their counts, ticked from the field's current filter. Counts come from tagCandidates for Tags
 * fields and from textCandidates for the two text kinds; both end with a "no value" row, shown
 * with the translated label but stored as uncategorizedMarker. "Done" runs applyTagsToDB, which
 * turns the ticks into each field's tagSelected and tagValues and the collection's tagFilterOn.
 * storeTagFilter and restoreTagFilter carry the same three pieces of state to and from the option
 * map.
 */
#include "tagsdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "optionkeys.h"
#include "translate.h"

#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int dialogWidth = 400;
constexpr int dialogHeight = 500;

// A value offered in the tree and the number of items that carry it.
struct Candidate {
    QString value; // empty for the "no value" row
    int count = 0;
};

// The field's value as a string, or null when the item, its value slot or the value is missing;
// the caller must know the field holds text.
const QString* textOf(const CDataFile::slinedata* item, int field)
{
    if (!item || field >= item->values.size() || !item->values.at(field))
        return nullptr;
    return static_cast<const QString*>(item->values.at(field));
}

// The field's value as a tag set, or null on the same missing cases as textOf.
const CDataFile::SDTCategorySet* tagsOf(const CDataFile::slinedata* item, int field)
{
    if (!item || field >= item->values.size() || !item->values.at(field))
        return nullptr;
    return static_cast<const CDataFile::SDTCategorySet*>(item->values.at(field));
}

// Candidates of a Tags field with their counts, in one pass over the items: the value list in
// its order, then the "no value" row. A value spelt like the label stands for "no value".
QVector<Candidate> tagCandidates(CDataFile* file, int f, const QString& label)
{
    // One counter per offered value index; lastItem records the last item counted for each index,
    // so an item listing index 3 twice counts once. Indexes outside the value list are skipped,
    // and items without tags count as "no value".
    const QVector<QString>& values = file->doc.fields.at(f).values;
    const int n = values.size();
    std::vector<int> counts(size_t(n), 0);
    std::vector<int> lastItem(size_t(n), -1);
    int empty = 0;
    const QVector<CDataFile::slinedata*>& items = file->doc.items;
    for (int k = 0; k < items.size(); ++k) {
        const CDataFile::SDTCategorySet* tags = tagsOf(items.at(k), f);
        if (!tags || tags->values.isEmpty()) {
            ++empty;
            continue;
        }
        for (int index : tags->values) {
            if (index < 0 || index >= n || lastItem[size_t(index)] == k)
                continue;
            lastItem[size_t(index)] = k;
            ++counts[size_t(index)];
        }
    }
    QVector<Candidate> result;
    result.reserve(n + 1);
    // The "no value" row is appended after the loop even when a value spelt like the label already
    // added one.
    for (int i = 0; i < n; ++i) {
        if (values.at(i) == label)
            result.append({QString(), empty});
        else
            result.append({values.at(i), counts[size_t(i)]});
    }
    result.append({QString(), empty});
    return result;
}

// Candidates of a Category or Fixed Category field: counts by exact text in one pass.
QVector<Candidate> textCandidates(CDataFile* file, int f, const QString& label)
{
    const CDataFile::sdtype& field = file->doc.fields.at(f);
    QHash<QString, int> counts;
    for (const CDataFile::slinedata* item : qAsConst(file->doc.items)) {
        const QString* text = textOf(item, f);
        // Items without text count under the empty string, which is the "no value" count.
        ++counts[text ? *text : QString()];
    }

    // A Fixed Category field offers only its own values; texts outside them are counted but get no
    // row.
    QVector<QString> values = field.values;
    if (field.type == CDataFile::ET_CATEGORY) {
        // Texts typed into items join the offered values, sorted by code unit, each once.
        QSet<QString> known(values.begin(), values.end());
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (!it.key().isEmpty() && !known.contains(it.key())) {
                known.insert(it.key());
                values.append(it.key());
            }
        }
        // Sorting and std::unique also drop duplicates within the offered values, so offered {"b",
        // "a", "b"} with typed "c" gives "a", "b", "c".
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    }

    const int empty = counts.value(QString());
    QVector<Candidate> result;
    result.reserve(values.size() + 1);
    for (const QString& value : qAsConst(values)) {
        // An empty offered value is the "no value" row that ends the list.
        if (value.isEmpty())
            continue;
        if (value == label)
            result.append({QString(), empty});
        else
            result.append({value, counts.value(value)});
    }
    result.append({QString(), empty});
    return result;
}

} // namespace

const QString CTagsDlg::uncategorizedMarker = QStringLiteral("Uncategorized");

// Clear is wired to OnAll and Done to OnNone; updateList runs last, so the tree shows the
// collection as it is when the dialog opens.
CTagsDlg::CTagsDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;

    tree = new QTreeWidget(this);
    tree->setGeometry(10, 10, 380, 455);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);

    clearButton = new QPushButton(translator->t(QStringLiteral("Clear")), this);
    clearButton->resize(185, 20);
    doneButton = new QPushButton(translator->t(QStringLiteral("Done")), this);
    doneButton->resize(185, 20);
    connect(clearButton, &QPushButton::clicked, this, &CTagsDlg::OnAll);
    connect(doneButton, &QPushButton::clicked, this, &CTagsDlg::OnNone);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(tree, DLG_EDITOR, WT_LIST);
    style->setWidgetStyle(clearButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    style->setWidgetStyle(doneButton, DLG_EDITOR, WT_OK_BUTTON);

    resize(dialogWidth, dialogHeight);
    clearButton->move(10, dialogHeight - 30);
    doneButton->move(205, dialogHeight - 30);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Show items with Tags")));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        placeSettingsDialog(host, dialogWidth, dialogHeight);
    }
    updateList();
}

void CTagsDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CTagsDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    clearButton->move(10, height() - 30);
    doneButton->move(205, height() - 30);
}

// Rebuilds the whole tree from the collection, so calling it again drops any ticks not yet
// applied. Each field row keeps its field index as user data, which applyTagsToDB reads back.
void CTagsDlg::updateList()
{
    const QString label = translator->t(uncategorizedMarker);
    tree->clear();
    for (int f = 0; f < dataFile->doc.fields.size(); ++f) {
        const CDataFile::sdtype& field = dataFile->doc.fields.at(f);
        QVector<Candidate> candidates;
        if (field.type == CDataFile::ET_TAGS)
            candidates = tagCandidates(dataFile, f, label);
        else if (field.type == CDataFile::ET_CATEGORY || field.type == CDataFile::ET_FIXEDCATEGORY)
            candidates = textCandidates(dataFile, f, label);
        else
            continue;

        auto* fieldRow = new QTreeWidgetItem(tree);
        fieldRow->setText(0, field.title);
        // With auto tristate the field row's check follows its children, so ticking it ticks or
        // clears all its value rows at once.
        fieldRow->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
        fieldRow->setCheckState(0, Qt::Unchecked);
        fieldRow->setData(0, Qt::UserRole, f);

        int ticked = 0;
        int rows = 0;
        // Rows are built detached and added at once: a tristate parent would otherwise recount
        // its children for every row added.
        QList<QTreeWidgetItem*> children;
        children.reserve(candidates.size());
        for (const Candidate& c : qAsConst(candidates)) {
            // Values no item carries are left out; a field whose items all have a value shows no
            // "no value" row.
            if (c.count == 0)
                continue;
            // In another interface language the row shows the translated label but stores
            // "Uncategorized", so a saved filter matches in every language.
            const QString stored = c.value.isEmpty() ? uncategorizedMarker : c.value;
            auto* row = new QTreeWidgetItem;
            children.append(row);
            row->setText(0, (c.value.isEmpty() ? label : c.value) + QStringLiteral(" (")
                                + QString::number(c.count) + QLatin1Char(')'));
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            row->setData(0, Qt::UserRole, stored);
            // Values count as ticked only while the field's filter is on.
            const bool on = field.tagSelected && field.tagValues.contains(stored);
            row->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            ++rows;
            if (on)
                ++ticked;
        }
        fieldRow->addChildren(children);
        // A field opens only when some but not all of its rows are ticked, such as 2 of 5.
        fieldRow->setExpanded(ticked > 0 && ticked < rows);
    }
}

// tagFilterOn starts false and becomes true when any field filters. Field rows with an unreadable
// or out-of-range index are skipped and their fields keep their filters, as do fields with no row
// in the tree.
void CTagsDlg::applyTagsToDB()
{
    dataFile->doc.tagFilterOn = false;
    const int fieldCount = dataFile->doc.fields.size();
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* fieldRow = tree->topLevelItem(r);
        bool ok = false;
        const int f = fieldRow->data(0, Qt::UserRole).toInt(&ok);
        if (!ok || f < 0 || f >= fieldCount)
            continue;
        CDataFile::sdtype& field = dataFile->doc.fields[f];
        field.tagValues.clear();
        QStringList chosen;
        for (int k = 0; k < fieldRow->childCount(); ++k) {
            QTreeWidgetItem* row = fieldRow->child(k);
            if (row->checkState(0) == Qt::Checked)
                chosen.append(row->data(0, Qt::UserRole).toString());
        }
        // Every value and no value both mean that the field lets every item through.
        if (!chosen.isEmpty() && chosen.size() < fieldRow->childCount()) {
            // For example 2 of 3 ticked rows switch the field's filter on with those two stored
            // texts.
            dataFile->doc.tagFilterOn = true;
            field.tagSelected = true;
            field.tagValues = chosen;
        } else {
            field.tagSelected = false;
        }
    }
}

// One part per field, filter fields or not, joined by '#': a field filtering on "a" and "b" gives
// "true[|]a[,]b", one that does not filter gives "false[|]". Keeping one part per field lets
// restoreTagFilter check the part count against the field count.
void CTagsDlg::storeTagFilter(CDataFile* file)
{
    const QString on = QStringLiteral("true");
    const QString off = QStringLiteral("false");
    QStringList parts;
    parts.reserve(file->doc.fields.size());
    for (const CDataFile::sdtype& field : qAsConst(file->doc.fields))
        parts.append((field.tagSelected ? on : off) + QStringLiteral("[|]") + field.tagValues.join(QStringLiteral("[,]")));
    file->doc.options.insert(OptionKeys::tagFilterEna, file->doc.tagFilterOn ? on : off);
    file->doc.options.insert(OptionKeys::filterEnaAndVal, parts.join(QLatin1Char('#')));
}

// Missing options leave every filter as it is, and "false" switches the collection's filter off
// while leaving each field's values. tagFilterOn is already set when the part count is checked, so
// a count that no longer matches the fields keeps the switch on with the fields' current values.
void CTagsDlg::restoreTagFilter(CDataFile* file)
{
    const QString enabled = file->doc.options.value(OptionKeys::tagFilterEna);
    const QString values = file->doc.options.value(OptionKeys::filterEnaAndVal);
    if (enabled.isEmpty() || values.isEmpty())
        return;
    file->doc.tagFilterOn = enabled == QLatin1String("true");
    if (!file->doc.tagFilterOn)
        return;
    const QStringList parts = values.split(QLatin1Char('#'), Qt::KeepEmptyParts);
    if (parts.size() != file->doc.fields.size())
        return;
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList pieces = parts.at(i).split(QStringLiteral("[|]"), Qt::KeepEmptyParts);
        // A part without "[|]" leaves its field as it was.
        if (pieces.size() < 2)
            continue;
        CDataFile::sdtype& field = file->doc.fields[i];
        field.tagSelected = pieces.at(0) == QLatin1String("true");
        field.tagValues.clear();
        // A field without chosen values stores an empty list, which must not come back as one
        // empty value.
        const QString& list = pieces.at(1);
        // "a[,]b" gives two values and "a" gives one; empty pieces are dropped.
        if (list.contains(QStringLiteral("[,]")))
            field.tagValues = list.split(QStringLiteral("[,]"), Qt::SkipEmptyParts);
        else if (!list.isEmpty())
            field.tagValues.append(list);
    }
}

// Unticks every value row; a field row is unticked directly only when it has no children, since
// otherwise its check follows them. Nothing is applied until "Done".
void CTagsDlg::OnAll()
{
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* fieldRow = tree->topLevelItem(r);
        for (int k = 0; k < fieldRow->childCount(); ++k)
            fieldRow->child(k)->setCheckState(0, Qt::Unchecked);
        if (fieldRow->childCount() == 0)
            fieldRow->setCheckState(0, Qt::Unchecked);
    }
}

// Applies the ticks and closes the host window.
void CTagsDlg::OnNone()
{
    applyTagsToDB();
    if (QWidget* host = parentWidget())
        host->close();
}

// The page is created inside the host at its origin and places the host itself.
CTagsDlgWin::CTagsDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    tagsDlg = new CTagsDlg(file, settings, this);
    tagsDlg->move(0, 0);
}
