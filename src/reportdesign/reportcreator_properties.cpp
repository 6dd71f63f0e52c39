#include "reportcreator.h"

#include "datafile.h"
#include "propertieswidget.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"
#include "translate.h"

#include <QTimer>

#include <algorithm>

// The grid describes the one selected content item. Its rows are read back by position, so the
// layouts built here and the ones written back below must stay in step: each kind's writer
// checks the row count its builder makes and writes nothing for another.

namespace {

constexpr int ownTextRows = 5;
constexpr int commonRows = 5; // a sixth "Field" row follows unless the label's text is fixed
constexpr int fieldRow = 5;
constexpr int recordImageRows = 3;
constexpr int blockRows = 3;
constexpr int stripRows = 2;
constexpr int barcodeRows = 5;
constexpr int recordImageChoices = 29;

// The names of the barcode types, in the order of their numbers.
const char* const barcodeTypeNames[] = {"QR Code", "Codabar",      "Code 128",           "Code 39",
                                        "Code 93", "EAN 13",       "EAN 8", "Interleaved 2 of 5",
                                        "MSI",     "Postnet",      "UPC"};

bool isOwnTextLabel(const CREPageItem* item)
{
    return item->fieldId.startsWith(QLatin1String("#text"));
}

QStringList numbers(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QString::number(i);
    return list;
}

CPWItem* choiceRow(const QString& label, const QStringList& choices, int index)
{
    auto* row = new CPWItem(label, int(CPWItem::KindChoice));
    row->choices = choices;
    row->index = index;
    return row;
}

CPWItem* alignmentRow(const QString& label, int alignment)
{
    auto* row = new CPWItem(label, int(CPWItem::KindAlignment));
    row->alignment = alignment;
    return row;
}

// The block references of a page, in page order.
QList<CREPageItem*> pageBlockReferences(const CREPage* page)
{
    QList<CREPageItem*> references;
    for (CREPageItem* frame : page->items)
        if (frame->child && frame->child->type == CREPageItem::KIND_BLOCK)
            references << frame->child;
    return references;
}

} // namespace

QString CReportCreator::fieldTitle(const QString& fieldId)
{
    const int index = dataFile->indexByFieldID(fieldId);
    return index >= 0 ? dataFile->doc.fields.at(index).title : QString();
}

