/*
 * Tests the statistics manager window against a statistics pane built over a small test
 * collection. Each test builds an Env, which holds a collection with one field of each of six
 * kinds and four items whose countries alternate France and Italy, with prices 1 to 4. The test
 * may store sets through the pane, then opens the manager on the same file, settings and pane.
 * Edits can then be checked in two places: the pane's sets and results, and the collection's
 * stored diagramSets. Tiles move between the manager's three columns (set order, catalogue, trash)
 * through dragTile, and modal prompts are answered through the CModalSeam exec hook, which Boxes
 * sets and later resets.
 */
#include "statsdlg.h"

#include "appstyle.h"
#include "cstats.h"
#include "infodlg.h"
#include "modalseam.h"
#include "scriptdlg.h"
#include "sdlitem.h"
#include "statsfixture.h"
#include "tiledrag.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace StatsFixture;

namespace {

// A collection with fields of the kinds the manager offers, and the statistics pane over it.
struct Env {
    Collection c;
    // Built from &c.file and declared after c, so it is destroyed before the collection it was
    // given.
    std::unique_ptr<CStats> pane;
    // With the default of four items, the prices are 1, 2, 3 and 4, which sum to 10. There are two
    // French and two Italian items, and every quantity is 1; later tests rely on these numbers.
    Env(int items = 4)
    {
        c.addField(DF::ET_STRING, QStringLiteral("title"));
        c.addField(DF::ET_CATEGORY, QStringLiteral("country"));
        c.addField(DF::ET_TAGS, QStringLiteral("tags"));
        c.addField(DF::ET_NUMBER, QStringLiteral("price"));
        c.addField(DF::ET_INTEGER, QStringLiteral("quantity"));
        c.addField(DF::ET_TIME, QStringLiteral("runtime"));
        c.open();
        const QStringList countries{QStringLiteral("France"), QStringLiteral("Italy")};
        for (int i = 0; i < items; ++i) {
            DF::slinedata* item = c.addItem();
            // i % 2 gives France, Italy, France, Italy, so a distribution over country has two
            // entries.
            c.value<QString>(item, QStringLiteral("country")) = countries.at(i % 2);
            c.value<double>(item, QStringLiteral("price")) = i + 1;
            // Each quantity is 1, so counting by quantity gives the number of items: a pie over
            // four items totals 4.
            c.value<int>(item, QStringLiteral("quantity")) = 1;
        }
        // The pane is made after the items exist, so it is built over the finished collection.
        pane.reset(new CStats(&c.file));
        pane->resize(300, 280);
        pane->show();
    }

    // Stores sets in the collection as an earlier "Ok" would have.
    void store(const QList<QList<itemStats>>& sets, int current = 0)
    {
        // Replaces every set the pane held. Sets are named "Set 0", "Set 1" and so on by position,
        // and other tests rely on these names.
        pane->sets.clear();
        for (int i = 0; i < sets.size(); ++i)
            pane->sets << CStats::listItems{QStringLiteral("Set %1").arg(i), sets.at(i)};
        // current is taken as given, with no range check here; setNames and the manager index sets
        // with it.
        pane->currentSet = current;
        // Writes the sets into the collection. This is the baseline that exits compares
        // doc.diagramSets against and that storedNames reads back.
        pane->saveItemsDiagram();
    }

