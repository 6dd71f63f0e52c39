#include "datafile.h"

#include "columncache.h"

#include "storage.h"

#include <QSet>

void* CDataFile::newField(EntryTypes type)
{
    switch (type) {
    case ET_NUMBER:
        return new double(0);
    case ET_INTEGER:
        return new int(0);
    case ET_DATE:
        return new int(2000 * 65536 + 1 * 256 + 1);
    case ET_STRING:
    case ET_TEXT:
    case ET_CATEGORY:
    case ET_FIXEDCATEGORY:
        return new QString(QLatin1String(""));
    case ET_IMAGELIST:
        return new SDTImageList;
    case ET_TAGS:
        return new SDTCategorySet;
    case ET_RATING:
        return new int(1);
    case ET_ICON:
        return new SDTIcon;
    case ET_NONE12:
        return new int(-1);
    case ET_AUTHORS:
        return new SDTStringList;
    case ET_FORMULA:
        return new SDTFormula;
    case ET_LOCATION:
        return new SDTLocation;
    case ET_TIME:
        return new int(0);
    case ET_NONE5:
        break;
    }
    return nullptr;
}

void CDataFile::deleteField(void* value, EntryTypes type)
{
    if (!value)
        return;
    switch (type) {
    case ET_NUMBER:
        delete static_cast<double*>(value);
        break;
    case ET_INTEGER:
    case ET_DATE:
    case ET_RATING:
    case ET_NONE12:
    case ET_TIME:
        delete static_cast<int*>(value);
        break;
    case ET_STRING:
    case ET_TEXT:
    case ET_CATEGORY:
    case ET_FIXEDCATEGORY:
        delete static_cast<QString*>(value);
        break;
    case ET_IMAGELIST:
        delete static_cast<SDTImageList*>(value);
        break;
    case ET_TAGS:
        delete static_cast<SDTCategorySet*>(value);
        break;
    case ET_ICON:
        delete static_cast<SDTIcon*>(value);
        break;
    case ET_AUTHORS:
        delete static_cast<SDTStringList*>(value);
        break;
    case ET_FORMULA:
        delete static_cast<SDTFormula*>(value);
        break;
    case ET_LOCATION:
        delete static_cast<SDTLocation*>(value);
        break;
    case ET_NONE5:
        break;
    }
}

void CDataFile::construcDataLine(slinedata* item)
{
    constructValues(item, doc.nextItemNumber++);
}

void CDataFile::constructValues(slinedata* item, int number) const
{
    item->values.reserve(item->values.size() + doc.fields.size());
    for (const sdtype& field : qAsConst(doc.fields))
        item->values.append(newField(EntryTypes(field.type)));
    item->number = number;
    item->staticId = 0;
    item->lastChange = QDateTime::currentDateTimeUtc();
}

void CDataFile::copyDataLine(slinedata* from, slinedata* to)
{
    const int count = qMin(doc.fields.size(), qMin(from->values.size(), to->values.size()));
    for (int i = 0; i < count; ++i) {
        void* src = from->values[i];
        void* dst = to->values[i];
        // A mass edit may leave slots empty; there is nothing to copy from or into them.
        if (!src || !dst)
            continue;
        switch (doc.fields[i].type) {
        case ET_NUMBER:
            *static_cast<double*>(dst) = *static_cast<double*>(src);
            break;
        case ET_INTEGER:
        case ET_DATE:
        case ET_RATING:
        case ET_NONE12:
        case ET_TIME:
            *static_cast<int*>(dst) = *static_cast<int*>(src);
            break;
        case ET_STRING:
        case ET_TEXT:
        case ET_CATEGORY:
        case ET_FIXEDCATEGORY:
            *static_cast<QString*>(dst) = *static_cast<QString*>(src);
            break;
        case ET_TAGS:
            *static_cast<SDTCategorySet*>(dst) = *static_cast<SDTCategorySet*>(src);
            break;
        case ET_AUTHORS:
            *static_cast<SDTStringList*>(dst) = *static_cast<SDTStringList*>(src);
            break;
        case ET_FORMULA:
            *static_cast<SDTFormula*>(dst) = *static_cast<SDTFormula*>(src);
            break;
        case ET_LOCATION:
            *static_cast<SDTLocation*>(dst) = *static_cast<SDTLocation*>(src);
            break;
        case ET_ICON: {
            const SDTIcon* s = static_cast<SDTIcon*>(src);
            SDTIcon* d = static_cast<SDTIcon*>(dst);
            d->iconId = s->iconId;
            d->stamp = s->stamp;
            d->icons = s->icons;
            break;
        }
        case ET_IMAGELIST: {
            const SDTImageList* s = static_cast<SDTImageList*>(src);
            SDTImageList* d = static_cast<SDTImageList*>(dst);
            d->images = s->images;
            if (!storage)
                break;
            // Copy and source must never share a picture file: deleting one would break the other.
            for (int j = 0; j < d->images.size(); ++j)
                d->images[j].id = storage->copyImage(s->images[j].id).id;
            break;
        }
        default:
            break;
        }
    }
}

