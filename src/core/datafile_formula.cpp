#include "datafile.h"

#include "columncache.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QScriptValue>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Formulas come from collection files and downloaded templates; one that never ends must not
// freeze the program.
constexpr int formulaTimeLimitMs = 1000;
constexpr int formulaEventsIntervalMs = 50;

} // namespace

bool CDataFile::evaluateLimited(const QString& program, QScriptValue* result)
{
    // Every item runs the same few formulas: one that never ends would cost the time limit again
    // for each of them, and opening a large collection would take hours.
    if (abortedFormulas.contains(program)) {
        formulaAborted = true;
        return false;
    }
    formulaAborted = false;
    // Without an event loop no timer can fire; the program always has one, bare tools may not.
    const bool guarded = QCoreApplication::instance() != nullptr;
    if (guarded) {
        if (!formulaGuard) {
            // One timer for the life of the collection: making one per evaluation doubled the
            // cost of recomputing a large collection.
            formulaGuard.reset(new QTimer);
            formulaGuard->setSingleShot(true);
            QObject::connect(formulaGuard.get(), &QTimer::timeout, [this]() {
                if (engine.isEvaluating()) {
                    formulaAborted = true;
                    engine.abortEvaluation();
                }
            });
            engine.setProcessEventsInterval(formulaEventsIntervalMs);
        }
        formulaGuard->start(formulaTimeLimitMs);
    }
    *result = engine.evaluate(program, QString(), 1);
    if (guarded)
        formulaGuard->stop();
    if (formulaAborted) {
        qWarning() << "Formula aborted after" << formulaTimeLimitMs << "ms:" << program.left(200);
        abortedFormulas.insert(program);
        engine.clearExceptions();
        return false;
    }
    return true;
}

// The script engine keeps numbers NaN-boxed: a NaN with another bit pattern than its own would be
// taken for a pointer, so every NaN handed to it is the plain quiet NaN.
static QScriptValue scriptNumber(double number)
{
    return QScriptValue(std::isnan(number) ? qQNaN() : number);
}

void CDataFile::setFormulaVariable(const sdtype& field, void* value, bool tolerantNumbers)
{
    if (!value)
        return;
    const QString name = QStringLiteral("f_") + field.fieldID;
    QScriptValue global = engine.globalObject();
    switch (field.type) {
    case ET_NUMBER:
        global.setProperty(name, scriptNumber(*static_cast<double*>(value)));
        break;
    case ET_INTEGER:
    case ET_RATING:
        global.setProperty(name, QScriptValue(*static_cast<int*>(value)));
        break;
    case ET_DATE: {
        const int v = *static_cast<int*>(value);
        const QDate date(v >> 16, (v >> 8) & 0xff, v & 0xff);
        if (date.isValid())
            global.setProperty(name, engine.newDate(QDateTime(date, QTime(0, 0))));
        else
            global.setProperty(name, engine.newDate(qQNaN()));
        break;
    }
    case ET_STRING:
    case ET_CATEGORY: {
        const QString& text = *static_cast<QString*>(value);
        const float number = tolerantNumbers ? toNumber(text) : text.toFloat();
        global.setProperty(name, scriptNumber(double(number)));
        break;
    }
    default:
        break;
    }
}

double CDataFile::calcFormula(slinedata* item, QString& formula, int itemCount, bool& error, int itemIndex)
{
    if (!item) {
        error = true;
        return qQNaN();
    }
    QScriptValue global = engine.globalObject();
    const int count = qMin(doc.fields.size(), item->values.size());
    for (int i = 0; i < count; ++i) {
        const sdtype& field = doc.fields[i];
        if (formula.contains(QStringLiteral("f_") + field.fieldID))
            setFormulaVariable(field, item->values[i], true);
    }
    global.setProperty(QStringLiteral("item_id"), QScriptValue(itemIndex));
    if (formula.contains(QLatin1String("db_total")))
        global.setProperty(QStringLiteral("db_total"), QScriptValue(itemCount));

    QScriptValue value;
    double number = qQNaN();
    if (evaluateLimited(formula, &value))
        number = value.toNumber();
    engine.clearExceptions();
    error = QString::number(number, 'g', 6) == QLatin1String("nan");
    return number;
}

void CDataFile::calcFormula(slinedata* item, int fieldIndex, int itemIndex)
{
    if (!item || fieldIndex < 0 || fieldIndex >= doc.fields.size() || fieldIndex >= item->values.size())
        return;
    const sdtype& target = doc.fields[fieldIndex];
    if (target.type != ET_FORMULA)
        return;
    SDTFormula* value = static_cast<SDTFormula*>(item->values[fieldIndex]);
    if (!value)
        return;

    QString formula = value->formula;
    if (formula.isEmpty() && !target.values.isEmpty())
        formula = target.values.first();
    else if (readsPlace(formula))
        placedOwnFormulas.insert(item->number);

    const int count = qMin(doc.fields.size(), item->values.size());
    for (int i = 0; i < count; ++i)
        setFormulaVariable(doc.fields[i], item->values[i], false);
    engine.globalObject().setProperty(QStringLiteral("item_id"), QScriptValue(itemIndex));

    QScriptValue result;
    if (!evaluateLimited(formula, &result))
        return; // an aborted formula leaves the previous result in place
    bool changed = false;
    if (target.flags & 2) {
        const QString text = result.toString();
        changed = text != value->textResult || text.isNull() != value->textResult.isNull();
        value->textResult = text;
    } else {
        const double before = value->result;
        value->result = result.toNumber();
        changed = std::memcmp(&before, &value->result, sizeof before) != 0;
    }
    // Results follow the item's position and count; the grid's keys of this field go with them.
    // An item still being made (not in the list yet) is taken in whole once it is appended.
    if (changed && itemIndex >= 0 && itemIndex < doc.items.size() && doc.items.at(itemIndex) == item) {
        ++editsSinceLoad;
        if (changedResults)
            changedResults->append(qMakePair(itemIndex, fieldIndex));
        else if (cache)
            cache->fieldChanged(fieldIndex);
    }
    engine.clearExceptions();
}

