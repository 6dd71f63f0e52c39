#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dumarovistelle"));
    QApplication::setOrganizationName(QStringLiteral("Dumarovistelle"));

    // Stand-in window until the main window exists.
    QLabel label(QStringLiteral("Dumarovistelle"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(640, 400);
    label.show();
    return app.exec();
}