    // A separate CStats over the same file loads only what was saved into the collection, so the
    // names it reads ignore the unsaved sets still held by the manager's pane.
    QStringList storedNames()
    {
        CStats reader(&c.file);
        reader.loadItemsDiagram();
        QStringList names;
        for (const CStats::listItems& set : qAsConst(reader.sets))
            names << set.name;
        return names;
    }
};

// Every tile made here has width 30; the remaining itemStats fields keep their defaults.
itemStats item(int kind, const QString& name, int isDistribution = 0)
{
    itemStats it;
    it.kind = kind;
    it.name = name;
    it.isDistribution = isDistribution;
    it.width = 30;
    return it;
}

QStringList tileNames(const CSDLContainer* container)
{
    QStringList names;
    // Names come in the column's slot order, which is the order the reorder tests compare.
    for (const CSDLItem* tile : container->column->slotList)
        names << tile->name;
    return names;
}

QStringList setNames(const CStats& pane)
{
    QStringList names;
    // Reads the pane's current set, not the manager's columns, so it shows whether a drag reached
    // the data.
    for (const itemStats& it : pane.sets.at(pane.currentSet).items)
        names << it.name;
    return names;
}

// Drags between the manager's columns.
void dragTile(CSDLContainer* from, int index, CSDLContainer* to, const QPoint& at)
{
    // value() yields null for an index out of range, so a bad index fails here instead of
    // crashing. A failed QVERIFY returns only from this helper. The call below is qualified with
    // :: so it reaches the tiledrag.h function rather than this overload.
    QVERIFY(from->column->slotList.value(index));
    ::dragTile(from->column, index, to->column, at);
}

// Answers message boxes and prompts: types the next name into a prompt's field and clicks the
// button of the next answer.
struct Boxes {
    // Button texts, one taken per dialog in order. An empty or unmatched answer closes the box
    // instead.
    QStringList answers;
    // Text typed into the line edit of each prompt that has one; once the list runs out, the field
    // is emptied.
    QStringList names;
    // Label text of every info box shown, in order, so tests can count and read the questions
    // asked.
    QStringList seen;
    Boxes()
    {
        // The lambda captures this, so the hook is valid only while the Boxes object lives.
        // Dialogs other than info boxes are closed unanswered.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            auto* box = qobject_cast<CInfoDlgWin*>(dialog);
            if (!box) {
                dialog->close();
                return 0;
            }
            // Recorded before answering, so a box whose answer fails to match still shows up in
            // seen.
            seen << box->infoDlg->textLabel->text();
            if (QLineEdit* field = box->findChild<QLineEdit*>())
                field->setText(names.isEmpty() ? QString() : names.takeFirst());
            // Every path returns 0. What the test observes is the effect of the clicked button,
            // not exec's return value.
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (!answer.isEmpty() && button->text() == answer) {
                    button->click();
                    return 0;
                }
            box->close();
            return 0;
        };
    }
    // Restores the default modal behaviour so later tests do not reach a hook that captures a
    // destroyed object.
    ~Boxes() { CModalSeam::resetHooks(); }
};

} // namespace

class tst_StatsDlg : public QObject
{
    Q_OBJECT

private slots:
    void opensWithItsControlsInPlace();
    void controlsPerSelectedKind_data();
    void controlsPerSelectedKind();
    void editsReachTheSetAndThePane();
    void fieldOrderMakesTheSet();
    void catalogueTileAddsItsDefaults();
    void trashTilesStayOutOfTheSet();
    void newSetting_data();
    void newSetting();
    void deleteSetting();
    void exits_data();
    void exits();
    void negativeRowIsIgnored();
    void scriptEditWritesTheSelectedTile();
    void dragsByTheTopStrip();
};

