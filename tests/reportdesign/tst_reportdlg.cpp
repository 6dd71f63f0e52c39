/*
 * Drives the report chooser window and the PDF list-report window the way a user would, by
 * clicking buttons, pressing keys and closing them, and checks what each leaves behind: the number
 * in its dialog's result, the collection's modified flag, the window's visibility and its fixed
 * geometry. Every test builds its own settings, an empty collection and a host window, then shows
 * the host and waits until it is exposed before acting on it. The screenshot test writes pictures
 * only when an output folder is named in the environment.
 */
#include "appsettings.h"
#include "datafile.h"
#include "listreportdlg.h"
#include "reportdlg.h"
#include "testfolders.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

using ButtonOf = std::function<QToolButton*(CReportDlg*)>;

} // namespace

// Lets Qt's test tables hold a function that picks a button: QTest::addColumn and QFETCH need the
// type registered, and the buttons exist only once each row has built its own dialog.
Q_DECLARE_METATYPE(ButtonOf)

class tst_ReportDlg : public QObject
{
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths return test locations, so the settings these windows create
    // do not reach the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void eachButtonGivesItsChoice_data();
    void eachButtonGivesItsChoice();
    void closeButtonLeavesChoiceAndFlag();
    void keysNeverEndTheWindows_data();
    void keysNeverEndTheWindows();
    void fixedGeometryAtEveryScale_data();
    void fixedGeometryAtEveryScale();
    void listReportResults_data();
    void listReportResults();
    void screenshots();

private:
    ZRTest::TestFolders folders;
};

void tst_ReportDlg::eachButtonGivesItsChoice_data()
{
    // result is the number the click must store in dlg->result; modified says whether that choice
    // must also mark the collection modified, which is true here only for the advanced, checklist
    // and cards buttons.
    QTest::addColumn<ButtonOf>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("modified");
    QTest::newRow("PDF list") << ButtonOf([](CReportDlg* d) { return d->pdfButton; }) << 1 << false;
    QTest::newRow("HTML") << ButtonOf([](CReportDlg* d) { return d->htmlButton; }) << 2 << false;
    QTest::newRow("advanced") << ButtonOf([](CReportDlg* d) { return d->advancedButton; }) << 3 << true;
    QTest::newRow("full report") << ButtonOf([](CReportDlg* d) { return d->fullReportButton; }) << 4 << false;
    QTest::newRow("checklist") << ButtonOf([](CReportDlg* d) { return d->checklistButton; }) << 5 << true;
    QTest::newRow("cards") << ButtonOf([](CReportDlg* d) { return d->cardsButton; }) << 6 << true;
}

void tst_ReportDlg::eachButtonGivesItsChoice()
{
    QFETCH(ButtonOf, button);
    QFETCH(int, result);
    QFETCH(bool, modified);
    CAppSettings settings;
    CDataFile collection(nullptr, &settings, false);
    CReportDlgWin host(&collection, &settings, nullptr);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // -1 stands for no choice yet; the close test expects it to survive a close unchanged.
    QCOMPARE(host.dlg->result, -1);

    button(host.dlg)->click();
    QCOMPARE(host.dlg->result, result);
    QCOMPARE(bool(collection.local.modified), modified);
    // A click ends the chooser: the host is hidden as well as the choice stored.
    QVERIFY(!host.isVisible());
}

void tst_ReportDlg::closeButtonLeavesChoiceAndFlag()
{
    CAppSettings settings;
    CDataFile collection(nullptr, &settings, false);
    CReportDlgWin host(&collection, &settings, nullptr);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // close() is true only if the window accepted the close event; closing that way is no choice
    // and no change.
    QVERIFY(host.close());
    QCOMPARE(host.dlg->result, -1);
    QVERIFY(!collection.local.modified);
}

void tst_ReportDlg::keysNeverEndTheWindows_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<int>("key");
    // Three keys for each of the two windows make six rows, named like "chooser, Escape".
    for (bool chooser : {true, false}) {
        const char* window = chooser ? "chooser" : "list report";
        QTest::addRow("%s, Escape", window) << chooser << int(Qt::Key_Escape);
        QTest::addRow("%s, Return", window) << chooser << int(Qt::Key_Return);
        QTest::addRow("%s, Enter", window) << chooser << int(Qt::Key_Enter);
    }
}

