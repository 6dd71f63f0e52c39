/*
 * Tests the preferences dialog in its host window. init gives the settings three language names
 * with files in a temporary folder and builds a fixture collection; open() creates a fresh window
 * and ok() clicks OK. Most data rows set a stored value, open the dialog, check the combo text it
 * shows, press OK and check the value written back, which often snaps to an offered entry or a
 * fallback. Reloading into a separate CAppSettings shows whether OK saved to the settings file and
 * whether Cancel or closing left no file at all.
 */
#include "dialogfixture.h"
#include "settingsdlg.h"
#include "testfolders.h"

#include "appsettings.h"
#include "datafile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using DialogFixture::Collection;
using DialogFixture::ScriptedAnswers;

class tst_SettingsDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostWindowAndHiddenBackupControls();
    void autoSave_data();
    void autoSave();
    void updateCheck_data();
    void updateCheck();
    void scale_data();
    void scale();
    void language_data();
    void language();
    void hiddenBackupCount_data();
    void hiddenBackupCount();
    void attachedFilesMode_data();
    void attachedFilesMode();
    void deleteConfirmations_data();
    void deleteConfirmations();
    void okWritesWhatAFreshLoadReadsBack();
    void cancelAndCloseChangeNothing_data();
    void cancelAndCloseChangeNothing();
    void firstRunWithoutACollection();
    void browseTakesAFolder();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<Collection> c;
    std::unique_ptr<CSettingsDlgWin> win;
    CSettingsDlg* dlg = nullptr;

    void open()
    {
        // settingsDlg lives inside the window, so dlg is stale once win is reset or open() runs
        // again.
        win.reset(new CSettingsDlgWin(settings.get(), c->get(), nullptr));
        dlg = win->settingsDlg;
    }
    void ok()
    {
        dlg->okButton->click();
    }
};

void tst_SettingsDlg::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    settings->langNames = QStringList{"English", "Deutsch", "Français"};
    settings->langFiles = QStringList{folders->path("en.lng"), folders->path("de.lng"), folders->path("fr.lng")};
    settings->language = QStringLiteral("English");
    c.reset(new Collection(settings.get()));
}

void tst_SettingsDlg::cleanup()
{
    CModalSeam::resetHooks();
    win.reset();
    c.reset();
    settings.reset();
    folders.reset();
}

void tst_SettingsDlg::hostWindowAndHiddenBackupControls()
{
    open();
    QCOMPARE(win->windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(win->size(), QSize(333, 470));
    QVERIFY(win->pos().x() >= 0 && win->pos().y() >= 0);
    QCOMPARE(dlg->autoSaveCombo->geometry(), QRect(16, 28, 300, 22));
    QCOMPARE(dlg->hidePathCheck->size(), QSize(200, 22));
    QCOMPARE(dlg->savePositionCheck->size(), QSize(300, 22));
    QCOMPARE(dlg->cancelButton->geometry(), QRect(76, 440, 80, 20));
    QCOMPARE(dlg->okButton->geometry(), QRect(176, 440, 80, 20));
    QStringList autoSave;
    for (int i = 0; i < dlg->autoSaveCombo->count(); ++i)
        autoSave << dlg->autoSaveCombo->itemText(i);
    QCOMPARE(autoSave, (QStringList{"1 min", "3 min", "5 min", "15 min", "30 min", "60 min", "120 min", "AutoSave OFF"}));
    QCOMPARE(dlg->languageCombo->count(), 3);
    // These backup controls stay hidden, yet OK still writes a backup count (see
    // hiddenBackupCount) and the folder typed into the edit.
    QVERIFY(dlg->backupCountCombo->isHidden());
    QVERIFY(dlg->backupFolderEdit->isHidden());
    QVERIFY(dlg->browseButton->isHidden());
    win->show();
    // None of these keys may close the window; only OK, Cancel or the close button end it.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(win.get(), Qt::Key(key));
    QVERIFY(win->isVisible());
}

void tst_SettingsDlg::autoSave_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    // 0 means off. Other values are expected to land on a listed entry: negatives and 2 give 1, 9
    // gives 5, 19 gives 15. The boundary between 30 and 60 falls between 44 and 45, and anything
    // above 120 gives 120.
    QTest::newRow("off") << 0 << "AutoSave OFF" << 0;
    QTest::newRow("negative") << -5 << "1 min" << 1;
    QTest::newRow("2") << 2 << "1 min" << 1;
    QTest::newRow("3") << 3 << "3 min" << 3;
    QTest::newRow("9") << 9 << "5 min" << 5;
    QTest::newRow("19") << 19 << "15 min" << 15;
    QTest::newRow("44") << 44 << "30 min" << 30;
    QTest::newRow("45") << 45 << "60 min" << 60;
    QTest::newRow("200") << 200 << "120 min" << 120;
}

