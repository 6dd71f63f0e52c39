#pragma once

#include <QHash>
#include <QObject>
#include <QScriptEngine>
#include <QScriptValue>
#include <QString>

class CDataFile;
class QTimer;

// Runs statistics scripts. Scripts see the global "DB" with exactly the three invokable
// operations below, one "f_" + ID global per field and "db_total"; nothing else of the program.
// The scripts come from collection files, so every run has a time limit.
class CInterfaceScriptDB : public QObject
{
    Q_OBJECT
public:
    CInterfaceScriptDB(CDataFile* collection, QObject* parent = nullptr);
    ~CInterfaceScriptDB() override;

    // Returns the number last passed to DB.outRes; isError tells a failed, thrown or aborted run.
    double runScript(QString script, bool& isError);

    Q_INVOKABLE void outRes(qreal value);
    Q_INVOKABLE qreal getItemNumber(QString fieldId, int index);
    Q_INVOKABLE QString getItemString(QString fieldId, int index);

    QScriptValue lastValue;
    QHash<QString, int> fieldIndexes;
    CDataFile* collection;
    QScriptEngine engine;
    double lastResult = 0.0;
    bool lastAborted = false;
    // Longest run before the script is stopped, on the time scale of the program's waits (CNetWait);
    // tests lower either.
    static constexpr int defaultTimeLimitMs = 10000;
    int timeLimitMs = defaultTimeLimitMs;

private:
    void* valueAt(const QString& fieldId, int index, int* type);

    QTimer* guard;
};
