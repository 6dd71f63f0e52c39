// The fast-edit form and the questions whether to save: what it holds reaches the file exactly when
// the person says so, and a form left untouched changes nothing.
#include "fasteditcurrent.h"

#include <QHeaderView>

using namespace ZRTest;

class tst_FastEditQuestions : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void editTypedAfterASaveIsOfferedForSaving_data();
    void editTypedAfterASaveIsOfferedForSaving();
    void untouchedFormChangesNothing_data();
    void untouchedFormChangesNothing();
    void escapeTakesBackTheFormsEditAlone_data();
    void escapeTakesBackTheFormsEditAlone();
};

void tst_FastEditQuestions::editTypedAfterASaveIsOfferedForSaving_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("yes");
    const QStringList commands {"close button", "Exit", "Open", "New", "existing collection as template",
                                "online template", "handed-over file"};
    for (const QString& command : commands) {
        QTest::newRow(qPrintable(command + QStringLiteral(", Yes"))) << command << true;
        QTest::newRow(qPrintable(command + QStringLiteral(", No"))) << command << false;
    }
}

void tst_FastEditQuestions::editTypedAfterASaveIsOfferedForSaving()
{
    QFETCH(QString, command);
    QFETCH(bool, yes);
    // A picture of 64 x 48 is stored at once, one of 160 x 120 beside the window.
    CStorage::setBesideWindowPixels(5000);
    const auto restore = qScopeGuard([] { CStorage::setBesideWindowPixels(16LL * 1000 * 1000); });
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    s.save();
    QVERIFY(!s.df->local.modified);
    const QString path = s.path();
    const QByteArray savedBytes = DocumentFixture::bytes(path);
    const QString images = CDataFile::imagesFolderOf(path);
    const QStringList picturesBefore = filesIn(images);

    // What the person does after the save: a new title and three photos.
    HeldStoring held;
    typeInto(lineOf(s.form(), "title"), QStringLiteral("Typed After Save"));
    CImageManager* list = s.form()->mainImageList;
    QVERIFY(list);
    const QString sources = s.f.folders.path(QStringLiteral("camera"));
    QVERIFY(list->addImage(writePhoto(sources + QStringLiteral("/small.jpg"), QSize(64, 48), Qt::darkCyan)));
    QVERIFY(list->addImage(writePhoto(sources + QStringLiteral("/large1.jpg"), QSize(160, 120), Qt::darkRed)));
    QVERIFY(list->addImage(writePhoto(sources + QStringLiteral("/large2.jpg"), QSize(160, 120), Qt::darkGreen)));
    QVERIFY(held.waitTaken(1));
    // The edit shows at once, as an edit in the entry dialog does.
    QVERIFY(s.df->local.modified);
    if (yes)
        held.letGo();

    DocBoxes boxes;
    boxes.answers << (yes ? QStringLiteral("Yes") : QStringLiteral("No"));
    QStringList windows;
    boxes.otherDialog = [&](QDialog* dialog) {
        windows << QString::fromLatin1(dialog->metaObject()->className());
        if (auto* chooser = qobject_cast<CDBCreatorManagerWin*>(dialog))
            chooser->creatorManager->existingButton->click();
        dialog->close();
        return 0;
    };
    // New collections are not made: the folder chooser is left without a folder.
    CModalSeam::hooks().folder = [](QWidget*, const QString&, const QString&, QFileDialog::Options) {
        return QString();
    };
    CModalSeam::hooks().openFile = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    // Where No goes on to open a collection, the open waits for the photo the store's thread
    // holds: it is let go once the question is answered, stored by then or not.
    if (!yes && (command == QLatin1String("Open") || command == QLatin1String("handed-over file"))) {
        const auto answer = CModalSeam::hooks().exec;
        CModalSeam::hooks().exec = [answer, &held](QDialog* dialog) {
            const int result = answer(dialog);
            if (qobject_cast<CInfoDlgWin*>(dialog))
                held.letGo();
            return result;
        };
    }
    if (command == QLatin1String("handed-over file")) {
        // Handed over while a command runs, the file is not opened in the middle of it.
        c->stopTmr();
        c->listenUPDParam(QUrl::fromLocalFile(path).toString());
        QCOMPARE(boxes.seen.size(), 0);
        QCOMPARE(s.df->doc.items.size(), 3);
        c->startTmr();
    }

    if (command == QLatin1String("close button")) {
        QCloseEvent close;
        QApplication::sendEvent(s.f.top.get(), &close);
        QVERIFY(close.isAccepted());
    } else if (command == QLatin1String("Exit")) {
        c->actExit->trigger();
    } else if (command == QLatin1String("Open")) {
        c->actOpen->trigger();
        QCOMPARE(windows, QStringList{"COpenFileDlgWin"});
    } else if (command == QLatin1String("New")) {
        c->OnNewDoc(false);
    } else if (command == QLatin1String("existing collection as template")) {
        c->actNew->trigger();
        QCOMPARE(windows, QStringList{"CDBCreatorManagerWin"});
    } else if (command == QLatin1String("online template")) {
        c->OnLoadTemplate();
        QCOMPARE(windows, QStringList{"CLoadTemplateDlgWin"});
    } else {
        c->listenUPDParam(QUrl::fromLocalFile(path).toString());
    }
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.contains(QStringLiteral("ave changes")), qPrintable(boxes.seen.first().text));

    // Whatever the store's thread still holds is let go; what it was told to drop leaves nothing.
    held.letGo();
    c->storage->finishStoring();
    if (yes) {
        const SavedItem saved = savedItem(s.settings(), path, QStringLiteral("Typed After Save"));
        QCOMPARE(saved.title, QStringLiteral("Typed After Save"));
        QCOMPARE(saved.pictures.size(), 3);
        QCOMPARE(filesIn(images).size(), picturesBefore.size() + 3);
    } else {
        QCOMPARE(DocumentFixture::bytes(path), savedBytes);
        QCOMPARE(filesIn(images), picturesBefore);
        // Where the window stays, the form shows its item as stored, without the dropped photos.
        CEntryDlg* form = c->itemPreview->isFastEditActive() ? s.form() : nullptr;
        if (form && form->currentItem) {
            QCOMPARE(lineOf(form, "title")->text(), titleOf(s.df, form->currentItem));
            QVERIFY(!form->holdsEdit());
            const int field = s.df->indexByFieldID(QStringLiteral("images"));
            QCOMPARE(form->mainImageList->images.size(),
                     static_cast<const CDataFile::SDTImageList*>(form->currentItem->values.at(field))->images.size());
        }
    }
}

