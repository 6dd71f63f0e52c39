/*
 * Makes thumbnail files from a shared job queue on a thread pool. add() fills the queue and starts
 * workers; each work() loop takes a job under the mutex, makes the file outside it, then marks the
 * job Done. The mutex guards the jobs, their states, the id-to-index map, the urgent list and the
 * counters. prefer() feeds the urgent list that take() drains first, and finish() lets the
 * caller's thread claim a queued job or wait for a taken one. A timer on the owner's thread polls
 * doneCount to emit made() and finished().
 */
#include "thumbmaker.h"

#include "storage.h"

#include <QFile>
#include <QImageWriter>
#include <QThread>

// -1 uses QThread::idealThreadCount(); with 0, add() computes qMin(0, added) = 0 runners, so jobs
// are made only through finish().
int CThumbMaker::threadCount = -1;

CThumbMaker::CThumbMaker(QObject* parent)
    : QObject(parent)
{
    pulse.setInterval(pulseMs);
    connect(&pulse, &QTimer::timeout, this, &CThumbMaker::onPulse);
}

CThumbMaker::~CThumbMaker()
{
    stop();
}

void CThumbMaker::add(const QVector<Job>& newJobs, const QString& imagesFolder, const QSize& square)
{
    int added = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Counted afresh from an empty queue; the ids made before are on disk by now.
        if (doneCount == jobs.size())
            clearQueue();
        folder = imagesFolder;
        size = square;
        for (const Job& job : newJobs) {
            // Negative ids and ids already queued are skipped, so a repeated id keeps its first
            // thumbnail path and state.
            if (job.id < 0 || byId.contains(job.id))
                continue;
            // byId maps an id to its index in jobs and states; the three grow together and shrink
            // only in clearQueue().
            byId.insert(job.id, jobs.size());
            jobs.append(job);
            states.push_back(Queued);
            ++added;
        }
    }
    if (added == 0)
        return;
    pool.setMaxThreadCount(qMax(1, threadCount < 0 ? QThread::idealThreadCount() : threadCount));
    // With threadCount -1, 8 ideal threads and 3 new jobs, 3 runners start; each loops until
    // take() finds nothing.
    const int threads = qMin(threadCount < 0 ? pool.maxThreadCount() : threadCount, added);
    for (int t = 0; t < threads; ++t)
        pool.start(QRunnable::create([this] { work(); }));
    if (!pulse.isActive())
        pulse.start();
}

int CThumbMaker::take()
{
    // urgent works as a stack, so the last id given to prefer() comes out first; entries already
    // Taken or Done are dropped here.
    while (!urgent.isEmpty()) {
        const int job = urgent.takeLast();
        if (states[size_t(job)] == Queued) {
            states[size_t(job)] = Taken;
            return job;
        }
    }
    // next only moves forward; a job made meanwhile through finish() is skipped and never
    // revisited.
    while (next < jobs.size()) {
        const int job = next++;
        if (states[size_t(job)] == Queued) {
            states[size_t(job)] = Taken;
            return job;
        }
    }
    return -1;
}

void CThumbMaker::work()
{
    for (;;) {
        Job job;
        QString imagesFolder;
        QSize square;
        int index = -1;
        {
            const std::lock_guard<std::mutex> guard(lock);
            // Checked before each job, so stop() lets a worker finish its current picture and then
            // return.
            if (stopping)
                return;
            index = take();
            if (index < 0)
                return;
            job = jobs.at(index);
            imagesFolder = folder;
            square = size;
        }
        // Made outside the lock, so other workers, prefer() and finish() are not held up by image
        // work.
        make(job, imagesFolder, square);
        {
            const std::lock_guard<std::mutex> guard(lock);
            states[size_t(index)] = Done;
            ++doneCount;
        }
        // Wakes finish() callers waiting on a Taken job.
        doneChanged.notify_all();
    }
}