void CDataFile::freeDataLine(slinedata* item)
{
    const int count = qMin(item->values.size(), doc.fields.size());
    for (int i = 0; i < count; ++i)
        deleteField(item->values[i], EntryTypes(doc.fields[i].type));
    item->values.clear();
}

int CDataFile::getIndex(int number)
{
    // Items are numbered as they are made and new ones go to the end, so the numbers normally
    // rise along the list: a binary search finds an item at once. Numbers are unique, so a hit
    // is the answer; anything else is looked for the slow way.
    int lo = 0;
    int hi = doc.items.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int at = doc.items[mid]->number;
        if (at == number)
            return mid;
        if (at < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int i = 0; i < doc.items.size(); ++i) {
        if (doc.items[i]->number == number)
            return i;
    }
    return -1;
}

int CDataFile::indexByFieldID(QString id)
{
    return indexByFieldID(&doc.fields, id);
}

int CDataFile::indexByFieldID(QVector<sdtype>* fields, QString id)
{
    if (!fields)
        return -1;
    for (int i = 0; i < fields->size(); ++i) {
        if (fields->at(i).fieldID == id)
            return i;
    }
    return -1;
}

int CDataFile::indexByFieldType(EntryTypes type)
{
    for (int i = 0; i < doc.fields.size(); ++i) {
        if (doc.fields[i].type == type)
            return i;
    }
    return -1;
}

QString CDataFile::dtypeName(EntryTypes type)
{
    switch (type) {
    case ET_NUMBER:
        return QStringLiteral("Number");
    case ET_INTEGER:
        return QStringLiteral("Integer");
    case ET_DATE:
        return QStringLiteral("Date");
    case ET_STRING:
        return QStringLiteral("String");
    case ET_TEXT:
        return QStringLiteral("Text");
    case ET_IMAGELIST:
        return QStringLiteral("Image List");
    case ET_CATEGORY:
        return QStringLiteral("Category");
    case ET_FIXEDCATEGORY:
        return QStringLiteral("Fixed Category");
    case ET_TAGS:
        return QStringLiteral("Tags");
    case ET_RATING:
        return QStringLiteral("Rating");
    case ET_ICON:
        return QStringLiteral("Icon");
    case ET_AUTHORS:
        return QStringLiteral("Authors");
    case ET_FORMULA:
        return QStringLiteral("Formula");
    case ET_LOCATION:
        return QStringLiteral("Location");
    case ET_TIME:
        return QStringLiteral("Time");
    default:
        break;
    }
    return QStringLiteral("-");
}

void CDataFile::genLocalData()
{
    local.currentItem = -1;
    local.columns.clear();
    local.smallPicture = QImage();
    if (isDocEmpty())
        return;

    if (!doc.picture.isNull())
        local.smallPicture = doc.picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int i = 0; i < doc.fields.size(); ++i) {
        const sdtype& field = doc.fields[i];
        if (field.gridColumn != 1 && field.type != ET_ICON)
            continue;
        snames column;
        column.title = field.title;
        column.fieldID = field.fieldID;
        column.reservedText1 = field.reservedText1;
        column.values = field.values;
        column.fieldIndex = i;
        column.gridPos = field.gridPos;
        column.gridWidth = field.gridWidth;
        column.type = field.type;
        column.gridColumn = field.gridColumn;
        local.columns.append(column);
    }
}

