#pragma once

#include "localhttpserver.h"

#include <QByteArray>
#include <QColor>
#include <QString>

namespace ZRTest {

// The web sites and services the test parser (ParserFileWriter::fixtureParser) talks to, served by
// a LocalHttpServer: a site with a search and item pages, a product service answering XML with a
// reviews page, a collectors' service (search, list, detail cells, field list, an item page
// behind a redirect) and pictures. Bodies come from tests/data/weblookup with the server's
// address filled in.
class FixtureSites
{
public:
    explicit FixtureSites(LocalHttpServer& server);

    // Routes: GET /site/search, /site/item/1; /amazon/search, /amazon/lookup (IdType=ISBN answers a
    // list, ASIN a detail), /amazon/reviews; /colnect/search, /colnect/list/<user>/<kind> for the
    // user "alice", /colnect/detail/42, /colnect/fields/coins, /colnect/item/42 (302 to
    // /colnect/en/coins/coin/42); /pics/a.png, /pics/b.png (red, blue), /pics/thumb1.png,
    // /pics/thumb2.png.
    void install();

    static QByteArray png(const QColor& color, int size = 8);
    // A picture of `format` ("JPEG", "PNG") with detail in every row, so that its coded data
    // fills most of the file and a cut anywhere past the first quarter falls inside it.
    // `progressive` writes a JPEG in several scans.
    static QByteArray photo(const char* format, int size = 64, bool progressive = false);

    LocalHttpServer& server() { return m_server; }

private:
    QByteArray file(const QString& name) const;

    LocalHttpServer& m_server;
};

} // namespace ZRTest
