#include "../views/viewsfixture.h"
#include "mainwindowfixture.h"

#include "appstyle.h"
#include "datagrid.h"
#include "gridmodel.h"
#include "itempreview.h"
#include "legibility.h"
#include "listwidget.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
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
        title.gridPos = 1;
        country.gridPos = 2;
        df->doc.fields = {title, country};
        open(*df, folders.path(QStringLiteral("Coins.zr")));
        df->genLocalData();
        const char* const rows[][2] = {{"Crowned Lion Shilling", "United Kingdom"},
                                       {"Harbour Penny", "Ireland"},
                                       {"Eagle Mark", "Germany"},
                                       {"Sower Franc", "France"}};
        for (const auto& row : rows)
            addItem(*df, {QVariant(QString::fromLatin1(row[0])), QVariant(QString::fromLatin1(row[1]))});
        collector->UpdateList(false);
        top->resize(1024, 650);
        top->show();
    }
};

QStringList themeNames()
{
    // The names need no pictures.
    return CAppStyle(QString()).themeNames;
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

QTEST_MAIN(tst_Themes)
#include "tst_themes.moc"
