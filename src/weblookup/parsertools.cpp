#include "parsertools.h"

#include "appsettings.h"
#include "parserfile.h"
#include "parsersettings.h"
#include "storage.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <limits>

CParserTools::CParserTools(QWidget* parent)
    : QWidget(parent)
{
}

CParserTools::~CParserTools() = default;

scriptStruct CParserTools::loadParsers(CAppSettings* settings)
{
    if (!settings)
        return scriptStruct();
    return ParserFile::readFolder(settings->dataFolder + QStringLiteral("/VarnelZR/"), QString());
}

QString CParserTools::getRecName()
{
    return QString();
}

void CParserTools::getFields(QString keyList)
{
    if (!file)
        return;
    // Read unshown; its destruction at the end of this call stores the merged mapping.
    CParserSettings mapping(file, keyList, nullptr, false);

    newItem = makeDefaultItem();
    picturesPlaced = false;

    const QVector<CDataFile::sdtype>& fields = file->doc.fields;
    for (int f = 0; f < fields.size() && f < newItem->values.size(); ++f) {
        for (const dataType& row : qAsConst(mapping.dataList)) {
            // A row set to "None" places nothing, also not into a field that has no text id.
            if (row.idName.isEmpty() || fields.at(f).fieldID != row.idName)
                continue;
            if (fields.at(f).type == CDataFile::ET_IMAGELIST) {
                placeImages(f);
                picturesPlaced = true;
            } else {
                placeValue(f, parsedValues.value(row.name));
            }
        }
    }

    parsedImages.clear();
    parsedValues.clear();
}

CDataFile::slinedata* CParserTools::makeDefaultItem() const
{
    auto* item = new CDataFile::slinedata;
    file->construcDataLine(item);
    if (file->doc.templateItem)
        file->copyDataLine(file->doc.templateItem, item);
    return item;
}

void CParserTools::placeValue(int field, const QString& value)
{
    void* slot = newItem->values[field];
    if (value.isEmpty() || !slot)
        return;
    static const QRegularExpression notNumeric(QStringLiteral("[^0-9,.]"));
    switch (file->doc.fields.at(field).type) {
    case CDataFile::ET_NUMBER:
        *static_cast<double*>(slot) = QString(value).remove(notNumeric).toDouble();
        break;
    case CDataFile::ET_INTEGER:
        *static_cast<int*>(slot) = QString(value).remove(notNumeric).toInt(nullptr, 10);
        break;
    case CDataFile::ET_DATE: {
        // A bare year stands for its first day.
        const QString text = value.size() == 4 ? value + QStringLiteral("-01-01") : value;
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        *static_cast<int*>(slot) = date.isValid() ? date.day() + date.month() * 256 + date.year() * 65536 : -1;
        break;
    }
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
        *static_cast<QString*>(slot) = value;
        break;
    case CDataFile::ET_RATING: {
        // Truncated toward zero; a text such as "1e99" or "nan" must not reach an int conversion.
        const double number = value.toDouble();
        int rating = 0;
        if (std::isfinite(number))
            rating = int(qBound(double(std::numeric_limits<int>::min()), std::trunc(number),
                                double(std::numeric_limits<int>::max())));
        *static_cast<int*>(slot) = rating;
        break;
    }
    case CDataFile::ET_AUTHORS:
        static_cast<CDataFile::SDTStringList*>(slot)->values = value.split(QStringLiteral(", "));
        break;
    default:
        // Fixed categories, tags, icons, formulas, locations and times take no parsed text.
        break;
    }
}

void CParserTools::placeImages(int field)
{
    auto* list = static_cast<CDataFile::SDTImageList*>(newItem->values[field]);
    if (!list)
        return;
    list->images.clear();
    if (!file->storage)
        return;
    for (QImage image : qAsConst(parsedImages)) {
        const idNameImg stored = file->storage->addImage(&image, QString());
        // A picture the store could not write must not leave a reference to a missing file.
        if (stored.id >= 0)
            list->images.append(stored);
    }
}
