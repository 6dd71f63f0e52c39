#pragma once

// The fast-edit form follows the grid's current item whatever changes it: one check, run by the
// tests of the refills (searches, filters, the category tree) and of the commands and selections.
#include "fasteditfixture.h"

#include "categorylist.h"
#include "categorymodel.h"
#include "fastsearch.h"
#include "tagsdlg.h"

#include <QTreeView>
#include <QTreeWidget>

namespace ZRTest {


inline const QStringList kFive {"A being", "Atlas bread smith some", "Beta", "Delta", "Gamma"};
// Titles that sort in the order given, each easy to tell by its row.
inline const QStringList kNumbered {"A1 first", "B2 second", "C3 third", "D4 fourth", "E5 fifth"};

// Every item but "Beta" and "Delta" is of the "Gold" denomination and carries the tag "Gold"; those
// two are "Silver".
inline void denominations(CDataFile* df)
{
    const int field = df->indexByFieldID(QStringLiteral("categ"));
    QVERIFY(field >= 0 && df->doc.fields.at(field).type == CDataFile::ET_CATEGORY);
    const int tags = df->indexByFieldType(CDataFile::ET_TAGS);
    QVERIFY(tags >= 0);
    df->doc.fields[tags].values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
    for (CDataFile::slinedata* item : qAsConst(df->doc.items)) {
        const QString title = titleOf(df, item);
        const bool silver = title == QLatin1String("Beta") || title == QLatin1String("Delta");
        *static_cast<QString*>(item->values[field]) = silver ? QStringLiteral("Silver") : QStringLiteral("Gold");
        static_cast<CDataFile::SDTCategorySet*>(item->values[tags])->values = {silver ? 1 : 0};
    }
}

// The category tree shows the field `fieldId`, chosen from its menu, and its value `value` is
// clicked.
inline void clickCategory(CCollector* c, const char* fieldId, const QString& value)
{
    CCategoryList* list = c->categoryList;
    for (int k = 0; k < list->fieldActions.size() && list->chosenFieldId != QLatin1String(fieldId); ++k)
        list->fieldActions.at(k)->trigger();
    QCOMPARE(list->chosenFieldId, QString::fromLatin1(fieldId));
    const QModelIndex root = list->model->rootIndex();
    for (int v = 0; v < list->model->rowCount(root); ++v) {
        const QModelIndex entry = list->model->index(v, 0, root);
        if (list->model->choice(entry) == value) {
            emit list->tree->clicked(entry);
            return;
        }
    }
    QFAIL(qPrintable(value));
}

// A saved filter, the items whose field `fieldId` contains `value`, which the filter button turns
// on and which is the third row of the filter editor.
inline void addFilterForTheButton(CDataFile* df, const char* fieldId, const QString& value)
{
    CDataFile::sFilter filter;
    filter.name = value;
    CDataFile::sFormulaElement condition;
    condition.op = CDataFile::FO_CONTAINS;
    condition.field = df->indexByFieldID(QString::fromLatin1(fieldId));
    condition.value = value;
    filter.conditions = {condition};
    df->doc.filters.append(filter);
    df->local.previousFilterMode = 2;
}

// The tag filter window, when it opens, gets the value `value` checked (under the field titled
// `fieldTitle` only, when one is given) and is left with "Done"; other windows go on to the hook
// set before.
inline void answerTagFilter(const QString& value, const QString& fieldTitle = QString())
{
    const auto answer = CModalSeam::hooks().exec;
    CModalSeam::hooks().exec = [answer, value, fieldTitle](QDialog* dialog) {
        auto* tags = qobject_cast<CTagsDlgWin*>(dialog);
        if (!tags)
            return answer(dialog);
        QTreeWidget* tree = tags->tagsDlg->tree;
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            if (!tree->topLevelItem(r)->text(0).startsWith(fieldTitle))
                continue;
            for (int k = 0; k < tree->topLevelItem(r)->childCount(); ++k)
                if (tree->topLevelItem(r)->child(k)->text(0).startsWith(value))
                    tree->topLevelItem(r)->child(k)->setCheckState(0, Qt::Checked);
        }
        tags->tagsDlg->doneButton->click();
        return 0;
    };
}

// Types into the quick search and waits for the refill that follows the burst.
inline void search(CCollector* c, const QString& text)
{
    CCollector::searchDelayMs = 20;
    QTest::keyClicks(c->fastSearch->lineEdit, text);
    QVERIFY(c->searchTimerId != -1);
    QTRY_COMPARE(c->searchTimerId, -1);
}

// With an edit in the form, `change` makes another item current (or leaves it, for a cancelled
// window); afterwards the form shows the current item, live, its earlier edit is in its own item,
// and Delete removes the item the form shows.
inline void formFollowsTheCurrentItem(const QString& change)
{
    Shown s(kFive, denominations);
    CCollector* c = s.c;
    const QString typed = QStringLiteral("A being edited");
    // The filter button turns this saved filter on: the "Silver" items only.
    addFilterForTheButton(s.df, "categ", QStringLiteral("Silver"));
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
        answerTagFilter(QStringLiteral("Silver"));
        c->btnTagsFilter->click();
        QCOMPARE(gridTitles(c), (QStringList{"Beta", "Delta"}));
        current = QStringLiteral("Beta");
    } else if (change == QLatin1String("category tree")) {
        clickCategory(c, "categ", QStringLiteral("Silver"));
        QCOMPARE(gridTitles(c), (QStringList{"Beta", "Delta"}));
        current = QStringLiteral("Beta");
    } else if (change == QLatin1String("Add, Cancel")) {
        c->btnAdd->click();
        current = typed;
    } else if (change == QLatin1String("Edit Selected, Cancel")) {
        clickRow(c, rowOfTitle(c, QStringLiteral("Gamma")));
        clickRow(c, rowOfTitle(c, QStringLiteral("Beta")), Qt::ControlModifier);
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
    } else if (change == QLatin1String("click on the row above")) {
        // From an item to the one before it in the collection's order.
        clickRow(c, rowOfTitle(c, QStringLiteral("Beta")));
        QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Beta"));
        clickRow(c, rowOfTitle(c, QStringLiteral("Atlas bread smith some")));
        QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), QStringLiteral("Atlas bread smith some"));
        current = QStringLiteral("Atlas bread smith some");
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

} // namespace ZRTest
