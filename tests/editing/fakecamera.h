#pragma once

// A capture service for tests: scripted devices and a thread of its own that delivers the frames
// the test hands it, one at a time (push) or as fast as it can (stream).

#include "cambackend.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>

namespace EditorFixture {

class FakeCamera : public CCamBackend
{
public:
    FakeCamera() { thread.start(); }
    ~FakeCamera() override
    {
        {
            QMutexLocker lock(&thread.mutex);
            thread.quitting = true;
            thread.wake.wakeAll();
        }
        thread.wait();
    }

    QStringList devices{QStringLiteral("Fake camera")};
    bool listFails = false;
    bool startFails = false;
    int opened = 0;
    int closed = 0;

    // One frame from the camera's thread; returns once it went through the frame path.
    void push(const QImage& frame) { thread.submit([this, frame]() { deliver(frame); }, true); }
    void push(const QList<QImage>& frames)
    {
        for (const QImage& frame : frames)
            push(frame);
    }
    // Frames at full speed; the call returns at once.
    void stream(const QImage& frame, int count)
    {
        thread.submit(
            [this, frame, count]() {
                for (int i = 0; i < count; ++i)
                    deliver(frame);
            },
            false);
    }
    // Waits until the thread has delivered everything handed to it.
    void finish() { thread.submit([]() {}, true); }

protected:
    bool enumerateDevices(QStringList* names) override
    {
        if (listFails)
            return false;
        *names = devices;
        return true;
    }
    bool openDevice(int n, QString* error) override
    {
        Q_UNUSED(n);
        ++opened;
        if (startFails) {
            *error = QStringLiteral("Device busy");
            return false;
        }
        return true;
    }
    void closeDevice() override { ++closed; }
    void releaseDevice() override {}

private:
    void deliver(const QImage& frame)
    {
        frameArrived([&frame]() { return frame; });
    }

    struct Worker : QThread {
        QMutex mutex;
        QWaitCondition wake;
        QWaitCondition done;
        std::deque<std::function<void()>> jobs;
        quint64 queued = 0;
        quint64 finished = 0;
        bool quitting = false;

        void submit(std::function<void()> job, bool wait)
        {
            QMutexLocker lock(&mutex);
            jobs.push_back(std::move(job));
            const quint64 ticket = ++queued;
            wake.wakeAll();
            while (wait && finished < ticket)
                done.wait(&mutex);
        }

    protected:
        void run() override
        {
            QMutexLocker lock(&mutex);
            for (;;) {
                while (jobs.empty() && !quitting)
                    wake.wait(&mutex);
                if (jobs.empty())
                    return;
                std::function<void()> job = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                job();
                lock.relock();
                ++finished;
                done.wakeAll();
            }
        }
    } thread;
};

} // namespace EditorFixture
