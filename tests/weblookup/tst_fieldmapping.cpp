/*
 * Tests the parser field mapping. CParserSettings reads the stored mapping option, made of
 * "type[,]name[,]id" records joined by "[#]", and merges it with a field set. Its dialog builds
 * one label and one combo per row, offering the collection's fields according to the row type, and
 * writes the mapping back as an option. CParserTools::getFields takes parsed values and images and
 * builds a new item through that same mapping. The collection holds one field of each entry type
 * and reads values back by type. init removes the VarnelZR folder so that a field set written by
 * one test does not reach the next.
 */
#include "appsettings.h"
#include "datafile.h"
#include "memorycollection.h"
#include "optionkeys.h"
#include "parserfilewriter.h"
#include "parsersettings.h"
#include "parsertools.h"
#include "storage.h"
#include "testfolders.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using ZRTest::ParserFileWriter;

namespace {

// One field of every entry type, with text ids that the built-in rows reach where the type
// allows it; a second field for a shared key ("denom"), two fields added by hand ("custom") and
// one without a text id.
const FieldDef everyType[] = {
    {0, "Price", "price"},      {1, "Year", "year"},          {2, "Date", "date"},
    {3, "Title", "title"},      {4, "Description", "descr"},  {6, "Images", "images"},
    {7, "Series", "categ"},     {8, "Country", "country"},    {9, "Themes", "themes"},
    {10, "Rating", "rating"},   {11, "Icon", "icon"},         {13, "Artist", "artist"},
    {14, "Formula", "formula"}, {15, "Location", "loc"},      {16, "Time", "time"},
    {3, "Denomination", "denom"}, {3, "Custom A", "custom"}, {4, "Custom B", "custom"},
    {3, "Unnamed", ""},
};

// A collection with one field of every entry type.
struct Collection : MemoryCollection {
    // Every test builds its collection from the same everyType table.
    explicit Collection(CAppSettings* settings)
        : MemoryCollection(settings, everyType)
    {
    }

    // Picks the cast from the field's entry type: a double for a number; an int for an integer, a
    // date or a rating; the string list for authors; and a QString for the rest. The switch must
    // follow the field type, or the raw pointer would be read as the wrong type.
    QVariant value(const CDataFile::slinedata* item, const QString& title) const
    {
        const int i = field(title);
        void* v = item->values.at(i);
        switch (file->doc.fields.at(i).type) {
        case CDataFile::ET_NUMBER:
            return *static_cast<double*>(v);
        case CDataFile::ET_INTEGER:
        case CDataFile::ET_DATE:
        case CDataFile::ET_RATING:
            return *static_cast<int*>(v);
        case CDataFile::ET_AUTHORS:
            return static_cast<CDataFile::SDTStringList*>(v)->values;
        default:
            return *static_cast<QString*>(v);
        }
    }

    // The reference list held by the Images field, in the order it was stored.
    QList<idNameImg> images(const CDataFile::slinedata* item) const
    {
        return static_cast<CDataFile::SDTImageList*>(item->values.at(field(QStringLiteral("Images"))))->images;
    }

    // The files in the images folder, sorted by name; picturesStoredPerImageRow uses this order to
    // place each stored set.
    QStringList storedFiles() const
    {
        return QDir(storage->settings.imagesFolder).entryList(QDir::Files, QDir::Name);
    }

