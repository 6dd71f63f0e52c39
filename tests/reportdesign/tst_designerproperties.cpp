/*
 * Tests of the report designer's property grid. The Grid fixture builds one element on the page,
 * selects its frame the way a canvas click does, and reads back the grid's rows: label, choices,
 * stored index and shown combo index. The tests then drive combos and cells to check that each
 * edit lands in the item its rows were made for. They also check that the grid empties for zero or
 * several frames and on a change of page, block or new page, and how block orders and barcode
 * field entries map to stored values. Selection has to go through select(), because only the
 * canvas's selectionChanged signal makes the grid rebuild its rows.
 */
#include "propertieswidget.h"

#include "designerfixture.h"
#include "iconlist.h"
#include "reportpepages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

namespace {

// The fixture's collection offers "Field" choices Title, Rating, Price to labels and Title, Price
// to barcodes.
struct Grid : DesignerFixture {
    // The grid under test, taken from the designer the fixture owns.
    CPropertiesWidget* grid() const { return d()->propertiesGrid; }
    // The grid's current row descriptions, in the same order as the table's rows.
    const QVector<CPWItem*>& rows() const { return grid()->rows(); }
    // Row labels in display order, compared whole against the expected lists in rows_data.
    QStringList labels() const
    {
        QStringList list;
        for (const CPWItem* row : rows())
            list << row->label;
        return list;
    }
    // Selects only these frames, as a click on the canvas does.
    void select(const QList<CREPageItem*>& frames)
    {
        // Clearing first keeps frames selected by an earlier call out of the new selection.
        page()->unselectAll();
        for (CREPageItem* frame : frames)
            frame->selected = true;
        // Setting selected alone tells nobody; this signal is what makes the grid rebuild.
        emit canvas()->selectionChanged();
    }
    // Builds one element by name. A picture and a block reference are made directly on the canvas.
    // Every other name drops an element at (100, 100) and takes the child of the first dropped
    // frame, then adjusts its text, type or field so that names sharing an id still differ.
    CREPageItem* make(const QString& what)
    {
        if (what == QLatin1String("picture")) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::red);
            return canvas()->addImageItem(image, QPoint(100, 100));
        }
        if (what == QLatin1String("block reference")) {
            CREPage* block = canvas()->addBlock(QSizeF(300, 100), QStringLiteral("Row"));
            return canvas()->addBlockItem(block, QPoint(100, 100));
        }
        // The numbers are the ids handed to drop. Several names share id 2 and are told apart only
        // by the adjustments below. An unknown name reads as 0, since QMap::value returns a
        // default-constructed int.
        static const QMap<QString, int> elements = {
            {QStringLiteral("own text"), 2000},   {QStringLiteral("title value"), 2},
            {QStringLiteral("price value"), 6},   {QStringLiteral("date label"), 1001},
            {QStringLiteral("record image"), 3},  {QStringLiteral("image strip"), 2},
            {QStringLiteral("barcode"), 2002},    {QStringLiteral("date value"), 2},
            {QStringLiteral("missing field"), 2}, {QStringLiteral("shape"), 2},
        };
        // drop returns the created frames. The element itself is the frame's child, and its parent
        // is what select() takes.
        CREPageItem* item = drop(elements.value(what), QPointF(100, 100)).first()->child;
        if (what == QLatin1String("own text"))
            item->text = QStringLiteral("Hello");
        else if (what == QLatin1String("image strip"))
            item->type = CREPageItem::KIND_STRIP;
        else if (what == QLatin1String("barcode"))
            item->fieldId = QStringLiteral("PRICE");
        else if (what == QLatin1String("date value"))
            item->fieldId = QStringLiteral("#date");
        else if (what == QLatin1String("missing field"))
            item->fieldId = QStringLiteral("GONE");
        else if (what == QLatin1String("shape"))
            item->type = CREPageItem::KIND_SHAPE;
        return item;
    }
    // Adds one record to the collection's document with the given title in values[1].
    // barcodeOwnText reads it back as record 0.
    void addRecord(const QString& title)
    {
        auto* record = new CDataFile::slinedata;
        collection->construcDataLine(record);
        *static_cast<QString*>(record->values[1]) = title;
        collection->doc.items.append(record);
    }
};

// Inclusive range as strings, e.g. numbers(1, 3) gives "1", "2", "3"; it is empty when from > to.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

} // namespace

