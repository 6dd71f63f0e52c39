#pragma once

// A collection as a person with a large one has it, on disk: 20 fields of mixed kinds, titles,
// descriptions and notes of 10 to 200 characters, 3,000 categories, every second item with a
// picture whose thumbnail is in the cache, the collection file and its images folder in the
// documents folder. Built once per size and process by the main window's own save; the pictures
// are hard links to a few real JPEG files, so a million of them takes little disk.
#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "entrydlg.h"
#include "modalseam.h"
#include "startup.h"
#include "storage.h"
#include "zr.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <random>

namespace LargeCollection {

// Field kinds in field order; the first ten are grid columns.
enum Field {
    Title, Thumbnail, Category, State, Tags, Price, Date, Rating, Authors, Country,
    Images, Description, Code, Notes, Manufacturer, Quantity, Time, Place, Year, Comments, FieldCount
};

inline int typeOf(int field)
{
    static const int types[FieldCount] = {
        CDataFile::ET_STRING,   CDataFile::ET_ICON,   CDataFile::ET_CATEGORY, CDataFile::ET_FIXEDCATEGORY,
        CDataFile::ET_TAGS,     CDataFile::ET_NUMBER, CDataFile::ET_DATE,     CDataFile::ET_RATING,
        CDataFile::ET_AUTHORS,  CDataFile::ET_STRING, CDataFile::ET_IMAGELIST, CDataFile::ET_TEXT,
        CDataFile::ET_STRING,   CDataFile::ET_STRING, CDataFile::ET_STRING,   CDataFile::ET_INTEGER,
        CDataFile::ET_TIME,     CDataFile::ET_LOCATION, CDataFile::ET_INTEGER, CDataFile::ET_STRING};
    return types[field];
}

inline const char* idOf(int field)
{
    static const char* ids[FieldCount] = {"title", "icon", "categ", "stat", "tags", "price", "date", "rating",
                                          "authors", "country", "images", "descr", "code", "notes",
                                          "manufacturer", "quantity", "time", "place", "year", "comments"};
    return ids[field];
}

class Texts
{
public:
    explicit Texts(unsigned seed) : rng(seed)
    {
        const char* base[] = {"silver", "gold", "coin", "stamp", "first", "issue", "edition", "rare", "mint",
                              "condition", "album", "series", "commemorative", "portrait", "king", "queen",
                              "republic", "empire", "letter", "postmark", "overprint", "perforated", "proof",
                              "uncirculated", "bronze", "copper", "nickel", "minted", "year", "obverse",
                              "reverse", "inscription", "collection", "catalogue", "number", "variety", "error",
                              "double", "struck", "die", "crack", "edge", "lettering", "grade", "fine", "very",
                              "extremely", "good", "poor", "bought", "market", "dealer", "auction", "lot",
                              "estate", "family", "gift", "original", "box", "certificate", "sleeve", "paper",
                              "ink", "colour", "shade", "watermark", "sheet", "block", "pair", "strip", "used",
                              "unused", "hinged", "gum", "cancel", "cover", "envelope", "airmail", "railway",
                              "harbour", "castle", "bridge", "river", "mountain", "flower", "bird", "animal",
                              "ship", "train", "Vienna", "Berlin", "Paris", "London", "Rome", "Madrid", "Oslo",
                              "Prague", "Zürich", "Kraków", "Malmö", "Ørsted", "Łódź", "São", "Paulo"};
        for (const char* word : base)
            words << QString::fromUtf8(word);
    }

    int number(int below) { return int(rng() % unsigned(below)); }

    // Words up to a length between `low` and `high` characters; some start with a capital.
    QString text(int low, int high)
    {
        const int length = low + number(high - low + 1);
        QString out;
        out.reserve(length + 16);
        while (out.size() < length) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            QString word = words.at(number(words.size()));
            if (number(5) == 0)
                word[0] = word.at(0).toUpper();
            out += word;
            if (number(13) == 0)
                out += QString::number(number(2000));
        }
        out.truncate(length);
        return out;
    }

    QStringList words;

private:
    std::mt19937 rng;
};

// Times of a round: the CPU time of the calling thread and the wall time, in seconds.
inline double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

inline double wallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

