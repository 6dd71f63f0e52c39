// Feeds arbitrary bytes to the settings loader as the settings file. A file that loads must also
// survive being written back and read again.
#include "appsettings.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QApplication* app = nullptr;
QTemporaryDir* dataDir = nullptr;
CAppSettings* settings = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    app = new QApplication(*argc, *argv);
    dataDir = new QTemporaryDir;
    qputenv("ZR_DATA_DIR", QFile::encodeName(dataDir->path()));
    settings = new CAppSettings;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = settings->dataFolder + QStringLiteral("/zrset.cfg");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    if (settings->loadSettings() == CAppSettings::SettingsOk) {
        if (settings->saveSettings() != CAppSettings::SettingsOk)
            abort();
        if (settings->loadSettings() != CAppSettings::SettingsOk)
            abort();
    }
    return 0;
}
