// The fast-edit form and the windows that take it: a rebuild of the entry dialog keeps what the form
// holds, and the entry window edits the row it was opened on and gives the form back live.
#include "fasteditfixture.h"

#include "cursettingsdlg.h"
#include "ctmpleditor.h"
#include "settingsdlg.h"

#include <QPushButton>

using namespace ZRTest;

// Drives the fast-edit form in the main window's pane against the windows that take it over:
// dialogs that rebuild the entry dialog, the entry window opened by double-clicking a row, and the
// entry window opened by Edit, Add or Edit Selected. Each test builds a Shown fixture, puts the
// form on one item with fastEdit, and answers every modal dialog through DocBoxes and the
// CModalSeam hooks. It then checks the items in the data file, the item the form shows and what a
// save writes.
class tst_FastEditWindows : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls cleanup after every data row, so an exec hook set for the Template editor row
    // is reset before another row's dialogs are answered.
    void cleanup() { CModalSeam::resetHooks(); }

    void rebuildOfTheEntryDialogKeepsTheEdit_data();
    void rebuildOfTheEntryDialogKeepsTheEdit();
    void entryWindowEditsTheRowItWasOpenedOn_data();
    void entryWindowEditsTheRowItWasOpenedOn();
    void entryWindowOpensOverTheMainWindowLeftInPlace_data();
    void entryWindowOpensOverTheMainWindowLeftInPlace();
};

