#pragma once

#include "storage.h"

#include <QList>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace ZRTest {

// Holds the image store's thread before each picture it takes up to store beside the window, until
// the test lets that many go: what the window does while a photo is stored is then seen every time,
// however fast or busy the machine. A picture held longer than `patience` goes on anyway, so that
// code that waits for it (a fault) ends in a failed check, not a hung test. Once the object is gone
// the thread is no longer held.
class HeldStoring
{
public:
    explicit HeldStoring(std::chrono::milliseconds patience = std::chrono::seconds(10))
    {
        State& s = state();
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            s.holding = true;
            s.taken.clear();
            s.permits = 0;
            s.outwaited = 0;
            s.patience = patience;
        }
        // Installed once and never changed, so that a storing thread never reads it while it is
        // written; it holds nothing while no test object is there.
        if (!CStorage::beforeStoringPicture)
            CStorage::beforeStoringPicture = &hold;
    }
    ~HeldStoring()
    {
        State& s = state();
        const std::lock_guard<std::mutex> guard(s.lock);
        s.holding = false;
        s.changed.notify_all();
    }
    HeldStoring(const HeldStoring&) = delete;
    HeldStoring& operator=(const HeldStoring&) = delete;

    // Lets the next `count` pictures go.
    void allow(int count)
    {
        State& s = state();
        const std::lock_guard<std::mutex> guard(s.lock);
        if (s.permits != INT_MAX)
            s.permits += count;
        s.changed.notify_all();
    }
    void letGo()
    {
        State& s = state();
        const std::lock_guard<std::mutex> guard(s.lock);
        s.permits = INT_MAX;
        s.changed.notify_all();
    }
    // Waits until the thread has taken up `count` pictures; false when it did not within the patience.
    bool waitTaken(int count)
    {
        State& s = state();
        std::unique_lock<std::mutex> guard(s.lock);
        return s.changed.wait_for(guard, s.patience, [&s, count] { return s.taken.size() >= count; });
    }
    QList<int> takenIds()
    {
        State& s = state();
        const std::lock_guard<std::mutex> guard(s.lock);
        return s.taken;
    }
    // How many pictures went on only because the test did not let them go in time.
    int outwaitedCount()
    {
        State& s = state();
        const std::lock_guard<std::mutex> guard(s.lock);
        return s.outwaited;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool holding = false;
        QList<int> taken;
        int permits = 0;
        int outwaited = 0;
        std::chrono::milliseconds patience {10000};
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static void hold(int id)
    {
        State& s = state();
        std::unique_lock<std::mutex> guard(s.lock);
        if (!s.holding)
            return;
        s.taken.append(id);
        s.changed.notify_all();
        if (!s.changed.wait_for(guard, s.patience, [&s] { return !s.holding || s.permits > 0; }))
            ++s.outwaited;
        else if (s.holding && s.permits != INT_MAX)
            --s.permits;
    }
};

} // namespace ZRTest
