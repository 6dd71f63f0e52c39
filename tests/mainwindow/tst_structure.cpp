/*
 * Drives the collection window's structure commands (database settings, password, user files
 * folder, localization, currency settings, refresh) and checks what each one changed. Each test
 * builds a DocumentFixture, then plants markers whose survival or loss shows which rebuild steps
 * ran: an icon stamp of 5, thumbnail name 999, a "stale" field id and an emptied grid. It then
 * triggers the action while hooks answer the modal dialogs. cleanup resets those hooks after each
 * run, so one row's answers never reach the next test's dialogs.
 */
#include "documentfixture.h"

#include "categorylist.h"
#include "cursettingsdlg.h"
#include "dbstructuredlg.h"
#include "entrydlg.h"
#include "gridmodel.h"
#include "languagefile.h"
#include "listwidget.h"
#include "optionkeys.h"
#include "statuswidget.h"
#include "storage.h"
#include "translate.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace ZRTest;

namespace {

// Only messages the status widget still lists count, so this is checked right after the action,
// before any message ages out.
bool statusShows(CCollector* c, const QString& text)
{
    for (const CStatusWidget::stexts& message : c->statusWidget->messages()) {
        if (message.text == text)
            return true;
    }
    return false;
}

// The user's language with a table of the given "source##translation" lines.
void useLanguage(CCollector* c, const QString& folder, const QString& name, const QStringList& lines)
{
    // The table file is written into the fixture's folder and loaded before the language name is
    // set, so both describe the same language.
    const QString path = folder + QStringLiteral("/lang.txt");
    QVERIFY(ZRTest::writeLanguageFile(path, lines));
    c->translator->setLang(path);
    c->appSettings->language = name;
}

// The collection as opened: the image store follows the collection's preview settings, and the
// entry form exists.
void settle(CCollector* c)
{
    // The collection's preview settings are copied into both the settings object and the storage's
    // own copy, so branches that leave storage alone still pass the later comparisons against the
    // record.
    c->storageSettings->imagesPerItem = c->docRecord->imagesPerItem;
    c->storageSettings->previewQuality = c->docRecord->previewQuality;
    c->storage->settings.imagesPerItem = c->docRecord->imagesPerItem;
    c->storage->settings.previewQuality = c->docRecord->previewQuality;
    // The entry form must exist before the action, and the modified flag is cleared, so the later
    // checks see only what the action did.
    c->rebuildEntryDlg();
    c->dataFile->local.modified.clear();
}

// Returns null when the collection has no icon field (a negative index); otherwise the icon value
// of the given item.
CDataFile::SDTIcon* iconOf(CDataFile* df, int item)
{
    const int field = df->indexByFieldType(CDataFile::ET_ICON);
    return field < 0 ? nullptr : static_cast<CDataFile::SDTIcon*>(df->doc.items.at(item)->values[field]);
}

} // namespace

class tst_Structure : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row.
    void cleanup() { CModalSeam::resetHooks(); }

    void changeStructureBranches_data();
    void changeStructureBranches();
    void setPassword_data();
    void setPassword();
    void userFilesFolderIsMadeAndShown();
    void localize_data();
    void localize();
    void currencySettings_data();
    void currencySettings();
    void refreshRecomputesFormulasAndThumbnails();
};