void tst_SettingsDlg::autoSave()
{
    QFETCH(int, minutes);
    settings->autoSaveMinutes = minutes;
    open();
    // QTEST compares against the row's column of that name, so "shown" and "stored" need not be
    // fetched.
    QTEST(dlg->autoSaveCombo->currentText(), "shown");
    ok();
    QTEST(settings->autoSaveMinutes, "stored");
}

void tst_SettingsDlg::updateCheck_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("1") << 1 << "Everyday" << 1;
    QTest::newRow("0") << 0 << "Don't check" << 0;
    QTest::newRow("2") << 2 << "Once a week" << 2;
    QTest::newRow("3") << 3 << "Once a month" << 3;
    // Codes outside 0..3 are expected to show "Once a month" and store 3.
    QTest::newRow("7") << 7 << "Once a month" << 3;
    QTest::newRow("-1") << -1 << "Once a month" << 3;
}

void tst_SettingsDlg::updateCheck()
{
    QFETCH(int, code);
    settings->updateCheckPeriod = code;
    open();
    QTEST(dlg->updateCombo->currentText(), "shown");
    ok();
    QTEST(settings->updateCheckPeriod, "stored");
}

void tst_SettingsDlg::scale_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    QTest::newRow("1") << 1.0 << "Normal" << 1.0;
    QTest::newRow("1.5") << 1.5 << "Large" << 1.5;
    QTest::newRow("2") << 2.0 << "Big" << 2.0;
    // A factor that is not offered falls back to Normal and is stored as 1.0.
    QTest::newRow("1.25") << 1.25 << "Normal" << 1.0;
}

void tst_SettingsDlg::scale()
{
    QFETCH(double, factor);
    settings->sizeFactor = factor;
    open();
    QTEST(dlg->scaleCombo->currentText(), "shown");
    ok();
    QTEST(settings->sizeFactor, "stored");
}

void tst_SettingsDlg::language_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shownFirst");
    QTest::addColumn<bool>("restartBox");
    QTest::newRow("empty, English chosen") << "" << "English" << "English" << false;
    QTest::newRow("empty, another chosen") << "" << "Deutsch" << "English" << true;
    QTest::newRow("kept") << "Deutsch" << "" << "Deutsch" << false;
    QTest::newRow("changed") << "Deutsch" << "Français" << "Deutsch" << true;
    // An unknown or empty stored name shows English first. The restart box appears whenever the
    // name OK stores differs from the stored one, so "Klingon" raises it even with no new choice.
    QTest::newRow("unknown name") << "Klingon" << "" << "English" << true;
}

void tst_SettingsDlg::language()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(bool, restartBox);
    settings->language = stored;
    open();
    QTEST(dlg->languageCombo->currentText(), "shownFirst");
    if (!chosen.isEmpty())
        dlg->languageCombo->setCurrentText(chosen);
    // The expected value is read after any change, because OK must store exactly what the combo
    // shows.
    const QString expected = dlg->languageCombo->currentText();
    ScriptedAnswers answers;
    // A "yes" is scripted in case the restart box appears; the count check below tells whether it
    // did.
    answers.yes();
    ok();
    QCOMPARE(answers.seen.size(), restartBox ? 1 : 0);
    if (restartBox) {
        QCOMPARE(answers.seen.at(0).title, QStringLiteral("Information"));
        QCOMPARE(answers.seen.at(0).text, QStringLiteral("Please RESTART to change Language"));
    }
    QCOMPARE(settings->language, expected);
}