inline double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// With ZR_PERF_CONTROL=ctl-fifo,ack-fifo (perf record -D -1 --control fifo:...) a profiler records
// only the timed parts.
class Profiler
{
public:
    static void enable(bool on)
    {
        static Profiler profiler;
        if (profiler.control < 0)
            return;
        const char* word = on ? "enable\n" : "disable\n";
        if (::write(profiler.control, word, strlen(word)) < 0)
            return;
        char ack[16];
        if (profiler.ack >= 0 && ::read(profiler.ack, ack, sizeof ack) < 0)
            return;
    }

private:
    Profiler()
    {
        const QList<QByteArray> fifos = qgetenv("ZR_PERF_CONTROL").split(',');
        if (fifos.first().isEmpty())
            return;
        control = ::open(fifos.first().constData(), O_WRONLY);
        if (fifos.size() > 1)
            ack = ::open(fifos.at(1).constData(), O_RDONLY);
    }
    int control = -1;
    int ack = -1;
};

// A benchmark of the large collections: its name, its body and its rounds.
struct SizedBenchmark {
    const char* name;
    void (*run)(benchmark::State&);
    int iterations;
};

// Memory a collection frees stays with the process: on a virtual machine every page the system
// hands out again costs a fault, which would swamp the work measured here.
// ZR_BENCH_NATURAL_HEAP=1 leaves the allocator as a program finds it.
inline void keepTheHeap()
{
    if (!qEnvironmentVariableIsSet("ZR_BENCH_NATURAL_HEAP")) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 25);
    }
}

// Registers every benchmark at 10,000, 100,000 and 1,000,000 items, every benchmark of one size
// before the next: building a collection of a million items takes minutes, and the data of one
// size is built once. More rounds for a profiler: ZR_LARGE_ITERATIONS=n.
inline bool registerAtEverySize(std::initializer_list<SizedBenchmark> benchmarks)
{
    keepTheHeap();
    const int more = qEnvironmentVariableIntValue("ZR_LARGE_ITERATIONS");
    for (int size : {10000, 100000, 1000000}) {
        for (const SizedBenchmark& b : benchmarks)
            benchmark::RegisterBenchmark(b.name, b.run)
                ->Arg(size)
                ->Iterations(more > 0 ? more : b.iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}

// A window whose item entry form is answered with Ok at once.
struct Window {
    QTemporaryDir home;
    std::unique_ptr<ZR> top;
    CCollector* collector = nullptr;
    CDataFile* df = nullptr;

    Window()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        ZRStartup::setApplicationNames();
        CCollector::startupTickInterval = 100000000;
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            if (auto* win = qobject_cast<CEntryDlgWin*>(dialog))
                win->entryDlg->okButton->click();
            return 0;
        };
        openWindow();
    }

    void openWindow()
    {
        top.reset(new ZR);
        top->resize(1280, 900);
        collector = top->collector;
        collector->appSettings->firstRun = false;
        df = collector->dataFile;
        top->show();
    }

    // The top window goes as it does when the program ends; openWindow() makes the next one.
    void closeWindow()
    {
        top.reset();
        collector = nullptr;
        df = nullptr;
    }
};

inline Window& window()
{
    static Window* w = nullptr;
    if (!w) {
        w = new Window;
        // The window lives as long as the process; its folder of large files must not outlive it.
        std::atexit([] { w->home.remove(); });
    }
    return *w;
}

inline CCollector* mainWindow()
{
    return window().collector;
}

// The events an input posted, then the window as the screen shows it.
inline void settleAndPaint()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    window().top->repaint();
}

// Heap bytes in use, for the memory an open collection takes: in every arena, since items read on
// threads are allocated in those threads' arenas (mallinfo2 counts the main arena alone). The
// totals that close malloc_info's report are those of all arenas: what the system gave, less the
// free chunks (the top of each arena among them), plus the blocks mapped on their own.
inline qint64 heapInUse()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    fclose(out);
    const QByteArray report(text, int(size));
    free(text);
    const QByteArray totals = report.mid(report.lastIndexOf("</heap>"));
    auto sizeOf = [&totals](const char* tag) {
        const int at = totals.indexOf(tag);
        if (at < 0)
            return qint64(0);
        const int from = totals.indexOf("size=\"", at) + 6;
        return totals.mid(from, totals.indexOf('"', from) - from).toLongLong();
    };
    return sizeOf("<system type=\"current\"") - sizeOf("<total type=\"fast\"") - sizeOf("<total type=\"rest\"")
           + sizeOf("<total type=\"mmap\"");
}

