// Photos as phones and cameras make them, added to an item through its image list, the entry form's
// Ok after three of them, the image editor opened on a stored photo and a photo placed on a report
// page by the designer: the main thread's CPU time of each, beside what libjpeg-turbo takes to
// decode the same file whole (and to encode the stored picture at quality 100), measured in the
// same run.
//
// Counters: main_ms is the window thread's CPU time (what holds the window), work_ms the CPU time of
// every thread (the store's own and Qt's scaling threads too), wall_ms the time until the photo is
// stored and its thumbnail shown, floor_ms the decode and encode of libjpeg-turbo, ratio = main_ms /
// floor_ms and work_ratio = work_ms / floor_ms. Photos are written once into $ZR_PHOTO_DIR (default: the temporary
// folder) and kept for later runs.

#include "largecollection.h"

#include "datagrid.h"
#include "elistwidget.h"
#include "entrydlg.h"
#include "imagemanager.h"
#include "imgadj.h"
#include "listwidget.h"
#include "modalseam.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "storage.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include <jpeglib.h>

#include "benchmain.h"

using namespace LargeCollection;

namespace {

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Every thread's, the store's and Qt's scaling threads among them.
double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// A camera's photo: smooth light and colour, soft shapes, and the fine grain of a sensor, which
// gives its JPEG the size of a real one (about 4 MB for 12 megapixels at quality 92).
QString photoFile(int width, int height, bool progressive, int orientation = 0)
{
    const QString folder = qEnvironmentVariableIsEmpty("ZR_PHOTO_DIR") ? QDir::tempPath() + QStringLiteral("/zr-photos")
                                                                      : qEnvironmentVariable("ZR_PHOTO_DIR");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/photo-%1x%2%3%4.jpg")
                                      .arg(width)
                                      .arg(height)
                                      .arg(QLatin1String(progressive ? "-progressive" : ""))
                                      .arg(orientation ? QStringLiteral("-o%1").arg(orientation) : QString());
    if (QFileInfo(path).size() > 0)
        return path;
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 2024;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double fy = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width;
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 27) - 16;
            line[x] = qRgb(qBound(0, int(128 + 100 * std::sin(fx * 6 + fy * 2)) + grain, 255),
                           qBound(0, int(128 + 90 * std::cos(fy * 5 - fx * 3)) + grain, 255),
                           qBound(0, int(128 + 80 * std::sin((fx + fy) * 4)) + grain, 255));
        }
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 24; ++i) {
            const QPointF centre(width * ((i * 37) % 100) / 100.0, height * ((i * 61) % 100) / 100.0);
            const double radius = width / (6.0 + i % 5);
            QRadialGradient spot(centre, radius);
            spot.setColorAt(0, QColor::fromHsv((i * 47) % 360, 200, 230, 200));
            spot.setColorAt(1, Qt::transparent);
            painter.setBrush(spot);
            painter.drawEllipse(centre, radius, radius);
        }
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    file.close();
    if (orientation) {
        // The orientation a phone records, as the first segment after the start marker.
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        file.close();
        const QByteArray tiff = QByteArray("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + char(orientation)
                                + QByteArray(7, '\0');
        const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
        const int length = exif.size() + 2;
        bytes.insert(2, QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    return path;
}

// libjpeg-turbo decoding a file whole into RGB rows, as djpeg does: thread CPU in milliseconds.
double libjpegDecodeMs(const QString& path, QSize* size = nullptr)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const double start = threadCpuMs();
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> pixels(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (size)
        *size = QSize(int(info.output_width), int(info.output_height));
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return threadCpuMs() - start;
}

// libjpeg-turbo encoding a picture of `size` at quality 100, as cjpeg -quality 100 does.
double libjpegEncodeMs(const QSize& size)
{
    std::vector<unsigned char> pixels(size_t(size.width()) * size.height() * 3);
    quint32 seed = 7;
    for (unsigned char& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = (unsigned char)(96 + (seed >> 28));
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const double start = threadCpuMs();
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels.data() + size_t(info.next_scanline) * size.width() * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const double ms = threadCpuMs() - start;
    free(out);
    return ms;
}

// What the store keeps of a photo: fitted into 4096 x 4096.
QSize storedSizeOf(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size.width() > 4096 || size.height() > 4096 ? size.scaled(4096, 4096, Qt::KeepAspectRatio) : size;
}

// The opened collection's image list on a page of its own, as the entry form shows it.
struct List {
    QWidget page;
    CImageManager* images = nullptr;

    List()
    {
        CCollector* c = mainWindow();
        images = new CImageManager(nullptr, &page, 50, c->storage, c->appSettings, &page, 1.0);
        images->dataFile = c->dataFile;
        images->setGeometry(0, 0, 500, 140);
        page.resize(600, 300);
        page.show();
    }
};

CStorage* store()
{
    return mainWindow()->storage;
}

void openSmallCollection()
{
    Collection& c = collection(1000, Extra::Numbers);
    if (window().df->fileName != c.fileName) {
        c.open();
        settleAndPaint();
    }
}

struct Photo {
    int width;
    int height;
    bool progressive;
    int orientation;
};

Photo photoOf(const benchmark::State& state)
{
    switch (state.range(0)) {
    case 12:
        return {4032, 3024, false, 6};
    case 48:
        return {8000, 6000, state.range(1) != 0, 0};
    case 64:
        return {9248, 6936, false, 0};
    case 108:
        return {12000, 9000, false, 0};
    default:
        return {16320, 12240, state.range(1) != 0, 0};
    }
}

} // namespace

// Images "+" with one photo, to its thumbnail in the list.
static void BM_AddPhoto(benchmark::State& state)
{
    openSmallCollection();
    const Photo p = photoOf(state);
    const QString path = photoFile(p.width, p.height, p.progressive, p.orientation);
    double main = 0, work = 0, wall = 0, floor = 0;
    int rounds = 0;
    for (auto _ : state) {
        List list;
        QCoreApplication::processEvents();
        floor += libjpegDecodeMs(path) + libjpegEncodeMs(storedSizeOf(path));
        QElapsedTimer clock;
        clock.start();
        const double allStart = processCpuMs();
        const double start = threadCpuMs();
        list.images->addImage(path);
        // The window's own event loop, asleep until the store tells of the photo.
        if (list.images->isStoring()) {
            QEventLoop loop;
            QObject::connect(store(), &CStorage::imageStored, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            loop.exec();
        }
        const double spent = threadCpuMs() - start;
        work += processCpuMs() - allStart;
        wall += clock.elapsed();
        main += spent;
        ++rounds;
        state.SetIterationTime(spent / 1000.0);
        if (list.images->images.size() != 1 || list.images->imageList->item(0)->icon().isNull())
            state.SkipWithError("the photo was not stored");
        const int id = list.images->images.value(0).id;
        QFile::remove(store()->getNamebyID(id, false));
        QFile::remove(store()->genNamebyID(id));
        store()->pictureRemoved(id);
    }
    state.counters["main_ms"] = main / rounds;
    state.counters["work_ms"] = work / rounds;
    state.counters["wall_ms"] = wall / rounds;
    state.counters["floor_ms"] = floor / rounds;
    state.counters["ratio"] = main / floor;
    state.counters["work_ratio"] = work / floor;
}
BENCHMARK(BM_AddPhoto)
    ->Args({12, 0})
    ->Args({48, 0})
    ->Args({48, 1})
    ->Args({64, 0})
    ->Args({108, 0})
    ->Args({200, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Ok in the entry form of an item after three 12-megapixel photos were added, to the window
// showing the item's thumbnail and card; beside it, one add of the same photo.
static void BM_OkAfterThreePhotos(benchmark::State& state)
{
    openSmallCollection();
    const QString path = photoFile(4032, 3024, false, 6);
    double ok = 0, oneAdd = 0;
    int rounds = 0;
    for (auto _ : state) {
        {
            List list;
            const double start = threadCpuMs();
            list.images->addImage(path);
            store()->finishStoring();
            oneAdd += threadCpuMs() - start;
        }
        double okStart = 0;
        CModalSeam::hooks().exec = [&](QDialog* dialog) {
            auto* win = qobject_cast<CEntryDlgWin*>(dialog);
            if (!win)
                return 0;
            for (const CEntryDlg::sfwidgets& entry : qAsConst(win->entryDlg->fieldWidgets)) {
                if (entry.fieldIndex != Images)
                    continue;
                auto* images = static_cast<CImageManager*>(entry.widgets.value(1));
                for (int i = 0; i < 3; ++i)
                    images->addImage(path);
            }
            store()->finishStoring();
            okStart = threadCpuMs();
            win->entryDlg->okButton->click();
            return 0;
        };
        CDataGrid* grid = mainWindow()->listWidget->grid;
        mainWindow()->OnGridItemDoubleClicked(grid->model()->index(rounds % 50, 0));
        settleAndPaint();
        const double spent = threadCpuMs() - okStart;
        ok += spent;
        ++rounds;
        state.SetIterationTime(spent / 1000.0);
    }
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        if (auto* win = qobject_cast<CEntryDlgWin*>(dialog))
            win->entryDlg->okButton->click();
        return 0;
    };
    state.counters["ok_ms"] = ok / rounds;
    state.counters["one_add_ms"] = oneAdd / rounds;
    state.counters["ratio"] = ok / oneAdd;
}
BENCHMARK(BM_OkAfterThreePhotos)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Edit Image on a stored photo of 4096 x 3072, to the window about to show.
static void BM_OpenImageEditor(benchmark::State& state)
{
    openSmallCollection();
    List list;
    list.images->addImage(photoFile(8000, 6000, false));
    store()->finishStoring();
    const QString stored = store()->getNamebyID(list.images->images.value(0).id, false);
    double open = 0, floor = 0;
    int rounds = 0;
    double shown = 0;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        shown = threadCpuMs();
        if (auto* win = qobject_cast<CImgAdjWin*>(dialog))
            win->imgAdj->result = -1;
        return 0;
    };
    for (auto _ : state) {
        floor += libjpegDecodeMs(stored);
        list.images->imageList->setCurrentRow(0);
        const double start = threadCpuMs();
        list.images->OnChangeImage();
        const double spent = shown - start;
        open += spent;
        ++rounds;
        state.SetIterationTime(spent / 1000.0);
    }
    CModalSeam::resetHooks();
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        if (auto* win = qobject_cast<CEntryDlgWin*>(dialog))
            win->entryDlg->okButton->click();
        return 0;
    };
    state.counters["open_ms"] = open / rounds;
    state.counters["floor_ms"] = floor / rounds;
    state.counters["ratio"] = open / floor;
}
BENCHMARK(BM_OpenImageEditor)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The report designer's Image object dropped on a page with a 64-megapixel photo, to the picture
// placed (at 1024 pixels on its longer side).
static void BM_DesignerPicture(benchmark::State& state)
{
    openSmallCollection();
    const QString path = photoFile(9248, 6936, false);
    CCollector* c = mainWindow();
    CReportCreatorWin host(c->dataFile, c->appSettings, nullptr, CReportCreator::ReportMode);
    host.show();
    host.dlg->init();
    for (QTreeWidgetItem* row : qAsConst(host.dlg->draggableElements)) {
        if (row->data(0, Qt::UserRole).toInt() == CReportCreator::ElementImage)
            host.dlg->elementTree->setCurrentItem(row);
    }
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    double placed = 0, floor = 0;
    int rounds = 0;
    for (auto _ : state) {
        floor += libjpegDecodeMs(path);
        CREPage* page = host.dlg->canvas->currentPage;
        const int before = page->items.size();
        const double start = threadCpuMs();
        host.dlg->OnAddField(QPoint(100, 100));
        const double spent = threadCpuMs() - start;
        placed += spent;
        ++rounds;
        state.SetIterationTime(spent / 1000.0);
        if (page->items.size() != before + 1 || page->items.last()->child->image.width() != CReportPE::maxPictureSide)
            state.SkipWithError("the photo was not placed");
    }
    CModalSeam::hooks().openFile = nullptr;
    state.counters["placed_ms"] = placed / rounds;
    state.counters["floor_ms"] = floor / rounds;
    state.counters["ratio"] = placed / floor;
}
BENCHMARK(BM_DesignerPicture)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
