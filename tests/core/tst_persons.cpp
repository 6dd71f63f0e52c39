/*
 * Exercises the collection's person list and its password protection through one CDataFile per
 * test, built by the Env helper over temporary folders, settings and storage. Person tests feed
 * names to addPerson in order and compare both each returned form and the final list rendered by
 * personTexts. Password tests set a password on an opened collection and check candidates two
 * ways: against the open document, and against the stored header text through a second CDataFile
 * with no document. A message handler gathers log output so the last test can confirm the plain
 * password never appears in it.
 */
#include "appsettings.h"
#include "datafile.h"
#include "storage.h"
#include "testfolders.h"

#include <QtTest>

namespace {

struct Env {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    CStorage storage{nullptr, CStorageSettings()};
    // Declared after storage and settings, so both are constructed before the file that receives
    // their addresses and destroyed after it.
    CDataFile file{&storage, &settings, false};

    // An open collection: a file name, a folder and a default-values item with values.
    void open()
    {
        // Gives the document one string field and builds the default-values item from it; without
        // open() the document stays empty, which closedCollectionKeepsItsPassword relies on.
        CDataFile::sdtype title;
        title.type = CDataFile::ET_STRING;
        title.fieldID = QStringLiteral("title");
        file.doc.fields.append(title);
        file.construcDataLine(file.doc.templateItem);
        file.fileName = QStringLiteral("Books.zr");
        file.docFolder = folders.root();
    }
};

// Renders each person as "surname|givenNames" in stored order, so a comparison checks both content
// and sorting; fullName is left out.
QStringList personTexts(const CDataFile& file)
{
    QStringList out;
    for (const CDataFile::sPersonInfo& p : file.doc.persons)
        out << p.surname + QLatin1Char('|') + p.givenNames;
    return out;
}

// Filled by capture for each log message, ignoring type and context; cleared by the test before
// use.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    captured << message;
}

} // namespace

class tst_Persons : public QObject
{
    Q_OBJECT
private slots:
    void addPerson_data();
    void addPerson();
    void fullNameIsRecognised();
    void passwordChecks_data();
    void passwordChecks();
    void emptyPasswordClearsProtection();
    void noPasswordAcceptsAnyCandidate();
    void storedEmptyPasswordDoesNotOpen();
    void closedCollectionKeepsItsPassword();
    void passwordTheCipherCannotCarryIsRefused_data();
    void passwordTheCipherCannotCarryIsRefused();
    void passwordNeverReachesTheLog();
};

// names are passed to addPerson in order, returned holds the expected result of each call, and
// persons the final list as personTexts renders it.
void tst_Persons::addPerson_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("returned");
    QTest::addColumn<QStringList>("persons");
    QTest::newRow("given names first") << QStringList{QStringLiteral("John Smith")}
                                       << QStringList{QStringLiteral("John Smith")}
                                       << QStringList{QStringLiteral("Smith|John")};
    // The second call matches the existing person, returns its natural "John Smith" form and adds
    // no second entry.
    QTest::newRow("surname first finds the natural form")
        << QStringList{QStringLiteral("John Smith"), QStringLiteral("Smith, John")}
        << QStringList{QStringLiteral("John Smith"), QStringLiteral("John Smith")}
        << QStringList{QStringLiteral("Smith|John")};
    QTest::newRow("letter case is ignored")
        << QStringList{QStringLiteral("John Smith"), QStringLiteral("JOHN SMITH")}
        << QStringList{QStringLiteral("John Smith"), QStringLiteral("John Smith")}
        << QStringList{QStringLiteral("Smith|John")};
    QTest::newRow("surname first into an empty list") << QStringList{QStringLiteral("Smith, John")}
                                                      << QStringList{QStringLiteral("Smith, John")}
                                                      << QStringList{QStringLiteral("Smith|John")};
    // The lowercase "adams" surname is expected between "Adams" and "Brown", which plain
    // code-point order would not give, since 'a' sorts after 'B' there.
    QTest::newRow("kept in surname order")
        << QStringList{QStringLiteral("Anna Adams"), QStringLiteral("Zoe Brown"), QStringLiteral("carl adams")}
        << QStringList{QStringLiteral("Anna Adams"), QStringLiteral("Zoe Brown"), QStringLiteral("carl adams")}
        << QStringList{QStringLiteral("Adams|Anna"), QStringLiteral("adams|carl"), QStringLiteral("Brown|Zoe")};
    QTest::newRow("parts after a second comma are ignored") << QStringList{QStringLiteral("Smith, John, Jr.")}
                                                            << QStringList{QStringLiteral("Smith, John")}
                                                            << QStringList{QStringLiteral("Smith|John")};
    QTest::newRow("blanks are simplified") << QStringList{QStringLiteral("  John   Ronald  Tolkien ")}
                                           << QStringList{QStringLiteral("John Ronald Tolkien")}
                                           << QStringList{QStringLiteral("Tolkien|John Ronald")};
    // All three spellings resolve to one person with empty given names; the trailing comma adds no
    // given name.
    QTest::newRow("a single word")
        << QStringList{QStringLiteral("Plato"), QStringLiteral("plato"), QStringLiteral("Plato,")}
        << QStringList{QStringLiteral("Plato"), QStringLiteral("Plato"), QStringLiteral("Plato")}
        << QStringList{QStringLiteral("Plato|")};
    // A blank name and a lone comma each return a null string and leave the list empty.
    QTest::newRow("an empty name adds nothing") << QStringList{QStringLiteral("   "), QStringLiteral(",")}
                                                << QStringList{QString(), QString()} << QStringList();
}

