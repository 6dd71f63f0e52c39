#include "../views/viewsfixture.h"
#include "mainwindowfixture.h"

#include "appstyle.h"
#include "categorylist.h"
#include "customreport.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "legibility.h"
#include "listwidget.h"
#include "modalseam.h"
#include "reportpe.h"
#include "storage.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// The main window with a small collection in its grid, shown.
struct Themed : ZRTest::MainWindowFixture {
    CDataFile* df = collector->dataFile;
    CDataGrid* grid = collector->listWidget->grid;

    Themed()
    {
        DF::sdtype title = field(DF::ET_STRING, QStringLiteral("title"), QStringLiteral("Title"));
        DF::sdtype country = field(DF::ET_STRING, QStringLiteral("country"), QStringLiteral("Country"));
        // Categories for the category tree's field menu; not in the grid.
        DF::sdtype metal = field(DF::ET_CATEGORY, QStringLiteral("metal"), QStringLiteral("Metal"));
        DF::sdtype era = field(DF::ET_CATEGORY, QStringLiteral("era"), QStringLiteral("Era"));
        title.gridPos = 1;
        country.gridPos = 2;
        metal.gridPos = 0;
        era.gridPos = 0;
        df->doc.fields = {title, country, metal, era};
        open(*df, folders.path(QStringLiteral("Coins.zr")));
        df->genLocalData();
        const char* const rows[][2] = {{"Crowned Lion Shilling", "United Kingdom"},
                                       {"Harbour Penny", "Ireland"},
                                       {"Eagle Mark", "Germany"},
                                       {"Sower Franc", "France"}};
        for (const auto& row : rows)
            addItem(*df, {QVariant(QString::fromLatin1(row[0])), QVariant(QString::fromLatin1(row[1])),
                          QVariant(QStringLiteral("Silver")), QVariant(QStringLiteral("Modern"))});
        collector->UpdateList(false);
        collector->categoryList->updateMenu(df, 0);
        top->resize(1024, 650);
        top->show();
    }
};

QStringList themeNames()
{
    // The names need no pictures.
    return CAppStyle(QString()).themeNames;
}

void saveShot(const QImage& shot, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(folder + QLatin1Char('/') + name);
}

// Where each text of a window stands, by what it says: labels, tab titles, group titles and the
// texts beside check boxes and radio buttons. A disabled control's greyed text is meant to read as
// disabled, and is left out.
QList<QPair<QString, QRect>> textsOf(QWidget* window)
{
    QList<QPair<QString, QRect>> texts;
    auto add = [&](QWidget* widget, const QString& text, const QRect& area) {
        if (!widget->isVisible() || !widget->isEnabled() || text.trimmed().isEmpty() || area.isEmpty())
            return;
        texts.append({text, QRect(widget->mapTo(window, area.topLeft()), area.size())});
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        add(label, label->text(), label->contentsRect());
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            add(bar, bar->tabText(i), bar->tabRect(i).adjusted(2, 2, -2, -2));
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        add(box, box->title(), box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box));
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button))
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents =
            qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        add(button, button->text(), button->style()->subElementRect(contents, &option, button));
    }
    return texts;
}

// Fails with the first text whose ink does not stand out from what it is written on. A window
// is seen over whatever lies behind it: a part it leaves see-through shows black on one screen
// and the page under it on another, so the picture is judged over black and over white.
void verifyReadable(const QImage& shot, const QList<QPair<QString, QRect>>& texts)
{
    QVERIFY(!texts.isEmpty());
    for (const QColor behind : {QColor(Qt::black), QColor(Qt::white)}) {
        QImage seen(shot.size(), QImage::Format_ARGB32);
        seen.fill(behind);
        QPainter(&seen).drawImage(0, 0, shot);
        for (const auto& text : texts) {
            const double contrast = ZRTest::inkContrast(seen, text.second);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("\"%1\" on %2 over %3: contrast %4")
                                                     .arg(text.first, ZRTest::dominantColour(seen, text.second).name(),
                                                          behind.name())
                                                     .arg(contrast, 0, 'f', 2)));
        }
    }
}

} // namespace

class tst_Themes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { w.reset(new Themed); }
    void cleanupTestCase() { w.reset(); }
    void gridRowsAreReadable_data();
    void gridRowsAreReadable();
    void disabledToolBarCommandsLookDisabled_data();
    void disabledToolBarCommandsLookDisabled();
    void themeSwitchKeepsHighlightAndCard_data();
    void themeSwitchKeepsHighlightAndCard();
    void reportPrintDialogIsReadable_data();
    void reportPrintDialogIsReadable();
    void categoryFieldMenuIsReadable_data();
    void categoryFieldMenuIsReadable();

