#include "appsettings.h"
#include "datafile.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"

#include <QBuffer>

#include "benchmain.h"

namespace {

CREPageItem* addFrame(CREPage* page, int kind, QRectF box, const QString& fieldId = QString())
{
    auto* frame = new CREPageItem(page->collection);
    frame->type = CREPageItem::KIND_FRAME;
    QPainterPath path;
    path.addRect(0, 0, box.width(), box.height());
    frame->setShape(path);
    frame->setBoundSize(box.size());
    frame->translate(box.x(), box.y());
    auto* content = new CREPageItem(page->collection);
    content->type = kind;
    content->fieldId = fieldId;
    content->text = QStringLiteral("Text %1").arg(page->items.size());
    content->setBoundSize(box.size());
    content->setShape(path);
    content->parent = frame;
    frame->child = content;
    page->items.append(frame);
    return content;
}

struct Fixture {
    CAppSettings settings;
    CDataFile collection{nullptr, &settings, false};
    CReportPE report{&collection, &settings};

    Fixture()
    {
        for (const char* id : {"title", "country"}) {
            CDataFile::sdtype field;
            field.type = CDataFile::ET_STRING;
            field.title = QString::fromLatin1(id);
            field.fieldID = QString::fromLatin1(id);
            collection.doc.fields.append(field);
        }
        auto* item = new CDataFile::slinedata;
        collection.construcDataLine(item);
        *static_cast<QString*>(item->values[0]) = QStringLiteral("1 Kreuzer 1816, Austria");
        *static_cast<QString*>(item->values[1]) = QStringLiteral("Austria");
        collection.doc.items.append(item);
    }
};

} // namespace

// A report of 10,000 elements (texts, labels, shapes and field values) over 100 pages.
static void fillLargeReport(CReportPE& report)
{
    CREPage* page = report.currentPage;
    for (int p = 0; p < 100; ++p) {
        if (p > 0) {
            page = new CREPage(report.style, report.collection);
            report.sequences.first()->pages.append(page);
        }
        for (int i = 0; i < 100; ++i) {
            const int kinds[4] = {CREPageItem::KIND_TEXT, CREPageItem::KIND_LABEL, CREPageItem::KIND_SHAPE,
                                  CREPageItem::KIND_FIELD};
            addFrame(page, kinds[i % 4], QRectF(10 + (i % 10) * 80, 10 + (i / 10) * 110, 70, 100),
                     QStringLiteral("title"));
        }
    }
}

static void BM_SaveReport10000(benchmark::State& state)
{
    Fixture f;
    fillLargeReport(f.report);
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QDataStream s(&buffer);
        benchmark::DoNotOptimize(f.report.save(s));
        bytes = data.size();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveReport10000)->Unit(benchmark::kMillisecond);

static void BM_LoadReport10000(benchmark::State& state)
{
    Fixture f;
    fillLargeReport(f.report);
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QDataStream s(&buffer);
        f.report.save(s);
    }
    CReportPE target(&f.collection, &f.settings);
    for (auto _ : state) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QDataStream s(&buffer);
        if (target.load(s) != 0)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadReport10000)->Unit(benchmark::kMillisecond);

// The cards view's default card: 150 x 150 with two field values, drawn once per tile.
static void BM_RenderCardTwoFields(benchmark::State& state)
{
    Fixture f;
    CREPage* page = f.report.currentPage;
    page->width = 150;
    page->height = 150;
    addFrame(page, CREPageItem::KIND_FIELD, QRectF(2, 2, 144, 75), QStringLiteral("country"))->alignment = 1;
    addFrame(page, CREPageItem::KIND_FIELD, QRectF(2, 60, 144, 60), QStringLiteral("title"))->alignment = 4;
    for (auto _ : state) {
        QImage card = f.report.renderCard(0, 1.0);
        benchmark::DoNotOptimize(card);
    }
    state.counters["cards/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderCardTwoFields)->Unit(benchmark::kMicrosecond);

ZR_BENCHMARK_MAIN()