void CDataFile::calcFormulaField(QString formula, QString fieldId)
{
    const int target = indexByFieldID(fieldId);
    if (target < 0)
        return;
    const int type = doc.fields[target].type;
    if (type != ET_NUMBER && type != ET_INTEGER && type != ET_RATING)
        return;

    const int itemCount = doc.items.size();
    for (int i = 0; i < itemCount; ++i) {
        slinedata* item = doc.items[i];
        if (target >= item->values.size() || !item->values[target])
            continue;
        bool error = false;
        const double r = calcFormula(item, formula, itemCount, error, i);
        if (formulaAborted)
            continue; // a formula stopped by the time limit leaves the field as it was
        void* value = item->values[target];
        if (type == ET_NUMBER) {
            *static_cast<double*>(value) = r;
        } else if (std::isnan(r)) {
            // No number: converting it to int would be undefined; the field keeps its value.
            continue;
        } else if (type == ET_INTEGER) {
            // Outside the int range the conversion would be undefined too.
            if (r > -2147483649.0 && r < 2147483648.0)
                *static_cast<int*>(value) = int(r);
        } else {
            *static_cast<int*>(value) = r < 0 ? 0 : (r > 5 ? 5 : int(r));
        }
    }
    ++editsSinceLoad;
    if (cache)
        cache->fieldChanged(target);
}

void CDataFile::recalcFormulas(const QStringList& forgottenFieldIds)
{
    forgetFormulaVariables(forgottenFieldIds);
    recalcFormulasFrom(0);
}

void CDataFile::forgetFormulaVariables(const QStringList& fieldIds)
{
    QScriptValue global = engine.globalObject();
    for (const QString& id : fieldIds)
        global.setProperty(QStringLiteral("f_") + id, QScriptValue());
}

void CDataFile::recalcFormulasFrom(int position)
{
    bool formulas = false;
    for (const sdtype& field : qAsConst(doc.fields))
        formulas = formulas || field.type == ET_FORMULA;
    if (formulas) {
        for (int i = qBound(0, position, doc.items.size()); i < doc.items.size(); ++i)
            calcFormula(doc.items[i], i);
    }
    formulaItemCount = doc.items.size();
}

bool CDataFile::readsPlace(const QString& formula)
{
    return formula.contains(QLatin1String("item_id")) || formula.contains(QLatin1String("db_total"));
}

void CDataFile::recalcPlacedFormulas(int end, int moved, bool countChanged)
{
    // What each field's own formula reads, found once: an item without a formula of its own
    // (nearly all of them) then costs no search of its text.
    struct FormulaField {
        int index;
        bool readsPosition;
        bool readsCount;
    };
    const QLatin1String position("item_id");
    const QLatin1String count("db_total");
    QVector<FormulaField> formulaFields;
    for (int f = 0; f < doc.fields.size(); ++f) {
        const sdtype& field = doc.fields.at(f);
        if (field.type != ET_FORMULA)
            continue;
        const QString given = field.values.isEmpty() ? QString() : field.values.first();
        formulaFields.append({f, given.contains(position), given.contains(count)});
    }
    // Without a formula that reads either, nothing is looked at: with a hundred thousand items the
    // look at each item's own formulas alone would take longer than the command.
    const bool givenRead = std::any_of(formulaFields.begin(), formulaFields.end(), [](const FormulaField& f) {
        return f.readsPosition || f.readsCount;
    });
    if (formulaFields.isEmpty() || (!givenRead && placedOwnFormulas.isEmpty()))
        return;
    end = qMin(end, doc.items.size());
    for (int i = countChanged ? 0 : qMax(0, moved); i < end; ++i) {
        slinedata* item = doc.items[i];
        for (const FormulaField& field : qAsConst(formulaFields)) {
            if (field.index >= item->values.size() || !item->values[field.index])
                continue;
            const QString& own = static_cast<const SDTFormula*>(item->values[field.index])->formula;
            const bool readsPosition = own.isEmpty() ? field.readsPosition : own.contains(position);
            const bool readsCount = own.isEmpty() ? field.readsCount : own.contains(count);
            if ((readsPosition && i >= moved) || (readsCount && countChanged))
                calcFormula(item, field.index, i);
        }
    }
}

void CDataFile::recalcFewFormulas(const std::function<void()>& pass)
{
    QVector<QPair<int, int>> changed;
    changedResults = &changed;
    pass();
    changedResults = nullptr;
    if (!cache || changed.isEmpty())
        return;
    QVector<int> positions;
    QVector<int> fields;
    positions.reserve(changed.size());
    for (const QPair<int, int>& result : qAsConst(changed)) {
        positions.append(result.first);
        if (!fields.contains(result.second))
            fields.append(result.second);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Each item placed again moves the rank orders; many at once build the columns again.
    if (positions.size() <= 8) {
        cache->itemsChanged(positions);
    } else {
        for (int field : qAsConst(fields))
            cache->fieldChanged(field);
    }
}