class tst_DesignerProperties : public QObject
{
    Q_OBJECT
private slots:
    // Test mode moves QStandardPaths to test locations, so settings written by the designer stay
    // out of the user's own.
    void init() { QStandardPaths::setTestModeEnabled(true); }
    void rows_data();
    void rows();
    void emptyGrid();
    void writeBack();
    void variablesAndMissingFields();
    void chooseFieldThroughCombo();
    void blockOrder_data();
    void blockOrder();
    void barcodeOwnText();
    void gridFollowsPagesBlocksAndSelection();
};

// Columns: the element to build, the expected labels, which row to inspect (-1 checks labels
// only), that row's choices, its stored index and the index its combo shows.
void tst_DesignerProperties::rows_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");

    const QStringList common = {"Color", "Font", "Alignement", "Frame", "Frame Color"};
    const QStringList titles = {"Title", "Rating", "Price"};
    // A picture gets no rows at all.
    QTest::newRow("picture") << "picture" << QStringList() << -1 << QStringList() << 0 << 0;
    QTest::newRow("own text label") << "own text" << QStringList{"Text", "Color", "Font", "Frame", "Frame Color"} << 3
                                    << QStringList{"None", "Solid"} << 0 << 0;
    QTest::newRow("field value") << "title value" << common + QStringList{"Field"} << 5 << titles << 0 << 0;
    // The price is the third title, so both the stored and the shown index are 2.
    QTest::newRow("other field value") << "price value" << common + QStringList{"Field"} << 5 << titles << 2 << 2;
    QTest::newRow("filled shape") << "shape" << common + QStringList{"Field"} << 5 << titles << 0 << 0;
    QTest::newRow("variable label, fixed text") << "date label" << common << 3 << QStringList{"None", "Solid"} << 0 << 0;
    // Bound to a variable or to a field the collection lost: the first title is shown.
    QTest::newRow("field value bound to a variable") << "date value" << common + QStringList{"Field"} << 5 << titles << 5
                                                     << 0;
    QTest::newRow("field value bound to a lost field") << "missing field" << common + QStringList{"Field"} << 5 << titles
                                                       << 0 << 0;
    // Image # offers 29 entries, "1" to "29".
    QTest::newRow("record image") << "record image" << QStringList{"Image #", "Alignement", "Fit to"} << 0
                                  << numbers(1, 29) << 0 << 0;
    QTest::newRow("image strip") << "image strip" << QStringList{"Alignement", "Image #"} << 1
                                 << QStringList{"All", "1", "2", "3"} << 0 << 0;
    QTest::newRow("block reference") << "block reference" << QStringList{"Order #", "Frame", "Frame Color"} << 0
                                     << QStringList{"1"} << 0 << 0;
    // Entry 0 is free text and the barcode fields follow, so PRICE is entry 2.
    QTest::newRow("barcode fields") << "barcode" << QStringList{"Field", "Bar code", "Text", "Color", "Alignement"} << 0
                                    << QStringList{"some text", "Title", "Price"} << 2 << 2;
    QTest::newRow("barcode types") << "barcode" << QStringList{"Field", "Bar code", "Text", "Color", "Alignement"} << 1
                                   << QStringList{"QR Code", "Codabar", "Code 128", "Code 39", "Code 93", "EAN 13",
                                                  "EAN 8", "Interleaved 2 of 5", "MSI", "Postnet", "UPC"}
                                   << 0 << 0;
}

// Builds the element, selects its frame, and checks the labels, the table's row count and one
// row's combo.
void tst_DesignerProperties::rows()
{
    QFETCH(QString, what);
    QFETCH(QStringList, labels);
    QFETCH(int, row);
    QFETCH(QStringList, choices);
    QFETCH(int, index);
    QFETCH(int, shown);

    Grid t;
    CREPageItem* item = t.make(what);
    t.select({item->parent});
    QCOMPARE(t.labels(), labels);
    QCOMPARE(t.grid()->table->rowCount(), labels.size());
    // Rows with nothing to inspect stop after the labels.
    if (row < 0)
        return;
    QCOMPARE(t.rows().at(row)->choices, choices);
    QCOMPARE(t.rows().at(row)->index, index);
    QCOMPARE(t.rows().at(row)->combo->currentIndex(), shown);
    // The combo must list exactly the row's choices.
    QCOMPARE(t.rows().at(row)->combo->count(), choices.size());
}