private:
    std::unique_ptr<Themed> w;
};

void tst_Themes::gridRowsAreReadable_data()
{
    QTest::addColumn<int>("theme");
    const QStringList names = themeNames();
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(qPrintable(names.at(i))) << i;
}

void tst_Themes::gridRowsAreReadable()
{
    QFETCH(int, theme);
    w->collector->OnApplyStyle(theme);
    CDataGrid* grid = w->grid;
    grid->clearSelection();
    QCOMPARE(grid->model()->rowCount(), 4);
    // Seen in the window, over whatever lies behind the grid.
    QWidget* window = grid->window();
    const QImage shot =
        window->grab(QRect(grid->viewport()->mapTo(window, QPoint(0, 0)), grid->viewport()->size())).toImage();
    QColor backgrounds[2];
    for (int row = 0; row < 4; ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0)).adjusted(1, 1, -1, -1);
        const double contrast = ZRTest::inkContrast(shot, cell);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("row %1 on %2: contrast %3")
                                                 .arg(row)
                                                 .arg(ZRTest::dominantColour(shot, cell).name())
                                                 .arg(contrast, 0, 'f', 2)));
        if (row < 2)
            backgrounds[row] = ZRTest::dominantColour(shot, cell);
    }
    // The rows still alternate.
    QVERIFY2(backgrounds[0] != backgrounds[1], qPrintable(backgrounds[0].name()));
}

void tst_Themes::disabledToolBarCommandsLookDisabled_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("command");
    // The tool-bar segments and the logo are pictures that no theme tints; the zoom panel is
    // styled by the theme.
    for (const char* command : {"List", "Cards", "Sorting", "Varnel"})
        QTest::addRow("%s", command) << 0 << QString::fromLatin1(command);
    const QStringList names = themeNames();
    for (int i = 0; i < names.size(); ++i)
        QTest::addRow("%s, zoom", qPrintable(names.at(i))) << i << QStringLiteral("zoom");
}

void tst_Themes::disabledToolBarCommandsLookDisabled()
{
    QFETCH(int, theme);
    QFETCH(QString, command);
    CCollector* collector = w->collector;
    collector->OnApplyStyle(theme);
    QWidget* widget = nullptr;
    if (command == QLatin1String("List"))
        widget = collector->btnList;
    else if (command == QLatin1String("Cards"))
        widget = collector->btnCards;
    else if (command == QLatin1String("Sorting"))
        widget = collector->btnSorting;
    else if (command == QLatin1String("Varnel"))
        widget = collector->btnLogo;
    else
        widget = collector->listWidget->sliderPanel;
    const bool wasEnabled = widget->isEnabled();
    QVERIFY(widget);
    double contrast[2];
    double frame[2];
    for (const bool enabled : {true, false}) {
        widget->setEnabled(enabled);
        // Seen where it stands, on the tool bar or the window behind it.
        QWidget* window = widget->window();
        const QImage shot = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
        contrast[enabled ? 0 : 1] = ZRTest::inkContrast(shot, shot.rect());
        // The left edge of a segment: its outline against its face.
        frame[enabled ? 0 : 1] = ZRTest::inkContrast(shot, QRect(0, 0, 3, shot.height()));
    }
    widget->setEnabled(wasEnabled);
    QVERIFY2(contrast[1] <= 0.85 * contrast[0],
             qPrintable(QStringLiteral("contrast %1 enabled, %2 disabled").arg(contrast[0], 0, 'f', 2).arg(contrast[1], 0, 'f', 2)));
    // A greyed icon in an unchanged segment still reads as a command that can run: the segment
    // itself fades.
    if (qobject_cast<QToolButton*>(widget))
        QVERIFY2(frame[1] <= 0.85 * frame[0],
                 qPrintable(QStringLiteral("outline %1 enabled, %2 disabled").arg(frame[0], 0, 'f', 2).arg(frame[1], 0, 'f', 2)));
}

void tst_Themes::themeSwitchKeepsHighlightAndCard_data()
{
    gridRowsAreReadable_data();
}

