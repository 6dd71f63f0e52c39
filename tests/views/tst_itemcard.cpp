/*
 * Checks how the item preview pane turns layouts and item values into HTML. Each test builds a
 * Card fixture: a temporary data folder, settings, a collection opened with a Name field and an
 * Icon field, and a pane on that collection. A test then sets a layout, calls OnTemplateChange to
 * build cardTemplate from a built-in or file frame, and renders an item with genItemHTML, which
 * fills the template's tokens. The order matters, because layout() only replaces the layout and
 * rendering uses whatever cardTemplate was last built. Tests that attach a CStorage clear the
 * collection's pointer to it again before the store is destroyed.
 */
#include "allocationwatch.h"
#include "appsettings.h"
#include "itempreview.h"
#include "locationwidget.h"
#include "picturefiles.h"
#include "storage.h"
#include "viewsfixture.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// Line ending that the zone markup is expected to put after image tokens and separator lines; the
// expected strings are built with it.
const QString crlf = QStringLiteral("\r\n");
// Character that a rating span is expected to repeat once per point, so a rating of 3 shows three
// of them.
const QChar star(0x2605);

// Builds a block with fixed fonts and colours, so the expected inline styles can be written out:
// title 12, value 10 at size factor 1.0. By default the block has no separator line, left
// alignment and hidden images.
DF::layoutBlock block(const QString& id, int zone = 0)
{
    DF::layoutBlock b;
    b.pos = zone;
    b.fieldID = id;
    b.titleColor = QColor(Qt::black);
    b.valueColor = QColor(0x33, 0x66, 0x99);
    b.titleFont = QFont(QStringLiteral("Arial"), 12);
    b.valueFont = QFont(QStringLiteral("Arial"), 10);
    b.emptyLine = QStringLiteral("none");
    b.align = QStringLiteral("left");
    b.imageMode = QStringLiteral("hide");
    return b;
}

// A collection with one field per entry type, a layout showing them all in zone 0, and a pane.
struct Card {
    // Serves as the data folder; it is removed when the Card is destroyed.
    QTemporaryDir dir;
    CAppSettings settings;
    // Takes the address of settings, which is declared first and so is constructed before df.
    DF df{nullptr, &settings, false};
    // Declared last, so it is destroyed before the collection it points to.
    std::unique_ptr<CItemPreview> pane;

    // Fields go in before open() so the collection is opened with them. Name is field 0 and Icon
    // is field 1, which is why the items in these tests begin with "N" and an empty value.
    Card()
    {
        settings.dataFolder = dir.path();
        // At 1.0 the font sizes appear unscaled, as 12 and 10 px.
        settings.sizeFactor = 1.0;
        df.doc.fields = {field(DF::ET_STRING, QStringLiteral("name"), QStringLiteral("Name")),
                         field(DF::ET_ICON, QStringLiteral("icon"), QStringLiteral("Thumbnail"))};
        open(df, dir.path());
        pane.reset(new CItemPreview(&df));
    }
    // Replaces every layout with a single one and selects it. The template is not rebuilt here, so
    // callers follow with OnTemplateChange.
    void layout(const QList<DF::layoutBlock>& blocks, const QString& frame = QStringLiteral("default"))
    {
        DF::layoutType l;
        l.name = QStringLiteral("Standard");
        l.blocks = blocks;
        l.htmlFrame = frame;
        df.layouts = {l};
        df.doc.currentLayout = 0;
    }
    // Renders one item through the current cardTemplate into an empty string.
    QString html(DF::slinedata* item)
    {
        QString out;
        pane->genItemHTML(out, &df, item);
        return out;
    }
};

// Size is given as text so that scaled values such as "12.5" can be written exactly as emitted.
QString style(const QString& family, const QString& size, const QString& colour)
{
    return QStringLiteral("font-family: '") + family + QStringLiteral("'; font-size:") + size
           + QStringLiteral("px; color:") + colour;
}

} // namespace

// Each private slot is run by QtTest, and each _data slot supplies the rows of the slot of the
// same name.
class tst_ItemCard : public QObject
{
    Q_OBJECT
private slots:
    void zoneMarkup_data();
    void zoneMarkup();
    void scaledStylesAndBuiltInFrame();
    void slotsFilledInZoneOrder();
    void downloadedFrame();
    void frameNamesOutsideTheFolderAreRefused_data();
    void frameNamesOutsideTheFolderAreRefused();
    void shippedFramesAreComplete();
    void noFieldsNoSignalNoLayoutsEmpty();
    void renderingPerType_data();
    void renderingPerType();
    void imageBoxes();
    void pictureWithoutAThumbnailGetsOne_data();
    void pictureWithoutAThumbnailGetsOne();
    void links_data();
    void links();
    void attachedFileLinks();
    void highlightOnValuesOnly();
    void removeRow();
    void nullItemAppendsNothing();
};

