/*
 * Tests the currency and date settings dialog through its host window, which is built over a
 * collection document and the application settings. init gives each test fresh temporary folders,
 * settings and a collection. Each test sets the document's format values, opens the window, drives
 * its combo boxes and buttons, and then reads the document back. The data-driven rows pair each
 * input with what the controls should show and what OK should store. Cancel and the close button
 * are checked to leave the document untouched.
 */
#include "cursettingsdlg.h"
#include "dialogfixture.h"
#include "testfolders.h"

#include "appsettings.h"
#include "datafile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using DialogFixture::Collection;

// QtTest calls init before and cleanup after every slot, so each test function and each data row
// works on its own new fixture.
class tst_CurSettingsDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostWindowAndLists();
    void loadAndStore_data();
    void loadAndStore();
    void symbolIsCutToSixteenUnits_data();
    void symbolIsCutToSixteenUnits();
    void cancelAndCloseWriteNothing_data();
    void cancelAndCloseWriteNothing();
    void valuesAreShownWithTheNewFormat_data();
    void valuesAreShownWithTheNewFormat();

private:
    // Gives tests a place to write files, such as the translation file that hostWindowAndLists
    // loads.
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<Collection> c;
    std::unique_ptr<CCurSettingsDlgWin> win;
    // Points into win and is not owned; it is valid only while win lives.
    CCurSettingsDlg* dlg = nullptr;

    // The dialog reads the document when it is built, so tests must set the document's format
    // values before calling this. Any earlier window is destroyed first.
    void open()
    {
        win.reset(new CCurSettingsDlgWin(c->get(), settings.get(), nullptr));
        dlg = win->dlg;
    }
};

void tst_CurSettingsDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    c.reset(new Collection(settings.get()));
}

// Releases in the reverse order of construction, window first, because the window holds raw
// pointers to the collection's document and the settings.
void tst_CurSettingsDlg::cleanup()
{
    win.reset();
    c.reset();
    settings.reset();
    folders.reset();
}

void tst_CurSettingsDlg::hostWindowAndLists()
{
    // Only three strings are translated, and the checks below expect "Right", "Float (12.3)" and
    // the date patterns to stay in English. Entries without a translation fall back to the source
    // text.
    QVERIFY(DialogFixture::loadTranslations(settings.get(), folders->path("de.lng"),
                                            {{"Fixed", "Fest"}, {"Left", "Links"}, {"Date Format", "Datumsformat"}}));
    open();
    QCOMPARE(win->windowTitle(), QStringLiteral("Currency, Date Settings"));
    QCOMPARE(win->size(), QSize(400, 190));
    // The exact position is not fixed here; the test only requires the window to lie at
    // non-negative coordinates.
    QVERIFY(win->pos().x() >= 0 && win->pos().y() >= 0);
    auto texts = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    QCOMPARE(texts(dlg->positionCombo), (QStringList{"Hidden", "Links", "Right"}));
    QCOMPARE(texts(dlg->formatCombo), (QStringList{"Float (12.3)", "Fest (12.30)"}));
    QCOMPARE(texts(dlg->dateFormatCombo), (QStringList{"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD", "YYYY/DD/MM"}));
    QCOMPARE(dlg->datePatterns, (QStringList{"MM/dd/yyyy", "dd/MM/yyyy", "yyyy/MM/dd", "yyyy/dd/MM"}));
    const QStringList symbols = texts(dlg->currencyCombo);
    // Twelve entries: index 0, which is not checked, then three single-character signs given by
    // code point, then "Fr" and seven three-letter codes.
    QCOMPARE(symbols.size(), 12);
    QCOMPARE(symbols.at(1), QString(QChar(0x20AC)));
    QCOMPARE(symbols.at(2), QString(QChar(0x00A3)));
    QCOMPARE(symbols.at(3), QString(QChar(0x00A5)));
    QCOMPARE(symbols.mid(4), (QStringList{"Fr", "USD", "EUR", "GBP", "CAD", "AUD", "JPY", "CHF"}));
    QVERIFY(dlg->currencyCombo->isEditable());
    QVERIFY(!dlg->positionCombo->isEditable());
    QCOMPARE(dlg->dateFormatLabel->text(), QStringLiteral("Datumsformat"));
    // result stays 0 until OK is pressed.
    QCOMPARE(dlg->result, 0);

    win->show();
    // None of these keys ends the dialog, so the window must still be visible afterwards.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(win.get(), Qt::Key(key));
    QVERIFY(win->isVisible());
}

