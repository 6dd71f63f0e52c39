/*
 * Publishes the open collection to QtScript as the global object "DB" and runs a script against it
 * under a time limit. runScript defines each field ID as "f_<id>" and the item count as
 * "db_total", fills the field ID map, evaluates the script and returns the last number the script
 * passed to outRes. Scripts read item values through getItemNumber and getItemString, which both
 * go through valueAt and that map.
 */
#include "cinterfacescriptdb.h"

#include "datafile.h"
#include "netwait.h"

#include <QTimer>

namespace {

// Short enough that the window stays responsive and the time limit can strike.
constexpr int scriptEventsIntervalMs = 50;

} // namespace

CInterfaceScriptDB::CInterfaceScriptDB(CDataFile* collection, QObject* parent)
    : QObject(parent)
    , collection(collection)
    , guard(new QTimer(this))
{
    // Keeps inherited QObject members, child objects and deleteLater out of the script's view of
    // "DB".
    const QScriptEngine::QObjectWrapOptions hidden = QScriptEngine::ExcludeChildObjects
                                                     | QScriptEngine::ExcludeSuperClassMethods
                                                     | QScriptEngine::ExcludeSuperClassProperties
                                                     | QScriptEngine::ExcludeSuperClassContents
                                                     | QScriptEngine::ExcludeDeleteLater;
    engine.globalObject().setProperty(QStringLiteral("DB"), engine.newQObject(this, QScriptEngine::QtOwnership, hidden));
    // The engine handles events every 50 ms while evaluating, which is what lets the guard timer
    // fire during a long script.
    engine.setProcessEventsInterval(scriptEventsIntervalMs);
    guard->setSingleShot(true);
    // The abort marks lastAborted so runScript reports the run as an error.
    connect(guard, &QTimer::timeout, this, [this]() {
        if (engine.isEvaluating()) {
            lastAborted = true;
            engine.abortEvaluation();
        }
    });
}

CInterfaceScriptDB::~CInterfaceScriptDB() = default;

double CInterfaceScriptDB::runScript(QString script, bool& isError)
{
    QScriptValue global = engine.globalObject();
    int itemCount = 0;
    if (collection) {
        for (int i = 0; i < collection->doc.fields.size(); ++i) {
            const QString& id = collection->doc.fields.at(i).fieldID;
            // insert replaces the index of an ID seen before; IDs from earlier runs stay in the
            // map.
            fieldIndexes.insert(id, i);
            global.setProperty(QStringLiteral("f_") + id, QScriptValue(id));
        }
        itemCount = collection->doc.items.size();
    }
    global.setProperty(QStringLiteral("db_total"), QScriptValue(itemCount));

    lastAborted = false;
    guard->start(CNetWait::scaled(timeLimitMs));
    lastValue = engine.evaluate(script, QString(), 1);
    guard->stop();
    // An abort, an error value or an uncaught exception all count as an error.
    isError = lastAborted || lastValue.isError() || engine.hasUncaughtException();
    if (engine.hasUncaughtException())
        engine.clearExceptions();
    if (lastAborted) {
        lastValue = engine.currentContext()->throwError(QStringLiteral("The script ran too long and was stopped."));
        engine.clearExceptions();
    }
    // lastResult is not reset here, so a script that never calls outRes returns the value of an
    // earlier run.
    return lastResult;
}

void CInterfaceScriptDB::outRes(qreal value)
{
    lastResult = value;
}

void* CInterfaceScriptDB::valueAt(const QString& fieldId, int index, int* type)
{
    if (!collection)
        return nullptr;
    // An unknown ID reads as the first field; fields may have changed since the map was filled,
    // and a script may run while items come and go, so everything is checked at each read.
    const int field = fieldIndexes[fieldId];
    const CDataFile::sdoc& doc = collection->doc;
    if (field < 0 || field >= doc.fields.size() || index < 0 || index >= doc.items.size())
        return nullptr;
    CDataFile::slinedata* item = doc.items.at(index);
    if (!item || field >= item->values.size())
        return nullptr;
    *type = doc.fields.at(field).type;
    return item->values.at(field);
}

qreal CInterfaceScriptDB::getItemNumber(QString fieldId, int index)
{
    int type = -1;
    void* value = valueAt(fieldId, index, &type);
    if (!value)
        return 0;
    switch (type) {
    case CDataFile::ET_NUMBER:
        return *static_cast<double*>(value);
    case CDataFile::ET_FORMULA:
        return static_cast<CDataFile::SDTFormula*>(value)->result;
    case CDataFile::ET_INTEGER:
        return *static_cast<int*>(value);
    case CDataFile::ET_TIME: {
        const int v = *static_cast<int*>(value);
        // Hours sit above bit 16, minutes in bits 8 to 15 and seconds in the low byte; 0x020A05
        // gives 2 * 3600 + 10 * 60 + 5 = 7805 seconds.
        return ((v >> 16) & 0xFFFF) * 3600.0 + ((v >> 8) & 0xFF) * 60.0 + (v & 0xFF);
    }
    default:
        return 0;
    }
}

QString CInterfaceScriptDB::getItemString(QString fieldId, int index)
{
    int type = -1;
    if (!valueAt(fieldId, index, &type))
        return QString();
    // Only String, Category and Fixed Category fields give text; any other type gives an empty
    // string.
    if (type != CDataFile::ET_STRING && type != CDataFile::ET_CATEGORY && type != CDataFile::ET_FIXEDCATEGORY)
        return QString();
    return collection->fieldToText(collection->doc.items.at(index), fieldIndexes.value(fieldId), false);
}
