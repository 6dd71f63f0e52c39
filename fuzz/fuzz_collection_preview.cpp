// Feeds arbitrary bytes to the two head readers: the static preview reader of the start window
// and the preview-only instance of the new-collection dialog.
#include "datafile.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>

#include <cstdint>
#include <cstdlib>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_collection_preview";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    CDataFile::sDBFile head;
    const bool headRead = CDataFile::loadDBPreview(QString(), head, QString(), &bytes);

    // One instance refilled for every input: building a script engine per input would make the
    // run measure that instead of the reader.
    static CDataFile preview(nullptr, nullptr, true);
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    const int result = preview.load(stream, QString(), QString(), nullptr);
    // Both read the same head; the instance reads a little further, so it can only fail more.
    if (result == CDataFile::LOAD_OK && !headRead)
        std::abort();
    if (result == CDataFile::LOAD_OK && preview.doc.title != head.title)
        std::abort();
    return 0;
}
