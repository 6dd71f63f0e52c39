// The fast-edit pane itself: the form's keys keep it, without a current item it shows nothing of an
// earlier one, also behind the entry window, and a double-click beside it opens the item clicked.
#include "fasteditcurrent.h"

using namespace ZRTest;

class tst_FastEditPane : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void formKeysKeepThePane_data();
    void formKeysKeepThePane();
    void withoutCurrentItemThePaneIsEmpty_data();
    void withoutCurrentItemThePaneIsEmpty();
    void behindTheEntryWindowNoEarlierItemShows();
    void doubleClickOpensTheClickedItem_data();
    void doubleClickOpensTheClickedItem();
};

namespace {

bool noPicture(CCollector* c)
{
    return c->itemPreview->fastEditLabel->pixmap(Qt::ReturnByValue).isNull();
}

} // namespace

void tst_FastEditPane::formKeysKeepThePane_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // What becomes of the edit: "dropped", "stored", or "kept" in the form unstored.
    QTest::addColumn<QString>("edit");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "dropped";
    QTest::newRow("Control+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "stored";
    QTest::newRow("Control+Enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier) << "stored";
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "kept";
}

void tst_FastEditPane::formKeysKeepThePane()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, edit);
    Shown s(kFive);
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("A being"));
    s.save();
    QVERIFY(!s.df->local.modified);
    CEntryDlg* form = s.form();
    CDataFile::slinedata* item = form->currentItem;
    QCOMPARE(titleOf(s.df, item), QStringLiteral("A being"));
    const int pictureField = s.df->indexByFieldID(QStringLiteral("images"));
    const int picturesBefore = static_cast<CDataFile::SDTImageList*>(item->values.at(pictureField))->images.size();
    const QString images = CDataFile::imagesFolderOf(s.path());
    const QStringList filesBefore = filesIn(images);

    // The edit: a new title that sorts last, and a photo.
    QLineEdit* title = lineOf(form, "title");
    typeInto(title, QStringLiteral("Zz keyed"));
    QVERIFY(form->mainImageList->addImage(
        writePhoto(s.f.folders.path(QStringLiteral("camera/photo.jpg")), QSize(64, 48), Qt::darkCyan)));
    QVERIFY(s.df->local.modified);

    QTest::keyClick(title, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QApplication::processEvents();

    // The pane still shows the form, live, on the same item.
    paneShowsTheLiveForm(c, form);
    QCOMPARE(form->currentItem, item);
    QVERIFY(c->itemPreview->fastEditLabel->isVisible());
    const int pictures = static_cast<CDataFile::SDTImageList*>(item->values.at(pictureField))->images.size();
    if (edit == QLatin1String("dropped")) {
        QCOMPARE(title->text(), QStringLiteral("A being"));
        QCOMPARE(titleOf(s.df, item), QStringLiteral("A being"));
        QCOMPARE(pictures, picturesBefore);
        QCOMPARE(form->mainImageList->images.size(), picturesBefore);
        QCOMPARE(filesIn(images), filesBefore);
        // As it was before the edit: nothing to save.
        QVERIFY(!s.df->local.modified);
        QVERIFY(!form->holdsEdit());
    } else if (edit == QLatin1String("stored")) {
        QCOMPARE(titleOf(s.df, item), QStringLiteral("Zz keyed"));
        QCOMPARE(pictures, picturesBefore + 1);
        QVERIFY(!form->holdsEdit());
        // Sorted into place, and the highlight with it.
        QCOMPARE(gridTitles(c).last(), QStringLiteral("Zz keyed"));
        QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), QStringLiteral("Zz keyed"));
        QCOMPARE(selectedTitles(c), QStringList{"Zz keyed"});
        QVERIFY(rowInView(c, gridTitles(c).size() - 1));
        QVERIFY(s.df->local.modified);
    } else {
        QCOMPARE(title->text(), QStringLiteral("Zz keyed"));
        QCOMPARE(titleOf(s.df, item), QStringLiteral("A being"));
        QVERIFY(form->holdsEdit());
    }

    // Typing afterwards reaches the item shown, and then the file.
    typeInto(title, QStringLiteral("Typed after the key"));
    clickRow(c, rowOfTitle(c, QStringLiteral("Gamma")));
    QTRY_COMPARE(titleOf(s.df, form->currentItem), QStringLiteral("Gamma"));
    QCOMPARE(titleOf(s.df, item), QStringLiteral("Typed after the key"));
    s.save();
    QVERIFY(savedTitles(s.settings(), s.path()).contains(QStringLiteral("Typed after the key")));
}

