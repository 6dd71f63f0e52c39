// Card frames come from the add-on server and item texts from web look-ups, CSV files and Colnect:
// building the card template from any frame and turning any item into card HTML must never crash,
// read out of bounds or take more than linear time.
#include "appsettings.h"
#include "datafile.h"
#include "itempreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Passes the offscreen platform as command-line arguments. The application is built on the first
// call only.
QApplication* application()
{
    static int argc = 3;
    static char name[] = "fuzz_itemcard";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// One collection with ten fields and a single item, kept in a temporary folder that serves as both
// data folder and collection folder. The preview pane is built last, after the folders it uses
// exist.
struct Card {
    QTemporaryDir dir;
    CAppSettings* settings = new CAppSettings;
    CDataFile* df = new CDataFile(nullptr, settings, false);
    CItemPreview* pane = nullptr;
    CDataFile::slinedata* item = nullptr;

    Card()
    {
        // Set before the pane is constructed, so the pane's template folder lies inside the
        // temporary directory.
        settings->dataFolder = dir.path();
        // The casts on item values below depend on this order. Index 0 and 1 are QString, 2 is a
        // category set, 3 and 4 are int, 5 is an image list and 8 is a string list. Reordering
        // these types breaks those casts.
        const int types[] = {CDataFile::ET_STRING, CDataFile::ET_TEXT, CDataFile::ET_TAGS, CDataFile::ET_DATE,
                             CDataFile::ET_RATING, CDataFile::ET_IMAGELIST, CDataFile::ET_FORMULA,
                             CDataFile::ET_LOCATION, CDataFile::ET_AUTHORS, CDataFile::ET_ICON};
        int n = 0;
        for (int type : types) {
            CDataFile::sdtype f;
            f.type = type;
            f.fieldID = QStringLiteral("f") + QString::number(n++);
            f.title = f.fieldID;
            // Every field gets the same two values, one carrying markup, so the HTML output has
            // tags inside values.
            f.values = {QStringLiteral("red"), QStringLiteral("<i>green</i>")};
            df->doc.fields.append(f);
        }
        df->docFolder = dir.path();
        df->fileName = QStringLiteral("Card.zr");
        df->doc.templateItem = new CDataFile::slinedata;
        df->construcDataLine(df->doc.templateItem);
        item = new CDataFile::slinedata;
        df->construcDataLine(item);
        df->doc.items.append(item);
        QDir().mkpath(dir.path() + QStringLiteral("/VarnelZR/templatePreview.zr"));
        pane = new CItemPreview(df);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    // The first byte holds the flags and at least one byte must follow. The upper bound caps the
    // work done per input.
    if (size < 2 || size > 65536)
        return 0;
    static Card* card = new Card;
    CDataFile* df = card->df;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size) - 1);
    // Bit 0 picks the frame name and bits 4 to 7 set the block options. (flags >> 1) % 6 gives the
    // base position, and bit 3 decides whether a layout is passed. For example, 0x0B names
    // Fuzz.html, gives blocks positions 5, 6 and 7, and passes the layout.
    const uint8_t flags = data[0];
    // parts.value(n) yields an empty array when there are fewer pieces, so short inputs leave the
    // later values empty.
    const QList<QByteArray> parts = bytes.split(char(0xff));

    // Piece 0 is the frame file, piece 1 a field id and frame name, the rest item values.
    QFile frame(card->pane->templateFolder() + QStringLiteral("Fuzz.html"));
    // Truncating keeps no tail from a longer frame written by an earlier input.
    if (frame.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        frame.write(parts.value(0));
        frame.close();
    }
    CDataFile::layoutType layout;
    layout.name = QStringLiteral("Fuzz");
    // With bit 0 clear, the frame name is raw input text, not a known file.
    layout.htmlFrame = (flags & 1) ? QStringLiteral("Fuzz.html") : QString::fromUtf8(parts.value(1));
    for (int i = 0; i < df->doc.fields.size(); ++i) {
        CDataFile::layoutBlock b;
        b.pos = (flags >> 1) % 6 + i % 3;
        // The block for field 3 takes its field id from the input, so it may name no field or an
        // unusual one.
        b.fieldID = i == 3 ? QString::fromUtf8(parts.value(1)) : df->doc.fields[i].fieldID;
        b.titleVisible = flags & 16;
        b.valueVisible = true;
        b.emptyLine = (flags & 32) ? QStringLiteral("above") : QStringLiteral("below");
        b.align = QStringLiteral("left");
        b.imageMode = (flags & 64) ? QStringLiteral("bottom") : QStringLiteral("top");
        layout.blocks.append(b);
    }
    df->layouts = {layout};
    df->hideEmptyFields = flags & 128;

    CDataFile::slinedata* item = card->item;
    const QString text = QString::fromUtf8(parts.value(2));
    *static_cast<QString*>(item->values[0]) = text;
    *static_cast<QString*>(item->values[1]) = QString::fromUtf8(parts.value(3));
    auto* tags = static_cast<CDataFile::SDTCategorySet*>(item->values[2]);
    tags->values.clear();
    // Up to sixteen bytes are read as signed tag indices. A byte of 0x80 gives -128.
    for (char c : parts.value(4).left(16))
        tags->values.append(int(static_cast<signed char>(c)));
    *static_cast<int*>(item->values[3]) = parts.value(5).left(4).toHex().toInt(nullptr, 16);
    *static_cast<int*>(item->values[4]) = int(static_cast<signed char>(parts.value(6).isEmpty() ? 0 : parts.value(6).at(0)));
    auto* images = static_cast<CDataFile::SDTImageList*>(item->values[5]);
    images->images.clear();
    if (!parts.value(7).isEmpty())
        images->images.append({int(parts.value(7).size()), QString::fromUtf8(parts.value(7))});
    static_cast<CDataFile::SDTStringList*>(item->values[8])->values = QString::fromUtf8(parts.value(8)).split(QLatin1Char(' '));

    // Any non-empty title turns the filter on, with a search condition made of the first three
    // characters.
    df->local.filterMode = text.isEmpty() ? 0 : 1;
    CDataFile::sFormulaElement search;
    search.value = text.left(3);
    df->local.activeFilter.conditions = {search};

    // Resets the current item before the template change. Flag bit 3 chooses between this layout
    // and none at all.
    card->pane->currentItemNumber = -1;
    card->pane->OnTemplateChange(flags & 8 ? &df->layouts[0] : nullptr);
    QString html;
    card->pane->genItemHTML(html, df, item);
    QStringList pieces = html.split(QStringLiteral("%%%"));
    // The index ranges from 0 to one past the last piece. For example, with three pieces and flags
    // 11, 11 % 4 gives 3.
    CItemPreview::removeHtmRow(pieces, int(flags) % (pieces.size() + 1));
    return 0;
}
