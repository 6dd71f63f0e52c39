#pragma once

#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "predefinedtypes.h"
#include "startup.h"
#include "testfolders.h"
#include "urlcatcher.h"
#include "zr.h"

#include <QDir>
#include <QIcon>
#include <QStringList>

#include <memory>

namespace ZRTest {

// The main window widget with its commands that leave the shell counted instead of run.
class CountingCollector : public CCollector
{
public:
    using CCollector::CCollector;

    void OnOpenDoc(bool given) override { openDocCalls.append(given); }
    void OnAddItem(bool massEdit, QList<int>* positions, bool fromWeb) override
    {
        ++addItemCalls;
        CCollector::OnAddItem(massEdit, positions, fromWeb);
    }
    void OnDelItem() override { ++delItemCalls; }
    void OnExit() override { ++exitCalls; }
    void listenUPDParam(const QString& uri) override
    {
        uris.append(uri);
        uriTicks.append(startupTicks);
        CCollector::listenUPDParam(uri);
    }

    QList<bool> openDocCalls;
    int addItemCalls = 0;
    int delItemCalls = 0;
    int exitCalls = 0;
    QStringList uris;
    QList<int> uriTicks;
};

inline ZR::CollectorFactory countingFactory()
{
    return [](ZR* top) { return new CountingCollector(top); };
}

// A top window and its main window widget in private test folders, with the desktop's browser
// replaced by a URL catcher.
class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        // The start-up update check and add-on run must not reach the real servers; a test that
        // wants them points these at its local server first.
        for (const char* server : {"ZR_ADDON_SERVER", "ZR_UPDATE_SERVER"}) {
            if (!qEnvironmentVariableIsSet(server))
                qputenv(server, QByteArray());
        }
        ZRStartup::setApplicationNames();
        top.reset(new ZR(nullptr, Qt::WindowFlags(), countingFactory()));
        collector = static_cast<CountingCollector*>(top->collector);
    }

    // Turns the collection object into a new collection of a predefined type, as if it was open.
    void openPredefined(int typeId = -1, const QString& title = QStringLiteral("Coins"))
    {
        if (typeId < 0)
            typeId = CPredefinedTypes::typeList().first().id;
        CDataFile* file = collector->dataFile;
        CPredefinedTypes::constructBaseFile(file, title, QIcon(), typeId,
                                            collector->appSettings->resourceImagesFolder);
        file->docFolder = folders.path(QStringLiteral("docs/") + title + QStringLiteral(".zr"));
        file->fileName = title + QStringLiteral(".zr");
        QDir().mkpath(file->docFolder);
    }

    TestFolders folders;
    UrlCatcher urls;
    std::unique_ptr<ZR> top;
    CountingCollector* collector = nullptr;
};

} // namespace ZRTest
