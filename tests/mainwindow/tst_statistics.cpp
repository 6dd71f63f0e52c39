/*
 * Tests the statistics pane of the collection window: that it recalculates and repaints after each
 * command that changes items or settings, that a user can switch between saved statistic sets from
 * the button's menu and compose a new chart in the statistics manager, and that a script that
 * never ends costs its time limit only once per opened file. Helpers build a coin collection with
 * a country and a price per item, save it and reopen it from disk, so each test starts from a file
 * as a user would open it. Dialogs are answered through CModalSeam hooks or DocBoxes.
 */
#include "documentfixture.h"

#include "cstats.h"
#include "cursettingsdlg.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "itempreview.h"
#include "listwidget.h"
#include "netwait.h"
#include "optionkeys.h"
#include "statsdlg.h"
#include "../statistics/tiledrag.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace ZRTest;

namespace {

// Counts the paints that reach the statistics pane.
class PaintCounter : public QObject
{
public:
    // Number of paint events seen; returning false lets each paint go on.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Clears the document and opens it again from the fixture's path, so everything comes back from
// the saved file.
void reopen(DocumentFixture& f)
{
    const QFileInfo info(f.path());
    f.file()->clearDoc();
    f.file()->docFolder = info.absolutePath();
    f.file()->fileName = info.fileName();
    f.collector->OnOpenDoc(true);
}

// A coin collection of `items` items from three countries, saved and opened from its file, in a
// window on the screen.
void openCoins(DocumentFixture& f, int items)
{
    // The window is shown and exposed so the pane gets a size and receives paints.
    f.top->resize(1200, 800);
    f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.top.get()));
    f.create(items, QStringLiteral("Coins"), 22);
    CDataFile* df = f.file();
    const int country = df->indexByFieldID(QStringLiteral("country"));
    const int price = df->indexByFieldID(QStringLiteral("price"));
    QVERIFY(country >= 0 && price >= 0);
    const QStringList countries{QStringLiteral("France"), QStringLiteral("Ireland"), QStringLiteral("Germany")};
    // Countries cycle France, Ireland, Germany by i % 3, so six items give two per country; prices
    // run 1, 2, 3 and so on. Values are written through their stored pointers, cast to each
    // field's type.
    for (int i = 0; i < items; ++i) {
        *static_cast<QString*>(df->doc.items[i]->values[country]) = countries.at(i % 3);
        *static_cast<double*>(df->doc.items[i]->values[price]) = i + 1;
    }
    QVERIFY(f.collector->saveDocument(false));
    reopen(f);
}

CStats* pane(DocumentFixture& f)
{
    return f.collector->itemPreview->statsView;
}

// Makes the given row current and selects it as a whole row, after clearing any other selection.
void selectRow(DocumentFixture& f, int row)
{
    CDataGrid* grid = f.collector->listWidget->grid;
    grid->selectionModel()->clearSelection();
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Answers the entry form with Ok.
void acceptForms(DocBoxes& boxes)
{
    // Installed as the handler for other dialogs: entry and currency forms are accepted with Ok,
    // anything else is closed, and 0 is returned.
    boxes.otherDialog = [](QDialog* dialog) {
        if (auto* win = qobject_cast<CEntryDlgWin*>(dialog))
            win->entryDlg->okButton->click();
        else if (auto* currency = qobject_cast<CCurSettingsDlgWin*>(dialog))
            currency->dlg->okButton->click();
        else
            dialog->close();
        return 0;
    };
}

} // namespace

class tst_Statistics : public QObject
{
    Q_OBJECT
private slots:
    void init() { CCollector::autosaveMsPerMinute = 60000; }
    // Drops the manager hooks a test set, so they cannot answer the next test's dialogs.
    void cleanup() { CModalSeam::resetHooks(); }

    void paneRedrawsAfterCommands_data();
    void paneRedrawsAfterCommands();
    void newUserShowsAndChoosesSets();
    void newUserComposesASetInTheManager();
    void loopingScriptRunsOncePerFile();
};

