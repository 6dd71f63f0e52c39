/*
 * Checks the predefined field catalogue that the field dialog builds: a single dialog window is
 * created in initTestCase and every test then reads its predefinedFields vector and predefinedList
 * widget through the borrowed dlg pointer. The data-driven entries test checks each of the 51
 * catalogue entries by position, while the other tests check that the list widget mirrors the
 * catalogue names behind a leading Custom row, fingerprint every value list with a SHA-1 digest
 * plus a few exact spellings, and check the country list. All tests rely on initTestCase having
 * run, because dlg is null until then.
 */
#include "tefielddlg.h"

#include "appsettings.h"
#include "testfolders.h"

#include <QCryptographicHash>
#include <QListWidget>
#include <QSet>
#include <QtTest>

#include <memory>

class tst_FieldCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void entries_data();
    void entries();
    void predefinedListShowsCustomThenEveryListName();
    void valueListsAsWritten();
    void countriesFromAfghanistanToZimbabwe();

private:
    // Owned fixtures; cleanupTestCase resets them explicitly in reverse creation order, so their
    // destruction order is not left to the declaration order.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CTEFieldDlgWin> win;
    // Non-owning pointer into win, valid only between initTestCase and cleanupTestCase.
    CTEFieldDlg* dlg = nullptr;
};

void tst_FieldCatalogue::initTestCase()
{
    // Folders come first, then the settings, then the window, and cleanup undoes them in the
    // opposite order.
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    // The window only borrows the settings pointer, so settings must outlive win.
    win.reset(new CTEFieldDlgWin(nullptr, settings.get(), nullptr));
    dlg = win->fieldDlg;
}

void tst_FieldCatalogue::cleanupTestCase()
{
    // The window goes first because it still holds a pointer to settings.
    win.reset();
    settings.reset();
    folders.reset();
}

