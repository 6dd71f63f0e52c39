/*
 * Checks the create-new window, a CDBCreatorManagerWin placed over a FakeCollector host: its fixed
 * size, its placement and its three choice buttons, that keys leave it open, and that every choice
 * hides the window before the host is called. init builds fresh folders, settings, document and
 * host for each test, parents the window to the host and replaces the modal seam's exec hook with
 * one that records each info box as "title|text" and returns 0. The existing-collection test also
 * replaces the file chooser hook and writes a collection file and an images folder under the test
 * root, then compares what the host received.
 */
#include "appsettings.h"
#include "datafile.h"
#include "dbcreatormanager.h"
#include "fakecollector.h"
#include "infodlg.h"
#include "modalseam.h"
#include "predefinedtypes.h"
#include "testfolders.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QLabel>
#include <QToolButton>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// Builds an in-memory base file of type 22 titled "Template", with its pictures read from
// ZR_RESOURCES_DIR/images/, and serializes it with stream version Qt_4_8; these exact bytes are
// written as coins.zr, and the host must later hold byte-for-byte the same.
QByteArray collectionBytes()
{
    CDataFile doc(nullptr, nullptr, false);
    CPredefinedTypes::constructBaseFile(&doc, QStringLiteral("Template"), QIcon(), 22,
                                        qEnvironmentVariable("ZR_RESOURCES_DIR") + QStringLiteral("/images/"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    doc.save(out, QString(), QString(), false, true);
    return bytes;
}

// True only when the file opens and every byte lands; a short write counts as failure, so the
// QVERIFY around it stops the test before the window reads a truncated file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Keeps the order of the list, so comparing against the expected names also checks the order in
// which templateImages were filled.
QStringList imageNames(const QList<CCollectorBase::imgFields>& images)
{
    QStringList names;
    for (const CCollectorBase::imgFields& image : images)
        names << image.fileName;
    return names;
}

} // namespace

class TestDBCreator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAndChoices();
    void keysDoNothing();
    void choiceHidesWindowThenCallsMainWindow_data();
    void choiceHidesWindowThenCallsMainWindow();
    void existingCollectionAsTemplate_data();
    void existingCollectionAsTemplate();

private:
    std::unique_ptr<ZRTest::TestFolders> folders;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CDataFile> doc;
    std::unique_ptr<FakeCollector> host;
    CDBCreatorManagerWin* win = nullptr; // owned by the host
    // "title|text" of each info box passed to the exec hook; cleared in init so each test sees
    // only its own boxes.
    QStringList messages;
};

void TestDBCreator::init()
{
    folders.reset(new ZRTest::TestFolders);
    settings.reset(new CAppSettings);
    doc.reset(new CDataFile(nullptr, settings.get(), false));
    host.reset(new FakeCollector);
    // Host at (100,100) sized 1000x700; windowAndChoices derives the expected window position from
    // these numbers.
    host->setGeometry(100, 100, 1000, 700);
    // Parented to the host, so destroying the host also destroys the window.
    win = new CDBCreatorManagerWin(doc.get(), settings.get(), host.get());
    // Lets FakeCollector record, at each call, whether the window was still visible.
    host->watched = win;
    messages.clear();
    // Answers 0 for every dialog, so no box waits for a user.
    CModalSeam::hooks().exec = [this](QDialog* dialog) {
        if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
            messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
        return 0;
    };
}

void TestDBCreator::cleanup()
{
    // The hooks go first, since the exec lambda captures this; the host then goes before doc and
    // settings, so the window it owns, which was given both, dies while they still exist.
    CModalSeam::resetHooks();
    host.reset();
    doc.reset();
    settings.reset();
    folders.reset();
}

void TestDBCreator::windowAndChoices()
{
    CDBCreatorManager* chooser = win->creatorManager;
    QCOMPARE(win->windowTitle(), QStringLiteral("Create New"));
    QCOMPARE(win->size(), QSize(604, 180));
    // Minimum equal to maximum equal to size: the window cannot be resized.
    QCOMPARE(win->minimumSize(), QSize(604, 180));
    QCOMPARE(win->maximumSize(), QSize(604, 180));
    QVERIFY(win->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(win->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Centred over the main window, which here reaches past the screen's right edge: pulled back
    // onto the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Worked: x = 100 + (1000 - 604) / 2 = 298 unless the screen's right edge minus 604 is
    // smaller; y = 100 + (700 - 180) / 2 = 360.
    QCOMPARE(win->pos(), QPoint(std::min(100 + (1000 - 604) / 2, screen.right() - 604), 100 + (700 - 180) / 2));
    // The static_cast gives the CCollectorBase subobject's address, which differs from the QWidget
    // one under multiple inheritance, so the comparison matches what the window stored.
    QCOMPARE(chooser->collector, static_cast<CCollectorBase*>(host.get()));

    const QList<QToolButton*> buttons = {chooser->onlineButton, chooser->standardButton, chooser->existingButton};
    const QStringList texts = {"Browse On-line Templates", "Generate standard Template", "Use existing DB as Template"};
    // Three 180-wide buttons, 16 px apart: 16, 16 + 196 = 212, 212 + 196 = 408.
    const QList<int> xs = {16, 212, 408};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->text(), texts[i]);
        QCOMPARE(buttons[i]->geometry(), QRect(xs[i], 35, 180, 128));
        QCOMPARE(buttons[i]->iconSize(), QSize(64, 64));
        QCOMPARE(buttons[i]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!buttons[i]->icon().isNull());
    }
}

void TestDBCreator::keysDoNothing()
{
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    // Each key goes both to the window and to a focused-capable button; none of them may close the
    // window or reach the host.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(win, Qt::Key(key));
        QTest::keyClick(win->creatorManager->standardButton, Qt::Key(key));
    }
    QVERIFY(win->isVisible());
    QVERIFY(host->calls.isEmpty());
}

