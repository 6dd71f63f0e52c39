/*
 * Tests the grid's text and picture cell painters by painting cells into in-memory images and
 * checking the pixels, the HTML or the geometry that comes out. Each test builds a small document
 * through the Grid helper, which sets the fields, opens the data file, generates the local data
 * and binds a CGridModel to a CDataGrid. Grid::fill must run after all items are added, because
 * the model's columns and rows come from the generated local data. The picture tests check strip
 * joining and placement arithmetic directly, and the text tests check truncation and highlighting
 * in the HTML a cell produces. The pixel tests require a paint to match a separate drawing of that
 * HTML, including repeated paints and paints after the width changes.
 */
#include "appsettings.h"
#include "datagrid.h"
#include "griddelegate.h"
#include "gridmodel.h"
#include "icondelegate.h"
#include "viewsfixture.h"

#include <QLabel>
#include <QScrollBar>
#include <QPainter>
#include <QStandardItemModel>
#include <QTextLayout>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// Builds an ARGB32 image of the given size filled with a single colour, used as picture values and
// as fallback pictures in the icon tests.
QImage solid(int w, int h, QColor c)
{
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

// First column (from the left) holding a pixel that is not the background.
int firstInkColumn(const QImage& image, QRgb background)
{
    // Scans column by column, top to bottom within each column, so the first pixel that differs
    // from the background lies in the leftmost inked column; an image that is all background
    // returns -1, which the tests use as proof that nothing was painted.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background)
                return x;
        }
    }
    return -1;
}

// Member order matters: df is built before model, which takes its address, and df is destroyed
// after it.
struct Grid {
    DF df{nullptr, nullptr, false};
    CDataGrid grid;
    CGridModel model{&df};

    // Sets the field list before open(), so the data file opens with exactly these fields; items
    // added later with addItem only become rows once fill runs.
    explicit Grid(const QVector<DF::sdtype>& fields)
    {
        df.doc.fields = fields;
        open(df);
    }
    // Call only after every item is added: genLocalData rebuilds the local data, the model takes
    // its columns from it and its rows from the given list (e.g. {0, 1} shows the first two
    // items), and only then is the model attached to the grid.
    void fill(const QVector<int>& rows)
    {
        df.genLocalData();
        model.setColumns(df.local.columns);
        model.setRows(rows);
        grid.setModel(&model);
    }
};

// Paints one cell into a white image through the delegate, with the option rect at the origin and
// the selected state set on request, so the result can be inspected pixel by pixel; p.end()
// flushes all drawing before the image is returned.
QImage paintCell(QAbstractItemDelegate& delegate, const QModelIndex& index, QSize size, bool selected = false)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    if (selected)
        option.state |= QStyle::State_Selected;
    delegate.paint(&p, option, index);
    p.end();
    return image;
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows, and QtTest runs the slot
// of the same name without the suffix once per row.
class tst_GridDelegates : public QObject
{
    Q_OBJECT
private slots:
    void stripGeometry();
    void placementByAlignment_data();
    void placementByAlignment();
    void rightAlignedPictureStartsTwoPixelsRight();
    void thumbnailSources();
    void vanishedItemPaintsNothing();
    void truncation_data();
    void truncation();
    void highlightOnlyOnSearchedField();
    void homeAndEndKeepTheColumn_data();
    void homeAndEndKeepTheColumn();
    void narrowDateColumnShowsEllipsis_data();
    void narrowDateColumnShowsEllipsis();
    void rendersLikeALabel_data();
    void rendersLikeALabel();
    void cellsDrawAsTheirHtml_data();
    void cellsDrawAsTheirHtml();
    void paintingAddsNoWidgets();
};

