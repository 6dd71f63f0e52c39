/*
 * Times the entry form on generated collections. Env makes a temporary home with images and cache
 * folders, settings, storage and a data file, and its helpers add pages, fields and blank items to
 * that data file. Each benchmark fills an Env, then builds a CEntryDlgWin and lays it out with
 * updateLayout. The destructor frees the items that Env created.
 */
#include "appsettings.h"
#include "datafile.h"
#include "entrydlg.h"
#include "storage.h"

#include <QDir>
#include <QTemporaryDir>

#include "benchmain.h"

namespace {

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> df;

    Env()
    {
        // HOME is set before CAppSettings is constructed, so anything it derives from HOME lands
        // inside the temporary folder.
        qputenv("HOME", QFile::encodeName(dir.path()));
        settings.reset(new CAppSettings);
        CStorageSettings s;
        s.imagesFolder = dir.path() + QStringLiteral("/images/");
        s.cacheFolder = dir.path() + QStringLiteral("/cache/");
        QDir().mkpath(s.imagesFolder);
        QDir().mkpath(s.cacheFolder);
        storage.reset(new CStorage(nullptr, s));
        df.reset(new CDataFile(storage.get(), settings.get(), false));
    }
    ~Env()
    {
        // Items come from new in items(), so each is released through freeDataLine and then
        // deleted. The list is cleared afterwards so it holds no dangling pointers.
        for (CDataFile::slinedata* item : df->doc.items) {
            df->freeDataLine(item);
            delete item;
        }
        df->doc.items.clear();
    }

    void pages(int count)
    {
        for (int i = 0; i < count; ++i) {
            CDataFile::sentryform page;
            page.name = QStringLiteral("Page %1").arg(i + 1);
            df->doc.forms.append(page);
        }
    }

    void field(int type, const QString& id, int page, int cell)
    {
        CDataFile::sdtype f;
        f.type = type;
        f.fieldID = id;
        f.title = id;
        f.page = page;
        // Cells run two per row: x is 0 or 50, and y steps by 3. Positions pack the column in the
        // low byte and the row above it, so cell 5 gives x=50, y=6, titlePos=1586 and
        // editorPos=1599.
        const int x = (cell % 2) * 50;
        const int y = (cell / 2) * 3;
        f.titlePos = x + 256 * y;
        f.titleSize = 12 + 256 * 2;
        f.editorPos = (x + 13) + 256 * y;
        f.editorSize = 30 + 256 * 3;
        df->doc.fields.append(f);
    }

    void items(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            df->doc.items.append(item);
        }
    }
};

} // namespace

// Building the form of a large structure: 200 fields of the common kinds over 5 pages.
static void BM_BuildForm200Fields(benchmark::State& state)
{
    Env env;
    env.pages(5);
    const int kinds[] = {CDataFile::ET_STRING, CDataFile::ET_NUMBER, CDataFile::ET_DATE, CDataFile::ET_CATEGORY,
                         CDataFile::ET_INTEGER, CDataFile::ET_RATING, CDataFile::ET_TEXT, CDataFile::ET_TIME};
    // Field i goes on page 1 + i/40 in cell i%40, so each of the 5 pages holds 40 fields cycling
    // through the 8 kinds.
    for (int i = 0; i < 200; ++i)
        env.field(kinds[i % 8], QStringLiteral("f%1").arg(i), 1 + i / 40, i % 40);
    for (auto _ : state) {
        CEntryDlgWin win(nullptr, env.storage.get(), env.settings.get());
        win.entryDlg->updateLayout(env.df.get());
        benchmark::DoNotOptimize(win.entryDlg->fieldWidgets.size());
    }
}
BENCHMARK(BM_BuildForm200Fields)->Unit(benchmark::kMillisecond);

// Loading one item of a large collection: each Category list is gathered from every item.
static void BM_LoadItem5Categories100000Items(benchmark::State& state)
{
    Env env;
    env.pages(1);
    for (int c = 0; c < 5; ++c)
        env.field(CDataFile::ET_CATEGORY, QStringLiteral("cat%1").arg(c), 1, c);
    env.items(100000);
    // The only fields are the five categories, so values[c] is category c. The names come from
    // (i*7+c)%300, giving up to 300 distinct names per field; for example item 0 gets Category 2
    // in field 2.
    for (int i = 0; i < env.df->doc.items.size(); ++i)
        for (int c = 0; c < 5; ++c)
            *static_cast<QString*>(env.df->doc.items[i]->values[c]) = QStringLiteral("Category %1").arg((i * 7 + c) % 300);
    // The form is built once, untimed, and the loop only reloads item 500.
    CEntryDlgWin win(nullptr, env.storage.get(), env.settings.get());
    win.entryDlg->updateLayout(env.df.get());
    for (auto _ : state)
        win.entryDlg->updateLayout(env.df.get(), env.df->doc.items[500], false, 500, false, true);
}
BENCHMARK(BM_LoadItem5Categories100000Items)->Unit(benchmark::kMillisecond);

// A store while the refresh-all flag is set recomputes both formulas of every item.
static void BM_RefreshAllStore100000Items2Formulas(benchmark::State& state)
{
    Env env;
    env.pages(1);
    env.field(CDataFile::ET_NUMBER, QStringLiteral("price"), 1, 0);
    env.field(CDataFile::ET_INTEGER, QStringLiteral("qty"), 1, 1);
    env.field(CDataFile::ET_FORMULA, QStringLiteral("total"), 1, 2);
    env.field(CDataFile::ET_FORMULA, QStringLiteral("next"), 1, 3);
    // The formula text goes in the field's values list; indexes 2 and 3 are the two Formula fields
    // added above.
    env.df->doc.fields[2].values = {QStringLiteral("f_price * f_qty")};
    env.df->doc.fields[3].values = {QStringLiteral("f_qty + 1")};
    env.items(100000);
    CEntryDlgWin win(nullptr, env.storage.get(), env.settings.get());
    win.entryDlg->updateLayout(env.df.get());
    for (auto _ : state) {
        win.entryDlg->updateLayout(env.df.get(), env.df->doc.items[0], false, 0, false, true);
        // The flag is set anew each round, so every timed store runs with refresh-all on.
        env.df->doc.formulasChanged = true;
        win.entryDlg->OnOk(true);
    }
}
BENCHMARK(BM_RefreshAllStore100000Items2Formulas)->Unit(benchmark::kMillisecond)->Iterations(2);

ZR_BENCHMARK_MAIN()
