/*
 * Drives the whole structure editor window over the fixture collection. Each test builds an
 * Editor, which fills the collection with one field of each entry type and three items. It then
 * installs a CModalSeam hook that answers every dialog by clicking Ok or Cancel instead of running
 * it, and only after that builds, initialises and shows CTmplEditorWin. Tests change the working
 * copies (workFields, workPages) or send mouse, drag and drop events. They then check the boxes on
 * the shown page, the selection, the field list, the page combo, the button states and the exact
 * questions asked.
 */
#include "ctmpleditor.h"
#include "structurefixture.h"

#include "infodlg.h"
#include "modalseam.h"
#include "tefielddlg.h"
#include "tepage.h"
#include "tepagedlg.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using StructureFixture::Env;

namespace {

// The editor over the fixture collection (page 1: every field but "text" and the icon, laid out
// four to a row of 6 cells; page 2: "text"), with its dialogs answered through the modal seam.
struct Editor {
    // Declared first, so it is built before the window and destroyed after it; the window holds
    // raw pointers to its collection and settings.
    Env env;
    std::unique_ptr<CTmplEditorWin> win;
    CTmplEditor* editor = nullptr;
    // Questions: the answer, and what was asked.
    bool yes = true;
    // The label text of each question box, in the order asked, so tests can compare the exact
    // wording, item counts included.
    QStringList asked;
    // Field and page dialogs: edit the dialog and say whether to press "Ok".
    std::function<bool(CTEFieldDlg*)> onField = [](CTEFieldDlg*) { return true; };
    std::function<bool(CTEPageDlg*)> onPage = [](CTEPageDlg*) { return true; };
    // Counts field dialogs opened, so a test can show that an action opened none.
    int fieldDialogs = 0;

    Editor()
    {
        env.fillEveryType();
        // Each dialog is recognised by its class and answered by clicking one of its own buttons,
        // which sets its result (pageDialog shows Ok giving 0 and Cancel -1). The hook itself
        // returns 0 whatever was clicked.
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                asked << box->infoDlg->textLabel->text();
                (yes ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            } else if (auto* field = qobject_cast<CTEFieldDlgWin*>(dialog)) {
                ++fieldDialogs;
                (onField(field->fieldDlg) ? field->fieldDlg->okButton : field->fieldDlg->cancelButton)->click();
            } else if (auto* page = qobject_cast<CTEPageDlgWin*>(dialog)) {
                (onPage(page->pageDlg) ? page->pageDlg->okButton : page->pageDlg->cancelButton)->click();
            } else {
                // A dialog of any other kind is closed with no answer.
                dialog->close();
            }
            return 0;
        };
        // The window is created after the hook is installed, so anything opened while it is built
        // or while init runs is already answered.
        win.reset(new CTmplEditorWin(env.file.get(), env.settings.get(), nullptr));
        editor = win->editor;
        editor->init();
        win->show();
    }
    ~Editor() { CModalSeam::resetHooks(); }

    // Box index of a field's title or editor box on the shown page.
    int box(const QString& id, bool title = false) const
    {
        // Searches only the boxes of the shown page. It gives -1 when the field has no box of that
        // kind there: it is on another page, it was deleted, or it is the icon.
        for (int i = 0; i < editor->items.size(); ++i) {
            if (editor->items.at(i)->fieldId == id && editor->items.at(i)->isTitle == title)
                return i;
        }
        return -1;
    }
    // A point inside a box, in editor coordinates.
    QPoint inside(int index) const { return editor->canvas->pos() + editor->items.at(index)->geometry().center(); }
    // Each selected box as its field ID plus /t for a title or /e for an editor box. The order is
    // getSelected's, which the tests show to be box order (a title before its editor box), not
    // click order.
    QStringList selectedIds() const
    {
        QStringList ids;
        for (int index : editor->getSelected())
            ids << editor->items.at(index)->fieldId + (editor->items.at(index)->isTitle ? "/t" : "/e");
        return ids;
    }
    const CDataFile::sdtype& work(const QString& id) const
    {
        return editor->workFields.at(CDataFile::indexByFieldID(&editor->workFields, id));
    }
    QString currentRowId() const
    {
        // Each list row keeps its field's index into workFields under Qt::UserRole. No current
        // row, or a negative index, gives an empty string.
        const int field = editor->fieldList->currentItem()
                              ? editor->fieldList->currentItem()->data(Qt::UserRole).toInt()
                              : -1;
        return field < 0 ? QString() : editor->workFields.at(field).fieldID;
    }
    // The field list's row of a field (the icon is not listed).
    int rowOf(const QString& id) const
    {
        // Starts at 1 because row 0 stands for no field.
        for (int r = 1; r < editor->fieldList->count(); ++r) {
            if (editor->workFields.at(editor->fieldList->item(r)->data(Qt::UserRole).toInt()).fieldID == id)
                return r;
        }
        return -1;
    }
    void select(const QStringList& ids)
    {
        // selItem(-1, false) clears the selection first. Then each field's editor box is selected
        // directly, since box() defaults to editor boxes.
        editor->selItem(-1, false);
        for (const QString& id : ids)
            editor->items.at(box(id))->setSelected(true);
    }
};

} // namespace

