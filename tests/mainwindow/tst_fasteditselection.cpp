// The fast-edit form and the grid's current row: the highlighted row (the selected card) is the item
// the form shows, whatever made it current.
#include "fasteditcurrent.h"


using namespace ZRTest;

class tst_FastEditSelection : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void clickedRowIsTheItemTheFormShows();
    void takenInItemStaysSelectedAndInView();
    void commandOrSelectionLeavesTheFormOnTheCurrentItem_data();
    void commandOrSelectionLeavesTheFormOnTheCurrentItem();
    void cardsFollowTheGridAfterAStore();
    void deleteHighlightsTheRowThatFollowedTheEditedItem_data();
    void deleteHighlightsTheRowThatFollowedTheEditedItem();
};

void tst_FastEditSelection::clickedRowIsTheItemTheFormShows()
{
    Shown s(kNumbered);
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

void tst_FastEditSelection::commandOrSelectionLeavesTheFormOnTheCurrentItem_data()
{
    // The refills after a search or filter: tst_fasteditfilters.
    QTest::addColumn<QString>("change");
    for (const char* change : {"Add, Cancel", "Edit Selected, Cancel", "Delete of another row",
                               "cards, Shift-selection", "click on the row above"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void tst_FastEditSelection::commandOrSelectionLeavesTheFormOnTheCurrentItem()
{
    QFETCH(QString, change);
    formFollowsTheCurrentItem(change);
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
    // A third, reached last at the top of the grid: the form goes to it.
    clickCard(c, QStringLiteral("A being"), Qt::ControlModifier);
    QCOMPARE(selectedTitles(c), (QStringList{"A being", "Atlas bread smith some", "Zz last"}));
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("A being"));
    QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), QStringLiteral("A being"));
}

void tst_FastEditSelection::deleteHighlightsTheRowThatFollowedTheEditedItem_data()
{
    // The items in the order the collection stores them (shown sorted by title), the one edited
    // and deleted, what is typed into it first, and the row highlighted afterwards.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("highlighted");
    QTest::newRow("first row, sorted last") << kNumbered << "A1 first" << "Z edited" << "B2 second";
    QTest::newRow("middle row, sorted last") << kNumbered << "C3 third" << "Z edited" << "D4 fourth";
    QTest::newRow("last row, sorted first") << kNumbered << "E5 fifth" << "0 edited" << "D4 fourth";
    QTest::newRow("middle row, in place") << kNumbered << "C3 third" << "C3 edited" << "D4 fourth";
    const QStringList middleFirst {"C3 third", "A1 first", "B2 second", "D4 fourth", "E5 fifth"};
    QTest::newRow("middle row stored first, in place") << middleFirst << "C3 third" << "C3 edited" << "D4 fourth";
}

void tst_FastEditSelection::deleteHighlightsTheRowThatFollowedTheEditedItem()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, edited);
    QFETCH(QString, typed);
    QFETCH(QString, highlighted);
    Shown s(stored);
    CCollector* c = s.c;
    s.fastEdit(edited);
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), edited);
    typeInto(lineOf(s.form(), "title"), typed);

    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes");
    c->actItemDelete->trigger();
    QVERIFY(!itemTitled(s.df, typed));
    QVERIFY(!itemTitled(s.df, edited));
    QCOMPARE(s.df->doc.items.size(), 4);
    QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), highlighted);
    QCOMPARE(selectedTitles(c), QStringList{highlighted});
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), highlighted);
}

QTEST_MAIN(tst_FastEditSelection)
#include "tst_fasteditselection.moc"
