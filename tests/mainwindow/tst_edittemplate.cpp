#include "../views/viewsfixture.h"
#include "documentfixture.h"

#include "categorylist.h"
#include "ctmpleditor.h"
#include "datagrid.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "listwidget.h"
#include "optionkeys.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// Title, Year, Notes, Kind (Category), Metal (Tags), Price, Country (Category); a saved filter
// and the active one with a condition on Price and one on Notes; the category pane on Country,
// the quick search on Country, the grid sorted by Price descending.
struct Template : ZRTest::DocumentFixture {
    CDataFile* df = file();
    CCollector* c = collector;
    CGridModel* model = c->listWidget->gridModel;

    Template()
    {
        DF::sdtype metal = field(DF::ET_TAGS, QStringLiteral("m"), QStringLiteral("Metal"));
        metal.values = {QStringLiteral("Gold"), QStringLiteral("Silver")};
        QVector<DF::sdtype> fields = {field(DF::ET_STRING, QStringLiteral("t"), QStringLiteral("Title")),
                                      field(DF::ET_INTEGER, QStringLiteral("y"), QStringLiteral("Year")),
                                      field(DF::ET_TEXT, QStringLiteral("n"), QStringLiteral("Notes")),
                                      field(DF::ET_CATEGORY, QStringLiteral("k"), QStringLiteral("Kind")),
                                      metal,
                                      field(DF::ET_NUMBER, QStringLiteral("p"), QStringLiteral("Price")),
                                      field(DF::ET_CATEGORY, QStringLiteral("c"), QStringLiteral("Country"))};
        for (int i = 0; i < fields.size(); ++i) {
            fields[i].gridPos = i + 1;
            fields[i].page = 1;
        }
        df->doc.fields = fields;
        df->doc.forms = {{QStringLiteral("Main"), QIcon()}};
        open(*df, folders.path(QStringLiteral("docs/Coins.zr")));
        df->fileName = QStringLiteral("Coins.zr");
        df->genLocalData();
        addItem(*df, {"Eagle", 1900, "Rome", "gold coin", QVariantList{0}, 25.0, "USA"});
        addItem(*df, {"Dollar", 1921, "gift", "silver coin", QVariantList{1}, 5.0, "USA"});
        addItem(*df, {"Penny", 1950, "edge", "copper coin", QVariantList{}, 12.0, "UK"});

        DF::sFilter filter;
        filter.name = QStringLiteral("Dear");
        DF::sFormulaElement onPrice;
        onPrice.op = DF::FO_GREATER;
        onPrice.field = 5;
        onPrice.value = QStringLiteral("10");
        DF::sFormulaElement onNotes;
        onNotes.connector = 3;
        onNotes.op = DF::FO_CONTAINS;
        onNotes.field = 2;
        onNotes.value = QStringLiteral("o");
        filter.conditions = {onPrice, onNotes};
        df->doc.filters = {filter};
        df->local.activeFilter = filter;
        df->local.filterMode = 2;
        df->doc.options.insert(OptionKeys::fastSearchFieldId, QStringLiteral("6"));
        df->doc.options.insert(OptionKeys::fastSearchOp, QStringLiteral("3"));
        c->fastSearchParam.field = 6;
        // The card layouts as opening the collection leaves them.
        df->checkOldSetLay();
        DF::loadLayTemplList(df, &df->layouts);

        c->categoryList->updateMenu(df);
        c->categoryList->fieldActions.at(2)->trigger();
        c->UpdateList(false);
        c->listWidget->grid->sortByColumn(5, Qt::DescendingOrder);
        c->rebuildEntryDlg();
        c->updateControlStatus(false);
        df->local.modified = false;
    }

    // Runs the command with the editor answered by `edit`, which returns the button to press.
    void run(std::function<QPushButton*(CTmplEditor*)> edit)
    {
        CModalSeam::hooks().exec = [edit](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                box->infoDlg->okButton->click();
                return 0;
            }
            auto* win = qobject_cast<CTmplEditorWin*>(dialog);
            if (!win)
                return -1;
            win->show();
            if (QPushButton* button = edit(win->editor))
                button->click();
            else
                win->close();
            return 0;
        };
        c->OnEditTemplate();
        CModalSeam::resetHooks();
    }

    QStringList headers() const
    {
        QStringList titles;
        for (int col = 0; col < model->columnCount(); ++col)
            titles << model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        return titles;
    }
};

} // namespace