class tst_EditorCanvas : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void pageShowsItsFieldsBoxes();
    void pageNamesShowAsTyped_data();
    void pageNamesShowAsTyped();
    void hitTests();
    void rectIntersects_data();
    void rectIntersects();
    void mouseSelection();
    void rightClick();
    void listAndCanvasFollowEachOther();
    void drops_data();
    void drops();
    void dropEventMovesTheDraggedBoxes();
    void buttonStates();
    void pageDialog();
    void addAndEditPages();
    void deletingAPageTakesItsFields();
    void newFieldDefaultsAndPlace();
    void freeSpotForANewField_data();
    void freeSpotForANewField();
    void copyLandsOnItsPageAtASpotFreeOnTheFirst();
    void editChangesTheWorkingField();
    void oneQuestionDeletesSeveralFields();
    void moveToPageLeavesFixedFields();
};

void tst_EditorCanvas::pageShowsItsFieldsBoxes()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    // Page 1: 15 fields less "text" (page 2) and the icon; a title box, then an editor box each.
    QCOMPARE(ed->items.size(), 26);
    QCOMPARE(ed->items.at(0)->fieldId, QStringLiteral("num"));
    QVERIFY(ed->items.at(0)->isTitle);
    QVERIFY(!ed->items.at(1)->isTitle);
    // num's editor box in 8 px cells: column 0, row 2, 16 x 3 cells, which gives (0, 16) and 128 x
    // 24.
    QCOMPARE(ed->items.at(1)->geometry(), QRect(0, 16, 128, 24));
    QCOMPARE(ed->items.at(1)->entryType, int(CDataFile::ET_NUMBER));
    QVERIFY(ed->getSelected().isEmpty());

    // A stored title taller than 64 px shows 64 px tall and is stored so; a width below two cells
    // shows 16 px wide.
    // (Set while page 1's boxes are off the canvas, which would store their own sizes first.)
    ed->pageCombo->setCurrentIndex(1);
    // 1 | (10 << 8) packs 1 cell wide and 10 tall, 8 x 80 px. It shows as 16 x 64 because of the
    // smallest width and the 64 px title cap, and applyItems stores 2 | (8 << 8).
    ed->workFields[0].titleSize = 1 | (10 << 8);
    // Title/Align becomes the title box's alignment. Edit/Color goes into the editor box's style
    // text and clears its defaultColor, while the int editor box at index 3 keeps the default.
    ed->workFields[0].props.insert(QStringLiteral("Title/Align"), QStringLiteral("right"));
    ed->workFields[0].props.insert(QStringLiteral("Edit/Color"), QStringLiteral("#ff0000"));
    ed->pageCombo->setCurrentIndex(0);
    QCOMPARE(ed->items.at(0)->size(), QSize(16, 64));
    QCOMPARE(ed->items.at(0)->alignment, int(Qt::AlignRight));
    QVERIFY(ed->items.at(0)->styleSheet().contains(QStringLiteral("font-family:Arial")));
    QVERIFY(!ed->items.at(1)->defaultColor);
    QVERIFY(ed->items.at(1)->styleText.contains(QStringLiteral("color:#ff0000")));
    QVERIFY(ed->items.at(3)->defaultColor);
    ed->applyItems();
    QCOMPARE(ed->workFields.at(0).titleSize, 2 | (8 << 8));

    // The other page, through the combo.
    ed->pageCombo->setCurrentIndex(1);
    // shownPage counts from 0 while a field's page counts from 1: text, on page 2, shows at combo
    // index 1.
    QCOMPARE(ed->shownPage, 1);
    // Page 2 holds only text: its title box, then its editor box.
    QCOMPARE(ed->items.size(), 2);
    QCOMPARE(ed->items.at(1)->fieldId, QStringLiteral("text"));
}

void tst_EditorCanvas::hitTests()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    // Box 0: the title of "num" at (0, 0), 128 x 16.
    QVERIFY(ed->isOnItem(1, 1, 0));
    QVERIFY(!ed->isOnItem(0, 5, 0));   // left border
    QVERIFY(!ed->isOnItem(5, 0, 0));   // top border
    QVERIFY(!ed->isOnItem(128, 5, 0)); // past the right edge
    QVERIFY(!ed->isOnItem(5, 5, -1));
    QVERIFY(!ed->isOnItem(5, 5, ed->items.size()));
    // Without an index it gives the topmost box under the point, or -1 where there is none, as at
    // y = 700.
    QCOMPARE(ed->isOnItem(5, 5), 0);
    QCOMPARE(ed->isOnItem(5, 700), -1);

    // The topmost box wins: the "int" title put over the "num" title.
    const int intTitle = e.box(QStringLiteral("int"), true);
    ed->items.at(intTitle)->move(0, 0);
    QCOMPARE(ed->isOnItem(5, 5), intTitle);
    // With both boxes under the point, isOnItems gives whichever is listed last, so list order
    // decides, not stacking; an empty list gives -1.
    QCOMPARE(ed->isOnItems(5, 5, {0, intTitle}), intTitle);
    QCOMPARE(ed->isOnItems(5, 5, {intTitle, 0}), 0);
    QCOMPARE(ed->isOnItems(5, 5, {}), -1);
}

