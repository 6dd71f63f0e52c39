/*
 * Drives the CSV export and import commands through a DocumentFixture's collector and checks the
 * files and messages they produce. Each test opens a document with titled items and sets a
 * CsvFixture::Seam to pick the output path and answer the transfer dialogs. The commands are then
 * triggered from their QActions. Written files are read back through lines(), which splits them
 * into records, to check row counts and which item comes last. The cancel test clicks the progress
 * dialog from a zero-interval timer while the export runs.
 */
#include "documentfixture.h"

#include "../transfer/csvfixture.h"
#include "cprogressdialog.h"
#include "csvtransfer.h"
#include "datagrid.h"
#include "diskutils.h"
#include "gridmodel.h"
#include "listwidget.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QSet>
#include <QTimer>
#include <QtTest>

using namespace ZRTest;

namespace {

// Splits on a CRLF followed by a quote, so every record after the first loses its opening quote
// and begins with the raw first field. That is why a row is matched with startsWith(title + '"').
QStringList lines(const QString& path)
{
    QString text = QString::fromUtf8(CsvFixture::readAll(path));
    QStringList rows = text.split(QStringLiteral("\r\n\""));
    // An empty file splits into one empty string; it is reported as no rows so that size checks
    // give 0.
    if (rows.size() == 1 && rows[0].isEmpty())
        return {};
    return rows;
}

} // namespace

class tst_CsvCommands : public QObject
{
    Q_OBJECT
private slots:
    // The cancel tests stop at a known row: the export looks at Cancel after every row.
    void initTestCase() { CsvTransfer::exportEventInterval = 0; }
    void cleanup() { CModalSeam::resetHooks(); }