// Joins a 10 x 20 and a 6 x 8 picture; the strip is 20 x 22, the widths plus 4 and the tallest
// height plus 2. The probes trace the layout: column 0 is transparent, the first picture fills x
// 1..10 and y 1..20, column 11 is transparent, and the second picture fills x 12..17 and y 7..14.
void tst_GridDelegates::stripGeometry()
{
    const QImage a = solid(10, 20, Qt::red);
    const QImage b = solid(6, 8, Qt::blue);
    const QImage strip = iconDelegate::joinStrip({&a, &b});
    QCOMPARE(strip.size(), QSize(10 + 6 + 2 + 2, 20 + 2));
    QCOMPARE(strip.pixel(0, 5), qRgba(0, 0, 0, 0));
    QCOMPARE(QColor(strip.pixel(1, 1)), QColor(Qt::red));
    QCOMPARE(QColor(strip.pixel(10, 20)), QColor(Qt::red));
    QCOMPARE(strip.pixel(11, 10), qRgba(0, 0, 0, 0));
    // The second picture starts one pixel after the first and is centred: top = int(20/2 - 8/2 + 1).
    QCOMPARE(QColor(strip.pixel(12, 7)), QColor(Qt::blue));
    QCOMPARE(strip.pixel(12, 6), qRgba(0, 0, 0, 0));
    QCOMPARE(QColor(strip.pixel(17, 14)), QColor(Qt::blue));
    QCOMPARE(strip.pixel(17, 15), qRgba(0, 0, 0, 0));
}

void tst_GridDelegates::placementByAlignment_data()
{
    // The alignment values go to iconDelegate::placement unchanged; every expected rectangle is
    // the 80 x 40 scaled picture less one pixel on each side (78 x 38), one pixel below the cell's
    // top at y 6.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("expected");
    // A 40 x 20 picture in a 100 x 40 cell at (10, 5): scale 2 fits 80 x 40, no vertical offset.
    QTest::newRow("left") << 0x81 << QRect(11, 6, 78, 38);
    // Centre: 10 + (100 - 80 + 2) / 2 + 1 = 10 + 11 + 1 = 22.
    QTest::newRow("centre") << 0x84 << QRect(10 + (100 - 80 + 2) / 2 + 1, 6, 78, 38);
    // Right: 109 is the cell's right edge (10 + 100 - 1), so 109 - 80 + 4 = 33.
    QTest::newRow("right") << 0x82 << QRect(109 - 80 + 4, 6, 78, 38);
    // An alignment of 0 places the picture exactly like the left row.
    QTest::newRow("none") << 0 << QRect(11, 6, 78, 38);
}

void tst_GridDelegates::placementByAlignment()
{
    QFETCH(int, alignment);
    QFETCH(QRect, expected);
    // placement is checked as a pure function of the cell, the picture size and the alignment,
    // with no grid or model involved.
    QCOMPARE(iconDelegate::placement(QRect(10, 5, 100, 40), QSize(40, 20), alignment), expected);
}

// Paints the same 50 x 20 fallback picture in two grids that differ only in the Icon field's
// gridAlign. Scaled to 100 x 40 the picture fills the whole cell, yet the right-aligned one must
// start two columns later, matching the placement arithmetic: 99 - 100 + 4 = 3 against 0 + 1 = 1.
void tst_GridDelegates::rightAlignedPictureStartsTwoPixelsRight()
{
    Grid left({field(DF::ET_STRING, QStringLiteral("t")), field(DF::ET_ICON, QStringLiteral("i"))});
    left.df.noImage = solid(50, 20, Qt::darkGreen);
    // Only the text value is given, so the Icon cell has no pictures and falls back to noImage, as
    // thumbnailSources checks.
    addItem(left.df, {QVariant("a")});
    left.fill({0});
    iconDelegate leftPainter(&left.df, &left.grid, nullptr);
    const QImage l = paintCell(leftPainter, left.model.index(0, 1), QSize(100, 40));

    Grid right({field(DF::ET_STRING, QStringLiteral("t")), field(DF::ET_ICON, QStringLiteral("i"))});
    // gridAlign 2 on the Icon field is the only difference from the left grid.
    right.df.doc.fields[1].gridAlign = 2;
    right.df.noImage = left.df.noImage;
    addItem(right.df, {QVariant("a")});
    right.fill({0});
    iconDelegate rightPainter(&right.df, &right.grid, nullptr);
    const QImage r = paintCell(rightPainter, right.model.index(0, 1), QSize(100, 40));

    const int lx = firstInkColumn(l, qRgb(255, 255, 255));
    QCOMPARE(lx, 1);
    QCOMPARE(firstInkColumn(r, qRgb(255, 255, 255)), lx + 2);
}

