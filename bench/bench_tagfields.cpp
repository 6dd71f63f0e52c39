/*
 * Times three tag and category dialogs over a generated collection of 100,000 items. The first
 * rebuilds the tag list. The second deletes 100 checked category values per run. The third sorts
 * category values in alternating order. Setup owns the settings and the collection, and each
 * benchmark opens its dialog window over them. The delete benchmark installs a modal hook that
 * clicks Ok on the info dialog before opening its window, and resets the hooks at the end.
 */
#include "appsettings.h"
#include "catmanagerdlg.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "tagsdlg.h"

#include "benchmain.h"

#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace {

constexpr int itemCount = 100000;
constexpr int tagFields = 5;
constexpr int tagValues = 1000;
constexpr int categoryTexts = 5000;

// 100,000 items with five Tags fields of 1,000 values (three tags each) and a Category field
// whose items hold 5,000 different texts, 500 of them offered in the value list.
std::unique_ptr<CDataFile> makeCollection(CAppSettings* settings)
{
    std::unique_ptr<CDataFile> file(new CDataFile(nullptr, settings, false));
    file->fileName = QStringLiteral("bench.zr");
    file->docFolder = QStringLiteral("/nonexistent/bench");
    for (int f = 0; f < tagFields; ++f) {
        CDataFile::sdtype field;
        field.type = CDataFile::ET_TAGS;
        field.title = QStringLiteral("Tags %1").arg(f);
        field.gridColumn = 1;
        for (int v = 0; v < tagValues; ++v)
            field.values.append(QStringLiteral("tag %1-%2").arg(f).arg((v * 7919) % tagValues));
        file->doc.fields.append(field);
    }
    CDataFile::sdtype kind;
    kind.type = CDataFile::ET_CATEGORY;
    kind.title = QStringLiteral("Kind");
    // Only every tenth text goes into the list, kind 0, kind 10 up to kind 4990, so most item
    // texts below are not among the offered values.
    for (int v = 0; v < categoryTexts; v += 10)
        kind.values.append(QStringLiteral("kind %1").arg(v));
    file->doc.fields.append(kind);

    auto fill = [&](CDataFile::slinedata* item, int i) {
        // One value is created per field, in field order, so indexes 0 to 4 are the Tags fields
        // and index tagFields is Kind.
        for (const CDataFile::sdtype& field : qAsConst(file->doc.fields))
            item->values.append(CDataFile::newField(CDataFile::EntryTypes(field.type)));
        for (int f = 0; f < tagFields; ++f) {
            auto* tags = static_cast<CDataFile::SDTCategorySet*>(item->values[f]);
            // Every tenth item has no tags; the others get three indexes, for example i = 1 and f
            // = 0 give {31, 17, 14}.
            if (i % 10 != 0)
                tags->values = {(i * 31 + f) % tagValues, (i * 17 + 3 * f) % tagValues, (i * 13 + 1) % tagValues};
        }
        // Every twentieth item keeps an empty Kind text.
        if (i % 20 != 0)
            *static_cast<QString*>(item->values[tagFields]) = QStringLiteral("kind %1").arg(i % categoryTexts);
    };
    // The template item gets the values of item 1.
    fill(file->doc.templateItem, 1);
    file->doc.items.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        auto* item = new CDataFile::slinedata;
        fill(item, i);
        file->doc.items.append(item);
    }
    return file;
}

struct Setup {
    CAppSettings settings;
    std::unique_ptr<CDataFile> file = makeCollection(&settings);
};

void BM_TagTree(benchmark::State& state)
{
    Setup s;
    CTagsDlgWin win(s.file.get(), &s.settings, nullptr);
    for (auto _ : state)
        win.tagsDlg->updateList();
}
BENCHMARK(BM_TagTree)->Unit(benchmark::kMillisecond);

void BM_CategoryManagerDelete100(benchmark::State& state)
{
    Setup s;
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        // The cast assumes that every modal dialog shown during this benchmark is a CInfoDlgWin.
        static_cast<CInfoDlgWin*>(dialog)->infoDlg->okButton->click();
        return 0;
    };
    CCatManagerDlgWin win(s.file.get(), &s.settings, nullptr);
    CCatManagerDlg* dlg = win.catManagerDlg;
    for (auto _ : state) {
        state.PauseTiming();
        // Checks rows 0, 5 up to 495 before each timed delete, so the list must still have at
        // least 496 rows at every run.
        for (int i = 0; i < 100; ++i)
            dlg->valueList->item(i * 5)->setCheckState(Qt::Checked);
        state.ResumeTiming();
        dlg->OnDelCat();
    }
    CModalSeam::resetHooks();
}
// Five deletions of 100 values each, from 1,000 down to 500 values.
BENCHMARK(BM_CategoryManagerDelete100)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CategoryManagerSort(benchmark::State& state)
{
    Setup s;
    CCatManagerDlgWin win(s.file.get(), &s.settings, nullptr);
    bool descending = false;
    for (auto _ : state) {
        // The sort direction flips on each run, so successive runs alternate between ascending and
        // descending.
        win.catManagerDlg->OnAZSelCat(descending);
        descending = !descending;
    }
}
BENCHMARK(BM_CategoryManagerSort)->Unit(benchmark::kMillisecond);

} // namespace

ZR_BENCHMARK_MAIN();
