/*
 * Tests CTranslate, which loads a UTF-16 language file made of "source##translation" lines. t maps
 * a source to its translation and tb maps a translation back; both return their argument when no
 * pair matches. Each call to setLang replaces the table, and a missing file leaves the table
 * empty. writeLanguage writes the file with a byte order mark in either byte order.
 */
#include "translate.h"

#include <QtTest>

class tst_Translate : public QObject
{
    Q_OBJECT
private slots:
    void emptyTableReturnsArgument();
    void lookUpsFollowTheFile_data();
    void lookUpsFollowTheFile();
    void secondLoadReplacesAndMissingFileEmpties();
    void longLinesAreReadInPieces();
    void bothByteOrdersAreRead();

private:
    // The file name is always lang.txt, so a second call in the same folder overwrites the first
    // file.
    static QString writeLanguage(QTemporaryDir& dir, const QString& text, bool bigEndian = false)
    {
        const QString path = dir.path() + QStringLiteral("/lang.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        out.setCodec(bigEndian ? "UTF-16BE" : "UTF-16LE");
        // The byte order mark is the only sign of the byte order in the file.
        out.setGenerateByteOrderMark(true);
        out << text;
        return path;
    }
};

void tst_Translate::emptyTableReturnsArgument()
{
    CTranslate tr;
    QCOMPARE(tr.t(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    // tb also returns its argument while the table is empty.
    QCOMPARE(tr.tb(QStringLiteral("Abbrechen")), QStringLiteral("Abbrechen"));
}

void tst_Translate::lookUpsFollowTheFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("translated");
    QTest::addColumn<QString>("back");
    QTest::newRow("plain pair") << "Cancel" << "Abbrechen" << "Cancel";
    QTest::newRow("case-sensitive") << "cancel" << "cancel" << "cancel";
    // Both Open lines are stored, but a lookup takes the first one.
    QTest::newRow("first of two sources wins") << "Open" << "Offnen" << "Open";
    // "Zu" is the translation of both Close and Shut, so tb gives back the first source, Close.
    QTest::newRow("first of two translations wins") << "Shut" << "Zu" << "Close";
    // The blank before ## is part of the source, so "Save" without it finds nothing.
    QTest::newRow("blank kept before separator") << "Save " << "Speichern" << "Save ";
    QTest::newRow("without blank untranslated") << "Save" << "Save" << "Save";
    QTest::newRow("empty side ignored") << "Empty" << "Empty" << "Empty";
    QTest::newRow("two separators ignored") << "A" << "A" << "A";
    QTest::newRow("no separator ignored") << "Plain line" << "Plain line" << "Plain line";
}

void tst_Translate::lookUpsFollowTheFile()
{
    QFETCH(QString, text);
    QFETCH(QString, translated);
    QFETCH(QString, back);
    QTemporaryDir dir;
    const QString path = writeLanguage(dir, QStringLiteral(
        "Cancel##Abbrechen\n"
        "Open##Offnen\n"
        "Open##Aufmachen\n"
        "Close##Zu\n"
        "Shut##Zu\n"
        "Save ##Speichern\n"
        "Empty##\n"
        "##Leer\n"
        "A##B##C\n"
        "Plain line\n"));
    CTranslate tr;
    tr.setLang(path);
    QCOMPARE(tr.t(text), translated);
    QCOMPARE(tr.tb(translated), back);
    // Six pairs: Cancel, both Open lines, Close, Shut and "Save ". The lines with an empty side,
    // with two separators or with no separator are skipped.
    QCOMPARE(tr.pairs().size(), 6);
}

void tst_Translate::secondLoadReplacesAndMissingFileEmpties()
{
    QTemporaryDir dir;
    CTranslate tr;
    tr.setLang(writeLanguage(dir, QStringLiteral("Yes##Ja\n")));
    QCOMPARE(tr.t(QStringLiteral("Yes")), QStringLiteral("Ja"));
    tr.setLang(writeLanguage(dir, QStringLiteral("No##Nein\n")));
    // The second file replaces the whole table, so the pair from the first file is gone.
    QCOMPARE(tr.t(QStringLiteral("Yes")), QStringLiteral("Yes"));
    QCOMPARE(tr.t(QStringLiteral("No")), QStringLiteral("Nein"));
    // A file that does not exist leaves the table empty, so every lookup returns its argument.
    tr.setLang(dir.path() + QStringLiteral("/missing.txt"));
    QCOMPARE(tr.t(QStringLiteral("No")), QStringLiteral("No"));
    QVERIFY(tr.pairs().isEmpty());
}

void tst_Translate::longLinesAreReadInPieces()
{
    // 4094 filler characters, then "##" ends the first piece exactly; the second piece is a
    // pair of its own.
    const QString filler(4094, QLatin1Char('x'));
    QTemporaryDir dir;
    CTranslate tr;
    tr.setLang(writeLanguage(dir, filler + QStringLiteral("##Hello##Hallo\nBye##Tschuss\n")));
    QCOMPARE(tr.t(QStringLiteral("Hello")), QStringLiteral("Hallo"));
    QCOMPARE(tr.t(QStringLiteral("Bye")), QStringLiteral("Tschuss"));
    // The first piece has an empty translation side and adds no pair, so only Hello and Bye count.
    QCOMPARE(tr.pairs().size(), 2);
}

void tst_Translate::bothByteOrdersAreRead()
{
    QTemporaryDir dir;
    CTranslate tr;
    // The big-endian file includes a character outside ASCII, so reading in the wrong byte order
    // could not give back the same text.
    tr.setLang(writeLanguage(dir, QStringLiteral("Stamp##Briefmarke \u00e4\n"), true));
    QCOMPARE(tr.t(QStringLiteral("Stamp")), QStringLiteral("Briefmarke \u00e4"));
}

QTEST_MAIN(tst_Translate)
#include "tst_translate.moc"