void tst_CurSettingsDlg::loadAndStore_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("shownPosition");
    QTest::addColumn<int>("shownFormat");
    QTest::addColumn<int>("shownDate");
    QTest::addColumn<int>("storedPosition");
    QTest::addColumn<int>("storedFormat");
    QTest::addColumn<QString>("storedDate");

    // Columns: the values preset in the document, then the indices the three combo boxes should
    // show, then what OK should write back.
    QTest::newRow("defaults") << 0 << 0 << "" << "MM/dd/yyyy" << 0 << 0 << 0 << 0 << 0 << "MM/dd/yyyy";
    QTest::newRow("all set") << 2 << 1 << "CHF" << "yyyy/dd/MM" << 2 << 1 << 3 << 2 << 1 << "yyyy/dd/MM";
    QTest::newRow("symbol not offered") << 1 << 0 << "kr" << "dd/MM/yyyy" << 1 << 0 << 1 << 1 << 0 << "dd/MM/yyyy";
    // Position 7 and format -3 have no entry, so nothing is selected (-1) and OK stores 0.
    // "d.M.yy" is not a listed pattern, so it also shows -1 and OK stores the first pattern.
    QTest::newRow("out of range") << 7 << -3 << "$" << "d.M.yy" << -1 << -1 << -1 << 0 << 0 << "MM/dd/yyyy";
    // Pattern matching is case-sensitive: "mm/dd/yyyy" matches no entry, so OK replaces it with
    // "MM/dd/yyyy".
    QTest::newRow("pattern differs in case") << 1 << 1 << "$" << "mm/dd/yyyy" << 1 << 1 << -1 << 1 << 1
                                             << "MM/dd/yyyy";
}

void tst_CurSettingsDlg::loadAndStore()
{
    QFETCH(int, position);
    QFETCH(int, format);
    QFETCH(QString, symbol);
    QFETCH(QString, date);
    CDataFile::sDocSettings& s = c->get()->doc.format;
    s.currencyPosition = position;
    s.numberFormat = format;
    s.currencySymbol = symbol;
    s.dateFormat = date;
    open();
    QTEST(dlg->positionCombo->currentIndex(), "shownPosition");
    QTEST(dlg->formatCombo->currentIndex(), "shownFormat");
    QTEST(dlg->dateFormatCombo->currentIndex(), "shownDate");
    // The combo box is editable, so a symbol such as "kr" that is not in the list still appears as
    // the edit text and goes back unchanged.
    QCOMPARE(dlg->currencyCombo->currentText(), symbol);
    win->show();
    dlg->okButton->click();
    QVERIFY(!win->isVisible());
    QCOMPARE(dlg->result, 1);
    QTEST(s.currencyPosition, "storedPosition");
    QTEST(s.numberFormat, "storedFormat");
    QTEST(s.dateFormat, "storedDate");
    QCOMPARE(s.currencySymbol, symbol);
}

void tst_CurSettingsDlg::symbolIsCutToSixteenUnits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The cut counts UTF-16 code units, so 20 letters keep their first 16.
    QTest::newRow("20 characters") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOP";
    QTest::newRow("16 characters") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMNOP";
    // A pair that would be split at the cut is dropped whole.
    QTest::newRow("pair across the cut") << QString(15, 'x') + QString::fromUtf8("\U0001F4B0") + "y"
                                         << QString(15, 'x');
    // 14 units plus a two-unit pair make exactly 16, so the pair stays and only "yz" is dropped.
    QTest::newRow("pair inside") << QString(14, 'x') + QString::fromUtf8("\U0001F4B0") + "yz"
                                 << QString(14, 'x') + QString::fromUtf8("\U0001F4B0");
}

