// The item card of an item with a long Text value full of web addresses: finding and writing the
// links must stay linear in the text's length.
#include "benchmain.h"

#include "appsettings.h"
#include "datafile.h"
#include "itempreview.h"

#include <QTemporaryDir>

namespace {

// Builds `urls` lines, each an address followed by filler until the text reaches (i + 1) * perUrl
// characters. For example, 100,000 and 1,000 give 100 characters per line.
QString textWithUrls(int bytes, int urls)
{
    const QString filler = QStringLiteral("lorem ipsum dolor sit amet ");
    const int perUrl = bytes / urls;
    QString text;
    // The extra 64 leaves room for the last line's overshoot past `bytes`.
    text.reserve(bytes + 64);
    for (int i = 0; i < urls; ++i) {
        text += QStringLiteral("https://example.org/item/") + QString::number(i) + QLatin1Char(' ');
        while (text.size() < (i + 1) * perUrl)
            text += filler;
        text += QLatin1Char('\n');
    }
    return text;
}

void BM_CardOfLongText(benchmark::State& state)
{
    QTemporaryDir dir;
    CAppSettings settings;
    settings.dataFolder = dir.path();
    CDataFile df(nullptr, &settings, false);
    CDataFile::sdtype name;
    name.type = CDataFile::ET_STRING;
    name.fieldID = QStringLiteral("name");
    name.title = QStringLiteral("Name");
    CDataFile::sdtype notes = name;
    notes.type = CDataFile::ET_TEXT;
    notes.fieldID = QStringLiteral("notes");
    notes.title = QStringLiteral("Notes");
    df.doc.fields = {name, notes};
    df.docFolder = dir.path();
    df.fileName = QStringLiteral("Bench.zr");
    auto* item = new CDataFile::slinedata;
    df.construcDataLine(item);
    // Fields are {name, notes}, so the notes text is value 1.
    df.doc.items.append(item);
    *static_cast<QString*>(item->values[1]) = textWithUrls(int(state.range(0)), int(state.range(0) / 100));

    CDataFile::layoutType layout;
    layout.name = QStringLiteral("Standard");
    layout.htmlFrame = QStringLiteral("default");
    for (const QString& id : {QStringLiteral("name"), QStringLiteral("notes")}) {
        CDataFile::layoutBlock b;
        b.fieldID = id;
        b.emptyLine = QStringLiteral("none");
        b.align = QStringLiteral("left");
        b.imageMode = QStringLiteral("hide");
        layout.blocks.append(b);
    }
    df.layouts = {layout};
    CItemPreview pane(&df);
    // The template is set up once, outside the timed loop.
    pane.OnTemplateChange();

    for (auto _ : state) {
        QString html;
        pane.genItemHTML(html, &df, item);
        benchmark::DoNotOptimize(html);
    }
    // A QString holds two bytes per character, so the byte count is twice the argument.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

} // namespace

// 100 KB with 1,000 addresses and 1 MB with 10,000.
BENCHMARK(BM_CardOfLongText)->Arg(100 * 1000)->Arg(1000 * 1000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