void tst_StatsDlg::opensWithItsControlsInPlace()
{
    Env env;
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    QCOMPARE(win.windowTitle(), QStringLiteral("Statistic Manager"));
    // Minimum and maximum sizes are equal, so the window cannot be resized.
    QCOMPARE(win.minimumSize(), QSize(580, 530));
    QCOMPARE(win.maximumSize(), QSize(580, 530));
    QCOMPARE(dlg->containers.at(0)->geometry(), QRect(15, 25, 180, 300));
    QCOMPARE(dlg->containers.at(1)->geometry(), QRect(205, 25, 180, 300));
    QCOMPARE(dlg->containers.at(2)->geometry(), QRect(205, 360, 180, 100));
    QCOMPARE(dlg->setList->geometry(), QRect(15, 360, 180, 100));
    QCOMPARE(dlg->newButton->geometry(), QRect(15, 470, 80, 20));
    QCOMPARE(dlg->deleteButton->geometry(), QRect(115, 470, 80, 20));
    QCOMPARE(dlg->nameEdit->geometry(), QRect(400, 24, 170, 25));
    QCOMPARE(dlg->widthSpin->geometry(), QRect(400, 70, 170, 25));
    QCOMPARE(dlg->widthSpin->maximum(), 3000);
    QCOMPARE(dlg->styleCombo->geometry(), QRect(400, 116, 170, 25));
    QCOMPARE(dlg->scriptEdit->geometry(), QRect(400, 208, 105, 25));
    QCOMPARE(dlg->editButton->geometry(), QRect(510, 208, 60, 25));
    QCOMPARE(dlg->cancelButton->geometry(), QRect(200, 500, 80, 20));
    QCOMPARE(dlg->okButton->geometry(), QRect(300, 500, 80, 20));

    // The columns' pictures lie behind them, by their height.
    const QList<QLabel*> backs = dlg->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Exactly three direct-child labels: one picture behind each column.
    QCOMPARE(backs.size(), 3);
    const CAppStyle* style = env.c.settings.style;
    // The two 300-pixel columns use lmContainer300, and the 100-pixel trash uses lmContainer,
    // which is why the pictures follow the columns' heights.
    const QPixmap pictures[] = {style->lmContainer300, style->lmContainer300, style->lmContainer};
    for (int i = 0; i < 3; ++i) {
        CSDLContainer* column = dlg->containers.at(i);
        QLabel* back = nullptr;
        for (QLabel* label : backs)
            if (label->geometry() == column->geometry().adjusted(1, 1, -1, -1))
                back = label;
        QVERIFY(back);
        QCOMPARE(back->pixmap(Qt::ReturnByValue).toImage(), pictures[i].toImage());
        // A child created earlier comes first in children() and is painted underneath, so the
        // picture lies behind the column.
        QVERIFY(dlg->children().indexOf(back) < dlg->children().indexOf(column));
    }

    // "Default" in the first column; the catalogue of kinds 0 to 12 beside it.
    QCOMPARE(dlg->setList->count(), 1);
    // The set list starts on row 0. The delete button stays disabled for that row, as
    // deleteSetting also checks.
    QCOMPARE(dlg->setList->currentRow(), 0);
    QVERIFY(!dlg->deleteButton->isEnabled());
    // The "Default" set holds eight items, the same eight columns that contentWidthFollowsTheSet
    // measures.
    QCOMPARE(dlg->containers.at(0)->column->slotList.size(), 8);
    const QList<CSDLItem*> catalogue = dlg->containers.at(1)->column->slotList;
    // Each of the 13 catalogue tiles, kinds 0 to 12, is a template preset with the collection's
    // only integer field for quantity and its only number field for the source.
    QCOMPARE(catalogue.size(), 13);
    for (int kind = 0; kind < 13; ++kind) {
        const CSDLItem* tile = catalogue.at(kind);
        QCOMPARE(tile->kind, kind);
        QVERIFY(tile->isTemplate);
        QCOMPARE(tile->reserved2, 1);
        QCOMPARE(tile->quantityField, QStringLiteral("quantity"));
        QCOMPARE(tile->sourceField, QStringLiteral("price"));
        QCOMPARE(tile->size(), QSize(150, 44));
    }

    // The combos' entries.
    QCOMPARE(dlg->colourCombo->count(), 18);
    QCOMPARE(dlg->colourCombo->itemText(10), QStringLiteral("Green -> Red"));
    QCOMPARE(dlg->colourCombo->itemText(17), QStringLiteral("Yellow -> Blue"));
    QCOMPARE(dlg->dataSetCombo->count(), 2);
    // Index 1 is the tags field. Index 0 is country, as editsReachTheSetAndThePane shows by
    // selecting it.
    QCOMPARE(dlg->dataSetCombo->itemData(1).toString(), QStringLiteral("tags"));
    QCOMPARE(dlg->sourceCombo->count(), 3);
    QCOMPARE(dlg->quantityCombo->count(), 4);
    QCOMPARE(dlg->quantityCombo->itemText(0), QStringLiteral("None"));
    QCOMPARE(dlg->outputCombo->itemText(2), QStringLiteral("Time (HHHH:MM:SS)"));
    QCOMPARE(dlg->sortCombo->itemText(3), QStringLiteral("321"));

    // Nothing selected: nothing to edit.
    QVERIFY(!dlg->nameEdit->isEnabled());
    QVERIFY(!dlg->widthSpin->isEnabled());
    // The window is never shown here, so every control is invisible. isHidden reports only the
    // controls hidden explicitly, which is the state under test.
    for (QWidget* widget : std::initializer_list<QWidget*>{dlg->styleCombo, dlg->colourCombo, dlg->dataSetCombo,
                                                           dlg->sortCombo, dlg->scriptEdit, dlg->editButton})
        QVERIFY(widget->isHidden());
}

