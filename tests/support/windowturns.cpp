/*
 * hold blocks the calling thread until a lambda queued to the context object's thread has run,
 * recording each turn's tag, whether it was handled and what look returned. Turns live in a State
 * shared through a shared_ptr and guarded by its mutex. Once a turn times out, gaveUp is set and
 * every later hold returns at once without queuing.
 */
#include "windowturns.h"

#include <QMetaObject>
#include <QStringList>

#include <chrono>

namespace ZRTest {

WindowTurns::WindowTurns(int giveUpSeconds) : state(std::make_shared<State>())
{
    state->giveUpSeconds = giveUpSeconds;
}

void WindowTurns::hold(QObject* context, int tag, const std::function<int()>& look) const
{
    // The lambda holds its own copy of the pointer, so the state stays alive for a lambda that
    // runs after the wait is over.
    const std::shared_ptr<State> s = state;
    std::unique_lock<std::mutex> lock(s->mutex);
    if (s->gaveUp)
        return;
    // The index is taken before the append, under the lock, so the lambda updates its own turn.
    const int at = s->turns.size();
    Turn turn;
    turn.tag = tag;
    s->turns.append(turn);
    // The state outlives the test if the window handles the event only after it gave up.
    QMetaObject::invokeMethod(
        context,
        [s, at, look] {
            // look runs in the context's thread before the lock is taken; without a look, seen is
            // -1.
            const int seen = look ? look() : -1;
            const std::lock_guard<std::mutex> handled(s->mutex);
            s->turns[at].handled = true;
            s->turns[at].seen = seen;
            s->moved.notify_all();
        },
        Qt::QueuedConnection);
    // wait_for releases the lock while waiting, and the predicate guards against spurious wakeups.
    // Called from the context's own thread, hold could not let the queued call run and would wait
    // out the whole limit.
    if (!s->moved.wait_for(lock, std::chrono::seconds(s->giveUpSeconds), [&] { return s->turns.at(at).handled; }))
        s->gaveUp = true;
}

QVector<WindowTurns::Turn> WindowTurns::turns() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->turns;
}

bool WindowTurns::gaveUp() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->gaveUp;
}

QString WindowTurns::trace() const
{
    QStringList words;
    for (const Turn& turn : turns())
        words << QStringLiteral("%1: %2 %3").arg(turn.tag).arg(turn.handled ? "handled" : "not handled").arg(turn.seen);
    return (gaveUp() ? QStringLiteral("gave up; ") : QString()) + words.join(QLatin1String(", "));
}

} // namespace ZRTest
