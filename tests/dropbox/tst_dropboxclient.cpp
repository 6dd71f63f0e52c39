/*
 * Drives the Dropbox client against a local fake service and checks what goes over the wire: OAuth
 * parameters, signatures, request numbering, redirects, error mapping and abort behaviour. It also
 * checks the client's pure helpers: token parsing, HMAC-SHA1, nonce generation, host URLs and
 * error gists. init builds a fresh fake holding one folder with one sync file, plus a PLAINTEXT
 * client whose API, web and content hosts all point at that fake. Most tests then give both sides
 * the same access pair, so signed calls are accepted. Blocking calls run under a HardTimeout, so a
 * missing reply fails an assertion instead of hanging the run.
 */
#include "fakedropbox.h"
#include "qdropbox.h"

#include <QtTest>

using ZRTest::FakeDropbox;

namespace {
// Ends any wait of the client after a hard time-out, so that a hang fails the test instead of
// blocking the run.
class HardTimeout
{
public:
    // The default of 120000 ms gives any single test two minutes before every pending wait of the
    // client is cut off.
    HardTimeout(QDropbox* client, int ms = 120000)
    {
        m_timer.setSingleShot(true);
        // The lambda captures this, so the guard must stay where it was built. Each test keeps it
        // as a local that lives until the test returns, and destroying the timer with it stops a
        // shot that has not fired.
        QObject::connect(&m_timer, &QTimer::timeout, [this, client] {
            m_fired = true;
            // Aborting the connection is what makes a blocked ...AndWait call return; m_fired lets
            // the test tell that release apart from a genuine reply.
            client->abortConnection();
        });
        m_timer.start(ms);
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// Returns the parameter names in wire order, so tests can assert both which OAuth fields are sent
// and their sequence. For "a=1&b=2" it yields a, b.
QStringList queryNames(const QByteArray& query)
{
    QStringList names;
    for (const QByteArray& item : query.split('&'))
        names.append(QString::fromLatin1(item.left(item.indexOf('='))));
    return names;
}

// Matches on name plus '=', so asking for oauth_token never picks up oauth_token_secret. An absent
// parameter and an empty value both give an empty array, which the log-out test relies on.
QByteArray queryValue(const QByteArray& query, const QByteArray& name)
{
    for (const QByteArray& item : query.split('&'))
        if (item.startsWith(name + '='))
            return item.mid(name.size() + 1);
    return QByteArray();
}

// Collects every Qt log message while the authorisation test runs, so it can check afterwards that
// no token or secret was ever logged.
QStringList g_logLines;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logLines.append(text);
}
} // namespace

class TestDropboxClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void authorisationAndListingOnTheWire();
    void hmacSignaturesAreEncodedOnce();
    void failedReplies_data();
    void failedReplies();
    void requestNumbersAndRedirects();
    void refusedRedirects_data();
    void refusedRedirects();
    void parseToken_data();
    void parseToken();
    void hmacsha1MatchesKnownVectors_data();
    void hmacsha1MatchesKnownVectors();
    void nonceAlphabetAndLength();
    void onlyVersionOneIsSpoken();
    void abortEndsTheWaitAndSilencesLaterReplies();
    void wrappersAfterFailureGiveEmptyResults();
    void revisionsAndSharedLinks();
    void configurationFromSettings();
    void gistOfAnErrorAnswer_data();
    void gistOfAnErrorAnswer();

private:
    // Builds a client aimed at the current fake; tests that need HMAC signing replace the default
    // client with one made here.
    QDropbox* newClient(QDropbox::OAuthMethod method = QDropbox::SignPlaintext);
    // Both are recreated for every test function by init and deleted by cleanup, so no state
    // carries over between tests.
    FakeDropbox* fake = nullptr;
    QDropbox* client = nullptr;
};

void TestDropboxClient::init()
{
    // A new fake per test keeps request logs, queued faults and refusals from leaking between
    // tests.
    fake = new FakeDropbox;
    QVERIFY(fake->start());
    fake->makeFolder(QStringLiteral("/Dumarovistelle"));
    // This single file is what listings and revision queries expect to find, for example a
    // contents size of 1.
    fake->putFile(QStringLiteral("/Dumarovistelle/Coins_Coins_a1.zrsync"), QByteArray("stream"));
    client = newClient();
}

