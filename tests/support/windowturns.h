#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace ZRTest {

// Whether the window thread gets its turn while a worker thread works, without counting timer
// ticks or measuring time: the worker, at a point of its own, posts an event to the window and
// waits until the window has handled it. A window that sleeps until the worker ends never
// handles it: the hold gives up after a time far beyond any machine's scheduling delay, and so
// do the holds after it, so that a fault costs that time once.
class WindowTurns
{
public:
    struct Turn {
        int tag = 0;
        bool handled = false;
        int seen = -1; // what `look` saw on the window thread
    };

    explicit WindowTurns(int giveUpSeconds = 30);

    // Called on the worker thread; `look` runs on the window thread, as `context`'s event.
    void hold(QObject* context, int tag, const std::function<int()>& look = {}) const;

    QVector<Turn> turns() const;
    bool gaveUp() const;
    // The turns for a failure message: "tag: handled seen, ...".
    QString trace() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable moved;
        QVector<Turn> turns;
        bool gaveUp = false;
        int giveUpSeconds = 30;
    };
    std::shared_ptr<State> state;
};

} // namespace ZRTest