void TestDBCreator::choiceHidesWindowThenCallsMainWindow_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("call");
    QTest::newRow("on-line templates") << "online" << "OnLoadTemplate";
    // OnNewDoc is listed with its argument, as FakeCollector::names formats it.
    QTest::newRow("standard template") << "standard" << "OnNewDoc(false)";
}

void TestDBCreator::choiceHidesWindowThenCallsMainWindow()
{
    QFETCH(QString, choice);
    QFETCH(QString, call);
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    CDBCreatorManager* chooser = win->creatorManager;
    (choice == QLatin1String("online") ? chooser->onlineButton : chooser->standardButton)->click();
    // Exactly one call, with no askSaveChanges before it.
    QCOMPARE(host->names(), QStringList{call});
    // The window was already hidden when the host was called, not only afterwards.
    QVERIFY(!host->calls.first().windowVisible);
    QVERIFY(!win->isVisible());
}

void TestDBCreator::existingCollectionAsTemplate_data()
{
    QTest::addColumn<QString>("answer");   // relative to the test root; empty for a cancelled chooser
    QTest::addColumn<QStringList>("files"); // files of the template's images folder
    QTest::addColumn<bool>("garbage");      // the chosen file holds no collection
    QTest::addColumn<bool>("saveAnswer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("images");

    const QStringList pictures = {"a.jpg", "B.JPG", "c.png"};
    const QStringList handOver = {"askSaveChanges", "OnNewDoc(true)"};
    // Of the three files only B.JPG and a.jpg are expected, B.JPG first; c.png is not carried.
    QTest::newRow("pictures carried by name") << "coins.zr" << pictures << false << true << handOver
                                              << QStringList{"B.JPG", "a.jpg"};
    QTest::newRow("no images folder") << "coins.zr" << QStringList() << false << true << handOver << QStringList();
    QTest::newRow("cancelled chooser") << "" << pictures << false << true << QStringList() << QStringList();
    // The chooser hook returns "c.zr" as it stands rather than a full path.
    QTest::newRow("too short a path") << "c.zr" << pictures << false << true << QStringList() << QStringList();
    QTest::newRow("not a collection") << "coins.zr" << pictures << true << true << QStringList() << QStringList();
    // Declining the save still loads bytes and images, but OnNewDoc never follows askSaveChanges.
    QTest::newRow("saving declined") << "coins.zr" << pictures << false << false << QStringList{"askSaveChanges"}
                                     << QStringList{"B.JPG", "a.jpg"};
}

void TestDBCreator::existingCollectionAsTemplate()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, files);
    QFETCH(bool, garbage);
    QFETCH(bool, saveAnswer);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, images);

    const QByteArray bytes = garbage ? QByteArray("this is not a collection file") : collectionBytes();
    QVERIFY(writeFile(folders->path(QStringLiteral("coins.zr")), bytes));
    // The folder is made only when there are files, so the "no images folder" row has no coins
    // folder at all.
    if (!files.isEmpty())
        QVERIFY(QDir().mkpath(folders->path(QStringLiteral("coins"))));
    for (const QString& name : files)
        QVERIFY(writeFile(folders->path(QStringLiteral("coins/") + name), "bytes of " + name.toUtf8()));

    // An earlier template must be gone whatever the outcome.
    host->templateBytes = "old template";
    host->templateImages = {{QStringLiteral("old.jpg"), "old"}};
    host->saveAnswer = saveAnswer;

    QString caption;
    QString startFolder;
    QString filter;
    bool clearedFirst = false;
    // Replaces the file chooser: records its caption, start folder and filter, and notes whether
    // the template members were already empty at that moment.
    CModalSeam::hooks().openFile = [&](QWidget*, const QString& c, const QString& dir, const QString& f) {
        caption = c;
        startFolder = dir;
        filter = f;
        clearedFirst = host->templateBytes.isEmpty() && host->templateImages.isEmpty();
        // "c.zr" is returned bare, an empty answer as a null string for a cancelled chooser,
        // anything else as a path under the test root.
        return answer == QLatin1String("c.zr") ? answer : answer.isEmpty() ? QString() : folders->path(answer);
    };
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    win->creatorManager->existingButton->click();

    QVERIFY2(clearedFirst, "the earlier template is dropped before the file is asked for");
    QCOMPARE(caption, QStringLiteral("Add DataBase"));
    QCOMPARE(startFolder, CAppSettings::getDefaultDocFolder(QString()));
    QCOMPARE(filter, QStringLiteral("Dumarovistelle Files(*.zr)"));
    QCOMPARE(host->names(), calls);
    QCOMPARE(imageNames(host->templateImages), images);
    for (const CCollectorBase::imgFields& image : qAsConst(host->templateImages))
        QCOMPARE(image.data, "bytes of " + image.fileName.toUtf8());

    // Any host call, including a lone askSaveChanges, means the file was read: then templateBytes
    // hold the file's bytes and the window is hidden; with no call they stay empty and the window
    // stays shown.
    const bool handedOver = !calls.isEmpty();
    QCOMPARE(host->templateBytes, handedOver ? bytes : QByteArray());
    QCOMPARE(win->isVisible(), !handedOver);
    // Only the unreadable file shows a box, and only one.
    QCOMPARE(messages, garbage ? QStringList{QStringLiteral("Error|Template load ERROR!")} : QStringList());
    // Every recorded call saw the window hidden and the template bytes already in place.
    for (const FakeCollector::Call& call : qAsConst(host->calls)) {
        QVERIFY(!call.windowVisible);
        QCOMPARE(call.bytes, bytes);
    }
}

QTEST_MAIN(TestDBCreator)
#include "tst_dbcreator.moc"