// Each row gives a field type, the block's separator, its title and value visibility and its image
// mode, and the exact markup genTemplateField is expected to return for zone 3. The pieces open,
// middle and close nest a title-style span inside a value-style span. VARf,0 is the title token
// and VARf,1 is the value token.
void tst_ItemCard::zoneMarkup_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("title");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QString>("imageMode");
    QTest::addColumn<QString>("inner");

    const QString ts = style(QStringLiteral("Arial"), QStringLiteral("12"), QStringLiteral("#000000"));
    const QString vs = style(QStringLiteral("Arial"), QStringLiteral("10"), QStringLiteral("#336699"));
    // Outer span in value style, inner span in title style; middle closes the title span and opens
    // the value span.
    const QString open = QStringLiteral("<div align=\"left\"><span style=\"") + vs + QStringLiteral("\"><span style=\"")
                         + ts + QStringLiteral("\">");
    const QString middle = QStringLiteral("</span><span style=\"") + vs + QStringLiteral("\">");
    const QString close = QStringLiteral("</span></div>");

    // A plain field shows its title with ": " after it and its value token, ending in "<br />" and
    // crlf.
    QTest::newRow("string") << int(DF::ET_STRING) << "none" << true << true << "hide"
                            << open + "%%%VARf,0%%%: " + middle + "%%%VARf,1%%%<br />" + crlf + close;
    // A rating gets two spaces after the colon, and its value token is wrapped in the ratingstyle
    // span.
    QTest::newRow("rating") << int(DF::ET_RATING) << "none" << true << true << "hide"
                            << open + "%%%VARf,0%%%:  " + middle
                                   + "<span class=\"ratingstyle\">%%%VARf,1%%%</span><br />" + crlf + close;
    // In top mode the image token carries extra parameters, including the mode and a line break,
    // and an extra "<br />" line follows.
    QTest::newRow("image list top") << int(DF::ET_IMAGELIST) << "none" << true << true << "top"
                                    << open + "%%%VARf,0%%%: " + middle + "%%%VARf,1,1,200,200,,top,<br>%%%" + crlf
                                           + "<br />" + crlf + close;
    // In bottom mode with the title hidden, a caption token VARf,2 follows the image token after a
    // line break.
    QTest::newRow("image list bottom") << int(DF::ET_IMAGELIST) << "none" << false << true << "bottom"
                                       << open + middle + "%%%VARf,1,1,200,200,,bottom,<br>%%%" + crlf
                                              + "<br>%%%VARf,2%%%<br />" + crlf + close;
    // An icon field gives no tokens at all. A separator other than "none" adds a "<br>" line, in
    // this row and in the next.
    QTest::newRow("icon: only div and spans") << int(DF::ET_ICON) << "above" << true << true << "hide"
                                              << open + "<br>" + crlf + close;
    QTest::newRow("title and value hidden") << int(DF::ET_STRING) << "below" << false << false << "hide"
                                            << open + middle + "<br>" + crlf + close;
    // With the title hidden, only the value token remains inside the value span.
    QTest::newRow("value only") << int(DF::ET_NUMBER) << "none" << false << true << "hide"
                                << open + middle + "%%%VARf,1%%%<br />" + crlf + close;
}

// Builds the block in zone 3 from the row's settings and asks for zone 3 alone.
void tst_ItemCard::zoneMarkup()
{
    QFETCH(int, type);
    QFETCH(QString, separator);
    QFETCH(bool, title);
    QFETCH(bool, value);
    QFETCH(QString, imageMode);
    QFETCH(QString, inner);

    Card c;
    // The field is appended after the fixture's Name and Icon fields.
    c.df.doc.fields.append(field(type, QStringLiteral("f")));
    DF::layoutBlock b = block(QStringLiteral("f"), 3);
    b.emptyLine = separator;
    b.titleVisible = title;
    b.valueVisible = value;
    b.imageMode = imageMode;
    // A block of another zone and one of a field that no longer exists are left out.
    c.layout({block(QStringLiteral("name"), 0), b, block(QStringLiteral("gone"), 3)});
    // Only b's markup is expected, since the name block is in zone 0 and the "gone" block names no
    // field.
    QCOMPARE(c.pane->genTemplateField(3, false, nullptr), inner);
}

// With size factor 1.25, the title font of 12 becomes 15px and the value font of 10 becomes
// 12.5px. The thumbnail hover width 437.5px is 350 × 1.25.
void tst_ItemCard::scaledStylesAndBuiltInFrame()
{
    Card c;
    c.settings.sizeFactor = 1.25;
    DF::layoutBlock b = block(QStringLiteral("name"), 0);
    b.titleFont.setBold(true);
    b.titleFont.setItalic(true);
    b.titleFont.setUnderline(true);
    c.layout({b});
    c.pane->OnTemplateChange();
    QVERIFY(c.pane->cardTemplate.contains(QStringLiteral(".thumbnail:hover span img{ width: 437.5px; }")));
    QVERIFY(c.pane->cardTemplate.contains(QStringLiteral("<span style=\"font-family: 'Arial'; font-size:15px; color:#000000\">")));
    QVERIFY(c.pane->cardTemplate.contains(QStringLiteral("font-size:12.5px; color:#336699")));
    // Bold, italic and underline wrap the title token and its ": " in b, i and u tags, and the
    // closing tags are checked in the order emitted.
    QVERIFY(c.pane->cardTemplate.contains(QStringLiteral("<b><i><u>%%%VARname,0%%%: </b></i></u>")));
    // The "default" frame gives the built-in XHTML page. Its zone placeholders are all replaced,
    // and no base URL is set because nothing was read from a file.
    QVERIFY(c.pane->cardTemplate.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"")));
    QVERIFY(c.pane->cardTemplate.contains(QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">")));
    QVERIFY(!c.pane->cardTemplate.contains(QStringLiteral("%%POS")));
    QVERIFY(c.pane->cardBaseUrl.isEmpty());
}