void tst_StatsDlg::controlsPerSelectedKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("isDistribution");
    // Each letter stands for one control, listed in the table inside controlsPerSelectedKind; the
    // two 'x' entries cover both the script field and its button.
    QTest::addColumn<QString>("shown"); // s style, c colour, d data set, u source, q quantity, o output, r sort, x script
    QTest::addColumn<QStringList>("styles");
    QTest::addColumn<QPoint>("dataSetAt");
    QTest::addColumn<QPoint>("quantityAt");
    // A pie moves the data set combo up to y 162 and the quantity combo up to the low position.
    // Every other row keeps them at 208 and 300.
    const QPoint low(400, 208);
    const QPoint lower(400, 300);
    QTest::newRow("single number") << 0 << 0 << "sc" << QStringList{"2D", "3D", "2D-lines", "3D-lines"} << low << lower;
    QTest::newRow("pie") << 8 << 1 << "sdq" << QStringList{"2D", "3D", "Toroid"} << QPoint(400, 162) << low;
    QTest::newRow("line") << 9 << 1 << "scdqr" << QStringList{"2D", "3D", "2D Filled"} << low << lower;
    QTest::newRow("bar") << 10 << 1 << "scdqr" << QStringList{"2D", "3D"} << low << lower;
    QTest::newRow("summation") << 11 << 0 << "scuqo" << QStringList{"2D", "3D", "2D-lines", "3D-lines"} << low << lower;
    QTest::newRow("average") << 12 << 0 << "scuqo" << QStringList{"2D", "3D", "2D-lines", "3D-lines"} << low << lower;
    // Kinds 13 and 14 lie outside the catalogue's 0 to 12 but can still be stored in a set and
    // selected.
    QTest::newRow("formula") << 13 << 0 << "scxo" << QStringList{"2D", "3D", "2D-lines", "3D-lines"} << low << lower;
    QTest::newRow("script") << 14 << 0 << "scxo" << QStringList{"2D", "3D", "2D-lines", "3D-lines"} << low << lower;
}

