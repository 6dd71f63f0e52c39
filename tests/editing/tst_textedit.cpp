/*
 * Checks the multi-line notes editor. The tests cover what a drop of file or web addresses inserts
 * and copies under each attach mode, the message boxes raised and the answers that change the
 * mode, and the attached-files folder being made on every drop. They also check that only drags
 * carrying URLs are accepted, how the mass-edit mark reacts to loading, clicks, keys and Control,
 * and that a key release clears the Control flag. init builds fresh temporary source and
 * collection folders and a data file pointing at the collection. EditorFixture::BoxAnswers is
 * given the answers the boxes get and records what was shown.
 */
#include "boxanswers.h"
#include "datafile.h"
#include "editorfixture.h"
#include "massedit.h"
#include "textedit.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

class tst_TextEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void drops_data();
    void drops();
    void boxTexts();
    void folderCreatedOnEveryDrop();
    void onlyUrlsAreDragged();
    void marks_data();
    void marks();
    void keyReleaseClearsControl();

private:
    void drop(CTextEdit& editor, const QList<QUrl>& urls);
    // Path of a test file in the sources folder; names the test never created give missing
    // sources.
    QString source(const QString& name) const { return sources->path() + QLatin1Char('/') + name; }
    // The folder into which copied attachments are expected; folderCreatedOnEveryDrop checks that
    // the editor reports the same path.
    QString attached() const { return collectionDir->path() + QStringLiteral("/coins/custom-files/"); }

    std::unique_ptr<EditorFixture::Env> env;
    std::unique_ptr<CDataFile> file;
    std::unique_ptr<QTemporaryDir> sources;
    std::unique_ptr<QTemporaryDir> collectionDir;
};

void tst_TextEdit::initTestCase()
{
    env.reset(new EditorFixture::Env);
}

void tst_TextEdit::cleanupTestCase()
{
    // The data file was built from the environment's settings, so it is released before them.
    file.reset();
    env.reset();
}

