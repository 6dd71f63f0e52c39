#include "storage.h"

#include "diskutils.h"
#include "picturedemand.h"
#include "savefile.h"
#include "thumbmaker.h"
#include "translate.h"
#include "waitcursor.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRunnable>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <limits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

bool isFormatOf(const QByteArray& format, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return format == name; });
}

QString hexId(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

bool isPlainName(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Writes the whole picture or nothing: a failed write leaves no partial file behind. `reason`
// receives the system's word for a failure (no permission, no space left).
bool writePicture(const QString& path, const QImage& image, const QByteArray& format, int quality, QString* reason)
{
    if (path.isEmpty() || image.isNull())
        return false;
    CSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    // The bytes still buffered go out before the commit: a commit whose last write fails still
    // renames the short file into place.
    errno = 0;
    const bool written = writer.write(image) && file.flush();
    // Qt's file classes keep no text of their own for a failed write ("Unknown error"); the
    // system's reason is errno, read before anything else can change it.
    const int error = errno;
    if (!written) {
        if (file.error() == QFileDevice::NoError)
            *reason = writer.errorString(); // the device took every byte; the writer failed
        else
            *reason = error != 0 ? qt_error_string(error) : file.errorString();
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        const int commitError = errno;
        *reason = commitError != 0 ? qt_error_string(commitError) : file.errorString();
        return false;
    }
    return true;
}

} // namespace

CStorageSettings::CStorageSettings()
    : maxImageSize(-1, -1)
    , cellCount(0)
    , extraInt1(0)
    , extraSize1(2048, 2048)
    , extraSize2(2048, 2048)
    , extraInt2(8192)
    , extraInt3(8192)
    , imagesPerItem(1)
    , previewQuality(1)
{
    const char* names[4] = {"JPG", "TIFF", "BMP", "BMP"};
    const int qualities[4] = {100, -1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        std::memset(formats[i].name, 0, sizeof formats[i].name);
        std::strncpy(formats[i].name, names[i], sizeof formats[i].name - 1);
        formats[i].quality = qualities[i];
    }
}

CStorageImage32Cell::CStorageImage32Cell()
    : id(-1)
    , image(new QImage)
    , age(maxAge)
{
}

CStorageImage32Cell::~CStorageImage32Cell()
{
    delete image;
}

// One picture stored beside the window. Set up on the window's thread; the worker fills in the
// outcome, and `done` hands it back.
struct CStorage::StoreJob {
    int id = -1;
    QString source;
    PictureSize size;
    QSize limit;
    QString file;
    QByteArray format;
    int quality = -1;
    QSize square;
    QString imagesFolder;
    QString cacheFolder;
    // Under the lock.
    bool started = false;
    bool done = false;
    bool cancelled = false;
    // Written by the worker before `done`.
    bool stored = false;
    PictureFailure failure;
    QString storeFailure;
    QImage thumbnail;
};

struct CStorage::Storing {
    mutable std::mutex lock;
    std::condition_variable doneChanged;
    // In the order asked, until told of.
    std::deque<std::shared_ptr<StoreJob>> jobs;
    bool working = false;
    QThreadPool pool;
};

CStorage::CStorage(QObject* parent, CStorageSettings settings)
    : QObject(parent)
    , nextImageId(1)
    , settings(std::move(settings))
    , workImage(new QImage)
    , storing(new Storing)
    , maker(new CThumbMaker(this))
{
    storing->pool.setMaxThreadCount(1);
    connect(maker, &CThumbMaker::made, this, &CStorage::thumbnailsMade);
    const int count = qMax(0, this->settings.cellCount);
    cells.reserve(count);
    for (int i = 0; i < count; ++i)
        cells.append(new CStorageImage32Cell);
}

CStorage::~CStorage()
{
    // The threads write into the cache folder, which may go with the collection.
    maker->stop();
    {
        const std::lock_guard<std::mutex> guard(storing->lock);
        for (const std::shared_ptr<StoreJob>& job : storing->jobs)
            job->cancelled = true;
    }
    storing->pool.waitForDone();
    // Nobody is told of these any more, so nothing will name them.
    for (const std::shared_ptr<StoreJob>& job : storing->jobs) {
        if (job->stored)
            QFile::remove(job->file);
    }
    qDeleteAll(cells);
    delete workImage;
}

namespace {

std::atomic<qint64> decodePixelBudget {CStorage::maxDecodedPixels};
// A photo of 16 megapixels takes about a third of a second to decode and store on a desktop machine.
std::atomic<qint64> besideWindowArea {16LL * 1000 * 1000};

} // namespace

qint64 CStorage::decodeBudget()
{
    return decodePixelBudget.load(std::memory_order_relaxed);
}

qint64 CStorage::besideWindowPixels()
{
    return besideWindowArea.load(std::memory_order_relaxed);
}

void CStorage::setBesideWindowPixels(qint64 pixels)
{
    besideWindowArea.store(pixels, std::memory_order_relaxed);
}

void CStorage::setDecodeBudget(qint64 pixels)
{
    decodePixelBudget.store(qBound<qint64>(1, pixels, maxDecodedPixels), std::memory_order_relaxed);
}

bool CStorage::readImage(QIODevice* device, QImage* target, const char* format, PictureFailure* failure)
{
    if (!device || !target)
        return false;
    return readDecoded(device, target, CPictureDemand::of(device, format ? QByteArray(format) : QByteArray()),
                       PictureSize(), decodeBudget(), failure);
}

bool CStorage::readImageSized(QIODevice* device, QImage* target, const PictureSize& size, PictureFailure* failure)
{
    if (!device || !target)
        return false;
    return readDecoded(device, target, CPictureDemand::of(device, QByteArray()), size, decodeBudget(), failure);
}

namespace {

qint64 areaOf(const QSize& size)
{
    return qint64(qMax(0, size.width())) * qMax(0, size.height());
}

bool withinSide(const QSize& size)
{
    return size.width() <= CStorage::maxDecodedSide && size.height() <= CStorage::maxDecodedSide;
}

// The size libjpeg decodes a JPEG of `full` at when Qt's reader is asked for `wanted`: the
// smallest number of eighths that still covers `wanted`, from which the reader scales smoothly.
QSize jpegDecodedSize(const QSize& full, const QSize& wanted)
{
    const double factor = qMin(double(full.width()) / wanted.width(), double(full.height()) / wanted.height());
    const int eighths = qBound(1, qCeil(8 / factor), 8);
    return QSize(int((qint64(full.width()) * eighths + 7) / 8), int((qint64(full.height()) * eighths + 7) / 8));
}

// Whether the picture that starts at `start` of the device stops before its end marker. A file is
// looked at through a mapping, without a copy of its bytes; the device is left where it was.
bool cutShortFrom(QIODevice* device, qint64 start)
{
    // Beyond what a byte array holds no picture is read anyway: the budget refuses it first.
    const qint64 length = device->size() - start;
    if (length <= 0 || length > std::numeric_limits<int>::max())
        return false;
    if (auto* file = qobject_cast<QFile*>(device)) {
        if (uchar* mapped = file->map(start, length)) {
            const bool cut = CStorage::pictureCutShort(
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(length)));
            file->unmap(mapped);
            return cut;
        }
    }
    if (auto* buffer = qobject_cast<QBuffer*>(device))
        return CStorage::pictureCutShort(QByteArray::fromRawData(buffer->data().constData() + start, int(length)));
    const qint64 at = device->pos();
    if (!device->seek(start))
        return false;
    const QByteArray bytes = device->read(length);
    device->seek(at);
    return CStorage::pictureCutShort(bytes);
}

} // namespace

