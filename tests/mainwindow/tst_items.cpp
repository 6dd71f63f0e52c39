#include "documentfixture.h"

#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "listwidget.h"

#include <QItemSelectionModel>
#include <QSet>
#include <QtTest>

using namespace ZRTest;

namespace {

// A saved and reopened collection of `items` items whose titles are "Item 0", "Item 1" ...
void openWithItems(DocumentFixture& f, int items)
{
    f.create(items);
    CDataFile* df = f.file();
    const int title = df->indexByFieldID(QStringLiteral("title"));
    for (int i = 0; i < items; ++i)
        *static_cast<QString*>(df->doc.items[i]->values[title]) = QStringLiteral("Item %1").arg(i);
    QVERIFY(f.collector->saveDocument(false));
    const QString path = f.path();
    df->clearDoc();
    df->docFolder = QFileInfo(path).absolutePath();
    df->fileName = QFileInfo(path).fileName();
    f.collector->OnOpenDoc(true);
}

QString titleOf(CDataFile* df, int position)
{
    return *static_cast<QString*>(df->doc.items[position]->values[df->indexByFieldID(QStringLiteral("title"))]);
}

int rowOfTitle(DocumentFixture& f, const QString& title)
{
    QAbstractItemModel* model = f.collector->listWidget->grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const int position = f.file()->getIndex(model->index(row, 0).data(ItemIdRole).toInt());
        if (position >= 0 && titleOf(f.file(), position) == title)
            return row;
    }
    return -1;
}

void selectRows(DocumentFixture& f, const QList<int>& rows)
{
    CDataGrid* grid = f.collector->listWidget->grid;
    QAbstractItemModel* model = grid->model();
    grid->selectionModel()->clearSelection();
    for (int row : rows)
        grid->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Answers the entry form with Ok or Cancel after typing a title, and counts how often it showed.
struct FormAnswer {
    DocBoxes boxes;
    int shown = 0;
    explicit FormAnswer(bool ok, const QString& title = QString(), std::function<void()> during = {})
    {
        boxes.otherDialog = [=](QDialog* dialog) {
            ++shown;
            auto* win = qobject_cast<CEntryDlgWin*>(dialog);
            if (!win)
                return 0;
            if (during)
                during();
            CEntryDlg* form = win->entryDlg;
            if (!title.isEmpty())
                for (const CEntryDlg::sfwidgets& entry : qAsConst(form->fieldWidgets))
                    if (entry.fieldIndex == form->collection->indexByFieldID(QStringLiteral("title")))
                        if (auto* edit = qobject_cast<QLineEdit*>(entry.widgets[1]))
                            edit->setText(title);
            (ok ? form->okButton : form->cancelButton)->click();
            return 0;
        };
    }
};

} // namespace

class tst_Items : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void addAcceptedOrCancelled_data();
    void addAcceptedOrCancelled();
    void keysWithNothingOpenChangeNothing();
    void deleteRemembersSkipAskAndSelectsNewLastRow();
    void deleteAllShowsWelcome();
    void copyAppendsMarkedCopiesAndSelectsFirst();
    void editRedrawsAndMarksModified();
};

void tst_Items::addAcceptedOrCancelled_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
}

void tst_Items::addAcceptedOrCancelled()
{
    QFETCH(bool, ok);
    DocumentFixture f;
    openWithItems(f, 2);
    CCollector* c = f.collector;
    QVERIFY(c->entryDlg);
    QFile::remove(f.path() + ".000");
    // A periodic save falls due while the form is open: it is made when the command ends.
    FormAnswer answer(ok, QStringLiteral("Brand new"), [&]() {
        QVERIFY(c->autosaveSuspended);
        f.file()->savePending = true;
    });
    c->OnAddItemNoWeb();
    QCOMPARE(answer.shown, 1);
    QVERIFY(!c->autosaveSuspended);
    QVERIFY(!f.file()->savePending);
    QVERIFY(QFileInfo::exists(f.path() + ".000"));
    QCOMPARE(f.file()->doc.items.size(), ok ? 3 : 2);
    if (!ok)
        return;
    QCOMPARE(titleOf(f.file(), 2), QStringLiteral("Brand new"));
    QSet<qint64> ids;
    for (CDataFile::slinedata* item : qAsConst(f.file()->doc.items)) {
        QVERIFY(item->staticId != 0);
        ids.insert(item->staticId);
    }
    QCOMPARE(ids.size(), 3);
    QCOMPARE(c->listWidget->grid->currentIndex().row(), rowOfTitle(f, QStringLiteral("Brand new")));
    QCOMPARE(f.file()->local.currentItem, 2);
}

