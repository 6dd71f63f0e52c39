// A CSV file the user imports may be anything. The first byte chooses the encoding and the
// delimiter as the options dialog would; the rest is decoded, parsed and turned into items of a
// collection with one field of every type, the CSV's folder being an empty one.
#include "appsettings.h"
#include "csvtransfer.h"
#include "csvtransferdlg.h"
#include "datafile.h"
#include "modalseam.h"
#include "storage.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// One collection built once, with seventeen fields of the listed types, a template item and an
// empty CSV folder. Every input imports into it, and dropItems empties it again afterwards.
struct Harness {
    QTemporaryDir home;
    QApplication* app = nullptr;
    CAppSettings* settings = nullptr;
    CStorage* storage = nullptr;
    CDataFile* file = nullptr;
    QString csvFolder;
    QStringList codecs;

    Harness()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", home.path().toUtf8());
        qputenv("ZR_DATA_DIR", (home.path() + QStringLiteral("/data")).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        static int argc = 1;
        static char name[] = "fuzz_csv_import";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        // Message boxes about unreadable pictures close at once.
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            dialog->close();
            return 0;
        };
        settings = new CAppSettings;
        // The images, cache and temporary folders exist before CStorage is built from these
        // settings.
        CStorageSettings s;
        s.imagesFolder = home.path() + QStringLiteral("/images/");
        s.cacheFolder = home.path() + QStringLiteral("/cache/");
        s.tmpFolder = home.path() + QStringLiteral("/tmp/");
        QDir().mkpath(s.imagesFolder);
        QDir().mkpath(s.cacheFolder);
        QDir().mkpath(s.tmpFolder);
        csvFolder = home.path() + QStringLiteral("/csv/");
        QDir().mkpath(csvFolder);
        storage = new CStorage(nullptr, s);
        file = new CDataFile(storage, settings, false);
        // This list and ids are read by the same index, and the loop count comes from this list
        // alone. A type added here needs an id at the same index, or ids is read past its end.
        const int types[] = {CDataFile::ET_STRING, CDataFile::ET_ICON, CDataFile::ET_NUMBER, CDataFile::ET_INTEGER,
                             CDataFile::ET_DATE, CDataFile::ET_TEXT, CDataFile::ET_IMAGELIST,
                             CDataFile::ET_CATEGORY, CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_TAGS,
                             CDataFile::ET_RATING, CDataFile::ET_AUTHORS, CDataFile::ET_FORMULA,
                             CDataFile::ET_LOCATION, CDataFile::ET_TIME, CDataFile::ET_NONE5, CDataFile::ET_NONE12};
        const char* ids[] = {"title", "thumb", "price", "count", "bought", "notes", "pictures", "kind", "country",
                             "tags", "rating", "authors", "total", "place", "time", "five", "twelve"};
        for (int i = 0; i < int(sizeof(types) / sizeof(types[0])); ++i) {
            CDataFile::sdtype field;
            field.type = types[i];
            field.fieldID = QString::fromLatin1(ids[i]);
            field.title = field.fieldID;
            // Only the tags field gets a value list, so tag names in the CSV can match Red, Green
            // or Blue.
            if (types[i] == CDataFile::ET_TAGS)
                field.values = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
            file->doc.fields.append(field);
        }
        // The template item is built after every field is appended, so it holds one value per
        // field.
        file->construcDataLine(file->doc.templateItem);
        codecs = CCSVTransferDlg::codecNames();
    }

    // Frees each item's values before the item itself, then clears the list. The count check at
    // the next input relies on the collection starting empty.
    void dropItems()
    {
        for (CDataFile::slinedata* item : qAsConst(file->doc.items)) {
            file->freeDataLine(item);
            delete item;
        }
        file->doc.items.clear();
    }
};

Harness& harness()
{
    static Harness h;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = harness();
    // The first byte is needed for the options, and size - 1 below would wrap on an empty input.
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    // The low two bits pick the delimiter and the upper six pick the codec. For example, 0x0E
    // gives choice 2, a tab, and codec index 3 modulo the number of codecs. 0x07 gives choice 3,
    // which detects the delimiter from the first 16375 bytes.
    const int choice = data[0] & 3;
    const QString codec = h.codecs.at((data[0] >> 2) % h.codecs.size());
    QChar delimiter;
    if (choice == 3)
        delimiter = CsvTransfer::detectDelimiter(bytes.left(16375));
    else
        delimiter = QLatin1Char(",;\t"[choice]);

    const QString text = CsvTransfer::decode(bytes, codec);
    // The count returned must equal the number of items, because the collection was empty before
    // this import.
    const int added = CsvTransfer::importText({h.file, h.settings, nullptr}, text, delimiter, h.csvFolder);
    if (added != h.file->doc.items.size())
        std::abort();
    for (CDataFile::slinedata* item : qAsConst(h.file->doc.items)) {
        // Each imported item must carry exactly one value per field, seventeen here, whatever
        // column count the CSV had.
        if (item->values.size() != h.file->doc.fields.size())
            std::abort();
    }
    h.dropItems();
    return 0;
}