void tst_Structure::changeStructureBranches_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("accept");
    // The stored value is the combo index plus one, so index 0 and index 1 leave the collection
    // unchanged; index 2 gives 3 images.
    QTest::addColumn<int>("countIndex");   // "Images for preview:", the collection has 1
    QTest::addColumn<int>("qualityIndex"); // "Preview quality:", the collection has 2
    QTest::addColumn<bool>("localize");
    QTest::addColumn<bool>("rename");
    // What happened:
    QTest::addColumn<bool>("changed");     // status message and modified flag
    QTest::addColumn<bool>("formRebuilt");
    QTest::addColumn<bool>("gridRefilled");
    QTest::addColumn<bool>("thumbsRebuilt");
    QTest::addColumn<bool>("stampsRenewed");

    // Rows read silent, accept, countIndex, qualityIndex, localize, rename, then changed,
    // formRebuilt, gridRefilled, thumbsRebuilt, stampsRenewed; the cancelled row asks for every
    // change, so all outcomes false show the cancel drops them.
    QTest::newRow("cancelled") << false << false << 2 << 2 << true << true << false << false << false << false << false;
    QTest::newRow("ok, nothing changed") << false << true << 0 << 1 << false << false << true << true << false << false
                                         << false;
    QTest::newRow("ok, more previews") << false << true << 2 << 1 << false << false << true << true << true << true
                                       << false;
    // Only a new quality renews the icon stamps; more previews alone rebuild the thumbnails but
    // keep the stamps.
    QTest::newRow("ok, other quality") << false << true << 0 << 2 << false << false << true << true << true << true
                                       << true;
    QTest::newRow("ok, localize") << false << true << 0 << 1 << true << false << true << true << true << false << false;
    QTest::newRow("ok, previews and localize") << false << true << 1 << 1 << true << false << true << true << true
                                               << true << false;
    QTest::newRow("ok, renamed") << false << true << 0 << 1 << false << true << true << true << true << false << false;
    // Silent skips the dialog, so accept is unused; the grid, tree and thumbnails are still
    // rebuilt and the file is marked modified, without a status message or a new form.
    QTest::newRow("silent") << true << false << 0 << 1 << false << false << false << true << true << true << false;
}

void tst_Structure::changeStructureBranches()
{
    QFETCH(bool, silent);
    QFETCH(bool, accept);
    QFETCH(int, countIndex);
    QFETCH(int, qualityIndex);
    QFETCH(bool, localize);
    QFETCH(bool, rename);
    QFETCH(bool, changed);
    QFETCH(bool, formRebuilt);
    QFETCH(bool, gridRefilled);
    QFETCH(bool, thumbsRebuilt);
    QFETCH(bool, stampsRenewed);

    DocumentFixture f;
    f.create(2);
    CCollector* c = f.collector;
    QVERIFY(c->saveDocument(false));
    // A German table gives the localize step a language to translate into; the queued Yes answers
    // its question.
    useLanguage(c, f.folders.root(), QStringLiteral("Deutsch"), {QStringLiteral("Coins##Münzen")});
    c->docRecord->imagesPerItem = 1;
    c->docRecord->previewQuality = 2;
    settle(c);
    QVERIFY(iconOf(f.file(), 0));
    // Each marker is replaced only if the step that rebuilds it runs: stamps, thumbnail names,
    // category tree.
    iconOf(f.file(), 0)->stamp = 5;
    c->storage->thumbNames.insert(999, QStringLiteral("marker"));
    c->categoryList->fieldIds = QStringList{QStringLiteral("stale")};
    // QPointer turns null when the form is deleted, so form.isNull() shows that a new form was
    // built.
    const QPointer<CEntryDlgWin> form = c->entryDialog();
    // The grid emptied here shows the items again only if it is refilled.
    c->listWidget->gridModel->setRows({});
    const auto refilled = [&] { return c->listWidget->gridModel->rowCount() == c->docRecord->items.size(); };

    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes"); // the localize question
    QStringList shown;
    // Only the structure dialog is filled in and closed by OK or Cancel; any other dialog is
    // simply closed with result 0.
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* window = qobject_cast<CDBStructureDlgWin*>(dialog)) {
            shown << window->windowTitle();
            CDBStructureDlg* settings = window->dlg;
            settings->previewCountCombo->setCurrentIndex(countIndex);
            settings->previewQualityCombo->setCurrentIndex(qualityIndex);
            settings->localizeCheck->setChecked(localize);
            if (rename)
                settings->nameEdit->setText(QStringLiteral("Renamed"));
            if (accept)
                settings->OnOk();
            else
                settings->OnCancel();
        }
        dialog->close();
        return 0;
    };
    // The handler called with true runs without showing the dialog.
    if (silent)
        c->OnChangeStructure(true);
    else
        c->actDbSettings->trigger();

    QCOMPARE(shown, silent ? QStringList() : QStringList{"Database Settings"});
    QCOMPARE(statusShows(c, QStringLiteral("Structure changed")), changed);
    QCOMPARE(bool(f.file()->local.modified), changed || silent);
    QCOMPARE(form.isNull(), formRebuilt);
    QVERIFY(c->entryDialog());
    QCOMPARE(refilled(), gridRefilled);
    QCOMPARE(!c->categoryList->fieldIds.contains(QStringLiteral("stale")), gridRefilled); // the tree with it
    QCOMPARE(!c->storage->thumbNames.contains(999), thumbsRebuilt);
    QCOMPARE(iconOf(f.file(), 0)->stamp != 5, stampsRenewed);
    // A preview change is taken only on OK with indexes other than 0 and 1; for "ok, more
    // previews" the count goes to 3 and the quality stays 2.
    const bool previewTaken = accept && (countIndex != 0 || qualityIndex != 1);
    QCOMPARE(int(c->docRecord->imagesPerItem), previewTaken ? countIndex + 1 : 1);
    QCOMPARE(int(c->docRecord->previewQuality), previewTaken ? qualityIndex + 1 : 2);
    QCOMPARE(c->storageSettings->imagesPerItem, int(c->docRecord->imagesPerItem));
    QCOMPARE(c->storage->settings.previewQuality, int(c->docRecord->previewQuality));
    QCOMPARE(c->docRecord->options.value(OptionKeys::localized) == QLatin1String("true"), accept && localize);
    // Every branch, cancel included, must leave autosave running again.
    QVERIFY(!c->autosaveSuspended);
}

