/*
 * Checks the CSV options window CCSVTransferDlgWin in export mode (0) and import mode (1): its
 * title, fixed size and button places, the delimiter and encoding entries with what delimiter()
 * and codecName() hand back, and that only its Ok and Cancel buttons close it. Each test makes a
 * TestFolders scope and its own CAppSettings before the window, since the window is built from
 * those settings.
 */
#include "appsettings.h"
#include "csvtransferdlg.h"
#include "testfolders.h"
#include "translate.h"

#include <QComboBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextCodec>
#include <QtTest>

#include <memory>

class tst_CsvDialog : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test; with QStandardPaths test mode on, the settings these tests create
    // use test-only locations rather than the user's.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void entriesFollowMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("delimiters");
        // Import adds a leading "Auto" entry whose data is also "Auto"; "Tab" shows a word but its
        // item data is the tab character itself.
        QTest::newRow("export") << 0 << QStringLiteral("Export") << QStringList{",", ";", "Tab"}
                                << QStringList{",", ";", "\t"};
        QTest::newRow("import") << 1 << QStringLiteral("Import") << QStringList{"Auto", ",", ";", "Tab"}
                                << QStringList{"Auto", ",", ";", "\t"};
    }
    void entriesFollowMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, delimiters);
        ZRTest::TestFolders folders;
        CAppSettings settings;
        CCSVTransferDlgWin win(nullptr, &settings, nullptr, mode);
        CCSVTransferDlg* dlg = win.content;
        QCOMPARE(win.windowTitle(), title);
        QCOMPARE(win.size(), QSize(400, 120));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(win.minimumSize(), win.maximumSize());
        // accepted stays 0 until Ok is clicked.
        QCOMPARE(dlg->accepted, 0);
        QCOMPARE(dlg->okButton->geometry(), QRect(220, 90, 80, 20));
        QCOMPARE(dlg->cancelButton->geometry(), QRect(310, 90, 80, 20));

        QStringList texts;
        QStringList data;
        for (int i = 0; i < dlg->delimiterBox->count(); ++i) {
            texts << dlg->delimiterBox->itemText(i);
            data << dlg->delimiterBox->itemData(i).toString();
        }
        QCOMPARE(texts, shown);
        QCOMPARE(data, delimiters);
        // With nothing chosen, delimiter() gives the first entry's data: "," for export, "Auto"
        // for import; the encoding starts at UTF-8.
        QCOMPARE(dlg->delimiter(), delimiters.first());
        QCOMPARE(dlg->codecName(), QStringLiteral("UTF-8"));

        // "Tab" hands over the character, an ANSI page its codec name.
        dlg->delimiterBox->setCurrentIndex(dlg->delimiterBox->count() - 1);
        QCOMPARE(dlg->delimiter(), QStringLiteral("\t"));
        dlg->encodingBox->setCurrentIndex(dlg->encodingBox->findText(QStringLiteral("ANSI(Windows-1251)")));
        QCOMPARE(dlg->codecName(), QStringLiteral("Windows-1251"));
    }

    void everyEncodingResolves()
    {
        ZRTest::TestFolders folders;
        CAppSettings settings;
        CCSVTransferDlgWin win(nullptr, &settings, nullptr, 0);
        QComboBox* box = win.content->encodingBox;
        // Every one of the twelve entries must name a codec that QTextCodec can find, the last
        // being Windows-1258.
        QCOMPARE(box->count(), 12);
        for (int i = 0; i < box->count(); ++i) {
            const QString name = box->itemData(i).toString();
            QVERIFY2(QTextCodec::codecForName(name.toLatin1()), qPrintable(name));
            // The first four entries have their own texts, which are not checked here; from index
            // 4 on each text is "ANSI(" plus its codec name.
            if (i >= 4)
                QCOMPARE(box->itemText(i), QStringLiteral("ANSI(%1)").arg(name));
        }
        QCOMPARE(box->itemData(11).toString(), QStringLiteral("Windows-1258"));
    }

    void onlyTheButtonsEndIt()
    {
        ZRTest::TestFolders folders;
        CAppSettings settings;
        CCSVTransferDlgWin win(nullptr, &settings, nullptr, 1);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // Escape, Return and Enter, the keys a QDialog would otherwise use to close, must each
        // leave the window open and unaccepted.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&win, Qt::Key(key));
            QVERIFY(win.isVisible());
        }
        QCOMPARE(win.content->accepted, 0);
        // Cancel hides the window and leaves accepted at 0.
        win.content->cancelButton->click();
        QVERIFY(!win.isVisible());
        QCOMPARE(win.content->accepted, 0);

        // The same window is shown again so that Ok can be checked on it: it hides the window and
        // sets accepted to 1.
        win.show();
        win.content->okButton->click();
        QVERIFY(!win.isVisible());
        QCOMPARE(win.content->accepted, 1);
    }
};

QTEST_MAIN(tst_CsvDialog)
#include "tst_csvdialog.moc"