void tst_ReportDlg::keysNeverEndTheWindows()
{
    QFETCH(bool, chooser);
    QFETCH(int, key);
    CAppSettings settings;
    CDataFile collection(nullptr, &settings, false);
    std::unique_ptr<QDialog> host;
    if (chooser)
        host.reset(new CReportDlgWin(&collection, &settings, nullptr));
    else
        host.reset(new CListReportDlgWin(&collection, &settings, nullptr));
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    // The host is made active so that the key is delivered as it would be to the window a user is
    // typing in.
    QApplication::setActiveWindow(host.get());
    // The key goes where the user's key would: to the focused button, then up to the window.
    QWidget* target = host->focusWidget() ? host->focusWidget() : host.get();
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(host->isVisible());
    // Neither window may record a choice on these keys: the chooser keeps -1, and the list report
    // keeps 0, the same result that Cancel or a close gives it.
    if (chooser)
        QCOMPARE(static_cast<CReportDlgWin*>(host.get())->dlg->result, -1);
    else
        QCOMPARE(static_cast<CListReportDlgWin*>(host.get())->dlg->result, 0);
    QVERIFY(!collection.local.modified);
}

void tst_ReportDlg::fixedGeometryAtEveryScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
}

void tst_ReportDlg::fixedGeometryAtEveryScale()
{
    QFETCH(double, scale);
    CAppSettings settings;
    // Scale 2 doubles sizeFactor, yet every size and position below must match scale 1. The six
    // 160 x 128 buttons sit in two rows at y 32 and y 199, in columns 16 pixels apart: 16, 16 +
    // 160 + 16 = 192, 192 + 176 = 368, and 368 + 176 = 544 is the window's width.
    settings.sizeFactor = scale;
    CDataFile collection(nullptr, &settings, false);
    CReportDlgWin host(&collection, &settings, nullptr);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(host.size(), QSize(544, 342));
    QCOMPARE(host.minimumSize(), QSize(544, 342));
    QCOMPARE(host.maximumSize(), QSize(544, 342));
    QCOMPARE(host.dlg->size(), QSize(544, 342));
    CReportDlg* d = host.dlg;
    const QList<QPair<QToolButton*, QPoint>> places = {
        {d->advancedButton, {16, 32}}, {d->checklistButton, {192, 32}}, {d->cardsButton, {368, 32}},
        {d->pdfButton, {16, 199}},     {d->fullReportButton, {192, 199}}, {d->htmlButton, {368, 199}}};
    for (const auto& place : places) {
        QCOMPARE(place.first->pos(), place.second);
        QCOMPARE(place.first->size(), QSize(160, 128));
    }
    QCOMPARE(host.windowTitle(), QStringLiteral("Report manager"));

    // The list window is checked without being shown: its 800 x 600 size and its button places
    // must already hold after construction.
    CListReportDlgWin list(&collection, &settings, nullptr);
    QCOMPARE(list.size(), QSize(800, 600));
    QCOMPARE(list.maximumSize(), QSize(800, 600));
    QCOMPARE(list.dlg->okButton->pos(), QPoint(290, 570));
    QCOMPARE(list.dlg->cancelButton->pos(), QPoint(410, 570));
}

void tst_ReportDlg::listReportResults_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Ok") << QStringLiteral("ok") << 1;
    QTest::newRow("Cancel") << QStringLiteral("cancel") << 0;
    QTest::newRow("close button") << QStringLiteral("close") << 0;
}

void tst_ReportDlg::listReportResults()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    CAppSettings settings;
    CDataFile collection(nullptr, &settings, false);
    CListReportDlgWin host(&collection, &settings, nullptr);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(host.windowTitle(), QStringLiteral("PDF List Report"));
    // how picks the way the window ends; whichever way is used, it must also hide the window.
    if (how == QLatin1String("ok"))
        host.dlg->okButton->click();
    else if (how == QLatin1String("cancel"))
        host.dlg->cancelButton->click();
    else
        host.close();
    QCOMPARE(host.dlg->result, result);
    QVERIFY(!host.isVisible());
}

void tst_ReportDlg::screenshots()
{
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the chooser's pictures");
    CAppSettings settings;
    CDataFile collection(nullptr, &settings, false);
    CReportDlgWin chooser(&collection, &settings, nullptr);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    // The short wait lets pending paint events run, so the grab shows the finished window.
    QTest::qWait(100);
    QVERIFY(chooser.grab().save(folder + QStringLiteral("/issue71-chooser.png")));
    CListReportDlgWin list(&collection, &settings, nullptr);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTest::qWait(100);
    QVERIFY(list.grab().save(folder + QStringLiteral("/issue71-listreport.png")));
}

QTEST_MAIN(tst_ReportDlg)
#include "tst_reportdlg.moc"
