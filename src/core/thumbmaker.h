#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <vector>

// Makes missing thumbnail files on threads, one per core, while the window goes on: a collection
// whose thumbnail cache is empty (restored onto another machine, made from an imported folder)
// shows its items at once and its thumbnails as they come. What the views ask for goes first.
//
// Every thumbnail is made once. A picture queued again while it waits or is being made is not
// queued twice, and whoever needs a thumbnail at once (the card, a report, the entry form) takes
// it from the queue and makes it itself, or waits for the thread making it: two writers never
// meet on one file.
//
// The maker lives on the window's thread; only the making runs elsewhere, on files alone.
class CThumbMaker : public QObject
{
    Q_OBJECT
public:
    struct Job {
        int id = -1;
        QString thumbnail; // the file to make
    };

    explicit CThumbMaker(QObject* parent = nullptr);
    ~CThumbMaker() override;

    // Queues the thumbnails of pictures in `imagesFolder` (store names), each fitting `square`,
    // and starts the threads. The maker serves one collection at a time: stop() comes first when
    // the folders change.
    void add(const QVector<Job>& jobs, const QString& imagesFolder, const QSize& square);
    // Those of these pictures still queued go before all others, the last given first.
    // True when any of them is still to be made.
    bool prefer(const QVector<int>& ids);
    bool isPending(int id) const;
    // Makes the thumbnail of `id` on this thread when it is queued, or waits until the thread
    // making it is done. True when `id` was the maker's.
    bool finish(int id);
    // Drops what is queued and waits for the threads.
    void stop();
    // Thumbnails still to be made, and the number queued since the queue was last empty.
    int remaining() const;
    int total() const;

    // The thumbnail of a picture file: scaled to fit `square` with its aspect ratio kept; null
    // when the picture cannot be read or the square is not valid.
    static QImage thumbnailOf(const QString& picture, const QSize& square);
    // Writes the pictures one after another as JPEG (none: an empty file) under a temporary name
    // and renames it, so that no reader sees half a file. False when it could not be written.
    static bool writeThumbnail(const QString& name, const QList<QImage>& images);

    // How often the window hears of progress while the threads work.
    static constexpr int pulseMs = 100;
    // Threads that make thumbnails; -1: one per core. Tests hold the making with 0, so that only
    // finish() makes any.
    static int threadCount;

signals:
    // Thumbnails were made since the last signal.
    void made(int done, int total);
    // Nothing is left to make.
    void finished();

private:
    enum State : quint8 { Queued, Taken, Done };
    void work();
    // The next job for a thread, taken; -1 when none is left. Called with the lock held.
    int take();
    // Forgets every job. Called with the lock held.
    void clearQueue();
    void make(const Job& job, const QString& imagesFolder, const QSize& square);
    void onPulse();

    mutable std::mutex lock;
    std::condition_variable doneChanged;
    QVector<Job> jobs;
    std::vector<State> states;
    QHash<int, int> byId;
    QVector<int> urgent;
    int next = 0;
    int doneCount = 0;
    int reported = 0;
    bool stopping = false;
    QString folder;
    QSize size;
    QThreadPool pool;
    QTimer pulse;
};