void TestDropboxClient::cleanup()
{
    // The client is deleted before the fake, so the client never outlives the server it talks to.
    delete client;
    client = nullptr;
    delete fake;
    fake = nullptr;
}

QDropbox* TestDropboxClient::newClient(QDropbox::OAuthMethod method)
{
    auto* c = new QDropbox(fake->appKey, fake->appSecret, method, fake->host());
    c->setWebHost(fake->host());
    c->setContentHost(fake->host());
    return c;
}

void TestDropboxClient::authorisationAndListingOnTheWire()
{
    g_logLines.clear();
    // The previous handler is kept so it can be restored before the log lines are scanned;
    // otherwise later tests would keep recording.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    HardTimeout guard(client);
    QSignalSpy requestTokens(client, &QDropbox::requestTokenFinished);

    client->requestToken(false);
    // Waits up to 60 s for the asynchronous request-token reply; the guard's two minutes are only
    // a backstop.
    QVERIFY(requestTokens.wait(60000));
    QCOMPARE(client->token(), fake->requestToken);
    QCOMPARE(client->tokenSecret(), fake->requestTokenSecret);
    const ZRTest::LocalHttpServer::Request tokenRequest = fake->server().requests().last();
    QCOMPARE(tokenRequest.method, QByteArray("GET"));
    QCOMPARE(tokenRequest.path, QByteArray("/1/oauth/request_token"));
    // Everything after '?' is the query string; the OAuth fields travel there for the GET token
    // request.
    const QByteArray tokenQuery = tokenRequest.target.mid(tokenRequest.target.indexOf('?') + 1);
    QCOMPARE(queryNames(tokenQuery),
             QStringList({"oauth_consumer_key", "oauth_nonce", "oauth_signature_method", "oauth_timestamp",
                          "oauth_version", "oauth_signature"}));
    // A PLAINTEXT signature is the consumer secret, then '&' encoded as %26, then the token
    // secret, which is still empty at this point.
    QCOMPARE(queryValue(tokenQuery, "oauth_signature"), fake->appSecret.toLatin1() + "%26");
    QCOMPARE(queryValue(tokenQuery, "oauth_signature_method"), QByteArray("PLAINTEXT"));
    QCOMPARE(queryValue(tokenQuery, "oauth_version"), QByteArray("1.0"));
    const QByteArray nonce = queryValue(tokenQuery, "oauth_nonce");
    // The client asks for 128 nonce characters, but a nonce may be longer, as
    // nonceAlphabetAndLength shows, so only a lower bound is checked.
    QVERIFY(nonce.size() >= 128);
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    QVERIFY(qAbs(queryValue(tokenQuery, "oauth_timestamp").toLongLong() - now) < 60);

    // The page the user allows access on carries the request token.
    QCOMPARE(client->authorizeLink(),
             QUrl(QStringLiteral("http://%1/1/oauth/authorize?oauth_token=%2").arg(fake->host(), fake->requestToken)));

    // Not yet allowed: the exchange is refused and the wait ends.
    QVERIFY(!client->requestAccessTokenAndWait());
    // Before allowRequestToken the fake refuses the exchange. That refusal is the single entry
    // checked in fake->refused further down.
    QCOMPARE(client->error(), QDropbox::ErrTokenExpired);
    fake->allowRequestToken();
    client->setToken(fake->requestToken);
    client->setTokenSecret(fake->requestTokenSecret);
    // The exchange is a form-encoded POST, so its OAuth fields sit in the body, and oauth_token
    // now comes between the timestamp and the version.
    QVERIFY(client->requestAccessTokenAndWait());
    QCOMPARE(client->token(), fake->accessToken);
    QCOMPARE(client->tokenSecret(), fake->accessTokenSecret);
    const ZRTest::LocalHttpServer::Request exchange = fake->server().requests().last();
    QCOMPARE(exchange.method, QByteArray("POST"));
    QCOMPARE(exchange.target, QByteArray("/1/oauth/access_token"));
    QCOMPARE(exchange.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(queryNames(exchange.body),
             QStringList({"oauth_consumer_key", "oauth_nonce", "oauth_signature_method", "oauth_timestamp",
                          "oauth_token", "oauth_version", "oauth_signature"}));
    // The exchange is asserted to carry the same nonce and timestamp as the earlier token request.
    QCOMPARE(queryValue(exchange.body, "oauth_nonce"), nonce);
    QCOMPARE(queryValue(exchange.body, "oauth_timestamp"), queryValue(tokenQuery, "oauth_timestamp"));

    QSignalSpy metadata(client, &QDropbox::metadataReceived);
    // The client maps the path "dropbox/Dumarovistelle" onto /1/metadata/dropbox/Dumarovistelle,
    // as the path check below confirms.
    const QDropboxFileInfo folder = client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle"));
    QVERIFY(!guard.fired());
    QVERIFY(folder.isValid());
    QCOMPARE(folder.contents().size(), 1);
    QCOMPARE(folder.contents().at(0).path(), QStringLiteral("/Dumarovistelle/Coins_Coins_a1.zrsync"));
    QCOMPARE(metadata.size(), 1);
    // The metadataReceived signal carries the raw JSON text, so its first character is '{'.
    QVERIFY(metadata.at(0).at(0).toString().startsWith('{'));
    QCOMPARE(fake->server().requests().last().path, QByteArray("/1/metadata/dropbox/Dumarovistelle"));
    QVERIFY(fake->refused.size() == 1); // the one exchange before access was allowed

    qInstallMessageHandler(previous);
    // Scans every captured line for each of the four secrets; QVERIFY2 prints the offending line
    // if one leaks.
    for (const QString& line : qAsConst(g_logLines))
        for (const QString& secret : {fake->accessToken, fake->accessTokenSecret, fake->appSecret, fake->requestTokenSecret})
            QVERIFY2(!line.contains(secret), qPrintable(line));
}

void TestDropboxClient::hmacSignaturesAreEncodedOnce()
{
    delete client;
    // Replaces the PLAINTEXT client from init with an HMAC-SHA1 client, so each request gets a
    // fresh base64 signature.
    client = newClient(QDropbox::SignHmacSha1);
    fake->setAccessPair(QStringLiteral("tok"), QStringLiteral("sec"));
    client->setToken(QStringLiteral("tok"));
    client->setTokenSecret(QStringLiteral("sec"));
    HardTimeout guard(client);
    bool sawPlus = false, sawSlash = false;
    // This first listing proves the HMAC signature is accepted before the loop starts probing
    // paths that do not exist.
    QVERIFY(client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle")).isValid());
    // Different paths give different signatures; the fake answers 404 only for a good one.
    for (int i = 0; i < 60 && !(sawPlus && sawSlash); ++i) {
        client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle/n%1").arg(i));
        // ErrNone after a 404 means the fake accepted the signature, since a 404 leaves the error
        // at ErrNone.
        QCOMPARE(client->error(), QDropbox::ErrNone);
        const QByteArray target = fake->server().requests().last().target;
        const QByteArray signature = queryValue(target.mid(target.indexOf('?') + 1), "oauth_signature");
        // A base64 HMAC-SHA1 digest of 20 bytes is 28 characters, and because 20 mod 3 = 2 it ends
        // in one '=' of padding. Encoded once, that '=' becomes %3D.
        QVERIFY2(signature.endsWith("%3D"), signature.constData());
        QVERIFY(!signature.contains('+') && !signature.contains('/') && !signature.contains('='));
        // "%25" is an encoded '%'. Seeing it would mean the signature had been percent-encoded
        // twice.
        QVERIFY(!signature.contains("%25"));
        // '+' and '/' appear only in some digests, so the loop tries up to 60 paths until both %2B
        // and %2F have been seen.
        sawPlus = sawPlus || signature.contains("%2B");
        sawSlash = sawSlash || signature.contains("%2F");
    }
    QVERIFY(fake->refused.isEmpty());
    QVERIFY(!guard.fired());
    QVERIFY(sawPlus);
    QVERIFY(sawSlash);

    client->requestRevisions(QStringLiteral("dropbox/Dumarovistelle/Coins_Coins_a1.zrsync"), 10, false);
    // requestRevisions does not block, so the test polls the server log until the revisions
    // request arrives.
    QTRY_VERIFY_WITH_TIMEOUT(fake->server().requests().last().path.startsWith("/1/revisions/"), 60000);
    const QByteArray target = fake->server().requests().last().target;
    const QStringList names = queryNames(target.mid(target.indexOf('?') + 1));
    // rev_limit is sent just before the signature, and the signature is always the last parameter.
    QCOMPARE(names.mid(names.size() - 2), QStringList({"rev_limit", "oauth_signature"}));
    QCOMPARE(queryValue(target.mid(target.indexOf('?') + 1), "rev_limit"), QByteArray("10"));
}

// Registers the fake's fault type with the meta-type system, so it can be a data column fetched
// with QFETCH.
Q_DECLARE_METATYPE(FakeDropbox::Fault)

void TestDropboxClient::failedReplies_data()
{
    QTest::addColumn<FakeDropbox::Fault>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("signal");

    const auto status = [](int s) {
        FakeDropbox::Fault f;
        f.status = s;
        return f;
    };
    // Each row gives the injected fault, the error code the client must report and the one signal
    // it must emit. A 404 is not an error at all, only fileNotFound.
    QTest::newRow("400") << status(400) << int(QDropbox::ErrBadInput) << "errorOccured";
    QTest::newRow("401") << status(401) << int(QDropbox::ErrTokenExpired) << "tokenExpired";
    QTest::newRow("403") << status(403) << int(QDropbox::ErrForbidden) << "errorOccured";
    QTest::newRow("404") << status(404) << int(QDropbox::ErrNone) << "fileNotFound";
    QTest::newRow("405") << status(405) << int(QDropbox::ErrHttpMethod) << "errorOccured";
    QTest::newRow("500") << status(500) << int(QDropbox::ErrCommunication) << "errorOccured";
    QTest::newRow("503") << status(503) << int(QDropbox::ErrTooManyRequests) << "errorOccured";
    QTest::newRow("507") << status(507) << int(QDropbox::ErrOverQuota) << "errorOccured";
    FakeDropbox::Fault dropped;
    // A cutAfter of 5 cuts the answer off after its first five bytes. The second row also ends the
    // reply as complete, and both rows must be reported as the same failure.
    dropped.cutAfter = 5;
    QTest::newRow("dropped connection") << dropped << int(QDropbox::ErrCommunication) << "errorOccured";
    FakeDropbox::Fault droppedEndedAsComplete = dropped;
    droppedEndedAsComplete.endsShort = true;
    QTest::newRow("dropped connection, ended as complete")
        << droppedEndedAsComplete << int(QDropbox::ErrCommunication) << "errorOccured";
    FakeDropbox::Fault notFound;
    notFound.tokenNotFound = true;
    // A body saying the access token was not found counts as an expired token, like a 401.
    QTest::newRow("Access token not found.") << notFound << int(QDropbox::ErrTokenExpired) << "tokenExpired";
}

void TestDropboxClient::failedReplies()
{
    QFETCH(FakeDropbox::Fault, fault);
    QFETCH(int, error);
    QFETCH(QString, signal);
    fake->setAccessPair(QStringLiteral("tok"), QStringLiteral("sec"));
    client->setToken(QStringLiteral("tok"));
    client->setTokenSecret(QStringLiteral("sec"));
    fake->addFault(QStringLiteral("metadata"), fault);

    QSignalSpy errors(client, &QDropbox::errorOccured);
    QSignalSpy expired(client, &QDropbox::tokenExpired);
    QSignalSpy notFound(client, &QDropbox::fileNotFound);
    QSignalSpy finished(client, &QDropbox::operationFinished);
    QSignalSpy handled(client, &QDropbox::metadataReceived);
    HardTimeout guard(client);
    const QDropboxFileInfo info = client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle"));
    QVERIFY2(!guard.fired(), "the wait was not released");
    QVERIFY(!info.isValid());
    QCOMPARE(int(client->error()), error);
    // Communication failures append detail after a " - " separator; the other error codes leave
    // errorString empty.
    if (error == QDropbox::ErrCommunication)
        QVERIFY(client->errorString().contains(QLatin1String(" - ")));
    else
        QVERIFY(client->errorString().isEmpty());
    // The same cut reads the same, whether the network layer ended it with an error or as complete.
    if (fault.cutAfter >= 0) {
        // With a cut, lastFailure reports how many bytes arrived out of the announced length, for
        // example "Answer ended after 5 of 120 bytes".
        const QRegularExpression cut(QStringLiteral("^Answer ended after %1 of \\d+ bytes$").arg(fault.cutAfter));
        QVERIFY2(cut.match(client->lastFailure()).hasMatch(), qPrintable(client->lastFailure()));
    }
    QCOMPARE(errors.size(), signal == QLatin1String("errorOccured") ? 1 : 0);
    QCOMPARE(expired.size(), signal == QLatin1String("tokenExpired") ? 1 : 0);
    QCOMPARE(notFound.size(), signal == QLatin1String("fileNotFound") ? 1 : 0);
    // A failed request emits neither operationFinished nor metadataReceived, only the one signal
    // chosen by the row.
    QCOMPARE(finished.size(), 0);
    QCOMPARE(handled.size(), 0);

    // The next request is handled normally.
    QVERIFY(client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle")).isValid());
    // The fault was queued for the first metadata request only, so this second listing also proves
    // the client recovered from the failure.
    QCOMPARE(client->error(), QDropbox::ErrNone);
}

void TestDropboxClient::requestNumbersAndRedirects()
{
    fake->setAccessPair(QStringLiteral("tok"), QStringLiteral("sec"));
    client->setToken(QStringLiteral("tok"));
    client->setTokenSecret(QStringLiteral("sec"));
    HardTimeout guard(client);

    // PUT is not accepted by sendRequest: it returns -1 and sets ErrQueryMethod, and it still
    // consumes no request number, since the next token request gets 1.
    QCOMPARE(client->sendRequest(fake->server().url(QStringLiteral("/x")), QStringLiteral("PUT")), -1);
    QCOMPARE(client->error(), QDropbox::ErrQueryMethod);
    QCOMPARE(client->requestToken(true), 1);

    QSignalSpy finished(client, &QDropbox::operationFinished);
    QSignalSpy metadata(client, &QDropbox::metadataReceived);
    FakeDropbox::Fault redirect;
    // The fault makes the fake answer the first metadata request with a 302 to this target on the
    // same host.
    redirect.redirectTo = "/1/metadata/dropbox/Dumarovistelle?moved=1";
    fake->addFault(QStringLiteral("metadata"), redirect);
    // The redirected request is unsigned for the fake: give it the access token in its query.
    fake->server().route("GET", "/1/metadata/dropbox/Dumarovistelle?moved=1", [this](const ZRTest::LocalHttpServer::Request&) {
        ZRTest::LocalHttpServer::Response r;
        r.body = fake->metadataJson(QStringLiteral("/Dumarovistelle")).toUtf8();
        return r;
    });
    // This metadata call is request 2, so operationFinished reports 2, the number of the request
    // that was made, even though the answer came from the redirect target.
    const QDropboxFileInfo folder = client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle"));
    QVERIFY(!guard.fired());
    QVERIFY(folder.isValid());
    QCOMPARE(metadata.size(), 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 2);
    QCOMPARE(fake->server().requests().last().target, QByteArray("/1/metadata/dropbox/Dumarovistelle?moved=1"));
    // The redirect took number 3: the next request is 4.
    QCOMPARE(client->requestToken(true), 4);
}

void TestDropboxClient::refusedRedirects_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<bool>("secondRedirect");
    // In "second 302", /again itself redirects to /third, and following a second redirect is
    // refused. In the other two rows the first redirect already leaves the fake's host.
    QTest::newRow("second 302") << QByteArray("/again") << true;
    QTest::newRow("foreign host") << QByteArray("http://127.0.0.2:1/x") << false;
    QTest::newRow("plain http elsewhere") << QByteArray("http://example.org/x") << false;
}

void TestDropboxClient::refusedRedirects()
{
    QFETCH(QByteArray, first);
    QFETCH(bool, secondRedirect);
    fake->setAccessPair(QStringLiteral("tok"), QStringLiteral("sec"));
    client->setToken(QStringLiteral("tok"));
    client->setTokenSecret(QStringLiteral("sec"));
    FakeDropbox::Fault redirect;
    redirect.redirectTo = first;
    fake->addFault(QStringLiteral("metadata"), redirect);
    if (secondRedirect) {
        ZRTest::LocalHttpServer::Response again;
        again.redirectTo = fake->server().url(QStringLiteral("/third")).toEncoded();
        // Only this row routes /again. The foreign-host rows never reach a second request.
        fake->server().route("GET", "/again", again);
    }
    QSignalSpy metadata(client, &QDropbox::metadataReceived);
    QSignalSpy errors(client, &QDropbox::errorOccured);
    HardTimeout guard(client);
    const int before = fake->server().requests().size();
    const QDropboxFileInfo info = client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle"));
    QVERIFY(!guard.fired());
    QVERIFY(!info.isValid());
    QCOMPARE(client->error(), QDropbox::ErrCommunication);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(metadata.size(), 0);
    // The count is one request for a refused foreign host and two for the chained case: the
    // original plus /again, with /third never requested.
    QCOMPARE(fake->server().requests().size(), before + (secondRedirect ? 2 : 1));
}

void TestDropboxClient::parseToken_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("secret");
    // The parser takes only the first two '&' parts, secret then token, and each value ends at its
    // next '='. So "a=b" yields a, as the third row shows.
    QTest::newRow("secret first") << "oauth_token_secret=s1&oauth_token=t1" << true << "t1" << "s1";
    QTest::newRow("further parts ignored") << "oauth_token_secret=s2&oauth_token=t2&uid=5" << true << "t2" << "s2";
    QTest::newRow("value ends at a further =") << "oauth_token_secret=a=b&oauth_token=c=d" << true << "c" << "a";
    // Rejected replies leave the old token and secret untouched, set ErrApiAnswer and emit no
    // tokenChanged.
    QTest::newRow("token first") << "oauth_token=t3&oauth_token_secret=s3" << false << "old" << "oldsecret";
    QTest::newRow("one part") << "oauth_token_secret=s4" << false << "old" << "oldsecret";
    QTest::newRow("empty") << "" << false << "old" << "oldsecret";
}

void TestDropboxClient::parseToken()
{
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    QFETCH(QString, token);
    QFETCH(QString, secret);
    client->setToken(QStringLiteral("old"));
    client->setTokenSecret(QStringLiteral("oldsecret"));
    QSignalSpy changed(client, &QDropbox::tokenChanged);
    client->parseToken(reply);
    QCOMPARE(client->token(), token);
    QCOMPARE(client->tokenSecret(), secret);
    QCOMPARE(changed.size(), accepted ? 1 : 0);
    QCOMPARE(client->error(), accepted ? QDropbox::ErrNone : QDropbox::ErrApiAnswer);
    if (!accepted)
        QCOMPARE(client->errorString(), QStringLiteral("The Dropbox API did not respond as expected."));
}

void TestDropboxClient::hmacsha1MatchesKnownVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digestHex");
    // Each row is a key, a message and the expected digest in hex. The last two rows use an
    // 80-byte key, which must be hashed first before it is used.
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    QTest::newRow("6: 80-byte key") << QByteArray(80, '\xaa')
                                    << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                    << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7: 80-byte key, long message")
        << QByteArray(80, '\xaa') << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
        << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

void TestDropboxClient::hmacsha1MatchesKnownVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digestHex);
    // hmacsha1 takes the message first and the key second, and it returns base64, so the result is
    // decoded back to hex for comparison.
    const QString result = QDropbox::hmacsha1(QString::fromLatin1(message), QString::fromLatin1(key));
    // Base64 of a 20-byte SHA-1 digest is ceil(20/3)*4 = 28 characters.
    QCOMPARE(result.size(), 28);
    QCOMPARE(QByteArray::fromBase64(result.toLatin1()).toHex(), digestHex);
}

