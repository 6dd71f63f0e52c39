/*
 * Checks how ParserFile turns the bytes of a parser file into a scriptStruct, and that Script and
 * CParserTools find the same record in a folder. ParserFileWriter builds each input, with fields
 * such as the section count or magic overridden to make damaged files. The read case writes those
 * bytes into a fresh folder, reads them back through both readers and compares the header, the
 * sections and the status. Other cases cover forms of the folder path, the data-folder reader, a
 * round trip of the writer's fixture parser and the time taken by a huge declared count.
 */
#include "appsettings.h"
#include "parserfile.h"
#include "parserfilewriter.h"
#include "parsertools.h"
#include "script.h"
#include "testfolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

using ZRTest::ParserFileWriter;

class tst_ParserFile : public QObject
{
    Q_OBJECT
private slots:
    // Stops a case early if the scratch folders could not be set up, since every case writes files
    // under them.
    void init() { QVERIFY(m_folders.isValid()); }

    void headBytes();
    void read_data();
    void read();
    void folderPaths_data();
    void folderPaths();
    void dataFolderReader();
    void fixtureParserRoundTrips();
    void hugeCountReturnsAtOnce();

private:
    // Source of scratch paths: path(name) gives a location under it, shared by every case of one
    // run.
    ZRTest::TestFolders m_folders;
};

void tst_ParserFile::headBytes()
{
    const QByteArray b = ParserFileWriter().bytes();
    // Pins the first eight bytes a default writer emits, so a change to the header layout fails
    // here before it shows up as odd reads in the other cases.
    QCOMPARE(b.left(8), QByteArray::fromHex("0070727300000002"));
}

// Expected sections as "name:partCount".
using Sections = QStringList;

// Flattens sections into "name:partCount" strings in file order, so one QCOMPARE checks order,
// repeated names and part counts; a section "Init" with parts "x=1" and "x=2" gives "Init:2".
static Sections sectionsOf(const scriptStruct& s)
{
    Sections out;
    for (const scrLangLevel& l : s.sections)
        out << QStringLiteral("%1:%2").arg(l.name).arg(l.parts.size());
    return out;
}