    QString option(const QString& key) const { return file->doc.options.value(key); }
};

// Rows written as "type/name/id" joined by "|".
QList<dataType> rowsOf(const QString& text)
{
    QList<dataType> rows;
    if (text.isEmpty())
        return rows;
    for (const QString& r : text.split(QLatin1Char('|'))) {
        const QStringList p = r.split(QLatin1Char('/'));
        dataType d;
        d.type = p.at(0).toInt();
        d.name = p.at(1);
        d.idName = p.at(2);
        rows.append(d);
    }
    return rows;
}

// Builds text in the same "type/name/id" form that rowsOf reads, so expected rows can be written
// as short strings.
QString textOf(const QList<dataType>& rows)
{
    QStringList out;
    for (const dataType& d : rows)
        out << QStringLiteral("%1/%2/%3").arg(d.type).arg(d.name, d.idName);
    return out.join(QLatin1Char('|'));
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QString labelText(const CParserSettings& dialog, int row)
{
    // The widget in column 0 of the row must be a QLabel; the cast gives null otherwise.
    return qobject_cast<QLabel*>(dialog.rowsLayout->itemAtPosition(row, 0)->widget())->text();
}

// Returns the first row with that name, or a default-constructed boxName when there is none.
CParserSettings::boxName rowNamed(const CParserSettings& dialog, const QString& name)
{
    for (const CParserSettings::boxName& b : dialog.boxList)
        if (b.name == name)
            return b;
    return CParserSettings::boxName();
}

// The height the dialog takes for v shown rows on this screen.
int expectedHeight(int shown)
{
    // For 10 rows, 450 is below the available height on a usual screen, so the height is 370. For
    // 50 rows, 1450 is compared, and on a shorter screen the height is the available height less
    // 110.
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
    return 25 * shown + 200 < available ? 25 * shown + 120 : available - 110;
}

QImage picture(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

class tst_FieldMapping : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    // The mapping and its dialog.
    void readStored_data();
    void readStored();
    void mergeRows_data();
    void mergeRows();
    void rowsOfferFieldsByRowType();
    void firstDefaultMappingIsStoredInOrder();
    void equalFieldIdsPreselectTheFirst();
    void visibility_data();
    void visibility();
    void everyEndingSaves_data();
    void everyEndingSaves();
    void updaterWorksOnACopy();
    void getIdFieldReadsLoadedRows();
    void dialogShows();

    // Parsed values into a new item.
    void convertsByFieldType_data();
    void convertsByFieldType();
    void laterRowWinsOnSharedField_data();
    void laterRowWinsOnSharedField();
    void rowsReachFieldsById_data();
    void rowsReachFieldsById();
    void picturesStoredPerImageRow_data();
    void picturesStoredPerImageRow();
    void emptyInputGivesTheDefaultItem();

private:
    void writeFieldSet(const QString& script);
    CDataFile::slinedata* build(Collection& c, const QMap<QString, QString>& values,
                                const QList<QImage>& images = {});

    // initTestCase checks that the data folder lies under the root of these folders, so the
    // removal in init stays inside the test folders.
    ZRTest::TestFolders m_folders;
    std::unique_ptr<CAppSettings> m_settings;
};

void tst_FieldMapping::initTestCase()
{
    QVERIFY(m_folders.isValid());
    m_settings.reset(new CAppSettings);
    QVERIFY(m_settings->dataFolder.startsWith(m_folders.root()));
}

void tst_FieldMapping::init()
{
    QDir(m_settings->dataFolder + QStringLiteral("/VarnelZR")).removeRecursively();
}

void tst_FieldMapping::writeFieldSet(const QString& script)
{
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QString(), script});
    // Writes a parser file holding only an "Init" script into VarnelZR, where the dialog reads its
    // field set from.
    QVERIFY(w.writeTo(m_settings->dataFolder + QStringLiteral("/VarnelZR")));
}

// ---- The stored mapping ----

void tst_FieldMapping::readStored_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rows");
    // Records are split on "[#]" and their pieces on "[,]", giving type, name and id in that
    // order.
    QTest::newRow("records in order") << "2[,]Title[,]title[#]3[,]Image[,]images" << "2/Title/title|3/Image/images";
    QTest::newRow("a None choice") << "0[,]Year[,]" << "0/Year/";
    // Three empty pieces still form a record: type 0, with an empty name and an empty id.
    QTest::newRow("all pieces empty") << "[,][,]" << "0//";
    // Only records with exactly three pieces are read: the two-piece record here and the
    // four-piece one in the next row are skipped.
    QTest::newRow("two pieces skipped") << "2[,]Title[#]0[,]Year[,]year" << "0/Year/year";
    QTest::newRow("four pieces skipped") << "2[,]A[,]b[,]c[#]0[,]Year[,]year" << "0/Year/year";
    // A type that is not a number reads as 0; a negative number is kept as it is.
    QTest::newRow("type not a number") << "x[,]Title[,]title[#]-1[,]Kind[,]" << "0/Title/title|-1/Kind/";
    // Empty records at either end are dropped, and empty input gives no rows.
    QTest::newRow("separators at both ends") << "[#]2[,]Title[,]title[#]" << "2/Title/title";
    QTest::newRow("empty") << "" << "";
}

void tst_FieldMapping::readStored()
{
    QFETCH(QString, value);
    QFETCH(QString, rows);
    QCOMPARE(textOf(CParserSettings::readStored(value)), rows);
}

void tst_FieldMapping::mergeRows_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("fieldSet");
    QTest::addColumn<QString>("merged");
    const QString set = QStringLiteral("2/Title/title|0/Year/year");
    // Rows are matched by name; when the type agrees, the stored id is kept even if the set gives
    // another one.
    QTest::newRow("equal rows keep the stored choices") << "2/Title/custom|0/Year/" << set << "2/Title/custom|0/Year/";
    // A stored row whose type differs from the set's row is replaced by the set's row, with the
    // set's id.
    QTest::newRow("a row of another kind gives way")
        << "0/Title/title|0/Year/" << set << "2/Title/title|0/Year/";
    // Among stored rows of one name, the first one of the right type stays and the others go.
    QTest::newRow("of the right kind the first stays")
        << "0/Title/x|2/Title/a|2/Title/b|0/Year/" << set << "2/Title/a|0/Year/";
    // Stored rows that are not in the set stay in place, and each set row that is missing is
    // inserted at its index in the set. Year goes to index 1, then Image to index 2, which pushes
    // Title to the end.
    QTest::newRow("missing rows go to their set position, unknown rows stay")
        << "2/Cover/x|2/Title/t" << "2/Title/title|0/Year/year|3/Image/images"
        << "2/Cover/x|0/Year/year|3/Image/images|2/Title/t";
    QTest::newRow("missing rows past the stored end are appended")
        << "2/Title/t" << "2/Title/title|0/Year/year|3/Image/images" << "2/Title/t|0/Year/year|3/Image/images";
    // With an empty set the stored rows pass unchanged; with no stored rows the result is the set
    // itself.
    QTest::newRow("empty field set") << "2/Title/t|0/Year/" << "" << "2/Title/t|0/Year/";
    QTest::newRow("no stored rows") << "" << set << set;
}