// Checks that the grid shows rows only when exactly one frame is selected.
void tst_DesignerProperties::emptyGrid()
{
    Grid t;
    CREPageItem* text = t.make(QStringLiteral("own text"));
    CREPageItem* value = t.make(QStringLiteral("title value"));
    t.select({text->parent});
    // Own text shows five rows; the font sample sits in row 2.
    QCOMPARE(t.rows().size(), 5);
    // The font dialog's sample is the label's text, or "Text" when it has none.
    QCOMPARE(t.rows().at(2)->text, QStringLiteral("Hello"));

    // Two frames at once give no rows, even though each alone has rows.
    t.select({text->parent, value->parent});
    QVERIFY(t.rows().isEmpty());
    QCOMPARE(t.grid()->table->rowCount(), 0);
    t.select({value->parent});
    QCOMPARE(t.rows().size(), 6);
    // The field value has no text of its own, so its font row carries none.
    QVERIFY(t.rows().at(1)->text.isEmpty());
    t.select({});
    QVERIFY(t.rows().isEmpty());
    // The commands follow the selection too.
    QVERIFY(!t.d()->deleteButton->isEnabled());
}

// Each edit in the grid must be written straight into the item's field, with no separate apply
// step.
void tst_DesignerProperties::writeBack()
{
    Grid t;
    // Own text: typed into the cell.
    CREPageItem* text = t.make(QStringLiteral("own text"));
    t.select({text->parent});
    // Setting the cell's text is enough; the item changes at once.
    t.grid()->table->item(0, 1)->setText(QStringLiteral("Shelf 2"));
    QCOMPARE(text->text, QStringLiteral("Shelf 2"));
    // Frame row, entry 1 ("Solid"), stores frameStyle 1.
    t.rows().at(3)->combo->setCurrentIndex(1);
    QCOMPARE(text->frameStyle, 1);

    // Common rows.
    CREPageItem* value = t.make(QStringLiteral("price value"));
    t.select({value->parent});
    // Alignement entry 2 stores Qt::AlignRight, and the bound field is left as it was.
    t.rows().at(2)->combo->setCurrentIndex(2);
    QCOMPARE(value->alignment, int(Qt::AlignRight));
    QCOMPARE(value->fieldId, QStringLiteral("PRICE"));

    // Record image and strip.
    CREPageItem* photo = t.make(QStringLiteral("record image"));
    t.select({photo->parent});
    // Entry 28 shows "29" but stores 28: imageNumber is the entry index, one less than the label.
    t.rows().at(0)->combo->setCurrentIndex(28);
    t.rows().at(2)->combo->setCurrentIndex(0);
    QCOMPARE(photo->imageNumber, 28);
    QCOMPARE(photo->fitMode, 0);
    CREPageItem* strip = t.make(QStringLiteral("image strip"));
    t.select({strip->parent});
    // Entry 0 of the strip is "All", so entry 3 ("3") stores 3.
    t.rows().at(1)->combo->setCurrentIndex(3);
    QCOMPARE(strip->stripImageNumber, 3);

    // Barcode type.
    CREPageItem* code = t.make(QStringLiteral("barcode"));
    t.select({code->parent});
    // Entry 5 is "EAN 13" and stores barcodeType 5. The chosen field stays PRICE.
    t.rows().at(1)->combo->setCurrentIndex(5);
    QCOMPARE(code->barcodeType, 5);
    QCOMPARE(code->fieldId, QStringLiteral("PRICE"));

    // Rows still shown after the selection moved on (before the grid hears of it) write into the
    // item they were made for, never into the one now selected.
    t.select({photo->parent});
    // The selection moves to the barcode without the signal, so the grid still holds the photo's
    // rows.
    t.page()->unselectAll();
    code->parent->selected = true;
    // Row 0 is the photo's Image # row: entry 3 must reach the photo, not the selected barcode.
    t.rows().at(0)->combo->setCurrentIndex(3);
    QCOMPARE(code->imageNumber, 0);
    QCOMPARE(code->barcodeType, 5);
    QCOMPARE(photo->imageNumber, 3);
    // Nor into an item that is gone.
    t.select({photo->parent});
    // Once the frame is off the page, an edit through its old rows changes nothing.
    t.page()->items.removeOne(photo->parent);
    t.rows().at(0)->combo->setCurrentIndex(5);
    QCOMPARE(photo->imageNumber, 3);
    // The page no longer lists the frame, so the test deletes it itself.
    delete photo->parent;
}

