/*
 * Builds one shared main window over a synthetic collection of 100,000 items for grid, search and
 * sorting benchmarks. The constructor moves HOME into a temporary folder, then creates the window
 * and fills its data file with twenty field definitions and the items. After that it builds the
 * local data and shows the window. paintViewport() renders the grid's visible area into an image,
 * and quickSearch() switches a "contains 5" filter on field 0 on or off. fixture() creates the
 * single Fixture on first use.
 */
#pragma once

// A main window over a large collection for the grid, search and sorting benchmarks: 100,000 items
// of twenty fields of mixed types, ten of them shown.
#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "startup.h"
#include "zr.h"

#include <QHeaderView>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace GridBench {

constexpr int itemCount = 100000;
constexpr int fieldCount = 20;

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<ZR> top;
    CCollector* collector = nullptr;
    CDataFile* df = nullptr;

    Fixture()
    {
        // This runs before ZR is constructed, so that settings and standard paths resolve inside
        // the temporary folder rather than the real home.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        ZRStartup::setApplicationNames();
        top.reset(new ZR);
        top->resize(1280, 900);
        collector = top->collector;
        df = collector->dataFile;

        // Twenty fields of mixed types, ten of them shown (the thumbnail column among them).
        const int types[fieldCount] = {CDataFile::ET_STRING,  CDataFile::ET_ICON,     CDataFile::ET_NUMBER,
                                       CDataFile::ET_INTEGER, CDataFile::ET_DATE,     CDataFile::ET_TAGS,
                                       CDataFile::ET_RATING,  CDataFile::ET_CATEGORY, CDataFile::ET_AUTHORS,
                                       CDataFile::ET_FORMULA, CDataFile::ET_TEXT,     CDataFile::ET_STRING,
                                       CDataFile::ET_NUMBER,  CDataFile::ET_INTEGER,  CDataFile::ET_DATE,
                                       CDataFile::ET_IMAGELIST, CDataFile::ET_TIME,   CDataFile::ET_LOCATION,
                                       CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_STRING};
        QVector<CDataFile::sdtype> fields;
        for (int i = 0; i < fieldCount; ++i) {
            CDataFile::sdtype f;
            f.type = types[i];
            f.fieldID = QStringLiteral("f%1").arg(i);
            f.title = QStringLiteral("Field %1").arg(i);
            // Only fields 0 to 9 become grid columns, at positions 1 to 10; the other ten get
            // column and position 0.
            f.gridColumn = i < 10 ? 1 : 0;
            f.gridPos = i < 10 ? i + 1 : 0;
            f.gridWidth = 90;
            f.values = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Bronze")};
            fields.append(f);
        }
        df->doc.fields = fields;
        df->docFolder = home.path() + QStringLiteral("/Bench.zr");
        df->fileName = QStringLiteral("Bench.zr");
        df->doc.templateItem = new CDataFile::slinedata;
        df->construcDataLine(df->doc.templateItem);
        df->doc.items.reserve(itemCount);
        for (int n = 0; n < itemCount; ++n) {
            auto* item = new CDataFile::slinedata;
            // Each values[k] is cast to the type of types[k]. Dates pack year*65536 + month*256 +
            // day: for n = 13 this gives 1913, month 2, day 14. Titles use (n*7919) % 100000, so n
            // = 13 gives "Item 2947 of the collection".
            df->construcDataLine(item);
            *static_cast<QString*>(item->values[0]) = QStringLiteral("Item %1 of the collection").arg((n * 7919) % itemCount);
            *static_cast<double*>(item->values[2]) = (n * 37 % 1000) / 4.0;
            *static_cast<int*>(item->values[3]) = n % 500;
            *static_cast<int*>(item->values[4]) = (1900 + n % 120) * 65536 + (1 + n % 12) * 256 + 1 + n % 28;
            static_cast<CDataFile::SDTCategorySet*>(item->values[5])->values = {n % 3};
            *static_cast<int*>(item->values[6]) = n % 6;
            *static_cast<QString*>(item->values[7]) = QStringLiteral("Category %1").arg(n % 40);
            static_cast<CDataFile::SDTStringList*>(item->values[8])->values = QStringList(QStringLiteral("John Ronald Smith%1").arg(n % 300));
            static_cast<CDataFile::SDTFormula*>(item->values[9])->result = n * 0.5;
            df->doc.items.append(item);
        }
        // This runs once, after every item is appended.
        df->genLocalData();
        top->show();
    }

    void paintViewport()
    {
        CDataGrid* grid = collector->listWidget->grid;
        // The viewport is rendered offscreen, and DoNotOptimize keeps the rendered bits from being
        // discarded.
        QImage image(grid->viewport()->size(), QImage::Format_ARGB32);
        grid->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }

    void quickSearch(bool on)
    {
        // The condition list is replaced in both modes; only filterMode tells on from off.
        df->local.filterMode = on ? 1 : 0;
        CDataFile::sFormulaElement search;
        search.op = CDataFile::FO_CONTAINS;
        search.field = 0;
        search.value = QStringLiteral("5");
        df->local.activeFilter.conditions = {search};
    }
};

inline Fixture& fixture()
{
    // Built on the first call and never deleted, so every benchmark shares one window until the
    // process ends.
    static Fixture* f = new Fixture;
    return *f;
}

} // namespace GridBench
