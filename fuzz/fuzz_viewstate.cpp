// A collection file carries the view it was left in: option-map values, row height, sort word,
// category field, picture settings and the card view's list. They come from other machines and
// older versions, so opening a file with any such values in the main window must never crash,
// read out of bounds or hang, must leave the window in a state it can draw and save, and the saved
// file must open again.
//
// Input: 16 bytes of four little-endian 32-bit words (row height, sort word, category field,
// current layout), one byte each for pictures per item, preview quality and the item count, then
// parts separated by 0xff (a byte UTF-8 never holds): the values of the known option keys in
// the order of `knownKeys` (an empty part leaves the key out), the card view's list with lines
// split at '\n', then free key and value pairs.
#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "listwidget.h"
#include "viewlistmodel.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "predefinedtypes.h"
#include "startup.h"
#include "zr.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const QString knownKeys[] = {
    OptionKeys::details,     OptionKeys::geometry,     OptionKeys::styleId,         OptionKeys::dataViewer,
    OptionKeys::filterId,    OptionKeys::lastFilterId, OptionKeys::tagFilterEna,    OptionKeys::filterEnaAndVal,
    OptionKeys::fastSearchFieldId, OptionKeys::fastSearchOp, OptionKeys::rewAuthorName,
    OptionKeys::subSortingId, OptionKeys::subSortingIdAZ,
};
const int knownKeyCount = int(sizeof(knownKeys) / sizeof(knownKeys[0]));
const int headerSize = 19;
const int maxItems = 4;

QString scratchRoot()
{
    // Each run saves the collection; a memory-backed folder keeps the disk flushes cheap.
    const QString shm = QStringLiteral("/dev/shm");
    return QFileInfo(shm).isWritable() ? shm + QStringLiteral("/fuzz_viewstate-XXXXXX") : QString();
}

struct Harness {
    QTemporaryDir home{scratchRoot().isEmpty() ? QDir::tempPath() + QStringLiteral("/fuzz_viewstate-XXXXXX")
                                               : scratchRoot()};
    QApplication* app = nullptr;
    ZR* top = nullptr;
    CCollector* collector = nullptr;
    CDataFile* author = nullptr; // writes the files the window opens
    QString folder;
    QString path;

    Harness()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("ZR_DATA_DIR", QFile::encodeName(home.path() + QStringLiteral("/data")));
        QStandardPaths::setTestModeEnabled(true);
        static int argc = 1;
        static char name[] = "fuzz_viewstate";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        // Boxes (errors, questions) are answered at once: the fuzzer has no one to click them.
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            dialog->close();
            return 0;
        };
        ZRStartup::setApplicationNames();
        // The start window must never open by itself between runs.
        CCollector::startupTickInterval = 100000000;
        // The quick search's refresh runs on the next pass of the event loop.
        CCollector::searchDelayMs = 0;
        top = new ZR;
        collector = top->collector;
        collector->appSettings->firstRun = false;
        top->resize(1100, 760);
        top->show();

        folder = home.path() + QStringLiteral("/docs/View.zr");
        QDir().mkpath(folder);
        path = folder + QStringLiteral("/View.zr");
        author = new CDataFile(collector->storage, collector->appSettings, false);
        CPredefinedTypes::constructBaseFile(author, QStringLiteral("View"), QIcon(),
                                            CPredefinedTypes::typeList().first().id,
                                            collector->appSettings->resourceImagesFolder);
        // A tags field, so that the tag filter's records can match the structure.
        CDataFile::sdtype tags;
        tags.type = CDataFile::ET_TAGS;
        tags.fieldID = QStringLiteral("fuzzTags");
        tags.title = QStringLiteral("Tags");
        tags.values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
        author->doc.fields.append(tags);
        // The default-values record already holds the predefined fields' values: it gains the new one.
        author->doc.templateItem->values.append(CDataFile::newField(CDataFile::ET_TAGS));
        for (int i = 0; i < maxItems; ++i) {
            auto* item = new CDataFile::slinedata;
            author->construcDataLine(item);
            item->staticId = 100 + i;
            author->doc.items.append(item);
        }
    }
};

Harness* running = nullptr;

Harness& harness()
{
    if (!running) {
        running = new Harness;
        // The window lives until the process ends; its folder (in memory when on /dev/shm) must not.
        std::atexit([] { running->home.remove(); });
    }
    return *running;
}

