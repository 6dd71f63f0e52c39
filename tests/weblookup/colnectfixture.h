#pragma once

#include "fixturesites.h"
#include "localhttpserver.h"

#include <QStringList>

// The collectors' service as the fixture parser talks to it, for the host and window tests.
namespace ColnectFixture {

inline ZRTest::LocalHttpServer::Response body(const QByteArray& data, int status = 200)
{
    ZRTest::LocalHttpServer::Response r;
    r.status = status;
    r.body = data;
    return r;
}

// The user's list as the fixture parser's part 2 reads it: [id, name, thumbnail] rows.
inline QByteArray listReply(const QStringList& ids)
{
    QStringList rows;
    for (const QString& id : ids)
        rows << QStringLiteral("[\"%1\",\"Coin %1\",\"\"]").arg(id);
    return QStringLiteral("[%1]").arg(rows.join(QLatin1Char(','))).toUtf8();
}

// The fixture sites, and a detail for every entry: its title cell is "Coin " and the entry's id.
inline void install(ZRTest::LocalHttpServer& server)
{
    server.clearRoutes();
    server.clearRequests();
    ZRTest::FixtureSites(server).install();
    server.setFallback([](const ZRTest::LocalHttpServer::Request& r) {
        ZRTest::LocalHttpServer::Response resp;
        const QByteArray prefix("/colnect/detail/");
        if (r.path.startsWith(prefix))
            resp.body = "[\"Coin " + r.path.mid(prefix.size()) + "\",\"Here\",\"Animals\",\"\"]";
        else
            resp.status = 404;
        return resp;
    });
}

} // namespace ColnectFixture