// Three fields beside the twenty, after them and in the grid: Total = price * quantity, Kind
// ("many" above 20 pieces, else "few") and Twice = rating * 2, as Formula fields (Kind giving
// texts) or, for a counterpart, as Number fields holding numbers of their own. Such a collection
// shows every field on its entry form.
enum class Extra { None, Formulas, Numbers };

// One collection of `items` items on disk, opened in the window.
struct Collection {
    int items = 0;
    Extra extra = Extra::None;
    QString folder; // ends without "/"
    QString fileName;
    QString barePath; // the same item values with no collection around them
    int pictures = 0;

    QString path() const { return folder + QLatin1Char('/') + fileName; }

    explicit Collection(int count, Extra extra = Extra::None)
        : items(count)
        , extra(extra)
    {
        Window& w = window();
        CDataFile* df = w.df;
        df->clearDoc();
        fileName = QStringLiteral("Large%1%2.zr")
                       .arg(count)
                       .arg(QLatin1String(extra == Extra::Formulas ? "F" : extra == Extra::Numbers ? "N" : ""));
        folder = w.home.path() + QStringLiteral("/docs/") + fileName;
        QDir().mkpath(folder);
        barePath = w.home.path() + QStringLiteral("/bare%1.bin").arg(count);
        df->docFolder = folder;
        df->fileName = fileName;
        df->doc.title = QStringLiteral("Large %1").arg(count);
        df->doc.uniqueId = QStringLiteral("5e%1").arg(count);
        df->doc.imagesPerItem = 1;
        df->doc.previewQuality = 1;

        Texts texts(20240601u + unsigned(count));
        QVector<QString> categories;
        for (int c = 0; c < 3000; ++c)
            categories << texts.text(8, 30) + QStringLiteral(" %1").arg(c);
        QVector<QString> countries;
        for (int c = 0; c < 60; ++c)
            countries << texts.text(5, 14);
        QVector<QString> makers;
        for (int c = 0; c < 500; ++c)
            makers << texts.text(6, 24);
        QVector<QString> people;
        for (int c = 0; c < 400; ++c)
            people << texts.words.at(texts.number(texts.words.size())) + QLatin1Char(' ')
                          + texts.words.at(texts.number(texts.words.size()));

        for (int f = 0; f < FieldCount; ++f) {
            CDataFile::sdtype field;
            field.type = typeOf(f);
            field.fieldID = QString::fromLatin1(idOf(f));
            field.title = field.fieldID.at(0).toUpper() + field.fieldID.mid(1);
            field.gridColumn = f < 10 ? 1 : 0;
            field.gridPos = f < 10 ? f + 1 : 0;
            field.gridWidth = f == Title ? 220 : 90;
            if (f == State)
                field.values = {QStringLiteral("Have"), QStringLiteral("Want"), QStringLiteral("Sold"),
                                QStringLiteral("Ordered"), QStringLiteral("Lent")};
            else if (f == Tags)
                for (int t = 0; t < 30; ++t)
                    field.values << texts.text(4, 12);
            else if (f == Category)
                for (int c = 0; c < 100; ++c)
                    field.values << categories.at(c);
            df->doc.fields.append(field);
        }
        CDataFile::sentryform page;
        page.name = QStringLiteral("Main");
        df->doc.forms.append(page);
        df->construcDataLine(df->doc.templateItem);

        df->doc.items.reserve(count);
        for (int n = 0; n < count; ++n) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            item->staticId = 7000000 + n;
            QVector<void*>& v = item->values;
            *static_cast<QString*>(v[Title]) = texts.text(10, 200);
            *static_cast<QString*>(v[Category]) = categories.at(texts.number(categories.size()));
            *static_cast<QString*>(v[State]) = df->doc.fields[State].values.at(texts.number(5));
            for (int t = texts.number(4); t > 0; --t)
                static_cast<CDataFile::SDTCategorySet*>(v[Tags])->values << texts.number(30);
            *static_cast<double*>(v[Price]) = texts.number(100000) / 100.0;
            *static_cast<int*>(v[Date]) = (1900 + texts.number(125)) * 65536 + (1 + texts.number(12)) * 256
                                          + 1 + texts.number(28);
            *static_cast<int*>(v[Rating]) = texts.number(6);
            QStringList& authors = static_cast<CDataFile::SDTStringList*>(v[Authors])->values;
            for (int a = 1 + texts.number(2); a > 0; --a)
                authors << people.at(texts.number(people.size()));
            *static_cast<QString*>(v[Country]) = countries.at(texts.number(countries.size()));
            if (n % 2 == 0) {
                idNameImg picture;
                picture.id = n / 2 + 1;
                picture.name = QStringLiteral("photo%1.jpg").arg(n);
                static_cast<CDataFile::SDTImageList*>(v[Images])->images << picture;
                auto* icon = static_cast<CDataFile::SDTIcon*>(v[Thumbnail]);
                icon->iconId = picture.id;
                icon->stamp = 1700000000000LL + n;
                ++pictures;
            }
            *static_cast<QString*>(v[Description]) = texts.text(10, 200);
            *static_cast<QString*>(v[Code]) = QStringLiteral("C-%1-%2").arg(texts.number(100000)).arg(n % 97);
            *static_cast<QString*>(v[Notes]) = texts.text(10, 200);
            *static_cast<QString*>(v[Manufacturer]) = makers.at(texts.number(makers.size()));
            *static_cast<int*>(v[Quantity]) = 1 + texts.number(20);
            *static_cast<int*>(v[Time]) = texts.number(24) * 65536 + texts.number(60) * 256;
            auto* place = static_cast<CDataFile::SDTLocation*>(v[Place]);
            place->latitude = texts.number(18000) / 100.0 - 90;
            place->longitude = texts.number(36000) / 100.0 - 180;
            *static_cast<int*>(v[Year]) = 1900 + texts.number(125);
            *static_cast<QString*>(v[Comments]) = texts.text(10, 200);
            df->doc.items.append(item);
        }
        df->genLocalData();

