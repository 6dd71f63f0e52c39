/*
 * Checks the ribbon's drawing and layout: the draw button's arrow and painted faces, the combo
 * button's sizes, the pages, panels and buttons CTab builds, the background and theme tints after
 * a render, and optional screenshots. init gives each test fresh TestFolders, CAppSettings and a
 * CDataFile that points at those settings, and cleanup destroys them in reverse order so the data
 * file never outlives the settings it was given. The two helpers turn a page into comparable text
 * lines and render a widget onto a transparent image, so a pixel shows only what the widget itself
 * paints.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "combobutton.h"
#include "datafile.h"
#include "drawbutton.h"
#include "ribbonpanel.h"
#include "tab.h"
#include "testfolders.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QTabBar>
#include <QtTest>

#include <memory>

namespace {

// "Title: button, button" for each panel of a page, buttons in the order they were added.
QStringList describePage(CTab& tab, QLabel* page)
{
    // Only panels whose parent is the given page count; buttons without text are left out and
    // checkable ones get a trailing "*", so a panel with no text buttons gives "Title: ".
    QStringList lines;
    for (CRibbonPanel* panel : qAsConst(tab.panels)) {
        if (panel->parentWidget() != page)
            continue;
        QStringList texts;
        for (CDrawButton* button : panel->findChildren<CDrawButton*>()) {
            if (!button->text().isEmpty())
                texts << button->text() + (button->isCheckable() ? QStringLiteral("*") : QString());
        }
        lines << panel->title->text() + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
    }
    return lines;
}

QImage renderWithoutBackground(QWidget& widget)
{
    // The image starts transparent and the background flag is left out, so an alpha of 0 at a
    // pixel means the widget painted nothing there.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class tst_Ribbon : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void arrowPixels();
    void buttonFaces();
    void pagesPanelsAndButtons();
    void renderAndRepaint();
    void screenshots();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> file;
};

void tst_Ribbon::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    // The data file is handed a raw pointer to the settings, so the settings must stay alive while
    // the file exists.
    file.reset(new CDataFile(nullptr, settings.get(), false));
}

void tst_Ribbon::cleanup()
{
    // Reverse order of creation: the file first, then the settings it points at, then the folders.
    file.reset();
    settings.reset();
    folders.reset();
}

void tst_Ribbon::arrowPixels()
{
    const QImage arrow = CDrawButton::arrowImage();
    QCOMPARE(arrow.size(), QSize(5, 3));
    // '#' must be opaque black and '.' fully transparent white, giving a downward triangle of 5, 3
    // and 1 pixels.
    const QStringList rows = {QStringLiteral("#####"), QStringLiteral(".###."), QStringLiteral("..#..")};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const QRgb pixel = arrow.pixel(x, y);
            const QRgb expected = rows.at(y).at(x) == QLatin1Char('#') ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 0);
            QVERIFY2(pixel == expected, qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(pixel, 8, 16)));
        }
    }
    // Every draw button starts with it (a pixmap keeps no colour under alpha 0).
    CDrawButton button;
    const QImage icon = button.icon().pixmap(QSize(5, 3)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), arrow.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(qAlpha(icon.pixel(x, y)) ? icon.pixel(x, y) : 0u, qAlpha(arrow.pixel(x, y)) ? arrow.pixel(x, y) : 0u);

    CComboButton combo;
    QCOMPARE(combo.mainButton->text(), QStringLiteral("Button"));
    QCOMPARE(combo.mainButton->iconSize(), QSize(32, 32));
    QCOMPARE(combo.arrowButton->iconSize(), QSize(5, 3));
    QCOMPARE(combo.arrowButton->minimumHeight(), 15);
    QCOMPARE(combo.arrowButton->maximumHeight(), 15);
    QCOMPARE(combo.arrowButton->maximumWidth(), 100);
}

void tst_Ribbon::buttonFaces()
{
    // At rest the button draws no face; the pointer gives it a light one, a press a dark one.
    CDrawButton button;
    button.setIcon(QIcon());
    button.resize(40, 30);
    // Samples (20, 2), the top middle of the 40×30 button, where the face shows but no icon is
    // drawn.
    auto face = [&] { return renderWithoutBackground(button).pixel(20, 2); };

    const QRgb rest = face();
    button.hovered = true;
    const QRgb hover = face();
    button.hovered = false;
    button.setCheckable(true);
    button.setChecked(true);
    const QRgb pressed = face();
    button.setChecked(false);
    button.hovered = true;
    // A disabled button with the pointer over it must draw no face at all.
    button.setEnabled(false);
    const QRgb hoverDisabled = face();

    QCOMPARE(qAlpha(rest), 0);
    QVERIFY(qAlpha(hover) > 0 && qAlpha(pressed) > 0);
    // Hover must be light (grey above 150) and pressed dark (grey below 60); the message prints
    // both pixels in hex.
    QVERIFY2(qGray(hover) > 150 && qGray(pressed) < 60,
             qPrintable(QStringLiteral("hover %1, pressed %2").arg(hover, 8, 16).arg(pressed, 8, 16)));
    QCOMPARE(qAlpha(hoverDisabled), 0);
}

void tst_Ribbon::pagesPanelsAndButtons()
{
    CTab tab(file.get(), nullptr);
    QCOMPARE(tab.tabWidget->count(), 4);
    QStringList tabs;
    for (int i = 0; i < 4; ++i)
        tabs << tab.tabWidget->tabText(i);
    QCOMPARE(tabs, (QStringList{"Main", "File", "Tools", "Help"}));
    QCOMPARE(tab.tabWidget->currentIndex(), 0);

    // Panel titles and button texts are compared in order, so adding, removing or moving a button
    // changes the expected lines.
    QCOMPARE(describePage(tab, tab.pages.at(0)),
             (QStringList{"List: List*, Height", "Cards: Cards*, Manager, Scale", "Details: Details*, Manager, Style, Print",
                          "Edit: Edit*", "Statistic: Stat*, Manager, Refresh", "Data: Filter, TAGs", "Sorting: ",
                          "Search: Settings"}));
    QCOMPARE(describePage(tab, tab.pages.at(1)),
             (QStringList{"DataBase: Open, New, Save, Save As, Save Template", "Privacy: Password",
                          "Data: Import, Export"}));
    QCOMPARE(describePage(tab, tab.pages.at(2)),
             (QStringList{"Report: Report",
                          "Data: Default Values, Edit Template, DB Settings, Currency, Date, Refresh DB",
                          "Fields: Calculate", "Appearance: Layout, Style", "DataBase: Preferences, Files in database",
                          "Add-ons: Update Scripts, Check for updates"}));
    QCOMPARE(describePage(tab, tab.pages.at(3)),
             (QStringList{"Information: User Guide, About", "Support: Contact Us, Feature Request, Bug Report"}));

    QCOMPARE(tab.sortCombo->size(), QSize(150, 24));
    QCOMPARE(tab.openButton->geometry(), QRect(24, 2, 28, 28));
    QCOMPARE(tab.saveButton->geometry(), QRect(1, 1, 28, 28));
    QVERIFY(tab.openButton->styleSheet().contains(QStringLiteral("menuicons/open-s.png")));
    QVERIFY(tab.openButton->styleSheet().contains(QStringLiteral("menuicons/open-s-h.png")));
    QVERIFY(tab.saveButton->styleSheet().contains(QStringLiteral("menuicons/save-s-h.png")));
    // Every picture the ribbon names is one of ours.
    for (CDrawButton* button : tab.findChildren<CDrawButton*>()) {
        if (!button->text().isEmpty() && button->text() != QLatin1String("TAGs"))
            QVERIFY2(!button->icon().isNull() && !button->icon().pixmap(16, 16).isNull(), qPrintable(button->text()));
    }
}

void tst_Ribbon::renderAndRepaint()
{
    CTab tab(file.get(), nullptr);
    QSignalSpy repaints(&tab, &CTab::signalRepaint);
    tab.resize(900, 120);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // Showing the tab must have emitted signalRepaint at least once.
    QVERIFY(repaints.count() >= 1);
    // The tab widget is 2 pixels wider and taller than the 900×120 tab, and the page background
    // image has the same 902×122 size.
    QCOMPARE(tab.tabWidget->size(), QSize(902, 122));
    // The quick buttons cover no tab.
    const QRect firstTab = tab.tabWidget->tabBar()->tabRect(0).translated(tab.tabWidget->tabBar()->pos());
    // The first tab's left edge, in the tab widget's coordinates, must lie right of the open
    // button so the quick buttons cover no tab.
    QVERIFY(firstTab.left() > tab.openButton->geometry().right());

    const QImage background = tab.pages.first()->pixmap()->toImage();
    QCOMPARE(background.size(), QSize(902, 122));
    QCOMPARE(QColor(background.pixel(0, 0)), QColor(128, 128, 128));
    // Inside the rounded face, below the bright band: the darker part of the gradient.
    const QColor face(background.pixel(450, 40));
    // The face must be grey with all three channels equal, within 149 to 173.
    QVERIFY2(face.red() >= 149 && face.red() <= 173 && face.red() == face.green() && face.green() == face.blue(),
             qPrintable(face.name()));

    // A tinted theme reaches the panels' faces.
    CRibbonPanel* panel = tab.panels.first();
    // Style 1 must give the panel edge a colour with unequal channels, and style 0 a plain grey;
    // the same pixel, 1 pixel in at half height, is read both times.
    settings->style->setGlobalStyle(1);
    const QColor tinted(renderWithoutBackground(*panel).pixel(1, panel->height() / 2));
    QVERIFY2(!(tinted.red() == tinted.green() && tinted.green() == tinted.blue()), qPrintable(tinted.name()));
    settings->style->setGlobalStyle(0);
    const QColor grey(renderWithoutBackground(*panel).pixel(1, panel->height() / 2));
    QVERIFY2(grey.red() == grey.green() && grey.green() == grey.blue(), qPrintable(grey.name()));
}

void tst_Ribbon::screenshots()
{
    // The test runs only when this environment variable names a folder, and then writes one PNG
    // per ribbon page into it.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set ZR_SCREENSHOT_DIR to write the ribbon's pictures");
    CTab tab(file.get(), nullptr);
    tab.resize(1100, 120);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    for (int page = 0; page < tab.tabWidget->count(); ++page) {
        tab.tabWidget->setCurrentIndex(page);
        QVERIFY(tab.grab().save(folder + QStringLiteral("/issue80-ribbon-%1.png").arg(page)));
    }
}

QTEST_MAIN(tst_Ribbon)
#include "tst_ribbon.moc"