void tst_FieldMapping::mergeRows()
{
    QFETCH(QString, stored);
    QFETCH(QString, fieldSet);
    QFETCH(QString, merged);
    QCOMPARE(textOf(CParserSettings::mergeRows(rowsOf(stored), rowsOf(fieldSet))), merged);
}

// ---- The dialog ----

void tst_FieldMapping::rowsOfferFieldsByRowType()
{
    Collection c(m_settings.get());
    CParserSettings dialog(c.file.get(), QString(), nullptr, false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Parser Settings"));
    QCOMPARE(dialog.doneButton->text(), QStringLiteral("Done"));
    // Fifty built-in rows, each with one entry in dataList and one in boxList.
    QCOMPARE(dialog.dataList.size(), 50);
    QCOMPARE(dialog.boxList.size(), 50);

    // Type 0 rows add the numeric fields Price, Year and Rating to the text list, and type 3 rows
    // offer only Images. No row offers Country, Themes, Icon, Formula, Location or Time.
    const QStringList text = {"None", "Date", "Title", "Description", "Series", "Artist", "Denomination",
                              "Custom A", "Custom B", "Unnamed"};
    const QStringList number = {"None", "Price", "Year", "Date", "Title", "Description", "Series", "Rating",
                                "Artist", "Denomination", "Custom A", "Custom B", "Unnamed"};
    const QStringList image = {"None", "Images"};
    for (int r = 0; r < dialog.boxList.size(); ++r) {
        const CParserSettings::boxName& row = dialog.boxList.at(r);
        QCOMPARE(row.name, dialog.dataList.at(r).name);
        // The label wraps the row name in a black font tag, and the combo sits in column 1 of the
        // same grid row.
        QCOMPARE(labelText(dialog, r), QStringLiteral("<font color=\"black\">%1</font>").arg(row.name));
        QCOMPARE(dialog.rowsLayout->itemAtPosition(r, 1)->widget(), row.box);
        const QStringList expected = row.type == 3 ? image : row.type == 0 ? number : text;
        QVERIFY2(itemTexts(row.box) == expected, qPrintable(row.name + ": " + itemTexts(row.box).join(',')));
        // Item 0 is "None" and carries an empty id as its data.
        QCOMPARE(row.box->itemData(0).toString(), QString());
        QVERIFY(!row.box->isHidden());
    }

    // Pairs of rows sharing a parser key pick the same field; an id on a field of an unsuited
    // type (Country on a fixed category, Location on a location) leaves "None".
    const QList<QPair<QString, QString>> picks = {
        {"Date", "Date"},   {"Issued on", "Date"},       {"Series", "Series"},   {"Set", "Series"},
        {"Denomination", "Denomination"}, {"Face value", "Denomination"}, {"Country", "None"},
        {"Location", "None"}, {"Year", "Year"}, {"Links", "None"}};
    for (const auto& pick : picks)
        QCOMPARE(rowNamed(dialog, pick.first).box->currentText(), pick.second);
}

void tst_FieldMapping::firstDefaultMappingIsStoredInOrder()
{
    Collection c(m_settings.get());
    { CParserSettings dialog(c.file.get(), QString(), nullptr, false); }
    // All 50 built-in rows in their built-in order, each with its type and its default id. Country
    // and the other rows with no suitable field have an empty id.
    const QStringList golden = {
        "2[,]Title[,]title", "3[,]Image[,]images", "2[,]Game[,]", "2[,]Number[,]", "0[,]Rating[,]rating",
        "0[,]Price[,]price", "2[,]Description[,]descr", "2[,]Country[,]", "2[,]Weight[,]", "2[,]Size[,]",
        "2[,]Code[,]", "2[,]Date[,]date", "0[,]Year[,]year", "2[,]Series[,]categ", "2[,]Format[,]",
        "2[,]Emission[,]", "2[,]Perforations[,]", "2[,]Color[,]", "2[,]Printing[,]", "2[,]Print run[,]",
        "2[,]Themes[,]", "2[,]Issued on[,]date", "2[,]Last issue date[,]", "2[,]Distribution[,]",
        "2[,]Composition[,]", "2[,]Denomination[,]denom", "2[,]Mintage[,]", "2[,]Subject[,]",
        "2[,]Edge Variety[,]", "2[,]Composition Details[,]", "2[,]Variants[,]", "2[,]Usage[,]",
        "0[,]Parts[,]", "0[,]Minifigures[,]", "2[,]Location[,]", "2[,]Language[,]", "2[,]Artist[,]artist",
        "2[,]Subtype[,]", "2[,]Type[,]", "2[,]Rarity[,]", "2[,]Set[,]categ", "2[,]Face value[,]denom",
        "2[,]Links[,]", "2[,]Company[,]", "2[,]Manufacturer[,]", "2[,]Publisher[,]", "2[,]Brand[,]",
        "2[,]Beverage[,]", "2[,]Use[,]", "2[,]Product Line[,]"};
    QCOMPARE(c.option(OptionKeys::parserSetting), golden.join(QStringLiteral("[#]")));
    // The mapping is stored as an option without marking the file modified, and the updater key is
    // left untouched.
    QVERIFY(!c.file->local.modified);
    QVERIFY(!c.file->doc.options.contains(OptionKeys::parserUpdaterSetting));

    // Read back, the stored rows equal the field set and are taken as they are: an unsuited id
    // that the first reading carried is now "None".
    CParserSettings again(c.file.get(), QString(), nullptr, false);
    // Country was stored with an empty id, so getIdField now gives an empty string for it.
    QCOMPARE(CParserSettings::getIdField(&again, QStringLiteral("Country")), QString());
    QCOMPARE(CParserSettings::getIdField(&again, QStringLiteral("Title")), QStringLiteral("title"));
}

void tst_FieldMapping::equalFieldIdsPreselectTheFirst()
{
    Collection c(m_settings.get());
    {
        CParserSettings dialog(c.file.get(), QString(), nullptr, false);
        QComboBox* box = rowNamed(dialog, QStringLiteral("Title")).box;
        // Custom B has the id "custom", so the stored Title record carries "custom".
        box->setCurrentIndex(box->findText(QStringLiteral("Custom B")));
    }
    QVERIFY(c.option(OptionKeys::parserSetting).startsWith(QStringLiteral("2[,]Title[,]custom[#]")));
    CParserSettings dialog(c.file.get(), QString(), nullptr, false);
    // On reading back, the first field with that id, Custom A, is the one selected.
    QCOMPARE(rowNamed(dialog, QStringLiteral("Title")).box->currentText(), QStringLiteral("Custom A"));
}

void tst_FieldMapping::visibility_data()
{
    QTest::addColumn<QString>("keyList");
    QTest::addColumn<QString>("fieldSetScript"); // empty: no parser file
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("rows");  // empty: the 50 built-in rows
    QTest::addColumn<QStringList>("shown"); // empty: every row

    // The key list decides what is shown: Price is shown although its set entry is hidden, Weight
    // is hidden because the key list leaves it out, and Ghost adds no row because it is not in the
    // set.
    const QString titlePriceWeight = QStringLiteral(
        "PTools.setFieldsSetTmp([{name: 'Title', idName: 'title', type: 'TYPE_STRING'},"
        " {name: 'Price', idName: 'price', type: 'TYPE_NUMBER', isHide: true},"
        " {name: 'Weight', idName: 'weight', type: 'TYPE_STRING'}]);");
    QTest::newRow("empty key list shows every row") << "" << "" << "" << QStringList() << QStringList();
    // A key list without the NEW_SCRIPT prefix shows Title, Image and Links, plus the row of each
    // setter it calls; here that is only Year.
    QTest::newRow("older script calling one setter")
        << "var y = 1; PTools.setYear(y);" << "" << "" << QStringList()
        << QStringList{"Title", "Image", "Year", "Links"};
    // A stored row whose name is not among the built-in rows is added after them, here as row 51,
    // and stays hidden.
    QTest::newRow("older script: an unknown stored row is kept and hidden")
        << "PTools.setYear(1);" << "" << "2[,]Cover[,]title" << QStringList()
        << QStringList{"Title", "Image", "Year", "Links"};
    QTest::newRow("own field set: listed names only")
        << "NEW_SCRIPT;Title;Price;Ghost;" << titlePriceWeight << "" << QStringList{"Title", "Price", "Weight"}
        << QStringList{"Title", "Price"};
    // A stored row that is not in the set is added after the set's rows, and it is shown because
    // the key list names it.
    QTest::newRow("own field set: stored rows of other names stay")
        << "NEW_SCRIPT;Title;Price;Year;" << titlePriceWeight << "0[,]Year[,]year"
        << QStringList{"Title", "Price", "Weight", "Year"} << QStringList{"Title", "Price", "Year"};
    // With no parser file, the rows are the stored records in their stored order; Weight is hidden
    // because it is not listed.
    QTest::newRow("own field set without a parser file: the stored rows")
        << "NEW_SCRIPT;Year;" << "" << "2[,]Title[,]title[#]0[,]Year[,]year[#]2[,]Weight[,]"
        << QStringList{"Title", "Year", "Weight"} << QStringList{"Title", "Year"};
}

void tst_FieldMapping::visibility()
{
    QFETCH(QString, keyList);
    QFETCH(QString, fieldSetScript);
    QFETCH(QString, stored);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, shown);
    // The parser file is written only when the row gives a script; otherwise the folder that init
    // removed stays absent.
    if (!fieldSetScript.isEmpty())
        writeFieldSet(fieldSetScript);
    Collection c(m_settings.get());
    if (!stored.isEmpty())
        c.file->doc.options.insert(OptionKeys::parserSetting, stored);

    CParserSettings dialog(c.file.get(), keyList, nullptr, false);
    QStringList names;
    QStringList visible;
    for (int r = 0; r < dialog.dataList.size(); ++r) {
        const dataType& row = dialog.dataList.at(r);
        names << row.name;
        // The label's hidden state is taken as the truth; the combo and the row's isHide flag must
        // agree with it.
        const bool hidden = dialog.rowsLayout->itemAtPosition(r, 0)->widget()->isHidden();
        QCOMPARE(dialog.boxList.at(r).box->isHidden(), hidden);
        QCOMPARE(row.isHide, hidden);
        if (!hidden)
            visible << row.name;
    }
    if (rows.isEmpty()) {
        QCOMPARE(names.size(), 50 + (stored.isEmpty() ? 0 : 1));
        if (!stored.isEmpty())
            QCOMPARE(names.last(), QStringLiteral("Cover"));
    } else {
        QCOMPARE(names, rows);
    }
    QCOMPARE(visible, shown.isEmpty() ? names : shown);

    const int v = visible.size();
    // The frame is 275 wide and 25 per shown row plus 65 high, for example 4 rows give 165. The
    // dialog's width is fixed at 285.
    QCOMPARE(dialog.contentFrame->size(), QSize(275, 25 * v + 65));
    QCOMPARE(dialog.size(), QSize(285, expectedHeight(v)));
    QCOMPARE(dialog.minimumWidth(), 285);
    QCOMPARE(dialog.maximumWidth(), 285);
    QCOMPARE(dialog.maximumHeight(), expectedHeight(v));
}