void tst_Themes::themeSwitchKeepsHighlightAndCard()
{
    QFETCH(int, theme);
    CCollector* collector = w->collector;
    CDataGrid* grid = w->grid;
    const int position = 2;
    collector->onSelectItem(position);
    const int row = grid->currentIndex().row();
    QVERIFY(row >= 0);
    const int number = w->df->doc.items.at(position)->number;
    QCOMPARE(collector->itemPreview->shownItemNumber(), number);

    // As the "Style" menu does it.
    QVERIFY(theme < collector->styleActions.size());
    collector->styleActions.at(theme)->trigger();

    QCOMPARE(grid->currentIndex().row(), row);
    const QModelIndexList selected = grid->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), row);
    QCOMPARE(collector->itemPreview->shownItemNumber(), number);

    // The highlight is seen: the highlighted row stands apart from both kinds of row around it.
    QWidget* window = grid->window();
    const QImage shot =
        window->grab(QRect(grid->viewport()->mapTo(window, QPoint(0, 0)), grid->viewport()->size())).toImage();
    auto background = [&](int r) {
        return ZRTest::dominantColour(shot, grid->visualRect(grid->model()->index(r, 0)).adjusted(1, 1, -1, -1));
    };
    const QColor highlight = background(row);
    for (int other : {row - 1, row + 1}) {
        const QColor plain = background(other);
        QVERIFY2(ZRTest::contrastRatio(highlight, plain) >= 1.2,
                 qPrintable(QStringLiteral("highlight %1, row %2 %3").arg(highlight.name()).arg(other).arg(plain.name())));
    }
}

void tst_Themes::reportPrintDialogIsReadable_data()
{
    gridRowsAreReadable_data();
}

// The report manager's Print opens the print dialog; its options shown, every text stands out
// from what it is written on.
void tst_Themes::reportPrintDialogIsReadable()
{
    QFETCH(int, theme);
    CCollector* collector = w->collector;
    collector->OnApplyStyle(theme);
    const QString folder = w->folders.path(QStringLiteral("Coins/"));
    QDir().mkpath(folder);
    w->df->storage->settings.imagesFolder = folder;
    {
        CReportPE report(w->df, collector->appSettings);
        report.reportName = QStringLiteral("Coins");
        QFile file(folder + QStringLiteral("report1.zrr"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        QCOMPARE(report.save(stream), 0);
    }
    CCustomReportWin manager(w->df, collector->appSettings, collector);
    QCOMPARE(manager.dlg->list->count(), 1);
    manager.show();
    QImage shot;
    QList<QPair<QString, QRect>> texts;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        if (!print)
            return int(QDialog::Rejected);
        print->show();
        for (QPushButton* button : print->findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Options")))
                button->click();
        if (!QTest::qWaitForWindowExposed(print))
            return int(QDialog::Rejected);
        shot = print->grab().toImage();
        texts = textsOf(print);
        print->hide();
        return int(QDialog::Rejected);
    };
    manager.dlg->printButton->click();
    CModalSeam::resetHooks();
    saveShot(shot, QStringLiteral("print-options-%1.png").arg(theme));
    QVERIFY(!shot.isNull());
    const bool optionsShown = std::any_of(texts.cbegin(), texts.cend(), [](const QPair<QString, QRect>& text) {
        return text.first == QLatin1String("Options");
    });
    QVERIFY2(optionsShown, "the options are shown");
    verifyReadable(shot, texts);
}

void tst_Themes::categoryFieldMenuIsReadable_data()
{
    gridRowsAreReadable_data();
}

// The menu of category fields over the category tree, as its button opens it.
void tst_Themes::categoryFieldMenuIsReadable()
{
    QFETCH(int, theme);
    CCollector* collector = w->collector;
    collector->OnApplyStyle(theme);
    CCategoryList* tree = collector->categoryList;
    QMenu* menu = tree->fieldMenu;
    QCOMPARE(menu->actions().size(), 2);
    tree->fieldButton->click();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // One entry under the pointer, one not.
    menu->setActiveAction(menu->actions().at(1));
    const QImage shot = menu->grab().toImage();
    saveShot(shot, QStringLiteral("field-menu-%1.png").arg(theme));
    QList<QPair<QString, QRect>> texts;
    for (QAction* action : menu->actions())
        texts.append({action->text(), menu->actionGeometry(action)});
    menu->hide();
    verifyReadable(shot, texts);
}

QTEST_MAIN(tst_Themes)
#include "tst_themes.moc"
