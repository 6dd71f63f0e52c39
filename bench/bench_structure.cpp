/*
 * Compares the structure editor's Ok with a plain loop that does similar data work on the same
 * generated collection: 20 fields of mixed types at 10,000 and 100,000 items. makeCollection
 * builds the fields and fills every item and the template item according to each field's type.
 * While a Yes object is alive, modal dialogs run through a hook that clicks Ok on info boxes. Each
 * iteration builds a fresh collection with timing paused, times only the apply or the loop, and
 * then destroys the collection.
 */
#include "appsettings.h"
#include "ctmpleditor.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"

#include "benchmain.h"

#include <QPushButton>

#include <memory>

namespace {

// Twenty fields of mixed kinds, as a real collection has them.
const int fieldTypes[] = {CDataFile::ET_STRING,   CDataFile::ET_NUMBER,   CDataFile::ET_INTEGER,
                          CDataFile::ET_DATE,     CDataFile::ET_TEXT,     CDataFile::ET_IMAGELIST,
                          CDataFile::ET_CATEGORY, CDataFile::ET_CATEGORY, CDataFile::ET_FIXEDCATEGORY,
                          CDataFile::ET_TAGS,     CDataFile::ET_RATING,   CDataFile::ET_NUMBER,
                          CDataFile::ET_STRING,   CDataFile::ET_STRING,   CDataFile::ET_TEXT,
                          CDataFile::ET_TIME,     CDataFile::ET_DATE,     CDataFile::ET_INTEGER,
                          CDataFile::ET_STRING,   CDataFile::ET_NUMBER};
// The number of entries in fieldTypes, 20, which is also the field count every item gets.
constexpr int fieldCount = int(sizeof(fieldTypes) / sizeof(fieldTypes[0]));
// The field whose type the benchmark changes.
constexpr int priceField = 1;

QString textOf(int i, int field)
{
    // 10 to 200 characters.
    const int length = 10 + (i * 37 + field * 11) % 191;
    // The prefix is cut or padded to the target length; for example, i = 2 and field 1 give 10 +
    // (74 + 11) % 191 = 95 characters.
    QString text = QStringLiteral("Item %1 field %2 ").arg(i).arg(field);
    // Filler text is appended until the string is long enough, then truncate cuts it to exactly
    // the target length.
    while (text.size() < length)
        text += QStringLiteral("lorem ipsum dolor ");
    text.truncate(length);
    return text;
}

std::unique_ptr<CDataFile> makeCollection(CAppSettings* settings, int items)
{
    std::unique_ptr<CDataFile> file(new CDataFile(nullptr, settings, false));
    file->fileName = QStringLiteral("bench.zr");
    file->docFolder = QStringLiteral("/nonexistent/bench");
    // There is a single form named Main, and every field below is placed on page 1, column 1.
    file->doc.forms = {{QStringLiteral("Main"), QIcon()}};
    for (int f = 0; f < fieldCount; ++f) {
        CDataFile::sdtype field;
        field.type = fieldTypes[f];
        field.title = QStringLiteral("Field %1").arg(f);
        field.fieldID = QStringLiteral("f%1").arg(f);
        field.page = 1;
        field.gridColumn = 1;
        // Category and Tags fields get 3,000 value names, matching the range 0 to 2999 that the
        // item values below draw from.
        if (field.type == CDataFile::ET_CATEGORY || field.type == CDataFile::ET_TAGS) {
            for (int v = 0; v < 3000; ++v)
                field.values.append(QStringLiteral("category %1").arg(v));
        }
        file->doc.fields.append(field);
    }
    // Each cast below relies on construcDataLine having allocated a value of the matching type:
    // double for Number, int for Integer, Rating, Date and Time, QString for text and category
    // fields, and the set and list structs for Tags and ImageList.
    auto fill = [&](CDataFile::slinedata* item, int i) {
        file->construcDataLine(item);
        for (int f = 0; f < fieldCount; ++f) {
            void* value = item->values[f];
            switch (fieldTypes[f]) {
            case CDataFile::ET_NUMBER:
                *static_cast<double*>(value) = (i * 7919 % 100000) / 100.0 + f;
                break;
            case CDataFile::ET_INTEGER:
            case CDataFile::ET_RATING:
                *static_cast<int*>(value) = i % 1000 + f;
                break;
            case CDataFile::ET_DATE:
                *static_cast<int*>(value) = (1 + i % 28) + (1 + i % 12) * 256 + (1950 + i % 70) * 65536;
                break;
            case CDataFile::ET_TIME:
                *static_cast<int*>(value) = (i % 60) + (i % 60) * 256 + (i % 24) * 65536;
                break;
            case CDataFile::ET_STRING:
            case CDataFile::ET_TEXT:
                *static_cast<QString*>(value) = textOf(i, f);
                break;
            case CDataFile::ET_CATEGORY:
            case CDataFile::ET_FIXEDCATEGORY:
                *static_cast<QString*>(value) = QStringLiteral("category %1").arg(i * 31 % 3000);
                break;
            case CDataFile::ET_TAGS:
                static_cast<CDataFile::SDTCategorySet*>(value)->values = {i % 3000, (i * 7) % 3000};
                break;
            case CDataFile::ET_IMAGELIST:
                // Each item holds one picture whose id is i + 1.
                static_cast<CDataFile::SDTImageList*>(value)->images = {{i + 1, QStringLiteral("photo.jpg")}};
                break;
            default:
                break;
            }
        }
    };
    // The template item gets the values of item 0, so its layout matches every item.
    fill(file->doc.templateItem, 0);
    file->doc.items.reserve(items);
    for (int i = 0; i < items; ++i) {
        auto* item = new CDataFile::slinedata;
        fill(item, i);
        file->doc.items.append(item);
    }
    return file;
}

// Installs, while alive, a modal hook that clicks Ok on any CInfoDlgWin and returns 0 for every
// dialog. The destructor resets the hooks so later code sees the default behaviour again.
struct Yes {
    Yes()
    {
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
                box->infoDlg->okButton->click();
            return 0;
        };
    }
    ~Yes() { CModalSeam::resetHooks(); }
};

