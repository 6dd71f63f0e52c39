/*
 * Tests the script host that exposes a Collection's items to scripts, and the CStats pane that
 * runs item scripts when it updates. Each test fills a fresh Collection with three items and
 * builds a CInterfaceScriptDB over its file. It then checks the number runScript returns, the
 * error flag it sets, and the host's lastValue and lastAborted. Scripts see a DB object, db_total
 * and one f_ global per field holding that field's id. The cases cover reads of each field type,
 * reads out of range, error recovery, the time limit, fields removed after the host was built,
 * what DB exposes, and an update requested while a script runs.
 */
#include "cinterfacescriptdb.h"
#include "cstats.h"
#include "statsfixture.h"

#include <QtTest>

using namespace StatsFixture;

namespace {

// Three items: a Time, a Tags, a Number and a Category field.
void fill(Collection& c)
{
    // Field order matters: removedFieldReadsNothing removes the last two fields by position, and
    // an unknown id falls back to the first field, time.
    c.addField(DF::ET_TIME, QStringLiteral("time"));
    c.addField(DF::ET_TAGS, QStringLiteral("tags"), {QStringLiteral("red")});
    c.addField(DF::ET_NUMBER, QStringLiteral("price"));
    c.addField(DF::ET_CATEGORY, QStringLiteral("kind"));
    c.open();
    for (int i = 0; i < 3; ++i) {
        DF::slinedata* item = c.addItem();
        // The script reads this back as 5400 seconds, which is 1 * 3600 + 30 * 60 taken from the
        // upper two bytes.
        c.value<int>(item, QStringLiteral("time")) = 1 * 65536 + 30 * 256;
        c.value<DF::SDTCategorySet>(item, QStringLiteral("tags")).values = {0};
        // Prices come to 1.25, 2.5 and 3.75, so item 0 reads 1.25 and the sum over all items is
        // 7.5.
        c.value<double>(item, QStringLiteral("price")) = 1.25 * (i + 1);
        c.value<QString>(item, QStringLiteral("kind")) = QStringLiteral("Coin %1").arg(i);
    }
}

} // namespace

class tst_ScriptHost : public QObject
{
    Q_OBJECT

private slots:
    void readsTheCollection_data();
    void readsTheCollection();
    void resultOutlivesARun();
    void errorsAreReported_data();
    void errorsAreReported();
    void endlessScriptIsStopped();
    void removedFieldReadsNothing();
    void dbShowsOnlyItsOperations();
    void scriptItemsOnThePane();
    void updateDuringAScriptRunsAfterIt();
};

void tst_ScriptHost::readsTheCollection_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("expected");
    QTest::newRow("item count") << "DB.outRes(db_total)" << 3.0;
    // Item 0's packed time comes back as 5400 seconds.
    QTest::newRow("time in seconds") << "DB.outRes(DB.getItemNumber(f_time, 0))" << 5400.0;
    QTest::newRow("tags read as 0") << "DB.outRes(DB.getItemNumber(f_tags, 1))" << 0.0;
    QTest::newRow("sum over the items")
        << "var s = 0; for (var i = 0; i < db_total; ++i) s += DB.getItemNumber(f_price, i); DB.outRes(s)" << 7.5;
    // The + 1 would turn a non-numeric return into NaN, so these rows check that indexes 3 and -1
    // read as exactly 0.
    QTest::newRow("index past the items") << "DB.outRes(DB.getItemNumber(f_price, 3) + 1)" << 1.0;
    QTest::newRow("negative index") << "DB.outRes(DB.getItemNumber(f_price, -1) + 1)" << 1.0;
    // An id naming no field reads the first field, so item 0's time, 5400, comes back.
    QTest::newRow("unknown id reads the first field") << "DB.outRes(DB.getItemNumber('nope', 0))" << 5400.0;
    QTest::newRow("text of a category") << "DB.outRes(DB.getItemString(f_kind, 2) == 'Coin 2' ? 1 : 0)" << 1.0;
    // getItemString gives an empty string for a number field rather than its value.
    QTest::newRow("no text of a number") << "DB.outRes(DB.getItemString(f_price, 0) === '' ? 1 : 0)" << 1.0;
    QTest::newRow("field globals hold their ids") << "DB.outRes(f_price == 'price' ? 1 : 0)" << 1.0;
}