void tst_EditorCanvas::rectIntersects_data()
{
    // Rectangles are given as x, y, width, height. Sharing only an edge is no overlap, and a
    // rectangle with no width or a negative height meets nothing.
    QTest::addColumn<QRect>("a");
    QTest::addColumn<QRect>("b");
    QTest::addColumn<bool>("expected");
    QTest::newRow("overlapping") << QRect(0, 0, 10, 10) << QRect(5, 5, 10, 10) << true;
    QTest::newRow("touching at the right") << QRect(0, 0, 10, 10) << QRect(10, 0, 10, 10) << false;
    QTest::newRow("touching at the left") << QRect(10, 0, 10, 10) << QRect(0, 0, 10, 10) << false;
    QTest::newRow("touching below") << QRect(0, 0, 10, 10) << QRect(0, 10, 10, 10) << false;
    QTest::newRow("touching above") << QRect(0, 10, 10, 10) << QRect(0, 0, 10, 10) << false;
    QTest::newRow("one inside the other") << QRect(0, 0, 10, 10) << QRect(2, 2, 2, 2) << true;
    QTest::newRow("no width") << QRect(0, 0, 0, 10) << QRect(0, 0, 10, 10) << false;
    QTest::newRow("negative height") << QRect(0, 0, 10, 10) << QRect(0, 0, 10, -5) << false;
}

void tst_EditorCanvas::rectIntersects()
{
    QFETCH(QRect, a);
    QFETCH(QRect, b);
    QFETCH(bool, expected);
    QCOMPARE(CTmplEditor::rectIntersects(a.x(), a.y(), a.width(), a.height(), b.x(), b.y(), b.width(), b.height()),
             expected);
}

void tst_EditorCanvas::mouseSelection()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    const int num = e.box(QStringLiteral("num"));
    const int intBox = e.box(QStringLiteral("int"));
    const int intTitle = e.box(QStringLiteral("int"), true);

    // Plain: one box, and the list follows.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, e.inside(num));
    QCOMPARE(e.selectedIds(), QStringList{"num/e"});
    QCOMPARE(e.currentRowId(), QStringLiteral("num"));
    QVERIFY(ed->delFieldButton->isEnabled());

    // Control toggles, Shift adds.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::ControlModifier, e.inside(intBox));
    QCOMPARE(e.selectedIds(), (QStringList{"num/e", "int/e"}));
    QTest::mouseClick(ed, Qt::LeftButton, Qt::ControlModifier, e.inside(num));
    QCOMPARE(e.selectedIds(), QStringList{"int/e"});
    // Shift adds the int title, which getSelected lists before int's editor box. A second Shift
    // click leaves the selection as it was.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::ShiftModifier, e.inside(intTitle));
    QCOMPARE(e.selectedIds(), (QStringList{"int/t", "int/e"}));
    QTest::mouseClick(ed, Qt::LeftButton, Qt::ShiftModifier, e.inside(intTitle));
    QCOMPARE(e.selectedIds(), (QStringList{"int/t", "int/e"}));

    // A press on a selected box keeps the selection, for a drag of all of it.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, e.inside(intBox));
    QCOMPARE(e.selectedIds(), (QStringList{"int/t", "int/e"}));
    // A press elsewhere replaces it; on empty canvas it clears it and the list goes to row 0.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, e.inside(num));
    QCOMPARE(e.selectedIds(), QStringList{"num/e"});
    // (600, 500) on the canvas lies below every box of page 1, the lowest of which ends at y = 184
    // (editor row 20 plus 3 cells), so the press meets empty canvas.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, ed->canvas->pos() + QPoint(600, 500));
    QVERIFY(ed->getSelected().isEmpty());
    QCOMPARE(ed->fieldList->currentRow(), 0);
    QVERIFY(!ed->delFieldButton->isEnabled());
    QVERIFY(!ed->editFieldButton->isEnabled());

    // Outside the canvas nothing changes.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, e.inside(num));
    // (5, 5) is in editor coordinates, outside the canvas, so the selection stays and pressPoint
    // remains the null point.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(e.selectedIds(), QStringList{"num/e"});
    QCOMPARE(ed->pressPoint, QPoint());
}

void tst_EditorCanvas::rightClick()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    const int num = e.box(QStringLiteral("num"));
    const int date = e.box(QStringLiteral("date"));
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, e.inside(num));

    // On empty canvas: no menu.
    QTest::mouseClick(ed, Qt::RightButton, Qt::NoModifier, ed->canvas->pos() + QPoint(600, 500));
    QVERIFY(!ed->contextMenu->isVisible());
    QCOMPARE(e.selectedIds(), QStringList{"num/e"});

    // On a box: added to the selection, then the menu with the pages to move to.
    QTest::mouseClick(ed, Qt::RightButton, Qt::NoModifier, e.inside(date));
    QCOMPARE(e.selectedIds(), (QStringList{"num/e", "date/e"}));
    QVERIFY(ed->contextMenu->isVisible());
    // The menu shows without blocking, so the test hides it itself. movePageMenu holds one action
    // per page.
    ed->contextMenu->hide();
    QCOMPARE(ed->movePageMenu->actions().size(), 2);
    QCOMPARE(ed->movePageMenu->actions().at(1)->text(), QStringLiteral("More"));
}

void tst_EditorCanvas::pageNamesShowAsTyped_data()
{
    // Names with a lone, a doubled and an embedded ampersand, and with quotes; each must read back
    // exactly as typed.
    QTest::addColumn<QString>("typed");
    QTest::newRow("&") << "&";
    QTest::newRow("&&") << "&&";
    QTest::newRow("a&b") << "a&b";
    QTest::newRow("Third & \"p\"") << "Third & \"p\"";
}