    void menuEntriesRunTheExports_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rows");
        QTest::newRow("File: Export All") << "actExportAll" << 3;
        QTest::newRow("File: Export Visible") << "actExportVisible" << 3;
        QTest::newRow("Item: Export Visible") << "actItemExportVisible" << 3;
        QTest::newRow("Item: Export Selected") << "actItemExportSel" << 1;
    }
    void menuEntriesRunTheExports()
    {
        QFETCH(QString, action);
        QFETCH(int, rows);
        DocumentFixture f;
        f.openWithTitledItems(3);
        CCollector* c = f.collector;
        CDataGrid* grid = c->listWidget->grid;
        // Row 1 alone is selected, so Export Selected writes exactly that item, which is also the
        // last row that case checks.
        grid->selectionModel()->select(grid->model()->index(1, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Refreshes the commands' state after the selection change, before their enabled state is
        // checked.
        c->updateControlStatus(true);
        auto* command = c->findChild<QAction*>(action);
        QVERIFY(command);
        QVERIFY(command->isEnabled());
        QVERIFY(c->exportMenu->menuAction()->isEnabled());

        CsvFixture::Seam seam;
        seam.path = f.folders.path(QStringLiteral("out.csv"));
        command->trigger();
        QCOMPARE(seam.optionDialogs, 1);
        const QStringList written = lines(seam.path);
        // Two lines besides the item rows; for example Export Selected expects 2 + 1 = 3 pieces.
        QCOMPARE(written.size(), 2 + rows);
        // The all-items export follows the stored order, the others the grid's.
        CDataFile* df = f.file();
        int lastPosition = df->doc.items.size() - 1;
        if (action != QLatin1String("actExportAll")) {
            // For three visible rows lastRow is 2. The grid row is turned into a storage position
            // through its ItemIdRole id, because grid order and stored order can differ.
            const int lastRow = rows == 1 ? 1 : grid->model()->rowCount() - 1;
            lastPosition = df->getIndex(grid->model()->index(lastRow, 0).data(ItemIdRole).toInt());
        }
        const QString title = *static_cast<QString*>(df->doc.items[lastPosition]->values[df->indexByFieldID("title")]);
        QVERIFY2(written.last().startsWith(title + QLatin1Char('"')), qPrintable(written.last()));
        QVERIFY(!c->stopReport);
        QVERIFY(!c->autosaveSuspended);
    }

    void importAddsItemsAndRefreshes()
    {
        DocumentFixture f;
        f.openWithTitledItems(3);
        CCollector* c = f.collector;
        QVERIFY(c->actImportCsv->isEnabled());
        CsvFixture::Seam seam;
        seam.path = f.folders.path(QStringLiteral("all.csv"));
        c->actExportAll->trigger();
        c->localRes->modified.clear();
        QCOMPARE(seam.messages, QStringList{"Export: 3 items exported to\r\n" + duPathForMessage(seam.path)});
        seam.messages.clear();

        seam.delimiterIndex = 0; // "Auto"
        c->actImportCsv->trigger();
        QCOMPARE(seam.messages, QStringList{"Import: 3 items successfully imported"});
        CDataFile* df = f.file();
        // Three exported rows are appended to the three originals: 3 + 3 = 6, and the grid shows
        // them all.
        QCOMPARE(df->doc.items.size(), 6);
        QCOMPARE(c->listWidget->grid->model()->rowCount(), 6);
        QVERIFY(df->local.modified);
        QSet<qint64> ids;
        for (CDataFile::slinedata* item : qAsConst(df->doc.items))
            ids.insert(item->staticId);
        // Imported items must get fresh, non-zero static ids, so six distinct ids are expected.
        QVERIFY(!ids.contains(0));
        QCOMPARE(ids.size(), 6);
        const int title = df->indexByFieldID(QStringLiteral("title"));
        // The export followed stored order, so the last appended item (position 5) copies the
        // third original.
        QCOMPARE(*static_cast<QString*>(df->doc.items[5]->values[title]), QStringLiteral("Item 2"));
        QVERIFY(!c->autosaveSuspended);
    }

    void importCSVLineMakesAnItemWithoutAddingIt()
    {
        DocumentFixture f;
        f.openWithTitledItems(1);
        CDataFile* df = f.file();
        const int title = df->indexByFieldID(QStringLiteral("title"));
        QString folder = f.folders.root() + QLatin1Char('/');
        std::unique_ptr<CDataFile::slinedata> item(
            f.collector->importCSVLine({QStringLiteral("\"New\""), QStringLiteral("x")}, {title, -1}, folder));
        QVERIFY(item);
        QCOMPARE(*static_cast<QString*>(item->values[title]), QStringLiteral("New"));
        // The new item is only returned, and the document still holds its single item.
        QCOMPARE(df->doc.items.size(), 1);
        df->freeDataLine(item.get());
        // A line with fewer values than the map has columns yields no item.
        QVERIFY(!f.collector->importCSVLine({QStringLiteral("a")}, {title, -1}, folder));
    }

    void cancelStopsAfterTheRowInHand()
    {
        DocumentFixture f;
        f.openWithTitledItems(10);
        CCollector* c = f.collector;
        bool clicked = false;
        QTimer poll;
        poll.setInterval(0);
        // A zero-interval timer fires while the export's progress dialog runs, once the bar
        // reaches 30 on this ten-item export. It clicks each push button other than cancelButton,
        // and only once, guarded by `clicked`.
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<CProgressDialog*>(w);
                if (clicked || !progress || !progress->isVisible() || progress->bar->value() < 30)
                    continue;
                clicked = true;
                for (QPushButton* button : progress->findChildren<QPushButton*>()) {
                    if (button != progress->cancelButton)
                        button->click();
                }
            }
        });
        poll.start();
        CsvFixture::Seam seam;
        seam.path = f.folders.path(QStringLiteral("part.csv"));
        c->actExportAll->trigger();
        QVERIFY(clicked);
        QVERIFY(c->stopReport);
        // Per the test's name the row in hand when the click lands is still finished, so four item
        // rows are written.
        QCOMPARE(lines(seam.path).size(), 2 + 4);

        // The next run clears the flag and writes everything.
        poll.stop();
        // Writes to the same path again, replacing the partial file.
        c->actExportAll->trigger();
        QVERIFY(!c->stopReport);
        QCOMPARE(lines(seam.path).size(), 2 + 10);
    }
};

QTEST_MAIN(tst_CsvCommands)
#include "tst_csvcommands.moc"