// Typing into the grid and then choosing another page, block or item: the grid empties (or shows
// the new item) and what was typed is in the item it was typed for.
void tst_DesignerProperties::gridFollowsPagesBlocksAndSelection()
{
    Grid t;
    CREPageItem* first = t.make(QStringLiteral("own text"));
    CREPageItem* second = t.make(QStringLiteral("own text"));
    CREPage* page = t.page();
    CREPage* block = t.canvas()->addBlock(QSizeF(300, 100), QStringLiteral("Row"));
    t.d()->updatePagesList();
    // Finds the panel tile whose pData is the given page or block, or nullptr when none matches.
    auto tileOf = [](CIconList* list, const void* key) {
        for (CILItem* tile : list->tiles())
            if (tile->pData == key)
                return tile;
        return static_cast<CILItem*>(nullptr);
    };
    // Types into the Text cell without leaving it.
    auto type = [&t](const QString& text) {
        QTableWidget* table = t.grid()->table;
        table->setCurrentCell(0, 1);
        table->editItem(table->item(0, 1));
        // Editors closed before are still on their way out, hidden.
        QLineEdit* editor = nullptr;
        // The last visible line edit is taken as the one just opened.
        for (QLineEdit* open : table->viewport()->findChildren<QLineEdit*>())
            if (!open->isHidden())
                editor = open;
        QVERIFY(editor);
        editor->setText(text);
    };

    t.select({first->parent});
    type(QStringLiteral("typed on the page"));
    // Choosing the block's tile switches the designer to that block and must commit the pending
    // text first.
    t.d()->OnPageSelected(tileOf(t.d()->pagesPanel->blocksList, block));
    QCOMPARE(t.page(), block);
    QVERIFY(t.rows().isEmpty());
    QCOMPARE(first->text, QStringLiteral("typed on the page"));

    // Back on the page nothing is selected any more.
    t.d()->OnPageSelected(tileOf(t.d()->pagesPanel->pagesList, page));
    QCOMPARE(t.page(), page);
    QVERIFY(t.rows().isEmpty());

    t.select({first->parent});
    type(QStringLiteral("first"));
    // Selecting the second label commits "first" into the first label and shows the second label's
    // own text.
    t.select({second->parent});
    QCOMPARE(t.rows().at(0)->text, QStringLiteral("Hello"));
    QCOMPARE(first->text, QStringLiteral("first"));
    type(QStringLiteral("second"));
    t.select({});
    QVERIFY(t.rows().isEmpty());
    QCOMPARE(second->text, QStringLiteral("second"));
    QCOMPARE(first->text, QStringLiteral("first"));

    // A new page is a change of page too.
    t.select({first->parent});
    type(QStringLiteral("before the new page"));
    // Adding a page must also commit the pending text and empty the grid.
    t.d()->OnAddPage();
    QVERIFY(t.rows().isEmpty());
    QCOMPARE(first->text, QStringLiteral("before the new page"));
}

// Checks how an edit treats a value whose field is gone and a value bound to a variable.
void tst_DesignerProperties::variablesAndMissingFields()
{
    Grid t;
    // A value bound to a lost field is rebound to the first field by any edit.
    CREPageItem* lost = t.make(QStringLiteral("missing field"));
    t.select({lost->parent});
    // Any edit, here Frame entry 1, rebinds the lost field to TITLE and sets the text to the
    // field's name.
    t.rows().at(3)->combo->setCurrentIndex(1);
    QCOMPARE(lost->fieldId, QStringLiteral("TITLE"));
    QCOMPARE(lost->text, QStringLiteral("Title"));
    QCOMPARE(lost->frameStyle, 1);
    // The field row is rebuilt later, so this waits for it.
    QTRY_COMPARE(t.rows().at(5)->combo->currentIndex(), 0);

    // A value bound to a variable stays bound to it.
    CREPageItem* date = t.make(QStringLiteral("date value"));
    t.select({date->parent});
    // The same edit on a variable-bound value keeps "#date".
    t.rows().at(3)->combo->setCurrentIndex(1);
    QCOMPARE(date->fieldId, QStringLiteral("#date"));
    QCOMPARE(date->frameStyle, 1);
}

// Checks that choosing a field by keyboard rebinds the value and that the rows are rebuilt after
// the signal returns.
void tst_DesignerProperties::chooseFieldThroughCombo()
{
    Grid t;
    CREPageItem* value = t.make(QStringLiteral("title value"));
    t.select({value->parent});
    CPWItem* fieldRow = t.rows().at(5);
    // QPointer shows when the combo that emitted is deleted.
    QPointer<QComboBox> combo = fieldRow->combo;
    combo->setFocus();
    // Down moves from entry 0 (Title) to entry 1 (Rating).
    QTest::keyClick(combo.data(), Qt::Key_Down);

    QCOMPARE(value->fieldId, QStringLiteral("RATING"));
    QCOMPARE(value->text, QStringLiteral("Rating"));
    QCOMPARE(value->type, int(CREPageItem::KIND_FIELD));
    // The editor that emitted outlives its signal; the rows follow from the event loop.
    QVERIFY(!combo.isNull());
    // The grid deletes the combo later, from the event loop, not inside its own signal.
    QTRY_VERIFY(combo.isNull());
    QCOMPARE(t.labels().size(), 6);
    QCOMPARE(t.rows().at(5)->index, 1);
    QCOMPARE(t.rows().at(5)->combo->currentIndex(), 1);

    // A second Down on the rebuilt combo goes from Rating to Price.
    QTest::keyClick(t.rows().at(5)->combo, Qt::Key_Down);
    QCOMPARE(value->fieldId, QStringLiteral("PRICE"));
    QTRY_COMPARE(t.rows().at(5)->combo->currentIndex(), 2);
}