        QFile bare(barePath);
        bare.open(QIODevice::WriteOnly);
        QDataStream out(&bare);
        out.setVersion(QDataStream::Qt_4_8);
        out << qint32(count);
        for (CDataFile::slinedata* item : qAsConst(df->doc.items))
            df->saveDataLine(out, item);
        bare.close();

        if (extra != Extra::None)
            addExtraFields(df);

        // The file first: saving points the image store at the collection's two folders.
        df->saveToFile(folder + QLatin1Char('/'), path(), false, true);
        writePictures();
        df->clearDoc();
    }

    // The fields of `extra`, with a value in every item; the plain stream holds the twenty only.
    void addExtraFields(CDataFile* df)
    {
        const bool formulas = extra == Extra::Formulas;
        const char* ids[3] = {"total", "kind", "twice"};
        const char* given[3] = {"f_price * f_quantity", "f_quantity > 20 ? \"many\" : \"few\"", "f_rating * 2"};
        const int type = formulas ? CDataFile::ET_FORMULA : CDataFile::ET_NUMBER;
        for (int e = 0; e < 3; ++e) {
            CDataFile::sdtype field;
            field.type = type;
            field.fieldID = QString::fromLatin1(ids[e]);
            field.title = field.fieldID.at(0).toUpper() + field.fieldID.mid(1);
            field.gridColumn = 1;
            field.gridPos = 11 + e;
            field.gridWidth = 90;
            if (formulas) {
                field.values = {QString::fromLatin1(given[e])};
                field.flags = e == 1 ? 2 : 0;
            }
            df->doc.fields.append(field);
        }
        // Every field on the entry form, three to a row, where the commands of these collections
        // edit them (places and sizes in cells of 8 pixels: x in the low byte, y above it).
        for (int f = 0; f < df->doc.fields.size(); ++f) {
            CDataFile::sdtype& field = df->doc.fields[f];
            const int x = (f % 3) * 27;
            const int y = (f / 3) * 6;
            field.page = 1;
            field.titlePos = x | (y << 8);
            field.editorPos = x | ((y + 2) << 8);
            field.titleSize = 25 | (2 << 8);
            field.editorSize = 25 | (3 << 8);
        }
        QVector<CDataFile::slinedata*> all = df->doc.items;
        all.append(df->doc.templateItem);
        for (CDataFile::slinedata* item : qAsConst(all)) {
            const double price = *static_cast<double*>(item->values[Price]);
            const int quantity = *static_cast<int*>(item->values[Quantity]);
            const int rating = *static_cast<int*>(item->values[Rating]);
            const double numbers[3] = {price * quantity, quantity > 20 ? 1.0 : 0.0, rating * 2.0};
            for (int e = 0; e < 3; ++e) {
                void* value = CDataFile::newField(CDataFile::EntryTypes(type));
                if (!formulas)
                    *static_cast<double*>(value) = numbers[e];
                item->values.append(value);
            }
        }
        df->genLocalData();
    }

    ~Collection()
    {
        Window& w = window();
        w.df->clearDoc();
        QDir(folder).removeRecursively();
        // A window that opened no collection has no cache folder: an empty path is the current one.
        const QString cache = w.df->storage->settings.cacheFolder;
        if (!cache.isEmpty())
            QDir(cache).removeRecursively();
        QFile::remove(barePath);
    }

    // Pictures and their thumbnails, each a hard link to one of a few real JPEG files (a file
    // system allows some tens of thousands of links to one file).
    void writePictures()
    {
        CStorage* store = window().collector->storage;
        const QString images = store->settings.imagesFolder;
        QDir().mkpath(images);
        QDir().mkpath(store->settings.cacheFolder);
        QString seedPicture;
        QString seedThumb;
        for (int id = 1; id <= pictures; ++id) {
            if ((id - 1) % 50000 == 0) {
                QImage picture(320, 240, QImage::Format_RGB32);
                picture.fill(QColor::fromHsv(id % 360, 160, 200));
                seedPicture = images + QStringLiteral("seed%1.jpg").arg(id);
                picture.save(seedPicture, "JPG");
                seedThumb = store->settings.cacheFolder + QStringLiteral("seed%1").arg(id);
                picture.scaled(256, 256, Qt::KeepAspectRatio).save(seedThumb, "JPG");
            }
            const QString name = store->getNamebyID(id, false);
            ::link(QFile::encodeName(seedPicture).constData(), QFile::encodeName(name).constData());
            ::link(QFile::encodeName(seedThumb).constData(), QFile::encodeName(store->genNamebyID(id)).constData());
        }
        // The seeds are not the store's files; the thumbnails' sync would take them for stale ones.
        for (int id = 1; id <= pictures; id += 50000) {
            QFile::remove(images + QStringLiteral("seed%1.jpg").arg(id));
            QFile::remove(store->settings.cacheFolder + QStringLiteral("seed%1").arg(id));
        }
    }

    // Opens the collection through the main window's command, as the start window does.
    void open()
    {
        CDataFile* df = window().df;
        df->clearDoc();
        df->docFolder = folder;
        df->fileName = fileName;
        window().collector->OnOpenDoc(true);
    }
};