void tst_SettingsDlg::hiddenBackupCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stored");
    // Each pair is stored count and written count. Counts are expected to snap to 0, 1, 2, 3, 5, 7
    // or 10, for example 4 to 5, 6 and 8 to 7, 9 to 10, and -2 to 0. The count doubles as the row
    // name.
    const int rows[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 5}, {6, 7}, {8, 7}, {9, 10}, {10, 10}, {-2, 0}};
    for (const auto& r : rows)
        QTest::newRow(qPrintable(QString::number(r[0]))) << r[0] << r[1];
}

void tst_SettingsDlg::hiddenBackupCount()
{
    QFETCH(int, count);
    settings->backupCount = count;
    open();
    ok();
    QTEST(settings->backupCount, "stored");
}

void tst_SettingsDlg::attachedFilesMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("ask") << 0 << "Ask customer" << 0;
    QTest::newRow("copy") << 1 << "Copy" << 1;
    QTest::newRow("shortcut") << 2 << "Shortcut" << 2;
    // Modes outside 0..2 fall back to "Ask customer" and store 0.
    QTest::newRow("out of range") << 5 << "Ask customer" << 0;
    QTest::newRow("negative") << -1 << "Ask customer" << 0;
}

void tst_SettingsDlg::attachedFilesMode()
{
    QFETCH(int, mode);
    settings->attachMode = qint8(mode);
    open();
    QTEST(dlg->attachCombo->currentText(), "shown");
    ok();
    QTEST(int(settings->attachMode), "stored");
}

void tst_SettingsDlg::deleteConfirmations_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("unset") << QString() << true;
    // Only the exact text "skip_ask" unticks a box; a different case or a trailing blank leaves it
    // ticked.
    QTest::newRow("skip_ask") << "skip_ask" << false;
    QTest::newRow("other case") << "Skip_ask" << true;
    QTest::newRow("with a blank") << "skip_ask " << true;
}

void tst_SettingsDlg::deleteConfirmations()
{
    QFETCH(QString, option);
    QFETCH(bool, ticked);
    if (!option.isNull()) {
        c->get()->doc.options.insert("askDeleteItemDB", option);
        c->get()->doc.options.insert("askDeleteImage", option);
    }
    open();
    QCOMPARE(dlg->askDeleteItemCheck->isChecked(), ticked);
    QCOMPARE(dlg->askDeleteImageCheck->isChecked(), ticked);
    // Only the image box is flipped, so the two options must end up opposite: the untouched item
    // box keeps its state, and a ticked box leaves its option empty.
    dlg->askDeleteImageCheck->setChecked(!ticked);
    ok();
    QCOMPARE(c->get()->doc.options.value("askDeleteItemDB"), ticked ? QString() : QStringLiteral("skip_ask"));
    QCOMPARE(c->get()->doc.options.value("askDeleteImage"), ticked ? QStringLiteral("skip_ask") : QString());
    // Writing these options through OK must not mark the collection as modified.
    QVERIFY(!c->get()->local.modified);
}

void tst_SettingsDlg::okWritesWhatAFreshLoadReadsBack()
{
    open();
    dlg->autoSaveCombo->setCurrentIndex(4);
    dlg->updateCombo->setCurrentIndex(1);
    dlg->savePositionCheck->setChecked(true);
    dlg->hidePathCheck->setChecked(true);
    dlg->scaleCombo->setCurrentIndex(2);
    dlg->attachCombo->setCurrentIndex(2);
    dlg->backupFolderEdit->setText(folders->path("backups/"));
    // OK is also expected to hide the window.
    ok();
    QVERIFY(!win->isVisible());

    // A separate object loading from the settings file shows that OK saved these values to disk,
    // not only into memory. The language lists are copied over as init set them.
    CAppSettings fresh;
    fresh.langNames = settings->langNames;
    fresh.langFiles = settings->langFiles;
    QCOMPARE(fresh.loadSettings(), CAppSettings::SettingsOk);
    QCOMPARE(fresh.autoSaveMinutes, 30);
    QCOMPARE(fresh.updateCheckPeriod, 2);
    QVERIFY(fresh.savePosition);
    QVERIFY(fresh.hideDatabasePath);
    QCOMPARE(fresh.sizeFactor, 2.0);
    QCOMPARE(int(fresh.attachMode), 2);
    QCOMPARE(fresh.language, QStringLiteral("English"));
    QCOMPARE(fresh.backupFolder, folders->path("backups/"));
    QCOMPARE(fresh.backupCount, settings->backupCount);
}