void tst_Statistics::paneRedrawsAfterCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("itemsInDb"); // empty: unchanged
    // The first result's value text is the item count: 3 after opening, 4 after adding one, 2
    // after deleting one.
    QTest::newRow("open") << "open" << "3";
    QTest::newRow("add") << "add" << "4";
    QTest::newRow("edit") << "edit" << "";
    QTest::newRow("mass edit") << "mass edit" << "";
    QTest::newRow("fast edit") << "fast edit" << "";
    QTest::newRow("delete") << "delete" << "2";
    QTest::newRow("preferences") << "preferences" << "";
    QTest::newRow("currency and date") << "currency and date" << "";
}

void tst_Statistics::paneRedrawsAfterCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, itemsInDb);
    DocumentFixture f;
    openCoins(f, 3);
    CCollector* c = f.collector;
    c->OnStat();
    CStats* stats = pane(f);
    QVERIFY(stats->isVisible());
    // The Default set gives eight results for this collection.
    QCOMPARE(stats->results.size(), 8);
    PaintCounter counter;
    stats->viewport()->installEventFilter(&counter);
    // The first paint is awaited, then the count and the results are reset, so both a new
    // calculation and a new paint must follow the command.
    QTRY_VERIFY(counter.paints > 0);
    counter.paints = 0;
    stats->results.clear();

    DocBoxes boxes;
    acceptForms(boxes);
    if (command == QLatin1String("open")) {
        QVERIFY(c->saveDocument(false));
        reopen(f);
        QVERIFY(stats->isVisible());
    } else if (command == QLatin1String("add")) {
        c->OnAddItemNoWeb();
    } else if (command == QLatin1String("edit")) {
        selectRow(f, 0);
        c->OnEditItem();
    } else if (command == QLatin1String("mass edit")) {
        selectRow(f, 0);
        c->listWidget->grid->selectionModel()->select(c->listWidget->grid->model()->index(1, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        c->OnEditItems();
    } else if (command == QLatin1String("fast edit")) {
        selectRow(f, 0);
        c->OnFastEdit();
        // Fast edit hides the pane; it is shown again so the checks below see it recalculated.
        QVERIFY(!stats->isVisible());
        c->OnStat();
    } else if (command == QLatin1String("delete")) {
        // This option value skips the delete confirmation.
        f.file()->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
        selectRow(f, 0);
        c->OnDelItem();
    } else if (command == QLatin1String("preferences")) {
        c->OnPreferences();
    } else if (command == QLatin1String("currency and date")) {
        c->OnCurSettings();
    }
    QCOMPARE(stats->results.size(), 8);
    if (!itemsInDb.isEmpty())
        QCOMPARE(stats->results.at(0).valueText, itemsInDb);
    // A later paint shows the pane was redrawn and not only recalculated.
    QTRY_VERIFY(counter.paints > 0);
    stats->viewport()->removeEventFilter(&counter);
}

void tst_Statistics::newUserShowsAndChoosesSets()
{
    DocumentFixture f;
    openCoins(f, 6);
    CCollector* c = f.collector;
    CStats* stats = pane(f);
    // A set made earlier beside "Default": a pie and a bar chart of the countries.
    stats->addNewSetting(QStringLiteral("Countries"), stats->sets.size());
    itemStats pie;
    pie.name = QStringLiteral("By country");
    pie.kind = CStats::KIND_PIE;
    pie.isDistribution = 1;
    pie.dataSetField = QStringLiteral("country");
    pie.width = 40;
    // The bar is a copy of the pie with another kind and a style of 1.
    itemStats bar = pie;
    bar.kind = CStats::KIND_BAR;
    bar.style = 1;
    stats->sets.last().items = {pie, bar};
    // Default stays current, so the reopened pane first shows eight results.
    stats->currentSet = 0;
    stats->saveItemsDiagram();
    QVERIFY(c->saveDocument(false));
    reopen(f);

    c->updateControlStatus(false);
    QVERIFY(c->btnStatistic->isEnabled());
    QVERIFY(c->btnStatSettings->isEnabled());
    c->btnStatistic->click();
    QVERIFY(c->btnStatistic->isChecked());
    QVERIFY(stats->isVisible());
    QCOMPARE(stats->results.size(), 8);
    const double s = c->appSettings->sizeFactor;
    // The pane width grows with the result count: at sizeFactor 1 it is 15 + 600 + 240 = 855
    // pixels for eight results.
    QTRY_COMPARE(stats->width(), int((15 + 75 * 8 + 2 * 8 * 15) * s));

    // "Refresh statistic" calculates again.
    stats->results.clear();
    c->actRefreshStatistic->trigger();
    QCOMPARE(stats->results.size(), 8);
    QCOMPARE(stats->results.at(0).valueText, QStringLiteral("6"));

    // The arrow beside "Statistic" opens the sets under itself; choosing one redraws the pane.
    c->btnStatSettings->click();
    QMenu* menu = c->itemPreview->diagramSetMenu;
    QTRY_VERIFY(menu->isVisible());
    // The menu opens at the arrow button's bottom-left corner, in global coordinates.
    QCOMPARE(menu->pos(), c->btnStatSettings->mapToGlobal(QPoint(0, c->btnStatSettings->height())));
    const QList<QAction*> choices = menu->actions();
    QCOMPARE(choices.size(), 2);
    // Default, the current set, is the checked entry.
    QVERIFY(choices.at(0)->isChecked());
    QCOMPARE(choices.at(1)->text(), QStringLiteral("Countries"));
    f.file()->local.modified.clear();
    choices.at(1)->trigger();
    menu->hide();
    QCOMPARE(stats->currentSet, 1);
    QVERIFY(f.file()->local.modified);
    QCOMPARE(stats->results.size(), 2);
    // Six items over three countries give two per country, so the bar's largest count is 2.
    QCOMPARE(stats->results.at(1).maxCount, 2);
    // Two results: 15 + 150 + 160 = 325 pixels at sizeFactor 1.
    QTRY_COMPARE(stats->width(), int((15 + 75 * 2 + 2 * 80) * s));

    // Saved and opened again: the statistics come back with the chosen set.
    QVERIFY(c->saveDocument(false));
    reopen(f);
    // The details option records that the statistics pane was shown, and the chosen set comes back
    // as current.
    QCOMPARE(f.file()->doc.options.value(OptionKeys::details), QStringLiteral("Stat"));
    QVERIFY(c->btnStatistic->isChecked());
    QVERIFY(stats->isVisible());
    QCOMPARE(stats->currentSet, 1);
    QCOMPARE(stats->results.size(), 2);
    QCOMPARE(stats->results.at(0).name, QStringLiteral("By country"));
}

void tst_Statistics::newUserComposesASetInTheManager()
{
    DocumentFixture f;
    openCoins(f, 6);
    CCollector* c = f.collector;
    CStats* stats = pane(f);
    // One of each coin: the pie weighs its countries by the "Quantity" field the manager proposes.
    const int quantity = f.file()->indexByFieldID(QStringLiteral("quantity"));
    QVERIFY(quantity >= 0);
    // Quantity 1 for every item, so counts weighted by quantity equal plain item counts.
    for (CDataFile::slinedata* item : qAsConst(f.file()->doc.items))
        *static_cast<int*>(item->values[quantity]) = 1;
    c->btnStatistic->click();
    QVERIFY(c->btnStatManager->isEnabled());
    QCOMPARE(stats->results.size(), 8);
    f.file()->local.modified.clear();

    // A pie over the countries, drawn as a ring, dragged in below "Default"'s items.
    QString title;
    int previewed = 0;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CStatsDlgWin*>(dialog);
        if (!win) {
            dialog->close();
            return 0;
        }
        title = win->windowTitle();
        CStatsDlg* dlg = win->dlg;
        CSDLContainerWidget* order = dlg->containers.at(CStatsDlg::FieldOrder)->column;
        // Tiles sit 48 pixels apart; with Default's eight tiles the drop point is at y 394, below
        // the last one.
        const int below = order->slotList.size() * 48 + 10;
        dragTile(dlg->containers.at(CStatsDlg::Available)->column, CStats::KIND_PIE, order, QPoint(40, below));
        // The dropped tile should be the ninth, index 8; without it the hook returns and the
        // checks below fail.
        CSDLItem* pie = order->slotList.value(8);
        if (!pie)
            return 0;
        // Selecting the tile makes the data set and style boxes edit it.
        emit pie->itemSel(pie);
        dlg->dataSetCombo->setCurrentIndex(dlg->dataSetCombo->findData(QStringLiteral("country")));
        dlg->styleCombo->setCurrentIndex(dlg->styleCombo->findText(QStringLiteral("Toroid")));
        // The pane is recalculated while the manager is still open: the count is taken before Ok
        // is pressed.
        previewed = stats->results.size();
        dlg->okButton->click();
        return 0;
    };
    c->btnStatManager->click();
    QCOMPARE(title, QStringLiteral("Statistic Manager"));
    QCOMPARE(previewed, 9);
    QVERIFY(f.file()->local.modified);
    // The fixture also sees the window title marked as modified.
    QVERIFY(f.titleMarked());
    QCOMPARE(stats->results.size(), 9);
    // Two coins per country with quantity 1 each gives a largest slice of 2.
    QCOMPARE(stats->results.at(8).maxCount, 2);

    // Saved and opened again, the pie is still in the set.
    QVERIFY(c->saveDocument(false));
    reopen(f);
    QVERIFY(stats->isVisible());
    QCOMPARE(stats->sets.at(0).items.size(), 9);
    const itemStats& pie = stats->sets.at(0).items.at(8);
    QCOMPARE(pie.kind, int(CStats::KIND_PIE));
    // The Toroid style is stored as 2, and the quantity field was filled in by the manager without
    // being chosen here.
    QCOMPARE(pie.style, 2);
    QCOMPARE(pie.dataSetField, QStringLiteral("country"));
    QCOMPARE(pie.quantityField, QStringLiteral("quantity"));
    QCOMPARE(stats->results.size(), 9);
}