bool CStorage::readDecoded(QIODevice* device, QImage* target, const CPictureDemand& demand, const PictureSize& size,
                           qint64 pixelBudget, PictureFailure* failure, bool headersOnly)
{
    PictureFailure ignored;
    PictureFailure& why = failure ? *failure : ignored;
    why = PictureFailure();
    if (!demand.isValid()) {
        why.kind = PictureFailure::Damaged;
        return false;
    }
    const qint64 start = device->pos();
    QBuffer document;
    QIODevice* source = device;
    if (!demand.inflated.isNull()) {
        document.setData(demand.inflated);
        document.open(QIODevice::ReadOnly);
        source = &document;
    }
    QImageReader reader(source, demand.format);
    reader.setDecideFormatFromContent(false);
    // The orientation comes with the headers the reader reads anyway; the picture it decodes is
    // still lying as it was taken, and is turned afterwards.
    const QImageIOHandler::Transformations turn =
        size.upright ? reader.transformation() : QImageIOHandler::Transformations(QImageIOHandler::TransformationNone);
    const bool across = turn.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize full = demand.size;
    const QSize shown = across ? full.transposed() : full;

    QSize wanted = shown;
    const QSize& box = size.box;
    if (box.width() > 0 && box.height() > 0
        && (size.enlarge || shown.width() > box.width() || shown.height() > box.height())) {
        wanted = size.aspect == Qt::IgnoreAspectRatio ? box
                                                       : shown.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    } else if (demand.format == "svg" && areaOf(shown) > CPictureDemand::unbackedPixels) {
        // A drawing has no pixels of its own: a document of a few hundred bytes may name any size,
        // and drawing it at that size would cost as much as a photo of that size. At its own size
        // it is drawn within the pixels any file may claim.
        const double shrink = std::sqrt(double(CPictureDemand::unbackedPixels) / double(areaOf(shown)));
        wanted = QSize(qMax(1, int(shown.width() * shrink)), qMax(1, int(shown.height() * shrink)));
    }
    const QSize asked = across ? wanted.transposed() : wanted;
    const bool scaled = asked != full;
    QSize decoded = full;
    bool scaledCopy = false; // the reader scales a decoded picture of another size into a new one
    if (scaled) {
        if (isFormatOf(demand.format, {"jpeg", "jpg"})) {
            decoded = jpegDecodedSize(full, asked);
            scaledCopy = decoded != asked;
        } else if (demand.format == "svg") {
            decoded = asked;
        } else {
            scaledCopy = true;
        }
    }
    const QSize& frame = demand.largestFrame;
    // The sides first: a header may claim two billion pixels a side, whose bytes no number holds.
    bool fits = withinSide(decoded) && withinSide(wanted) && withinSide(frame) && areaOf(decoded) <= pixelBudget
                && areaOf(frame) <= pixelBudget;
    if (fits) {
        qint64 bytes = demand.bytesAt(decoded);
        // A smooth scale works on four bytes a pixel, converting a picture of fewer first.
        if (scaledCopy)
            bytes += areaOf(asked) * 4 + (demand.bytesPerPixel < 4 ? areaOf(decoded) * 4 : 0);
        if (turn != QImageIOHandler::TransformationNone)
            bytes += areaOf(wanted) * 4;
        fits = bytes <= pixelBudget * 4;
    }
    if (!fits) {
        why.kind = PictureFailure::TooLarge;
        why.size = shown.expandedTo(across ? frame.transposed() : frame);
        // Nothing of the picture was read: the device is where the caller left it.
        device->seek(start);
        return false;
    }
    if (headersOnly) {
        device->seek(start);
        return true;
    }
    if (size.refuseCutShort && cutShortFrom(device, start)) {
        why.kind = PictureFailure::Damaged;
        return false;
    }
    if (scaled)
        reader.setScaledSize(asked);
    reader.setAutoTransform(size.upright);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        why.kind = PictureFailure::Damaged;
        return false;
    }
    *target = image;
    return true;
}

