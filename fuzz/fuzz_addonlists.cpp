// Feeds arbitrary bytes to the add-on server's parser list and template list readers. Whatever
// they accept must be a bare name that stays inside the card-template folder.
#include "addonlists.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const QString folder = QStringLiteral("/cards/templatePreview.zr/");

    const AddOnLists::ParserRecord parser = AddOnLists::parseParserList(bytes);
    if (!parser.fileName.isEmpty() && (!parser.valid || !AddOnLists::isBareName(parser.fileName)))
        abort();

    for (const AddOnLists::TemplateRecord& record : AddOnLists::parseTemplateList(bytes)) {
        if (!AddOnLists::isFrameName(record.frame) || record.name + QStringLiteral(".html") != record.frame)
            abort();
        const QString frame = AddOnLists::pathInside(folder, record.frame);
        const QString pictures = AddOnLists::pathInside(folder, record.name);
        if (frame.isEmpty() || pictures.isEmpty() || frame.mid(folder.size()).contains(QLatin1Char('/'))
            || pictures.mid(folder.size()).contains(QLatin1Char('/')))
            abort();
        for (const QString& picture : record.pictures) {
            // A name that resolves to the folder itself (".") gives no path and is never written.
            const QString path = AddOnLists::pathInside(pictures, picture);
            if (!path.isEmpty() && (!path.startsWith(pictures + QLatin1Char('/'))
                                    || path.mid(pictures.size() + 1).contains(QLatin1Char('/'))))
                abort();
            for (const QChar ch : picture) {
                if (ch == QLatin1Char('&') || ch == QLatin1Char('#') || ch == QLatin1Char('|'))
                    abort();
            }
        }
    }
    return 0;
}