void tst_GridDelegates::thumbnailSources()
{
    // The thumbnails come from the first Icon field wherever it stands.
    Grid g({field(DF::ET_STRING, QStringLiteral("t")), field(DF::ET_NUMBER, QStringLiteral("n")),
            field(DF::ET_ICON, QStringLiteral("i"))});
    g.df.noImage = solid(8, 8, Qt::black);
    // The first item carries two 10 x 10 pictures, so its strip is 10 + 10 + 2 + 2 wide and 10 + 2
    // tall, by the rule stripGeometry checks; the second item has no picture value and must get
    // noImage itself.
    addItem(g.df, {QVariant("with"), 1.0, QVariantList{solid(10, 10, Qt::red), solid(10, 10, Qt::blue)}});
    addItem(g.df, {QVariant("without")});
    g.fill({0, 1});
    iconDelegate d(&g.df, &g.grid, nullptr);
    QCOMPARE(d.cellPicture(0).size(), QSize(10 + 10 + 2 + 2, 12));
    QCOMPARE(d.cellPicture(1), g.df.noImage);

    // No Icon field at all: the fallback picture, not another field's value read as pictures.
    Grid none({field(DF::ET_STRING, QStringLiteral("t")), field(DF::ET_STRING, QStringLiteral("u"))});
    none.df.noImage = solid(8, 8, Qt::black);
    addItem(none.df, {QVariant("x"), QVariant("y")});
    none.fill({0});
    iconDelegate n(&none.df, &none.grid, nullptr);
    QCOMPARE(n.cellPicture(0), none.df.noImage);
    // Painting column 1, a String field, must still draw the black 8 x 8 fallback, which covers
    // the centre pixel of the 40 x 40 cell.
    const QImage cell = paintCell(n, none.model.index(0, 1), QSize(40, 40));
    QCOMPARE(QColor(cell.pixel(20, 20)), QColor(Qt::black));
}

void tst_GridDelegates::vanishedItemPaintsNothing()
{
    Grid g({field(DF::ET_STRING, QStringLiteral("t")), field(DF::ET_ICON, QStringLiteral("i"))});
    g.df.noImage = solid(8, 8, Qt::black);
    addItem(g.df, {QVariant("a")});
    g.fill({0});
    // The item goes away before the grid is filled again.
    g.df.doc.items.first()->number = 999;
    iconDelegate d(&g.df, &g.grid, nullptr);
    QStandardItemModel stale(1, 2);
    stale.setData(stale.index(0, 0), 12345, ItemIdRole);
    // The cell is painted with the selected state set, and the image must stay entirely white, so
    // not even a selection fill may be drawn for a row whose item cannot be found.
    const QImage cell = paintCell(d, stale.index(0, 1), QSize(40, 40), true);
    QCOMPARE(firstInkColumn(cell, qRgb(255, 255, 255)), -1);
}

void tst_GridDelegates::truncation_data()
{
    // Heights are in pixels against the line height of 15 that truncation passes: 16 fits one
    // line, 45 fits three, and 2 fits none yet must still keep one.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("elided");
    QTest::addColumn<int>("lines");

    const QString longText = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu "
                                            "nu xi omicron pi rho sigma tau upsilon phi chi psi omega");
    QTest::newRow("short text stays") << QStringLiteral("short") << 16 << false << 1;
    QTest::newRow("one line row") << longText << 16 << true << 1;
    QTest::newRow("too low for a line still shows one") << longText << 2 << true << 1;
    QTest::newRow("three lines") << longText << 3 * 15 << true << 3;
    // A word that cannot wrap would be cut by the cell's edge without a trace.
    const QString unbreakable = QStringLiteral("Averyveryverylongunbreakablewordthatexceedsthecell");
    QTest::newRow("word wider than a one line row") << unbreakable << 16 << true << 1;
    // Three lines would fit, but the cut falls inside the long word on the second line, so the
    // kept text lays out in two lines.
    QTest::newRow("word wider than the cell on a later line")
        << QStringLiteral("short ") + unbreakable + QStringLiteral(" tail") << 3 * 15 << true << 2;
}

