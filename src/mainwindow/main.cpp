#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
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