void TestDropboxClient::nonceAlphabetAndLength()
{
    // Nonces use only uppercase hexadecimal digits.
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
    bool sawSixteen = false;
    for (int i = 0; i < 20; ++i) {
        const QString nonce = QDropbox::generateNonce(128);
        QVERIFY(hex.match(nonce).hasMatch());
        // generateNonce(128) yields between 128 and 256 characters, and at least one of 20 tries
        // must be longer than 128.
        QVERIFY(nonce.size() >= 128 && nonce.size() <= 256);
        sawSixteen = sawSixteen || nonce.size() > 128;
    }
    QVERIFY(sawSixteen);
    // A requested length of 0 gives an empty nonce.
    QCOMPARE(QDropbox::generateNonce(0), QString());
}

void TestDropboxClient::onlyVersionOneIsSpoken()
{
    QSignalSpy errors(client, &QDropbox::errorOccured);
    // Any version other than 1.0 is refused: the error is set, errorOccured fires once and the
    // version stays 1.0.
    client->setApiVersion(QStringLiteral("2"));
    QCOMPARE(client->error(), QDropbox::ErrVersion);
    QCOMPARE(client->errorString(), QStringLiteral("Only version 1.0 is supported."));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(client->apiVersion(), QStringLiteral("1.0"));
    HardTimeout guard(client);
    QVERIFY(client->requestTokenAndWait());
    // Requests still go to the /1/ paths after the refused change.
    QVERIFY(fake->server().requests().last().path.startsWith("/1/"));
}

