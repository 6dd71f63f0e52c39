// The fast-edit form and the grid's current row: the highlighted row (the selected card) is the item
// the form shows, whatever made it current.
#include "fasteditfixture.h"

#include "categorylist.h"
#include "fastsearch.h"
#include "tagsdlg.h"

#include <QTreeWidget>


using namespace ZRTest;

class tst_FastEditSelection : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void clickedRowIsTheItemTheFormShows();
    void takenInItemStaysSelectedAndInView();
    void formFollowsTheCurrentItem_data();
    void formFollowsTheCurrentItem();
    void cardsFollowTheGridAfterAStore();
};

void tst_FastEditSelection::clickedRowIsTheItemTheFormShows()
{
    Shown s({"A1 first", "B2 second", "C3 third", "D4 fourth", "E5 fifth"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("A1 first"));
    QCOMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("A1 first"));
    // Taken in, the first item sorts last and the rows after it move up by one.
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Z edited"));
    const int clicked = rowOfTitle(c, QStringLiteral("C3 third"));
    QCOMPARE(clicked, 2);
    clickRow(c, clicked);
    // The form takes the clicked item once the grid has selected it.
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("C3 third"));

    QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), QStringLiteral("C3 third"));
    QCOMPARE(selectedTitles(c), QStringList{"C3 third"});
    QCOMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("C3 third"));
    QVERIFY(rowInView(c, rowOfTitle(c, QStringLiteral("C3 third"))));
    // Every later click loads its row too.
    clickRow(c, rowOfTitle(c, QStringLiteral("E5 fifth")));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("E5 fifth"));
    clickRow(c, rowOfTitle(c, QStringLiteral("C3 third")));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("C3 third"));
    QCOMPARE(selectedTitles(c), QStringList{"C3 third"});

    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes");
    c->actItemDelete->trigger();
    s.save();
    QCOMPARE(savedTitles(s.settings(), s.path()),
             (QStringList{"Z edited", "B2 second", "D4 fourth", "E5 fifth"}));
}

void tst_FastEditSelection::takenInItemStaysSelectedAndInView()
{
    QStringList titles;
    for (int i = 0; i < 60; ++i)
        titles << QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'));
    Shown s(titles);
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Item 01"));
    // Sorted after every other item, far below the rows in view.
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Zz taken in"));

    DocBoxes boxes;
    const QString place = s.f.folders.path(QStringLiteral("copies"));
    QDir().mkpath(place);
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return place + QStringLiteral("/Copy1");
    };
    c->actSaveAs->trigger();
    QCOMPARE(boxes.texts(), QStringList());

    const int row = rowOfTitle(c, QStringLiteral("Zz taken in"));
    QCOMPARE(row, titles.size() - 1);
    QCOMPARE(c->listWidget->grid->currentIndex().row(), row);
    QCOMPARE(selectedTitles(c), QStringList{"Zz taken in"});
    QVERIFY(rowInView(c, row));
    QCOMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Zz taken in"));
}

namespace {

const QStringList kFive {"A being", "Atlas bread smith some", "Beta", "Delta", "Gamma"};

// Every item but "Beta" and "Delta" is of the "Gold" denomination and carries the tag "Gold"; those
// two are "Silver".
void denominations(CDataFile* df)
{
    const int field = df->indexByFieldID(QStringLiteral("categ"));
    QVERIFY(field >= 0 && df->doc.fields.at(field).type == CDataFile::ET_CATEGORY);
    int tags = -1;
    for (int f = 0; f < df->doc.fields.size() && tags < 0; ++f)
        if (df->doc.fields.at(f).type == CDataFile::ET_TAGS)
            tags = f;
    QVERIFY(tags >= 0);
    df->doc.fields[tags].values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
    for (CDataFile::slinedata* item : qAsConst(df->doc.items)) {
        const QString title = titleOf(df, item);
        const bool silver = title == QLatin1String("Beta") || title == QLatin1String("Delta");
        *static_cast<QString*>(item->values[field]) = silver ? QStringLiteral("Silver") : QStringLiteral("Gold");
        static_cast<CDataFile::SDTCategorySet*>(item->values[tags])->values = {silver ? 1 : 0};
    }
}

// Types into the quick search and waits for the refill that follows the burst.
void search(CCollector* c, const QString& text)
{
    CCollector::searchDelayMs = 20;
    QTest::keyClicks(c->fastSearch->lineEdit, text);
    QVERIFY(c->searchTimerId != -1);
    QTRY_COMPARE(c->searchTimerId, -1);
}

} // namespace