void tst_Persons::addPerson()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, returned);
    QFETCH(QStringList, persons);
    // A fresh Env per row, so earlier rows never leave persons behind.
    Env env;
    QStringList got;
    for (const QString& name : names)
        got << env.file.addPerson(name);
    QCOMPARE(got, returned);
    QCOMPARE(personTexts(env.file), persons);
}

// The stored fullName differs from surname and given names; the lowercase lookup is expected to
// match it, return its stored spelling and add nothing.
void tst_Persons::fullNameIsRecognised()
{
    Env env;
    CDataFile::sPersonInfo person;
    person.givenNames = QStringLiteral("Jean-Baptiste");
    person.surname = QStringLiteral("Poquelin");
    person.fullName = QStringLiteral("Moliere");
    env.file.doc.persons << person;
    QCOMPARE(env.file.addPerson(QStringLiteral("moliere")), QStringLiteral("Moliere"));
    QCOMPARE(env.file.doc.persons.size(), 1);
}

// againstOpenCollection checks with an empty header, meaning the open document's own stored text;
// againstHeader checks the stored text passed to a CDataFile without a document.
void tst_Persons::passwordChecks_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("againstOpenCollection");
    QTest::addColumn<bool>("againstHeader");
    QTest::newRow("same text") << QStringLiteral("secret") << QStringLiteral("secret") << true << true;
    QTest::newRow("other letter case") << QStringLiteral("secret") << QStringLiteral("Secret") << false << false;
    QTest::newRow("other text") << QStringLiteral("secret") << QStringLiteral("secrets") << false << false;
    QTest::newRow("empty candidate") << QStringLiteral("secret") << QString() << false << false;
    QTest::newRow("latin-1 letters") << QStringLiteral("p\u00e4ssw\u00f6rd") << QStringLiteral("p\u00e4ssw\u00f6rd")
                                     << true << true;
    QTest::newRow("long password") << QString(40, QLatin1Char('k')) << QString(40, QLatin1Char('k')) << true << true;
    // A 39-character candidate must fail against the 40-character password even though the first
    // sixteen characters match.
    QTest::newRow("same first sixteen characters") << QString(40, QLatin1Char('k'))
                                                   << QString(39, QLatin1Char('k')) << false << false;
}

void tst_Persons::passwordChecks()
{
    QFETCH(QString, password);
    QFETCH(QString, candidate);
    QFETCH(bool, againstOpenCollection);
    QFETCH(bool, againstHeader);
    Env env;
    env.open();
    // Setting a password turns on the flag and stores a non-empty text that does not contain the
    // plain password, without marking the collection modified.
    QVERIFY(env.file.setPassword(password));
    QCOMPARE(env.file.doc.passwordFlag, 1);
    QVERIFY(!env.file.doc.password.isEmpty());
    QVERIFY(!env.file.doc.password.contains(password));
    QVERIFY(!env.file.local.modified);
    QCOMPARE(env.file.checkPassword(candidate, QString()), againstOpenCollection);
    // Copied before the second CDataFile is made, since that object has no document of its own to
    // read it from.
    const QString header = env.file.doc.password;
    // The start window checks the header's text of a collection that is not open.
    CDataFile other(&env.storage, &env.settings, false);
    QCOMPARE(other.checkPassword(candidate, header), againstHeader);
}

