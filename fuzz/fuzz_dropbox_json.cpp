// Feeds arbitrary bytes to the Dropbox reply reader: the document, its text form read back, every
// array split into elements, the metadata and account records built from the same text, and the
// token reply reader of the client.
#include "qdropbox.h"
#include "qdropboxaccount.h"
#include "qdropboxfileinfo.h"
#include "qdropboxjson.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {
QCoreApplication* app = nullptr;
QDropbox* client = nullptr;

void walk(const QDropboxJson& json, int depth)
{
    const QString text = json.strContent();
    QDropboxJson again;
    again.parseString(text);
    if (json.isValid() && !text.isEmpty() && again.compare(json) != 0)
        abort();
    (void)json.getArray();
    if (depth > 4)
        return;
    // Keys are not exposed one by one; the known reply keys cover what the callers read.
    static const char* const keys[] = {"contents", "quota_info", "modified", "client_modified", "path", "_anonArray", "a"};
    for (const char* k : keys) {
        const QString key = QString::fromLatin1(k);
        for (const QString& element : json.getArray(key, true))
            (void)QDropboxJson(element).isValid();
        (void)json.getTimestamp(key, true);
        (void)json.getUInt(key, true);
        if (const QDropboxJson* nested = json.getJson(key))
            walk(*nested, depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    client = new QDropbox;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QDropboxJson json;
    json.parseString(text);
    walk(json, 0);
    const QDropboxFileInfo info(text);
    (void)info.contents().size();
    const QDropboxFileInfo infoCopy(info);
    (void)infoCopy.contents().size();
    const QDropboxAccount account(text);
    (void)account.quota();
    client->parseToken(text);
    if (client->error() == QDropbox::ErrNone && !text.startsWith(QLatin1String("oauth_token_secret")))
        abort();
    return 0;
}