void tst_ParserFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Sections>("sections");
    QTest::addColumn<int>("status");

    // Base parser with a repeated "Init" and an empty part list, so "Init:2", "Site:1", "Init:0"
    // shows that duplicates are kept in order and that zero parts still make a section.
    ParserFileWriter w;
    w.version = QStringLiteral("B");
    w.name = QStringLiteral("A");
    w.add(QStringLiteral("Init"), {QStringLiteral("x=1"), QStringLiteral("x=2")});
    w.add(QStringLiteral("Site"), {QStringLiteral("y")});
    w.add(QStringLiteral("Init"), {});
    const QString prm = QStringLiteral("parser.prm");
    QTest::newRow("header holds version before name")
        << w.bytes() << prm << "A" << "B" << prm << Sections{"Init:2", "Site:1", "Init:0"}
        << int(ParserFile::Read);
    // The same bytes saved under an upper-case name are still found, and fileName reports the name
    // as stored on disk.
    QTest::newRow("entry name matched without case")
        << w.bytes() << "PARSER.PRM" << "A" << "B" << "PARSER.PRM" << Sections{"Init:2", "Site:1", "Init:0"}
        << int(ParserFile::Read);

    // Format versions 1 and 3 are both refused, and a refused file leaves every field empty.
    for (int version : {1, 3}) {
        // A copy per row, so overriding one field leaves w intact for the rows that follow.
        ParserFileWriter v = w;
        v.formatVersion = version;
        QTest::newRow(qPrintable(QStringLiteral("format version %1").arg(version)))
            << v.bytes() << prm << "" << "" << "" << Sections() << int(ParserFile::NotParserFile);
    }
    ParserFileWriter badMagic = w;
    badMagic.magic = 0x00707274;
    QTest::newRow("wrong magic") << badMagic.bytes() << prm << "" << "" << "" << Sections()
                                 << int(ParserFile::NotParserFile);
    // A zero-length file reports NoFile rather than NotParserFile.
    QTest::newRow("empty file") << QByteArray() << prm << "" << "" << "" << Sections()
                                << int(ParserFile::NoFile);

    // With no sections the header values are still returned and the status stays Read.
    ParserFileWriter none = w;
    none.sections.clear();
    QTest::newRow("no sections keeps the header")
        << none.bytes() << prm << "A" << "B" << prm << Sections() << int(ParserFile::Read);
    // A negative declared count is taken as zero sections, not as damage.
    ParserFileWriter negative = w;
    negative.sectionCount = -5;
    QTest::newRow("negative count reads as none")
        << negative.bytes() << prm << "A" << "B" << prm << Sections() << int(ParserFile::Read);

    // Cut inside the third section: the first two survive, the broken one is dropped.
    const QByteArray whole = w.bytes();
    ParserFileWriter two = w;
    two.sections.removeLast();
    // Declares three sections while only two are written, then appends bytes that start a third
    // but end inside it; the two whole sections are kept and the partial one is dropped.
    two.sectionCount = 3;
    QTest::newRow("cut after two sections keeps them")
        << two.bytes() + QByteArray::fromHex("0000000800490000") << prm << "A" << "B" << prm
        << Sections{"Init:2", "Site:1"} << int(ParserFile::CutShort);
    // Dropping the last ten bytes ends the file inside the final section, with the same outcome as
    // the hand-cut row.
    QTest::newRow("cut inside a part list")
        << whole.left(whole.size() - 10) << prm << "A" << "B" << prm << Sections{"Init:2", "Site:1"}
        << int(ParserFile::CutShort);
    // Eighteen bytes reach past the version but end inside the name, so version "B" is reported
    // while the name stays empty.
    QTest::newRow("cut inside the name") << whole.left(18) << prm << "" << "B" << prm << Sections()
                                         << int(ParserFile::CutShort);

    // A count above the sections present keeps all three, but reports CutShort because the data
    // ends first.
    ParserFileWriter overcount = w;
    overcount.sectionCount = 9;
    QTest::newRow("count above the sections present")
        << overcount.bytes() << prm << "A" << "B" << prm << Sections{"Init:2", "Site:1", "Init:0"}
        << int(ParserFile::CutShort);
    // A header declaring one section, followed by a hand-built section "S" whose part count is
    // 0x7fffffff while only one part follows; that section is dropped and none are kept.
    ParserFileWriter hugeParts;
    hugeParts.version = QStringLiteral("B");
    hugeParts.name = QStringLiteral("A");
    hugeParts.sectionCount = 1;
    QTest::newRow("part count far beyond the data")
        << hugeParts.bytes() + Fixture::Bytes().str(QStringLiteral("S")).i32(0x7fffffff).str(QStringLiteral("p")).data
        << prm << "A" << "B" << prm << Sections() << int(ParserFile::CutShort);
}

// Writes the row's bytes as one file in the scratch folder, reads it with ParserFile::readFolder
// and then with Script::loadParsers, and checks that both agree.
void tst_ParserFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, fileName);
    QFETCH(Sections, sections);
    QFETCH(int, status);

    const QString folder = m_folders.path(QStringLiteral("parsers"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QLatin1Char('/') + entry);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    ParserFile::Status st;
    const scriptStruct s = ParserFile::readFolder(folder, QStringLiteral("/"), &st);
    QCOMPARE(int(st), status);
    QCOMPARE(s.parserName, name);
    QCOMPARE(s.parserVersion, version);
    QCOMPARE(s.fileName, fileName);
    // extra is expected empty for every row, good or bad.
    QVERIFY(s.extra.isEmpty());
    QCOMPARE(sectionsOf(s), sections);
    // Part text is compared only for rows read in full with sections, where the first section is
    // always the "Init" holding "x=1" and "x=2".
    if (status == ParserFile::Read && !sections.isEmpty())
        QCOMPARE(s.sections.first().parts, QStringList({"x=1", "x=2"}));

    // The host's reader sees the same record.
    const scriptStruct viaHost = Script::loadParsers(folder);
    QCOMPARE(viaHost.parserName, name);
    QCOMPARE(sectionsOf(viaHost), sections);
    // Removing the folder keeps one row's file from being found by the next, which matters when
    // rows store the same bytes under names that differ only in case.
    QDir(folder).removeRecursively();
}