void tst_FastEditQuestions::untouchedFormChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Report manager") << "Report manager";
    QTest::newRow("Export CSV") << "Export CSV";
    QTest::newRow("Backup now") << "Backup now";
}

void tst_FastEditQuestions::untouchedFormChangesNothing()
{
    QFETCH(QString, command);
    Shown s({"Alpha", "Beta", "Gamma"});
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("Beta"));
    s.save();
    const QDateTime changed = itemTitled(s.df, QStringLiteral("Beta"))->lastChange;
    const QString backups = s.f.folders.path(QStringLiteral("backups"));
    QDir().mkpath(backups);
    c->appSettings->backupFolder = backups;

    DocBoxes boxes;
    boxes.otherDialog = [](QDialog* dialog) {
        dialog->close();
        return 0;
    };
    CModalSeam::hooks().saveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return s.f.folders.path(QStringLiteral("export.csv"));
    };
    if (command == QLatin1String("Report manager"))
        c->actReport->trigger();
    else if (command == QLatin1String("Export CSV"))
        c->actExportAll->trigger();
    else
        c->actBackupNow->trigger();

    QVERIFY(!s.df->local.modified);
    QCOMPARE(itemTitled(s.df, QStringLiteral("Beta"))->lastChange, changed);
}

namespace {

// A change to the collection a person makes outside the form, and how the saved file shows it.
struct OutsideChange {
    std::function<void()> make;
    std::function<void(const CDataFile& saved)> check;
};

OutsideChange outsideChange(Shown& s, const QString& change)
{
    CCollector* c = s.c;
    QHeaderView* header = c->listWidget->grid->horizontalHeader();
    const int priceColumn = columnOf(c, "price");
    const int priceField = s.df->indexByFieldID(QStringLiteral("price"));
    if (change == QLatin1String("Control+Return")) {
        // The form's own edit stored: a change of the collection like any other.
        return {[c] { QTest::keyClick(lineOf(c->entryDialog()->entryDlg, "title"), Qt::Key_Return, Qt::ControlModifier); },
                [](const CDataFile&) {}};
    }
    if (change == QLatin1String("Default Values")) {
        return {[c] {
                    CModalSeam::hooks().exec = [](QDialog* dialog) {
                        if (auto* window = qobject_cast<CEntryDlgWin*>(dialog)) {
                            lineOf(window->entryDlg, "price")->setText(QStringLiteral("5"));
                            window->entryDlg->okButton->click();
                        }
                        return 0;
                    };
                    c->actDefaultValues->trigger();
                    CModalSeam::resetHooks();
                },
                [priceField](const CDataFile& saved) {
                    QCOMPARE(*static_cast<const double*>(saved.doc.templateItem->values.at(priceField)), 5.0);
                }};
    }
    if (change == QLatin1String("Cards button") || change == QLatin1String("List button")) {
        const bool cards = change.startsWith(QLatin1String("Cards"));
        return {[c, cards] { (cards ? c->btnCards : c->btnList)->click(); },
                [cards](const CDataFile& saved) {
                    QCOMPARE(saved.doc.options.value(OptionKeys::dataViewer),
                             cards ? QStringLiteral("Thumb") : QStringLiteral("List"));
                }};
    }
    if (change == QLatin1String("column width")) {
        auto width = std::make_shared<int>(0);
        return {[header, priceColumn, width] {
                    *width = header->sectionSize(priceColumn) + 37;
                    header->resizeSection(priceColumn, *width);
                },
                [priceField, width](const CDataFile& saved) {
                    QCOMPARE(saved.doc.fields.at(priceField).gridWidth, *width);
                }};
    }
    // The price column dragged to the front.
    return {[header, priceColumn] { header->moveSection(header->visualIndex(priceColumn), 0); },
            [priceField](const CDataFile& saved) { QCOMPARE(saved.doc.fields.at(priceField).gridPos, 1); }};
}

} // namespace