void tst_ScriptHost::readsTheCollection()
{
    QFETCH(QString, script);
    QFETCH(double, expected);
    Collection c;
    fill(c);
    CInterfaceScriptDB host(&c.file);
    // Starting at true proves that a successful run clears the flag.
    bool error = true;
    QCOMPARE(host.runScript(script, error), expected);
    QVERIFY(!error);
}

void tst_ScriptHost::resultOutlivesARun()
{
    Collection c;
    fill(c);
    CInterfaceScriptDB host(&c.file);
    bool error = false;
    // A script that never calls outRes returns 0.
    QCOMPARE(host.runScript(QStringLiteral("var x = 2"), error), 0.0);
    QCOMPARE(host.runScript(QStringLiteral("DB.outRes(42)"), error), 42.0);
    // x survives from the first run, but x + 1 calls no outRes, so the returned result stays 42
    // while lastValue holds the completion value 3.
    QCOMPARE(host.runScript(QStringLiteral("x + 1"), error), 42.0);
    QVERIFY(!error);
    QCOMPARE(host.lastValue.toNumber(), 3.0);
}

void tst_ScriptHost::errorsAreReported_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("syntax error") << "DB.outRes(1";
    QTest::newRow("thrown") << "DB.outRes(5); throw 'no'";
    QTest::newRow("unknown name") << "DB.outRes(undefinedThing)";
}

void tst_ScriptHost::errorsAreReported()
{
    QFETCH(QString, script);
    Collection c;
    fill(c);
    CInterfaceScriptDB host(&c.file);
    // Starting at false proves that runScript itself sets the flag on failure.
    bool error = false;
    host.runScript(script, error);
    QVERIFY(error);
    // The failed run leaves no uncaught exception in the engine, so the next run below can
    // succeed.
    QVERIFY(!host.engine.hasUncaughtException());
    // The host stays usable.
    QCOMPARE(host.runScript(QStringLiteral("DB.outRes(db_total)"), error), 3.0);
    QVERIFY(!error);
}