void tst_EditorCanvas::pageNamesShowAsTyped()
{
    QFETCH(QString, typed);
    Editor e;
    CTmplEditor* ed = e.editor;
    // The name is changed in the working copy directly, so the menu is rebuilt by hand with
    // OnLoadPagesMenuList.
    ed->workPages[1].name = typed;
    ed->OnLoadPagesMenuList();
    // "Move to page" shows an entry as its text less the shortcut marks, as iconText() gives it.
    QCOMPARE(ed->movePageMenu->actions().at(1)->iconText(), typed);
}

void tst_EditorCanvas::listAndCanvasFollowEachOther()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    // A field on another page: the page changes and its editor box is selected.
    const int textRow = e.rowOf(QStringLiteral("text"));
    // Choosing text's row switches the combo to page 2 and selects its editor box. Delete-page
    // turns on because the shown page is not the first.
    ed->fieldList->setCurrentRow(textRow);
    QCOMPARE(ed->pageCombo->currentIndex(), 1);
    QCOMPARE(e.selectedIds(), QStringList{"text/e"});
    QCOMPARE(ed->fieldList->currentRow(), textRow);
    QVERIFY(ed->delPageButton->isEnabled());

    // Back to a field of page 1.
    ed->fieldList->setCurrentRow(1);
    // Row 1 is num, the first field listed, so the combo returns to page 1.
    QCOMPARE(ed->pageCombo->currentIndex(), 0);
    QCOMPARE(e.selectedIds(), QStringList{"num/e"});
    QVERIFY(ed->editFieldButton->isEnabled());

    // Row 0 stands for no field.
    ed->fieldList->setCurrentRow(0);
    QVERIFY(ed->getSelected().isEmpty());
    QVERIFY(!ed->delFieldButton->isEnabled());
    QVERIFY(!ed->editFieldButton->isEnabled());

    // A protected field cannot be deleted.
    ed->protectedIds = {QStringLiteral("num")};
    // protectedIds takes effect at the next row change: num stays editable but cannot be deleted.
    ed->fieldList->setCurrentRow(1);
    QVERIFY(!ed->delFieldButton->isEnabled());
    QVERIFY(ed->editFieldButton->isEnabled());
}

void tst_EditorCanvas::drops_data()
{
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QList<QPoint>>("expected");
    // "int" editor box: (160, 16), 128 x 24; "fixed" editor box: (480, 64).
    QTest::newRow("3 px: stays") << QStringList{"int"} << QPoint(3, -3) << QList<QPoint>{{160, 16}};
    QTest::newRow("4 px: one cell") << QStringList{"int"} << QPoint(4, 4) << QList<QPoint>{{168, 24}};
    // x stops at 528, where the 128 px wide box ends at 656.
    QTest::newRow("past the right edge") << QStringList{"int"} << QPoint(900, 0) << QList<QPoint>{{528, 16}};
    // y = -100 would put the box above the canvas, so y stops at 0.
    QTest::newRow("above the top") << QStringList{"int"} << QPoint(0, -100) << QList<QPoint>{{160, 0}};
    // 21 rounds to 24 and 13 to 16, so both boxes move by (24, 16). int goes from (160, 16) to
    // (184, 32). fixed, field 7 in the fixture layout, sits at column (7 % 4) * 20 = 60 cells =
    // 480 px and editor row 6 + 2 = 8 cells = 64 px, and goes to (504, 80).
    QTest::newRow("two boxes keep their distance")
        << QStringList{"int", "fixed"} << QPoint(21, 13) << QList<QPoint>{{184, 32}, {504, 80}};
}

void tst_EditorCanvas::drops()
{
    QFETCH(QStringList, dragged);
    QFETCH(QPoint, offset);
    QFETCH(QList<QPoint>, expected);
    Editor e;
    CTmplEditor* ed = e.editor;
    // dragItems takes box indices directly; moveDraggedItems then shifts each box by the offset.
    for (const QString& id : dragged)
        ed->dragItems << e.box(id);
    ed->moveDraggedItems(offset);
    for (int i = 0; i < dragged.size(); ++i)
        QCOMPARE(ed->items.at(e.box(dragged.at(i)))->pos(), expected.at(i));
    // Handles follow, and the working copy takes the place at the next apply.
    CTEPageItem* first = ed->items.at(e.box(dragged.first()));
    first->setSelected(true);
    // Handle 0 sits 4 px above and left of the box's new top-left.
    QCOMPARE(first->handles[0]->pos(), expected.first() - QPoint(4, 4));
    ed->applyItems();
    // applyItems writes the box's pixel position back into the working field as packed cells.
    QCOMPARE(e.work(dragged.first()).editorPos, CTmplEditor::packCells(expected.first().x(), expected.first().y()));
}

void tst_EditorCanvas::dropEventMovesTheDraggedBoxes()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    const int intBox = e.box(QStringLiteral("int"));
    ed->pressPoint = e.inside(intBox);
    ed->dragItems = {intBox};
    QMimeData data;
    // The format of the editor's own box drags; its payload is empty, and the boxes to move come
    // from dragItems.
    data.setData(QStringLiteral("int/x-tm-item"), QByteArray());

    QDragEnterEvent enter(ed->pressPoint, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ed, &enter);
    QVERIFY(enter.isAccepted());
    QMimeData other;
    other.setText(QStringLiteral("x"));
    QDragEnterEvent foreign(ed->pressPoint, Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ed, &foreign);
    QVERIFY(!foreign.isAccepted());

    // Dropped over the field list: the box moves by the pointer's offset, kept inside the canvas.
    const QPoint overList = ed->fieldList->geometry().center();
    // The field list lies far right of pressPoint, so the offset is large. The box is held inside
    // the canvas: x stops at 528 and y stays on an 8 px line.
    QDropEvent drop(overList, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ed, &drop);
    QVERIFY(drop.isAccepted());
    const QRect g = ed->items.at(intBox)->geometry();
    QCOMPARE(g.x(), 528);
    QVERIFY(g.bottom() < ed->canvas->height());
    QCOMPARE(g.y() % 8, 0);

    // Without a drag of this editor's own, nothing is taken.
    ed->dragItems.clear();
    // With dragItems empty, the same format is refused.
    QDragEnterEvent late(ed->pressPoint, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ed, &late);
    QVERIFY(!late.isAccepted());
}

