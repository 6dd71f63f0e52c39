// The fast-edit form and the refills of the grid: a search, a filter or a category that hides the item
// the form shows, or makes another row current, takes the form along to the current row.
#include "fasteditcurrent.h"

#include "categorymanager.h"
#include "combobox.h"
#include "datafilterdlg.h"
#include "elistwidget.h"
#include "lineedit.h"

#include <QHeaderView>
#include <QListWidget>

using namespace ZRTest;

// Each data row of a slot runs as its own test, with cleanup after it.
class tst_FastEditFilters : public QObject
{
    Q_OBJECT
private slots:
    // The filter rule row sets the exec hook. Resetting it here keeps that hook out of the other
    // rows.
    void cleanup() { CModalSeam::resetHooks(); }

    void refillTakesTheFormToTheCurrentItem_data();
    void refillTakesTheFormToTheCurrentItem();
    void refillSeesTheEditJustTyped_data();
    void refillSeesTheEditJustTyped();
};

void tst_FastEditFilters::refillTakesTheFormToTheCurrentItem_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"quick search", "quick search cleared", "filter on", "filter on and off", "tag filter",
                               "category tree", "cards view search"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void tst_FastEditFilters::refillTakesTheFormToTheCurrentItem()
{
    QFETCH(QString, change);
    // The whole check lives in formFollowsTheCurrentItem, which gets the change's name.
    formFollowsTheCurrentItem(change);
}

void tst_FastEditFilters::refillSeesTheEditJustTyped_data()
{
    // Which field the edit changes ("title" to "Zz Unique", "tags" and "categ" to "Silver"), and the
    // rows the refill then shows.
    QTest::addColumn<QString>("refill");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("rows");
    // No title matches "Unique" until the edit, so the filter and searches for it find just the
    // renamed item.
    const QStringList found {"Zz Unique"};
    const QStringList silver {"A being", "Beta", "Delta"};
    // "A being" renamed "Zz Unique" moves from first to last in ascending order. Descending, it
    // comes first.
    const QStringList descending {"Zz Unique", "Gamma", "Delta", "Beta", "Atlas bread smith some"};
    QTest::newRow("quick search") << "quick search" << "title" << found;
    QTest::newRow("quick search cleared")
        << "quick search cleared" << "title"
        << QStringList{"Atlas bread smith some", "Beta", "Delta", "Gamma", "Zz Unique"};
    QTest::newRow("filter button") << "filter button" << "title" << found;
    QTest::newRow("filter rule") << "filter rule" << "title" << found;
    QTest::newRow("tag filter") << "tag filter" << "tags" << silver;
    QTest::newRow("category tree") << "category tree" << "categ" << silver;
    QTest::newRow("cards view search") << "cards view search" << "title" << found;
    QTest::newRow("column sort") << "column sort" << "title" << descending;
    QTest::newRow("sort menu") << "sort menu" << "title" << descending;
}

