// Report output over large runs of records: the print list read from the item grid, the pages of
// a checklist drawn into the one reused 300-dpi page image, and a whole PDF. Peak memory is the
// process's high-water mark: run each size in its own process (--benchmark_filter) to compare.
#include "benchmain.h"

#include "appsettings.h"
#include "customreport.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "storage.h"
#include "../tests/report/reportframes.h"

#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>
#include <random>

namespace {

// Stands in for the desktop's PDF viewer.
class UrlSink : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl&) {}
};

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A collection of 20 text fields with values of 10 to 200 characters, its report folder, an item
// grid over it and a checklist report: Letter, two columns of 25 rows, three fields per row.
struct Bench {
    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;
    QStandardItemModel model;
    QTableView view;
    std::unique_ptr<CCustomReportWin> manager;

    explicit Bench(int items)
    {
        CStorageSettings s;
        s.imagesFolder = dir.path() + QStringLiteral("/reports/");
        QDir().mkpath(s.imagesFolder);
        storage.reset(new CStorage(nullptr, s));
        data.reset(new CDataFile(storage.get(), &settings, false));
        data->doc.title = QStringLiteral("Library");
        for (int f = 0; f < 20; ++f) {
            CDataFile::sdtype field;
            field.type = CDataFile::ET_STRING;
            field.fieldID = QStringLiteral("f%1").arg(f);
            field.title = QStringLiteral("Field %1").arg(f);
            data->doc.fields.append(field);
        }
        std::mt19937 random(7);
        const QString words = QStringLiteral("silver coin first edition signed mint condition with box ");
        data->doc.items.reserve(items);
        for (int i = 0; i < items; ++i) {
            auto* item = new CDataFile::slinedata;
            data->construcDataLine(item);
            for (int f = 0; f < 20; ++f) {
                const int length = 10 + int(random() % 191);
                QString text = QStringLiteral("%1 ").arg(i);
                while (text.size() < length)
                    text += words;
                *static_cast<QString*>(item->values[f]) = text.left(length);
            }
            data->doc.items.append(item);
        }
        writeChecklist();
        manager.reset(new CCustomReportWin(data.get(), &settings, nullptr));
    }

    void writeChecklist()
    {
        CReportPE doc(data.get(), &settings);
        doc.reportName = QStringLiteral("Checklist");
        CREPage* page = doc.sequences.first()->pages.first();
        page->setPageSize(QSizeF(8.5 * 101.6, 11 * 101.6));
        CREPage* row = doc.addBlock(QSizeF(400, 40), QStringLiteral("Row"));
        for (int f = 0; f < 3; ++f)
            ReportFrames::addFrame(row, CREPageItem::KIND_FIELD, QRectF(f * 130 + 5, 5, 125, 30))->fieldId = QStringLiteral("f%1").arg(f);
        for (int slot = 0; slot < 50; ++slot) {
            CREPageItem* ref = ReportFrames::addFrame(page, CREPageItem::KIND_BLOCK, QRectF(slot % 2 * 420 + 10, slot / 2 * 42 + 10, 400, 40));
            ref->block = row;
            ref->fieldId = row->blockKey;
            ref->blockOrder = slot;
        }
        QFile file(storage->settings.imagesFolder + QStringLiteral("report1.zrr"));
        if (file.open(QIODevice::WriteOnly)) {
            QDataStream s(&file);
            doc.save(s);
        }
    }

    void fillGrid()
    {
        model.setColumnCount(1);
        model.setRowCount(data->doc.items.size());
        for (int r = 0; r < data->doc.items.size(); ++r) {
            auto* cell = new QStandardItem(*static_cast<QString*>(data->doc.items[r]->values[0]));
            cell->setData(data->doc.items[r]->number, Qt::UserRole);
            model.setItem(r, 0, cell);
        }
        view.setModel(&model);
        // The user's sort: displayed order differs from the model's.
        view.verticalHeader()->moveSection(model.rowCount() - 1, 0);
    }
};

} // namespace

// The print list of a grid without a selection: every row, in displayed order, as item positions.
static void BM_PrintListFromGrid(benchmark::State& state)
{
    Bench b(int(state.range(0)));
    b.fillGrid();
    CCustomReport* d = b.manager->dlg;
    d->itemArea = &b.view;
    for (auto _ : state) {
        if (!d->rebuildPrintList() || d->printList.size() != state.range(0))
            state.SkipWithError("print list not built");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrintListFromGrid)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: the same ids read from the model by a plain loop.
static void BM_ReadGridIds(benchmark::State& state)
{
    Bench b(int(state.range(0)));
    b.fillGrid();
    for (auto _ : state) {
        qint64 sum = 0;
        for (int r = 0; r < b.model.rowCount(); ++r)
            sum += b.model.index(r, 0).data(Qt::UserRole).toInt();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadGridIds)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every page of the checklist drawn into one 300-dpi Letter page image, without a printer.
static void BM_ChecklistPages(benchmark::State& state)
{
    Bench b(int(state.range(0)));
    CReportCreatorWin holder(b.data.get(), &b.settings, nullptr, 0);
    CReportPE* doc = holder.dlg->canvas;
    QFile file(b.storage->settings.imagesFolder + QStringLiteral("report1.zrr"));
    file.open(QIODevice::ReadOnly);
    QDataStream s(&file);
    doc->load(s);
    QList<int> records;
    for (int i = 0; i < b.data->doc.items.size(); ++i)
        records << i;
    const double before = peakMegabytes();
    int pages = 0;
    for (auto _ : state) {
        QImage page(2550 - 118, 3300 - 118, QImage::Format_ARGB32);
        pages += CCustomReport::drawPages(doc, records, page, nullptr, nullptr);
    }
    state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["peak MB"] = peakMegabytes();
    state.counters["growth MB"] = peakMegabytes() - before;
}
BENCHMARK(BM_ChecklistPages)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// The whole PDF command over 10,000 records: margins answered, the file written and not opened.
static void BM_ChecklistPdf(benchmark::State& state)
{
    Bench b(int(state.range(0)));
    CCustomReport* d = b.manager->dlg;
    for (int i = 0; i < b.data->doc.items.size(); ++i)
        d->printList << i;
    const QString path = b.dir.path() + QStringLiteral("/checklist.pdf");
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Ok")) {
                button->click();
                break;
            }
        return 0;
    };
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    for (auto _ : state)
        d->printReport(CCustomReport::ToPdf);
    state.counters["MB written"] = QFileInfo(path).size() / 1048576.0;
    state.counters["peak MB"] = peakMegabytes();
    CModalSeam::resetHooks();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}
BENCHMARK(BM_ChecklistPdf)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

ZR_BENCHMARK_MAIN();

#include "bench_reportoutput.moc"
