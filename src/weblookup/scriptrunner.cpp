#include "scriptrunner.h"

#include "netwait.h"
#include "weblookuplog.h"

#include <QElapsedTimer>
#include <QList>
#include <QScriptEngine>
#include <QScriptProgram>
#include <QTimer>

namespace {

// One run in progress. Runs nest when a part's call lets events through and a slot starts
// another part; only the innermost run may abort, since aborting stops whatever its engine
// evaluates at that moment.
struct ActiveRun {
    QScriptEngine* engine = nullptr;
    QElapsedTimer clock;
    qint64 waitedAtStart = 0;
    int waitsAtStart = 0;
    bool aborted = false;
};

QList<ActiveRun*> g_runs;

template<typename Evaluate>
CScriptRunner::Outcome runGuarded(QScriptEngine* engine, Evaluate evaluate)
{
    CScriptRunner::prepareEngine(engine);
    ActiveRun run;
    run.engine = engine;
    run.waitedAtStart = CNetWait::totalWaitedMs();
    run.waitsAtStart = CNetWait::activeWaits();
    run.clock.start();
    g_runs.append(&run);

    QTimer watchdog;
    const int limit = CScriptRunner::timeLimitMs();
    // Checked a little more often than the engine lets events through, so each of its pauses sees
    // a due check.
    watchdog.setInterval(qMax(1, CScriptRunner::processEventsIntervalMs() / 2));
    QObject::connect(&watchdog, &QTimer::timeout, [&run, limit] {
        if (g_runs.isEmpty() || g_runs.last() != &run || run.aborted)
            return;
        if (CNetWait::activeWaits() > run.waitsAtStart)
            return; // the part waits for the network; that time is not its own
        const qint64 own = run.clock.elapsed() - (CNetWait::totalWaitedMs() - run.waitedAtStart);
        if (own >= limit) {
            run.aborted = true;
            run.engine->abortEvaluation();
        }
    });
    watchdog.start();

    evaluate();

    watchdog.stop();
    g_runs.removeOne(&run);
    if (run.aborted) {
        qCDebug(lcWebLookup) << "Script error:" << QStringLiteral("time limit exceeded");
        engine->clearExceptions();
        return CScriptRunner::TimedOut;
    }
    if (engine->hasUncaughtException()) {
        qCDebug(lcWebLookup) << "Script error:" << engine->uncaughtException().toString();
        engine->clearExceptions();
        return CScriptRunner::Error;
    }
    return CScriptRunner::Ran;
}

} // namespace

void CScriptRunner::prepareEngine(QScriptEngine* engine)
{
    if (engine)
        engine->setProcessEventsInterval(processEventsIntervalMs());
}

QScriptValue CScriptRunner::installTools(QScriptEngine* engine, QObject* tools)
{
    const QScriptValue wrapped = engine->newQObject(
        tools, QScriptEngine::QtOwnership,
        QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater
            | QScriptEngine::ExcludeChildObjects);
    engine->globalObject().setProperty(QStringLiteral("PTools"), wrapped,
                                       QScriptValue::Undeletable | QScriptValue::ReadOnly);
    return wrapped;
}

void CScriptRunner::ensureTools(QScriptEngine* engine, const QScriptValue& tools)
{
    QScriptValue global = engine->globalObject();
    if (!global.property(QStringLiteral("PTools")).strictlyEquals(tools))
        global.setProperty(QStringLiteral("PTools"), tools, QScriptValue::Undeletable | QScriptValue::ReadOnly);
}

CScriptRunner::Outcome CScriptRunner::run(QScriptEngine* engine, const QString& text)
{
    if (!engine)
        return Error;
    return runGuarded(engine, [engine, &text] { engine->evaluate(text, QString(), 1); });
}

CScriptRunner::Outcome CScriptRunner::run(QScriptEngine* engine, const QScriptProgram& program)
{
    if (!engine)
        return Error;
    return runGuarded(engine, [engine, &program] { engine->evaluate(program); });
}

int CScriptRunner::timeLimitMs()
{
    return CNetWait::scaled(TimeLimitMs);
}

int CScriptRunner::processEventsIntervalMs()
{
    return CNetWait::scaled(ProcessEventsIntervalMs);
}
