// A stand-alone run of the test suite's fake Dropbox service, for trying the program's cloud
// commands by hand: the service listens on 127.0.0.1 with the fault switches given on the command
// line, and its address and access pair are written into the program's settings file (the data
// folder of the HOME or ZR_DATA_DIR this runs with), so that the program started afterwards
// talks to it.
//
//   fakedropboxrun [--fault NAME:SWITCH[:SWITCH...]]... [--stream COLLECTION.zr]... [--signed-out] [--allow-sign-in]
//
// NAME is a request of the service ("metadata", "files", "chunked_upload" ...); a switch is one
// of withhold, status=N, cut=N (bytes of the answer before the connection closes), endsshort,
// delay=MS, slice=N and slicedelay=MS (the answer in pieces of N bytes with a pause between them),
// times=N, skip=N (answers of that request that pass first), and body=TEXT, which takes the rest
// of the fault, colons included. --stream puts the sync stream of a collection (its file and
// pictures) into the application folder.
#include "appsettings.h"
#include "datafile.h"
#include "fakedropbox.h"
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using ZRTest::FakeDropbox;

namespace {

bool addFault(FakeDropbox& fake, const QString& text, QString& why)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    const QString name = parts.value(0);
    if (name.isEmpty() || parts.size() < 2) {
        why = QStringLiteral("a fault is NAME:SWITCH[:SWITCH...]: ") + text;
        return false;
    }
    FakeDropbox::Fault fault;
    int skip = 0;
    for (int i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("body")) {
            fault.body = QStringList(parts.mid(i)).join(QLatin1Char(':')).section(QLatin1Char('='), 1).toUtf8();
            break;
        }
        if (key == QLatin1String("withhold"))
            fault.withhold = true;
        else if (key == QLatin1String("endsshort"))
            fault.endsShort = true;
        else if (key == QLatin1String("status"))
            fault.status = value.toInt();
        else if (key == QLatin1String("cut"))
            fault.cutAfter = value.toInt();
        else if (key == QLatin1String("delay"))
            fault.delayMs = value.toInt();
        else if (key == QLatin1String("slice"))
            fault.sliceBytes = value.toInt();
        else if (key == QLatin1String("slicedelay"))
            fault.sliceDelayMs = value.toInt();
        else if (key == QLatin1String("times"))
            fault.times = qMax(1, value.toInt());
        else if (key == QLatin1String("skip"))
            skip = qMax(0, value.toInt());
        else {
            why = QStringLiteral("unknown switch: ") + part;
            return false;
        }
    }
    for (int i = 0; i < skip; ++i)
        fake.addFault(name, FakeDropbox::Fault());
    fake.addFault(name, fault);
    return true;
}

// The stream as the program's upload writes it: magic, file name, file, picture count, pictures.
bool putStream(FakeDropbox& fake, const QString& collectionPath, QString& why)
{
    QFile file(collectionPath);
    if (!file.open(QIODevice::ReadOnly)) {
        why = collectionPath + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QFileInfo info(collectionPath);
    QList<QPair<QString, QByteArray>> pictures;
    const QString images = CDataFile::imagesFolderOf(info.absoluteFilePath());
    QDirIterator it(images, QDir::Files | QDir::NoSymLinks);
    while (it.hasNext()) {
        QFile picture(it.next());
        if (picture.open(QIODevice::ReadOnly))
            pictures.append({it.fileName(), picture.readAll()});
    }
    QByteArray stream;
    QDataStream out(&stream, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << qint32(0x73796E63) << info.fileName() << file.readAll() << qint32(pictures.size());
    for (const auto& picture : qAsConst(pictures))
        out << picture.first << picture.second;
    fake.putFile(QStringLiteral("/Dumarovistelle/%1_by_hand.zrsync").arg(info.completeBaseName()), stream);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The settings object builds the program's style; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ZRStartup::setApplicationNames();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The fake Dropbox service for trying the program by hand"));
    parser.addHelpOption();
    const QCommandLineOption faultOption(QStringLiteral("fault"), QStringLiteral("A scripted fault."), QStringLiteral("fault"));
    const QCommandLineOption streamOption(QStringLiteral("stream"), QStringLiteral("A collection to store as a stream."),
                                          QStringLiteral("collection"));
    const QCommandLineOption signedOut(QStringLiteral("signed-out"), QStringLiteral("Leave the settings without a token pair."));
    const QCommandLineOption allowSignIn(QStringLiteral("allow-sign-in"),
                                         QStringLiteral("Allow every request token, as a person would in the browser."));
    parser.addOptions({faultOption, streamOption, signedOut, allowSignIn});
    parser.process(app);

    FakeDropbox fake;
    if (!fake.start()) {
        std::fprintf(stderr, "the service could not listen on 127.0.0.1\n");
        return 1;
    }
    fake.makeFolder(QStringLiteral("/Dumarovistelle"));
    fake.setAccessPair(QStringLiteral("acctok"), QStringLiteral("accsec"));
    QString why;
    for (const QString& text : parser.values(faultOption)) {
        if (!addFault(fake, text, why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 2;
        }
    }
    for (const QString& collection : parser.values(streamOption)) {
        if (!putStream(fake, collection, why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 2;
        }
    }
    if (parser.isSet(allowSignIn)) {
        // The request token is made while the request is answered, after this signal.
        QObject::connect(&fake.server(), &ZRTest::LocalHttpServer::requestReceived, &fake, [&fake] {
            if (FakeDropbox::requestName(fake.server().requests().last().path) == QLatin1String("request_token"))
                QTimer::singleShot(0, &fake, [&fake] { fake.allowRequestToken(); });
        });
    }

    CAppSettings settings;
    settings.loadSettings();
    for (const char* key : {"dropbox.apiHost", "dropbox.contentHost", "dropbox.webHost"})
        settings.namedValues.insert(QString::fromLatin1(key), fake.host());
    settings.namedValues.insert(QStringLiteral("dropbox.appKey"), fake.appKey);
    settings.namedValues.insert(QStringLiteral("dropbox.appSecret"), fake.appSecret);
    settings.dropboxToken = parser.isSet(signedOut) ? QString() : fake.accessToken;
    settings.dropboxTokenSecret = parser.isSet(signedOut) ? QString() : fake.accessTokenSecret;
    if (settings.saveSettings() != CAppSettings::SettingsOk) {
        std::fprintf(stderr, "the settings file in %s could not be written\n", qPrintable(settings.dataFolder));
        return 3;
    }

    // Each request on its own line, for the person watching.
    QObject::connect(&fake.server(), &ZRTest::LocalHttpServer::requestReceived, &fake, [&fake] {
        const auto& r = fake.server().requests().last();
        std::printf("%s %s\n", r.method.constData(), qPrintable(FakeDropbox::requestName(r.path)));
        std::fflush(stdout);
    });
    std::printf("fake Dropbox service on %s; settings in %s\n", qPrintable(fake.host()), qPrintable(settings.dataFolder));
    std::fflush(stdout);
    return app.exec();
}