void tst_Items::keysWithNothingOpenChangeNothing()
{
    DocumentFixture f;
    FormAnswer answer(true);
    QTest::keyClick(f.collector, Qt::Key_Delete);
    QTest::keyPress(f.collector, Qt::Key_Alt);
    QTest::keyPress(f.collector, Qt::Key_A);
    QTest::keyRelease(f.collector, Qt::Key_A);
    QTest::keyRelease(f.collector, Qt::Key_Alt);
    f.collector->OnAddItemNoWeb();
    f.collector->OnDelItem();
    f.collector->OnCopyItem();
    QCOMPARE(answer.shown, 0);
    QVERIFY(answer.boxes.seen.isEmpty());
    QVERIFY(f.file()->doc.items.isEmpty());
}

void tst_Items::deleteRemembersSkipAskAndSelectsNewLastRow()
{
    DocumentFixture f;
    openWithItems(f, 4);
    CCollector* c = f.collector;
    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes");
    // Tick "Do not ask me again" before answering.
    boxes.otherDialog = nullptr;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (QCheckBox* box = dialog->findChild<QCheckBox*>())
            box->setChecked(true);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Yes")) {
                b->click();
                break;
            }
        boxes.seen.append({dialog->windowTitle(), QString()});
        return 0;
    };
    const int lastRow = c->listWidget->grid->model()->rowCount() - 1;
    selectRows(f, {lastRow});
    c->OnDelItem();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(f.file()->doc.items.size(), 3);
    QCOMPARE(f.file()->doc.options.value(QStringLiteral("askDeleteItemDB")), QStringLiteral("skip_ask"));
    QCOMPARE(c->listWidget->grid->currentIndex().row(), lastRow - 1);
    QVERIFY(f.file()->local.modified);

    // The answer is kept in the collection: after save and reload nothing is asked.
    QVERIFY(c->saveDocument(false));
    const QString path = f.path();
    f.file()->clearDoc();
    f.file()->docFolder = QFileInfo(path).absolutePath();
    f.file()->fileName = QFileInfo(path).fileName();
    c->OnOpenDoc(true);
    boxes.seen.clear();
    selectRows(f, {0, 1});
    c->OnDelItem();
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(f.file()->doc.items.size(), 1);
}

void tst_Items::deleteAllShowsWelcome()
{
    DocumentFixture f;
    openWithItems(f, 3);
    f.file()->doc.options.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
    selectRows(f, {0, 1, 2});
    f.collector->OnDelItem();
    QVERIFY(f.file()->doc.items.isEmpty());
    QCOMPARE(f.collector->listWidget->grid->model()->rowCount(), 0);
}

void tst_Items::copyAppendsMarkedCopiesAndSelectsFirst()
{
    DocumentFixture f;
    openWithItems(f, 3);
    const int row0 = rowOfTitle(f, QStringLiteral("Item 0"));
    const int row2 = rowOfTitle(f, QStringLiteral("Item 2"));
    selectRows(f, {qMin(row0, row2), qMax(row0, row2)});
    f.collector->OnCopyItem();
    QCOMPARE(f.file()->doc.items.size(), 5);
    QStringList copies{titleOf(f.file(), 3), titleOf(f.file(), 4)};
    copies.sort();
    QCOMPARE(copies, (QStringList{QStringLiteral("Item 0 (Copy)"), QStringLiteral("Item 2 (Copy)")}));
    QSet<qint64> ids;
    for (CDataFile::slinedata* item : qAsConst(f.file()->doc.items))
        ids.insert(item->staticId);
    QCOMPARE(ids.size(), 5);
    QVERIFY(!ids.contains(0));
    QCOMPARE(f.collector->listWidget->grid->currentIndex().row(), rowOfTitle(f, titleOf(f.file(), 3)));
}

void tst_Items::editRedrawsAndMarksModified()
{
    DocumentFixture f;
    openWithItems(f, 2);
    CCollector* c = f.collector;
    const int row = rowOfTitle(f, QStringLiteral("Item 1"));
    selectRows(f, {row});
    FormAnswer answer(true, QStringLiteral("Renamed"));
    c->OnEditItem();
    QCOMPARE(answer.shown, 1);
    QCOMPARE(titleOf(f.file(), 1), QStringLiteral("Renamed"));
    QVERIFY(f.file()->local.modified);
    QVERIFY(!c->autosaveSuspended);

    FormAnswer cancelled(false, QStringLiteral("Never stored"));
    c->OnEditItem();
    QCOMPARE(titleOf(f.file(), 1), QStringLiteral("Renamed"));
}

QTEST_MAIN(tst_Items)
#include "tst_items.moc"
