/*
 * Measures how long QDropboxFileInfo takes to read a folder listing. folderListing builds the JSON
 * text once, outside the timed loop. Each iteration constructs a record from that text and checks
 * that its contents list holds n entries. The bytes processed are reported from the text length.
 */
#include "qdropboxfileinfo.h"

#include "benchmain.h"

// A folder listing of n files as the service sends it (about 300 bytes per entry), read into a
// metadata record with its contents list built.
static QString folderListing(int n)
{
    QString text = QStringLiteral(
        "{\"size\": \"0 bytes\", \"bytes\": 0, \"thumb_exists\": false, \"rev\": \"714f029684fe\", "
        "\"modified\": \"Wed, 27 Apr 2011 22:18:51 +0000\", \"path\": \"/Dumarovistelle\", \"is_dir\": true, "
        "\"icon\": \"folder\", \"root\": \"dropbox\", \"revision\": 29007, \"contents\": [");
    for (int i = 0; i < n; ++i) {
        // A separator goes before every entry except the first, so the array stays valid JSON.
        if (i)
            text += QLatin1String(", ");
        // Entry i puts i in its rev, path and revision, and uses 2453963 + i as its byte count, so
        // no two entries are alike.
        text += QStringLiteral("{\"size\": \"2.3 MB\", \"rev\": \"38af1b%1\", \"thumb_exists\": false, \"bytes\": %2, "
                               "\"modified\": \"Mon, 07 Apr 2014 23:13:16 +0000\", "
                               "\"client_modified\": \"Thu, 29 Aug 2013 01:12:02 +0000\", "
                               "\"path\": \"/Dumarovistelle/Collection_%1.zrsync\", \"is_dir\": false, "
                               "\"icon\": \"page_white\", \"root\": \"dropbox\", "
                               "\"mime_type\": \"application/octet-stream\", \"revision\": %1}")
                    .arg(i)
                    .arg(2453963 + i);
    }
    return text + QLatin1String("]}");
}

static void BM_DropboxFolderListing(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString text = folderListing(n);
    for (auto _ : state) {
        QDropboxFileInfo folder(text);
        if (folder.contents().size() != n) {
            state.SkipWithError("wrong number of entries");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_DropboxFolderListing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
