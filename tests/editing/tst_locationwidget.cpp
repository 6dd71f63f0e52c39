/*
 * Drives CLocationWidget, which holds latitude and longitude lines and a map button, through
 * clicks, key presses and direct setText calls. initTestCase builds the shared EditorFixture
 * environment whose settings every widget receives. It also registers UrlCatcher as the https
 * handler of QDesktopServices, so the map button's link lands in catcher.urls instead of a
 * browser. The mark tests set a mass-edit mark on the widget and call ready() to hand it to the
 * lines. They then act on one line and read the mark back from the widget and both lines.
 * cleanupTestCase removes the handler before the environment goes.
 */
#include "editorfixture.h"
#include "lineedit.h"
#include "locationwidget.h"
#include "massedit.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

// Receives what the editor hands to the desktop instead of a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Holds every link opened while the handler is set, in order; tests clear it before clicking.
    QList<QUrl> urls;
public slots:
    // Must stay a slot, because setUrlHandler calls it by the name "handle".
    void handle(const QUrl& url) { urls << url; }
};

class tst_LocationWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void mapLinkFromNumbers_data();
    void mapLinkFromNumbers();
    void mapButtonOpensLinkOfTheLines_data();
    void mapButtonOpensLinkOfTheLines();
    void linesShareTheLocationMark_data();
    void linesShareTheLocationMark();
    void readyCarriesTheMarkToTheLines();
    void untouchedLinesLookGrey();
    void layoutSplitsTheWidth();
    void previewWithoutFlagOrParent();

private:
    // Created in initTestCase and destroyed in cleanupTestCase, so it lasts through every test.
    std::unique_ptr<EditorFixture::Env> env;
    UrlCatcher catcher;
};

void tst_LocationWidget::initTestCase()
{
    env.reset(new EditorFixture::Env);
    // Only https links are caught, which is why mapLinkFromNumbers also checks that mapHost starts
    // with https.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
}

void tst_LocationWidget::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    env.reset();
}

void tst_LocationWidget::mapLinkFromNumbers_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("query");
    // The link holds each number with six significant digits: 48.858844 becomes 48.8588 and
    // 2.294351 becomes 2.29435.
    QTest::newRow("six significant digits") << 48.858844 << 2.294351 << "f=q&q=48.8588,2.29435";
    QTest::newRow("long fraction cut") << 37.7749295 << -122.4194155 << "f=q&q=37.7749,-122.419";
    // 1234567 needs more than six digits before the point, so it turns into 1.23457e+06, and 0 is
    // written as plain 0.
    QTest::newRow("large number in exponent form") << 1234567.0 << 0.0 << "f=q&q=1.23457e+06,0";
    QTest::newRow("southern hemisphere") << -33.8688197 << 151.2092955 << "f=q&q=-33.8688,151.209";
}

void tst_LocationWidget::mapLinkFromNumbers()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, query);
    QCOMPARE(CLocationWidget::genLocationURL(latitude, longitude),
             CLocationWidget::mapHost + QStringLiteral("/maps?") + query);
    QVERIFY(CLocationWidget::mapHost.startsWith(QLatin1String("https://")));
}

void tst_LocationWidget::mapButtonOpensLinkOfTheLines_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("query");
    // The button copies the text of the lines into the query without checking it, so "abc" and
    // empty lines pass through.
    QTest::newRow("text passed unchecked") << "12.5" << "abc" << "f=q&q=12.5,abc";
    QTest::newRow("both empty") << "" << "" << "f=q&q=,";
    QTest::newRow("typed number kept as typed") << "1234567.0" << "37.7749295" << "f=q&q=1234567.0,37.7749295";
    QTest::newRow("loaded as the entry form writes them")
        << QString::number(1234567.0, 'g', 6) << QString::number(37.7749295, 'g', 6) << "f=q&q=1.23457e+06,37.7749";
}

