#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // No window of the program draws with OpenGL, yet the X11 platform loads the OpenGL driver for
    // the first window it makes, which held the first paint for a few hundred milliseconds. A
    // choice made in the environment stays.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    ZRStartup::setApplicationNames();
    QStringList paths;
    const QStringList args = QApplication::arguments().mid(1);
    for (const QString& arg : args) {
        if (!arg.startsWith(QLatin1Char('-')))
            paths << arg;
    }
    return ZRStartup::run(paths);
}
