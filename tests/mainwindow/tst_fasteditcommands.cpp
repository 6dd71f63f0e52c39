// The fast-edit form and the commands: each one that writes, copies or hands on the collection
// stores the form first, and those that change items leave it showing what the item holds.
#include "fasteditfixture.h"

using namespace ZRTest;

class tst_FastEditCommands : public QObject
{
    Q_OBJECT
private slots:
    // The tests replace CModalSeam hooks such as exec, saveFile, openFile and folder. Resetting
    // them after each test row keeps one command's answers from reaching the next row.
    void cleanup() { CModalSeam::resetHooks(); }

    void everyCommandTakesInTheForm_data();
    void everyCommandTakesInTheForm();
    void damagedCollectionOpenedLeavesTheFormNoItem();
    void calculateKeepsItsResultForTheShownItem_data();
    void calculateKeepsItsResultForTheShownItem();
    void leavingFastEditShowsTheStoredItem();
};

namespace {

// A Dropbox engine that sends nothing anywhere.
class SilentEngine : public CDropBoxManager
{
public:
    using CDropBoxManager::CDropBoxManager;
    // Both overrides have empty bodies, so the Dropbox rows run their commands with init and
    // msterSyncCyrBD doing nothing.
    void init(CDataFile*) override {}
    void msterSyncCyrBD() override {}
};

} // namespace