void tst_EditorCanvas::buttonStates()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    // 14 listed fields (the icon is not listed) plus row 0; 99 listed fields still take one more.
    QCOMPARE(ed->fieldList->count(), 15);
    // 85 copies of num with new IDs make 99 listed fields, which is 100 rows with row 0, and
    // adding stays possible.
    for (int i = 0; i < 85; ++i) {
        CDataFile::sdtype field = ed->workFields.at(0);
        field.fieldID = QStringLiteral("extra%1").arg(i);
        ed->workFields.append(field);
    }
    ed->updateFields();
    ed->updateStates();
    QCOMPARE(ed->fieldList->count(), 100);
    QVERIFY(ed->addFieldButton->isEnabled());
    // One more, a plain copy of num down to its ID, makes 100 listed fields and turns adding off.
    ed->workFields.append(ed->workFields.at(0));
    ed->updateFields();
    ed->updateStates();
    QVERIFY(!ed->addFieldButton->isEnabled());

    // Pages: the first never goes; a single page cannot; ten are the most.
    QCOMPARE(ed->pageCombo->currentIndex(), 0);
    QVERIFY(!ed->delPageButton->isEnabled());
    ed->pageCombo->setCurrentIndex(1);
    QVERIFY(ed->delPageButton->isEnabled());
    QVERIFY(ed->addPageButton->isEnabled());
    // resize adds default pages up to ten. The combo and buttons reflect workPages only after
    // updatePagesList.
    ed->workPages.resize(10);
    ed->updatePagesList();
    QVERIFY(!ed->addPageButton->isEnabled());
    QVERIFY(ed->editPageButton->isEnabled());
    // At ten pages OnAddPage adds none.
    ed->OnAddPage();
    QCOMPARE(ed->workPages.size(), 10);
    ed->workPages.resize(1);
    ed->updatePagesList();
    QVERIFY(!ed->delPageButton->isEnabled());
    // With one page OnDelPage deletes nothing and asks nothing, as the empty asked list shows.
    ed->OnDelPage();
    QCOMPARE(ed->workPages.size(), 1);
    QVERIFY(e.asked.isEmpty());
}

void tst_EditorCanvas::pageDialog()
{
    Env env;
    CTEPageDlgWin win(env.file.get(), env.settings.get(), nullptr);
    CTEPageDlg* dlg = win.pageDlg;
    // The size is fixed: 250 x 235 is both the minimum and the maximum.
    QCOMPARE(win.size(), QSize(250, 235));
    QCOMPARE(win.minimumSize(), win.maximumSize());
    QCOMPARE(win.windowTitle(), QStringLiteral("Edit"));
    QCOMPARE(dlg->iconList->viewMode(), QListView::IconMode);
    QCOMPARE(dlg->iconList->iconSize(), QSize(64, 64));
    QCOMPARE(dlg->titleEdit->geometry(), QRect(10, 30, 230, 28));
    // result is -1 until a button is pressed; Ok sets 0 and Cancel sets -1 again.
    QCOMPARE(dlg->result, -1);
    // Nothing is checked: an empty title and no icon are an answer.
    dlg->okButton->click();
    QCOMPARE(dlg->result, 0);
    dlg->cancelButton->click();
    QCOMPARE(dlg->result, -1);
}

void tst_EditorCanvas::addAndEditPages()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    QString offered;
    e.onPage = [&](CTEPageDlg* dlg) {
        // Records what the dialog offered, then enters a name with two leading spaces, a run of
        // three spaces and 40 x's.
        offered = dlg->titleEdit->text() + QLatin1Char('|') + QString::number(dlg->iconList->count());
        dlg->titleEdit->setText(QStringLiteral("  Forty   ") + QString(40, 'x'));
        return true;
    };
    ed->OnAddPage();
    QCOMPARE(offered, QStringLiteral("Add On|0"));
    QCOMPARE(ed->workPages.size(), 3);
    // The name is simplified and cut to 32 characters: it becomes "Forty " (6 characters) followed
    // by 26 x's.
    QCOMPARE(ed->workPages.last().name, QStringLiteral("Forty ") + QString(26, 'x'));
    QVERIFY(ed->workPages.last().icon.isNull());
    // The new page is shown at once, with no boxes, and the move-to menu gains a third entry.
    QCOMPARE(ed->pageCombo->currentIndex(), 2);
    QVERIFY(ed->items.isEmpty());
    QCOMPARE(ed->movePageMenu->actions().size(), 3);

    // Editing offers the page's name and its icon as "Current"; cancelling changes nothing.
    e.onPage = [&](CTEPageDlg* dlg) {
        offered = dlg->titleEdit->text() + QLatin1Char('|') + dlg->iconList->item(0)->text();
        dlg->titleEdit->setText(QStringLiteral("Never"));
        return false;
    };
    ed->pageCombo->setCurrentIndex(1);
    ed->OnEditPage();
    QCOMPARE(offered, QStringLiteral("More|Current"));
    QCOMPARE(ed->workPages.at(1).name, QStringLiteral("More"));
    e.onPage = [](CTEPageDlg* dlg) {
        dlg->titleEdit->setText(QStringLiteral("Extra"));
        return true;
    };
    // Accepted, the name changes in workPages and in the combo, and page 2 stays shown with text's
    // two boxes.
    ed->OnEditPage();
    QCOMPARE(ed->workPages.at(1).name, QStringLiteral("Extra"));
    QCOMPARE(ed->pageCombo->currentIndex(), 1);
    QCOMPARE(ed->pageCombo->itemText(1), QStringLiteral("Extra"));
    QCOMPARE(ed->items.size(), 2);
}