bool CDataFile::snamessortbylp(const snames& a, const snames& b)
{
    if (a.gridPos != 0 && b.gridPos != 0)
        return a.gridPos < b.gridPos;
    if (a.gridPos != 0)
        return true;
    if (b.gridPos != 0)
        return false;
    return a.title < b.title;
}

qint64 CDataFile::OnGenerateStaticID(int m)
{
    if (m <= 0)
        m = 2;
    const qint64 t = QDateTime::currentMSecsSinceEpoch();
    // Ids come from the toolkit's own generator, which the program never seeds.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const quint32 a = quint32(qrand());
    const quint32 b = quint32(qrand());
    const quint32 c = quint32(qrand());
    QT_WARNING_POP
    // The product wraps in 32 bits by design; unsigned arithmetic makes that wrap well defined.
    const quint32 p = a * quint32(m) * b * c;
    return t + qint64(qint32(p));
}

void CDataFile::OnChectDBToUStaticID()
{
    // The ids are read from the column cache's copy, one array, rather than from every item: after
    // adding one item to a large collection the items' scattered memory was most of the work.
    QVector<qint64>& known = columnCache()->staticIds();
    const auto assign = [&](int position, qint64 id) {
        doc.items[position]->staticId = id;
        known[position] = id;
    };
    // The common case after adding or copying an item is one item without an id: one pass finds
    // it and tells whether the first candidate is free, without a set of every id.
    qint64 candidate = OnGenerateStaticID(2);
    int missing = 0;
    int last = -1;
    bool taken = false;
    const qint64* id = known.constData();
    for (int i = 0; i < known.size(); ++i) {
        if (id[i] == 0) {
            ++missing;
            last = i;
        }
        taken = taken || id[i] == candidate;
    }
    if (missing == 0)
        return;
    if (missing == 1 && !taken) {
        assign(last, candidate);
        // The next draw finds no item without an id and ends the recipe.
        OnGenerateStaticID(2);
        return;
    }

    // Same draws and the same assignments as retrying "last item without an id" from scratch each
    // time, but with a cursor that only moves backwards, so a large collection without ids is
    // numbered in linear time. A draw is refused only when it repeats an id, which hardly ever
    // happens: the draws every missing id takes when none is refused, and the one after that ends
    // the recipe, are made first and looked for among the ids in one pass; only when one is found
    // does a set of every id decide, going through the same draws.
    QVector<qint64> draws;
    draws.reserve(missing + 1);
    draws.append(candidate);
    while (draws.size() <= missing)
        draws.append(OnGenerateStaticID(2));
    QSet<qint64> drawn;
    drawn.reserve(draws.size());
    bool clash = false;
    for (int d = 0; d < missing && !clash; ++d) {
        clash = draws.at(d) == 0 || drawn.contains(draws.at(d));
        drawn.insert(draws.at(d));
    }
    for (int i = 0; i < known.size() && !clash; ++i)
        clash = id[i] != 0 && drawn.contains(id[i]);
    if (!clash) {
        int d = 0;
        for (int cursor = known.size() - 1; cursor >= 0; --cursor) {
            if (known[cursor] == 0)
                assign(cursor, draws.at(d++));
        }
        return;
    }

    QSet<qint64> ids;
    ids.reserve(known.size());
    for (qint64 value : qAsConst(known))
        ids.insert(value);
    int next = 0;
    int cursor = known.size() - 1;
    for (;;) {
        candidate = next < draws.size() ? draws.at(next) : OnGenerateStaticID(2);
        ++next;
        while (cursor >= 0 && known[cursor] != 0)
            --cursor;
        if (cursor < 0)
            return;
        if (!ids.contains(candidate)) {
            assign(cursor, candidate);
            ids.insert(candidate);
        }
    }
}

void CDataFile::calcFormula(slinedata* item, int itemIndex)
{
    for (int i = 0; i < doc.fields.size(); ++i) {
        if (doc.fields[i].type == ET_FORMULA)
            calcFormula(item, i, itemIndex);
    }
}