void tst_SettingsDlg::cancelAndCloseChangeNothing_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close button") << true;
}

void tst_SettingsDlg::cancelAndCloseChangeNothing()
{
    QFETCH(bool, closeButton);
    settings->language = QString();
    open();
    win->show();
    dlg->autoSaveCombo->setCurrentIndex(7);
    dlg->languageCombo->setCurrentIndex(1);
    dlg->askDeleteItemCheck->setChecked(false);
    ScriptedAnswers answers;
    if (closeButton)
        win->close();
    else
        dlg->cancelButton->click();
    QVERIFY(!win->isVisible());
    QVERIFY(answers.seen.isEmpty());
    // 3 is the value the fresh settings held before the dialog, so Cancel and close must leave
    // every choice, even "AutoSave OFF", unwritten.
    QCOMPARE(settings->autoSaveMinutes, 3);
    QVERIFY(settings->language.isEmpty());
    QVERIFY(!c->get()->doc.options.contains("askDeleteItemDB"));
    CAppSettings fresh;
    // SettingsNoFile shows that neither path wrote a settings file.
    QCOMPARE(fresh.loadSettings(), CAppSettings::SettingsNoFile);
}

void tst_SettingsDlg::firstRunWithoutACollection()
{
    // The start-up instance before any collection is open.
    CDataFile empty(nullptr, settings.get(), false);
    QVERIFY(empty.isDocEmpty());
    win.reset(new CSettingsDlgWin(settings.get(), &empty, nullptr));
    dlg = win->settingsDlg;
    QVERIFY(dlg->askDeleteItemCheck->isChecked());
    QVERIFY(dlg->askDeleteImageCheck->isChecked());
    ok();
    // With both boxes left ticked, OK leaves the option empty.
    QCOMPARE(empty.doc.options.value("askDeleteItemDB"), QString());
    win.reset();

    // Without any collection object the boxes show ticked as well, and "Ok" stores the rest.
    win.reset(new CSettingsDlgWin(settings.get(), nullptr, nullptr));
    dlg = win->settingsDlg;
    QVERIFY(dlg->askDeleteItemCheck->isChecked());
    // Row 0 is "1 min", so OK must store 1 even though there is no collection to hold the delete
    // options.
    dlg->autoSaveCombo->setCurrentIndex(0);
    ok();
    QCOMPARE(settings->autoSaveMinutes, 1);
}

void tst_SettingsDlg::browseTakesAFolder()
{
    settings->backupFolder = folders->path("old/");
    open();
    QString caption, start;
    QFileDialog::Options options;
    QString answer = folders->root();
    // The hook records the caption, start folder and options it receives, and it returns whatever
    // answer holds at the time of the call.
    CModalSeam::hooks().folder = [&](QWidget*, const QString& cap, const QString& dir, QFileDialog::Options o) {
        caption = cap;
        start = dir;
        options = o;
        return answer;
    };
    dlg->OnBrowse();
    QCOMPARE(caption, QStringLiteral("Backup folder"));
    QCOMPARE(start, folders->path("old/"));
    QVERIFY(options & QFileDialog::ShowDirsOnly);
    QVERIFY(options & QFileDialog::DontResolveSymlinks);
    // The chosen folder comes back with a trailing "/" added.
    QCOMPARE(dlg->backupFolderEdit->text(), folders->root() + "/");
    // An empty answer stands for a cancelled chooser and must leave the edit unchanged.
    answer = QString();
    dlg->OnBrowse();
    QCOMPARE(dlg->backupFolderEdit->text(), folders->root() + "/");
    ok();
    // OK stores the edit's text as the backup folder.
    QCOMPARE(settings->backupFolder, folders->root() + "/");
}

QTEST_MAIN(tst_SettingsDlg)
#include "tst_settingsdlg.moc"
