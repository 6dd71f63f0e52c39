#include "viewwindow.h"

#include "backupmanagerdlg.h"
#include "elistwidget.h"
#include "openfiledlg.h"

#include <QAction>
#include <QListWidget>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

using namespace ZRTest;

namespace {

// Runs one user action on the window; names as in the table below.
void act(ViewWindow& w, const QString& action)
{
    CDataGrid* grid = w.c->listWidget->grid;
    auto search = [&](const QString& text) {
        w.c->slotOnSearch(text);
        QTRY_COMPARE(w.c->searchTimerId, -1);
    };
    auto makeCurrent = [&](const QString& name) {
        for (int r = 0; r < w.grid->rowCount(); ++r) {
            if (w.nameOf(w.grid->index(r, 0).data(ItemIdRole).toInt()) == name)
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  grid->visualRect(w.grid->index(r, 0)).center());
        }
        QCOMPARE(w.currentName(), name);
    };
    if (action == QLatin1String("open from the command line")) {
        QVERIFY(w.c->saveDocument(false));
        const QString path = w.df->docFolder + QLatin1Char('/') + w.df->fileName;
        w.c->listenUPDParam(QUrl::fromLocalFile(path).toString());
    } else if (action == QLatin1String("Down")) {
        QTest::keyClick(grid, Qt::Key_Down);
    } else if (action == QLatin1String("Ctrl+End")) {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    } else if (action == QLatin1String("Ctrl+Home")) {
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    } else if (action == QLatin1String("Ctrl+Down")) {
        QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    } else if (action == QLatin1String("tree: value without the current item")) {
        makeCurrent(QStringLiteral("real"));
        emit w.list->tree->clicked(w.value(QStringLiteral("Europe")));
    } else if (action == QLatin1String("tree: value with the current item")) {
        makeCurrent(QStringLiteral("florin"));
        emit w.list->tree->clicked(w.value(QStringLiteral("Europe")));
    } else if (action == QLatin1String("tree: item")) {
        emit w.list->tree->clicked(w.itemEntry(QStringLiteral("Asia"), QStringLiteral("anna")));
    } else if (action == QLatin1String("search without the current item")) {
        search(QStringLiteral("ann"));
    } else if (action == QLatin1String("search with the current item")) {
        makeCurrent(QStringLiteral("florin"));
        search(QStringLiteral("l"));
    } else if (action == QLatin1String("search finding nothing")) {
        search(QStringLiteral("zzz"));
    } else if (action == QLatin1String("search cleared")) {
        search(QStringLiteral("ann"));
        search(QString());
    } else if (action == QLatin1String("filter off and on")) {
        search(QStringLiteral("r"));
        makeCurrent(QStringLiteral("florin"));
        w.c->OnFilterTrig();
        QCOMPARE(w.currentName(), QStringLiteral("florin"));
        makeCurrent(QStringLiteral("penny"));
        w.c->OnFilterTrig();
    } else if (action == QLatin1String("delete")) {
        makeCurrent(QStringLiteral("florin"));
        w.c->OnDelItem();
    } else if (action == QLatin1String("Ctrl+Home, then the Delete key")) {
        makeCurrent(QStringLiteral("anna"));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Delete);
    } else {
        QFAIL(qPrintable(QStringLiteral("no such action: ") + action));
    }
}

} // namespace

// The grid's current row, its highlight and the preview's card name one item, whatever the user
// did last; the item commands act on the highlight and the user judges them by the card.
class tst_CurrentItem : public QObject
{
    Q_OBJECT
private slots:
    void init() { CCollector::searchDelayMs = 0; }
    void cleanup() { CModalSeam::resetHooks(); }
    void oneItemEverywhere_data();
    void oneItemEverywhere();
    void everyWayOfOpeningShowsOneItem_data();
    void everyWayOfOpeningShowsOneItem();
};