void tst_Structure::setPassword_data()
{
    // An empty stored password means none is set, and then the old text is not checked.
    QTest::addColumn<QString>("stored"); // empty: the collection has no password
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("repeatText");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("after"); // the password that opens it now; empty: none
    QTest::addColumn<bool>("saved");

    QTest::newRow("mismatch") << "abc" << "abc" << "new1" << "new2"
                              << "Your new password didn't match confirmation!" << "abc" << false;
    QTest::newRow("wrong old") << "abc" << "xyz" << "n" << "n" << "Wrong old password!" << "abc" << false;
    QTest::newRow("none set, any old") << "" << "whatever" << "n" << "n" << "" << "n" << true;
    QTest::newRow("changed") << "abc" << "abc" << "n2" << "n2" << "" << "n2" << true;
    QTest::newRow("empty new removes") << "abc" << "abc" << "" << "" << "" << "" << true;
    // Cyrillic letters are refused with a message, and the old password and the unsaved file stay
    // as they were.
    QTest::newRow("characters the cipher cannot carry")
        << "abc" << "abc" << QStringLiteral("пароль") << QStringLiteral("пароль")
        << "The password contains characters that can't be stored. Please use other characters." << "abc" << false;
}

void tst_Structure::setPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, repeatText);
    QFETCH(QString, message);
    QFETCH(QString, after);
    QFETCH(bool, saved);

    DocumentFixture f;
    f.create(1);
    CCollector* c = f.collector;
    // The file is not on disk yet, so its existence afterwards shows whether the action saved it.
    QVERIFY(f.file()->setPassword(stored));
    QVERIFY(!QFileInfo::exists(f.path()));

    QStringList messages;
    bool masked = true;
    // A box with three line edits is the password form, filled as old, new and repeat and
    // confirmed; any other box is a message whose text is recorded.
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        if (box && fields.size() == 3) {
            for (QLineEdit* field : fields)
                masked = masked && field->echoMode() == QLineEdit::Password;
            fields.at(0)->setText(oldText);
            fields.at(1)->setText(newText);
            fields.at(2)->setText(repeatText);
            box->infoDlg->okButton->click();
        } else if (box) {
            messages << box->infoDlg->textLabel->text();
        }
        dialog->close();
        return 0;
    };
    c->actSetPassword->trigger();

    QVERIFY(masked);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.file()->doc.passwordFlag != 0, !after.isEmpty());
    if (!after.isEmpty()) {
        // The password with an added character must fail, so the check is not passing for any
        // text.
        QVERIFY(f.file()->checkPassword(after, QString()));
        QVERIFY(!f.file()->checkPassword(after + QStringLiteral("x"), QString()));
    }
    QCOMPARE(QFileInfo::exists(f.path()), saved);
    if (saved) {
        CDataFile::sDBFile head;
        // Reading the saved head confirms that the password flag reached the disk, not only the
        // open document.
        QVERIFY(CDataFile::loadDBPreview(f.path(), head, QString(), nullptr));
        QCOMPARE(head.passwordFlag != 0, !after.isEmpty());
    }
}