void tst_FieldMapping::everyEndingSaves_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("result");
    // Ending 0 never runs the dialog, so its result of -1 is never compared; 1 clicks Done and 2
    // closes the window.
    QTest::newRow("never shown") << 0 << -1;
    QTest::newRow("Done") << 1 << int(QDialog::Accepted);
    QTest::newRow("close button") << 2 << int(QDialog::Rejected);
}

void tst_FieldMapping::everyEndingSaves()
{
    QFETCH(int, ending);
    QFETCH(int, result);
    Collection c(m_settings.get());
    c.file->doc.options.insert(OptionKeys::parserSetting, QStringLiteral("2[,]Title[,]title[#]0[,]Year[,]year"));
    // Hidden rows are saved with their choices too.
    auto* dialog = new CParserSettings(c.file.get(), QStringLiteral("PTools.setPrice"), nullptr, false);
    QVERIFY(rowNamed(*dialog, QStringLiteral("Year")).box->isHidden());
    QComboBox* title = rowNamed(*dialog, QStringLiteral("Title")).box;
    title->setCurrentIndex(title->findText(QStringLiteral("Description")));
    if (ending == 1)
        QTimer::singleShot(0, dialog->doneButton, &QPushButton::click);
    else if (ending == 2)
        QTimer::singleShot(0, dialog, &QWidget::close);
    if (ending != 0)
        QCOMPARE(dialog->exec(), result);
    // While the dialog still exists the option is unchanged; the save comes with its deletion,
    // whatever the ending was.
    QCOMPARE(c.option(OptionKeys::parserSetting), QStringLiteral("2[,]Title[,]title[#]0[,]Year[,]year"));
    delete dialog;

    const QStringList records = c.option(OptionKeys::parserSetting).split(QStringLiteral("[#]"));
    QCOMPARE(records.size(), 50); // the two stored rows took the places of their built-in ones
    // Choosing Description for Title stores Description's id, "descr", in the first record.
    QCOMPARE(records.at(0), QStringLiteral("2[,]Title[,]descr"));
    QVERIFY(records.contains(QStringLiteral("0[,]Year[,]year")));
    QVERIFY(!c.file->local.modified);
}