void tst_TextEdit::init()
{
    // New folders for every test; resetting deletes the previous ones, so copies from one test
    // cannot show up in the next.
    sources.reset(new QTemporaryDir);
    collectionDir.reset(new QTemporaryDir);
    // The blank, hash, percent and question mark in these names test URL encoding of inserted
    // links.
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "my file.pdf", "a#b.pdf", "100%.txt", "why?.txt"}) {
        QFile f(source(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The explicit length 4 keeps the NUL byte. The NUL, 0xff and CR LF bytes make the
        // byte-exact comparison in drops catch any change made while copying.
        f.write(QByteArray("content of ") + name + QByteArray("\x00\xff\r\n", 4));
    }
    file.reset(new CDataFile(nullptr, env->settings.get(), false));
    file->docFolder = collectionDir->path();
    file->fileName = QStringLiteral("coins.zr");
    // Every test starts in mode 0, which the rows name "ask"; 1 is "copy" and 2 is "link".
    env->settings->attachMode = 0;
}

void tst_TextEdit::drop(CTextEdit& editor, const QList<QUrl>& urls)
{
    // As a drag does: the enter makes the editor the drop target, then the drop arrives.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter event makes the viewport the drop target. Both events must be accepted, or a
    // QVERIFY ends the test.
    QApplication::sendEvent(editor.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &event);
    QVERIFY(event.isAccepted());
}

void tst_TextEdit::drops_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("dropped"); // source names, or addresses with "://"
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("inserted");    // "{src}" stands for the sources folder's address
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("modeAfter");

    const QStringList three = {"a.pdf", "b.pdf", "c.pdf"};
    const QString q = QStringLiteral("Question");
    const QString e = QStringLiteral("Error");
    // Answering Close, or closing the window (an empty answer), after a copy stops the drop, so
    // b.pdf and c.pdf are neither linked nor copied.
    QTest::newRow("ask: copy, then close skips the rest")
        << 0 << three << QStringList{"Copy", "Close"} << "\ncustom-files:///a.pdf" << QStringList{"a.pdf"}
        << QStringList{q, q} << 0;
    QTest::newRow("ask: window closed skips the rest")
        << 0 << three << QStringList{"Copy", ""} << "\ncustom-files:///a.pdf" << QStringList{"a.pdf"}
        << QStringList{q, q} << 0;
    // A remembered answer is asked once and switches the mode to 2, so the remaining files are
    // linked as file addresses without another box.
    QTest::newRow("ask: shortcut remembered links the rest without asking")
        << 0 << three << QStringList{"Shortcut+remember"} << "\n{src}/a.pdf\n{src}/b.pdf\n{src}/c.pdf" << QStringList()
        << QStringList{q} << 2;
    QTest::newRow("ask: copy remembered copies the rest without asking")
        << 0 << QStringList{"a.pdf", "b.pdf"} << QStringList{"Copy+remember"}
        << "\ncustom-files:///a.pdf\ncustom-files:///b.pdf" << QStringList{"a.pdf", "b.pdf"} << QStringList{q} << 1;
    QTest::newRow("ask: shortcut then copy") << 0 << QStringList{"a.pdf", "b.pdf"} << QStringList{"Shortcut", "Copy"}
                                             << "\n{src}/a.pdf\ncustom-files:///b.pdf" << QStringList{"b.pdf"}
                                             << QStringList{q, q} << 0;
    // Dropping the same file twice copies and links it once; the second copy raises an Error box.
    QTest::newRow("copy: same file twice") << 1 << QStringList{"a.pdf", "a.pdf"} << QStringList{"Ok"}
                                           << "\ncustom-files:///a.pdf" << QStringList{"a.pdf"} << QStringList{e} << 1;
    QTest::newRow("link: local files as file addresses")
        << 2 << QStringList{"a.pdf", "my file.pdf"} << QStringList() << "\n{src}/a.pdf\n{src}/my%20file.pdf"
        << QStringList() << QStringList() << 2;
    // A web address is linked in every mode, with its blank encoded, without a box and without
    // changing the mode.
    for (int mode : {0, 1, 2})
        QTest::addRow("web address linked in mode %d", mode)
            << mode << QStringList{"https://example.com/a b?x=1"} << QStringList()
            << "\nhttps://example.com/a%20b?x=1" << QStringList() << QStringList() << mode;
    QTest::newRow("copy: blank encoded") << 1 << QStringList{"my file.pdf"} << QStringList()
                                         << "\ncustom-files:///my%20file.pdf" << QStringList{"my file.pdf"}
                                         << QStringList() << 1;
    // Hash, percent and question mark become %23, %25 and %3F in the link, while the copies keep
    // their plain names.
    QTest::newRow("copy: hash, percent and question mark in names")
        << 1 << QStringList{"a#b.pdf", "100%.txt", "why?.txt"} << QStringList()
        << "\ncustom-files:///a%23b.pdf\ncustom-files:///100%25.txt\ncustom-files:///why%3F.txt"
        << QStringList{"a#b.pdf", "100%.txt", "why?.txt"} << QStringList() << 1;
    QTest::newRow("copy: missing source reported, not linked")
        << 1 << QStringList{"missing.pdf", "b.pdf"} << QStringList{"Ok"} << "\ncustom-files:///b.pdf"
        << QStringList{"b.pdf"} << QStringList{e} << 1;
    // Dropping the sources folder itself raises an Error box and inserts nothing.
    QTest::newRow("copy: a folder cannot be copied") << 1 << QStringList{"."} << QStringList{"Ok"} << ""
                                                     << QStringList() << QStringList{e} << 1;
}