void tst_EditorCanvas::deletingAPageTakesItsFields()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    Env& env = e.env;
    // Page 2 holds "title" (a value in one item), "text" (in all three) and a field added in this
    // run (in none); "loc" moves to a third page.
    for (int i = 1; i < 3; ++i)
        env.setValue(env->doc.items.at(i), env->indexByFieldID(QStringLiteral("title")), QString());
    // title moves to page 2. Items 1 and 2 were just emptied, so only item 0 holds a title value.
    ed->workFields[CDataFile::indexByFieldID(&ed->workFields, QStringLiteral("title"))].page = 2;
    // fresh exists only in workFields, so no item holds a value for it and the collection never
    // had it.
    CDataFile::sdtype fresh = e.work(QStringLiteral("num"));
    fresh.fieldID = QStringLiteral("fresh");
    fresh.title = QStringLiteral("Fresh");
    fresh.page = 2;
    ed->workFields.append(fresh);
    ed->workPages.append({QStringLiteral("Third"), QIcon()});
    // loc on page 3 checks renumbering: once page 2 goes, loc is on page 2.
    ed->workFields[CDataFile::indexByFieldID(&ed->workFields, QStringLiteral("loc"))].page = 3;
    ed->updatePagesList();
    ed->pageCombo->setCurrentIndex(1);
    // The saved bytes before any change, to show a declined apply leaves the collection untouched.
    const QByteArray before = env.saved();
    const QVector<CDataFile::sdtype> fields = ed->workFields;

    e.yes = false;
    ed->OnDelPage();
    QCOMPARE(ed->workPages.size(), 3);
    QCOMPARE(ed->workFields.size(), fields.size());
    // The question lists each field that goes with the page and how many of the three items hold a
    // value for it.
    QCOMPARE(e.asked, QStringList{"Are You sure?\r\nDo You want to delete selected item?\r\nMore\r\n"
                                  "Fields deleted with the page, with their values: "
                                  "Title of title (1 item holds a value), Title of text (3 items hold a value), "
                                  "Fresh (no item holds a value)"});

    e.asked.clear();
    e.yes = true;
    ed->OnDelPage();
    QCOMPARE(ed->workPages.size(), 2);
    QCOMPARE(ed->workPages.at(1).name, QStringLiteral("Third"));
    for (const char* id : {"title", "text", "fresh"})
        QCOMPARE(CDataFile::indexByFieldID(&ed->workFields, QString::fromLatin1(id)), -1);
    QCOMPARE(e.work(QStringLiteral("loc")).page, 2);
    QCOMPARE(ed->pageCombo->currentIndex(), 0);
    QCOMPARE(ed->shownPage, 0);
    // 16 working fields less the three deleted leave 13. The icon is not listed, so that is 12
    // rows plus row 0.
    QCOMPARE(ed->fieldList->count(), 13);

    // The apply question names the fields the collection loses; declined, nothing is applied.
    e.asked.clear();
    e.yes = false;
    ed->okButton->click();
    // fresh is not named: the collection never had it, so applying loses nothing of it.
    QCOMPARE(e.asked, QStringList{"Are You sure?\r\nDo You want to APPLY template changes?\r\n"
                                  "Fields removed with their values: "
                                  "Title of title (1 item holds a value), Title of text (3 items hold a value)"});
    // Declined: result stays -1, the window stays open and the saved collection is the same byte
    // for byte.
    QCOMPARE(ed->result, -1);
    QVERIFY(e.win->isVisible());
    QCOMPARE(env.saved(), before);
}