void tst_LocationWidget::mapButtonOpensLinkOfTheLines()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, query);
    CLocationWidget editor(nullptr, env->settings.get());
    editor.latitudeEdit->setText(latitude);
    editor.longitudeEdit->setText(longitude);
    catcher.urls.clear();
    // One click must open exactly one link.
    QTest::mouseClick(editor.mapButton, Qt::LeftButton);
    QCOMPARE(catcher.urls.size(), 1);
    const QUrl url = catcher.urls.first();
    QCOMPARE(url.scheme() + QStringLiteral("://") + url.host(), CLocationWidget::mapHost);
    QCOMPARE(url.path(), QStringLiteral("/maps"));
    QCOMPARE(url.query(), query);
}

void tst_LocationWidget::linesShareTheLocationMark_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("inLongitude");
    QTest::addColumn<QString>("action"); // "type", "control-click", "delete", "control-delete"
    QTest::addColumn<QString>("expected");
    // From "true", typing in either line must turn the widget and both lines to "true|edited".
    QTest::newRow("typing in longitude marks all") << "true" << true << "type" << "true|edited";
    QTest::newRow("typing in latitude marks all") << "true" << false << "type" << "true|edited";
    // A click with control held puts all three back to "true".
    QTest::newRow("control-click latitude resets all") << "true|edited" << false << "control-click" << "true";
    QTest::newRow("control-click longitude resets all") << "true|edited" << true << "control-click" << "true";
    // Delete in an empty line counts as an edit, but with control held it marks nothing, and
    // neither does a plain click.
    QTest::newRow("delete in empty line marks all") << "true" << false << "delete" << "true|edited";
    QTest::newRow("delete with control held marks nothing") << "true" << true << "control-delete" << "true";
    QTest::newRow("plain click leaves untouched") << "true" << false << "click" << "true";
    // From "false", no action changes the mark.
    QTest::newRow("normal edit: typing") << "false" << true << "type" << "false";
    QTest::newRow("normal edit: control-click") << "false" << false << "control-click" << "false";
}

void tst_LocationWidget::linesShareTheLocationMark()
{
    QFETCH(QString, start);
    QFETCH(bool, inLongitude);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    // The widget is handed the flag's address, so setting control before an event changes what the
    // widget sees during that event.
    bool control = false;
    CLocationWidget editor(&control, env->settings.get());
    editor.resize(300, 24);
    editor.setProperty(CMassEdit::propertyName, start);
    editor.ready();
    if (start == CMassEdit::edited) {
        // ready() hands "untouched" to the lines; put them where an earlier edit left them.
        CMassEdit::setMark(editor.latitudeEdit, start);
        CMassEdit::setMark(editor.longitudeEdit, start);
    }
    CLineEdit* line = inLongitude ? editor.longitudeEdit : editor.latitudeEdit;
    QSignalSpy reported(line, &CLineEdit::signalMouseClickEv);

    if (action == QLatin1String("type")) {
        QTest::keyClicks(line, QStringLiteral("5"));
    } else if (action == QLatin1String("control-click")) {
        // Control is held only for the press, so later events see it released.
        control = true;
        EditorFixture::press(line, Qt::LeftButton);
        control = false;
    } else if (action == QLatin1String("click")) {
        EditorFixture::press(line, Qt::LeftButton);
    } else if (action == QLatin1String("delete") || action == QLatin1String("control-delete")) {
        control = action == QLatin1String("control-delete");
        QTest::keyClick(line, Qt::Key_Delete);
        control = false;
    }

    QCOMPARE(CMassEdit::mark(&editor), expected);
    QCOMPARE(CMassEdit::mark(editor.latitudeEdit), expected);
    QCOMPARE(CMassEdit::mark(editor.longitudeEdit), expected);
    // signalMouseClickEv must fire in exactly the rows where the mark changes.
    QCOMPARE(reported.count() > 0, expected != start);
}