// A set holding a script that never ends: it costs its time limit once, shows its error mark, and
// neither the next open of the same file nor the statistics manager waits for it again.
void tst_Statistics::loopingScriptRunsOncePerFile()
{
    CNetWait::setTimeScale(0.1); // a one-second time limit
    DocumentFixture f;
    openCoins(f, 6);
    CCollector* c = f.collector;
    CStats* stats = pane(f);
    c->btnStatistic->click();
    itemStats looping;
    looping.name = QStringLiteral("Loops");
    looping.kind = CStats::KIND_SCRIPT;
    looping.width = 15;
    looping.script = QStringLiteral("while (true) {}");
    stats->sets.first().items.append(looping);
    stats->saveItemsDiagram();
    QVERIFY(c->saveDocument(false));

    const auto timedOpen = [&f] {
        QElapsedTimer clock;
        clock.start();
        reopen(f);
        return clock.elapsed();
    };
    // The first open runs the script until its limit, so it takes at least 900 ms.
    QVERIFY(timedOpen() >= 900);
    QVERIFY(stats->isVisible());
    QCOMPARE(stats->results.size(), 9);
    // The script's result shows Error and is flagged as failed.
    QCOMPARE(stats->results.at(8).valueText, QStringLiteral("Error"));
    QVERIFY(stats->results.at(8).failed);
    // From here on the limit is a minute: a looping script run again could not end within half of
    // it, however slow the machine.
    CNetWait::setTimeScale(6.0);
    // With a one-minute limit, a second open of the same file under 30 seconds shows the script
    // was not run again.
    const qint64 again = timedOpen();
    QVERIFY2(again < 30000, qPrintable(QString::number(again)));
    QCOMPARE(stats->results.at(8).valueText, QStringLiteral("Error"));

    // In the manager, pressing the tiles recalculates the set at once.
    qint64 pressed = -1;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* win = qobject_cast<CStatsDlgWin*>(dialog);
        if (!win) {
            dialog->close();
            return 0;
        }
        QElapsedTimer clock;
        clock.start();
        // A press on the order column recalculates the set inside the manager; it too must not
        // wait for the script.
        emit win->dlg->containers.at(CStatsDlg::FieldOrder)->signalPress();
        pressed = clock.elapsed();
        win->dlg->cancelButton->click();
        return 0;
    };
    c->btnStatManager->click();
    QVERIFY2(pressed >= 0 && pressed < 30000, qPrintable(QString::number(pressed)));
    QCOMPARE(stats->results.at(8).valueText, QStringLiteral("Error"));
    // The time scale is shared static state, so it is put back to 1.0 for later tests.
    CNetWait::setTimeScale(1.0);
}

QTEST_MAIN(tst_Statistics)
#include "tst_statistics.moc"