void tst_EditorCanvas::newFieldDefaultsAndPlace()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    QString offeredId;
    QList<int> offeredTypes;
    e.onField = [&](CTEFieldDlg* dlg) {
        offeredId = dlg->idEdit->text();
        offeredTypes = dlg->typeList;
        dlg->titleEdit->setText(QStringLiteral("Added"));
        // Ok is pressed only while the ID box is open, as it is for a new field.
        return dlg->idEdit->isEnabled();
    };
    ed->pageCombo->setCurrentIndex(1);
    ed->OnAddField();
    QCOMPARE(offeredId, QStringLiteral("custom"));
    QCOMPARE(offeredTypes, ed->typeList);
    const CDataFile::sdtype& added = ed->workFields.last();
    QCOMPARE(added.title, QStringLiteral("Added"));
    QCOMPARE(added.type, int(CDataFile::ET_STRING));
    QCOMPARE(added.fieldID, QStringLiteral("custom"));
    QVERIFY(added.reservedText1.isEmpty());
    QVERIFY(added.values.isEmpty());
    QCOMPARE(added.gridPos, 0);
    QCOMPARE(added.fieldClass, 1);
    QCOMPARE(added.page, 2);
    // Packed sizes: 528 = 16 | (2 << 8), 16 cells by 2; 784 = 16 | (3 << 8), 16 cells by 3.
    QCOMPARE(added.titleSize, 528);
    QCOMPARE(added.editorSize, 784);
    QCOMPARE(added.gridWidth, 80);
    QCOMPARE(added.gridColumn, 1);
    QCOMPARE(added.fieldCode, 100);
    QCOMPARE(added.cardGroup, 1000000);
    // Page 2 holds only "text", six rows down: the top-left area is free.
    QCOMPARE(added.titlePos, 0);
    // The editor box sits two rows below its title, the title's height in cells.
    QCOMPARE(added.editorPos, 2 << 8);
    QCOMPARE(e.selectedIds(), (QStringList{"custom/t", "custom/e"}));
    QCOMPARE(e.currentRowId(), QStringLiteral("custom"));

    // Cancelled: nothing added, and still the last two boxes are selected.
    e.onField = [](CTEFieldDlg*) { return false; };
    ed->OnAddField();
    // Still 16: the 15 fixture fields and custom.
    QCOMPARE(ed->workFields.size(), 16);
    QCOMPARE(e.selectedIds(), (QStringList{"custom/t", "custom/e"}));

    // A second one gets a free ID.
    e.onField = [&](CTEFieldDlg* dlg) {
        offeredId = dlg->idEdit->text();
        dlg->titleEdit->setText(QStringLiteral("Again"));
        return true;
    };
    ed->OnAddField();
    QCOMPARE(offeredId, QStringLiteral("custom2"));
    QCOMPARE(ed->workFields.last().fieldID, QStringLiteral("custom2"));
}

void tst_EditorCanvas::freeSpotForANewField_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("titlePos");
    QTest::addColumn<int>("editorPos");
    // Page 1 is filled from the top in rows of 6 cells and columns of 20; the "text" place at
    // column 0, row 6 is free (that field is on page 2).
    QTest::newRow("page filled from the top") << 0 << (0 | (5 << 8)) << (0 | (7 << 8));
    QTest::newRow("empty page") << 2 << 0 << (2 << 8);
}

void tst_EditorCanvas::freeSpotForANewField()
{
    QFETCH(int, page);
    QFETCH(int, titlePos);
    QFETCH(int, editorPos);
    Editor e;
    CTmplEditor* ed = e.editor;
    ed->workPages.append({QStringLiteral("Empty"), QIcon()});
    ed->updatePagesList();
    ed->pageCombo->setCurrentIndex(page);
    e.onField = [](CTEFieldDlg* dlg) {
        dlg->titleEdit->setText(QStringLiteral("New"));
        return true;
    };
    ed->OnAddField();
    QCOMPARE(ed->workFields.last().titlePos, titlePos);
    QCOMPARE(ed->workFields.last().editorPos, editorPos);
    // A field's page counts from 1 and the combo from 0.
    QCOMPARE(ed->workFields.last().page, page + 1);
}

void tst_EditorCanvas::copyLandsOnItsPageAtASpotFreeOnTheFirst()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    ed->workPages.append({QStringLiteral("Third"), QIcon()});
    // loc moves to a new third page; that page is then shown and loc's row made current.
    CDataFile::sdtype& loc = ed->workFields[CDataFile::indexByFieldID(&ed->workFields, QStringLiteral("loc"))];
    loc.page = 3;
    loc.values = {QStringLiteral("kept")};
    ed->updatePagesList();
    ed->pageCombo->setCurrentIndex(2);
    ed->fieldList->setCurrentRow(e.rowOf(QStringLiteral("loc")));
    QCOMPARE(e.currentRowId(), QStringLiteral("loc"));

    QString offeredId;
    e.onField = [&](CTEFieldDlg* dlg) {
        offeredId = dlg->idEdit->text();
        return true;
    };
    ed->OnCopyField();
    QCOMPARE(offeredId, QStringLiteral("loc2"));
    const CDataFile::sdtype& copy = ed->workFields.last();
    QCOMPARE(copy.fieldID, QStringLiteral("loc2"));
    // The copy keeps loc's page 3, type and sizes. Its place, title at row 5 and editor at row 7
    // of column 0, is the free spot on page 1, the same as freeSpotForANewField's page-1 case. The
    // combo ends on page 1.
    QCOMPARE(copy.page, 3);
    QCOMPARE(copy.type, int(CDataFile::ET_LOCATION));
    QCOMPARE(copy.titlePos, 0 | (5 << 8));
    QCOMPARE(copy.editorPos, 0 | (7 << 8));
    QCOMPARE(copy.titleSize, loc.titleSize);
    QCOMPARE(ed->pageCombo->currentIndex(), 0);

    // Image lists are offered their own type, once.
    QList<int> offeredTypes;
    e.onField = [&](CTEFieldDlg* dlg) {
        offeredTypes = dlg->typeList;
        return false;
    };
    ed->fieldList->setCurrentRow(e.rowOf(QStringLiteral("images")));
    QCOMPARE(e.currentRowId(), QStringLiteral("images"));
    ed->OnCopyField();
    QCOMPARE(offeredTypes.count(int(CDataFile::ET_IMAGELIST)), 1);
    // Its last entry is ET_AUTHORS, as when authors is edited.
    QCOMPARE(offeredTypes.last(), int(CDataFile::ET_AUTHORS));

    // Row 0 copies nothing.
    const int dialogs = e.fieldDialogs;
    ed->fieldList->setCurrentRow(0);
    ed->OnCopyField();
    QCOMPARE(e.fieldDialogs, dialogs);
}