void tst_LocationWidget::readyCarriesTheMarkToTheLines()
{
    CLocationWidget editor(nullptr, env->settings.get());
    editor.setProperty(CMassEdit::propertyName, CMassEdit::edited);
    editor.ready();
    // ready() hands the lines of an edited widget "untouched", not the widget's own mark.
    QCOMPARE(CMassEdit::mark(editor.latitudeEdit), CMassEdit::untouched);
    QCOMPARE(CMassEdit::mark(editor.longitudeEdit), CMassEdit::untouched);
    editor.setProperty(CMassEdit::propertyName, CMassEdit::off);
    editor.ready();
    // The off mark passes to the lines unchanged.
    QCOMPARE(CMassEdit::mark(editor.latitudeEdit), CMassEdit::off);
    QCOMPARE(CMassEdit::mark(editor.longitudeEdit), CMassEdit::off);
    // Writing values into the lines, as loading does, marks nothing.
    editor.setProperty(CMassEdit::propertyName, CMassEdit::untouched);
    editor.ready();
    editor.latitudeEdit->setText(QString::number(-33.8688197, 'g', 6));
    // The value is shortened to six significant digits, as in the map link.
    QCOMPARE(editor.latitudeEdit->text(), QStringLiteral("-33.8688"));
    QCOMPARE(CMassEdit::mark(&editor), CMassEdit::untouched);
}

void tst_LocationWidget::untouchedLinesLookGrey()
{
    bool control = false;
    CLocationWidget editor(&control, env->settings.get());
    editor.resize(300, 24);
    editor.show();
    editor.setProperty(CMassEdit::propertyName, CMassEdit::untouched);
    editor.ready();
    QVERIFY(EditorFixture::isGrey(EditorFixture::backgroundOf(editor.latitudeEdit)));
    QVERIFY(EditorFixture::isGrey(EditorFixture::backgroundOf(editor.longitudeEdit)));
    // Typing in latitude alone takes the grey off both lines, since the mark is shared.
    QTest::keyClicks(editor.latitudeEdit, QStringLiteral("1"));
    QVERIFY(!EditorFixture::isGrey(EditorFixture::backgroundOf(editor.latitudeEdit)));
    QVERIFY(!EditorFixture::isGrey(EditorFixture::backgroundOf(editor.longitudeEdit)));
}

void tst_LocationWidget::layoutSplitsTheWidth()
{
    CLocationWidget editor(nullptr, env->settings.get());
    // A width of 222 splits into two lines of 100, two gaps of 3 and a 16-wide button: 100 + 3 +
    // 100 + 3 + 16 = 222.
    editor.resize(222, 20);
    editor.show();
    QCOMPARE(editor.latitudeEdit->geometry(), QRect(0, 0, 100, 20));
    QCOMPARE(editor.longitudeEdit->geometry(), QRect(103, 0, 100, 20));
    QCOMPARE(editor.mapButton->geometry(), QRect(206, 0, 16, 20));
    QCOMPARE(editor.mapButton->text(), QStringLiteral("m"));
    QCOMPARE(editor.mapButton->toolTip(), QStringLiteral("Show Map"));
}

void tst_LocationWidget::previewWithoutFlagOrParent()
{
    // Previews pass no flag: a click on a line must not reach for one, and nothing is marked.
    CLocationWidget editor(nullptr, env->settings.get(), nullptr);
    editor.resize(200, 20);
    // The press and the key go to different lines, so both kinds of input are tried without a
    // flag.
    EditorFixture::press(editor.latitudeEdit, Qt::LeftButton);
    QTest::keyClicks(editor.longitudeEdit, QStringLiteral("7"));
    // With no mark ever set, the widget and its lines report an empty mark.
    QCOMPARE(CMassEdit::mark(&editor), QString());
    QCOMPARE(CMassEdit::mark(editor.latitudeEdit), QString());
}

QTEST_MAIN(tst_LocationWidget)
#include "tst_locationwidget.moc"
