#pragma once

#include <QScriptValue>
#include <QString>

class QObject;

class QScriptEngine;
class QScriptProgram;

// Runs the script parts of a parser file in any of the look-up's engines. Parts are downloaded
// code: each run has a time limit on its own running time, checked whenever the engine processes
// events; time spent waiting for the network (CNetWait) does not count. A part over the limit is
// aborted and logged, and so ends without result.
class CScriptRunner
{
public:
    enum Outcome {
        Ran = 0,   // the part ran to its end
        Error,     // it threw or did not compile; "Script error:" was logged
        TimedOut   // it ran past the limit and was aborted
    };

    // Readies an engine for parts: the interval at which it processes events.
    static void prepareEngine(QScriptEngine* engine);
    // Wraps the object that scripts see as "PTools" (its own members only: no QObject members,
    // no deleteLater, no children) and sets it on the global object.
    static QScriptValue installTools(QScriptEngine* engine, QObject* tools);
    // Sets "PTools" again when an earlier part deleted or replaced it, so every part of the
    // parser finds it.
    static void ensureTools(QScriptEngine* engine, const QScriptValue& tools);
    // Evaluates one part (no file name, line 1). Any uncaught exception is logged and cleared, so
    // the engine stays usable for the next part.
    static Outcome run(QScriptEngine* engine, const QString& text);
    static Outcome run(QScriptEngine* engine, const QScriptProgram& program);

    // Both follow CNetWait's time scale.
    static int timeLimitMs();
    static int processEventsIntervalMs();
    static constexpr int TimeLimitMs = 10000;
    static constexpr int ProcessEventsIntervalMs = 5000;
};