void tst_GridDelegates::truncation()
{
    QFETCH(QString, text);
    QFETCH(int, height);
    QFETCH(bool, elided);
    QFETCH(int, lines);
    // A fixed family, a 12-pixel size and a 120-pixel width keep the wrapping independent of the
    // widget's font.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    const int width = 120;
    // The elided line keeps its spaces from breaking again.
    const QString cut = CGridDelegate::truncated(text, font, width, height, 15);
    // Each row is checked three ways: whether the result ends in an ellipsis (U+2026), whether it
    // is a prefix of the input, and whether it lays out in the expected number of lines at the
    // same width.
    QCOMPARE(cut.endsWith(QChar(0x2026)), elided);
    // No-break spaces are turned back into spaces and the trailing ellipsis is dropped before the
    // prefix test; replace acts on a copy because cut is const.
    QVERIFY(text.startsWith(QString(cut).replace(QChar(0x00A0), QLatin1Char(' ')).left(cut.size() - (elided ? 1 : 0))));
    // The kept text lays out in exactly the accepted lines.
    QTextLayout layout(cut, font);
    layout.beginLayout();
    int count = 0;
    // Every created line gets the full 120-pixel width, so the loop counts the lines the kept text
    // needs; createLine returns an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    QCOMPARE(count, lines);
}

void tst_GridDelegates::homeAndEndKeepTheColumn_data()
{
    QTest::addColumn<int>("modifiers");
    // The same checks run with Ctrl held and without any modifier.
    QTest::newRow("Ctrl+End, Ctrl+Home") << int(Qt::ControlModifier);
    QTest::newRow("End, Home") << int(Qt::NoModifier);
}