void tst_Persons::emptyPasswordClearsProtection()
{
    Env env;
    env.open();
    QVERIFY(env.file.setPassword(QStringLiteral("secret")));
    // An empty password is accepted and clears both the flag and the stored text.
    QVERIFY(env.file.setPassword(QString()));
    QCOMPARE(env.file.doc.passwordFlag, 0);
    QVERIFY(env.file.doc.password.isEmpty());
    // With protection off, any candidate passes.
    QVERIFY(env.file.checkPassword(QStringLiteral("anything"), QString()));
}

void tst_Persons::noPasswordAcceptsAnyCandidate()
{
    Env env;
    env.open();
    // With no password set, any candidate passes, including an empty one.
    QVERIFY(env.file.checkPassword(QStringLiteral("anything"), QString()));
    QVERIFY(env.file.checkPassword(QString(), QString()));
    // A header text too short to be enciphered never matches, not even itself.
    QVERIFY(!env.file.checkPassword(QStringLiteral("abc"), QStringLiteral("abc")));
}

void tst_Persons::storedEmptyPasswordDoesNotOpen()
{
    // A forged or damaged file: protection on, and a stored text that deciphers to nothing.
    Env env;
    env.open();
    QString stored;
    // Enciphers an empty text through the settings; the result is forced into the document with
    // the flag on, so the stored text deciphers to nothing.
    QVERIFY(env.settings.eString(stored, QString()));
    env.file.doc.passwordFlag = 1;
    env.file.doc.password = stored;
    // Neither an empty candidate nor any other may open such a file.
    QVERIFY(!env.file.checkPassword(QString(), QString()));
    QVERIFY(!env.file.checkPassword(QStringLiteral("anything"), QString()));
}

void tst_Persons::closedCollectionKeepsItsPassword()
{
    Env env;
    // Env::open is not called, so the document counts as empty and setPassword must refuse,
    // leaving flag and text untouched.
    QVERIFY(env.file.isDocEmpty());
    QVERIFY(!env.file.setPassword(QStringLiteral("secret")));
    QCOMPARE(env.file.doc.passwordFlag, 0);
    QVERIFY(env.file.doc.password.isEmpty());
}

void tst_Persons::passwordTheCipherCannotCarryIsRefused_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("cyrillic") << QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c");
    // A single character above U+00FF is enough for refusal, while the Latin-1 row in
    // passwordChecks is accepted.
    QTest::newRow("one character above U+00FF") << QStringLiteral("secret\u20ac");
    QTest::newRow("zero character") << QString(QStringLiteral("ab")).insert(1, QChar(0));
    // 2047 characters, which the row name marks as past the cipher's buffer.
    QTest::newRow("longer than the cipher's buffer") << QString(2047, QLatin1Char('a'));
    // The cipher reads this text back as an empty one, so no check could ever accept it.
    QTest::newRow("the cipher's stand-in for an empty text") << QStringLiteral("Qz7kWp2rTn4xLm8c");
}

void tst_Persons::passwordTheCipherCannotCarryIsRefused()
{
    QFETCH(QString, password);
    Env env;
    env.open();
    // A known password is set first so the refusal can be shown to keep the earlier flag, stored
    // text and working check.
    QVERIFY(env.file.setPassword(QStringLiteral("before")));
    const QString stored = env.file.doc.password;
    QVERIFY(!env.file.setPassword(password));
    QCOMPARE(env.file.doc.passwordFlag, 1);
    QCOMPARE(env.file.doc.password, stored);
    QVERIFY(env.file.checkPassword(QStringLiteral("before"), QString()));
}

void tst_Persons::passwordNeverReachesTheLog()
{
    Env env;
    env.open();
    captured.clear();
    // The previous handler is restored before any assertion, so a failing QVERIFY2 cannot leave
    // capture installed.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    env.file.setPassword(QStringLiteral("hunter22"));
    env.file.checkPassword(QStringLiteral("hunter22"), QString());
    // Covers the header path with a wrong candidate, besides setting and the open-document check.
    env.file.checkPassword(QStringLiteral("wrong"), env.file.doc.password);
    qInstallMessageHandler(previous);
    // qAsConst keeps the loop from detaching the shared list.
    for (const QString& message : qAsConst(captured))
        QVERIFY2(!message.contains(QStringLiteral("hunter22")), qPrintable(message));
}

// Needs the moc include below because the test class with Q_OBJECT is declared in this file.
QTEST_MAIN(tst_Persons)
#include "tst_persons.moc"
