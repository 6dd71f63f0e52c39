// Layout strings come from collection files: decoding, syncing and re-encoding them must never
// crash or read out of bounds, whatever the strings hold.
#include "datafile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace {

QGuiApplication* application()
{
    static int argc = 1;
    static char name[] = "fuzz_layouts";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

void addField(CDataFile* file, int type, const QString& id, int cardGroup, int cardStyle)
{
    CDataFile::sdtype field;
    field.type = type;
    field.fieldID = id;
    field.cardGroup = cardGroup;
    field.cardStyle = cardStyle;
    file->doc.fields.append(field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    // Bound the work per input: the sync is quadratic in fields times blocks.
    if (size > 16384)
        return 0;
    static CDataFile* file = new CDataFile(nullptr, nullptr, true);
    file->doc.fields.clear();
    file->layouts.clear();
    addField(file, CDataFile::ET_STRING, QStringLiteral("title"), 4, 0);
    addField(file, CDataFile::ET_ICON, QStringLiteral("icon"), 0, 0);
    addField(file, CDataFile::ET_NUMBER, QStringLiteral("3"), 1, int(0xF0FFFFFFu));
    addField(file, CDataFile::ET_NONE12, QStringLiteral("spare"), 0, 0);
    addField(file, CDataFile::ET_TEXT, QStringLiteral("a|b#c"), 1000000, -1);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    file->doc.layoutStrings = text.split(QLatin1Char('\n'));

    file->checkOldSetLay();
    if (!CDataFile::loadLayTemplList(file, &file->layouts)) {
        file->convertOldLaySet();
        file->convertAndSyncLaySet(false);
        CDataFile::loadLayTemplList(file, &file->layouts);
    }
    file->convertAndSyncLaySet(true);

    // What the encoder writes must decode again into as many layouts.
    QList<CDataFile::layoutType> decoded = file->layouts;
    CDataFile::saveLayTemplList(file, &decoded);
    QList<CDataFile::layoutType> again;
    if (!CDataFile::loadLayTemplList(file, &again) || again.size() != decoded.size())
        __builtin_trap();
    return 0;
}