class tst_EditTemplate : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void entryStaysDisabledUntilTheCanvasCommandsLand();
    void referencesFollowTheirFields();
    void newFieldReachesTheViews();
    void cancelChangesNothing();
};

void tst_EditTemplate::entryStaysDisabledUntilTheCanvasCommandsLand()
{
    Template t;
    QVERIFY(!t.c->actEditTemplate->isEnabled());
}

void tst_EditTemplate::referencesFollowTheirFields()
{
    Template t;
    const QPointer<CEntryDlgWin> oldForm = t.c->entryDlg;
    t.run([](CTmplEditor* editor) {
        // Notes and Kind go; Price moves from 5 to 3, Country from 6 to 4.
        editor->workFields.remove(3);
        editor->workFields.remove(2);
        return editor->okButton;
    });

    QCOMPARE(t.df->doc.fields.size(), 5);
    QVERIFY(t.df->local.modified);
    for (const DF::sFilter* filter : QVector<const DF::sFilter*>{&t.df->doc.filters.at(0), &t.df->local.activeFilter}) {
        QCOMPARE(filter->conditions.size(), 1);
        QCOMPARE(filter->conditions.at(0).field, 3);
        QCOMPARE(filter->conditions.at(0).value, QStringLiteral("10"));
    }
    // Price > 10: Eagle and Penny.
    QCOMPARE(t.model->rowCount(), 2);

    // The category pane stays on Country, now the second of Metal and Country.
    QCOMPARE(t.df->doc.categoryField, 1);
    QCOMPARE(t.c->categoryList->chosenFieldId, QStringLiteral("c"));
    QCOMPARE(t.df->doc.options.value(OptionKeys::fastSearchFieldId), QStringLiteral("4"));
    QCOMPARE(t.c->fastSearchParam.field, 4);

    // Columns follow the fields, and the grid stays sorted by Price, descending.
    QCOMPARE(t.headers(), (QStringList{"Title", "Year", "Metal", "Price", "Country"}));
    QHeaderView* header = t.c->listWidget->grid->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(t.model->index(0, 0).data().toString(), QStringLiteral("Eagle"));
    QCOMPARE(t.df->doc.sortState, 0x10000 | 3);

    // The entry form is built again for the new fields.
    QVERIFY(oldForm.isNull());
    QVERIFY(t.c->entryDlg);
}

void tst_EditTemplate::newFieldReachesTheViews()
{
    Template t;
    t.run([](CTmplEditor* editor) {
        DF::sdtype added = field(DF::ET_DATE, QStringLiteral("bought"), QStringLiteral("Bought"));
        added.page = 1;
        editor->workFields.append(added);
        return editor->okButton;
    });
    QCOMPARE(t.df->doc.fields.size(), 8);
    QCOMPARE(t.headers().last(), QStringLiteral("Bought"));
    // Every card layout has a block for the new field.
    QVERIFY(!t.df->layouts.isEmpty());
    for (const DF::layoutType& layout : qAsConst(t.df->layouts)) {
        bool found = false;
        for (const DF::layoutBlock& block : layout.blocks)
            found = found || block.fieldID == QLatin1String("bought");
        QVERIFY2(found, qPrintable(layout.name));
    }
}

void tst_EditTemplate::cancelChangesNothing()
{
    Template t;
    const QVector<DF::sFilter> filters = t.df->doc.filters;
    t.run([](CTmplEditor* editor) {
        editor->workFields.remove(2);
        return editor->cancelButton;
    });
    t.run([](CTmplEditor* editor) {
        editor->workFields.remove(2);
        return nullptr;
    });
    QCOMPARE(t.df->doc.fields.size(), 7);
    QVERIFY(!t.df->local.modified);
    QCOMPARE(t.df->doc.filters.at(0).conditions.size(), 2);
    QCOMPARE(t.df->local.activeFilter.conditions.at(1).field, 2);
    QCOMPARE(t.df->doc.options.value(OptionKeys::fastSearchFieldId), QStringLiteral("6"));
}

QTEST_MAIN(tst_EditTemplate)
#include "tst_edittemplate.moc"
