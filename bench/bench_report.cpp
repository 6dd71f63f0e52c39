/*
 * Benchmarks of the report engine: saving and loading a 10,000-element report through a
 * QDataStream in memory, rendering one card, and painting the page editor beside a baseline that
 * draws the page alone. Each benchmark builds its own Fixture, which holds settings, a two-field
 * collection with one item, and a report on that collection. addFrame is the single way elements
 * are made: each is a content item wrapped in a frame, and only the frame goes into the page's
 * item list.
 */
#include "appsettings.h"
#include "datafile.h"
#include "repage.h"
#include "repageitem.h"
#include "reportpe.h"

#include <QBuffer>
#include <QPainter>

#include "benchmain.h"

namespace {

// Returns the content item so callers can set its alignment, font or image. The page's item count
// is read before the frame is appended, so the first element on a page gets "Text 0".
CREPageItem* addFrame(CREPage* page, int kind, QRectF box, const QString& fieldId = QString())
{
    auto* frame = new CREPageItem(page->collection);
    frame->type = CREPageItem::KIND_FRAME;
    QPainterPath path;
    path.addRect(0, 0, box.width(), box.height());
    frame->setShape(path);
    frame->setBoundSize(box.size());
    // The shape is built at the origin and the frame is then translated to the box position; the
    // content shares that shape and size and is linked both ways through parent and child.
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
    // The members are built in declaration order, so the settings exist before the collection that
    // points to them, and the collection exists before the report.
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
        // Page 0 is the report's current page; the other 99 are appended to the first sequence,
        // giving 100 frames on each page and 10,000 in all.
        if (p > 0) {
            page = new CREPage(report.style, report.collection);
            report.sequences.first()->pages.append(page);
        }
        for (int i = 0; i < 100; ++i) {
            const int kinds[4] = {CREPageItem::KIND_TEXT, CREPageItem::KIND_LABEL, CREPageItem::KIND_SHAPE,
                                  CREPageItem::KIND_FIELD};
            // Ten columns 80 apart and ten rows 110 apart; for example i = 57 lands at (570, 560)
            // with kinds[1], a label.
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
        // Only the last iteration's size is reported as bytes.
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
    // One target loads the same bytes on every iteration; any nonzero return from load counts as a
    // failure.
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
    // The two boxes overlap between y 60 and 77.
    addFrame(page, CREPageItem::KIND_FIELD, QRectF(2, 2, 144, 75), QStringLiteral("country"))->alignment = 1;
    addFrame(page, CREPageItem::KIND_FIELD, QRectF(2, 60, 144, 60), QStringLiteral("title"))->alignment = 4;
    for (auto _ : state) {
        QImage card = f.report.renderCard(0, 1.0);
        benchmark::DoNotOptimize(card);
    }
    // kIsRate divides the iteration count by the elapsed time, which gives cards per second.
    state.counters["cards/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderCardTwoFields)->Unit(benchmark::kMicrosecond);

// A designer page as people build them: field values with their titles, labels, pictures,
// texts, filled shapes and barcodes laid out in rows, one of them selected.
static void fillDesignPage(CReportPE& report, int count)
{
    CREPage* page = report.currentPage;
    QImage photo(400, 300, QImage::Format_ARGB32);
    photo.fill(QColor(180, 140, 90));
    const QString caption = QStringLiteral("Obverse: laureate head right, legend around, date below; "
                                           "reverse: crowned double-headed eagle with shield");
    for (int i = 0; i < count; ++i) {
        // Positions repeat after 200 elements (8 columns by 25 rows), so with 2000 elements each
        // box is stacked 10 deep; for example i = 205 is column 5, row 0.
        const QRectF box(10 + (i % 8) * 103, 10 + (i / 8 % 25) * 46, 95, 40);
        int kind = CREPageItem::KIND_FIELD;
        // Of every 20 elements, 8 are fields (0 to 7), 4 labels, 3 pictures, 2 shapes, 2 texts and
        // 1 barcode.
        switch (i % 20) {
        case 8: case 9: case 10: case 11: kind = CREPageItem::KIND_LABEL; break;
        case 12: case 13: case 14: kind = CREPageItem::KIND_PICTURE; break;
        case 15: case 16: kind = CREPageItem::KIND_SHAPE; break;
        case 17: case 18: kind = CREPageItem::KIND_TEXT; break;
        case 19: kind = CREPageItem::KIND_BARCODE; break;
        default: break;
        }
        CREPageItem* content = addFrame(page, kind, box, QStringLiteral("title"));
        // left() stops at the caption's length, so the text runs from 10 characters up to the
        // whole caption.
        content->text = caption.left(10 + (i * 37) % caption.size());
        content->font = QFont(QStringLiteral("Arial"), 10);
        if (kind == CREPageItem::KIND_PICTURE)
            content->image = photo;
        if (kind == CREPageItem::KIND_SHAPE)
            content->color = QColor(90, 140, 200);
        // The flag goes on the frame that addFrame has just appended, not on the content.
        page->items.last()->fixedFrame = true;
    }
    // Needs count > 0; for 200 elements the frame at index 100 is selected.
    page->items.at(count / 2)->selected = true;
}

// One paint of the page editor at zoom 0.75 in a 1000 x 800 viewport: the page, the desk around
// it and the handles of the selected item. Baseline: the same page drawn alone into an image of
// the same size under the same transform.
static void BM_PaintEditorPage(benchmark::State& state)
{
    Fixture f;
    fillDesignPage(f.report, int(state.range(0)));
    f.report.resize(1000, 800);
    f.report.show();
    f.report.OnZoomNormal();
    // The target image is sized once, after show and zoom have set the viewport.
    QImage frame(f.report.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        f.report.viewport()->render(&frame);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintEditorPage)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_PaintEditorPageBaseline(benchmark::State& state)
{
    Fixture f;
    fillDesignPage(f.report, int(state.range(0)));
    f.report.resize(1000, 800);
    f.report.show();
    f.report.OnZoomNormal();
    // The transform is read once after zooming. Each pass then draws only the current page,
    // without the desk or handles, and the painter ends when it leaves scope at the end of the
    // pass.
    const QTransform view = f.report.calcDocViewTransform();
    QImage frame(f.report.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.setTransform(view);
        f.report.currentPage->draw(&painter, f.report.drawMode, f.report.style, true);
    }
}
BENCHMARK(BM_PaintEditorPageBaseline)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