void tst_FastEditPane::withoutCurrentItemThePaneIsEmpty_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"quick search without a match", "cards view search without a match",
                               "filter that hides every item", "every row deleted"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void tst_FastEditPane::withoutCurrentItemThePaneIsEmpty()
{
    QFETCH(QString, change);
    Shown s(kFive);
    CCollector* c = s.c;
    // A saved filter that no item passes.
    addFilterForTheButton(s.df, "title", QStringLiteral("Atq"));
    const bool cards = change.startsWith(QLatin1String("cards"));
    if (cards)
        c->btnCards->click();
    s.fastEdit(QStringLiteral("Atlas bread smith some"));
    if (cards)
        clickCard(c, QStringLiteral("Atlas bread smith some"));
    CEntryDlg* form = s.form();
    QTRY_COMPARE(titleOf(s.df, form->currentItem), QStringLiteral("Atlas bread smith some"));
    const int edited = form->currentItem->number;
    typeInto(lineOf(form, "title"), QStringLiteral("Atlas edited"));
    QVERIFY(!noPicture(c));

    DocBoxes boxes;
    if (change.contains(QLatin1String("search"))) {
        search(c, QStringLiteral("Atq"));
    } else if (change.startsWith(QLatin1String("filter"))) {
        c->btnFilterOnOff->click();
    } else {
        c->listWidget->grid->selectAll();
        boxes.answers << QStringLiteral("Yes");
        c->actItemDelete->trigger();
        QVERIFY(s.df->doc.items.isEmpty());
    }
    QCOMPARE(gridTitles(c), QStringList());
    if (cards)
        QCOMPARE(cardTitles(c), QStringList());

    // Fast edit stays chosen, with no form, no item and no picture of one.
    QVERIFY(c->itemPreview->isFastEditActive());
    QVERIFY(c->btnFastEdit->isChecked());
    QVERIFY(!form->currentItem);
    QVERIFY(!form->isVisible());
    QVERIFY(noPicture(c));
    QApplication::processEvents();
    QVERIFY(noPicture(c));
    if (change.startsWith(QLatin1String("every")))
        return;
    // What was typed went into its item.
    QCOMPARE(titleOf(s.df, s.df->doc.items.at(s.df->getIndex(edited))), QStringLiteral("Atlas edited"));

    // Once a row is current again the form comes back on it.
    if (change.startsWith(QLatin1String("filter"))) {
        c->btnFilterOnOff->click();
    } else {
        c->fastSearch->clearButton->click();
        QTRY_COMPARE(c->searchTimerId, -1);
    }
    QCOMPARE(gridTitles(c).size(), kFive.size());
    paneShowsTheLiveForm(c, form);
    QCOMPARE(lineOf(form, "title")->text(), titleOfRow(c, c->listWidget->grid->currentIndex().row()));
}

void tst_FastEditPane::behindTheEntryWindowNoEarlierItemShows()
{
    Shown s(kFive);
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    CEntryDlg* form = s.form();
    typeInto(lineOf(form, "title"), QStringLiteral("Beta edited"));
    QVERIFY(!noPicture(c));

    DocBoxes boxes;
    int windows = 0;
    boxes.otherDialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<CEntryDlgWin*>(dialog);
        if (window) {
            ++windows;
            dialog->show();
            // The window holds the form; the pane behind it shows no picture of the item as it
            // was before the form's edit.
            [&] {
                QCOMPARE(form->parentWidget(), static_cast<QWidget*>(window));
                QCOMPARE(lineOf(form, "title")->text(), QStringLiteral("Beta edited"));
                QVERIFY(noPicture(c));
            }();
            window->entryDlg->cancelButton->click();
        }
        dialog->close();
        return 0;
    };
    c->actItemEdit->trigger();
    QCOMPARE(windows, 1);
    paneShowsTheLiveForm(c, form);
    QCOMPARE(lineOf(form, "title")->text(), QStringLiteral("Beta edited"));
}

void tst_FastEditPane::doubleClickOpensTheClickedItem_data()
{
    // In the grid or the cards; the item in the form and the title typed into it, which the first
    // click stores (sorted last, the rows or cards after its item move up by one; sorted first,
    // those before it move down by one, the clicked one to the end; or staying in place); the item
    // double-clicked; the time between the two clicks, in which the program goes on with what the
    // first click set off.
    QTest::addColumn<bool>("cards");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("gapMs");
    for (bool cards : {false, true}) {
        const char* view = cards ? "cards" : "grid";
        for (int gap : {0, 40, 150})
            QTest::addRow("%s, rows sorted again, %d ms", view, gap)
                << cards << "A1 first" << "Z edited" << "C3 third" << gap;
        QTest::addRow("%s, rows in place", view) << cards << "A1 first" << "A1 edited" << "C3 third" << 40;
        QTest::addRow("%s, clicked row moved down to the end", view)
            << cards << "E5 fifth" << "0 edited" << "D4 fourth" << 40;
    }
}

void tst_FastEditPane::doubleClickOpensTheClickedItem()
{
    QFETCH(bool, cards);
    QFETCH(QString, edited);
    QFETCH(QString, typed);
    QFETCH(QString, clicked);
    QFETCH(int, gapMs);
    Shown s(kNumbered);
    CCollector* c = s.c;
    if (cards)
        c->btnCards->click();
    s.fastEdit(edited);
    if (cards)
        clickCard(c, edited);
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), edited);
    typeInto(lineOf(s.form(), "title"), typed);

    QStringList opened;
    DocBoxes boxes;
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* window = qobject_cast<CEntryDlgWin*>(dialog)) {
            opened << titleOf(s.df, window->entryDlg->currentItem);
            window->entryDlg->cancelButton->click();
        }
        dialog->close();
        return 0;
    };
    // Where the person sees the item when double-clicking it.
    QWidget* viewport = nullptr;
    QPoint at;
    if (cards) {
        CListView* view = c->listWidget->cardsView;
        viewport = view->viewport();
        at = view->visualRect(view->model()->index(cardTitles(c).indexOf(clicked), 0)).center();
    } else {
        CDataGrid* grid = c->listWidget->grid;
        viewport = grid->viewport();
        at = grid->visualRect(grid->model()->index(rowOfTitle(c, clicked), 0)).center();
    }
    doubleClickAt(viewport, at, gapMs);
    QTRY_COMPARE(titleOf(s.df, s.form()->currentItem), clicked);

    QCOMPARE(opened, QStringList{clicked});
    QCOMPARE(titleOfRow(c, c->listWidget->grid->currentIndex().row()), clicked);
    QCOMPARE(selectedTitles(c), QStringList{clicked});
    QVERIFY(itemTitled(s.df, typed));
    if (cards)
        QCOMPARE(cardTitles(c), gridTitles(c));
}

QTEST_MAIN(tst_FastEditPane)
#include "tst_fasteditpane.moc"