void tst_CurrentItem::oneItemEverywhere_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("current"); // empty: the grid is empty
    QTest::addColumn<QStringList>("left"); // the items left in the collection, when it changed

    // Grid rows by name, descending: real, penny, florin, anna.
    QTest::newRow("open from the command line") << "open from the command line" << "real" << QStringList();
    QTest::newRow("Down") << "Down" << "penny" << QStringList();
    QTest::newRow("Ctrl+End") << "Ctrl+End" << "anna" << QStringList();
    QTest::newRow("Ctrl+Home") << "Ctrl+Home" << "real" << QStringList();
    QTest::newRow("Ctrl+Down") << "Ctrl+Down" << "penny" << QStringList();
    QTest::newRow("tree: value without the current item") << "tree: value without the current item" << "penny"
                                                           << QStringList();
    QTest::newRow("tree: value with the current item") << "tree: value with the current item" << "florin"
                                                        << QStringList();
    QTest::newRow("tree: item") << "tree: item" << "anna" << QStringList();
    QTest::newRow("search without the current item") << "search without the current item" << "anna" << QStringList();
    QTest::newRow("search with the current item") << "search with the current item" << "florin" << QStringList();
    QTest::newRow("search finding nothing") << "search finding nothing" << "" << QStringList();
    QTest::newRow("search cleared") << "search cleared" << "anna" << QStringList();
    QTest::newRow("filter off and on") << "filter off and on" << "real" << QStringList();
    QTest::newRow("delete") << "delete" << "anna" << QStringList{"anna", "penny", "real"};
    QTest::newRow("Ctrl+Home, then the Delete key")
        << "Ctrl+Home, then the Delete key" << "penny" << QStringList{"anna", "florin", "penny"};
}

void tst_CurrentItem::oneItemEverywhere()
{
    QFETCH(QString, action);
    QFETCH(QString, current);
    QFETCH(QStringList, left);

    ViewWindow w;
    DocBoxes boxes; // no box is expected; one that comes is closed rather than waited on
    w.c->rebuildEntryDlg();
    w.df->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
    w.f.top->resize(1000, 700);
    w.f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.f.top.get()));

    act(w, action);
    if (!left.isEmpty())
        QCOMPARE(w.gridNames(), left);
    QCOMPARE(w.currentName(), current);
    QCOMPARE(w.selectedNames(), current.isEmpty() ? QStringList() : QStringList{current});
    QCOMPARE(w.shownName(), current);
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_CurrentItem::everyWayOfOpeningShowsOneItem_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("command line") << "command line";
    QTest::newRow("start window") << "start window";
    QTest::newRow("recent list") << "recent list";
    QTest::newRow("File > Open") << "File > Open";
    QTest::newRow("restore") << "restore";
}

void tst_CurrentItem::everyWayOfOpeningShowsOneItem()
{
    QFETCH(QString, way);

    ViewWindow w;
    DocBoxes boxes;
    w.f.top->resize(1000, 700);
    w.f.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.f.top.get()));
    QVERIFY(w.c->saveDocument(false));
    const QString path = w.f.path();
    w.c->appSettings->addDatabase(path, false);

    // The start window answers with the saved collection, chosen as the user would.
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* start = qobject_cast<COpenFileDlgWin*>(dialog)) {
            COpenFileDlg* content = start->openFileDlg;
            for (int row = 0; row < content->summaries.size(); ++row) {
                if (QFileInfo(content->summaries.at(row).filePath) != QFileInfo(path))
                    continue;
                content->listWidget->setCurrentRow(row);
                if (way == QLatin1String("recent list"))
                    content->OnThumbItemDoubleClicked(content->listWidget->item(row));
                else
                    content->OnOpen();
            }
        } else if (auto* backups = qobject_cast<CBackupManagerDlgWin*>(dialog)) {
            backups->backupDlg->openCollectionReplaced = true;
        }
        dialog->close();
        return 0;
    };
    // The start-up timer finishes its work on its fifth tick, whatever came before it.
    auto startUp = [&] {
        while (w.c->startupTimer)
            w.c->OnLUTimer();
    };

    if (way == QLatin1String("command line")) {
        // The desktop's request is handled before the start-up timer ends.
        w.c->listenUPDParam(QUrl::fromLocalFile(path).toString());
        startUp();
    } else if (way == QLatin1String("start window")) {
        w.df->fileName.clear();
        w.df->docFolder.clear();
        startUp();
    } else if (way == QLatin1String("restore")) {
        startUp();
        w.c->OnBackupManager();
    } else {
        startUp();
        w.c->actOpen->trigger();
    }

    QCOMPARE(w.f.path(), path);
    QCOMPARE(w.gridNames(), (QStringList{"anna", "florin", "penny", "real"}));
    QCOMPARE(w.currentName(), QStringLiteral("real"));
    QCOMPARE(w.selectedNames(), QStringList{QStringLiteral("real")});
    QCOMPARE(w.shownName(), QStringLiteral("real"));
    QCOMPARE(boxes.texts(), QStringList());
}

QTEST_MAIN(tst_CurrentItem)
#include "tst_currentitem.moc"