void tst_FieldMapping::updaterWorksOnACopy()
{
    Collection c(m_settings.get());
    const QString normal = QStringLiteral("2[,]Title[,]custom");
    c.file->doc.options.insert(OptionKeys::parserSetting, normal);
    {
        // The last argument true makes the dialog use the updater key.
        CParserSettings dialog(c.file.get(), QString(), nullptr, true);
        QCOMPARE(dialog.settingKey, OptionKeys::parserUpdaterSetting);
        // With no updater option yet, the dialog starts from the normal mapping, so Title's id is
        // "custom".
        QCOMPARE(CParserSettings::getIdField(&dialog, QStringLiteral("Title")), QStringLiteral("custom"));
        // Choosing None here is saved under the updater key only; the normal option keeps its
        // value.
        rowNamed(dialog, QStringLiteral("Title")).box->setCurrentIndex(0);
    }
    QCOMPARE(c.option(OptionKeys::parserSetting), normal);
    QVERIFY(c.option(OptionKeys::parserUpdaterSetting).startsWith(QStringLiteral("2[,]Title[,][#]3[,]Image[,]images")));

    // Once it has a value of its own it no longer follows the normal mapping.
    c.file->doc.options.insert(OptionKeys::parserSetting, QStringLiteral("2[,]Title[,]descr"));
    CParserSettings dialog(c.file.get(), QString(), nullptr, true);
    // The updater option now holds Title with an empty id, and a change to the normal option does
    // not alter that.
    QCOMPARE(CParserSettings::getIdField(&dialog, QStringLiteral("Title")), QString());
    QVERIFY(!c.file->local.modified);
}