void tst_ScriptHost::endlessScriptIsStopped()
{
    Collection c;
    fill(c);
    CInterfaceScriptDB host(&c.file);
    // Lowered so the endless loop ends quickly; the check below allows 20 times this, 30 s.
    host.timeLimitMs = 1500;
    QElapsedTimer clock;
    clock.start();
    bool error = false;
    host.runScript(QStringLiteral("DB.outRes(9); while (true) {}"), error);
    QVERIFY(error);
    // Hitting the limit sets lastAborted and leaves an error value in lastValue, even though
    // outRes(9) ran first.
    QVERIFY(host.lastAborted);
    // Ended by the limit, not by a machine that let it run for many times the limit.
    QVERIFY2(clock.elapsed() < 20 * host.timeLimitMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(host.lastValue.isError());
    QCOMPARE(host.runScript(QStringLiteral("DB.outRes(db_total)"), error), 3.0);
    QVERIFY(!error);
}

void tst_ScriptHost::removedFieldReadsNothing()
{
    Collection c;
    fill(c);
    CInterfaceScriptDB host(&c.file);
    bool error = false;
    QCOMPARE(host.runScript(QStringLiteral("DB.outRes(DB.getItemNumber(f_price, 0))"), error), 1.25);
    // The last two fields go; the map and the globals still name them.
    for (DF::slinedata* item : qAsConst(c.file.doc.items)) {
        // Values are taken from the back, category first and then number, matching the field
        // order; each is freed with its type.
        DF::deleteField(item->values.takeLast(), DF::ET_CATEGORY);
        DF::deleteField(item->values.takeLast(), DF::ET_NUMBER);
    }
    // Only time and tags stay listed, while f_price and f_kind still hold their ids.
    c.file.doc.fields.resize(2);
    // The read gives 0, so the + 1 makes 1.
    QCOMPARE(host.runScript(QStringLiteral("DB.outRes(DB.getItemNumber(f_price, 0) + 1)"), error), 1.0);
    QVERIFY(!error);
    QCOMPARE(host.runScript(QStringLiteral("DB.outRes(DB.getItemString(f_kind, 0) === '' ? 2 : 0)"), error), 2.0);
    // Items with fewer values than fields read nothing either.
    c.file.doc.fields.resize(4);
    // Field 2 is again a number field with id price, but each item holds only two values, so the
    // read must still give 0.
    c.file.doc.fields[2].type = DF::ET_NUMBER;
    c.file.doc.fields[2].fieldID = QStringLiteral("price");
    QCOMPARE(host.runScript(QStringLiteral("DB.outRes(DB.getItemNumber(f_price, 0) + 1)"), error), 1.0);
    // Brings the field list back to the two values each item holds.
    c.file.doc.fields.resize(2);
}

void tst_ScriptHost::dbShowsOnlyItsOperations()
{
    Collection c;
    fill(c);
    CInterfaceScriptDB host(&c.file);
    host.setObjectName(QStringLiteral("host"));
    bool error = false;
    // for-in lists DB's enumerable properties; only the three script operations show, named with
    // their signatures.
    host.runScript(QStringLiteral("var names = []; for (var p in DB) names.push(p); names.sort().join(',')"), error);
    QVERIFY(!error);
    QCOMPARE(host.lastValue.toString(), QStringLiteral("getItemNumber(QString,int),getItemString(QString,int),outRes(double)"));
    // Neither inherited QObject members nor the host's own runScript and lastResult are reachable
    // through DB, even after the host was given an object name.
    host.runScript(QStringLiteral("[typeof DB.deleteLater, typeof DB.objectName, typeof DB.destroyed, typeof DB.runScript, "
                                  "typeof DB.lastResult, typeof DB.parent].join(',')"),
                   error);
    QCOMPARE(host.lastValue.toString(),
             QStringLiteral("undefined,undefined,undefined,undefined,undefined,undefined"));
}

void tst_ScriptHost::scriptItemsOnThePane()
{
    Collection c;
    fill(c);
    CStats view(&c.file);
    view.resize(200, 100);
    view.show();
    itemStats first;
    first.kind = 14;
    first.script = QStringLiteral("DB.outRes(db_total * 2)");
    // The other two items copy first, so they differ from it only in their script.
    itemStats second = first;
    second.script = QStringLiteral("var unused = 1");
    itemStats broken = first;
    broken.script = QStringLiteral("DB.outRes(");
    CStats::listItems set;
    set.items = {first, second, broken};
    view.sets = {set};
    // updateStat fills results with one entry per item, in item order.
    view.updateStat();
    QCOMPARE(view.results.size(), 3);
    QCOMPARE(view.results.at(0).valueText, QStringLiteral("6"));
    // The second script never calls outRes, so it shows the 6 left by the previous run.
    QCOMPARE(view.results.at(1).valueText, QStringLiteral("6"));
    // A script that does not compile has no value: it shows the error mark, not a zero.
    QCOMPARE(view.results.at(2).valueText, QStringLiteral("Error"));
    // Only the broken item is marked failed.
    QVERIFY(view.results.at(2).failed && !view.results.at(1).failed);
}

void tst_ScriptHost::updateDuringAScriptRunsAfterIt()
{
    Collection c;
    fill(c);
    CStats view(&c.file);
    view.resize(200, 100);
    view.show();
    itemStats slow;
    slow.kind = 14;
    // Counts its runs and how deeply they nest, while the event loop gets its turns.
    slow.script = QStringLiteral(
        "if (typeof runs == 'undefined') { runs = 0; depth = 0; deepest = 0; }"
        "runs++; depth++; deepest = Math.max(deepest, depth);"
        "var t = Date.now(); while (Date.now() - t < 1000) {}"
        "depth--; DB.outRes(runs * 10 + deepest)");
    CStats::listItems set;
    itemStats count;
    count.kind = 0;
    set.items = {slow, count};
    view.sets = {set};
    // The statistics of one chosen item, asked for while the script runs.
    int requests = 0;
    // The timer fires only when the event loop runs, which the busy loop in the script allows; its
    // update request must wait until the running update ends.
    QTimer::singleShot(0, &view, [&]() {
        ++requests;
        view.rows = {0};
        view.updateStat();
    });
    // Returns only after the deferred request has also run, as the checks below show.
    view.updateStat();
    QCOMPARE(requests, 1);
    // No calculation is left pending, and the rows set by the request were cleared after it ran.
    QVERIFY(!view.calcPending);
    QVERIFY(view.rows.isEmpty());
    QCOMPARE(view.results.size(), 2);
    // One script run, never nested; the request ran afterwards with its own rows.
    QCOMPARE(view.results.at(0).valueText, QStringLiteral("11"));
    QCOMPARE(view.results.at(1).valueText, QStringLiteral("1"));
}

QTEST_MAIN(tst_ScriptHost)
#include "tst_scripthost.moc"