void tst_TextEdit::drops()
{
    QFETCH(int, mode);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, answers);
    QFETCH(QString, inserted);
    QFETCH(QStringList, copied);
    QFETCH(QStringList, boxes);
    QFETCH(int, modeAfter);

    // attachMode is stored as qint8, hence the cast here and back to int when it is compared.
    env->settings->attachMode = qint8(mode);
    EditorFixture::BoxAnswers box(answers);
    CTextEdit editor(nullptr, nullptr, file.get());
    editor.setPlainText(QStringLiteral("Notes"));
    QList<QUrl> urls;
    for (const QString& d : dropped)
        urls << (d.contains(QLatin1String("://")) ? QUrl(d) : QUrl::fromLocalFile(source(d)));
    drop(editor, urls);

    // The encoded file address of the sources folder replaces "{src}" in the expected text.
    const QString sourcesAddress = QString::fromUtf8(QUrl::fromLocalFile(sources->path()).toEncoded());
    QCOMPARE(editor.toPlainText(), QStringLiteral("Notes") + QString(inserted).replace(QLatin1String("{src}"), sourcesAddress));
    // Every scripted answer was used, and no box asked for more than the script held.
    QVERIFY(!box.ranOut);
    QVERIFY(box.pending.isEmpty());
    QCOMPARE(box.titles(), boxes);
    QCOMPARE(int(env->settings->attachMode), modeAfter);
    // entryList sorts by name, so the expected list is sorted too before they are compared.
    QStringList present = QDir(attached()).entryList(QDir::Files, QDir::Name);
    copied.sort();
    QCOMPARE(present, copied);
    for (const QString& name : copied) {
        // Each copy must match its source byte for byte.
        QFile a(source(name)), b(attached() + name);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }
}

void tst_TextEdit::boxTexts()
{
    EditorFixture::BoxAnswers box({"Copy", "Ok", "Ok"});
    CTextEdit editor(nullptr, nullptr, file.get());
    // In mode 0 the first drop asks once and gets Copy.
    drop(editor, {QUrl::fromLocalFile(source("a.pdf"))});
    env->settings->attachMode = 1;
    // In copy mode, a.pdf already exists and gone.pdf does not, so each raises its own error box
    // and neither is linked.
    drop(editor, {QUrl::fromLocalFile(source("a.pdf")), QUrl::fromLocalFile(source("gone.pdf"))});
    QCOMPARE(box.seen.size(), 3);
    QCOMPARE(box.seen[0].text, QStringLiteral("Copy file inside database\nor add shortcut?"));
    QCOMPARE(box.seen[1].title, QStringLiteral("Error"));
    QCOMPARE(box.seen[1].text, QStringLiteral("File already exist\n\"a.pdf\""));
    QCOMPARE(box.seen[2].text, QStringLiteral("Cannot copy file\n\"gone.pdf\""));
    // The editor started empty, so the text is just the one link from the first drop.
    QCOMPARE(editor.toPlainText(), QStringLiteral("\ncustom-files:///a.pdf"));
}

void tst_TextEdit::folderCreatedOnEveryDrop()
{
    EditorFixture::BoxAnswers box;
    CTextEdit editor(nullptr, nullptr, file.get());
    QCOMPARE(editor.attachedFilesFolder(), attached());
    // The folder does not exist until something is dropped.
    QVERIFY(!QFileInfo::exists(attached()));
    drop(editor, {QUrl(QStringLiteral("https://example.com/"))});
    QVERIFY(QFileInfo(attached()).isDir());
    // After the folder is deleted, the next drop must create it again; it is not created once and
    // then taken for granted.
    QDir(attached()).removeRecursively();
    drop(editor, {QUrl(QStringLiteral("https://example.com/"))});
    QVERIFY(QFileInfo(attached()).isDir());
}