void TestDropboxClient::abortEndsTheWaitAndSilencesLaterReplies()
{
    fake->setAccessPair(QStringLiteral("tok"), QStringLiteral("sec"));
    client->setToken(QStringLiteral("tok"));
    client->setTokenSecret(QStringLiteral("sec"));
    // The answer comes a minute late: only the abort ends the wait within half of it.
    FakeDropbox::Fault slow;
    // The fake holds the token answer for 60 s; the abort fires after 50 ms, so a wait shorter
    // than 30 s proves the abort released it.
    slow.delayMs = 60000;
    fake->addFault(QStringLiteral("request_token"), slow);
    QTimer::singleShot(50, client, [this] { client->abortConnection(); });
    QElapsedTimer clock;
    clock.start();
    QSignalSpy tokens(client, &QDropbox::requestTokenFinished);
    QSignalSpy errors(client, &QDropbox::errorOccured);
    QVERIFY(!client->requestTokenAndWait());
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY(client->aborted);
    // Lets any late reply arrive, then checks that an aborted request emits neither its result
    // signal nor an error.
    QTest::qWait(300);
    QCOMPARE(tokens.size(), 0);
    QCOMPARE(errors.size(), 0);

    // A blocking metadata call aborted before its reply gives an empty record.
    FakeDropbox::Fault withheld;
    // withhold keeps the metadata reply from ever coming, so only the abort can end this second
    // wait.
    withheld.withhold = true;
    fake->addFault(QStringLiteral("metadata"), withheld);
    QTimer::singleShot(50, client, [this] { client->abortConnection(); });
    QVERIFY(!client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle")).isValid());
}

void TestDropboxClient::wrappersAfterFailureGiveEmptyResults()
{
    fake->setAccessPair(QStringLiteral("tok"), QStringLiteral("sec"));
    client->setToken(QStringLiteral("tok"));
    client->setTokenSecret(QStringLiteral("sec"));
    HardTimeout guard(client);
    const QDropboxAccount account = client->requestAccountInfoAndWait();
    QVERIFY(account.isValid());
    QCOMPARE(account.quota(), fake->quota);
    QCOMPARE(account.quotaNormal(), fake->quotaNormal);

    FakeDropbox::Fault broken;
    broken.status = 500;
    fake->addFault(QStringLiteral("account_info"), broken);
    const QDropboxAccount failed = client->requestAccountInfoAndWait();
    QVERIFY(!failed.isValid());
    // A failed account call returns an invalid record whose quota is 0.
    QCOMPARE(failed.quota(), quint64(0));

    // After log-out the listing goes out without a token and is refused.
    client->logOut();
    QVERIFY(client->token().isEmpty());
    QSignalSpy expired(client, &QDropbox::tokenExpired);
    QVERIFY(!client->requestMetadataAndWait(QStringLiteral("dropbox/Dumarovistelle")).isValid());
    QCOMPARE(expired.size(), 1);
    // The log-out request carries no oauth_token value; queryValue treats a missing and an empty
    // value alike.
    QCOMPARE(queryValue(fake->server().requests().last().target.split('?').value(1), "oauth_token"), QByteArray());
    QVERIFY(!guard.fired());
}

void TestDropboxClient::revisionsAndSharedLinks()
{
    fake->setAccessPair(QStringLiteral("tok"), QStringLiteral("sec"));
    client->setToken(QStringLiteral("tok"));
    client->setTokenSecret(QStringLiteral("sec"));
    HardTimeout guard(client);
    const QList<QDropboxFileInfo> revisions =
        client->requestRevisionsAndWait(QStringLiteral("dropbox/Dumarovistelle/Coins_Coins_a1.zrsync"), 10);
    QCOMPARE(revisions.size(), 1);
    QCOMPARE(revisions.at(0).path(), QStringLiteral("/Dumarovistelle/Coins_Coins_a1.zrsync"));
    // The expected link is the one the fake hands out for shared-link requests.
    QCOMPARE(client->requestSharedLinkAndWait(QStringLiteral("dropbox/Dumarovistelle/Coins_Coins_a1.zrsync")),
             QUrl(QStringLiteral("https://db.example.org/s/abc")));
    // Asking for revisions of a missing path gives an empty list rather than blocking or failing.
    QVERIFY(client->requestRevisionsAndWait(QStringLiteral("dropbox/missing"), 10).isEmpty());
    QVERIFY(!guard.fired());
}

void TestDropboxClient::configurationFromSettings()
{
    const QDropboxConfig defaults = QDropboxConfig::defaults();
    // The default API host resolves to https.
    QVERIFY(QDropbox::hostUrl(defaults.apiHost).scheme() == QLatin1String("https"));
    QCOMPARE(QDropbox::hostUrl(QStringLiteral("127.0.0.1:99")).scheme(), QStringLiteral("http"));
    QCOMPARE(QDropbox::hostUrl(QStringLiteral("localhost")).scheme(), QStringLiteral("http"));
    QCOMPARE(QDropbox::hostUrl(QStringLiteral("[::1]:8080")).scheme(), QStringLiteral("http"));
    QCOMPARE(QDropbox::hostUrl(QStringLiteral("127.example.org")).scheme(), QStringLiteral("https"));
    QDropbox remote(defaults.appKey, defaults.appSecret, QDropbox::SignPlaintext, defaults.apiHost);
    QVERIFY(remote.apiUrl().startsWith(QLatin1String("https://")));
    // The test client was built with the fake's host, so its API URL is plain http on the loopback
    // address.
    QVERIFY(client->apiUrl().startsWith(QLatin1String("http://127.0.0.1:")));
}

void TestDropboxClient::gistOfAnErrorAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("gist");
    // The gist comes from the JSON error text, and error_summary is preferred when present. JSON
    // without a text, markup or control characters gives an empty gist.
    QTest::newRow("the service's error text") << QByteArray("{\"error\": \"Path not found\"}") << "Path not found";
    QTest::newRow("its summary first") << QByteArray("{\"error_summary\": \"path/not_found/\", \"error\": {\".tag\": \"path\"}}")
                                       << "path/not_found/";
    QTest::newRow("JSON without an error text") << QByteArray("{\"status\": 7}") << "";
    // Plain-text bodies keep only their first line, with runs of blanks folded and the ends
    // trimmed.
    QTest::newRow("plain text, first line, blanks folded") << QByteArray("  Server  busy\r\nretry later") << "Server busy";
    QTest::newRow("a page of markup") << QByteArray("<html><body>Bad gateway</body></html>") << "";
    QTest::newRow("markup inside the error text") << QByteArray("{\"error\": \"<img src=x>\"}") << "";
    QTest::newRow("control characters") << QByteArray("bad\x01answer") << "";
    // Text over the limit is cut to 79 characters plus one ellipsis character, 80 in all.
    QTest::newRow("long text is cut") << QByteArray(100, 'a') << QString(79, QLatin1Char('a')) + QChar(0x2026);
    QTest::newRow("empty") << QByteArray(" \n") << "";
}

void TestDropboxClient::gistOfAnErrorAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, gist);
    QCOMPARE(QDropbox::answerGist(body), gist);
}

// Runs the tests with only a core application, whose event loop serves the signal waits and timers
// used above.
QTEST_GUILESS_MAIN(TestDropboxClient)

#include "tst_dropboxclient.moc"