// Each row tag is also the expected list name (reservedText1), which differs from the title for
// variants: the row "Media (Painting)" expects the title "Media". The currency column is compared
// with flags, and only Price and Est.Value expect 1.
void tst_FieldCatalogue::entries_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("valueCount");
    QTest::addColumn<int>("currency");
    // Positions are 1-based and must match the catalogue order exactly.
    QTest::newRow("Manufacturer") << 1 << "Manufacturer" << "manufacturer" << int(CDataFile::ET_CATEGORY) << 0 << 0;
    QTest::newRow("Publisher") << 2 << "Publisher" << "publisher" << int(CDataFile::ET_CATEGORY) << 0 << 0;
    QTest::newRow("Production date") << 3 << "Date" << "date" << int(CDataFile::ET_DATE) << 0 << 0;
    QTest::newRow("ID or Serial") << 4 << "ID or Serial" << "id" << int(CDataFile::ET_STRING) << 0 << 0;
    QTest::newRow("Status") << 5 << "Status" << "stat" << int(CDataFile::ET_FIXEDCATEGORY) << 7 << 0;
    QTest::newRow("BarCode") << 6 << "BarCode" << "code" << int(CDataFile::ET_STRING) << 0 << 0;
    QTest::newRow("Quantity") << 7 << "Quantity" << "quantity" << int(CDataFile::ET_INTEGER) << 0 << 0;
    QTest::newRow("Price") << 8 << "Price" << "price" << int(CDataFile::ET_NUMBER) << 0 << 1;
    QTest::newRow("Est.Value") << 9 << "Est.Value" << "value" << int(CDataFile::ET_NUMBER) << 0 << 1;
    QTest::newRow("Rating") << 10 << "Rating" << "rating" << int(CDataFile::ET_RATING) << 0 << 0;
    QTest::newRow("My Rating") << 11 << "My Rating" << "myrating" << int(CDataFile::ET_RATING) << 0 << 0;
    QTest::newRow("Time") << 12 << "Time" << "time" << int(CDataFile::ET_TIME) << 0 << 0;
    QTest::newRow("Geo Location") << 13 << "Geo Location" << "gloc" << int(CDataFile::ET_LOCATION) << 0 << 0;
    QTest::newRow("Formula") << 14 << "Formula" << "formula" << int(CDataFile::ET_FORMULA) << 0 << 0;
    QTest::newRow("Media") << 15 << "Media" << "media" << int(CDataFile::ET_CATEGORY) << 7 << 0;
    // Rows 15 to 18 share the title and id "media" and differ only in value count, so the
    // position, not the id, picks out an entry.
    QTest::newRow("Media (Video/Audio)") << 16 << "Media" << "media" << int(CDataFile::ET_CATEGORY) << 10 << 0;
    QTest::newRow("Media (Software)") << 17 << "Media" << "media" << int(CDataFile::ET_CATEGORY) << 4 << 0;
    QTest::newRow("Media (Painting)") << 18 << "Media" << "media" << int(CDataFile::ET_CATEGORY) << 12 << 0;
    QTest::newRow("Material") << 19 << "Material" << "material" << int(CDataFile::ET_CATEGORY) << 7 << 0;
    QTest::newRow("Material (Toy)") << 20 << "Material" << "material" << int(CDataFile::ET_CATEGORY) << 9 << 0;
    QTest::newRow("Material (Printing)") << 21 << "Material" << "material" << int(CDataFile::ET_CATEGORY) << 5 << 0;
    QTest::newRow("Format") << 22 << "Format" << "format" << int(CDataFile::ET_CATEGORY) << 0 << 0;
    QTest::newRow("Format (Books)") << 23 << "Format" << "format" << int(CDataFile::ET_CATEGORY) << 10 << 0;
    QTest::newRow("Shape") << 24 << "Shape" << "shape" << int(CDataFile::ET_CATEGORY) << 6 << 0;
    QTest::newRow("Type") << 25 << "Type" << "type" << int(CDataFile::ET_CATEGORY) << 0 << 0;
    QTest::newRow("Type (TAGs)") << 26 << "Type" << "type" << int(CDataFile::ET_TAGS) << 0 << 0;
    QTest::newRow("Category") << 27 << "Category" << "categ" << int(CDataFile::ET_CATEGORY) << 0 << 0;
    QTest::newRow("Category (TAGs)") << 28 << "Category" << "categ" << int(CDataFile::ET_TAGS) << 0 << 0;
    QTest::newRow("Category (Software)") << 29 << "Category" << "categ" << int(CDataFile::ET_CATEGORY) << 13 << 0;
    QTest::newRow("License Type (Software)") << 30 << "Type" << "type" << int(CDataFile::ET_CATEGORY) << 5 << 0;
    QTest::newRow("Platforms (Mac/PC)") << 31 << "Platforms" << "platform" << int(CDataFile::ET_TAGS) << 10 << 0;
    QTest::newRow("Platforms (Games)") << 32 << "Platforms" << "platform" << int(CDataFile::ET_TAGS) << 11 << 0;
    QTest::newRow("Genre") << 33 << "Genre" << "genre" << int(CDataFile::ET_TAGS) << 26 << 0;
    QTest::newRow("Style (Painting)") << 34 << "Style" << "style" << int(CDataFile::ET_TAGS) << 12 << 0;
    QTest::newRow("Genre (Games)") << 35 << "Genre" << "genre" << int(CDataFile::ET_TAGS) << 11 << 0;
    QTest::newRow("Idioms") << 36 << "Idioms" << "idioms" << int(CDataFile::ET_TAGS) << 9 << 0;
    QTest::newRow("Rarity") << 37 << "Rarity" << "rarity" << int(CDataFile::ET_RATING) << 0 << 0;
    QTest::newRow("Date Acquired") << 38 << "Date Acquired" << "adate" << int(CDataFile::ET_DATE) << 0 << 0;
    QTest::newRow("Condition") << 39 << "Condition" << "condition" << int(CDataFile::ET_FIXEDCATEGORY) << 6 << 0;
    QTest::newRow("Defects") << 40 << "Defects" << "defects" << int(CDataFile::ET_STRING) << 0 << 0;
    QTest::newRow("Description") << 41 << "Description" << "descr" << int(CDataFile::ET_TEXT) << 0 << 0;
    // The 257 country values are examined further in countriesFromAfghanistanToZimbabwe.
    QTest::newRow("Country") << 42 << "Country" << "country" << int(CDataFile::ET_CATEGORY) << 257 << 0;
    QTest::newRow("Address") << 43 << "Address" << "addr" << int(CDataFile::ET_STRING) << 0 << 0;
    QTest::newRow("Size") << 44 << "Size" << "size" << int(CDataFile::ET_STRING) << 0 << 0;
    QTest::newRow("Weight") << 45 << "Weight" << "weight" << int(CDataFile::ET_STRING) << 0 << 0;
    QTest::newRow("Color") << 46 << "Color" << "color" << int(CDataFile::ET_CATEGORY) << 16 << 0;
    QTest::newRow("Language") << 47 << "Language" << "lang" << int(CDataFile::ET_CATEGORY) << 129 << 0;
    QTest::newRow("Notes") << 48 << "Notes" << "notes" << int(CDataFile::ET_TEXT) << 0 << 0;
    QTest::newRow("Comments") << 49 << "Comments" << "comments" << int(CDataFile::ET_TEXT) << 0 << 0;
    QTest::newRow("Links") << 50 << "Links" << "links" << int(CDataFile::ET_TEXT) << 0 << 0;
    QTest::newRow("Custom field") << 51 << "Custom field" << "custom" << int(CDataFile::ET_STRING) << 0 << 0;
}