void tst_Structure::userFilesFolderIsMadeAndShown()
{
    DocumentFixture f;
    f.create(0, QStringLiteral("Coins"));
    CCollector* c = f.collector;
    // The action's enabled state follows the open document, so it is refreshed before the trigger.
    c->updateControlStatus(false);
    c->actUserFiles->trigger();
    // The folder is made inside the collection's own directory, named after the collection.
    const QString path = f.folders.path(QStringLiteral("docs/Coins.zr/Coins/custom-files/"));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(f.urls.urls, QList<QUrl>{QUrl::fromLocalFile(path)});

    // Nothing open: the entry is off and nothing is made.
    f.file()->clearDoc();
    c->updateControlStatus(false);
    QVERIFY(!c->actUserFiles->isEnabled());
    // Called directly with no collection open, the handler opens nothing, so the one recorded URL
    // is still the only one.
    c->OnShowUserFiles();
    QCOMPARE(f.urls.urls.size(), 1);
}

void tst_Structure::localize_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("translated");
    QTest::newRow("translated") << "Deutsch" << "Yes" << true << true;
    QTest::newRow("declined") << "Deutsch" << "No" << true << false;
    // English and an empty language skip the question and leave everything untouched.
    QTest::newRow("English") << "English" << "Yes" << false << false;
    QTest::newRow("no language") << "" << "Yes" << false << false;
}

void tst_Structure::localize()
{
    QFETCH(QString, language);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, translated);

    DocumentFixture f;
    f.create(0);
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    // A category field with two values, of which only Gold has a translation; gridColumn 1 puts it
    // among the grid's columns.
    CDataFile::sdtype metal;
    metal.type = CDataFile::ET_CATEGORY;
    metal.fieldID = QStringLiteral("metal");
    metal.title = QStringLiteral("Metal");
    metal.values = {QStringLiteral("Gold"), QStringLiteral("Copper")};
    metal.gridColumn = 1;
    metal.gridPos = 1;
    df->doc.fields.append(metal);
    const int category = df->doc.fields.size() - 1;
    for (int i = 0; i < 2; ++i) {
        auto* item = new CDataFile::slinedata;
        df->construcDataLine(item);
        df->doc.items.append(item);
    }
    const CDataFile::sdtype& field = df->doc.fields.at(category);
    *static_cast<QString*>(df->doc.items.at(0)->values[category]) = QStringLiteral("Gold");
    *static_cast<QString*>(df->doc.items.at(1)->values[category]) = QStringLiteral("Copper");
    const QString firstTitle = df->doc.fields.at(0).title;
    useLanguage(c, f.folders.root(), language, {QStringLiteral("Metal##Metall"), QStringLiteral("Gold##Gold-DE")});

    DocBoxes boxes;
    boxes.answers << answer;
    // The return value says whether a translation was made; a declined question gives false.
    QCOMPARE(c->OnLocalize(), translated);

    QCOMPARE(boxes.texts(), asked ? QStringList{"Localize to Current Language ?"} : QStringList());
    const CDataFile::sdtype& after = df->doc.fields.at(category);
    QCOMPARE(after.title, translated ? QStringLiteral("Metall") : QStringLiteral("Metal"));
    QCOMPARE(after.values, (QVector<QString>{translated ? QStringLiteral("Gold-DE") : QStringLiteral("Gold"),
                                             QStringLiteral("Copper")}));
    QCOMPARE(*static_cast<QString*>(df->doc.items.at(0)->values[category]),
             translated ? QStringLiteral("Gold-DE") : QStringLiteral("Gold"));
    QCOMPARE(*static_cast<QString*>(df->doc.items.at(1)->values[category]), QStringLiteral("Copper"));
    // The first field's title is not in the table and must stay as it was.
    QCOMPARE(df->doc.fields.at(0).title, firstTitle);
    QCOMPARE(df->doc.options.value(OptionKeys::localized), translated ? QStringLiteral("true") : QString());
    if (translated) {
        bool listed = false;
        // The grid's column titles must pick up the translated field title.
        for (const CDataFile::snames& column : qAsConst(df->local.columns))
            listed = listed || column.title == QLatin1String("Metall");
        QVERIFY(listed);
    }
}