void tst_EditorCanvas::editChangesTheWorkingField()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    ed->fieldList->setCurrentRow(e.rowOf(QStringLiteral("authors")));
    QList<int> offeredTypes;
    bool idOpen = true;
    e.onField = [&](CTEFieldDlg* dlg) {
        offeredTypes = dlg->typeList;
        idOpen = dlg->idEdit->isEnabled();
        dlg->titleEdit->setText(QStringLiteral("Writers"));
        return true;
    };
    // With a null list item it edits the current row's field, authors.
    ed->OnFieldDoubleClicked(nullptr);
    QCOMPARE(e.fieldDialogs, 1);
    QCOMPARE(e.work(QStringLiteral("authors")).title, QStringLiteral("Writers"));
    // The ID box is closed when an existing field is edited.
    QVERIFY(!idOpen);
    QCOMPARE(offeredTypes.last(), int(CDataFile::ET_AUTHORS));
    // Afterwards no box is selected, although choosing the row had selected authors' editor box.
    QVERIFY(ed->getSelected().isEmpty());

    // A double click on the canvas edits only with a box selected.
    const int num = e.box(QStringLiteral("num"));
    QTest::mouseDClick(ed, Qt::LeftButton, Qt::NoModifier, ed->canvas->pos() + QPoint(600, 500));
    QCOMPARE(e.fieldDialogs, 1);
    e.onField = [](CTEFieldDlg*) { return false; };
    // The click selects num first, so the double click that follows edits it; the dialog is
    // cancelled and the title is unchanged.
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, e.inside(num));
    QTest::mouseDClick(ed, Qt::LeftButton, Qt::NoModifier, e.inside(num));
    QCOMPARE(e.fieldDialogs, 2);
    QCOMPARE(e.work(QStringLiteral("num")).title, QStringLiteral("Title of num"));
}

void tst_EditorCanvas::oneQuestionDeletesSeveralFields()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    // num's and date's editor boxes plus num's title box are selected: three boxes over two
    // fields.
    e.select({QStringLiteral("num"), QStringLiteral("date")});
    ed->items.at(e.box(QStringLiteral("num"), true))->setSelected(true);
    e.yes = false;
    ed->OnDelField();
    // Declined: all 15 fields remain.
    QCOMPARE(ed->workFields.size(), 15);

    e.yes = true;
    // date is protected before the second try, so only num goes.
    ed->protectedIds = {QStringLiteral("date")};
    ed->OnDelField();
    QCOMPARE(e.asked.size(), 2);
    // The question names the fields that would go, and what their items hold, and the formula
    // that reads one of them; a protected field stays and is not named.
    const QString formula = QStringLiteral("\r\nFormula fields that use a deleted field: "
                                           "Title of formula (computed for 3 items)");
    // The formula field reads num (f_num*2), so both questions name it with its three computed
    // items.
    QCOMPARE(e.asked.first(), QStringLiteral("Are You sure?\r\nDo You want to delete selected items?\r\n"
                                             "Fields deleted with their values: Title of num (3 items hold a value), "
                                             "Title of date (3 items hold a value)")
                                  + formula);
    QCOMPARE(e.asked.last(), QStringLiteral("Are You sure?\r\nDo You want to delete selected items?\r\n"
                                            "Fields deleted with their values: Title of num (3 items hold a value)")
                                 + formula);
    // 15 fields less num leave 14; num's boxes are gone from the canvas and nothing is left
    // selected.
    QCOMPARE(ed->workFields.size(), 14);
    QCOMPARE(CDataFile::indexByFieldID(&ed->workFields, QStringLiteral("num")), -1);
    QVERIFY(CDataFile::indexByFieldID(&ed->workFields, QStringLiteral("date")) >= 0);
    QCOMPARE(e.box(QStringLiteral("num")), -1);
    QVERIFY(ed->getSelected().isEmpty());
}

void tst_EditorCanvas::moveToPageLeavesFixedFields()
{
    Editor e;
    CTmplEditor* ed = e.editor;
    // select picks the editor boxes of title, images and num; page action 1 moves them to page 2.
    e.select({QStringLiteral("title"), QStringLiteral("images"), QStringLiteral("num")});
    ed->pageActions.at(1)->trigger();
    QCOMPARE(e.work(QStringLiteral("num")).page, 2);
    QCOMPARE(e.work(QStringLiteral("title")).page, 1);
    QCOMPARE(e.work(QStringLiteral("images")).page, 1);
    // The combo follows the moved field to page 2, where both of num's boxes are selected, and the
    // triggered action is not left checked.
    QCOMPARE(ed->pageCombo->currentIndex(), 1);
    QCOMPARE(e.selectedIds(), QStringList{"num/t"} + QStringList{"num/e"});
    QVERIFY(!ed->pageActions.at(1)->isChecked());

    // The page already shown: nothing moves, the boxes stay selected.
    ed->pageActions.at(1)->trigger();
    // Triggering the action for the page already shown moves nothing.
    QCOMPARE(e.work(QStringLiteral("num")).page, 2);
    QCOMPARE(e.selectedIds(), QStringList{"num/t"} + QStringList{"num/e"});
}

QTEST_MAIN(tst_EditorCanvas)
#include "tst_editorcanvas.moc"
