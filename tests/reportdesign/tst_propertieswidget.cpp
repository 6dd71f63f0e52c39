/*
 * Tests the two-column property grid. Each test builds a CPropertiesWidget over fresh settings and
 * fills it with CPWItem rows through setList. It then works a row's editor (drop-down, "..."
 * button or table cell) and checks two things: the value written back into the row, and how many
 * times dataChanged fired. Colour and font rows open their dialogs through CModalSeam, and the
 * tests replace that exec hook to press buttons inside the dialog. init and cleanup give every
 * test new folders and settings, so a language file written by one test does not reach the next.
 * Rows removed from the grid are deleted through deferred deletion, so tests flush DeferredDelete
 * events before they check that a row is gone.
 */
#include "appsettings.h"
#include "ccolordialog.h"
#include "languagefile.h"
#include "modalseam.h"
#include "propertieswidget.h"
#include "testfolders.h"
#include "textdlg.h"
#include "translate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Returns the horizontal header text of each column in order; every column is assumed to have a
// header item, because the item is used without a null check.
QStringList headers(QTableWidget* table)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->horizontalHeaderItem(column)->text();
    return texts;
}

// Returns the text of every combo entry in order, to compare with an expected choice list.
QStringList entries(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Builds a choice-style row labelled "Field" with its choice list, its selected index and its free
// text. The caller passes the row on to setList, which keeps it and later deletes it.
CPWItem* choiceRow(int kind, const QStringList& choices, int index, const QString& text = QString())
{
    auto* row = new CPWItem(QStringLiteral("Field"), kind);
    row->choices = choices;
    row->index = index;
    row->text = text;
    return row;
}

} // namespace

// Each slot with a _data companion runs once per row that the companion adds, and QFETCH reads
// that row's columns.
class tst_PropertiesWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyGridShowsOnlyTranslatedHeaders();
    void buildingShowsEachKindAndReportsNothing();
    void alignmentShowsAndStoresFlags_data();
    void alignmentShowsAndStoresFlags();
    void choiceOutsideTheListShowsFirstAndKeepsIndex_data();
    void choiceOutsideTheListShowsFirstAndKeepsIndex();
    void editableChoiceChangesOnlyItsText();
    void typingIntoACellRefreshesEveryTextRowOnce();
    void dialogRowsTakeOnlyConfirmedValues_data();
    void dialogRowsTakeOnlyConfirmedValues();
    void fontDialogSampleAndOwner_data();
    void fontDialogSampleAndOwner();
    void rowOutsideTheListChangesNothingButReports();
    void rebuildingFromInsideARowSignalIsSafe();
    void layoutFollowsTheWidth();

private:
    // Created anew by init for every test. cleanup releases them in reverse order: settings first,
    // then folders.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
};

void tst_PropertiesWidget::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
}

void tst_PropertiesWidget::cleanup()
{
    // Hooks are reset first because the exec lambdas capture a finished test's locals by
    // reference. Left installed, they would run against dead stack variables on the next dialog.
    CModalSeam::resetHooks();
    settings.reset();
    folders.reset();
}