// Columns: the orders given to the references, which reference is selected, the Order # entry
// chosen (-1 for none), and the orders expected afterwards.
void tst_DesignerProperties::blockOrder_data()
{
    QTest::addColumn<QList<int>>("orders");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<int>>("expected");

    // References hold 0..3 and the last is moved to entry 0: it gets 0 and the others shift up by
    // one, giving {1, 2, 3, 0}.
    QTest::newRow("last to 1") << QList<int>{0, 1, 2, 3} << 3 << 0 << QList<int>{1, 2, 3, 0};
    QTest::newRow("first to 4") << QList<int>{0, 1, 2, 3} << 0 << 3 << QList<int>{3, 0, 1, 2};
    QTest::newRow("middle to 3") << QList<int>{0, 1, 2, 3} << 1 << 2 << QList<int>{0, 2, 1, 3};
    // Shown orders never have gaps; equal orders keep their page order.
    QTest::newRow("gaps closed") << QList<int>{5, 2, 2, 9} << 0 << -1 << QList<int>{2, 0, 1, 3};
}

// Places one reference per order value, selects one, optionally picks an entry, and compares every
// reference's stored order.
void tst_DesignerProperties::blockOrder()
{
    QFETCH(QList<int>, orders);
    QFETCH(int, selected);
    QFETCH(int, entry);
    QFETCH(QList<int>, expected);

    Grid t;
    CREPage* block = t.canvas()->addBlock(QSizeF(200, 100), QStringLiteral("Row"));
    QList<CREPageItem*> references;
    for (int order : orders) {
        // References are stacked 30 pixels apart so that each has its own position on the page.
        references << t.canvas()->addBlockItem(block, QPoint(100, 100 + 30 * references.size()));
        references.last()->blockOrder = order;
    }
    t.select({references.at(selected)->parent});
    // Order # offers "1" to n, one entry per reference to the block.
    QCOMPARE(t.rows().at(0)->choices, numbers(1, orders.size()));
    if (entry >= 0)
        t.rows().at(0)->combo->setCurrentIndex(entry);
    QList<int> result;
    for (const CREPageItem* reference : references)
        result << reference->blockOrder;
    QCOMPARE(result, expected);
}

// Checks that a barcode bound to a field takes the record's value, while a barcode with free text
// keeps what was typed.
void tst_DesignerProperties::barcodeOwnText()
{
    Grid t;
    t.addRecord(QStringLiteral("Moby Dick"));
    CREPageItem* code = t.make(QStringLiteral("barcode"));
    code->fieldId = QStringLiteral("TITLE");
    t.select({code->parent});
    // TITLE is the first field, so it sits at entry 1 after "some text".
    QCOMPARE(t.rows().at(0)->index, 1);
    // Record 0 is the one addRecord just appended.
    t.page()->recordIndex = 0;

    // Bound to the title, the record's value replaces the text.
    t.page()->prefillData();
    QCOMPARE(code->text, QStringLiteral("Moby Dick"));

    // Entry 0 unbinds the field and leaves fieldId empty.
    t.rows().at(0)->combo->setCurrentIndex(0);
    QVERIFY(code->fieldId.isEmpty());
    // Row 2 is the barcode's Text row.
    t.grid()->table->item(2, 1)->setText(QStringLiteral("X-123"));
    QCOMPARE(code->text, QStringLiteral("X-123"));
    // Without a field, prefilling leaves the typed text alone.
    t.page()->prefillData();
    QCOMPARE(code->text, QStringLiteral("X-123"));
    // The drawn barcode must match one drawn straight from the typed text with type 0.
    QCOMPARE(CREPageItem::drawBarcode(code->text, code->barcodeType, code->color),
             CREPageItem::drawBarcode(QStringLiteral("X-123"), 0, code->color));

    // Back to a field: entry k names field k - 1 of the barcode list.
    t.rows().at(0)->combo->setCurrentIndex(2);
    QCOMPARE(code->fieldId, QStringLiteral("PRICE"));
}

// Generates main() for this test class.
QTEST_MAIN(tst_DesignerProperties)
#include "tst_designerproperties.moc"