qint32 word(const QByteArray& header, int at)
{
    quint32 value = 0;
    std::memcpy(&value, header.constData() + at, sizeof(value));
    return qint32(value);
}

int loadFile(CDataFile* target, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CDataFile::LOAD_NOT_COLLECTION;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8);
    return target->load(stream, QString(), QString(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    Harness& h = harness();
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QByteArray header = bytes.left(headerSize).leftJustified(headerSize, '\0');
    const QList<QByteArray> parts = bytes.mid(headerSize).split(char(0xff));

    CDataFile::sdoc& doc = h.author->doc;
    doc.rowHeight = word(header, 0);
    doc.sortState = word(header, 4);
    doc.categoryField = word(header, 8);
    doc.currentLayout = word(header, 12);
    doc.imagesPerItem = quint8(header.at(16));
    doc.previewQuality = quint8(header.at(17));
    const int itemCount = quint8(header.at(18)) % (maxItems + 1);

    doc.options.clear();
    for (int i = 0; i < knownKeyCount && i < parts.size(); ++i) {
        if (!parts.at(i).isEmpty())
            doc.options.insert(knownKeys[i], QString::fromUtf8(parts.at(i)));
    }
    doc.cardViewSettings.clear();
    if (parts.size() > knownKeyCount && !parts.at(knownKeyCount).isEmpty())
        doc.cardViewSettings = QString::fromUtf8(parts.at(knownKeyCount)).split(QLatin1Char('\n'));
    for (int i = knownKeyCount + 1; i + 1 < parts.size(); i += 2)
        doc.options.insert(QString::fromUtf8(parts.at(i)), QString::fromUtf8(parts.at(i + 1)));

    // The author keeps all its items; the file gets the first `itemCount` of them.
    QVector<CDataFile::slinedata*> all = doc.items;
    doc.items = all.mid(0, itemCount);
    QByteArray fileBytes;
    {
        QBuffer out(&fileBytes);
        out.open(QIODevice::WriteOnly);
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_4_8);
        const bool written = h.author->save(stream, QString(), QString(), false, true);
        doc.items = all;
        if (!written)
            std::abort();
    }
    QFile file(h.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(fileBytes) != fileBytes.size())
        std::abort();
    file.close();

    CCollector* c = h.collector;
    CDataFile* df = c->dataFile;
    df->clearDoc();
    df->docFolder = h.folder;
    df->fileName = QStringLiteral("View.zr");
    c->OnOpenDoc(true);
    // Deferred layout and the first paint of the restored grid, card and splitters.
    QCoreApplication::processEvents();

    // A sound file with any view state opens whole, unmodified, with a row height the grid can use.
    if (df->doc.items.size() != itemCount || df->local.modified)
        std::abort();
    if (c->gridRowHeight < 16 || c->gridRowHeight > 176)
        std::abort();
    if (df->doc.options.value(OptionKeys::fastSearchFieldId).isEmpty()
        || df->doc.options.value(OptionKeys::fastSearchOp).isEmpty())
        std::abort();

    // The cards view with the restored card choice and scales: one card per shown row at most,
    // a stored scale read whatever the texts hold, a new scale stored again.
    c->OnThumb();
    if (c->listWidget->cardModel->rowCount() > itemCount)
        std::abort();
    const int scale = CListWidget::getScaled(CListWidget::cardSet(df), df);
    c->listWidget->scaleSlider->setValue(scale == 150 ? 160 : 150);
    QCoreApplication::processEvents();
    c->OnList();

    // A quick search with the restored fields and operator must name only fields that exist; its
    // refresh and a sort with the restored sub-sort must go through.
    c->slotOnSearch(QStringLiteral("a"));
    for (const CDataFile::sFormulaElement& condition : qAsConst(df->local.activeFilter.conditions)) {
        if (condition.field < 0 || condition.field >= df->doc.fields.size())
            std::abort();
    }
    for (int pass = 0; pass < 100 && c->searchTimerId != -1; ++pass)
        QCoreApplication::processEvents();
    c->OnGridMouseClicked(0, Qt::DescendingOrder);

    // What the window made of that state can be saved, and the saved file opens again.
    df->local.modified.set();
    if (!c->saveDocument(false))
        std::abort();
    static CDataFile* reader = new CDataFile(c->storage, c->appSettings, false);
    if (loadFile(reader, h.path) != CDataFile::LOAD_OK || reader->doc.items.size() != itemCount)
        std::abort();
    return 0;
}