void tst_PropertiesWidget::emptyGridShowsOnlyTranslatedHeaders()
{
    // Each language line maps a source text to its translation with "##". After setLang, the
    // headers "Property" and "Value" are expected in their translated form.
    const QString lang = folders->path(QStringLiteral("lang.txt"));
    QVERIFY(ZRTest::writeLanguageFile(lang, {QStringLiteral("Property##Eigenschaft"), QStringLiteral("Value##Wert")}));
    settings->translator->setLang(lang);

    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    QCOMPARE(grid.table->rowCount(), 0);
    QCOMPARE(headers(grid.table), (QStringList{QStringLiteral("Eigenschaft"), QStringLiteral("Wert")}));
    QVERIFY(grid.table->verticalHeader()->isHidden());
    // The vertical bar always shows and the horizontal one never does, so a column layout based on
    // the width is never pushed sideways.
    QCOMPARE(grid.table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(grid.table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid.table->selectionMode(), QAbstractItemView::SingleSelection);

    // Emptying a filled grid comes back to the same two headers.
    grid.setList({new CPWItem(QStringLiteral("Name"), QStringLiteral("x"))});
    // clear must remove the rows and the row list but put back the same translated headers that an
    // empty grid shows.
    grid.clear();
    QCOMPARE(grid.table->rowCount(), 0);
    QVERIFY(grid.rows().isEmpty());
    QCOMPARE(headers(grid.table), (QStringList{QStringLiteral("Eigenschaft"), QStringLiteral("Wert")}));
}

void tst_PropertiesWidget::buildingShowsEachKindAndReportsNothing()
{
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    // The spy is attached before setList, so any emission while rows are being built would be
    // counted; building must emit none.
    QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
    auto* text = new CPWItem(QStringLiteral("Name"), QStringLiteral("Front"));
    auto* color = new CPWItem(QStringLiteral("Colour"), Qt::red);
    auto* font = new CPWItem(QStringLiteral("Font"), QFont(QStringLiteral("Liberation Serif"), 12));
    auto* align = new CPWItem(QStringLiteral("Alignment"), CPWItem::KindAlignment);
    align->alignment = Qt::AlignHCenter;
    auto* choice = choiceRow(CPWItem::KindChoice, {QStringLiteral("a"), QStringLiteral("b")}, 1);
    auto* other = new CPWItem(QStringLiteral("Other"), 4);
    other->text = QStringLiteral("unchanged");
    grid.setList({text, color, font, align, choice, other});

    QCOMPARE(changed.count(), 0);
    QTableWidget* table = grid.table;
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(color->kind, int(CPWItem::KindColor));
    for (int row = 0; row < 6; ++row) {
        // Every row is 22 pixels high. Its label cell can be selected but never edited.
        QCOMPARE(table->rowHeight(row), 22);
        QCOMPARE(table->item(row, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Front"));
    QVERIFY(table->item(0, 1)->flags() & Qt::ItemIsEditable);
    // Colour and font rows put their own "..." button into the value cell instead of a table item.
    QCOMPARE(table->cellWidget(1, 1), color->button);
    QCOMPARE(color->button->text(), QStringLiteral("..."));
    QCOMPARE(table->cellWidget(2, 1), font->button);
    // The alignment drop-down always has three entries: Left, Center, Right. A stored
    // Qt::AlignHCenter shows as index 1.
    QCOMPARE(entries(align->combo), (QStringList{QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")}));
    QCOMPARE(align->combo->currentIndex(), 1);
    QCOMPARE(choice->combo->currentIndex(), 1);
    QVERIFY(!choice->combo->isEditable());
    // An unknown kind shows its label and nothing to edit.
    QCOMPARE(table->item(5, 0)->text(), QStringLiteral("Other"));
    QVERIFY(!table->item(5, 1));
    QVERIFY(!table->cellWidget(5, 1));
    QVERIFY(!other->button && !other->combo);

    // Refilling with a new list reports nothing either and releases the old rows.
    QPointer<CPWItem> old(text);
    grid.setList({new CPWItem(QStringLiteral("Name"), QStringLiteral("Back"))});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QCOMPARE(changed.count(), 0);
}

void tst_PropertiesWidget::alignmentShowsAndStoresFlags_data()
{
    // stored is a Qt::Alignment value (1 AlignLeft, 2 AlignRight, 4 AlignHCenter), and shown and
    // picked are drop-down indexes. Picking index 1 (Center) stores 4, and picking index 0 stores
    // 1.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("expected");
    QTest::newRow("none shows Left, Right stores 2") << 0 << 0 << 2 << 2;
    QTest::newRow("left shows Left, Center stores 4") << 1 << 0 << 1 << 4;
    // 0x20 matches none of the three horizontal flags, so it falls back to index 0, just like 0.
    QTest::newRow("unknown flag shows Left") << 0x20 << 0 << 2 << 2;
    QTest::newRow("centred shows Center, Left stores 1") << 4 << 1 << 0 << 1;
    QTest::newRow("right shows Right, Left stores 1") << 2 << 2 << 0 << 1;
}

void tst_PropertiesWidget::alignmentShowsAndStoresFlags()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, picked);
    QFETCH(int, expected);
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    auto* row = new CPWItem(QStringLiteral("Alignment"), CPWItem::KindAlignment);
    row->alignment = stored;
    grid.setList({row});
    QCOMPARE(row->combo->currentIndex(), shown);
    // The spy starts after setList, so it counts only the one pick below.
    QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
    row->combo->setCurrentIndex(picked);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(row->alignment, expected);
}

void tst_PropertiesWidget::choiceOutsideTheListShowsFirstAndKeepsIndex_data()
{
    QTest::addColumn<int>("index");
    // Both values lie outside the three choices. The drop-down falls back to entry 0, but the
    // row's index keeps the value it was given until the user picks.
    QTest::newRow("negative") << -1;
    QTest::newRow("equal to the count") << 3;
}

void tst_PropertiesWidget::choiceOutsideTheListShowsFirstAndKeepsIndex()
{
    QFETCH(int, index);
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    CPWItem* row = choiceRow(CPWItem::KindChoice, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, index);
    grid.setList({row});
    QCOMPARE(row->combo->currentIndex(), 0);
    QCOMPARE(row->index, index);

    QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
    // A pick replaces the kept out-of-range index and reports once.
    row->combo->setCurrentIndex(2);
    QCOMPARE(row->index, 2);
    QCOMPARE(changed.count(), 1);
}

void tst_PropertiesWidget::editableChoiceChangesOnlyItsText()
{
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    // An editable choice shows the row's free text ("typed") rather than the entry at its index.
    CPWItem* row = choiceRow(CPWItem::KindEditableChoice, {QStringLiteral("Title"), QStringLiteral("Year")}, 1,
                             QStringLiteral("typed"));
    grid.setList({row});
    QVERIFY(row->combo->isEditable());
    QCOMPARE(row->combo->currentText(), QStringLiteral("typed"));

    QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
    // Picking "Title" copies that entry's text into row->text. The index stays 1, because for this
    // kind only the text is stored.
    row->combo->setCurrentIndex(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(row->text, QStringLiteral("Title"));
    QCOMPARE(row->index, 1);
}

void tst_PropertiesWidget::typingIntoACellRefreshesEveryTextRowOnce()
{
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    // The grid is shown and exposed because editItem needs a visible view to open a focused line
    // editor.
    grid.resize(300, 200);
    auto* first = new CPWItem(QStringLiteral("Name"), QStringLiteral("one"));
    auto* second = new CPWItem(QStringLiteral("Caption"), QStringLiteral("two"));
    grid.setList({first, second});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // A value the owner overwrote in the row is taken back from its cell on the next edit.
    first->text = QStringLiteral("stale");

    QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
    QTableWidgetItem* cell = grid.table->item(1, 1);
    grid.table->setCurrentItem(cell);
    grid.table->editItem(cell);
    // The item delegate's editor is the focus widget once editItem returns.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("typed"));
    // Keystrokes only change the editor, so nothing is reported while typing.
    QCOMPARE(changed.count(), 0);
    // The view commits the editor's text once control is back in the event loop.
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_COMPARE keeps the event loop running until the commit arrives. qWait(0) then runs the
    // remaining events, showing that the commit reports only once.
    QTRY_COMPARE(changed.count(), 1);
    QTest::qWait(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(second->text, QStringLiteral("typed"));
    QCOMPARE(first->text, QStringLiteral("one"));
}

void tst_PropertiesWidget::dialogRowsTakeOnlyConfirmedValues_data()
{
    QTest::addColumn<bool>("fontRow");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("colour, Ok") << false << true;
    QTest::newRow("colour, Cancel") << false << false;
    QTest::newRow("font, Ok") << true << true;
    QTest::newRow("font, Cancel") << true << false;
}

void tst_PropertiesWidget::dialogRowsTakeOnlyConfirmedValues()
{
    QFETCH(bool, fontRow);
    QFETCH(bool, confirm);
    const QColor oldColor(10, 20, 30);
    const QColor newColor(200, 100, 50);
    const QFont oldFont(QStringLiteral("Liberation Sans"), 10);
    // shown counts the dialogs opened. presetColor captures the colour the dialog's red, green and
    // blue boxes start with, which must be the row's old colour.
    int shown = 0;
    QColor presetColor;
    // This replaces the modal run of every dialog the grid opens. A colour dialog that is not
    // application-modal returns -1 without pressing any button, so the Ok case would then fail the
    // colour check.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        ++shown;
        if (auto* colors = qobject_cast<CColorDialog*>(dialog)) {
            presetColor = QColor(colors->redBox->value(), colors->greenBox->value(), colors->blueBox->value());
            if (dialog->windowModality() != Qt::ApplicationModal)
                return -1;
            colors->slotSetColor(newColor);
            (confirm ? colors->okButton : colors->cancelButton)->click();
        } else if (auto* text = qobject_cast<CTextDlgWin*>(dialog)) {
            // The font dialog's size field is set to 21, so a confirmed dialog gives the row a
            // 21-point font and a cancelled one keeps 10.
            text->textDlg->sizeBox->setEditText(QStringLiteral("21"));
            (confirm ? text->textDlg->okButton : text->textDlg->cancelButton)->click();
        }
        return 0;
    };

    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    CPWItem* row = fontRow ? new CPWItem(QStringLiteral("Font"), oldFont) : new CPWItem(QStringLiteral("Colour"), oldColor);
    grid.setList({row});
    QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
    // The button's click runs the hook synchronously, so the counts below are final.
    row->button->click();

    QCOMPARE(shown, 1);
    // Ok and Cancel both report exactly once.
    QCOMPARE(changed.count(), 1);
    if (fontRow) {
        QCOMPARE(row->font.pointSize(), confirm ? 21 : 10);
    } else {
        QCOMPARE(presetColor, oldColor);
        QCOMPARE(row->color.rgb(), (confirm ? newColor : oldColor).rgb());
    }
}

void tst_PropertiesWidget::fontDialogSampleAndOwner_data()
{
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("expected");
    // The font dialog's sample takes the font row's own text when the first row has text. When the
    // first row's text is empty, it takes the translation of "Text", which the language file below
    // makes "Probe".
    QTest::newRow("first row has text: the font row's own") << QStringLiteral("Heading") << QStringLiteral("own sample");
    QTest::newRow("first row empty: Text") << QString() << QStringLiteral("Probe");
}

void tst_PropertiesWidget::fontDialogSampleAndOwner()
{
    QFETCH(QString, firstText);
    QFETCH(QString, expected);
    const QString lang = folders->path(QStringLiteral("lang.txt"));
    QVERIFY(ZRTest::writeLanguageFile(lang, {QStringLiteral("Text##Probe")}));
    settings->translator->setLang(lang);

    QString sample;
    QWidget* owner = nullptr;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* text = qobject_cast<CTextDlgWin*>(dialog)) {
            sample = text->textDlg->sample->toPlainText();
            // Records the dialog's parent so the test can check which widget owns the dialog.
            owner = dialog->parentWidget();
        }
        return 0;
    };
    // The designer nests the grid three levels below itself.
    QWidget designer;
    auto* splitter = new QWidget(&designer);
    auto* pane = new QWidget(splitter);
    // The grid is a child of pane. The dialog is expected to belong to designer, three parents up,
    // not to the grid or its pane.
    auto* grid = new CPropertiesWidget(nullptr, settings.get(), pane);
    auto* font = new CPWItem(QStringLiteral("Font"), QFont());
    font->text = QStringLiteral("own sample");
    grid->setList({new CPWItem(QStringLiteral("Name"), firstText), font});
    font->button->click();
    QCOMPARE(sample, expected);
    QCOMPARE(owner, &designer);
}

void tst_PropertiesWidget::rowOutsideTheListChangesNothingButReports()
{
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    auto* shown = new CPWItem(QStringLiteral("Name"), QStringLiteral("kept"));
    grid.setList({shown});
    int dialogs = 0;
    // The comma operator counts the call and returns 0.
    CModalSeam::hooks().exec = [&](QDialog*) { return ++dialogs, 0; };
    // This row lives on the stack and was never given to setList. OnItemsActions must open no
    // dialog for it and leave its colour alone, yet dataChanged still fires once.
    CPWItem stranger(QStringLiteral("Colour"), QColor(1, 2, 3));
    QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
    grid.OnItemsActions(&stranger);
    QCOMPARE(dialogs, 0);
    QCOMPARE(stranger.color, QColor(1, 2, 3));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(shown->text, QStringLiteral("kept"));
}

void tst_PropertiesWidget::rebuildingFromInsideARowSignalIsSafe()
{
    // The designer answers a "Field" choice by building a new list at once, while the drop-down
    // that made the choice is still inside its own signal.
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    // Two rows, so that the rebuild from inside the signal visibly changes the row count from 2 to
    // 1.
    CPWItem* field = choiceRow(CPWItem::KindChoice, {QStringLiteral("Title"), QStringLiteral("Year")}, 0);
    grid.setList({field, new CPWItem(QStringLiteral("Name"), QStringLiteral("x"))});
    QPointer<QComboBox> oldCombo(field->combo);
    QPointer<CPWItem> oldRow(field);
    int rebuilt = 0;
    connect(&grid, &CPropertiesWidget::dataChanged, &grid, [&] {
        ++rebuilt;
        // At this point rows() still holds the old row, whose index the pick has already set to 1.
        const int chosen = grid.rows().first()->index;
        grid.setList({choiceRow(CPWItem::KindChoice, {QStringLiteral("Title"), QStringLiteral("Year")}, chosen)});
    });
    oldCombo->setCurrentIndex(1);

    QCOMPARE(rebuilt, 1);
    QCOMPARE(grid.table->rowCount(), 1);
    QCOMPARE(grid.rows().first()->combo->currentIndex(), 1);
    QVERIFY(!oldCombo.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(oldCombo.isNull());
    QVERIFY(oldRow.isNull());
    // The new row's drop-down reports as usual.
    grid.rows().first()->combo->setCurrentIndex(0);
    QCOMPARE(rebuilt, 2);
}

void tst_PropertiesWidget::layoutFollowsTheWidth()
{
    CPropertiesWidget grid(nullptr, settings.get(), nullptr);
    grid.resize(301, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The table sits 3 pixels from the left and 2 from the top, right and bottom: 3 + 296 + 2 =
    // 301 and 2 + 396 + 2 = 400.
    QCOMPARE(grid.table->geometry(), QRect(3, 2, 296, 396));
    QCOMPARE(grid.table->columnWidth(0), 115); // 0.4 * 301 - 5 = 115.4
    QCOMPARE(grid.table->columnWidth(1), 165); // 0.6 * 301 - 15 = 165.6
}

QTEST_MAIN(tst_PropertiesWidget)
#include "tst_propertieswidget.moc"