// Suffixes appended to the folder path: one or two trailing slashes must still find the file, a
// different folder name must not.
void tst_ParserFile::folderPaths_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("found");
    QTest::newRow("no slash") << "" << true;
    QTest::newRow("one trailing slash dropped") << "/" << true;
    QTest::newRow("two trailing slashes keep one") << "//" << true;
    QTest::newRow("missing folder") << "-missing" << false;
}

void tst_ParserFile::folderPaths()
{
    QFETCH(QString, suffix);
    QFETCH(bool, found);
    const QString folder = m_folders.path(QStringLiteral("p"));
    ParserFileWriter w;
    w.add(QStringLiteral("Init"), {QStringLiteral("1")});
    QVERIFY(w.writeTo(folder));
    const scriptStruct s = Script::loadParsers(folder + suffix);
    QCOMPARE(s.fileName, found ? QStringLiteral("parser.prm") : QString());
    QCOMPARE(s.sections.size(), found ? 1 : 0);
    // An empty path and a folder that was never created both give an empty record, not an error.
    QCOMPARE(Script::loadParsers(QString()).sections.size(), 0);
    QCOMPARE(Script::loadParsers(m_folders.path(QStringLiteral("empty-none"))).fileName, QString());
}

// CParserTools::loadParsers looks in a subfolder of the settings' data folder; it returns an empty
// record while that subfolder is absent and when settings is null.
void tst_ParserFile::dataFolderReader()
{
    CAppSettings settings;
    settings.dataFolder = m_folders.path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(settings.dataFolder));
    QCOMPARE(CParserTools::loadParsers(&settings).fileName, QString()); // no "VarnelZR" yet
    QCOMPARE(CParserTools::loadParsers(nullptr).sections.size(), 0);

    ParserFileWriter w;
    w.name = QStringLiteral("Mine");
    w.add(QStringLiteral("Init"), {QStringLiteral("1")});
    QVERIFY(w.writeTo(settings.dataFolder + QStringLiteral("/VarnelZR")));
    const scriptStruct s = CParserTools::loadParsers(&settings);
    QCOMPARE(s.parserName, QStringLiteral("Mine"));
    QCOMPARE(s.fileName, QStringLiteral("parser.prm"));
    QCOMPARE(s.sections.size(), 1);
}

// The fixture parser must parse back unchanged: the header, then every section's name and parts in
// order, seven sections in a fixed sequence.
void tst_ParserFile::fixtureParserRoundTrips()
{
    const ParserFileWriter w = ParserFileWriter::fixtureParser(QUrl(QStringLiteral("http://127.0.0.1:1")));
    scriptStruct s;
    QCOMPARE(ParserFile::parse(w.bytes(), s), ParserFile::Read);
    QCOMPARE(s.parserName, w.name);
    QCOMPARE(s.parserVersion, w.version);
    QCOMPARE(s.sections.size(), w.sections.size());
    QStringList names;
    for (int i = 0; i < s.sections.size(); ++i) {
        QCOMPARE(s.sections.at(i).name, w.sections.at(i).name);
        QCOMPARE(s.sections.at(i).parts, w.sections.at(i).parts);
        names << s.sections.at(i).name;
    }
    QCOMPARE(names, QStringList({"Init", "ParserXml", "Amazon", "Colnect", "Other", "TestSite",
                                 "Goodreads[#].COM"}));
    // The sixth section's parts, joined, must hold no "@SERVER@" token.
    QVERIFY(!s.sections.at(5).parts.join(QString()).contains(QLatin1String("@SERVER@")));
}

// A declared count of 0x7fffffff with one real section must end when the data does: one section
// kept, CutShort, and well under ten seconds.
void tst_ParserFile::hugeCountReturnsAtOnce()
{
    ParserFileWriter w;
    w.sectionCount = 0x7fffffff;
    w.add(QStringLiteral("Init"), {QStringLiteral("1")});
    QElapsedTimer clock;
    clock.start();
    scriptStruct s;
    QCOMPARE(ParserFile::parse(w.bytes(), s), ParserFile::CutShort);
    // A moment, where a loop over the count would take minutes.
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(s.sections.size(), 1);
}

QTEST_MAIN(tst_ParserFile)
#include "tst_parserfile.moc"