void tst_FastEditWindows::rebuildOfTheEntryDialogKeepsTheEdit_data()
{
    QTest::addColumn<QString>("command");
    for (const char* command :
         {"Currency, Date Settings", "Preferences", "Style", "DB Settings", "Category manager", "Template editor"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void tst_FastEditWindows::rebuildOfTheEntryDialogKeepsTheEdit()
{
    QFETCH(QString, command);
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    // The item number, not the row, names the item afterwards, because the typed title can sort it
    // elsewhere; getIndex maps the number back to its place in doc.items.
    const int number = s.form()->currentItem->number;
    const QString typed = QStringLiteral("Typed Before The Rebuild");
    typeInto(lineOf(s.form(), "title"), typed);

    // Each dialog is left with its Ok, nothing changed in it.
    DocBoxes boxes;
    // Three settings windows are confirmed with their own OnOk, and any other dialog is only
    // closed; the 0 returned stands as the dialog's exec result.
    boxes.otherDialog = [](QDialog* dialog) {
        if (auto* currency = qobject_cast<CCurSettingsDlgWin*>(dialog))
            currency->dlg->OnOk();
        else if (auto* preferences = qobject_cast<CSettingsDlgWin*>(dialog))
            preferences->settingsDlg->OnOk();
        else if (auto* settings = qobject_cast<CDBStructureDlgWin*>(dialog))
            settings->dlg->OnOk();
        dialog->close();
        return 0;
    };
    if (command == QLatin1String("Currency, Date Settings")) {
        c->actCurrencyDate->trigger();
    } else if (command == QLatin1String("Preferences")) {
        c->actPreferences->trigger();
    } else if (command == QLatin1String("Style")) {
        QVERIFY(c->styleActions.size() > 1);
        // The style action that is not checked is triggered, so the style really changes: with the
        // first checked, index 1 is used, otherwise index 0, which is why at least two actions are
        // required.
        QAction* other = c->styleActions.at(c->styleActions.first()->isChecked() ? 1 : 0);
        other->trigger();
    } else if (command == QLatin1String("DB Settings")) {
        c->actDbSettings->trigger();
    } else if (command == QLatin1String("Template editor")) {
        // A field before the price goes: the form's editors no longer match the fields.
        CModalSeam::hooks().exec = [](QDialog* dialog) {
            // Any info box raised while the template is changed is confirmed, so the change goes
            // on.
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                box->infoDlg->okButton->click();
            } else if (auto* editor = qobject_cast<CTmplEditorWin*>(dialog)) {
                editor->show();
                QVector<CDataFile::sdtype>& fields = editor->editor->workFields;
                // The index steps back after a removal so that the field moved into the freed slot
                // is checked too: for [a, quantity, b], removing at 1 sets i to 0, and the loop
                // then looks at b at 1.
                for (int i = 0; i < fields.size(); ++i)
                    if (fields.at(i).fieldID == QLatin1String("quantity"))
                        fields.remove(i--);
                editor->editor->okButton->click();
            }
            return 0;
        };
        c->actEditTemplate->trigger();
        // The field is gone from the data file, so the entry dialog now has to be built for
        // different fields.
        QCOMPARE(s.df->indexByFieldID(QStringLiteral("quantity")), -1);
    } else {
        c->actCategoryManager->trigger();
    }

    // Through the rebuild, the item reached by its number still carries the typed title, and the
    // form below stays on that same item.
    QCOMPARE(titleOf(s.df, s.df->doc.items.at(s.df->getIndex(number))), typed);
    QVERIFY(s.form()->currentItem);
    QCOMPARE(s.form()->currentItem->number, number);
    QCOMPARE(lineOf(s.form(), "title")->text(), typed);
    QVERIFY(s.form()->isVisible());
    s.save();
    QCOMPARE(savedItem(s.settings(), s.path(), typed).title, typed);
}

void tst_FastEditWindows::entryWindowEditsTheRowItWasOpenedOn_data()
{
    QTest::addColumn<bool>("formsRow");
    QTest::addColumn<bool>("ok");
    QTest::newRow("the form's row, Cancel") << true << false;
    QTest::newRow("the form's row, Ok") << true << true;
    QTest::newRow("another row, Cancel") << false << false;
    QTest::newRow("another row, Ok") << false << true;
}

void tst_FastEditWindows::entryWindowEditsTheRowItWasOpenedOn()
{
    QFETCH(bool, formsRow);
    QFETCH(bool, ok);
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    const QString typed = QStringLiteral("Beta typed in the pane");
    typeInto(lineOf(s.form(), "title"), typed);
    const int formsItem = s.form()->currentItem->number;
    // Another row, without making it current: as a row highlighted while the form showed another.
    const QString opened = formsRow ? typed : QStringLiteral("Gamma");
    const int openedItem = itemTitled(s.df, formsRow ? QStringLiteral("Beta") : opened)->number;

    QString shownInWindow;
    DocBoxes boxes;
    boxes.otherDialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<CEntryDlgWin*>(dialog);
        if (!window) {
            dialog->close();
            return 0;
        }
        window->show();
        CEntryDlg* form = window->entryDlg;
        // When the form is not inside the window, the hook leaves it untouched, shownInWindow
        // stays empty and the comparison after the double click fails.
        if (form->parentWidget() != window)
            return 0;
        shownInWindow = lineOf(form, "title")->text();
        typeInto(lineOf(form, "price"), QStringLiteral("5.5"));
        if (ok) {
            typeInto(lineOf(form, "title"), QStringLiteral("Typed in the window"));
            form->OnOk();
        } else {
            form->cancelButton->click();
        }
        return 0;
    };
    QAbstractItemModel* model = c->listWidget->grid->model();
    int row = -1;
    // The scan stops at the first row whose ItemIdRole equals the opened item's number; the
    // handler is then called with that index directly, so the row never becomes current.
    for (int r = 0; r < model->rowCount() && row < 0; ++r)
        if (model->index(r, 0).data(ItemIdRole).toInt() == openedItem)
            row = r;
    c->OnGridItemDoubleClicked(model->index(row, 0));

    QCOMPARE(shownInWindow, opened);
    const CDataFile::slinedata* windowItem = s.df->doc.items.at(s.df->getIndex(openedItem));
    const CDataFile::slinedata* paneItem = s.df->doc.items.at(s.df->getIndex(formsItem));
    const int price = s.df->indexByFieldID(QStringLiteral("price"));
    QCOMPARE(titleOf(s.df, windowItem), ok ? QStringLiteral("Typed in the window") : opened);
    // Ok stores the window's 5.5; Cancel leaves the opened item's stored price, which differs
    // between the form's row and Gamma.
    QCOMPARE(*static_cast<const double*>(windowItem->values.at(price)), ok ? 5.5 : (formsRow ? 822.12 : 823.12));
    if (!formsRow)
        QCOMPARE(titleOf(s.df, paneItem), typed);
    // The pane shows the current item again, live.
    CEntryDlg* form = s.form();
    QCOMPARE(c->itemPreview->fastEditWidget, static_cast<QWidget*>(form));
    QVERIFY(form->isVisible());
    QVERIFY(form->currentItem);
    // After the window closes, the form in the pane is back on the grid's current item and shows
    // that item's stored title.
    QCOMPARE(form->currentItem->number, currentNumber(c));
    QCOMPARE(lineOf(form, "title")->text(), titleOf(s.df, form->currentItem));
    s.save();
    // The saved file carries the price the item holds in memory, whichever way the window was
    // left.
    QCOMPARE(savedItem(s.settings(), s.path(), titleOf(s.df, windowItem)).price,
             *static_cast<const double*>(windowItem->values.at(price)));
}

void tst_FastEditWindows::entryWindowOpensOverTheMainWindowLeftInPlace_data()
{
    // The commands that load the form while it sits in the pane and then open its window.
    QTest::addColumn<QString>("command");
    for (const char* command : {"Edit", "Add", "Edit Selected"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void tst_FastEditWindows::entryWindowOpensOverTheMainWindowLeftInPlace()
{
    QFETCH(QString, command);
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    QWidget* top = s.f.top.get();
    // A geometry that differs from the default shows any move or resize of the main window when
    // the entry window opens.
    const QRect placed(QPoint(37, 23), QSize(1100, 760));
    top->setGeometry(placed);
    QCOMPARE(top->geometry(), placed);

    DocBoxes boxes;
    QRect window;
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* entry = qobject_cast<CEntryDlgWin*>(dialog)) {
            dialog->show();
            window = dialog->geometry();
            entry->entryDlg->cancelButton->click();
        }
        dialog->close();
        return 0;
    };
    if (command == QLatin1String("Edit")) {
        c->actItemEdit->trigger();
    } else if (command == QLatin1String("Add")) {
        c->btnAdd->click();
    } else {
        // Control-click adds Gamma to the selection, so Edit Selected works on two items.
        clickRow(c, rowOfTitle(c, QStringLiteral("Gamma")), Qt::ControlModifier);
        QCOMPARE(selectedTitles(c).size(), 2);
        c->actItemEditSelected->trigger();
    }
    // The rectangle stays invalid unless an entry window was shown, so this fails when no command
    // opened one.
    QVERIFY(window.isValid());
    // The window is centred over the main window; the main window is where the person put it.
    QCOMPARE(top->geometry(), placed);
    // Only the horizontal centres are compared.
    QCOMPARE(window.center().x(), placed.center().x());
    paneShowsTheLiveForm(c, s.form());
}

QTEST_MAIN(tst_FastEditWindows)
#include "tst_fasteditwindows.moc"