QString CStorage::failureMessage(CTranslate* translator, const QString& path, const PictureFailure& failure)
{
    const auto t = [translator](const char* text) {
        const QString source = QString::fromLatin1(text);
        return translator ? translator->t(source) : source;
    };
    if (failure.kind == PictureFailure::TooLarge && failure.size.isValid())
        return t("The picture %1 is too large: %2 x %3 pixels!")
            .arg(path)
            .arg(failure.size.width())
            .arg(failure.size.height());
    return t("The file %1 corrupted or is too large!").arg(path);
}

namespace {

bool jpegCutShort(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = 2; // past the start marker
    while (at < size) {
        // Between segments the decoder skips stray bytes and fill bytes up to the next marker.
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return true;
        const uchar marker = data[at++];
        if (marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (at + 2 > size)
            return true;
        // The length covers the segment's own two length bytes, so that a thumbnail held in a
        // header segment, end marker and all, is passed over whole.
        const int length = (data[at] << 8) | data[at + 1];
        if (length < 2)
            return false;
        at += length;
        if (at > size)
            return true;
        if (marker != 0xDA)
            continue;
        // The coded data of a scan runs to the next marker that is neither a stuffed 0xFF nor a
        // restart marker.
        while (at < size) {
            if (data[at] != 0xFF) {
                ++at;
                continue;
            }
            if (at + 1 >= size)
                return true;
            const uchar next = data[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                at += 2;
            else if (next == 0xFF)
                ++at;
            else
                break;
        }
    }
    return true;
}

bool pngCutShort(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = 8; // past the signature
    while (at + 8 <= size) {
        const quint32 length = (quint32(data[at]) << 24) | (quint32(data[at + 1]) << 16)
                               | (quint32(data[at + 2]) << 8) | quint32(data[at + 3]);
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        // Length, type, data and check sum.
        at += 12 + qint64(length);
        if (at > size)
            return true;
        if (end)
            return false;
    }
    return true;
}

} // namespace

bool CStorage::pictureCutShort(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return jpegCutShort(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return pngCutShort(bytes);
    return false;
}

namespace {

// A picture file opened for reading; a missing or unreadable file reads as a damaged picture.
bool openPicture(QFile& file, PictureFailure* failure)
{
    if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
        return true;
    if (failure)
        *failure = {PictureFailure::Damaged, QSize()};
    return false;
}

} // namespace

bool CStorage::readImage(const QString& path, QImage* target, const char* format, PictureFailure* failure)
{
    QFile file(path);
    return openPicture(file, failure) && readImage(&file, target, format, failure);
}

bool CStorage::readImageSized(const QString& path, QImage* target, const PictureSize& size, PictureFailure* failure)
{
    QFile file(path);
    return openPicture(file, failure) && readImageSized(&file, target, size, failure);
}

bool CStorage::readChosenFile(const QString& path, QImage* target, const PictureSize& size, PictureFailure* failure)
{
    CWaitCursor wait;
    return readImageSized(path, target, size, failure);
}

QString CStorage::getNamebyID(int id, bool folderOnly) const
{
    if (folderOnly)
        return settings.imagesFolder;
    return settings.imagesFolder + QStringLiteral("img") + hexId(quint32(id), 8) + QStringLiteral(".jpg");
}

QString CStorage::getUniqueNameID(QString pattern, int& id) const
{
    const int dot = pattern.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? pattern : pattern.left(dot);
    const QString suffix = dot < 0 ? QString() : pattern.mid(dot + 1);
    if (id == -1)
        return QString();
    // Files the store knows of are skipped without a look at the disk: after an open the counter
    // starts at 1 below every picture of the collection.
    const bool storeNames = base == QLatin1String("img") && suffix == QLatin1String("jpg");
    for (quint32 n = quint32(id); n != 0xFFFFFFFFu; ++n) {
        if (storeNames && pictureIdTaken(n))
            continue;
        const QString candidate = settings.imagesFolder + base + hexId(n, 8) + QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(candidate)) {
            id = int(n);
            return QFileInfo(candidate).absoluteFilePath();
        }
    }
    return QString();
}

int CStorage::chooseCell(int id) const
{
    if (cells.isEmpty())
        return -1;
    int oldest = 0;
    for (int i = 0; i < cells.size(); ++i) {
        if (cells.at(i)->id == id)
            return i;
        if (cells.at(i)->age > cells.at(oldest)->age)
            oldest = i;
    }
    return oldest;
}

namespace {

// The size pictures are stored within: 4096 x 4096 until the collection has a limit of its own,
// which the first picture stored fixes.
QSize storeLimitOf(const CStorageSettings& settings)
{
    return settings.maxImageSize == QSize(-1, -1) ? QSize(4096, 4096) : settings.maxImageSize;
}

// A picture larger than the limit is scaled into it; a limit without a size keeps every picture whole.
void fitIntoLimit(QImage& picture, const QSize& limit)
{
    if (limit.width() > 0 && limit.height() > 0
        && (picture.width() > limit.width() || picture.height() > limit.height()))
        picture = picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

idNameImg CStorage::storeWorkImage(idNameImg result, bool nameFromId)
{
    settings.maxImageSize = storeLimitOf(settings);
    fitIntoLimit(*workImage, settings.maxImageSize);

    QString file;
    const int id = takePictureId(&file);
    if (id < 0)
        return result;
    if (!writePicture(file, *workImage, QByteArray(settings.formats[0].name), settings.formats[0].quality,
                      &storeFailure)) {
        if (storeFailure.isEmpty())
            storeFailure = qt_error_string(EIO);
        return result;
    }
    notePictureId(id);
    result.id = id;
    if (nameFromId)
        result.name = QString::number(id);
    const int cell = chooseCell(id);
    if (cell >= 0) {
        cells[cell]->id = id;
        *cells[cell]->image = workImage->copy();
        cells[cell]->age = 0;
    }
    // Wraps past the int range instead of overflowing; the next addition then refuses.
    nextImageId = int(quint32(id) + 1u);
    return result;
}

int CStorage::takePictureId(QString* file)
{
    // Without an images folder the picture would land in whatever the current folder is.
    if (settings.imagesFolder.isEmpty())
        return -1;
    if (!QDir().mkpath(settings.imagesFolder)) {
        storeFailure = qt_error_string(errno);
        return -1;
    }
    int id = nextImageId;
    *file = getUniqueNameID(QStringLiteral("img.jpg"), id);
    // Ids past the int range would read as "not stored" everywhere else.
    if (file->isEmpty() || id < 0)
        return -1;
    return id;
}

int CStorage::storeImageFile(const QString& path, const PictureSize& size)
{
    storeFailure.clear();
    readFailure = PictureFailure();
    storedThumbnail = QImage();
    // What the headers tell is told at once, whichever way the picture goes.
    QFile source(path);
    if (!openPicture(source, &readFailure))
        return -1;
    const CPictureDemand demand = CPictureDemand::of(&source, QByteArray());
    QImage unused;
    if (!readDecoded(&source, &unused, demand, size, decodeBudget(), &readFailure, true))
        return -1;
    const qint64 work = qint64(demand.size.width()) * demand.size.height() * (demand.heldBeside > 0 ? 2 : 1);
    if (work <= besideWindowPixels()) {
        CWaitCursor wait;
        // The headers just looked at are those of the picture read: the file is not measured again.
        if (!readDecoded(&source, workImage, demand, size, decodeBudget(), &readFailure) || workImage->isNull())
            return -1;
        const idNameImg stored = storeWorkImage(idNameImg(), false);
        if (stored.id >= 0)
            storedThumbnail = saveThumbnailOf(stored.id, *workImage);
        return stored.id;
    }

    settings.maxImageSize = storeLimitOf(settings);
    auto job = std::make_shared<StoreJob>();
    job->id = takePictureId(&job->file);
    if (job->id < 0)
        return -1;
    notePictureId(job->id);
    nextImageId = int(quint32(job->id) + 1u);
    job->source = path;
    job->size = size;
    job->limit = settings.maxImageSize;
    job->format = QByteArray(settings.formats[0].name);
    job->quality = settings.formats[0].quality;
    // A thumbnail is made in any case: it is the image list's icon too.
    job->square = getImageSize().isValid() ? getImageSize() : QSize(256, 256);
    job->imagesFolder = settings.imagesFolder;
    job->cacheFolder = settings.cacheFolder;
    bool start = false;
    {
        const std::lock_guard<std::mutex> guard(storing->lock);
        storing->jobs.push_back(job);
        start = !storing->working;
        storing->working = true;
    }
    if (start)
        storing->pool.start(QRunnable::create([this] { storeJobs(); }));
    return job->id;
}

std::function<void(int)> CStorage::beforeStoringPicture;

void CStorage::storeJobs()
{
    for (;;) {
        std::shared_ptr<StoreJob> job;
        {
            const std::lock_guard<std::mutex> guard(storing->lock);
            for (const std::shared_ptr<StoreJob>& waiting : storing->jobs) {
                if (!waiting->started) {
                    job = waiting;
                    break;
                }
            }
            if (!job) {
                storing->working = false;
                return;
            }
            job->started = true;
            if (job->cancelled)
                job->done = true;
        }
        if (!job->done) {
            if (beforeStoringPicture)
                beforeStoringPicture(job->id);
            const auto cancelled = [this, &job] {
                const std::lock_guard<std::mutex> guard(storing->lock);
                return job->cancelled;
            };
            QImage picture;
            // A picture dropped while it was decoded is not written.
            if (readImageSized(job->source, &picture, job->size, &job->failure) && !cancelled()) {
                fitIntoLimit(picture, job->limit);
                job->stored = writePicture(job->file, picture, job->format, job->quality, &job->storeFailure);
                if (!job->stored && job->storeFailure.isEmpty())
                    job->storeFailure = qt_error_string(EIO);
                if (job->stored)
                    job->thumbnail = picture.scaled(job->square, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            std::unique_lock<std::mutex> guard(storing->lock);
            // One dropped while it was written goes before the job is done: once it is, its id may
            // be handed out again, and a new picture may take the file's name.
            if (job->cancelled && job->stored) {
                guard.unlock();
                QFile::remove(job->file);
                job->stored = false;
                guard.lock();
            }
            job->done = true;
        }
        storing->doneChanged.notify_all();
        QMetaObject::invokeMethod(this, [this] { deliverStored(); }, Qt::QueuedConnection);
    }
}

void CStorage::deliverStored()
{
    for (;;) {
        std::shared_ptr<StoreJob> job;
        {
            const std::lock_guard<std::mutex> guard(storing->lock);
            if (storing->jobs.empty() || !storing->jobs.front()->done)
                return;
            job = storing->jobs.front();
            storing->jobs.pop_front();
        }
        if (job->cancelled) {
            if (job->stored)
                QFile::remove(job->file);
            pictureRemoved(job->id);
            continue;
        }
        if (job->stored) {
            // The collection may have been saved elsewhere meanwhile: its cache is not this one.
            if (job->imagesFolder == settings.imagesFolder && job->cacheFolder == settings.cacheFolder
                && getImageSize().isValid()) {
                QList<QImage> thumbs {job->thumbnail};
                saveThumbIcon(thumbs, 0, job->id);
            }
        } else {
            pictureRemoved(job->id);
            // The id was not used up, unless a later picture took the one after it.
            if (nextImageId == int(quint32(job->id) + 1u))
                nextImageId = job->id;
        }
        readFailure = job->failure;
        storeFailure = job->storeFailure;
        storedThumbnail = job->thumbnail;
        emit imageStored(job->id, job->stored);
        storedThumbnail = QImage();
    }
}

bool CStorage::isStoring(int id) const
{
    const std::lock_guard<std::mutex> guard(storing->lock);
    return std::any_of(storing->jobs.cbegin(), storing->jobs.cend(),
                       [id](const std::shared_ptr<StoreJob>& job) { return job->id == id; });
}

void CStorage::cancelStoring(int id)
{
    const std::lock_guard<std::mutex> guard(storing->lock);
    for (const std::shared_ptr<StoreJob>& job : storing->jobs) {
        if (job->id == id)
            job->cancelled = true;
    }
}

void CStorage::finishStoring()
{
    waitForJobs([](const StoreJob&) { return true; });
}

void CStorage::finishStoring(int id)
{
    // The worker takes the pictures in the order asked: those before this one are done with it.
    waitForJobs([id](const StoreJob& job) { return job.id == id; });
}

void CStorage::waitForJobs(const std::function<bool(const StoreJob&)>& awaited)
{
    {
        std::unique_lock<std::mutex> guard(storing->lock);
        const auto ready = [this, &awaited] {
            return std::all_of(storing->jobs.cbegin(), storing->jobs.cend(),
                               [&awaited](const std::shared_ptr<StoreJob>& job) { return job->done || !awaited(*job); });
        };
        // A short wait goes unnoticed; a longer one shows that the window waits on purpose.
        if (!storing->doneChanged.wait_for(guard, std::chrono::milliseconds(500), ready)) {
            guard.unlock();
            CWaitCursor wait;
            guard.lock();
            storing->doneChanged.wait(guard, ready);
        }
    }
    deliverStored();
}

QImage CStorage::saveThumbnailOf(int id, const QImage& picture)
{
    const QSize square = getImageSize();
    if (id < 0 || picture.isNull() || !square.isValid())
        return QImage();
    QList<QImage> thumbs {picture.scaled(square, Qt::KeepAspectRatio, Qt::SmoothTransformation)};
    saveThumbIcon(thumbs, 0, id);
    return thumbs.first();
}

QString CStorage::storeFailureMessage(CTranslate* translator) const
{
    const QString text = QStringLiteral("The picture could not be saved into the collection's folder:");
    return (translator ? translator->t(text) : text) + QStringLiteral("\r\n")
        + duPathForMessage(settings.imagesFolder) + QStringLiteral("\r\n") + storeFailure;
}

PictureSize CStorage::chosenFileSize(const QSize& box)
{
    PictureSize size;
    size.box = box;
    size.upright = true;
    size.refuseCutShort = true;
    return size;
}

PictureSize CStorage::storedSize() const
{
    return chosenFileSize(storeLimitOf(settings));
}

idNameImg CStorage::addImage(QString path)
{
    CWaitCursor wait;
    storeFailure.clear();
    idNameImg result;
    result.name = QFileInfo(path).fileName();
    // Read straight at the size it is stored at: a photo is not decoded whole to be scaled down.
    if (!readImageSized(path, workImage, storedSize(), &readFailure) || workImage->isNull())
        return result;
    return storeWorkImage(result, false);
}

idNameImg CStorage::addImage(QImage* image, QString name)
{
    CWaitCursor wait;
    storeFailure.clear();
    idNameImg result;
    if (!image || image->isNull())
        return result;
    *workImage = *image;
    result.name = name;
    return storeWorkImage(result, name.isEmpty());
}

QImage* CStorage::getImage(int id)
{
    if (id < 0)
        return nullptr;
    int held = -1;
    for (int i = 0; i < cells.size(); ++i) {
        CStorageImage32Cell* cell = cells.at(i);
        if (cell->id == id)
            held = i;
        else if (cell->age < CStorageImage32Cell::maxAge)
            ++cell->age;
    }
    if (held >= 0)
        return cells.at(held)->image;
    if (!readImage(getNamebyID(id, false), workImage, nullptr, &readFailure))
        return nullptr;
    const int cell = chooseCell(id);
    if (cell < 0)
        return workImage;
    cells[cell]->id = id;
    cells[cell]->age = 0;
    *cells[cell]->image = workImage->copy();
    return cells[cell]->image;
}

int CStorage::addToCache(QImage* image, int id)
{
    if (id < 0 || !image)
        return -1;
    const int cell = chooseCell(id);
    if (cell < 0)
        return -1;
    cells[cell]->id = id;
    cells[cell]->age = 0;
    *cells[cell]->image = image->copy();
    return cell;
}

int CStorage::addToCache(QImage* image, idNameImg ref)
{
    return addToCache(image, ref.id);
}

void CStorage::toMaxUpdateImage(QString folder, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QString& name : files) {
        const QString path = folder + QLatin1Char('/') + name;
        QImage image;
        if (!readImage(path, &image))
            continue;
        if (image.width() <= size.width() && image.height() <= size.height())
            continue;
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A picture that cannot be rewritten keeps its larger size; nothing is lost.
        QString ignored;
        writePicture(path, image, QFileInfo(name).suffix().toLower().toLatin1(), -1, &ignored);
    }
}

void CStorage::updateImage(int, const QImage*)
{
}

void CStorage::deleteImage(int)
{
}

void CStorage::Check()
{
}

bool CStorage::pictureIdTaken(quint32 id) const
{
    // Saving under another name points the store at another folder.
    if (takenIdsFolder != settings.imagesFolder)
        return false;
    return std::binary_search(takenPictureIds.constBegin(), takenPictureIds.constEnd(), id);
}

void CStorage::notePictureId(int id)
{
    madeSinceMark.insert(id);
    const quint32 n = quint32(id);
    if (takenIdsFolder != settings.imagesFolder) {
        takenPictureIds.clear();
        takenIdsFolder = settings.imagesFolder;
    }
    if (!takenPictureIds.isEmpty() && takenPictureIds.constLast() < n) {
        takenPictureIds.append(n);
        return;
    }
    const auto at = std::lower_bound(takenPictureIds.begin(), takenPictureIds.end(), n);
    if (at == takenPictureIds.end() || *at != n)
        takenPictureIds.insert(at, n);
}

void CStorage::pictureRemoved(int id)
{
    const auto at = std::lower_bound(takenPictureIds.begin(), takenPictureIds.end(), quint32(id));
    if (at != takenPictureIds.end() && *at == quint32(id))
        takenPictureIds.erase(at);
}

void CStorage::removePicture(int id)
{
    if (id < 0)
        return;
    // The store removes a picture it was told to drop once its thread is done with it.
    cancelStoring(id);
    if (isStoring(id))
        return;
    const QString picture = getNamebyID(id, false);
    if (!settings.cacheFolder.isEmpty())
        QFile::remove(genNamebyID(id)); // named after the picture file's own stamp
    QFile::remove(picture);
    for (CStorageImage32Cell* cell : qAsConst(cells)) {
        if (cell->id == id) {
            cell->id = -1;
            cell->age = CStorageImage32Cell::maxAge;
        }
    }
    pictureRemoved(id);
}

void CStorage::Clear()
{
    // A picture still being stored belongs to the collection being left, which is not saved
    // after this: none is written, and one being written is removed once it is.
    {
        const std::lock_guard<std::mutex> guard(storing->lock);
        for (const std::shared_ptr<StoreJob>& job : storing->jobs)
            job->cancelled = true;
    }
    finishStoring();
    nextImageId = 1;
    // Another collection's folder follows: what was known of this one no longer holds.
    takenPictureIds.clear();
    takenIdsFolder.clear();
    madeSinceMark.clear();
    listedPictures.clear();
    for (CStorageImage32Cell* cell : qAsConst(cells)) {
        cell->id = -1;
        cell->age = CStorageImage32Cell::maxAge;
    }
}

QString CStorage::cacheFolderFor(const QString& dataFolder, const QString& uniqueId, const QString& baseName)
{
    // Both parts come from the collection file and its name; neither may climb out of VarnelZR/.
    const auto safePart = [](const QString& text) {
        if (text.isEmpty() || isPlainName(text))
            return text;
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
    };
    QString base = baseName;
    if (base.contains(QLatin1Char('/')) || base.contains(QLatin1Char('\\')) || base == QLatin1String(".."))
        base = safePart(base);
    return dataFolder + QStringLiteral("/VarnelZR/") + safePart(uniqueId) + base + QStringLiteral(".cch/");
}
