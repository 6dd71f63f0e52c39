#pragma once

#include "zr.h"

#include <QString>
#include <QStringList>

#include <functional>

// The steps of the program's entry point, callable from tests inside one process.
namespace ZRStartup {

// Application and organisation names: they fix the platform data location (and so the data folder).
void setApplicationNames();

// The platform data location, or ZR_DATA_DIR when set (tests).
QString dataLocation();

// The settings file for a data location: a trailing program folder is dropped first.
QString settingsFilePath(const QString& location);

// On a first start (no settings file yet) shows the licence agreement; false when it was refused.
bool agreementAccepted(const QString& settingsPath);

// Runs the program once the application object exists: agreement, top window, file-open filter,
// command-line collections handed over as file-open requests, event loop. `loop` replaces
// QApplication::exec (tests); `factory` replaces the main window widget's construction.
int run(const QStringList& paths, const std::function<int(ZR& top)>& loop = {},
        const ZR::CollectorFactory& factory = {});

} // namespace ZRStartup