void tst_FastEditQuestions::escapeTakesBackTheFormsEditAlone_data()
{
    // A change made after the save and before the form's edit, one made while the form holds it,
    // how the edit goes ("typed", "taken back and begun again", or "none": Escape with no edit),
    // and whether the collection still counts as changed after Escape.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("changed");
    for (const char* change : {"Default Values", "Cards button", "List button", "column width", "column order"})
        QTest::addRow("%s while the form holds its edit", change) << "" << change << "typed" << true;
    QTest::newRow("edit stored by Control+Return") << "" << "Control+Return" << "typed" << true;
    QTest::newRow("nothing else changed") << "" << "" << "typed" << false;
    QTest::newRow("edit taken back and begun again") << "" << "" << "taken back and begun again" << false;
    QTest::newRow("edit begun on a changed collection") << "column width" << "" << "typed" << true;
    QTest::newRow("no edit, after another change") << "column width" << "" << "none" << true;
    QTest::newRow("no edit, after a save") << "" << "" << "none" << false;
}

void tst_FastEditQuestions::escapeTakesBackTheFormsEditAlone()
{
    QFETCH(QString, before);
    QFETCH(QString, meanwhile);
    QFETCH(QString, edit);
    QFETCH(bool, changed);
    Shown s(kFive);
    CCollector* c = s.c;
    s.fastEdit(QStringLiteral("A being"));
    // The List button is pressed from the cards.
    if (meanwhile == QLatin1String("List button"))
        c->btnCards->click();
    s.save();
    QVERIFY(!s.df->local.modified);
    QVERIFY(!s.f.titleMarked());
    const QString path = s.path();
    const QByteArray savedBytes = DocumentFixture::bytes(path);
    CEntryDlg* form = s.form();
    QTRY_COMPARE(titleOf(s.df, form->currentItem), QStringLiteral("A being"));
    QLineEdit* title = lineOf(form, "title");

    const OutsideChange change = outsideChange(s, before.isEmpty() ? meanwhile : before);
    if (!before.isEmpty())
        change.make();
    if (edit == QLatin1String("typed")) {
        typeInto(title, QStringLiteral("Zz Pending"));
    } else if (edit != QLatin1String("none")) {
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClick(title, Qt::Key_X);
        QTest::keyClick(title, Qt::Key_Backspace);
        QTest::keyClick(title, Qt::Key_Y);
    }
    if (edit != QLatin1String("none")) {
        QVERIFY(form->holdsEdit());
        // The edit shows at once.
        QVERIFY(s.df->local.modified);
        QVERIFY(s.f.titleMarked());
    }
    if (!meanwhile.isEmpty())
        change.make();

    QTest::keyClick(title, Qt::Key_Escape);

    // The form is back on the item as stored, live in the pane.
    const QString kept = meanwhile == QLatin1String("Control+Return") ? QStringLiteral("Zz Pending")
                                                                       : QStringLiteral("A being");
    paneShowsTheLiveForm(c, form);
    QCOMPARE(titleOf(s.df, form->currentItem), kept);
    QCOMPARE(title->text(), kept);
    QVERIFY(!form->holdsEdit());
    QCOMPARE(bool(s.df->local.modified), changed);
    QCOMPARE(s.f.titleMarked(), changed);

    // Closing asks exactly when something is left to save, and Yes writes it without the edit.
    DocBoxes boxes;
    boxes.answers << QStringLiteral("Yes");
    QCloseEvent close;
    QApplication::sendEvent(s.f.top.get(), &close);
    QVERIFY(close.isAccepted());
    QCOMPARE(boxes.seen.size(), changed ? 1 : 0);
    if (!changed) {
        QCOMPARE(DocumentFixture::bytes(path), savedBytes);
        return;
    }
    const std::unique_ptr<CDataFile> saved = DocumentFixture::readBack(s.settings(), path);
    QVERIFY(saved);
    change.check(*saved);
    const QStringList titles = savedTitles(s.settings(), path);
    QVERIFY(titles.contains(kept));
    QCOMPARE(titles.contains(QStringLiteral("A being")), kept == QLatin1String("A being"));
    QCOMPARE(titles.contains(QStringLiteral("Zz Pending")), kept == QLatin1String("Zz Pending"));
}

QTEST_MAIN(tst_FastEditQuestions)
#include "tst_fasteditquestions.moc"
