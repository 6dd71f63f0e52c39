// Feeds arbitrary text to the collectors' service reply splitting and to the item key of a stored
// link. The input's first line is the category, the rest is both the reply and the link. A key is
// empty or digits that the link holds after a "/"; nothing may hang on a category full of
// expression metacharacters.
#include "appsettings.h"
#include "datafile.h"
#include "script.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_colnect_reply";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static CAppSettings* settings = new CAppSettings;
    static CDataFile* file = new CDataFile(nullptr, settings, false);
    static Script* host = new Script(file);
    Q_UNUSED(app);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const int cut = text.indexOf(QLatin1Char('\n'));
    const QString category = cut < 0 ? QString() : text.left(cut);
    const QString rest = cut < 0 ? text : text.mid(cut + 1);

    if (Script::splitFieldList(rest).isEmpty() || Script::splitDetailCells(rest).isEmpty())
        abort();

    host->setParserListColnect(QVariantMap({{QStringLiteral("c"), category}}));
    host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("c"), QString(), QString(), false);
    const QString key = host->keyColnectLinks(rest);
    for (const QChar c : key)
        if (!c.isDigit())
            abort();
    if (!key.isEmpty() && !rest.contains(QLatin1Char('/') + key))
        abort();
    return 0;
}