// Zones are filled where the frame places them, not in block order, and a zone named twice is
// filled twice.
void tst_ItemCard::slotsFilledInZoneOrder()
{
    Card c;
    c.df.doc.fields.append(field(DF::ET_STRING, QStringLiteral("b")));
    c.layout({block(QStringLiteral("b"), 2), block(QStringLiteral("name"), 4)});
    // A frame in which zone 2 comes first and zone 4 twice.
    QDir().mkpath(c.pane->templateFolder());
    // The frame is written into the template folder under the name the layout will refer to.
    QFile frame(c.pane->templateFolder() + QStringLiteral("Order.html"));
    QVERIFY(frame.open(QIODevice::WriteOnly));
    // No block is in zone 9.
    frame.write("<p>%%POS2%%</p><p>%%POS4%%</p><p>%%POS4%%</p><p>%%POS9%%</p>");
    frame.close();
    c.layout({block(QStringLiteral("b"), 2), block(QStringLiteral("name"), 4)}, QStringLiteral("Order.html"));
    c.pane->OnTemplateChange();
    const QString t = c.pane->cardTemplate;
    // Zone 2's value token precedes zone 4's because the frame lists zone 2 first.
    QVERIFY(t.indexOf(QStringLiteral("VARb,1")) < t.indexOf(QStringLiteral("VARname,1")));
    QCOMPARE(t.count(QStringLiteral("VARname,1")), 2);
    // A placeholder for a zone with no blocks is left in place.
    QVERIFY(t.contains(QStringLiteral("%%POS9%%")));
}

// A frame read from the template folder sets the base URL and rewrites references into its own
// picture folder as absolute URLs.
void tst_ItemCard::downloadedFrame()
{
    Card c;
    c.layout({block(QStringLiteral("name"), 0)}, QStringLiteral("Coins.html"));
    QDir().mkpath(c.pane->templateFolder() + QStringLiteral("Coins"));
    QFile frame(c.pane->templateFolder() + QStringLiteral("Coins.html"));
    QVERIFY(frame.open(QIODevice::WriteOnly));
    // The background path starts with the frame's folder name ("Coins/"), so it is rewritten. The
    // img path does not, so it is kept relative. The \xe9 byte checks that the file is decoded as
    // Latin-1.
    frame.write("<html><body background=\"Coins/back.png\"><img src=\"img/x.png\">%%POS0%%\xe9</body></html>");
    // The length 25 is passed so the zero byte and the script after it are actually written.
    frame.write(QByteArray("\0<script>ignored</script>", 25));
    frame.close();

    // The signal is expected once per rebuild.
    QSignalSpy loaded(c.pane.get(), &CItemPreview::signalLoadTemplate);
    c.pane->OnTemplateChange();
    QCOMPARE(loaded.count(), 1);
    const QUrl base = QUrl::fromLocalFile(c.pane->templateFolder());
    QCOMPARE(c.pane->cardBaseUrl, base);
    const QString t = c.pane->cardTemplate;
    QVERIFY2(t.contains(QStringLiteral("background=\"") + base.toString(QUrl::FullyEncoded) + QStringLiteral("Coins/back.png\"")),
             qPrintable(t));
    // Checks that base plus the relative path still forms a local file URL.
    QVERIFY(QUrl(base.toString() + QStringLiteral("Coins/back.png")).isLocalFile());
    QVERIFY(t.contains(QStringLiteral("src=\"img/x.png\"")));
    QVERIFY(t.contains(QStringLiteral("VARname,1")));
    // Read as Latin-1, up to the first zero byte.
    QVERIFY(t.contains(QChar(0xe9)));
    QVERIFY(!t.contains(QStringLiteral("script")));

    // A frame that begins with a zero byte counts as empty: the built-in frame, base already set.
    QVERIFY(frame.open(QIODevice::WriteOnly));
    // The explicit length 22 keeps the leading zero byte.
    frame.write(QByteArray("\0<html>%%POS0%%</html>", 22));
    frame.close();
    c.pane->OnTemplateChange();
    QVERIFY(c.pane->cardTemplate.startsWith(QStringLiteral("<!DOCTYPE")));
    // The base URL set by the earlier load is not cleared in this case.
    QCOMPARE(c.pane->cardBaseUrl, base);

    // A missing frame falls back silently.
    c.layout({block(QStringLiteral("name"), 0)}, QStringLiteral("Missing.html"));
    c.pane->OnTemplateChange();
    QVERIFY(c.pane->cardTemplate.startsWith(QStringLiteral("<!DOCTYPE")));
    QVERIFY(c.pane->cardBaseUrl.isEmpty());
}