void tst_FieldMapping::getIdFieldReadsLoadedRows()
{
    Collection c(m_settings.get());
    // Links is given the id "title" through the stored option.
    c.file->doc.options.insert(OptionKeys::parserSetting, QStringLiteral("2[,]Links[,]title"));
    CParserSettings dialog(c.file.get(), QString(), nullptr, false);
    // The combo's choice does not change what the loaded rows say.
    rowNamed(dialog, QStringLiteral("Links")).box->setCurrentIndex(0);
    QCOMPARE(CParserSettings::getIdField(&dialog, QStringLiteral("Links")), QStringLiteral("title"));
    // An unknown row name and a null dialog both give an empty id.
    QCOMPARE(CParserSettings::getIdField(&dialog, QStringLiteral("Ghost")), QString());
    QCOMPARE(CParserSettings::getIdField(nullptr, QStringLiteral("Links")), QString());
}

void tst_FieldMapping::dialogShows()
{
    Collection c(m_settings.get());
    CParserSettings dialog(c.file.get(),
                           QStringLiteral("PTools.setYear(a); PTools.setPrice(b); PTools.setIssuedOn(c); "
                                          "PTools.setSeries(d); PTools.setArtist(e); PTools.setCountry(f); PTools.setDescr(g);"),
                           nullptr, false);
    // Readers never show it, so the style sheets wait for the first show.
    QVERIFY(dialog.doneButton->styleSheet().isEmpty());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    // Screenshots are saved only when this environment variable names a folder.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(folder + QStringLiteral("/issue60-parser-settings.png"));
    // Ten rows fit: nothing scrolls, and the last row and the button lie inside the window.
    QCOMPARE(dialog.height(), 25 * 10 + 120);
    const QComboBox* links = rowNamed(dialog, QStringLiteral("Links")).box;
    QVERIFY(links->isVisible());
    QVERIFY(dialog.rect().contains(QRect(links->mapTo(&dialog, QPoint(0, 0)), links->size())));
    QVERIFY(dialog.rect().contains(dialog.doneButton->geometry()));
    QVERIFY(!dialog.scrollArea->verticalScrollBar()->isVisible());
    QVERIFY(!dialog.doneButton->styleSheet().isEmpty());
    QVERIFY(!links->styleSheet().isEmpty());

    // All fifty rows do not fit a screen: the window stops at the screen and the rows scroll.
    CParserSettings all(c.file.get(), QString(), nullptr, false);
    all.show();
    QVERIFY(QTest::qWaitForWindowExposed(&all));
    if (!folder.isEmpty())
        all.grab().toImage().save(folder + QStringLiteral("/issue60-parser-settings-all.png"));
    QCOMPARE(all.height(), expectedHeight(50));
    QVERIFY(all.height() < 25 * 50 + 120);
    QVERIFY(all.scrollArea->verticalScrollBar()->isVisible());
    QVERIFY(all.rect().contains(all.doneButton->geometry()));
}

// ---- Parsed values into a new item ----

CDataFile::slinedata* tst_FieldMapping::build(Collection& c, const QMap<QString, QString>& values,
                                              const QList<QImage>& images)
{
    CParserTools tools;
    tools.file = c.file.get();
    tools.parsedValues = values;
    tools.parsedImages = images;
    // Called with an empty argument, getFields uses up the parsed values and images, clearing
    // both, and leaves the new item in newItem.
    tools.getFields(QString());
    // QVERIFY returns from the function it is in, and build must return a pointer, so the checks
    // run inside a lambda that returns void.
    [&] {
        QVERIFY(tools.parsedValues.isEmpty());
        QVERIFY(tools.parsedImages.isEmpty());
        QVERIFY(tools.newItem);
    }();
    // The caller owns the item and frees it with freeDataLine; it is not added to doc.items.
    return tools.newItem;
}