QVector<CPWItem*> CReportCreator::propertyRows(CREPageItem* item)
{
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    const QStringList frameStyles = {t("None"), t("Solid")};
    QVector<CPWItem*> rows;

    if (isOwnTextLabel(item)) {
        rows << new CPWItem(t("Text"), item->text) << new CPWItem(t("Color"), item->color);
        auto* font = new CPWItem(t("Font"), item->font);
        // The font dialog shows the label's own text as its sample.
        font->text = item->text;
        rows << font << choiceRow(t("Frame"), frameStyles, item->frameStyle)
             << new CPWItem(t("Frame Color"), item->frameColor);
        return rows;
    }

    switch (item->type) {
    case CREPageItem::KIND_PICTURE:
        break;
    case CREPageItem::KIND_RECORD_IMAGE:
        rows << choiceRow(t("Image") + QStringLiteral(" #"), numbers(recordImageChoices), item->imageNumber)
             << alignmentRow(t("Alignement"), item->alignment)
             << choiceRow(t("Fit to"), {t("None"), t("Width")}, item->fitMode);
        break;
    case CREPageItem::KIND_BLOCK: {
        // The orders shown run from 0 without gaps; equal orders keep their page order.
        QList<CREPageItem*> references = pageBlockReferences(canvas->currentPage);
        std::stable_sort(references.begin(), references.end(),
                         [](const CREPageItem* a, const CREPageItem* b) { return a->blockOrder < b->blockOrder; });
        for (int i = 0; i < references.size(); ++i)
            references.at(i)->blockOrder = i;
        const int count = references.size();
        rows << choiceRow(t("Order") + QStringLiteral(" #"), numbers(count), item->blockOrder)
             << choiceRow(t("Frame"), frameStyles, item->frameStyle) << new CPWItem(t("Frame Color"), item->frameColor);
        break;
    }
    case CREPageItem::KIND_STRIP:
        rows << alignmentRow(t("Alignement"), item->alignment)
             << choiceRow(t("Image") + QStringLiteral(" #"),
                          {t("All"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                          item->stripImageNumber);
        break;
    case CREPageItem::KIND_BARCODE: {
        QStringList choices{t("some text")};
        for (const QString& id : qAsConst(barcodeFields))
            choices << fieldTitle(id);
        QStringList types;
        for (const char* name : barcodeTypeNames)
            types << t(name);
        rows << choiceRow(t("Field"), choices, barcodeFields.lastIndexOf(item->fieldId) + 1)
             << choiceRow(t("Bar code"), types, item->barcodeType) << new CPWItem(t("Text"), item->text)
             << new CPWItem(t("Color"), item->color) << alignmentRow(t("Alignement"), item->alignment);
        break;
    }
    default: {
        rows << new CPWItem(t("Color"), item->color) << new CPWItem(t("Font"), item->font)
             << alignmentRow(t("Alignement"), item->alignment) << choiceRow(t("Frame"), frameStyles, item->frameStyle)
             << new CPWItem(t("Frame Color"), item->frameColor);
        if (item->fixedText)
            break;
        QStringList titles;
        for (const QString& id : qAsConst(valueFields))
            titles << fieldTitle(id);
        // Variables lie beyond the titles: the grid shows the first title, and the row keeps the
        // value so that editing another row leaves the variable bound.
        const int n = valueFields.size();
        int shown = valueFields.lastIndexOf(item->fieldId);
        if (shown < 0) {
            if (item->fieldId.startsWith(QLatin1String("#pagenumber")))
                shown = n + 1;
            else if (item->fieldId.startsWith(QLatin1String("#date")))
                shown = n + 2;
            else if (item->fieldId.startsWith(QLatin1String("#dbname")))
                shown = n + 3;
            else
                shown = 0;
        }
        rows << choiceRow(t("Field"), titles, shown);
        break;
    }
    }
    return rows;
}

void CReportCreator::OnPageSelectionChanged()
{
    // A value still being typed belongs to the item its rows were made for.
    propertiesGrid->commitEdit();
    QList<CREPageItem*> selected;
    if (canvas->currentPage)
        canvas->currentPage->getSelected(selected, false);
    propertiesItem = selected.size() == 1 ? selected.first()->child : nullptr;
    const QVector<CPWItem*> rows = propertiesItem ? propertyRows(propertiesItem) : QVector<CPWItem*>();
    if (rows.isEmpty()) {
        propertiesItem = nullptr;
        propertiesGrid->clear();
    } else {
        propertiesGrid->setList(rows);
    }
    updateStates();
}

void CReportCreator::moveBlockOrder(CREPageItem* item, int place)
{
    const int old = item->blockOrder;
    int count = 0;
    for (CREPageItem* reference : pageBlockReferences(canvas->currentPage)) {
        if (reference->blockOrder > old)
            --reference->blockOrder;
        if (reference->blockOrder >= place)
            ++reference->blockOrder;
        ++count;
    }
    item->blockOrder = qMin(place, count - 1);
}

void CReportCreator::writeProperties(CREPageItem* item, const QVector<CPWItem*>& rows)
{
    const int count = rows.size();
    if (isOwnTextLabel(item)) {
        if (count < ownTextRows)
            return;
        item->text = rows[0]->text;
        item->color = rows[1]->color;
        item->font = rows[2]->font;
        item->frameStyle = rows[3]->index;
        item->frameColor = rows[4]->color;
        return;
    }
    switch (item->type) {
    case CREPageItem::KIND_PICTURE:
        break;
    case CREPageItem::KIND_RECORD_IMAGE:
        if (count != recordImageRows)
            return;
        item->imageNumber = rows[0]->index;
        item->alignment = rows[1]->alignment;
        item->fitMode = rows[2]->index;
        break;
    case CREPageItem::KIND_BLOCK:
        if (count != blockRows)
            return;
        moveBlockOrder(item, rows[0]->index);
        item->frameStyle = rows[1]->index;
        item->frameColor = rows[2]->color;
        break;
    case CREPageItem::KIND_STRIP:
        if (count != stripRows)
            return;
        item->alignment = rows[0]->alignment;
        item->stripImageNumber = rows[1]->index;
        break;
    case CREPageItem::KIND_BARCODE: {
        if (count != barcodeRows)
            return;
        // Entry 0, and anything below it, means the barcode encodes its own text.
        const int field = rows[0]->index;
        if (field < 1)
            item->fieldId.clear();
        else if (field - 1 < barcodeFields.size())
            item->fieldId = barcodeFields.at(field - 1);
        item->barcodeType = rows[1]->index;
        item->text = rows[2]->text;
        item->color = rows[3]->color;
        item->alignment = rows[4]->alignment;
        break;
    }
    default:
        if (count < commonRows)
            return;
        item->color = rows[0]->color;
        item->font = rows[1]->font;
        item->alignment = rows[2]->alignment;
        item->frameStyle = rows[3]->index;
        item->frameColor = rows[4]->color;
        break;
    }
}

void CReportCreator::OnPropertyChanged()
{
    // The rows are written into the item they show, which may no longer be selected (a value
    // committed as the selection moves on), and never into one deleted since.
    CREPageItem* item = propertiesItem;
    if (!item || !documentHolds(item))
        return;
    const QVector<CPWItem*>& rows = propertiesGrid->rows();
    const bool common = !isOwnTextLabel(item) && item->type != CREPageItem::KIND_PICTURE
                        && item->type != CREPageItem::KIND_RECORD_IMAGE && item->type != CREPageItem::KIND_BLOCK
                        && item->type != CREPageItem::KIND_STRIP && item->type != CREPageItem::KIND_BARCODE;
    writeProperties(item, rows);

    bool changed = false;
    if (common && rows.size() > fieldRow)
        itemConverter(item, propertiesGrid, fieldRow, &changed);
    // This runs inside the signal of the row's own drop-down: rebuilding now would destroy the
    // editor that is emitting. The rows follow once control is back in the event loop.
    if (changed)
        QTimer::singleShot(0, this, &CReportCreator::OnPageSelectionChanged);
    canvas->viewport()->update();
}

void CReportCreator::itemConverter(CREPageItem* item, CPropertiesWidget* grid, int row, bool* changed)
{
    if (!item || !grid || row < 0 || row >= grid->rows().size())
        return;
    const int v = grid->rows().at(row)->index;
    const int n = valueFields.size();
    const QString before = item->fieldId;
    auto variable = [&](const char* id, bool fixedText, const QString& text) {
        item->fieldId = QString::fromLatin1(id);
        item->type = CREPageItem::KIND_LABEL;
        item->alignment = 0;
        item->fixedText = fixedText;
        item->ownText = !fixedText;
        if (fixedText)
            item->text = text;
    };
    if (v >= 0 && v < n) {
        item->fieldId = valueFields.at(v);
        item->text = fieldTitle(item->fieldId);
        item->fixedText = false;
        item->ownText = false;
    } else if (v == n) {
        variable("#text", false, QString());
    } else if (v == n + 1) {
        variable("#pagenumber", true, translator->t(QStringLiteral("PAGE ")) + QLatin1Char('#'));
    } else if (v == n + 2) {
        variable("#date", true, translator->t(QStringLiteral("DATE")));
    } else if (v == n + 3) {
        variable("#dbname", true, translator->t(QStringLiteral("DB NAME")));
    }
    if (changed && item->fieldId != before)
        *changed = true;
}
