#include "repage.h"
#include "reportpe.h"

#include <QApplication>
#include <QBuffer>

#include <cstdint>
#include <cstdlib>

// Report files and card designs come from templates, backups and cloud copies: reading one,
// whole or only its header, must never crash, hang or allocate without bound, and a document
// that was read must still hold a page of bounded size.
static QApplication* app()
{
    static int argc = 1;
    static char name[] = "fuzz_report_load";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return instance;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app();
    static CReportPE* report = new CReportPE(nullptr, nullptr);
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream s(&buffer);
        QString name;
        QImage preview;
        CReportPE::readHeader(s, name, preview, nullptr);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream s(&buffer);
    const int result = report->load(s);
    if (result != 0 && result != -1 && result != -2)
        std::abort();
    if (!report->currentPage || report->sequences.isEmpty())
        std::abort();
    const CREPage* page = report->currentPage;
    if (!(page->width >= 1 && page->width <= 5080 && page->height >= 1 && page->height <= 5080))
        std::abort();
    return 0;
}