// Each name is both the row's tag and the key into the run table of the test. A name added here
// without an entry there fails the row at the run.contains check.
void tst_FastEditCommands::everyCommandTakesInTheForm_data()
{
    // Save as and Save Template: tst_items' copyTakesThePicturesOfTheFastEditForm.
    QTest::addColumn<QString>("command");
    for (const char* command : {"Report manager", "Item HTML", "Item PDF", "Print preview", "Export CSV",
                                "Export selected CSV", "Import CSV", "Backup now", "Manual backup", "Backup manager",
                                "Dropbox restore", "Dropbox send", "Colnect import", "DB Settings", "Refresh DB",
                                "Category manager", "Copy"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void tst_FastEditCommands::everyCommandTakesInTheForm()
{
    QFETCH(QString, command);
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    // After the command, Beta is found again through getIndex with this number, not through its
    // position. Copy, for one, adds an item to the collection.
    const int number = itemTitled(s.df, QStringLiteral("Beta"))->number;
    const QString typed = QStringLiteral("Typed Before The Command");
    // The new title goes only into the form's line edit, unstored. The checks below pass only if
    // the command itself took the form in.
    typeInto(lineOf(s.form(), "title"), typed);
    // The backup rows get a backup folder that exists, inside the fixture's folders.
    const QString backups = s.f.folders.path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    c->appSettings->backupFolder = backups;
    // Every save-file chooser is answered with this path, so the export rows write their CSV here,
    // where it is read back afterwards.
    const QString csv = s.f.folders.path(QStringLiteral("export.csv"));
    // The fixture parser is written as VarnelZR in the data folder. If the write fails, the row
    // fails here, before any command runs.
    QVERIFY(ParserFileWriter::fixtureParser(QUrl(QStringLiteral("http://127.0.0.1:1/")))
                .writeTo(c->appSettings->dataFolder + QStringLiteral("/VarnelZR")));
    // colnectWindowRunner and dropboxManagerFactory are static, so the scope guard puts the kept
    // ones back when the row ends. It does so even when a QVERIFY returns early, so no later test
    // inherits the replacements.
    const auto keepRunner = CCollector::colnectWindowRunner;
    const auto keepFactory = CCollector::dropboxManagerFactory;
    const auto restore = qScopeGuard([&] {
        CCollector::colnectWindowRunner = keepRunner;
        CCollector::dropboxManagerFactory = keepFactory;
    });
    // The Colnect window is never shown: the runner returns 0 at once, and every Dropbox engine
    // made is a SilentEngine.
    CCollector::colnectWindowRunner = [](CDataFile*, int, QWidget*) { return 0; };
    CCollector::dropboxManagerFactory = [](QObject* parent) { return new SilentEngine(parent); };

    // Each command is carried through where it writes something of the item, else left at its
    // first window: the take-in comes before either.
    DocBoxes boxes;
    // Only the restore row gets a "Yes", for the question that command asks first.
    if (command == QLatin1String("Dropbox restore"))
        boxes.answers << QStringLiteral("Yes");
    // The CSV transfer and database settings dialogs are pressed through OnOk, so export and
    // settings go on to write. Every other dialog is only closed, and each one returns 0.
    boxes.otherDialog = [&](QDialog* dialog) {
        if (auto* exporter = qobject_cast<CCSVTransferDlgWin*>(dialog))
            exporter->content->OnOk();
        else if (auto* settings = qobject_cast<CDBStructureDlgWin*>(dialog))
            settings->dlg->OnOk();
        dialog->close();
        return 0;
    };
    // Open-file and folder choosers get an empty name, so the commands that need one stop at their
    // chooser.
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return csv; };
    CModalSeam::hooks().openFile = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    CModalSeam::hooks().folder = [](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        return QString();
    };

    // Each command is its menu action triggered, except Manual backup, which calls manualBackupNow
    // directly.
    const QHash<QString, std::function<void()>> run {
        {"Report manager", [c] { c->actReport->trigger(); }},
        {"Item HTML", [c] { c->actItemHtml->trigger(); }},
        {"Item PDF", [c] { c->actItemPdf->trigger(); }},
        {"Print preview", [c] { c->actItemPrint->trigger(); }},
        {"Export CSV", [c] { c->actExportAll->trigger(); }},
        {"Export selected CSV", [c] { c->actItemExportSel->trigger(); }},
        {"Import CSV", [c] { c->actImportCsv->trigger(); }},
        {"Backup now", [c] { c->actBackupNow->trigger(); }},
        {"Manual backup", [c] { c->manualBackupNow(); }},
        {"Backup manager", [c] { c->actBackupManager->trigger(); }},
        {"Dropbox restore", [c] { c->actImportDropbox->trigger(); }},
        {"Dropbox send", [c] { c->actSendDropbox->trigger(); }},
        {"Colnect import", [c] { c->actImportColnect->trigger(); }},
        {"DB Settings", [c] { c->actDbSettings->trigger(); }},
        {"Refresh DB", [c] { c->actRefreshDb->trigger(); }},
        {"Category manager", [c] { c->actCategoryManager->trigger(); }},
        {"Copy", [c] { c->actItemCopy->trigger(); }},
    };
    // Calling value() for a missing key would call an empty std::function. The check fails the row
    // first.
    QVERIFY(run.contains(command));
    run.value(command)();

    // A negative index would mean Beta left the collection during the command.
    const int position = s.df->getIndex(number);
    QVERIFY(position >= 0);
    // The stored title equals the typed one only if the command took in the form before doing its
    // work.
    QCOMPARE(titleOf(s.df, s.df->doc.items.at(position)), typed);
    // Export rows also look for the typed title in the written file. On failure, the file's bytes
    // are printed as the message.
    if (command.startsWith(QLatin1String("Export")))
        QVERIFY2(DocumentFixture::bytes(csv).contains(typed.toUtf8()), DocumentFixture::bytes(csv).constData());
    // The copy is appended last, and it carries the typed title, so the copy was made from the
    // item after the take-in. For example, a typed "X" gives a copy titled "X (Copy)".
    if (command == QLatin1String("Copy"))
        QCOMPARE(titleOf(s.df, s.df->doc.items.constLast()), typed + QStringLiteral(" (Copy)"));
}

void tst_FastEditCommands::damagedCollectionOpenedLeavesTheFormNoItem()
{
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    const QString broken = s.f.folders.path(QStringLiteral("docs/Broken.zr/Broken.zr"));
    QDir().mkpath(QFileInfo(broken).absolutePath());
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(512, '\x5a'));
    file.close();

    // The open reads nothing, and the views go empty: the form must not go on with an item of the
    // collection left, which is gone.
    DocBoxes boxes;
    boxes.answers << QStringLiteral("No") << QStringLiteral("Ok");
    // Also while the message about the damage is up.
    int formsWithAnItem = -1;
    const auto answer = CModalSeam::hooks().exec;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        if (box && box->infoDlg->textLabel->text().contains(QStringLiteral("damaged"))) {
            formsWithAnItem = 0;
            for (const CEntryDlg* form : c->findChildren<CEntryDlg*>())
                formsWithAnItem += form->currentItem ? 1 : 0;
        }
        return answer(dialog);
    };
    c->listenUPDParam(QUrl::fromLocalFile(broken).toString());
    QCOMPARE(formsWithAnItem, 0);
    QVERIFY2(boxes.texts().join(QLatin1Char('\n')).contains(QStringLiteral("damaged")), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    QVERIFY(s.df->doc.items.isEmpty());
    QVERIFY(!s.form()->currentItem);
    QVERIFY(!s.form()->holdsEdit());
}

void tst_FastEditCommands::calculateKeepsItsResultForTheShownItem_data()
{
    QTest::addColumn<QString>("typedPrice");
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing typed") << QString() << 822;
    QTest::newRow("price typed") << "99.5" << 100;
}

void tst_FastEditCommands::calculateKeepsItsResultForTheShownItem()
{
    QFETCH(QString, typedPrice);
    QFETCH(int, expected);
    Shown s({"A being", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.df->doc.options.insert(OptionKeys::calcFieldScript, QStringLiteral("f_price+1"));
    s.df->doc.options.insert(OptionKeys::calcFieldId, QStringLiteral("quantity"));
    s.fastEdit(QStringLiteral("A being"));
    QCOMPARE(lineOf(s.form(), "quantity")->text(), QStringLiteral("1024"));
    if (!typedPrice.isEmpty())
        typeInto(lineOf(s.form(), "price"), typedPrice);

    // The question, the calculator (its Apply) and the closing message are info boxes, each
    // answered with its first button. By the message, the form shows the result.
    QString shownWhenDone;
    CModalSeam::hooks().exec = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
            if (box->infoDlg->textLabel->text() == QLatin1String("Recalculation completed"))
                shownWhenDone = lineOf(s.form(), "quantity")->text();
            box->infoDlg->okButton->click();
        } else {
            dialog->close();
        }
        return 0;
    };
    c->actCalculate->trigger();
    QCOMPARE(shownWhenDone, QString::number(expected));
    QCOMPARE(lineOf(s.form(), "quantity")->text(), QString::number(expected));
    s.save();
    QCOMPARE(savedItem(s.settings(), s.path(), QStringLiteral("A being")).quantity, expected);
    QCOMPARE(savedItem(s.settings(), s.path(), QStringLiteral("Beta")).quantity, 823);
}

void tst_FastEditCommands::leavingFastEditShowsTheStoredItem()
{
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Beta renamed"));
    c->btnDetails->click();
    QVERIFY(!c->itemPreview->isFastEditActive());
    QVERIFY2(c->itemPreview->shownHtml.contains(QStringLiteral("Beta renamed")), qPrintable(c->itemPreview->shownHtml));
}

QTEST_MAIN(tst_FastEditCommands)
#include "tst_fasteditcommands.moc"
