// The fast-edit form and the questions whether to save: what it holds reaches the file exactly when
// the person says so, and a form left untouched changes nothing.
#include "fasteditfixture.h"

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

QTEST_MAIN(tst_FastEditQuestions)
#include "tst_fasteditquestions.moc"