void tst_Structure::currencySettings_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("closed without OK") << false;
}

void tst_Structure::currencySettings()
{
    QFETCH(bool, ok);
    DocumentFixture f;
    f.create(2);
    CCollector* c = f.collector;
    QVERIFY(c->saveDocument(false));
    settle(c);
    const QPointer<CEntryDlgWin> form = c->entryDialog();
    // The grid emptied here shows the items again only if it is refilled.
    c->listWidget->gridModel->setRows({});
    const auto refilled = [&] { return c->listWidget->gridModel->rowCount() == c->docRecord->items.size(); };

    DocBoxes boxes;
    QStringList shown;
    // OnExit closes the dialog without taking the settings, like closing it without OK.
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* window = qobject_cast<CCurSettingsDlgWin*>(dialog)) {
            shown << window->windowTitle();
            if (ok)
                window->dlg->OnOk();
            else
                window->dlg->OnExit();
        }
        dialog->close();
        return 0;
    };
    c->actCurrencyDate->trigger();

    QCOMPARE(shown, QStringList{"Currency, Date Settings"});
    // Only OK marks the file modified, rebuilds the form, refills the grid and shows the status
    // message.
    QCOMPARE(bool(f.file()->local.modified), ok);
    QCOMPARE(form.isNull(), ok);
    QCOMPARE(refilled(), ok);
    QCOMPARE(statusShows(c, QStringLiteral("Currency, Date Settings updated...")), ok);
    QVERIFY(!c->autosaveSuspended);
}

void tst_Structure::refreshRecomputesFormulasAndThumbnails()
{
    DocumentFixture f;
    f.create(0);
    CCollector* c = f.collector;
    CDataFile* df = f.file();
    // The formula depends on the item id; results are preset to -1, so item i reading i * 10 shows
    // that they were recomputed.
    CDataFile::sdtype formula;
    formula.type = CDataFile::ET_FORMULA;
    formula.fieldID = QStringLiteral("twice");
    formula.title = QStringLiteral("Twice");
    formula.values = {QStringLiteral("item_id * 10")};
    df->doc.fields.append(formula);
    const int field = df->doc.fields.size() - 1;
    for (int i = 0; i < 3; ++i) {
        auto* item = new CDataFile::slinedata;
        df->construcDataLine(item);
        static_cast<CDataFile::SDTFormula*>(item->values[field])->result = -1;
        df->doc.items.append(item);
    }
    QVERIFY(c->saveDocument(false));
    settle(c);
    // A file placed in the thumbnail cache folder must be deleted by the refresh, along with the
    // planted name 999.
    const QString stale = c->storage->settings.cacheFolder + QStringLiteral("ijstale");
    DocumentFixture::write(stale, "old thumbnail");
    QVERIFY(QFileInfo::exists(stale));
    c->storage->thumbNames.insert(999, QStringLiteral("marker"));
    // The refresh action's enabled state is brought up to date before it is triggered.
    c->updateControlStatus(false);

    c->actRefreshDb->trigger();

    for (int i = 0; i < 3; ++i)
        QCOMPARE(static_cast<CDataFile::SDTFormula*>(df->doc.items.at(i)->values[field])->result, i * 10.0);
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(!c->storage->thumbNames.contains(999));
    QVERIFY(df->local.modified);
    QVERIFY(!c->autosaveSuspended);
}

QTEST_MAIN(tst_Structure)
#include "tst_structure.moc"