// Names that would lead out of the template folder: a parent reference, an absolute path, a run of
// dots and a backslash form.
void tst_ItemCard::frameNamesOutsideTheFolderAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << QStringLiteral("../secret.html");
    QTest::newRow("absolute") << QStringLiteral("/tmp/x.html");
    QTest::newRow("dots only") << QStringLiteral("...html");
    QTest::newRow("backslash") << QStringLiteral("..\\x.html");
}

// Every such name must give the built-in frame with no base URL, even with a readable file placed
// where the name could lead.
void tst_ItemCard::frameNamesOutsideTheFolderAreRefused()
{
    QFETCH(QString, name);
    Card c;
    // A frame beside the template folder that a crafted name would reach.
    QDir().mkpath(c.pane->templateFolder());
    // The file is placed in a subfolder of the data folder, outside the template folder.
    QFile outside(c.dir.path() + QStringLiteral("/VarnelZR/secret.html"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("SECRET %%POS0%%");
    outside.close();
    c.layout({block(QStringLiteral("name"), 0)}, name);
    c.pane->OnTemplateChange();
    QVERIFY(!c.pane->cardTemplate.contains(QStringLiteral("SECRET")));
    QVERIFY(c.pane->cardTemplate.startsWith(QStringLiteral("<!DOCTYPE")));
    QVERIFY(c.pane->cardBaseUrl.isEmpty());
}

// Every frame we ship offers all six zones and finds its pictures in its own folder.
void tst_ItemCard::shippedFramesAreComplete()
{
    // The resource folder comes from the environment. If the variable is unset, the path starts at
    // "/templates" and the empty-list check fails.
    const QDir folder(qEnvironmentVariable("ZR_RESOURCES_DIR") + QStringLiteral("/templates/templatePreview"));
    const QStringList frames = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    QVERIFY(!frames.isEmpty());
    for (const QString& name : frames) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        // Zones 0 to 5 must each have a placeholder.
        for (int zone = 0; zone < 6; ++zone)
            QVERIFY2(text.contains(QStringLiteral("%%POS%1%%").arg(zone)), qPrintable(name));
        QVERIFY(!text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        // chopped(5) drops ".html", so "Coins.html" gives the prefix "Coins/".
        const QString prefix = name.chopped(5) + QLatin1Char('/');
        // Captures each quoted attribute value that begins with the frame's folder prefix; every
        // one must name an existing file.
        QRegularExpression reference(QStringLiteral("=\"(") + QRegularExpression::escape(prefix) + QStringLiteral("[^\"]+)\""));
        int found = 0;
        // found counts the matches, and at least one reference is required per frame.
        for (auto it = reference.globalMatch(text); it.hasNext(); ++found)
            QVERIFY2(QFileInfo::exists(folder.filePath(it.next().captured(1))), qPrintable(name));
        QVERIFY(found > 0);
    }
}

// Rebuilding with no fields does nothing, while rebuilding with no layouts clears the template and
// resets the layout index.
void tst_ItemCard::noFieldsNoSignalNoLayoutsEmpty()
{
    Card c;
    c.layout({block(QStringLiteral("name"), 0)});
    c.pane->OnTemplateChange();
    const QString built = c.pane->cardTemplate;
    QVERIFY(!built.isEmpty());

    // Without fields: nothing happens, not even the signal.
    const QVector<DF::sdtype> fields = c.df.doc.fields;
    c.df.doc.fields.clear();
    QSignalSpy loaded(c.pane.get(), &CItemPreview::signalLoadTemplate);
    c.pane->OnTemplateChange();
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(c.pane->cardTemplate, built);

    // Without layouts: an empty template, and an empty card.
    c.df.doc.fields = fields;
    c.df.layouts.clear();
    // The index 3 is out of range because there are no layouts; it is expected to come back as 0.
    c.df.doc.currentLayout = 3;
    c.pane->OnTemplateChange();
    QCOMPARE(loaded.count(), 1);
    QVERIFY(c.pane->cardTemplate.isEmpty());
    QCOMPARE(c.df.doc.currentLayout, 0);
    // With an empty template, the rendered card is empty as well.
    QVERIFY(c.html(addItem(c.df, {QVariant("x")})).isEmpty());
}

// Each row: the field's type, its value, whether empty fields are hidden, and the expected text
// between the value span and "<br />" (null: the whole row is gone).
void tst_ItemCard::renderingPerType_data()
{
    // shown is compared with the text that follows the field's title and value span.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("hideEmpty");
    QTest::addColumn<QString>("shown");

    // A null string marks a removed row. Rows written as "" are empty but not null, so they mean a
    // kept row with no text.
    const QString gone;
    // A value is text: its markup is shown, not obeyed.
    QTest::newRow("string") << int(DF::ET_STRING) << QVariant("<b>Ag</b> & \"x\"") << false
                            << "&lt;b&gt;Ag&lt;/b&gt; &amp; &quot;x&quot;";
    QTest::newRow("empty string kept") << int(DF::ET_STRING) << QVariant("") << false << "";
    QTest::newRow("empty string hidden") << int(DF::ET_STRING) << QVariant("") << true << gone;
    QTest::newRow("empty category hidden") << int(DF::ET_CATEGORY) << QVariant("") << true << gone;
    QTest::newRow("number never hidden") << int(DF::ET_NUMBER) << QVariant(0.0) << true << "0";
    QTest::newRow("integer") << int(DF::ET_INTEGER) << QVariant(42) << true << "42";
    QTest::newRow("date") << int(DF::ET_DATE) << QVariant(packedDate(2001, 2, 3)) << true << "02/03/2001";
    // A date of 0 shows placeholders, and -1 shows nothing. Either is treated as empty when empty
    // fields are hidden.
    QTest::newRow("no date kept") << int(DF::ET_DATE) << QVariant(0) << false << "-/-/-";
    QTest::newRow("no date hidden") << int(DF::ET_DATE) << QVariant(0) << true << gone;
    QTest::newRow("date unset kept") << int(DF::ET_DATE) << QVariant(-1) << false << "";
    QTest::newRow("date unset hidden") << int(DF::ET_DATE) << QVariant(-1) << true << gone;
    // A NaN formula shows as "nan" unless empty fields are hidden.
    QTest::newRow("formula nan kept") << int(DF::ET_FORMULA) << QVariant(qQNaN()) << false << "nan";
    QTest::newRow("formula nan hidden") << int(DF::ET_FORMULA) << QVariant(qQNaN()) << true << gone;
    // Tag values are indices into the field's values (red, green, blue), so {2, 0} gives "blue;
    // red; " in stored order.
    QTest::newRow("tags in stored order") << int(DF::ET_TAGS) << QVariant(QVariantList{2, 0}) << false
                                          << "blue; red; ";
    // Indices outside 0..2 are dropped; with none left, the field counts as empty.
    QTest::newRow("tags out of range") << int(DF::ET_TAGS) << QVariant(QVariantList{7, -1}) << true << gone;
    QTest::newRow("rating 3") << int(DF::ET_RATING) << QVariant(3) << true
                              << "<span class=\"ratingstyle\">" + QString(3, star) + "</span>";
    // Unlike the other types here, ratings of 0 and empty image lists keep their rows when empty
    // fields are hidden.
    QTest::newRow("rating 0 keeps its row") << int(DF::ET_RATING) << QVariant(0) << true
                                            << "<span class=\"ratingstyle\"></span>";
    QTest::newRow("empty image list keeps its row") << int(DF::ET_IMAGELIST) << QVariant() << true << crlf;
    // 9 × 65536 + 30 × 256 puts the hours above the minutes, and the value shows as 09:30.
    QTest::newRow("time") << int(DF::ET_TIME) << QVariant(9 * 65536 + 30 * 256) << true << "09:30";
    QTest::newRow("location") << int(DF::ET_LOCATION) << QVariant(QPointF(48.5, 2.25)) << true
                              << "<a href=\"" + CLocationWidget::genLocationURL(48.5, 2.25).toHtmlEscaped()
                                     + "\">48.5; 2.25</a>";
    QTest::newRow("authors") << int(DF::ET_AUTHORS) << QVariant(QStringList{"Ann Lee", "Bo"}) << true
                             << "Ann Lee; Bo";
    QTest::newRow("no authors hidden") << int(DF::ET_AUTHORS) << QVariant(QStringList{}) << true << gone;
    // A line feed in text becomes "<br />".
    QTest::newRow("text with a line feed") << int(DF::ET_TEXT) << QVariant("a\nb") << true << "a<br />b";
    QTest::newRow("empty text hidden") << int(DF::ET_TEXT) << QVariant("") << true << gone;
}

// Renders the row's value between two Name rows. The removal of a hidden row must take only its
// own div and leave both neighbours.
void tst_ItemCard::renderingPerType()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(bool, hideEmpty);
    QFETCH(QString, shown);

    Card c;
    DF::sdtype f = field(type, QStringLiteral("f"), QStringLiteral("Field"));
    f.values = {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
    c.df.doc.fields.append(f);
    c.df.hideEmptyFields = hideEmpty;
    // The collection is opened again so that it includes the appended field.
    open(c.df, c.dir.path());
    DF::layoutBlock b = block(QStringLiteral("f"), 0);
    b.valueFont = QFont(QStringLiteral("Arial"), 10);
    c.layout({block(QStringLiteral("name"), 0), b, block(QStringLiteral("name"), 0)});
    c.pane->OnTemplateChange();
    // Values in field order: name, empty icon, then the tested field.
    DF::slinedata* item = addItem(c.df, {QVariant("N"), QVariant(), value});
    const QString html = c.html(item);

    // The neighbouring rows always stay.
    QCOMPARE(html.count(QStringLiteral("Name: ")), 2);
    // The title text before the value span has two spaces for ratings and one for the other types,
    // as in zoneMarkup.
    const QString head = QStringLiteral("Field:") + (type == DF::ET_RATING ? QStringLiteral("  ") : QStringLiteral(" "))
                         + QStringLiteral("</span><span style=\"")
                         + style(QStringLiteral("Arial"), QStringLiteral("10"), QStringLiteral("#336699"))
                         + QStringLiteral("\">");
    if (shown.isNull()) {
        QVERIFY2(!html.contains(QStringLiteral("Field")), qPrintable(html));
        // A removed row takes its div with it, leaving only the two Name divs.
        QCOMPARE(html.count(QStringLiteral("<div")), 2);
        QCOMPARE(html.count(QStringLiteral("</div>")), 2);
    } else {
        QVERIFY2(html.contains(head + shown + QStringLiteral("<br />")), qPrintable(html));
        QCOMPARE(html.count(QStringLiteral("<div")), 3);
    }
    // No token may be left unfilled, whether its row was shown or removed.
    QVERIFY(!html.contains(QStringLiteral("%%%")));
}

// Pictures need a storage to resolve their preview files. At size factor 1.5, the 200-pixel box of
// the image token becomes 300px.
void tst_ItemCard::imageBoxes()
{
    Card c;
    QTemporaryDir cache;
    CStorageSettings ss;
    ss.cacheFolder = cache.path() + QLatin1Char('/');
    CStorage store(nullptr, ss);
    c.df.storage = &store;
    c.settings.sizeFactor = 1.5;
    c.df.doc.fields.append(field(DF::ET_IMAGELIST, QStringLiteral("images"), QStringLiteral("Images")));
    open(c.df, c.dir.path());
    DF::layoutBlock b = block(QStringLiteral("images"), 0);
    b.imageMode = QStringLiteral("bottom");
    c.layout({b});
    c.pane->OnTemplateChange();
    // Each image list entry is {picture id, caption}.
    DF::slinedata* item = addItem(c.df, {QVariant("N"), QVariant(), QVariantList{QVariantList{5, "Front"},
                                                                                  QVariantList{6, "Back"}}});
    const QString html = c.html(item);
    const QString src = QStringLiteral("file://localhost") + store.getNamePreviewbyID(5, false);
    const QString first = QStringLiteral("<div class=\"thumbnail\"><span><img width = 1 src=\"") + src
                          + QStringLiteral("\" /></span><img style=\"max-width: 300px; max-height: 300px;\" src=\"")
                          + src + QStringLiteral("\" /></div>Front<br><br>");
    QVERIFY2(html.contains(first), qPrintable(html));
    // Bottom mode puts each caption after its box, followed by two line breaks.
    QVERIFY(html.contains(QStringLiteral("</div>Back<br><br>")));
    // The caption token leaves only the line break before it.
    QVERIFY(!html.contains(QStringLiteral("VARimages")));

    // A token with another number of parameters gives nothing.
    c.pane->cardTemplate = QStringLiteral("[%%%VARimages,1,1,200%%%]");
    QCOMPARE(c.html(item), QStringLiteral("[]"));
    // The pointer is cleared before store is destroyed at the end of the function.
    c.df.storage = nullptr;
}

// Rows: an intact picture, a file that only starts like a JPEG, and a GIF whose declared screen is
// far larger than its frame.
void tst_ItemCard::pictureWithoutAThumbnailGetsOne_data()
{
    QTest::addColumn<QByteArray>("file"); // what the picture's file holds instead; empty: the picture
    QTest::newRow("picture") << QByteArray();
    QTest::newRow("damaged file") << QByteArray("\xFF\xD8 this is no picture");
    // One small frame on a logical screen of a gigabyte: refused before it is decoded.
    QTest::newRow("GIF screen of 16000 x 16000") << ZRTest::PictureFiles::gif(QSize(16000, 16000), QSize(11308, 192));
}

// Rendering must create a missing thumbnail. If the file cannot be read, the card shows the file's
// name inside an "unreadable" box, and the file itself is left untouched.
void tst_ItemCard::pictureWithoutAThumbnailGetsOne()
{
    QFETCH(QByteArray, file);
    // A collection whose pictures never had thumbnails made (no Icon field) shows them all the same;
    // a picture that cannot be read is named where it would be.
    Card c;
    c.df.freeDataLine(c.df.doc.templateItem); // made again by open() for the fields below
    // Removes the Icon field, so the item below has only a name and an image list.
    c.df.doc.fields.removeAt(1);
    QTemporaryDir cache;
    QTemporaryDir pictures;
    CStorageSettings ss;
    ss.cacheFolder = cache.path() + QLatin1Char('/');
    ss.imagesFolder = pictures.path() + QLatin1Char('/');
    CStorage store(nullptr, ss);
    c.df.storage = &store;
    // Clears the storage pointer on every way out, including the early return of a failed QVERIFY.
    // The guard is declared after store, so it runs before store is destroyed.
    const auto forget = qScopeGuard([&] { c.df.storage = nullptr; });
    c.df.doc.fields.append(field(DF::ET_IMAGELIST, QStringLiteral("images"), QStringLiteral("Images")));
    open(c.df, c.dir.path());
    c.layout({block(QStringLiteral("images"), 0)});
    c.pane->OnTemplateChange();
    QImage picture(50, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The stored picture is 50 × 40 pixels and must receive a positive id.
    const idNameImg front = store.addImage(&picture, QStringLiteral("Front"));
    QVERIFY(front.id > 0);
    const QString pictureFile = store.getNamebyID(front.id, false);
    const QString storedThumbnail = store.getNamePreviewbyID(front.id, false);
    if (!file.isEmpty()) {
        // The thumbnail's name carries the second the picture file last changed. Written over in
        // another second, as it is here every run, the file's thumbnail takes a new name.
        const QDateTime stored = QFileInfo(pictureFile).lastModified();
        QFile f(pictureFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        QVERIFY(f.flush());
        // The modification time is moved 10 seconds back, so the thumbnail name derived from it
        // always differs from the stored one.
        QVERIFY(f.setFileTime(stored.addSecs(-10), QFileDevice::FileModificationTime));
    }
    // Taken after the picture file was written over, as the card takes it.
    const QString thumbnail = store.getNamePreviewbyID(front.id, false);
    // The name changes only in rows that overwrote the file.
    QCOMPARE(thumbnail == storedThumbnail, file.isEmpty());
    // No thumbnail exists yet under the current name, so the card must create one.
    QVERIFY(!QFileInfo::exists(thumbnail));
    QVariantList images;
    images.append(QVariant(QVariantList{front.id, QStringLiteral("Front")}));
    DF::slinedata* item = addItem(c.df, {QVariant("N"), images});

    QString html;
    qint64 largest = 0;
    {
        ZRTest::AllocationWatch watch;
        html = c.html(item);
        largest = watch.largest();
    }
    // The largest single allocation during rendering must stay under 32 MB; 32 << 20 is in bytes.
    QVERIFY2(largest < 32 << 20, qPrintable(QStringLiteral("%1 MB allocated").arg(largest >> 20)));
    // A thumbnail file exists afterwards in every row. For an unreadable file it is empty.
    QVERIFY(QFileInfo::exists(thumbnail));
    // The message is HTML-escaped, as it must appear in the card.
    const QString named = QStringLiteral("The file %1 corrupted or is too large!").arg(pictureFile).toHtmlEscaped();
    if (file.isEmpty()) {
        // An intact picture is shown through its new thumbnail, which must load as an image.
        QVERIFY2(html.contains(QStringLiteral("src=\"file://localhost") + thumbnail + QLatin1Char('"')), qPrintable(html));
        QImage shown;
        QVERIFY(shown.load(thumbnail));
        QVERIFY2(!html.contains(QStringLiteral("corrupted")), qPrintable(html));
    } else {
        // In place of the picture, the file named; the empty thumbnail is not shown.
        QCOMPARE(QFileInfo(thumbnail).size(), 0);
        QVERIFY2(html.contains(QStringLiteral("<div class=\"thumbnail\"><div class=\"unreadable\" style=\"max-width: 200px;\">")
                               + named + QStringLiteral("</div></div>")),
                 qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("src=\"file://localhost") + thumbnail), qPrintable(html));
        // The unreadable file must still hold exactly the bytes written to it.
        QFile f(pictureFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
    }
}

// Expected output of linkedText: links are made from recognised schemes, the text is escaped, and
// line feeds become "<br />".
void tst_ItemCard::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");

    QTest::newRow("mid-text") << "see http://a.example/x now"
                              << "see <a href=\"http://a.example/x\">http://a.example/x</a> now";
    QTest::newRow("at the end") << "go https://a.example/y" << "go <a href=\"https://a.example/y\">https://a.example/y</a>";
    // The trailing line feed is included in the link and in its text.
    QTest::newRow("trailing white space belongs to the last link") << "ftp://h/f\n"
                                                                   << "<a href=\"ftp://h/f\n\">ftp://h/f\n</a>";
    // Markup typed into a value is shown as typed; an address quoted in it starts no link.
    QTest::newRow("markup in the text") << "<a href=\"http://x.example\">site</a> & more"
                                        << "&lt;a href=&quot;http://x.example&quot;&gt;site&lt;/a&gt; &amp; more";
    // The scheme is matched in any letter case. A file URL shows as the bracketed decoded file
    // name, so "a%20b.pdf" shows as "[a b.pdf]".
    QTest::newRow("letter case") << "FILE:///tmp/a%20b.pdf x" << "<a href=\"FILE:///tmp/a%20b.pdf\">[a b.pdf]</a> x";
    QTest::newRow("line feeds") << "a\nb\n\nc" << "a<br />b<br /><br />c";
    // Each address ends at the next white space, so two links are made with " b " between them.
    QTest::newRow("two links") << "http://a b http://c"
                               << "<a href=\"http://a\">http://a</a> b <a href=\"http://c\">http://c</a>";
}

void tst_ItemCard::links()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    Card c;
    QCOMPARE(c.pane->linkedText(text), html);
}

void tst_ItemCard::attachedFileLinks()
{
    Card c;
    c.df.docFolder = c.dir.path() + QStringLiteral("/My Coins.zr");
    c.df.doc.fields.append(field(DF::ET_TEXT, QStringLiteral("notes"), QStringLiteral("Notes")));
    open(c.df, c.df.docFolder);
    c.df.fileName = QStringLiteral("My Coins.zr");
    c.layout({block(QStringLiteral("notes"), 0)});
    c.pane->OnTemplateChange();
    DF::slinedata* item = addItem(c.df, {QVariant("N"), QVariant(), QVariant("bill: custom-files:///report.pdf")});
    const QString url = QString::fromLatin1(
        QUrl::fromLocalFile(c.df.docFolder + QStringLiteral("/My Coins/custom-files/report.pdf")).toEncoded());
    // attachedFilesUrl ends with a slash, so appending the file name gives the full URL.
    QCOMPARE(c.pane->attachedFilesUrl() + QStringLiteral("report.pdf"), url);
    QVERIFY(url.contains(QStringLiteral("My%20Coins")));
    const QString html = c.html(item);
    // The link text is the bracketed file name.
    QVERIFY2(html.contains(QStringLiteral("bill: <a href=\"") + url + QStringLiteral("\">[report.pdf]</a>")),
             qPrintable(html));
}

// With a filter on "7" active, every occurrence of 7 in the shown values is marked, while titles
// and rating stars are not.
void tst_ItemCard::highlightOnValuesOnly()
{
    Card c;
    const QList<int> types = {DF::ET_STRING, DF::ET_TEXT, DF::ET_CATEGORY, DF::ET_TAGS, DF::ET_NUMBER,
                              DF::ET_RATING, DF::ET_AUTHORS, DF::ET_DATE};
    // Values in field order: "7x" for the name, an empty icon, then one value for each entry in
    // types.
    QVariantList values = {QVariant("7x"), QVariant(), QVariant("str 7"), QVariant("text 7"), QVariant("cat 7"),
                           QVariant(QVariantList{0}), QVariant(7.0), QVariant(7), QVariant(QStringList{"Al 7"}),
                           QVariant(packedDate(2007, 7, 7))};
    QList<DF::layoutBlock> blocks;
    for (int i = 0; i < types.size(); ++i) {
        DF::sdtype f = field(types[i], QStringLiteral("f%1").arg(i), QStringLiteral("Title 7"));
        // Every field gets one value "tag 7", so tag index 0 shows that text.
        f.values = {QStringLiteral("tag 7")};
        c.df.doc.fields.append(f);
        blocks.append(block(f.fieldID, 0));
    }
    open(c.df, c.dir.path());
    c.layout(blocks);
    c.pane->OnTemplateChange();
    DF::slinedata* item = addItem(c.df, values);
    DF::sFormulaElement search;
    search.value = QStringLiteral("7");
    c.df.local.activeFilter.conditions = {search};
    // The search condition and filter mode are set after the template is built; only rendering
    // reads them.
    c.df.local.filterMode = 1;
    const QString html = c.html(item);
    const QString mark = QStringLiteral("<span style=\"background-color: #F6CA29\">7</span>");
    // Each listed value must show its 7 marked. For the date, "200" precedes the marked 7 of 2007.
    for (const QString& v : {QStringLiteral("str "), QStringLiteral("text "), QStringLiteral("cat "),
                             QStringLiteral("tag "), QStringLiteral("Al "), QStringLiteral("200")})
        QVERIFY2(html.contains(v + mark), qPrintable(v));
    // The number 7 is marked as the entire content of its value span.
    QVERIFY(html.contains(QStringLiteral("\">") + mark + QStringLiteral("<br />")));
    QVERIFY(!html.contains(QStringLiteral("Title ") + mark));
    // A rating of 7 shows seven plain stars.
    QVERIFY(html.contains(QStringLiteral("<span class=\"ratingstyle\">") + QString(7, star) + QStringLiteral("</span>")));
}

// removeHtmRow, given the index of a token part, cuts from the last "<div" before it to the end of
// the "</div>" after it, across parts.
void tst_ItemCard::removeRow()
{
    QStringList parts = {"<p>x</p><div a>T:", "VARf,0", ": ", "VARf,1", "<br /></span></div><div>next"};
    CItemPreview::removeHtmRow(parts, 3);
    QCOMPARE(parts.join(QString()), QStringLiteral("<p>x</p><div>next"));
    QStringList untouched = {"a", "b"};
    // Indices past the end or negative leave the list unchanged.
    CItemPreview::removeHtmRow(untouched, 5);
    CItemPreview::removeHtmRow(untouched, -1);
    QCOMPARE(untouched, (QStringList{"a", "b"}));
}

// genItemHTML appends to the string it is given. With no item it appends nothing and keeps what
// was there.
void tst_ItemCard::nullItemAppendsNothing()
{
    Card c;
    c.layout({block(QStringLiteral("name"), 0)});
    c.pane->OnTemplateChange();
    QString html = QStringLiteral("kept");
    c.pane->genItemHTML(html, &c.df, nullptr);
    QCOMPARE(html, QStringLiteral("kept"));
}

// Creates the application object and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_ItemCard)
#include "tst_itemcard.moc"