void CThumbMaker::make(const Job& job, const QString& imagesFolder, const QSize& square)
{
    // For id 255 the name is the folder followed by img000000ff.jpg; no separator is added between
    // them.
    const QString picture = imagesFolder + QStringLiteral("img") + QStringLiteral("%1").arg(quint32(job.id), 8, 16, QLatin1Char('0'))
                            + QStringLiteral(".jpg");
    const QImage thumb = thumbnailOf(picture, square);
    // An unreadable picture leaves an empty file: it counts as made, as it does at every load.
    writeThumbnail(job.thumbnail, thumb.isNull() ? QList<QImage>() : QList<QImage>{thumb});
}

bool CThumbMaker::prefer(const QVector<int>& ids)
{
    const std::lock_guard<std::mutex> guard(lock);
    bool pending = false;
    for (int id : ids) {
        const int job = byId.value(id, -1);
        // Unknown ids and made jobs count as not pending; Taken ones are pending but are not
        // pushed again.
        if (job < 0 || states[size_t(job)] == Done)
            continue;
        pending = true;
        if (states[size_t(job)] == Queued)
            urgent.append(job);
    }
    return pending;
}

bool CThumbMaker::isPending(int id) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const int job = byId.value(id, -1);
    return job >= 0 && states[size_t(job)] != Done;
}

bool CThumbMaker::finish(int id)
{
    std::unique_lock<std::mutex> guard(lock);
    const int index = byId.value(id, -1);
    if (index < 0)
        return false;
    if (states[size_t(index)] == Taken) {
        // Another thread holds this job; the wait releases the lock until that thread marks it
        // Done.
        doneChanged.wait(guard, [&] { return states[size_t(index)] == Done; });
        return true;
    }
    if (states[size_t(index)] == Done)
        return true;
    // Marked Taken before unlocking so no worker takes it while this thread makes it.
    states[size_t(index)] = Taken;
    const Job job = jobs.at(index);
    const QString imagesFolder = folder;
    const QSize square = size;
    guard.unlock();
    make(job, imagesFolder, square);
    guard.lock();
    states[size_t(index)] = Done;
    ++doneCount;
    guard.unlock();
    doneChanged.notify_all();
    return true;
}

void CThumbMaker::stop()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    // Workers see stopping at their next loop; the queue is cleared only after all have returned.
    pool.waitForDone();
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = false;
        clearQueue();
    }
    pulse.stop();
}

void CThumbMaker::clearQueue()
{
    jobs.clear();
    states.clear();
    byId.clear();
    urgent.clear();
    next = 0;
    doneCount = 0;
    reported = 0;
}

int CThumbMaker::remaining() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return jobs.size() - doneCount;
}

int CThumbMaker::total() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return jobs.size();
}

void CThumbMaker::onPulse()
{
    int done = 0;
    int all = 0;
    bool news = false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        done = doneCount;
        all = jobs.size();
        // made() fires only when doneCount changed since the last pulse.
        news = done != reported;
        reported = done;
    }
    if (news)
        emit made(done, all);
    // With an empty queue, done and all are both 0, so finished() fires as well.
    if (done == all) {
        pulse.stop();
        emit finished();
    }
}

QImage CThumbMaker::thumbnailOf(const QString& picture, const QSize& square)
{
    PictureSize size;
    size.box = square;
    size.enlarge = true;
    QImage thumb;
    // An invalid square gives a null image without reading the file.
    if (!square.isValid() || !CStorage::readImageSized(picture, &thumb, size))
        return QImage();
    return thumb;
}

bool CThumbMaker::writeThumbnail(const QString& name, const QList<QImage>& images)
{
    QFile file(name + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QImage& image : images) {
        // One writer per image on the same open file, so several images follow one another in it.
        QImageWriter writer(&file, QByteArrayLiteral("JPG"));
        if (!writer.write(image)) {
            file.close();
            file.remove();
            return false;
        }
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    // Removed first because QFile::rename does not replace an existing file.
    QFile::remove(name);
    if (!file.rename(name)) {
        file.remove();
        return false;
    }
    return true;
}
