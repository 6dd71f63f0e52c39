#include "csvtransfer.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cprogressdialog.h"
#include "csvtransferdlg.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QTextCodec>

#include <cmath>
#include <limits>
#include <memory>

namespace CsvTransfer {

namespace {

// Line length the delimiter detection looks at, as QFile::readLine's buffer size.
constexpr qint64 firstLineBuffer = 16376;

// A change stamp that tells the image store to renew an item's thumbnails.
qint64 newStamp()
{
    return QDateTime::currentMSecsSinceEpoch() + (qint64(QRandomGenerator::global()->bounded(0x7fffffff)) << 24);
}

const QLocale& plainNumbers()
{
    // Digits, sign, point and exponent only: "1,234.5" must not pass as a number here.
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    return locale;
}

// A number as the whole cell, when it reads as one.
bool plainDouble(const QString& text, double* value)
{
    bool ok = false;
    const double v = plainNumbers().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Digits kept, "." and "," made points, everything else dropped: what is left of "1 000" or
// "1,5" or "$12".
QString digitsOnly(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            kept += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            kept += QLatin1Char('.');
    }
    return kept;
}

double toNumber(const QString& text)
{
    double value = 0;
    if (plainDouble(text, &value))
        return value;
    bool ok = false;
    value = QLocale::c().toDouble(digitsOnly(text), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

int toInteger(const QString& text)
{
    bool ok = false;
    const int value = plainNumbers().toInt(text, &ok);
    if (ok)
        return value;
    const int filtered = QLocale::c().toInt(digitsOnly(text), &ok);
    return ok ? filtered : 0;
}

// A date part read as a decimal number within what its bits in the packed date can hold;
// anything else counts as an unset part, so a wild year cannot spill into the other parts.
int datePart(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= low && value <= high ? value : 0;
}

void convertDate(const QString& text, const QString& pattern, int* packed)
{
    // What the export writes for no date.
    if (text.isEmpty()) {
        *packed = CDataFile::noDate;
        return;
    }
    const QStringList parts = text.split(QLatin1Char('/'));
    const QStringList order = pattern.toUpper().split(QLatin1Char('/'));
    if (parts.size() != 3 || order.size() != 3)
        return;
    int year = 0;
    int month = 0;
    int day = 0;
    for (int i = 0; i < 3; ++i) {
        if (order[i] == QLatin1String("YYYY"))
            year = datePart(parts[i], -32768, 32767);
        else if (order[i] == QLatin1String("MM"))
            month = datePart(parts[i], 0, 255);
        else if (order[i] == QLatin1String("DD"))
            day = datePart(parts[i], 0, 255);
    }
    // The year is signed in the top half: -0001/255/255 packs to -1, the empty date.
    *packed = int(quint32(day) + quint32(month) * 256u + quint32(year) * 65536u);
}

void convertLocation(const QString& text, CDataFile::SDTLocation* location)
{
    // The export writes "latitude; longitude"; both numbers are taken with their signs.
    const QStringList written = text.split(QStringLiteral("; "));
    double latitude = 0;
    double longitude = 0;
    if (written.size() == 2 && plainDouble(written[0], &latitude) && plainDouble(written[1], &longitude)) {
        location->latitude = latitude;
        location->longitude = longitude;
        return;
    }
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        kept += (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.') ? c : QChar(QLatin1Char(' '));
    const QStringList parts = kept.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return;
    location->latitude = QLocale::c().toDouble(parts[0]);
    location->longitude = QLocale::c().toDouble(parts[1]);
}

// "HH:mm", two digits each. QTime::fromString would read the same, but it consults the local
// time zone on every call, which costs more than the rest of a row's conversions together.
bool readTime(const QString& text, int* hour, int* minute)
{
    if (text.size() != 5 || text.at(2) != QLatin1Char(':'))
        return false;
    int digits[4];
    const int at[4] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        const ushort c = text.at(at[i]).unicode();
        if (c < '0' || c > '9')
            return false;
        digits[i] = c - '0';
    }
    *hour = digits[0] * 10 + digits[1];
    *minute = digits[2] * 10 + digits[3];
    return *hour < 24 && *minute < 60;
}

bool isPictureName(const QString& name)
{
    static const char* const endings[] = {"bmp", "gif", "png", "jpg", "jpeg"};
    for (const char* ending : endings) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void addPictures(const ImportTarget& target, CDataFile::slinedata* item, CDataFile::SDTImageList* list,
                 const QString& text, const QString& folder)
{
    CDataFile* collection = target.collection;
    CStorage* storage = collection->storage;
    CTranslate* translator = target.settings->translator;
    const QStringList parts = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString part : parts) {
        if (list->images.size() >= maxImportImages)
            break;
        part.remove(QLatin1Char('\r'));
        if (!isPictureName(part))
            continue;
        const QString path = QFileInfo(part).isRelative() ? folder + part : part;
        const QFileInfo info(path);
        // Only regular files are read: a pipe or a device would never end, a folder is no picture.
        // A missing file goes on to the loader, which reports it.
        if (info.exists() && !info.isFile())
            continue;

        const QString label = translator->t(QStringLiteral("File load..."));
        const int size = int(qBound<qint64>(1, info.size(), std::numeric_limits<int>::max()));
        std::unique_ptr<CProgressDialog> progress(
            new CProgressDialog(label, translator->t(QStringLiteral("Cancel")), 0, size, target.parent));
        progress->hideCancelButton();
        progress->setWindowModality(Qt::WindowModal);
        progress->setFixedSize(250, 110);
        progress->setStyleSheet(target.settings->style->sheetProgress);
        progress->setValue(size);
        progress->show();
        const idNameImg image = storage ? storage->addImage(path) : idNameImg();
        if (image.id < 0) {
            // A picture that read well but found no room in the collection's folder is not the
            // source file's fault.
            const bool folderRefused = storage && !storage->storeFailure.isEmpty();
            progress.reset();
            CInfoDlgWin::showInfoMessageBox(
                folderRefused ? translator->t(QStringLiteral("Error")) : QCoreApplication::applicationName(),
                folderRefused ? storage->storeFailureMessage(translator)
                              : CStorage::failureMessage(translator, path,
                                                         storage ? storage->readFailure : PictureFailure()),
                target.settings, target.parent);
        } else {
            list->images.append(image);
        }
    }

    if (list->images.isEmpty() || collection->doc.fields.size() < 2 || item->values.size() < 2
        || collection->doc.fields[1].type != CDataFile::ET_ICON || !item->values[1])
        return;
    auto* icon = static_cast<CDataFile::SDTIcon*>(item->values[1]);
    icon->iconId = list->images.first().id;
    icon->stamp = newStamp();
}

} // namespace

QChar detectDelimiter(const QByteArray& firstLine)
{
    int tabs = 0;
    int commas = 0;
    int semicolons = 0;
    for (char byte : firstLine) {
        if (byte == '\t')
            ++tabs;
        else if (byte == ',')
            ++commas;
        else if (byte == ';')
            ++semicolons;
    }
    QChar delimiter = QLatin1Char(',');
    if (semicolons >= commas && semicolons >= tabs)
        delimiter = QLatin1Char(';');
    if (tabs >= commas && tabs >= semicolons)
        delimiter = QLatin1Char('\t');
    return delimiter;
}

QString decode(const QByteArray& bytes, const QString& codecName)
{
    QTextCodec* chosen = QTextCodec::codecForName(codecName.toLatin1());
    if (!chosen)
        chosen = QTextCodec::codecForName("UTF-8");
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, chosen);
    QString text = codec->toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

void parseText(const QString& text, QChar delimiter,
               const std::function<void(const QStringList& cells, int record)>& onRecord)
{
    // Every character that is not a cell boundary belongs to the cell, so a cell is always one
    // run of the text and is taken as a whole when it ends.
    const QChar* chars = text.constData();
    const int length = text.size();
    const QChar quote(QLatin1Char('"'));
    QStringList record;
    int cellStart = 0;
    bool inQuotes = false;
    bool lineEnd = false;
    int recordNumber = 0;
    for (int i = 0; i < length; ++i) {
        const QChar c = chars[i];
        if (c == quote) {
            inQuotes = !inQuotes;
            lineEnd = false;
        } else if (c == delimiter) {
            if (!inQuotes) {
                record.append(text.mid(cellStart, i - cellStart));
                cellStart = i + 1;
            }
            lineEnd = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (inQuotes)
                continue;
            if (!lineEnd) {
                record.append(text.mid(cellStart, i - cellStart));
                onRecord(record, recordNumber);
                record.clear();
                ++recordNumber;
                lineEnd = true;
            }
            cellStart = i + 1;
        } else {
            lineEnd = false;
        }
    }
    if (!lineEnd) {
        record.append(text.mid(cellStart));
        if (recordNumber >= 2)
            onRecord(record, recordNumber);
    }
}

QString cleanCell(const QString& raw)
{
    const QChar quote(QLatin1Char('"'));
    if (!raw.contains(quote))
        return raw;
    const int length = raw.size();
    // The usual exported cell: quoted, no quote inside.
    if (length >= 2 && raw.at(0) == quote && raw.indexOf(quote, 1) == length - 1)
        return raw.mid(1, length - 2);
    QString cell;
    cell.reserve(length);
    if (raw.at(0) == quote) {
        // Quoted: "" inside the quotes is one quote; a quote alone opens or closes the quoting.
        bool inQuotes = false;
        for (int i = 0; i < length; ++i) {
            const QChar c = raw.at(i);
            if (c != quote) {
                cell += c;
            } else if (inQuotes && i + 1 < length && raw.at(i + 1) == quote) {
                cell += quote;
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        }
        return cell;
    }
    for (int i = 0; i < length; ++i) {
        const QChar c = raw.at(i);
        if (c != quote) {
            cell += c;
        } else if (i + 1 < length && raw.at(i + 1) == quote) {
            cell += quote;
            ++i;
        }
    }
    return cell;
}

QList<int> columnMap(CDataFile* collection, const QStringList& fieldIds)
{
    QList<int> map;
    map.reserve(fieldIds.size());
    for (const QString& id : fieldIds)
        map.append(collection->indexByFieldID(cleanCell(id)));
    return map;
}

void convertCell(const ImportTarget& target, CDataFile::slinedata* item, int field, const QString& text,
                 const QString& folder)
{
    CDataFile* collection = target.collection;
    if (field < 0 || field >= collection->doc.fields.size() || field >= item->values.size() || !item->values[field])
        return;
    void* value = item->values[field];
    const CDataFile::sdtype& definition = collection->doc.fields[field];
    switch (definition.type) {
    case CDataFile::ET_NUMBER:
        *static_cast<double*>(value) = toNumber(text);
        break;
    case CDataFile::ET_INTEGER:
        *static_cast<int*>(value) = toInteger(text);
        break;
    case CDataFile::ET_DATE:
        convertDate(text, collection->doc.format.dateFormat, static_cast<int*>(value));
        break;
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        *static_cast<QString*>(value) = text;
        break;
    case CDataFile::ET_IMAGELIST:
        addPictures(target, item, static_cast<CDataFile::SDTImageList*>(value), text, folder);
        break;
    case CDataFile::ET_TAGS: {
        auto* tags = static_cast<CDataFile::SDTCategorySet*>(value);
        for (const QString& part : text.split(QLatin1Char(';'))) {
            const QString name = part.simplified();
            for (int i = 0; i < definition.values.size(); ++i) {
                if (definition.values[i].compare(name, Qt::CaseInsensitive) == 0) {
                    tags->values.append(i);
                    break;
                }
            }
        }
        break;
    }
    case CDataFile::ET_RATING: {
        bool ok = false;
        const int rating = text.toInt(&ok);
        if (ok) {
            *static_cast<int*>(value) = rating;
        } else {
            // Marks of any kind: "***", three stars or "abc" all rate 3.
            int marks = 0;
            for (QChar c : text)
                marks += c.isSpace() ? 0 : 1;
            *static_cast<int*>(value) = marks;
        }
        break;
    }
    case CDataFile::ET_ICON:
        static_cast<CDataFile::SDTIcon*>(value)->iconId = 0;
        break;
    case CDataFile::ET_LOCATION:
        convertLocation(text, static_cast<CDataFile::SDTLocation*>(value));
        break;
    case CDataFile::ET_TIME: {
        int hour = -1;
        int minute = -1;
        int second = -1;
        // An unreadable time keeps -1 in each part, as an invalid QTime reports them.
        if (readTime(text, &hour, &minute))
            second = 0;
        else
            hour = minute = -1;
        *static_cast<int*>(value) = second + minute * 256 + hour * 65536;
        break;
    }
    case CDataFile::ET_NONE12:
        *static_cast<int*>(value) = -1;
        break;
    default:
        // Authors and formulas are not carried by the file: the default values stay.
        break;
    }
}

CDataFile::slinedata* importLine(const ImportTarget& target, const QStringList& cells, const QList<int>& columnMap,
                                 const QString& folder)
{
    if (cells.isEmpty() || cells.size() != columnMap.size())
        return nullptr;
    CDataFile* collection = target.collection;
    auto* item = new CDataFile::slinedata;
    collection->construcDataLine(item);
    if (collection->doc.templateItem)
        collection->copyDataLine(collection->doc.templateItem, item);
    for (int i = 0; i < cells.size(); ++i) {
        if (columnMap[i] < 0)
            continue;
        convertCell(target, item, columnMap[i], cleanCell(cells[i]), folder);
    }
    return item;
}

int importText(const ImportTarget& target, const QString& text, QChar delimiter, const QString& folder)
{
    QList<int> map;
    int count = 0;
    parseText(text, delimiter, [&](const QStringList& cells, int record) {
        if (record == 0) {
            map = columnMap(target.collection, cells);
            return;
        }
        if (record == 1)
            return;
        if (CDataFile::slinedata* item = importLine(target, cells, map, folder)) {
            target.collection->doc.items.append(item);
            ++count;
        }
    });
    return count;
}

int runImport(const CReportContext& context)
{
    CTranslate* translator = context.settings->translator;
    auto t = [translator](const char* text) { return translator->t(QString::fromLatin1(text)); };

    QString codecName;
    QString delimiterChoice;
    {
        std::unique_ptr<CCSVTransferDlgWin> dialog(
            new CCSVTransferDlgWin(context.collection, context.settings, context.parent, CCSVTransferDlg::ImportMode));
        CModalSeam::exec(dialog.get());
        if (dialog->content->accepted != 1)
            return -1;
        codecName = dialog->content->codecName();
        delimiterChoice = dialog->content->delimiter();
    }

    const QString path = CModalSeam::getOpenFileName(
        context.parent, t("Import from file"), CAppSettings::getDefaultDocFolder(QString()),
        QStringLiteral("CSV ") + t("Files") + QStringLiteral(" (*.csv);;") + t("Text files") + QStringLiteral("(*.txt)"));
    if (path.isEmpty())
        return -1;

    QFile file(path);
    // Opening a pipe or a device for reading could wait for ever; such a file cannot be opened
    // here, and neither can one too large to hold in memory.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxImportBytes || !file.open(QIODevice::ReadOnly)) {
        CInfoDlgWin::showInfoMessageBox(t("Error"), t("Can't open file!"), context.settings, context.parent);
        return -1;
    }
    if (file.size() < 1)
        return -1;

    QChar delimiter = delimiterChoice.isEmpty() ? QChar(QLatin1Char(',')) : delimiterChoice.at(0);
    if (delimiterChoice == QLatin1String("Auto"))
        delimiter = detectDelimiter(file.readLine(firstLineBuffer));
    file.seek(0);
    const QString text = decode(file.read(maxImportBytes), codecName);
    file.close();

    const ImportTarget target{context.collection, context.settings, context.parent};
    const int count = importText(target, text, delimiter, info.absolutePath() + QLatin1Char('/'));
    CInfoDlgWin::showInfoMessageBox(t("Import"), QString::number(count) + QLatin1Char(' ') + t("items successfully imported"),
                                    context.settings, context.parent);
    return count;
}

void refreshIcons(CDataFile* collection, CAppSettings* settings, QWidget* parent)
{
    CStorage* storage = collection->storage;
    if (!storage)
        return;
    const int iconField = collection->indexByFieldType(CDataFile::ET_ICON);
    const int imageField = collection->indexByFieldType(CDataFile::ET_IMAGELIST);

    std::unique_ptr<CProgressDialog> progress(new CProgressDialog(parent));
    progress->hideCancelButton();
    progress->setModal(true);
    progress->setStyleSheet(settings->style->sheetProgress);
    progress->setRange(0, 101);
    progress->setLabelText(settings->translator->t(QStringLiteral("Updating Icons...")) + QStringLiteral("..."));
    progress->show();

    storage->clearThumbImage();
    const auto& items = collection->doc.items;
    const double step = items.isEmpty() ? 0.0 : 100.0 / items.size();
    double value = 0;
    int shown = -1;
    for (int i = 0; i < items.size(); ++i) {
        CDataFile::slinedata* item = items[i];
        // Without an Icon field there is no stamp to renew, without an Image List no picture to
        // make thumbnails of; the store's record of the item is rebuilt all the same.
        CDataFile::SDTIcon unused;
        CDataFile::SDTIcon* icon = &unused;
        if (iconField >= 0 && iconField < item->values.size() && item->values[iconField]) {
            icon = static_cast<CDataFile::SDTIcon*>(item->values[iconField]);
            icon->stamp = newStamp();
        }
        QList<idNameImg> images;
        if (imageField >= 0 && imageField < item->values.size() && item->values[imageField])
            images = static_cast<CDataFile::SDTImageList*>(item->values[imageField])->images;
        storage->loadThumbIcon(i, icon->icons, icon->stamp, images, false, false);
        if (int(value) != shown) {
            shown = int(value);
            progress->setValue(value);
            // Lets the window paint its bar; the window is modal, so no command can start.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        value += step;
    }
    progress->setValue(100);
    progress->hide();
}

} // namespace CsvTransfer