void tst_StatsDlg::controlsPerSelectedKind()
{
    QFETCH(int, kind);
    QFETCH(int, isDistribution);
    QFETCH(QString, shown);
    QFETCH(QStringList, styles);
    QFETCH(QPoint, dataSetAt);
    QFETCH(QPoint, quantityAt);
    Env env;
    // The probe carries a script, style 1, a quantity field and a data set whatever its kind, so
    // the check can tell shown controls from hidden ones and see whether showing changed any
    // value.
    itemStats it = item(kind, QStringLiteral("Probe"), isDistribution);
    it.script = QStringLiteral("DB.outRes(1)");
    it.style = 1;
    it.quantityField = QStringLiteral("quantity");
    it.dataSetField = QStringLiteral("tags");
    env.store({{it}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    CSDLItem* tile = dlg->containers.at(0)->column->slotList.at(0);
    // Emitting the tile's selection signal stands in for a click on it.
    emit tile->itemSel(tile);
    QCOMPARE(dlg->selectedTile, tile);
    QVERIFY(tile->selected);

    const QList<QPair<QChar, QWidget*>> controls = {
        {'s', dlg->styleCombo},  {'c', dlg->colourCombo},   {'d', dlg->dataSetCombo}, {'u', dlg->sourceCombo},
        {'q', dlg->quantityCombo}, {'o', dlg->outputCombo}, {'r', dlg->sortCombo},    {'x', dlg->scriptEdit},
        {'x', dlg->editButton}};
    for (const auto& control : controls)
        QVERIFY2(control.second->isHidden() != shown.contains(control.first), qPrintable(QString(control.first)));
    // The edit button stays disabled right after selection, even in the formula and script rows
    // where it is shown.
    QVERIFY(!dlg->editButton->isEnabled());
    QVERIFY(dlg->nameEdit->isEnabled());
    QCOMPARE(dlg->nameEdit->text(), QStringLiteral("Probe"));
    QCOMPARE(dlg->widthSpin->value(), 30);
    QStringList entries;
    for (int i = 0; i < dlg->styleCombo->count(); ++i)
        entries << dlg->styleCombo->itemText(i);
    QCOMPARE(entries, styles);
    // Index 1 comes from it.style = 1, in every row's style list.
    QCOMPARE(dlg->styleCombo->currentIndex(), 1);
    QCOMPARE(dlg->dataSetCombo->pos(), dataSetAt);
    QCOMPARE(dlg->quantityCombo->pos(), quantityAt);
    QCOMPARE(dlg->dataSetCombo->currentData().toString(), QStringLiteral("tags"));
    QCOMPARE(dlg->quantityCombo->currentData().toString(), QStringLiteral("quantity"));
    if (shown.contains('x'))
        QCOMPARE(dlg->scriptEdit->text(), QStringLiteral("DB.outRes(1)"));
    // Showing the tile wrote nothing new into it.
    QCOMPARE(env.pane->sets.at(0).items.at(0).dataSetField, QStringLiteral("tags"));
    QCOMPARE(env.pane->sets.at(0).items.at(0).style, 1);

    // Clicked again on nothing: the selection goes.
    emit dlg->containers.at(0)->column->itemSel(nullptr);
    QVERIFY(!dlg->selectedTile);
    QVERIFY(!tile->selected);
    QVERIFY(dlg->styleCombo->isHidden());
}

void tst_StatsDlg::editsReachTheSetAndThePane()
{
    Env env;
    env.store({{item(0, QStringLiteral("Items")), item(9, QStringLiteral("Line"), 1)}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    // Slot 1 is the stored "Line" item, kind 9 with isDistribution set, so the colour, sort and
    // data set combos all apply to it.
    CSDLItem* line = dlg->containers.at(0)->column->slotList.at(1);
    emit line->itemSel(line);
    // Selecting all first makes the typed text replace "Line" instead of adding to it.
    dlg->nameEdit->selectAll();
    QTest::keyClicks(dlg->nameEdit, QStringLiteral("Countries"));
    dlg->colourCombo->setCurrentIndex(12);
    dlg->widthSpin->setValue(120);
    dlg->styleCombo->setCurrentIndex(2);
    dlg->sortCombo->setCurrentIndex(3);
    dlg->dataSetCombo->setCurrentIndex(1);
    // Choosing tags is written into the set item at once, and switching back to index 0 then gives
    // country, showing each change lands immediately.
    QCOMPARE(env.pane->sets.at(0).items.at(1).dataSetField, QStringLiteral("tags"));
    dlg->dataSetCombo->setCurrentIndex(0);
    const itemStats& edited = env.pane->sets.at(0).items.at(1);
    QCOMPARE(edited.name, QStringLiteral("Countries"));
    QCOMPARE(edited.colour, 12);
    QCOMPARE(edited.width, 120);
    QCOMPARE(edited.style, 2);
    QCOMPARE(edited.sortOrder, 3);
    QCOMPARE(edited.dataSetField, QStringLiteral("country"));
    QCOMPARE(line->name, QStringLiteral("Countries"));
    // The pane shows the change at once; the collection keeps its stored form until "Ok".
    QCOMPARE(env.pane->results.size(), 2);
    QCOMPARE(env.pane->results.at(1).name, QStringLiteral("Countries"));
    QCOMPARE(env.pane->results.at(1).entries.size(), 2);
    // The stored strings are joined so the search covers every set. The new name is absent until
    // "Ok" stores it.
    QVERIFY(!env.c.file.doc.diagramSets.join(QString()).contains(QStringLiteral("Countries")));
}

void tst_StatsDlg::fieldOrderMakesTheSet()
{
    Env env;
    env.store({{item(0, QStringLiteral("A")), item(1, QStringLiteral("B")), item(2, QStringLiteral("C"))}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    CSDLContainer* order = dlg->containers.at(0);
    CSDLContainer* trash = dlg->containers.at(2);
    // Dropping at y 106 in the same column moves A from the top to behind C.
    dragTile(order, 0, order, QPoint(40, 2 * 48 + 10));
    QCOMPARE(tileNames(order), (QStringList{"B", "C", "A"}));
    QCOMPARE(setNames(*env.pane), (QStringList{"B", "C", "A"}));
    // Slot 1 is now C. Sending it to the trash leaves B and A in the set, and two results.
    dragTile(order, 1, trash, QPoint(40, 10));
    QCOMPARE(setNames(*env.pane), (QStringList{"B", "A"}));
    QCOMPARE(env.pane->results.size(), 2);
    // Back from the trash, with what it carried.
    dragTile(trash, 0, order, QPoint(40, 10));
    QCOMPARE(setNames(*env.pane), (QStringList{"C", "B", "A"}));
    QCOMPARE(env.pane->sets.at(0).items.at(0).kind, 2);
    QVERIFY(tileNames(trash).isEmpty());
}

void tst_StatsDlg::catalogueTileAddsItsDefaults()
{
    Env env;
    env.store({{item(0, QStringLiteral("A"))}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    // Catalogue slot 8 is the pie template. Dropping it at y 60 puts it behind A.
    dragTile(dlg->containers.at(1), 8, dlg->containers.at(0), QPoint(40, 60));
    // The catalogue still has 13 tiles with a template in slot 8, so dragging from it copies the
    // tile.
    QCOMPARE(tileNames(dlg->containers.at(1)).size(), 13);
    QVERIFY(dlg->containers.at(1)->column->slotList.at(8)->isTemplate);
    const QList<itemStats>& items = env.pane->sets.at(0).items;
    QCOMPARE(items.size(), 2);
    const itemStats& pie = items.at(1);
    QCOMPARE(pie.kind, 8);
    QCOMPARE(pie.isDistribution, 1);
    QCOMPARE(pie.name, QStringLiteral("Pie Chart"));
    QCOMPARE(pie.width, 30);
    QCOMPARE(pie.quantityField, QStringLiteral("quantity"));
    // Calculated at once, over the first category field.
    QCOMPARE(pie.dataSetField, QStringLiteral("country"));
    QCOMPARE(env.pane->results.size(), 2);
    // Four items with quantity 1 each give a total of 4 across France and Italy.
    QCOMPARE(env.pane->results.at(1).total, 4);
    QVERIFY(!dlg->containers.at(0)->column->slotList.at(1)->isTemplate);
}

void tst_StatsDlg::trashTilesStayOutOfTheSet()
{
    Env env;
    env.store({{item(0, QStringLiteral("A")), item(1, QStringLiteral("B"))}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    // B goes to the trash, leaving only A in the set.
    dragTile(dlg->containers.at(0), 1, dlg->containers.at(2), QPoint(40, 10));
    CSDLItem* thrown = dlg->containers.at(2)->column->slotList.at(0);
    emit thrown->itemSel(thrown);
    QCOMPARE(dlg->selectedTile, thrown);
    dlg->nameEdit->selectAll();
    QTest::keyClicks(dlg->nameEdit, QStringLiteral("Renamed"));
    dlg->colourCombo->setCurrentIndex(5);
    // Edits to a tile in the trash rename the tile itself, but the set still holds only A, and A's
    // colour stays 0.
    QCOMPARE(thrown->name, QStringLiteral("Renamed"));
    QCOMPARE(setNames(*env.pane), QStringList{"A"});
    QCOMPARE(env.pane->sets.at(0).items.at(0).colour, 0);
}

void tst_StatsDlg::newSetting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("added");
    QTest::newRow("a name") << "Countries" << "Ok" << true;
    // "Set 0" already exists, yet the duplicate name is accepted.
    QTest::newRow("a name taken twice") << "Set 0" << "Ok" << true;
    // Ok with an empty name is refused with a second box, and nothing is added.
    QTest::newRow("no name") << "" << "Ok" << false;
    QTest::newRow("prompt cancelled") << "Countries" << "Cancel" << false;
}

void tst_StatsDlg::newSetting()
{
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(bool, added);
    Env env;
    env.store({{item(0, QStringLiteral("A"))}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    Boxes boxes;
    boxes.names << name;
    // The second "Ok" answers the "Wrong name!" box when the empty name is refused. In the other
    // rows it goes unused.
    boxes.answers << answer << QStringLiteral("Ok");
    dlg->newButton->click();
    QCOMPARE(boxes.seen.first(), QStringLiteral("Enter new setting name"));
    // Only an empty name confirmed with Ok brings the second box. A cancelled prompt just adds
    // nothing.
    const bool refused = name.isEmpty() && answer == QLatin1String("Ok");
    QCOMPARE(boxes.seen.size(), refused ? 2 : 1);
    if (refused)
        QCOMPARE(boxes.seen.at(1), QStringLiteral("Wrong name!"));
    QCOMPARE(env.pane->sets.size(), added ? 2 : 1);
    QCOMPARE(dlg->setList->count(), added ? 2 : 1);
    if (!added)
        return;
    // The new set is current, empty and deletable.
    QCOMPARE(env.pane->currentSet, 1);
    QCOMPARE(dlg->setList->currentRow(), 1);
    QCOMPARE(env.pane->sets.at(1).name, name);
    QVERIFY(dlg->containers.at(0)->column->slotList.isEmpty());
    QVERIFY(dlg->deleteButton->isEnabled());
    // Not stored: cancelling the manager leaves the collection without it.
    dlg->cancelButton->click();
    QCOMPARE(env.storedNames(), QStringList{"Set 0"});
}

void tst_StatsDlg::deleteSetting()
{
    Env env;
    env.store({{item(0, QStringLiteral("A"))}, {item(1, QStringLiteral("B"))}, {item(2, QStringLiteral("C"))}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    QVERIFY(!dlg->deleteButton->isEnabled());
    // Choosing row 1 makes set 1 current in the pane and reloads the order column with its item B.
    dlg->setList->setCurrentRow(1);
    QVERIFY(dlg->deleteButton->isEnabled());
    QCOMPARE(env.pane->currentSet, 1);
    QCOMPARE(tileNames(dlg->containers.at(0)), QStringList{"B"});

    Boxes boxes;
    // The first click is answered No, and the second Yes.
    boxes.answers << QStringLiteral("No") << QStringLiteral("Yes");
    dlg->deleteButton->click();
    QCOMPARE(boxes.seen, QStringList{"Do you want to delete selected Setting?"});
    // After No, all three sets remain, and only the one question was asked.
    QCOMPARE(env.pane->sets.size(), 3);
    dlg->deleteButton->click();
    QCOMPARE(env.pane->sets.size(), 2);
    QCOMPARE(dlg->setList->count(), 2);
    // The neighbour takes its place.
    QCOMPARE(dlg->setList->currentRow(), 1);
    QCOMPARE(env.pane->currentSet, 1);
    QCOMPARE(env.pane->sets.at(1).name, QStringLiteral("Set 2"));
    QCOMPARE(tileNames(dlg->containers.at(0)), QStringList{"C"});
    dlg->setList->setCurrentRow(0);
    // Back on the first set, the delete button is disabled again.
    QVERIFY(!dlg->deleteButton->isEnabled());
}

void tst_StatsDlg::exits_data()
{
    QTest::addColumn<QString>("exit");
    QTest::newRow("Ok") << "ok";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close button") << "close";
}

void tst_StatsDlg::exits()
{
    QFETCH(QString, exit);
    Env env;
    env.store({{item(0, QStringLiteral("A")), item(1, QStringLiteral("B"))}});
    // Cleared so that only the manager's exit can set the modified flag.
    env.c.file.local.modified.clear();
    const QStringList before = env.c.file.doc.diagramSets;
    // Made on the heap so each way out can close it and the test can delete it before checking
    // what was stored.
    auto* win = new CStatsDlgWin(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    win->show();
    CStatsDlg* dlg = win->dlg;
    // Moving A to the trash gives the exit something to keep or discard.
    dragTile(dlg->containers.at(0), 0, dlg->containers.at(2), QPoint(40, 10));
    QCOMPARE(setNames(*env.pane), QStringList{"B"});
    if (exit == QLatin1String("ok"))
        dlg->okButton->click();
    else if (exit == QLatin1String("cancel"))
        dlg->cancelButton->click();
    else
        win->close();
    QVERIFY(!win->isVisible());
    delete win;
    const bool stored = exit == QLatin1String("ok");
    // Only "Ok" marks the collection modified and changes its stored sets.
    QCOMPARE(bool(env.c.file.local.modified), stored);
    QCOMPARE(env.c.file.doc.diagramSets != before, stored);
    // The pane shows what the collection holds, whatever the way out.
    QCOMPARE(setNames(*env.pane), stored ? QStringList{"B"} : (QStringList{"A", "B"}));
    QCOMPARE(env.pane->results.size(), stored ? 1 : 2);
}

void tst_StatsDlg::negativeRowIsIgnored()
{
    Env env;
    env.store({{item(0, QStringLiteral("A"))}, {item(1, QStringLiteral("B"))}}, 1);
    auto* win = new CStatsDlgWin(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win->dlg;
    // A row of -1 is ignored, so set 1 stays current and its tile stays in the column.
    dlg->slotSelectSetting(-1);
    QCOMPARE(env.pane->currentSet, 1);
    QCOMPARE(tileNames(dlg->containers.at(0)), QStringList{"B"});
    // Clearing the list, which leaves no current row, changes neither the current set nor the
    // column.
    dlg->setList->clear();
    QCOMPARE(env.pane->currentSet, 1);
    QCOMPARE(tileNames(dlg->containers.at(0)), QStringList{"B"});
    // Deleting the manager also leaves the pane on set 1.
    delete win;
    QCOMPARE(env.pane->currentSet, 1);
}

void tst_StatsDlg::scriptEditWritesTheSelectedTile()
{
    Env env;
    itemStats formula = item(13, QStringLiteral("Sum"));
    formula.script = QStringLiteral("f_price");
    env.store({{formula}});
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    CStatsDlg* dlg = win.dlg;
    QString title;
    // The hook also runs for dialogs other than the script editor; those return 0 without being
    // touched.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* editor = qobject_cast<CScriptDlgWin*>(dialog);
        if (!editor)
            return 0;
        title = editor->windowTitle();
        editor->dlg->editor->setPlainText(QStringLiteral("f_price * 2"));
        editor->dlg->okButton->click();
        return 0;
    };
    // With no tile selected, the editor never opens, so the title stays empty.
    dlg->slotOnScriptEdit();
    QVERIFY(title.isEmpty());
    CSDLItem* tile = dlg->containers.at(0)->column->slotList.at(0);
    emit tile->itemSel(tile);
    dlg->slotOnScriptEdit();
    // The hook is reset before the checks, because a failed QCOMPARE returns early and would
    // otherwise leave the lambda and its reference captures installed.
    CModalSeam::resetHooks();
    QCOMPARE(title, QStringLiteral("Edit Formula"));
    QCOMPARE(env.pane->sets.at(0).items.at(0).script, QStringLiteral("f_price * 2"));
    // 20 is twice the price sum of 1 + 2 + 3 + 4.
    QCOMPARE(env.pane->results.at(0).valueText, QStringLiteral("20"));
}

void tst_StatsDlg::dragsByTheTopStrip()
{
    Env env;
    CStatsDlgWin win(&env.c.file, &env.c.settings, env.pane.get(), nullptr);
    win.move(50, 50);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    const QPoint start = win.pos();
    // A press at y 100 lies below the top strip, so moving the mouse leaves the window where it
    // was.
    QTest::mousePress(win.dlg, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    QTest::mouseMove(win.dlg, QPoint(320, 110));
    QTest::mouseRelease(win.dlg, Qt::LeftButton, Qt::NoModifier, QPoint(320, 110));
    QCOMPARE(win.pos(), start);
    QTest::mousePress(win.dlg, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    // The hand-built event reports LeftButton as held, as a move during a drag does, so the dialog
    // treats it as dragging.
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 35), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win.dlg, &move);
    QTest::mouseRelease(win.dlg, Qt::LeftButton, Qt::NoModifier, QPoint(330, 35));
    // The window follows the pointer's movement of (30, 15) from its press at y 20.
    QCOMPARE(win.pos(), start + QPoint(30, 15));
}

QTEST_MAIN(tst_StatsDlg)
#include "tst_statsdlg.moc"