// "Ok" in the structure editor after the Price field became a String field and a new Integer
// field was added: every item's price is converted and every item gets the new field.
void BM_ApplyTypeChangeAndNewField(benchmark::State& state)
{
    CAppSettings settings;
    // The hook has to be in place before OnOk so that any info box the apply shows is answered
    // without blocking the run.
    Yes yes;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDataFile> file = makeCollection(&settings, int(state.range(0)));
        CTmplEditorWin win(file.get(), &settings, nullptr);
        CTmplEditor* editor = win.editor;
        // init() runs before workFields is edited, because the edits below index into it.
        editor->init();
        // The price field goes from Number to String, and an Integer field with id "added" is
        // appended after it.
        editor->workFields[priceField].type = CDataFile::ET_STRING;
        CDataFile::sdtype added;
        added.type = CDataFile::ET_INTEGER;
        added.fieldID = QStringLiteral("added");
        editor->workFields.append(added);
        state.ResumeTiming();

        editor->OnOk();

        state.PauseTiming();
        // A result of 0 and 21 fields show that the changes were applied to the collection.
        if (editor->result != 0 || file->doc.fields.size() != fieldCount + 1)
            state.SkipWithError("the apply did not run");
        file.reset();
        state.ResumeTiming();
    }
    // Counts every item once per run at the chosen size.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyTypeChangeAndNewField)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same work as a bare loop: each price written as text in place of its number, and one
// new value appended to every item.
void BM_BaselineLoop(benchmark::State& state)
{
    CAppSettings settings;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CDataFile> file = makeCollection(&settings, int(state.range(0)));
        state.ResumeTiming();

        for (CDataFile::slinedata* item : qAsConst(file->doc.items)) {
            auto* number = static_cast<double*>(item->values[priceField]);
            // The 'g' format keeps 6 significant digits, so 238.57 stays "238.57" and 1234.567
            // becomes "1234.57".
            item->values[priceField] = new QString(QString::number(*number, 'g', 6));
            // The old double is deleted only after its number has been read into the new string.
            delete number;
            item->values.append(new int(0));
        }

        state.PauseTiming();
        // The values are freed by their fields' types, the new item's defaults too.
        CDataFile::slinedata* defaults = file->doc.templateItem;
        // The template item gets the same number-to-text change as the items.
        delete static_cast<double*>(defaults->values[priceField]);
        defaults->values[priceField] = new QString;
        // The field list must describe the new layout before file.reset(); otherwise the converted
        // strings and the added ints would be freed as the old types.
        file->doc.fields[priceField].type = CDataFile::ET_STRING;
        CDataFile::sdtype added;
        added.type = CDataFile::ET_INTEGER;
        file->doc.fields.append(added);
        // The template item also needs the new int, so it has one value per field like the items.
        file->doc.templateItem->values.append(new int(0));
        file.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BaselineLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

ZR_BENCHMARK_MAIN();
