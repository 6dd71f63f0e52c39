// Diagram sets come from collection files: reading any list and version text and calculating the
// set it gives on a shown pane must never crash or read past a value.
#include "appsettings.h"
#include "cstats.h"
#include "datafile.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

namespace {

QApplication* application()
{
    static int argc = 3;
    static char name[] = "fuzz_diagram_sets";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

struct Pane {
    CAppSettings* settings = new CAppSettings;
    CDataFile* df = new CDataFile(nullptr, settings, false);
    CStats* view = nullptr;

    Pane()
    {
        const int types[] = {CDataFile::ET_CATEGORY, CDataFile::ET_TAGS,   CDataFile::ET_FIXEDCATEGORY,
                             CDataFile::ET_INTEGER,  CDataFile::ET_NUMBER, CDataFile::ET_TIME,
                             CDataFile::ET_FORMULA,  CDataFile::ET_STRING, CDataFile::ET_IMAGELIST, 5};
        const char* ids[] = {"cat", "tags", "stat", "quantity", "price", "time", "calc", "title", "images", "gap"};
        for (int i = 0; i < 10; ++i) {
            CDataFile::sdtype f;
            f.type = types[i];
            f.fieldID = QString::fromLatin1(ids[i]);
            f.values = {QStringLiteral("a"), QStringLiteral("b")};
            df->doc.fields.append(f);
        }
        df->fileName = QStringLiteral("fuzz.zr");
        df->docFolder = QStringLiteral("/nonexistent");
        df->construcDataLine(df->doc.templateItem);
        for (int i = 0; i < 6; ++i) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            *static_cast<QString*>(item->values[0]) = i % 2 ? QStringLiteral("a") : QStringLiteral("z");
            static_cast<CDataFile::SDTCategorySet*>(item->values[1])->values = {i % 3, 7, -2};
            *static_cast<int*>(item->values[3]) = i - 2;
            df->doc.items.append(item);
        }
        // One item shorter than the field list, as a forged or half-edited collection may hold.
        auto* shortItem = new CDataFile::slinedata;
        shortItem->values.append(CDataFile::newField(CDataFile::ET_CATEGORY));
        df->doc.items.append(shortItem);
        view = new CStats(df);
        view->resize(200, 100);
        view->show();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    static Pane* pane = new Pane;
    if (size == 0)
        return 0;
    // First byte: the version text; the rest: the list, one element per line.
    const QString version = data[0] % 3 == 0 ? QStringLiteral("0") : data[0] % 3 == 1 ? QStringLiteral("1") : QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    pane->df->doc.reservedCode = version;
    pane->df->doc.diagramSets = text.split(QLatin1Char('\n'));
    pane->view->loadItemsDiagram();
    // Script and formula texts are the script engine's to read; running them here would only
    // measure their time limits.
    for (CStats::listItems& set : pane->view->sets) {
        for (itemStats& item : set.items) {
            if (item.kind == CStats::KIND_FORMULA || item.kind == CStats::KIND_SCRIPT)
                item.kind = CStats::KIND_SUMMATION;
        }
    }
    pane->view->rows = {0, 3, 6, 99, -1};
    pane->view->clearCache(true);
    pane->view->updateStat();
    pane->view->saveItemsDiagram();
    pane->view->loadItemsDiagram();
    return 0;
}