void tst_CurSettingsDlg::symbolIsCutToSixteenUnits()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // The window is never shown; clicking OK stores the symbol anyway.
    open();
    dlg->currencyCombo->setEditText(typed);
    dlg->okButton->click();
    QCOMPARE(c->get()->doc.format.currencySymbol, stored);
}

void tst_CurSettingsDlg::cancelAndCloseWriteNothing_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close button") << true;
}

void tst_CurSettingsDlg::cancelAndCloseWriteNothing()
{
    QFETCH(bool, closeButton);
    // A pattern outside the list makes an unchanged value prove that nothing was written. A fresh
    // document gives position 0 and an empty symbol.
    c->get()->doc.format.dateFormat = QStringLiteral("d.M.yy");
    open();
    win->show();
    dlg->positionCombo->setCurrentIndex(2);
    dlg->currencyCombo->setEditText(QStringLiteral("EUR"));
    dlg->dateFormatCombo->setCurrentIndex(1);
    // close() sends the same close event as the window's title-bar button.
    if (closeButton)
        win->close();
    else
        dlg->cancelButton->click();
    QVERIFY(!win->isVisible());
    QCOMPARE(dlg->result, 0);
    const CDataFile::sDocSettings& s = c->get()->doc.format;
    QCOMPARE(s.currencyPosition, 0);
    QVERIFY(s.currencySymbol.isEmpty());
    QCOMPARE(s.dateFormat, QStringLiteral("d.M.yy"));
}

void tst_CurSettingsDlg::valuesAreShownWithTheNewFormat_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("date");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("day");
    // Position 1 puts the symbol before the amount and format 1 gives two decimals, so 12.3 prints
    // as "$12.30". Date index 0 is month/day/year.
    QTest::newRow("dollar before, fixed") << 1 << 1 << "$" << 0 << "$12.30" << "03/25/2021";
    QTest::newRow("euro after, float") << 2 << 0 << QString(QChar(0x20AC)) << 1 << QString("12.3") + QChar(0x20AC)
                                       << "25/03/2021";
    // Position 0 hides the symbol even though "USD" was entered.
    QTest::newRow("hidden") << 0 << 1 << "USD" << 2 << "12.30" << "2021/03/25";
}

void tst_CurSettingsDlg::valuesAreShownWithTheNewFormat()
{
    QFETCH(int, position);
    QFETCH(int, format);
    QFETCH(QString, symbol);
    QFETCH(int, date);
    // addField returns the new field's index, which also indexes each item's values.
    const int price = c->addField(CDataFile::ET_NUMBER, "Price");
    c->get()->doc.fields[price].flags = 1; // a money field
    const int bought = c->addField(CDataFile::ET_DATE, "Bought");
    // Each item value points to storage for its field: a double for the number, and an int for the
    // date. The date packs year * 65536 + month * 256 + day, so 2021-03-25 becomes 132449049,
    // which the expected strings show as 03/25/2021, 25/03/2021 or 2021/03/25.
    CDataFile::slinedata* item = c->addItem();
    *static_cast<double*>(item->values[price]) = 12.3;
    *static_cast<int*>(item->values[bought]) = 2021 * 65536 + 3 * 256 + 25;
    open();
    dlg->positionCombo->setCurrentIndex(position);
    dlg->formatCombo->setCurrentIndex(format);
    dlg->currencyCombo->setEditText(symbol);
    dlg->dateFormatCombo->setCurrentIndex(date);
    // OK writes the new format into the document, so the texts read next use it.
    dlg->okButton->click();
    QTEST(c->get()->fieldToText(item, price, true), "money");
    QTEST(c->get()->fieldToText(item, bought, true), "day");
}

// Creates the application object and runs every private slot in order of declaration.
QTEST_MAIN(tst_CurSettingsDlg)
#include "tst_cursettingsdlg.moc"
