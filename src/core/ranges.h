#pragma once

#include <QtGlobal>

#include <future>
#include <thread>
#include <vector>

// Work over many items that mostly waits on memory or on the file system, split into ranges that
// run side by side.
namespace Ranges {

// Threads for `count` items: one per `perThread` items, at most one per processor and eight.
inline int threadsFor(qint64 count, qint64 perThread)
{
    const qint64 wanted = perThread > 0 ? count / perThread : count;
    return int(qBound<qint64>(1, qMin<qint64>(std::thread::hardware_concurrency(), wanted), 8));
}

// Calls work(from, to) for `threads` consecutive ranges covering [0, count), each on a thread of
// its own but the first, which runs on this one; returns when all are done.
template <typename Work>
void run(int count, int threads, const Work& work)
{
    std::vector<std::future<void>> others;
    for (int t = 1; t < threads; ++t)
        others.push_back(std::async(std::launch::async, [&work, count, threads, t] {
            work(int(qint64(count) * t / threads), int(qint64(count) * (t + 1) / threads));
        }));
    work(0, int(qint64(count) / threads));
    for (std::future<void>& f : others)
        f.get();
}

} // namespace Ranges