void tst_FieldMapping::convertsByFieldType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    // For numbers, every character that is not a digit or a decimal point is dropped: "$ 25.90"
    // gives 25.9 and "-12" gives 12, and text with no digits gives 0.
    QTest::newRow("number: currency sign dropped") << "Price" << "$ 25.90" << "Price" << QVariant(25.9);
    QTest::newRow("number: minus sign dropped") << "Price" << "-12" << "Price" << QVariant(12.0);
    QTest::newRow("number: no digits") << "Price" << "free" << "Price" << QVariant(0.0);
    // Empty text leaves the template value, which the test sets to 7.5.
    QTest::newRow("number: empty text keeps the default") << "Price" << "" << "Price" << QVariant(7.5);
    QTest::newRow("integer: unit dropped") << "Year" << "12 pcs" << "Year" << QVariant(12);
    // An integer field takes "12 pcs" as 12, but "12.5" gives 0 rather than a rounded value.
    QTest::newRow("integer: decimal does not convert") << "Year" << "12.5" << "Year" << QVariant(0);
    // Dates are packed as day + month × 256 + year × 65536; a bare year gets day 1 and month 1.
    QTest::newRow("date: bare year") << "Date" << "2004" << "Date" << QVariant(1 + 256 + 2004 * 65536);
    QTest::newRow("date: full") << "Date" << "2004-05-06" << "Date" << QVariant(6 + 5 * 256 + 2004 * 65536);
    // Text that cannot be read as a date, and days that do not exist such as 30 February, give -1.
    QTest::newRow("date: unreadable is no date") << "Date" << "May 2004" << "Date" << QVariant(-1);
    QTest::newRow("date: impossible day is no date") << "Date" << "2004-02-30" << "Date" << QVariant(-1);
    // A rating is cut down to a whole number, 4.9 giving 4, and text that is not a number gives 0.
    QTest::newRow("rating: truncated") << "Rating" << "4.9" << "Rating" << QVariant(4);
    QTest::newRow("rating: not a number") << "Rating" << "nan" << "Rating" << QVariant(0);
    // Authors are split only on a comma followed by a blank, and empty names between the splits
    // are kept.
    QTest::newRow("authors: comma and blank split") << "Artist" << "A, B" << "Artist" << QVariant(QStringList{"A", "B"});
    QTest::newRow("authors: comma alone does not") << "Artist" << "A,B" << "Artist" << QVariant(QStringList{"A,B"});
    QTest::newRow("authors: empty pieces kept")
        << "Artist" << "A, , B" << "Artist" << QVariant(QStringList{"A", "", "B"});
    QTest::newRow("string unaltered") << "Title" << " <b>Rare</b>  " << "Title" << QVariant(" <b>Rare</b>  ");
    QTest::newRow("category unaltered") << "Series" << "Europe" << "Series" << QVariant("Europe");
    // Country has no row that can take it, so it keeps the template's "kept".
    QTest::newRow("fixed category takes nothing") << "Country" << "France" << "Country" << QVariant("kept");
    // A name with no built-in row places nothing, so Title stays empty.
    QTest::newRow("unmapped name places nothing") << "ISBN / ID" << "123" << "Title" << QVariant("");
}

void tst_FieldMapping::convertsByFieldType()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    Collection c(m_settings.get());
    // Changes made to the template item show up in every item that build creates from it.
    CDataFile::slinedata* defaults = c.file->doc.templateItem;
    *static_cast<double*>(defaults->values[c.field(QStringLiteral("Price"))]) = 7.5;
    *static_cast<QString*>(defaults->values[c.field(QStringLiteral("Country"))]) = QStringLiteral("kept");

    std::unique_ptr<CDataFile::slinedata> item(build(c, {{name, text}}));
    QVERIFY(item);
    QCOMPARE(c.value(item.get(), field), expected);
    // Building an item does not add it to the document.
    QVERIFY(c.file->doc.items.isEmpty());
    c.file->freeDataLine(item.get());
}

void tst_FieldMapping::laterRowWinsOnSharedField_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<QVariant>("expected");
    // Issued on comes after Date in the built-in order, and both rows have the id "date", so the
    // later row writes last and wins.
    QTest::newRow("Issued on after Date") << "Date" << "Issued on" << "Date" << "2001" << "2002-03-04"
                                          << QVariant(4 + 3 * 256 + 2002 * 65536);
    QTest::newRow("an empty later value leaves the earlier")
        << "Date" << "Issued on" << "Date" << "2001" << "" << QVariant(1 + 256 + 2001 * 65536);
    QTest::newRow("Set after Series") << "Series" << "Set" << "Series" << "A" << "B" << QVariant("B");
}

void tst_FieldMapping::laterRowWinsOnSharedField()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, field);
    QFETCH(QString, firstText);
    QFETCH(QString, secondText);
    QFETCH(QVariant, expected);
    Collection c(m_settings.get());
    std::unique_ptr<CDataFile::slinedata> item(build(c, {{first, firstText}, {second, secondText}}));
    QVERIFY(item);
    QCOMPARE(c.value(item.get(), field), expected);
    c.file->freeDataLine(item.get());
}

void tst_FieldMapping::rowsReachFieldsById_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("filled"); // fields that receive the title, the others keep ""
    QTest::newRow("default choice") << "" << QStringList{"Title"};
    // One row whose id is "custom" fills both fields that share that id.
    QTest::newRow("one row, two fields of one id") << "2[,]Title[,]custom" << QStringList{"Custom A", "Custom B"};
    // An empty id reaches no field, not even Unnamed, whose id is also empty.
    QTest::newRow("None reaches no field, not even one without an id") << "2[,]Title[,]" << QStringList();
}