void tst_GridDelegates::homeAndEndKeepTheColumn()
{
    QFETCH(int, modifiers);
    QVector<DF::sdtype> fields;
    for (int f = 0; f < 10; ++f)
        fields << field(DF::ET_STRING, QStringLiteral("f%1").arg(f));
    // Ten 120-pixel columns in a 300 x 200 view make the content far wider than the viewport, and
    // thirty rows make it taller, so either scroll bar could move.
    Grid g(fields);
    QVector<int> rows;
    for (int r = 0; r < 30; ++r) {
        QVariantList values;
        for (int f = 0; f < 10; ++f)
            values << QVariant(QStringLiteral("r%1c%2").arg(r).arg(f));
        addItem(g.df, values);
        rows << r;
    }
    g.fill(rows);
    for (int c = 0; c < 10; ++c)
        g.grid.setColumnWidth(c, 120);
    g.grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    g.grid.resize(300, 200);
    g.grid.show();
    // The current cell starts in column 1, not 0, so a jump to the first or the last column would
    // be caught.
    g.grid.setCurrentIndex(g.model.index(0, 1));
    // The grid selects whole rows: the keys go to the last and first row and never scroll the
    // columns sideways, away from the titles.
    QTest::keyClick(&g.grid, Qt::Key_End, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(g.grid.currentIndex().row(), 29);
    QCOMPARE(g.grid.currentIndex().column(), 1);
    QCOMPARE(g.grid.horizontalScrollBar()->value(), 0);
    QVERIFY(g.grid.verticalScrollBar()->value() > 0);
    QTest::keyClick(&g.grid, Qt::Key_Home, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(g.grid.currentIndex().row(), 0);
    QCOMPARE(g.grid.currentIndex().column(), 1);
    QCOMPARE(g.grid.horizontalScrollBar()->value(), 0);
    QCOMPARE(g.grid.verticalScrollBar()->value(), 0);
}

void tst_GridDelegates::narrowDateColumnShowsEllipsis_data()
{
    QTest::addColumn<QString>("format");
    // One row for each of four date orders; each format string also serves as the row name.
    for (const char* format : {"MM/dd/yyyy", "dd/MM/yyyy", "yyyy/MM/dd", "yyyy/dd/MM"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void tst_GridDelegates::narrowDateColumnShowsEllipsis()
{
    QFETCH(QString, format);
    Grid g({field(DF::ET_DATE, QStringLiteral("date"))});
    g.df.doc.format.dateFormat = format;
    // The item holds 1 January 2000 as built by packedDate; dateToString gives the full text that
    // the wide cell must contain.
    addItem(g.df, {QVariant(packedDate(2000, 1, 1))});
    g.fill({0});
    CGridDelegate d(&g.df, &g.grid, nullptr);
    // cellHtml takes font metrics as an argument, so the test fixes them from a 9-point font
    // rather than relying on the widget's font.
    const QFontMetrics fm(QFont(QStringLiteral("Liberation Sans"), 9));
    const QString date = CDataFile::dateToString(2000, 1, 1, format);
    // At the 60 pixels the type tables give every column the year would lose digits: 01/01/20
    // reads as 2020. The cell shows where it was cut.
    const QString narrow = d.cellHtml(g.model.index(0, 0), QRect(0, 0, 60, 22), fm);
    QVERIFY2(narrow.contains(QChar(0x2026)), qPrintable(narrow));
    QVERIFY(!narrow.contains(date));
    // At the width a new collection gives its date columns the whole date shows.
    const int width = CDataFile::dateColumnWidth(format, 1.0);
    const QString wide = d.cellHtml(g.model.index(0, 0), QRect(0, 0, width, 22), fm);
    QVERIFY2(wide.contains(date) && !wide.contains(QChar(0x2026)), qPrintable(wide));
}

void tst_GridDelegates::highlightOnlyOnSearchedField()
{
    Grid g({field(DF::ET_STRING, QStringLiteral("name")), field(DF::ET_STRING, QStringLiteral("note"))});
    addItem(g.df, {QVariant("Gold coin"), QVariant("gold note")});
    g.fill({0});
    DF::sFormulaElement search;
    search.field = 0;
    search.value = QStringLiteral("gold");
    // The filter conditions hold a copy of search, and filterMode 1 puts the filter in force; the
    // test treats the #F6CA29 string in a cell's HTML as the mark of a match.
    g.df.local.activeFilter.conditions = {search};
    g.df.local.filterMode = 1;
    // The delegate gets the address of search, so later edits to its field and fieldIds reach the
    // same delegate without building a new one.
    CGridDelegate d(&g.df, &g.grid, &search);
    const QFontMetrics fm(QFont(QStringLiteral("Liberation Sans"), 9));
    const QRect cell(0, 0, 200, 30);
    // Field 0 is the searched field, so only the name cell is marked, although both cells contain
    // the word.
    QVERIFY(d.cellHtml(g.model.index(0, 0), cell, fm).contains(QStringLiteral("#F6CA29")));
    QVERIFY(!d.cellHtml(g.model.index(0, 1), cell, fm).contains(QStringLiteral("#F6CA29")));
    // Several fields chosen for the quick search: their text ids decide.
    search.field = -1;
    search.fieldIds = QStringList{QStringLiteral("note")};
    QVERIFY(!d.cellHtml(g.model.index(0, 0), cell, fm).contains(QStringLiteral("#F6CA29")));
    QVERIFY(d.cellHtml(g.model.index(0, 1), cell, fm).contains(QStringLiteral("#F6CA29")));
    // Without the search filter in force nothing is marked.
    g.df.local.filterMode = 0;
    QVERIFY(!d.cellHtml(g.model.index(0, 1), cell, fm).contains(QStringLiteral("#F6CA29")));
}

// The cell is drawn as a word-wrapped, transparent label of the cell less its margins would draw it.
void tst_GridDelegates::rendersLikeALabel_data()
{
    // align goes into the field's gridAlign; the highlighted row holds the searched word twice, in
    // different case, so highlight markup is part of the drawn HTML.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<QSize>("size");
    const QString wraps = QStringLiteral("Silver dollar of 1921, very fine, with a long description that wraps");
    QTest::newRow("centred, two lines") << wraps << 1 << QSize(150, 50);
    QTest::newRow("left, one line row") << wraps << 0 << QSize(150, 22);
    QTest::newRow("right, short") << QStringLiteral("12.50") << 2 << QSize(90, 64);
    QTest::newRow("highlighted") << QStringLiteral("Gold and gold") << 0 << QSize(120, 30);
}

void tst_GridDelegates::rendersLikeALabel()
{
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(QSize, size);
    Grid g({field(DF::ET_STRING, QStringLiteral("name"))});
    addItem(g.df, {QVariant(text)});
    g.df.doc.fields[0].gridAlign = quint8(align);
    g.fill({0});
    DF::sFormulaElement search;
    search.value = QStringLiteral("gold");
    g.df.local.activeFilter.conditions = {search};
    g.df.local.filterMode = 1;
    CGridDelegate d(&g.df, &g.grid, &search);

    QImage mine(size, QImage::Format_ARGB32);
    mine.fill(Qt::white);
    QImage reference = mine;
    {
        QPainter p(&mine);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        d.paint(&p, option, g.model.index(0, 0));
    }
    {
        QPainter p(&reference);
        QLabel label;
        label.setWordWrap(true);
        // The width less 5, the height less 6 and the translate by 3 below put the label 3 pixels
        // below the cell's top and 3 above its bottom, flush left and 5 short on the right.
        label.resize(size.width() - 5, size.height() - 6);
        label.setStyleSheet(QStringLiteral("QLabel { background-color : transparent; }"));
        // p.fontMetrics() gives the metrics of the reference painter's font, and cellHtml lays the
        // cell out against those metrics.
        label.setText(d.cellHtml(g.model.index(0, 0), QRect(QPoint(0, 0), size), p.fontMetrics()));
        p.translate(0, 3);
        // Only the window background, which the style sheet makes transparent, and the children
        // are drawn, so the label adds just its text to the white image.
        label.render(&p, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Rules out both images being blank, which would make the comparison pass trivially.
    QVERIFY(firstInkColumn(mine, qRgb(255, 255, 255)) >= 0);
    QCOMPARE(mine, reference);
}

// Whichever way a cell is drawn, its pixels are those of its HTML drawn as rich text.
void tst_GridDelegates::cellsDrawAsTheirHtml_data()
{
    // type is the field type, negated for money; scale becomes the settings size factor for the
    // rows that change it.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("align");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<double>("scale");

    const QString wraps = QStringLiteral("Silver dollar of 1921, very fine, with a long description that wraps");
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
                                         "omicron pi rho sigma tau upsilon phi chi psi omega");
    const int text = DF::ET_STRING;
    QTest::newRow("plain") << text << QVariant(QStringLiteral("Silver dollar")) << 0 << QSize(150, 22) << false << 1.0;
    QTest::newRow("plain, selected") << text << QVariant(QStringLiteral("Silver dollar")) << 0 << QSize(150, 22)
                                     << true << 1.0;
    QTest::newRow("centred, short") << text << QVariant(QStringLiteral("Silver")) << 1 << QSize(150, 22) << false << 1.0;
    QTest::newRow("right, short") << text << QVariant(QStringLiteral("Silver")) << 2 << QSize(150, 22) << false << 1.0;
    QTest::newRow("left, wraps in a tall row") << text << QVariant(wraps) << 0 << QSize(150, 64) << false << 1.0;
    QTest::newRow("centred, wraps in a tall row") << text << QVariant(wraps) << 1 << QSize(150, 64) << true << 1.0;
    QTest::newRow("right, wraps in a tall row") << text << QVariant(wraps) << 2 << QSize(150, 64) << false << 1.0;
    QTest::newRow("elided, one line row") << text << QVariant(words) << 0 << QSize(150, 22) << false << 1.0;
    QTest::newRow("elided, right") << text << QVariant(words) << 2 << QSize(150, 22) << true << 1.0;
    QTest::newRow("elided, three lines") << text << QVariant(words) << 1 << QSize(120, 52) << false << 1.0;
    QTest::newRow("short text, very tall row") << text << QVariant(QStringLiteral("x")) << 1 << QSize(60, 120)
                                               << false << 1.0;
    QTest::newRow("word wider than the cell")
        << text << QVariant(QStringLiteral("Averyveryverylongunbreakablewordthatexceedsthecell")) << 0
        << QSize(90, 22) << false << 1.0;
    QTest::newRow("narrow column") << text << QVariant(QStringLiteral("Gold coin")) << 0 << QSize(12, 22) << false << 1.0;
    QTest::newRow("line breaks") << text << QVariant(QStringLiteral("first line\nsecond line\n\nfourth"))
                                 << 0 << QSize(150, 80) << false << 1.0;
    QTest::newRow("line breaks, centred") << text << QVariant(QStringLiteral("first\nsecond, longer")) << 1
                                          << QSize(150, 50) << true << 1.0;
    QTest::newRow("line break first and last") << text << QVariant(QStringLiteral("\nmiddle\n")) << 0
                                               << QSize(150, 64) << false << 1.0;
    QTest::newRow("markup shown as text") << text << QVariant(QStringLiteral("<b>bold</b> & <i>x</i> &amp; \"q\""))
                                          << 0 << QSize(200, 22) << false << 1.0;
    QTest::newRow("runs of spaces") << text << QVariant(QStringLiteral("two  spaces   three")) << 0 << QSize(200, 22)
                                    << false << 1.0;
    QTest::newRow("spaces at the ends") << text << QVariant(QStringLiteral("  padded  ")) << 2 << QSize(150, 22)
                                        << false << 1.0;
    QTest::newRow("space beside a break") << text << QVariant(QStringLiteral("one \n two")) << 0 << QSize(150, 50)
                                          << false << 1.0;
    QTest::newRow("tab") << text << QVariant(QStringLiteral("a\tb")) << 0 << QSize(150, 22) << false << 1.0;
    QTest::newRow("no-break space") << text << QVariant(QStringLiteral("12\u00a0500 kg")) << 2 << QSize(150, 22)
                                    << false << 1.0;
    QTest::newRow("accents and dashes") << text << QVariant(QStringLiteral("\u00c6r\u00f8sk\u00f8bing \u2013 Z\u00fcrich"))
                                        << 0 << QSize(150, 22) << false << 1.0;
    QTest::newRow("right-to-left letters") << text << QVariant(QStringLiteral("\u05e9\u05dc\u05d5\u05dd world")) << 0
                                           << QSize(150, 22) << false << 1.0;
    QTest::newRow("digits only, right") << text << QVariant(QStringLiteral("1921")) << 2 << QSize(60, 22) << false << 1.0;
    // An empty value that is also selected exercises the check that an empty cell draws only its
    // selection.
    QTest::newRow("empty") << text << QVariant(QString()) << 0 << QSize(150, 22) << true << 1.0;
    QTest::newRow("number") << int(DF::ET_NUMBER) << QVariant(1234.5) << 2 << QSize(90, 22) << false << 1.0;
    QTest::newRow("integer") << int(DF::ET_INTEGER) << QVariant(-42) << 2 << QSize(90, 22) << true << 1.0;
    QTest::newRow("date") << int(DF::ET_DATE) << QVariant(packedDate(1921, 12, 31)) << 1 << QSize(90, 22) << false << 1.0;
    QTest::newRow("narrow date") << int(DF::ET_DATE) << QVariant(packedDate(1921, 12, 31)) << 0 << QSize(50, 22)
                                 << false << 1.0;
    QTest::newRow("currency") << -int(DF::ET_NUMBER) << QVariant(1250.75) << 2 << QSize(90, 22) << false << 1.0;
    // The value holds the searched word twice, in different case, so the match markup of the
    // searched field 0 is drawn.
    QTest::newRow("search match marked") << text << QVariant(QStringLiteral("Gold and gold")) << 0 << QSize(120, 30)
                                         << false << 1.0;
    // Larger fonts space their lines otherwise.
    QTest::newRow("wraps, scaled by 1.5") << text << QVariant(wraps) << 1 << QSize(220, 90) << false << 1.5;
    QTest::newRow("line breaks, scaled by 2.25") << text << QVariant(QStringLiteral("first\nsecond\nthird")) << 2
                                                 << QSize(220, 120) << false << 2.25;
    QTest::newRow("elided, scaled by 1.75") << text << QVariant(words) << 0 << QSize(200, 70) << false << 1.75;
}

void tst_GridDelegates::cellsDrawAsTheirHtml()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(int, align);
    QFETCH(QSize, size);
    QFETCH(bool, selected);
    QFETCH(double, scale);
    // A negative type: the number field holds money.
    Grid g({field(qAbs(type), QStringLiteral("name")), field(DF::ET_STRING, QStringLiteral("other"))});
    if (type < 0) {
        g.df.doc.fields[0].flags |= 1;
        g.df.doc.format.currencySymbol = QStringLiteral("$");
    }
    g.df.doc.fields[0].gridAlign = quint8(align);
    // settings is a local and is handed to the data file only when scale differs from 1, so rows
    // at scale 1 leave df.settings as Grid set it up.
    CAppSettings settings;
    settings.sizeFactor = scale;
    if (scale != 1.0)
        g.df.settings = &settings;
    // The second field also holds the searched word, so a match outside the searched field is
    // present as well and must not change this cell.
    addItem(g.df, {value, QVariant(QStringLiteral("gold"))});
    g.fill({0});
    DF::sFormulaElement search;
    search.field = 0;
    search.value = QStringLiteral("gold");
    g.df.local.activeFilter.conditions = {search};
    g.df.local.filterMode = 1;
    CGridDelegate d(&g.df, &g.grid, &search);
    const QModelIndex index = g.model.index(0, 0);

    // Drawn twice into a cell that does not start at the origin: a second paint of the same cell
    // may take what the first one kept. Then the same twice at another width, as after the column
    // was resized: what was kept for the first width must not be taken for it.
    for (const int width : {size.width(), size.width() + 70}) {
        const QRect cell(QPoint(7, 5), QSize(width, size.height()));
        // The canvas extends 7 pixels beyond the cell on the left and right and 5 above and below,
        // so any drawing outside the cell would show up.
        QImage canvas(cell.size() + QSize(14, 10), QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QImage reference = canvas;
        QStyleOptionViewItem option;
        option.rect = cell;
        if (selected)
            option.state |= QStyle::State_Selected;
        // Round 0 paints into a fresh copy and also draws the reference; round 1 paints again into
        // another fresh copy and must match the same reference, which catches layouts kept from an
        // earlier paint or an earlier width.
        for (int round = 0; round < 2; ++round) {
            QImage mine = canvas;
            QPainter p(&mine);
            d.paint(&p, option, index);
            p.end();
            if (round == 0) {
                QPainter r(&reference);
                // The reference fills a selected cell with a fixed colour first, so a selected
                // paint must use exactly that fill.
                if (selected)
                    r.fillRect(cell, QColor(143, 186, 231));
                // The reference draws the cell's HTML, built with the reference painter's font
                // metrics, in the cell's font through drawHtml; paint must produce the same
                // pixels.
                d.drawHtml(&r, cell, d.cellHtml(index, cell, r.fontMetrics()), d.cellFont(index));
            }
            QVERIFY2(mine == reference, qPrintable(QStringLiteral("%1 pixels wide, paint %2").arg(width).arg(round + 1)));
        }
        // An empty cell draws nothing but its selection.
        if (index.data().toString().isEmpty()) {
            QImage blank = canvas;
            if (selected)
                QPainter(&blank).fillRect(cell, QColor(143, 186, 231));
            QCOMPARE(reference, blank);
        }
    }
}

void tst_GridDelegates::paintingAddsNoWidgets()
{
    Grid g({field(DF::ET_STRING, QStringLiteral("name")), field(DF::ET_ICON, QStringLiteral("i"))});
    g.df.noImage = solid(8, 8, Qt::black);
    for (int i = 0; i < 10; ++i)
        addItem(g.df, {QVariant(QStringLiteral("item %1").arg(i))});
    g.fill({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Both delegates are built before the widget count is taken, so any widgets they create on
    // construction are not counted.
    CGridDelegate text(&g.df, &g.grid, nullptr);
    iconDelegate icons(&g.df, &g.grid, nullptr);
    const int before = QApplication::allWidgets().size();
    QImage image(120, 30, QImage::Format_ARGB32);
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 30);
    // 500 paints cycle over the ten rows of each column, so a painter that created even one widget
    // per paint would change the count at the end.
    for (int i = 0; i < 500; ++i) {
        text.paint(&p, option, g.model.index(i % 10, 0));
        icons.paint(&p, option, g.model.index(i % 10, 1));
    }
    QCOMPARE(QApplication::allWidgets().size(), before);
}

// QTEST_MAIN provides main, creating the application object the widgets need and running every
// private slot in turn.
QTEST_MAIN(tst_GridDelegates)
#include "tst_griddelegates.moc"