void tst_FieldCatalogue::entries()
{
    QFETCH(int, position);
    QFETCH(QString, title);
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(int, valueCount);
    QFETCH(int, currency);
    // QCOMPARE returns from the test on failure, so a catalogue of the wrong size stops the row
    // before at() is reached.
    QCOMPARE(dlg->predefinedFields.size(), 51);
    // Converts the 1-based position to an index: position 1 reads index 0.
    const CDataFile::sdtype& entry = dlg->predefinedFields.at(position - 1);
    // currentDataTag() yields a C string, and every tag here is plain ASCII, so Latin-1 decoding
    // is exact.
    QCOMPARE(entry.reservedText1, QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(entry.title, title);
    QCOMPARE(entry.fieldID, id);
    QCOMPARE(entry.type, type);
    QCOMPARE(entry.values.size(), valueCount);
    QCOMPARE(entry.flags, currency);
    // No entry in the catalogue is expected to carry props or a second reserved text.
    QVERIFY(entry.props.isEmpty());
    QVERIFY(entry.reservedText2.isEmpty());
}

void tst_FieldCatalogue::predefinedListShowsCustomThenEveryListName()
{
    // 52 rows: one Custom row plus the 51 catalogue entries.
    QCOMPARE(dlg->predefinedList->count(), 52);
    QCOMPARE(dlg->predefinedList->item(0)->text(), QStringLiteral("Custom"));
    // Row r shows the name of catalogue entry r-1, so the list keeps the catalogue order.
    for (int row = 1; row < 52; ++row)
        QCOMPARE(dlg->predefinedList->item(row)->text(), dlg->predefinedFields.at(row - 1).reservedText1);
    // The Custom row starts selected.
    QCOMPARE(dlg->predefinedList->currentRow(), 0);
}

void tst_FieldCatalogue::valueListsAsWritten()
{
    // Every value followed by a line feed, every list closed by a record separator, in catalogue
    // order: the digest of the lists as the catalogue's definition writes them.
    QCryptographicHash digest(QCryptographicHash::Sha1);
    // qAsConst keeps the range-for from detaching the shared container.
    for (const CDataFile::sdtype& entry : qAsConst(dlg->predefinedFields)) {
        for (const QString& value : entry.values)
            digest.addData(value.toUtf8() + '\n');
        // The 0x1E byte closes each list, so an entry with no values still adds one byte, and
        // moving a value into a neighbouring list changes the result.
        digest.addData("\x1e");
    }
    // Any change to any value list, or to their order, needs this expected hex digest to be
    // regenerated.
    QCOMPARE(digest.result().toHex(), QByteArray("10f7150c42b1c7610e6ad05077a49b6b4973e764"));

    // Spellings and order are data.
    auto values = [this](int position) { return dlg->predefinedFields.at(position - 1).values; };
    QCOMPARE(values(5).first(), QStringLiteral("In collection"));
    QCOMPARE(values(39).first(), QStringLiteral("New"));
    // Position 33 is Genre; its fifth value is checked exactly as spelled.
    QCOMPARE(values(33).at(4), QStringLiteral("Coocking"));
    QCOMPARE(values(18).at(9), QStringLiteral("Tempra"));
    QCOMPARE(values(36).at(1), QStringLiteral("Bodegon"));
}

void tst_FieldCatalogue::countriesFromAfghanistanToZimbabwe()
{
    // Index 41 is position 42; the next line confirms it is the Country entry before the values
    // are trusted.
    const QVector<QString> countries = dlg->predefinedFields.at(41).values;
    QCOMPARE(dlg->predefinedFields.at(41).reservedText1, QStringLiteral("Country"));
    QCOMPARE(countries.size(), 257);
    QCOMPARE(countries.first(), QStringLiteral("Afghanistan"));
    QCOMPARE(countries.last(), QStringLiteral("Zimbabwe"));
    // The set is only as large as the vector when no country name appears twice.
    QCOMPARE(QSet<QString>(countries.begin(), countries.end()).size(), 257);
}

// Generates main(), which creates the application object that the widgets need; the moc include is
// required because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(tst_FieldCatalogue)
#include "tst_fieldcatalogue.moc"
