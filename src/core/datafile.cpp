#include "datafile.h"

#include "appsettings.h"
#include "columncache.h"
#include "storage.h"

#include <QTimer>

#include <algorithm>
#include <thread>

namespace {

// Below this many items freeing them here is quicker than starting a thread.
constexpr int freeOnThreadFrom = 20000;

// Freeing a large collection's items one value at a time takes seconds that nobody needs to wait
// for: the window goes on (another collection loads, the program ends) while a thread of its own
// frees them. The thread owns what it frees; the values it drops share no text it does not own a
// reference to.
void freeItems(QVector<CDataFile::slinedata*> items, const QVector<CDataFile::sdtype>& fields)
{
    if (CDataFile::programEnding)
        return;
    QVector<CDataFile::EntryTypes> types;
    types.reserve(fields.size());
    for (const CDataFile::sdtype& field : fields)
        types.append(CDataFile::EntryTypes(field.type));
    auto drop = [](const QVector<CDataFile::slinedata*>& doomed, const QVector<CDataFile::EntryTypes>& typeOf) {
        for (CDataFile::slinedata* item : doomed) {
            for (int i = 0; i < item->values.size() && i < typeOf.size(); ++i)
                CDataFile::deleteField(item->values[i], typeOf[i]);
            delete item;
        }
    };
    if (items.size() < freeOnThreadFrom) {
        drop(items, types);
        return;
    }
    std::thread(drop, std::move(items), std::move(types)).detach();
}

} // namespace

bool CDataFile::programEnding = false;

CDataFile::CDataFile(CStorage* storage, CAppSettings* settings, bool previewOnly)
    : previewOnly(previewOnly)
{
    // A preview instance reads one file head and is thrown away: it must never reach into the
    // store or the settings of the open collection.
    if (previewOnly)
        return;

    this->storage = storage;
    this->settings = settings;
    doc.templateItem = new slinedata;
    local.folder = CAppSettings::getDefaultDocFolder(QString());
    fileName = QString();
    docFolder = QString();
    local.modified.clear();
    clearDoc();
    oldVersion = false;
}

CDataFile::~CDataFile()
{
    // The cache goes first: a column still being built reads the items.
    cache.reset();
    const int fieldCount = doc.fields.size();
    freeItems(std::move(doc.items), doc.fields);
    doc.items.clear();
    if (doc.templateItem) {
        for (int i = 0; i < doc.templateItem->values.size() && i < fieldCount; ++i)
            deleteField(doc.templateItem->values[i], EntryTypes(doc.fields[i].type));
        delete doc.templateItem;
        doc.templateItem = nullptr;
    }
}

void CDataFile::clearDoc()
{
    if (beforeItemsFreed)
        beforeItemsFreed();
    // First: a column still being built reads the items.
    if (cache)
        cache->invalidate();
    editsSinceLoad = 0;
    doc.filters.clear();

    freeItems(std::move(doc.items), doc.fields);
    if (doc.templateItem)
        freeDataLine(doc.templateItem);

    doc.items.clear();
    doc.fields.clear();
    doc.forms.clear();
    doc.persons.clear();

    doc.nextItemNumber = 0;
    doc.passwordFlag = 0;
    doc.password.clear();
    doc.rowHeight = 0;
    doc.reservedText.clear();
    doc.format.currencySymbol.clear();
    doc.format.numberFormat = 0;
    doc.format.currencyPosition = 0;
    doc.sortState = 0;
    doc.categoryField = 0;
    doc.tagFilterOn = false;
    abortedFormulas.clear();
    formulaItemCount = 0;
    placedOwnFormulas.clear();

    if (storage)
        storage->Clear();

    docFolder.clear();
    fileName.clear();
    local.modified.clear();
    local.filterMode = 0;
    local.previousFilterMode = 0;

    doc.diagramSets.clear();
    doc.cardViewSettings.clear();
    doc.cardDesigns.clear();
    doc.options.clear();
    doc.layoutStrings.clear();
    doc.currentLayout = 0;
    doc.imagesPerItem = 1;
}

bool CDataFile::isDocEmpty()
{
    return fileName.isEmpty() || docFolder.isEmpty() || !doc.templateItem || doc.templateItem->values.isEmpty();
}

bool CDataFile::isNewDoc()
{
    return doc.items.isEmpty();
}

bool CDataFile::isOldVersionBD()
{
    return oldVersion;
}

CColumnCache* CDataFile::columnCache()
{
    if (!cache)
        cache.reset(new CColumnCache(this));
    return cache.get();
}

// The caches are told first: that waits for any column being built beside the window, which
// reads the items, before the formulas write into them (and drop the columns of their fields).
void CDataFile::itemsChanged()
{
    ++editsSinceLoad;
    if (cache)
        cache->itemsChanged();
    recalcFormulasFrom(0);
}

void CDataFile::itemsChanged(const QVector<int>& positions)
{
    QVector<int> changed;
    changed.reserve(positions.size());
    for (int position : positions) {
        if (position >= 0 && position < doc.items.size())
            changed.append(position);
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    ++editsSinceLoad;
    if (cache) {
        // Each item placed again moves the rank orders; many at once start the columns again.
        if (changed.size() <= 8)
            cache->itemsChanged(changed);
        else
            cache->itemsChanged();
    }
    recalcFewFormulas([&] {
        for (int position : qAsConst(changed))
            calcFormula(doc.items[position], position);
    });
}

void CDataFile::itemTextsChanged()
{
    ++editsSinceLoad;
    if (cache)
        cache->itemsChanged();
}

void CDataFile::itemsAppended()
{
    ++editsSinceLoad;
    if (cache)
        cache->itemsAppended();
    const int known = qMin(formulaItemCount, doc.items.size());
    recalcFewFormulas([&] {
        // The items before the new ones first, in item order: the count they may read has changed.
        if (known != doc.items.size())
            recalcPlacedFormulas(known, known, true);
        recalcFormulasFrom(known);
    });
}

void CDataFile::itemChanged(int position)
{
    ++editsSinceLoad;
    if (cache)
        cache->itemChanged(position);
    if (position >= 0 && position < doc.items.size())
        recalcFewFormulas([&] { calcFormula(doc.items[position], position); });
}

void CDataFile::itemsRemoved(const QVector<int>& positions)
{
    ++editsSinceLoad;
    if (cache)
        cache->itemsRemoved(positions);
    // Every item after the first one removed has a new index, which formulas read as item_id.
    if (!positions.isEmpty())
        recalcFewFormulas([&] { recalcPlacedFormulas(doc.items.size(), positions.first(), true); });
    formulaItemCount = doc.items.size();
}
