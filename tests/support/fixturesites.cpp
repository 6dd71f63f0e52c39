/*
 * Builds the canned answers of the fixture sites and binds them to routes on a shared
 * LocalHttpServer. install reads each fixture body once, through ParserFileWriter::fixtureFile
 * with the server's URL, so the server must already listen: before that its port is 0. Each route
 * then keeps its own copy of the bytes, and only /amazon/lookup chooses its answer per request.
 * png and photo encode pictures in memory and need no server.
 */
#include "fixturesites.h"

#include "parserfilewriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace ZRTest {

namespace {

// A 200 answer with the given body and Content-Type; every other field keeps its Response default.
LocalHttpServer::Response body(const QByteArray& data, const QByteArray& type)
{
    LocalHttpServer::Response r;
    r.body = data;
    r.headers.append(qMakePair(QByteArray("Content-Type"), type));
    return r;
}

} // namespace

FixtureSites::FixtureSites(LocalHttpServer& server)
    : m_server(server)
{
}

QByteArray FixtureSites::file(const QString& name) const
{
    return ParserFileWriter::fixtureFile(name, m_server.url());
}

QByteArray FixtureSites::png(const QColor& color, int size)
{
    // A square of one colour, PNG-encoded into a byte array through an in-memory QBuffer.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray FixtureSites::photo(const char* format, int size, bool progressive)
{
    QImage image(size, size, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // A fixed-seed linear congruential step, so the same size gives the same pixels on
            // every call; the state's top byte fills the blue channel with noise that compresses
            // poorly.
            noise = noise * 1103515245u + 12345u;
            // Red and green rise across and down the picture: at size 64, x = 32 gives 32 * 255 /
            // 64 = 127.
            image.setPixel(x, y, qRgb(x * 255 / size, y * 255 / size, int(noise >> 24)));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

void FixtureSites::install()
{
    const QByteArray html = "text/html; charset=utf-8";
    const QByteArray xml = "text/xml; charset=utf-8";
    const QByteArray text = "text/plain; charset=utf-8";

    m_server.route("GET", "/site/search", body(file(QStringLiteral("site-search.html")), html));
    m_server.route("GET", "/site/item/1", body(file(QStringLiteral("site-item.html")), html));

    m_server.route("GET", "/amazon/search", body(file(QStringLiteral("amazon-list.xml")), xml));
    const QByteArray list = file(QStringLiteral("amazon-list.xml"));
    const QByteArray detail = file(QStringLiteral("amazon-detail.xml"));
    // Registered on the bare path, so it answers any query, because answer falls back to the path
    // when the full target has no route; a target holding IdType=ASIN gets the detail, any other
    // the list.
    m_server.route("GET", "/amazon/lookup", [list, detail, xml](const LocalHttpServer::Request& r) {
        return body(r.target.contains("IdType=ASIN") ? detail : list, xml);
    });
    m_server.route("GET", "/amazon/reviews", body(file(QStringLiteral("amazon-reviews.html")), html));

    // trimmed drops the surrounding whitespace, such as a final newline, from the file's bytes.
    m_server.route("GET", "/colnect/search", body(file(QStringLiteral("colnect-search.json")).trimmed(), text));
    for (const char* kind : {"collection", "wish_list"})
        m_server.route("GET", QByteArray("/colnect/list/alice/") + kind,
                       body(file(QStringLiteral("colnect-search.json")).trimmed(), text));
    m_server.route("GET", "/colnect/detail/42", body(file(QStringLiteral("colnect-detail.txt")).trimmed(), text));
    m_server.route("GET", "/colnect/fields/coins", body("[\"Name En\",\"Year\",\"Country\"]", text));
    LocalHttpServer::Response moved;
    // An absolute URL on this same server; answer turns a non-empty redirectTo into a 302 with a
    // Location header.
    moved.redirectTo = m_server.url(QStringLiteral("/colnect/en/coins/coin/42")).toEncoded();
    m_server.route("GET", "/colnect/item/42", moved);
    m_server.route("GET", "/colnect/en/coins/coin/42", body(file(QStringLiteral("colnect-item.html")), html));

    m_server.route("GET", "/pics/a.png", body(png(Qt::red), "image/png"));
    m_server.route("GET", "/pics/b.png", body(png(Qt::blue), "image/png"));
    m_server.route("GET", "/pics/thumb1.png", body(png(Qt::green, 4), "image/png"));
    m_server.route("GET", "/pics/thumb2.png", body(png(Qt::yellow, 4), "image/png"));
}

} // namespace ZRTest