// The plain read: the item values of the collection file, from a stream holding nothing else,
// into items built the way the loader builds them.
inline QVector<CDataFile::slinedata*> bareRead(const Collection& c)
{
    QFile file(c.barePath);
    file.open(QIODevice::ReadOnly);
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_8);
    qint32 count = 0;
    in >> count;
    QVector<CDataFile::slinedata*> items;
    items.reserve(count);
    for (int n = 0; n < count; ++n) {
        auto* item = new CDataFile::slinedata;
        item->values.reserve(FieldCount);
        for (int f = 0; f < FieldCount; ++f)
            item->values.append(CDataFile::newField(CDataFile::EntryTypes(typeOf(f))));
        item->number = n;
        item->lastChange = QDateTime::currentDateTimeUtc();
        in >> item->lastChange >> item->staticId;
        for (int f = 0; f < FieldCount; ++f) {
            void* v = item->values[f];
            switch (typeOf(f)) {
            case CDataFile::ET_NUMBER:
                in >> *static_cast<double*>(v);
                break;
            case CDataFile::ET_INTEGER:
            case CDataFile::ET_DATE:
            case CDataFile::ET_RATING:
            case CDataFile::ET_TIME:
                in >> *static_cast<int*>(v);
                break;
            case CDataFile::ET_IMAGELIST: {
                qint32 k = 0;
                in >> k;
                for (int i = 0; i < k; ++i) {
                    idNameImg ref;
                    in >> ref.id >> ref.name;
                    static_cast<CDataFile::SDTImageList*>(v)->images << ref;
                }
                break;
            }
            case CDataFile::ET_TAGS: {
                qint32 k = 0;
                in >> k;
                for (int i = 0; i < k; ++i) {
                    qint32 tag = 0;
                    in >> tag;
                    static_cast<CDataFile::SDTCategorySet*>(v)->values << tag;
                }
                break;
            }
            case CDataFile::ET_ICON:
                in >> static_cast<CDataFile::SDTIcon*>(v)->iconId >> static_cast<CDataFile::SDTIcon*>(v)->stamp;
                break;
            case CDataFile::ET_AUTHORS: {
                qint32 k = 0;
                in >> k;
                for (int i = 0; i < k; ++i) {
                    QString name;
                    in >> name;
                    static_cast<CDataFile::SDTStringList*>(v)->values << name;
                }
                break;
            }
            case CDataFile::ET_LOCATION:
                in >> static_cast<CDataFile::SDTLocation*>(v)->latitude
                    >> static_cast<CDataFile::SDTLocation*>(v)->longitude;
                break;
            default:
                in >> *static_cast<QString*>(v);
                break;
            }
        }
        items.append(item);
    }
    if (in.status() != QDataStream::Ok || items.size() != c.items)
        qFatal("the plain stream did not read back");
    return items;
}