void tst_FastEditSelection::formFollowsTheCurrentItem_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"quick search", "quick search cleared", "filter on", "filter on and off", "tag filter", "category tree",
                               "cards view search", "Add, Cancel", "Edit Selected, Cancel", "Delete of another row",
                               "cards, Shift-selection"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void tst_FastEditSelection::formFollowsTheCurrentItem()
{
    QFETCH(QString, change);
    Shown s(kFive, denominations);
    CCollector* c = s.c;
    const QString typed = QStringLiteral("A being edited");
    CDataFile::sFilter filter;
    filter.name = QStringLiteral("Silver");
    CDataFile::sFormulaElement condition;
    condition.op = CDataFile::FO_CONTAINS;
    condition.field = s.df->indexByFieldID(QStringLiteral("categ"));
    condition.value = QStringLiteral("Silver");
    filter.conditions = {condition};
    s.df->doc.filters.append(filter);
    s.df->local.previousFilterMode = 2;
    if (change.startsWith(QLatin1String("cards")))
        c->btnCards->click();
    s.fastEdit(QStringLiteral("A being"));
    if (change.startsWith(QLatin1String("cards")))
        clickCard(c, QStringLiteral("A being"));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("A being"));
    typeInto(lineOf(s.form(), "title"), typed);
    const int edited = s.form()->currentItem->number;

    // The entry window is shown as it is for a person (it takes the form out of the pane), then
    // closed with its own Cancel.
    DocBoxes boxes;
    boxes.otherDialog = [](QDialog* dialog) {
        dialog->show();
        if (auto* window = qobject_cast<CEntryDlgWin*>(dialog))
            window->entryDlg->cancelButton->click();
        dialog->close();
        return 0;
    };
    QString current;
    if (change == QLatin1String("quick search") || change == QLatin1String("cards view search")) {
        search(c, QStringLiteral("Atlas"));
        current = QStringLiteral("Atlas bread smith some");
    } else if (change == QLatin1String("quick search cleared")) {
        search(c, QStringLiteral("Atlas"));
        c->fastSearch->clearButton->click();
        QTRY_COMPARE(c->searchTimerId, -1);
        QCOMPARE(gridTitles(c).size(), kFive.size());
        current = QStringLiteral("Atlas bread smith some");
    } else if (change.startsWith(QLatin1String("filter on"))) {
        c->btnFilterOnOff->click();
        QCOMPARE(gridTitles(c), (QStringList{"Beta", "Delta"}));
        if (change.endsWith(QLatin1String("off"))) {
            c->btnFilterOnOff->click();
            QCOMPARE(gridTitles(c).size(), kFive.size());
        }
        current = QStringLiteral("Beta");
    } else if (change == QLatin1String("tag filter")) {
        const auto answer = CModalSeam::hooks().exec;
        CModalSeam::hooks().exec = [answer](QDialog* dialog) {
            if (auto* tags = qobject_cast<CTagsDlgWin*>(dialog)) {
                QTreeWidget* tree = tags->tagsDlg->tree;
                for (int r = 0; r < tree->topLevelItemCount(); ++r)
                    for (int k = 0; k < tree->topLevelItem(r)->childCount(); ++k)
                        if (tree->topLevelItem(r)->child(k)->text(0).startsWith(QLatin1String("Silver")))
                            tree->topLevelItem(r)->child(k)->setCheckState(0, Qt::Checked);
                tags->tagsDlg->doneButton->click();
                return 0;
            }
            return answer(dialog);
        };
        c->btnTagsFilter->click();
        QCOMPARE(gridTitles(c), (QStringList{"Beta", "Delta"}));
        current = QStringLiteral("Beta");
    } else if (change == QLatin1String("category tree")) {
        c->categoryList->chosenField = s.df->indexByFieldID(QStringLiteral("categ"));
        c->categoryList->chosenValue = QStringLiteral("Silver");
        c->OnCatItemSelected(-1);
        QCOMPARE(gridTitles(c), (QStringList{"Beta", "Delta"}));
        current = QStringLiteral("Beta");
    } else if (change == QLatin1String("Add, Cancel")) {
        c->btnAdd->click();
        current = typed;
    } else if (change == QLatin1String("Edit Selected, Cancel")) {
        clickRow(c, rowOfTitle(c, QStringLiteral("Gamma")));
        QTest::mouseClick(c->listWidget->grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          c->listWidget->grid->visualRect(c->listWidget->grid->model()->index(
                              rowOfTitle(c, QStringLiteral("Beta")), 0)).center());
        QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Beta"));
        c->actItemEditSelected->trigger();
        current = QStringLiteral("Beta");
    } else if (change == QLatin1String("Delete of another row")) {
        clickRow(c, rowOfTitle(c, QStringLiteral("Beta")));
        QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Beta"));
        boxes.answers << QStringLiteral("Yes");
        c->actItemDelete->trigger();
        QVERIFY(!itemTitled(s.df, QStringLiteral("Beta")));
        current = titleOfRow(c, c->listWidget->grid->currentIndex().row());
    } else if (change == QLatin1String("cards, Shift-selection")) {
        // The cards keep the grid's order: "A being edited" has moved to the top by now.
        clickCard(c, QStringLiteral("Gamma"));
        clickCard(c, QStringLiteral("Atlas bread smith some"), Qt::ShiftModifier);
        QCOMPARE(selectedTitles(c), (QStringList{"Atlas bread smith some", "Beta", "Delta", "Gamma"}));
        current = QStringLiteral("Atlas bread smith some");
    }

    // The form shows the current item, live in the pane, and the edit went into its own item.
    CEntryDlg* form = s.form();
    QVERIFY(!current.isEmpty());
    QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), current);
    QVERIFY(form->currentItem);
    QCOMPARE(form->currentItem->number, currentNumber(c));
    QCOMPARE(c->itemPreview->fastEditWidget, static_cast<QWidget*>(form));
    QVERIFY(form->isVisible());
    QVERIFY(!form->massEditMode);
    QCOMPARE(lineOf(form, "title")->text(), current);
    QCOMPARE(titleOf(s.df, s.df->doc.items.at(s.df->getIndex(edited))), typed);

    // What is typed goes into the item shown, and Delete removes that one.
    typeInto(lineOf(form, "title"), current + QStringLiteral(" typed"));
    const int shown = form->currentItem->number;
    const int before = s.df->doc.items.size();
    const int selected = selectedTitles(c).size();
    QVERIFY(selectedTitles(c).contains(current));
    boxes.answers << QStringLiteral("Yes");
    c->actItemDelete->trigger();
    QCOMPARE(s.df->doc.items.size(), before - selected);
    QCOMPARE(s.df->getIndex(shown), -1);
    if (change.startsWith(QLatin1String("cards")))
        QCOMPARE(cardTitles(c), gridTitles(c));
    if (shown != edited)
        QCOMPARE(titleOf(s.df, s.df->doc.items.at(s.df->getIndex(edited))), typed);
}

void tst_FastEditSelection::cardsFollowTheGridAfterAStore()
{
    Shown s(kFive);
    CCollector* c = s.c;
    c->btnCards->click();
    s.fastEdit(QStringLiteral("Beta"));
    clickCard(c, QStringLiteral("Beta"));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Beta"));
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Zz last"));
    clickCard(c, QStringLiteral("Gamma"));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Gamma"));
    QCOMPARE(gridTitles(c), (QStringList{"A being", "Atlas bread smith some", "Delta", "Gamma", "Zz last"}));
    QCOMPARE(cardTitles(c), gridTitles(c));
    QCOMPARE(selectedTitles(c), QStringList{"Gamma"});

    // Two cards, the later one first in the grid: the form stays on the card reached last.
    clickCard(c, QStringLiteral("Zz last"));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Zz last"));
    clickCard(c, QStringLiteral("Atlas bread smith some"), Qt::ControlModifier);
    QCOMPARE(selectedTitles(c), (QStringList{"Atlas bread smith some", "Zz last"}));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Atlas bread smith some"));
    QVERIFY(s.form()->isVisible());
}

QTEST_MAIN(tst_FastEditSelection)
#include "tst_fasteditselection.moc"