void tst_FastEditFilters::refillSeesTheEditJustTyped()
{
    QFETCH(QString, refill);
    QFETCH(QString, edit);
    QFETCH(QStringList, rows);
    Shown s(kFive, denominations);
    CCollector* c = s.c;
    // The filter button's filter keeps titles with "Unique", which only the edit makes true.
    addFilterForTheButton(s.df, "title", QStringLiteral("Unique"));
    if (refill == QLatin1String("cards view search"))
        c->btnCards->click();
    // The search narrows the grid to "A being" before the form opens, so clearing it later is the
    // refill.
    if (refill == QLatin1String("quick search cleared"))
        search(c, QStringLiteral("A being"));
    s.fastEdit(QStringLiteral("A being"));
    // In the cards view, the card is clicked to make its item current.
    if (refill == QLatin1String("cards view search"))
        clickCard(c, QStringLiteral("A being"));
    CEntryDlg* form = s.form();
    // The form may follow the current item only after queued events, so the comparison retries.
    QTRY_COMPARE(titleOf(s.df, form->currentItem), QStringLiteral("A being"));
    // The item pointer is kept to prove that the form ends on this same item, not a copy or a
    // neighbour.
    CDataFile::slinedata* item = form->currentItem;

    // The edit, made through its editor and not stored yet.
    if (edit == QLatin1String("title")) {
        typeInto(lineOf(form, "title"), QStringLiteral("Zz Unique"));
    } else if (edit == QLatin1String("categ")) {
        auto* combo = qobject_cast<CComboBox*>(editorOf(form, "categ"));
        QVERIFY(combo);
        typeInto(combo->textPart(), QStringLiteral("Silver"));
    } else {
        // The tags field is found by its type, and its fieldID names the editor in the form.
        const QByteArray tags = s.df->doc.fields.at(s.df->indexByFieldType(CDataFile::ET_TAGS)).fieldID.toLatin1();
        auto* editor = qobject_cast<CCategoryManager*>(editorOf(form, tags.constData()));
        QVERIFY(editor);
        // Row 1 is checked to be "Silver" before Space toggles it on in the list.
        editor->list->setCurrentRow(1);
        QCOMPARE(editor->list->currentItem()->text(), QStringLiteral("Silver"));
        QTest::keyClick(editor->list, Qt::Key_Space);
    }
    // The edit is held in the form, not yet stored in the item, when the refill starts.
    QVERIFY(form->holdsEdit());

    if (refill == QLatin1String("quick search") || refill == QLatin1String("cards view search")) {
        search(c, QStringLiteral("Unique"));
    } else if (refill == QLatin1String("quick search cleared")) {
        QCOMPARE(gridTitles(c), QStringList{"A being"});
        c->fastSearch->clearButton->click();
        // Clearing the search starts a timer. The rows are checked only after searchTimerId is
        // back at -1.
        QTRY_COMPARE(c->searchTimerId, -1);
    } else if (refill == QLatin1String("filter button")) {
        c->btnFilterOnOff->click();
    } else if (refill == QLatin1String("filter rule")) {
        // Row 2 of the rule list is picked before the dialog closes, and the expected rows show
        // that it keeps only "Zz Unique".
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            if (auto* editor = qobject_cast<CDataFilterDlgWin*>(dialog))
                editor->filterDlg->filterList->setCurrentRow(2);
            dialog->close();
            return 0;
        };
        c->btnFilter->click();
    } else if (refill == QLatin1String("tag filter")) {
        // "Silver" of the tags only: the denomination has a value of that name too.
        const int tags = s.df->indexByFieldType(CDataFile::ET_TAGS);
        answerTagFilter(QStringLiteral("Silver"), s.df->doc.fields.at(tags).title);
        c->btnTagsFilter->click();
    } else if (refill == QLatin1String("category tree")) {
        clickCategory(c, "categ", QStringLiteral("Silver"));
    } else if (refill == QLatin1String("column sort")) {
        // The click lands in the middle of the title column's header section. The sort-indicator
        // check confirms that it sorted descending.
        QHeaderView* header = c->listWidget->grid->horizontalHeader();
        const int column = columnOf(c, "title");
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    } else {
        // Each sort action carries its column plus one, negated for descending. The +1 keeps
        // column 0 apart from its sign: if title were column 2, the action sought carries -3.
        const int data = -(columnOf(c, "title") + 1);
        QAction* descending = nullptr;
        // The last action with a matching value is kept. If none matches, the QVERIFY below fails
        // the row.
        for (QAction* action : qAsConst(c->sortActions))
            if (action->data().toInt() == data)
                descending = action;
        QVERIFY(descending);
        descending->trigger();
    }

    // What the person typed is what the refill saw, and the form stays on its item.
    QCOMPARE(gridTitles(c), rows);
    if (refill == QLatin1String("cards view search"))
        QCOMPARE(cardTitles(c), rows);
    // The pane still shows this form, on the same item, in the grid's current row. holdsEdit is
    // false because the refill stored the edit first.
    paneShowsTheLiveForm(c, form);
    QCOMPARE(form->currentItem, item);
    QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), titleOf(s.df, item));
    QVERIFY(!form->holdsEdit());
}

QTEST_MAIN(tst_FastEditFilters)
#include "tst_fasteditfilters.moc"