inline void freeBare(const QVector<CDataFile::slinedata*>& items)
{
    for (CDataFile::slinedata* item : items) {
        for (int f = 0; f < FieldCount; ++f)
            CDataFile::deleteField(item->values[f], CDataFile::EntryTypes(typeOf(f)));
        delete item;
    }
}

// The collection of the size a benchmark asks for; the previous one is removed first.
inline Collection& collection(int items, Extra extra = Extra::None)
{
    static std::unique_ptr<Collection> current;
    if (!current || current->items != items || current->extra != extra) {
        current.reset();
        current.reset(new Collection(items, extra));
    }
    return *current;
}

// A saved filter of five conditions over text, number and rating columns; `round` changes its
// first word, so that a cache cannot answer one round from the round before.
inline CDataFile::sFilter fiveConditions(int round)
{
    auto condition = [](int connector, int op, int field, const QString& value) {
        CDataFile::sFormulaElement c;
        c.connector = connector;
        c.op = op;
        c.field = field;
        c.value = value;
        return c;
    };
    CDataFile::sFilter filter;
    filter.name = QStringLiteral("Five");
    filter.conditions = {condition(1, CDataFile::FO_CONTAINS, Title, round % 2 ? QStringLiteral("gold") : QStringLiteral("silver")),
                         condition(3, CDataFile::FO_GREATER_EQUAL, Price, QStringLiteral("100")),
                         condition(3, CDataFile::FO_LESS, Rating, QStringLiteral("5")),
                         condition(2, CDataFile::FO_STARTS_WITH, Country, QStringLiteral("b")),
                         condition(3, CDataFile::FO_NOT_CONTAINS, Notes, QStringLiteral("poor"))};
    return filter;
}

// The first `count` rows of the grid as the selection.
inline void selectFirstRows(QTableView* grid, int count)
{
    QAbstractItemModel* model = grid->model();
    const int last = qMin(count, model->rowCount()) - 1;
    grid->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(last, model->columnCount() - 1)),
                                   QItemSelectionModel::ClearAndSelect);
}

// Takes away the item an add appended, the way the delete command leaves the collection, so that
// the next round starts at the same size. Like the command, it waits first for a save writing the
// items beside the window (an autosave comes due in a long run).
inline void dropAddedItem(CCollector* collector, CDataFile* df)
{
    collector->waitForSavedItems();
    const int last = df->doc.items.size() - 1;
    CDataFile::slinedata* added = df->doc.items.takeLast();
    df->itemsRemoved({last});
    df->freeDataLine(added);
    delete added;
    collector->refreshRows(true);
}

// Takes away the items that copies appended from position `first` on, with their pictures and
// thumbnails on disk, the way the delete command leaves the collection, so that the next round
// starts at the same size. Returns how many pictures went with them. Waits first, as dropAddedItem.
inline int dropCopiedItems(CCollector* collector, CDataFile* df, CStorage* store, int first)
{
    collector->waitForSavedItems();
    int pictures = 0;
    QVector<int> positions;
    for (int position = first; position < df->doc.items.size(); ++position) {
        positions << position;
        for (const idNameImg& picture :
             static_cast<CDataFile::SDTImageList*>(df->doc.items[position]->values[Images])->images) {
            QFile::remove(store->getNamebyID(picture.id, false));
            QFile::remove(store->genNamebyID(picture.id));
            ++pictures;
        }
    }
    store->delImageIds(positions);
    while (df->doc.items.size() > first) {
        CDataFile::slinedata* copy = df->doc.items.takeLast();
        df->freeDataLine(copy);
        delete copy;
    }
    df->itemsRemoved(positions);
    collector->refreshRows(true);
    return pictures;
}

} // namespace LargeCollection
