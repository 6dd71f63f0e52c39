#include <QtTest>

#include "appstyle.h"

class TestAppStyle : public QObject
{
    Q_OBJECT
private slots:
    void buildsSevenThemes();
};

void TestAppStyle::buildsSevenThemes()
{
    CAppStyle style(QStringLiteral("/nonexistent/"));
    QCOMPARE(style.themes.size(), 7);
    QCOMPARE(style.themeNames,
             (QList<QString>{QStringLiteral("Silver"), QStringLiteral("Blue"), QStringLiteral("Blue Sky"),
                             QStringLiteral("Lavender"), QStringLiteral("Rose"), QStringLiteral("Moss"),
                             QStringLiteral("Beige")}));
    QCOMPARE(style.currentTheme, 0);
    QCOMPARE(style.sheetGeneral, style.themes.at(0).sheetGeneral);
}

QTEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