void tst_FieldMapping::rowsReachFieldsById()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, filled);
    Collection c(m_settings.get());
    if (!stored.isEmpty())
        c.file->doc.options.insert(OptionKeys::parserSetting, stored);
    std::unique_ptr<CDataFile::slinedata> item(build(c, {{QStringLiteral("Title"), QStringLiteral("Penny Black")}}));
    QVERIFY(item);
    for (const QString& field : {"Title", "Custom A", "Custom B", "Unnamed", "Description"})
        QCOMPARE(c.value(item.get(), field).toString(),
                 filled.contains(field) ? QStringLiteral("Penny Black") : QString());
    c.file->freeDataLine(item.get());
}

void tst_FieldMapping::picturesStoredPerImageRow_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("files");
    // The default mapping has one image row, so the two pictures are stored once, as two files.
    QTest::newRow("one row") << "" << 2;
    // Two image rows with the same id store the pictures twice, giving four files, and the field
    // keeps the second set.
    QTest::newRow("two rows on one field: stored twice") << "3[,]Image[,]images[#]3[,]Cover[,]images" << 4;
    // An image row with no id stores nothing and leaves the field's list empty.
    QTest::newRow("no row: nothing stored") << "3[,]Image[,]" << 0;
}

void tst_FieldMapping::picturesStoredPerImageRow()
{
    QFETCH(QString, stored);
    QFETCH(int, files);
    Collection c(m_settings.get());
    if (!stored.isEmpty())
        c.file->doc.options.insert(OptionKeys::parserSetting, stored);
    const QList<QImage> pictures = {picture(40, 30, Qt::red), picture(20, 50, Qt::blue)};
    std::unique_ptr<CDataFile::slinedata> item(build(c, {}, pictures));
    QVERIFY(item);
    QCOMPARE(c.storedFiles().size(), files);

    const QList<idNameImg> refs = c.images(item.get());
    QCOMPARE(refs.size(), files ? 2 : 0);
    for (int i = 0; i < refs.size(); ++i) {
        // Named by their ids, in arrival order, and the field holds the last stored set.
        QCOMPARE(refs.at(i).name, QString::number(refs.at(i).id));
        // Files sort by name, so the set the field holds comes last in the listing: picture i sits
        // at position files - 2 + i.
        QCOMPARE(c.storedFiles().indexOf(QFileInfo(c.storage->getNamebyID(refs.at(i).id, false)).fileName()),
                 files - 2 + i);
        QImage read;
        QVERIFY(CStorage::readImage(c.storage->getNamebyID(refs.at(i).id, false), &read));
        // The image read back from storage keeps the size of the picture it came from.
        QCOMPARE(read.size(), pictures.at(i).size());
    }
    c.file->freeDataLine(item.get());
}

void tst_FieldMapping::emptyInputGivesTheDefaultItem()
{
    Collection c(m_settings.get());
    CDataFile::slinedata* defaults = c.file->doc.templateItem;
    *static_cast<QString*>(defaults->values[c.field(QStringLiteral("Title"))]) = QStringLiteral("Untitled");
    *static_cast<int*>(defaults->values[c.field(QStringLiteral("Rating"))]) = 3;
    // Each build takes the next item number, so two builds get next and next + 1.
    const int next = c.file->doc.nextItemNumber;

    std::unique_ptr<CDataFile::slinedata> first(build(c, {}));
    // Names without a built-in row are not placed anywhere.
    std::unique_ptr<CDataFile::slinedata> second(
        build(c, {{QStringLiteral("Authors"), QStringLiteral("A, B")}, {QStringLiteral("Pages"), QStringLiteral("12")}}));
    QVERIFY(first && second);
    QCOMPARE(first->number, next);
    QCOMPARE(second->number, next + 1);
    for (CDataFile::slinedata* item : {first.get(), second.get()}) {
        QCOMPARE(c.value(item, QStringLiteral("Title")), QVariant("Untitled"));
        QCOMPARE(c.value(item, QStringLiteral("Rating")), QVariant(3));
        QCOMPARE(c.value(item, QStringLiteral("Artist")), QVariant(QStringList()));
        // The untouched date reads back as year 2000, month 1, day 1 under the day + month × 256 +
        // year × 65536 packing.
        QCOMPARE(c.value(item, QStringLiteral("Date")), QVariant(2000 * 65536 + 256 + 1));
    }
    QVERIFY(c.file->doc.items.isEmpty());
    // The mapping was written, as an option only.
    QVERIFY(c.option(OptionKeys::parserSetting).startsWith(QStringLiteral("2[,]Title[,]title[#]3[,]Image[,]images[#]")));
    QVERIFY(!c.file->local.modified);
    c.file->freeDataLine(first.get());
    c.file->freeDataLine(second.get());
}

QTEST_MAIN(tst_FieldMapping)
#include "tst_fieldmapping.moc"