void tst_TextEdit::onlyUrlsAreDragged()
{
    CTextEdit editor(nullptr, nullptr, file.get());
    QMimeData text;
    text.setText(QStringLiteral("plain"));
    QDragEnterEvent enterText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // A new event starts out accepted, so it is reset first; otherwise the check could not tell
    // whether the editor accepted it.
    enterText.setAccepted(false);
    QApplication::sendEvent(editor.viewport(), &enterText);
    QVERIFY(!enterText.isAccepted());
    QMimeData urls;
    urls.setUrls({QUrl(QStringLiteral("https://example.com/"))});
    QDragEnterEvent enterUrls(QPoint(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    enterUrls.setAccepted(false);
    QApplication::sendEvent(editor.viewport(), &enterUrls);
    QVERIFY(enterUrls.isAccepted());
}

void tst_TextEdit::marks_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("expected");
    const QString f = CMassEdit::off, t = CMassEdit::untouched, e = CMassEdit::edited;
    // A load with setPlainText and ready() leaves an untouched mark untouched.
    QTest::newRow("loaded text stays untouched") << t << "load" << false << t;
    QTest::newRow("click into loaded text marks") << t << "click" << false << e;
    QTest::newRow("control-click resets") << e << "click" << true << t;
    QTest::newRow("control-click keeps untouched") << t << "click" << true << t;
    // Even a cursor move with no text change marks the text edited.
    QTest::newRow("arrow key moves the cursor: marks") << t << "arrow" << false << e;
    QTest::newRow("delete at the end marks") << t << "delete" << false << e;
    QTest::newRow("delete with control does not") << t << "delete" << true << t;
    QTest::newRow("typing marks") << t << "type" << false << e;
    // In normal editing the mark stays off whatever the user does.
    QTest::newRow("normal edit: click") << f << "click" << false << f;
    QTest::newRow("normal edit: delete") << f << "delete" << false << f;
    QTest::newRow("normal edit: load") << f << "load" << false << f;
}

void tst_TextEdit::marks()
{
    QFETCH(QString, start);
    QFETCH(QString, event);
    QFETCH(bool, control);
    QFETCH(QString, expected);
    bool flag = false;
    CTextEdit editor(&flag, nullptr, file.get());
    env->settings->style->setWidgetStyle(&editor, DLG_EDITOR, WT_EDIT);
    editor.resize(200, 80);
    editor.show();
    // Loading as the entry form does: set the mark, put the text in, then ready().
    CMassEdit::setMark(&editor, start);
    // Loading as the entry form does: mark, then text, then ready().
    editor.setPlainText(QStringLiteral("Loaded text\nsecond line"));
    editor.ready();
    if (start == CMassEdit::edited)
        CMassEdit::setMark(&editor, start);
    QCOMPARE(CMassEdit::mark(&editor), start);

    // Control is raised only after loading, so loading itself never sees it held.
    flag = control;
    if (event == QLatin1String("click")) {
        // Inside the first line of the viewport, so the click lands in the loaded text.
        QTest::mousePress(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
    } else if (event == QLatin1String("arrow")) {
        // Moves the cursor to the second line without changing the text.
        QTest::keyPress(&editor, Qt::Key_Down);
    } else if (event == QLatin1String("delete")) {
        editor.moveCursor(QTextCursor::End);
        CMassEdit::setMark(&editor, start); // moving there is itself a cursor move
        QTest::keyPress(&editor, Qt::Key_Delete);
    } else if (event == QLatin1String("type")) {
        QTest::keyPress(&editor, Qt::Key_X, Qt::NoModifier);
    }
    QCOMPARE(CMassEdit::mark(&editor), expected);
    // Only the untouched load is also checked for the grey background.
    if (start == CMassEdit::untouched && event == QLatin1String("load"))
        QVERIFY(EditorFixture::isGrey(EditorFixture::backgroundOf(&editor, 30)));
}

void tst_TextEdit::keyReleaseClearsControl()
{
    bool flag = true;
    CTextEdit editor(&flag, nullptr, file.get());
    // Releasing any key, here A, clears the flag.
    QTest::keyRelease(&editor, Qt::Key_A);
    QVERIFY(!flag);
    CTextEdit sample(nullptr, nullptr, nullptr);
    // An editor with no flag and no data file still takes plain typing.
    QTest::keyClick(&sample, Qt::Key_A); // no flag to clear, no collection
    QCOMPARE(sample.toPlainText(), QStringLiteral("a"));
}

QTEST_MAIN(tst_TextEdit)
#include "tst_textedit.moc"
