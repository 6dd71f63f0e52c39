#pragma once

#include "qdropboxfileinfo.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>

class CDataFile;
class QDropbox;
class QDropboxFile;

// The sync stream: the magic "sync", the collection file's name and bytes, the image count, then
// one name and one byte block per image. The field limit bounds every text or byte block the
// writer puts in and the reader accepts, and the reader's receive buffer as a whole; the writer
// refuses a file above it, since a stream holding one could never be restored.
constexpr qint32 kSyncStreamMagic = 0x73796E63;
constexpr qint64 kSyncFieldLimit = 200000000;
// Image records gather in the upload buffer until they pass this many bytes; then a chunk goes out.
constexpr qint64 kSyncChunkBytes = 10000000;
// The root of the user's Dropbox, the application folder in it and the ending of a stream's name.
constexpr char kDropboxRoot[] = "dropbox";
constexpr char kDropboxAppFolder[] = "Dumarovistelle";
constexpr char kSyncSuffix[] = ".zrsync";

// The synchronisation engine between the open collection and the user's Dropbox: lists, deletes,
// uploads and downloads collection streams in the application folder and keeps the OAuth token
// pair in the settings. It shows nothing itself; everything it has to say goes out through its
// signals, which its holder turns into tables, boxes, the progress window and the authorisation
// panel. Every blocking request runs a nested event loop on the GUI thread, so the holder's
// Cancel, the watchdog and the client's signals are served while an operation is on the stack.
class CDropBoxManager : public QObject
{
    Q_OBJECT
public:
    explicit CDropBoxManager(QObject* parent = nullptr);
    ~CDropBoxManager() override;

    // How long a guarded wait may take before the engine gives up and says that the service gave
    // no answer. Every engine-side time-out reads it through the network-wait helper's time scale,
    // which tests lower.
    static constexpr int watchdogInterval = 30000;

    // The holders' entry points are virtual, so that a holder's tests can run it on a scripted engine.
    Q_INVOKABLE virtual void init(CDataFile* file);
    Q_INVOKABLE void getDataList();
    Q_INVOKABLE QString getLink();
    Q_INVOKABLE void openBrowserLink();
    Q_INVOKABLE virtual void requestAccessToken();
    Q_INVOKABLE void removePath(QString path);
    Q_INVOKABLE void logOut();
    // The restore of a collection from its stream: sync reads the stream's header and replaces the
    // one known copy of the collection, or asks for a place with requestPath; syncNewDB downloads
    // the whole stream and installs it in that place or over the known copy existingPath.
    Q_INVOKABLE bool sync(QString path);
    Q_INVOKABLE bool syncNewDB(QString folder, QString name, QString existingPath = QString());

    // The file operations of a restore's replacement and roll-back. A test replaces one of them to
    // make a chosen step fail where no permission can; resetRestoreFileOps puts the real ones back.
    struct RestoreFileOps {
        std::function<bool(const QString& from, const QString& to)> copyFile;   // never overwrites
        std::function<bool(const QString& from, const QString& to)> copyFolder; // replaces `to`
        std::function<bool(const QString& path)> removeFile;
        std::function<bool(const QString& folder)> removeFolder; // an absent folder counts as removed
        std::function<bool(const QString& folder)> clearFolder;  // the earlier backup's removal
        std::function<bool(const QString& folder)> makePath;
    };
    static RestoreFileOps& restoreFileOps();
    static void resetRestoreFileOps();

    virtual void msterSyncCyrBD();
    void msterSyncCyrBDReg();

    // Lets the client's next refusal of the token start one request for a request token. Both
    // holders clear it before they ask for the access token.
    bool tokenRequestArmed = true;

public slots:
    virtual void cancelConnect();
    // The person turned the sign-in panel down: a cancel, after which a refusal of the service
    // means that no sign-in took place, not that access was taken back.
    void cancelSignIn();

signals:
    void clear();
    void addData(QString name, QString date);
    void signalTokenExpired(QString link);
    void error(QString message);
    void requestPath(QString title, QString name);
    void openDoc(QString path);
    void addDB(QString path);
    void complite(QString message);
    void progress(double percent);
    void setProgresTitle(QString label);
    void lock();
    void enabled();

protected slots:
    void requestToken();
    void tokenExpired(QString token, QString secret);
    void getData(QByteArray piece);
    void setBaseSize(qint64 size);
    void calcProgressUpload(double percent);
    void calcProgressDownloadBase(double bytes);
    void calcProgressDownloadPacket(double percent);
    void calcProgressCopy(double percent);
    void connectError();
    // The watchdog or a local wait timer ran out: connectError, saying that no answer came.
    void waitTimedOut();
    void connectDropBox(QString json);

protected:
    void updateList();
    void pause(int ms);
    QList<QFileInfo> search(QString folder);
    QVariant parseStream(bool& ok, bool isText);
    void saveBaseData();
    void createSubdir();
    void saveImage(QByteArray bytes, QString name);
    // Prepares the parser for a new stream: state 0, nothing pending, nothing buffered.
    void resetParser();
    // Where the download puts the pictures: beside the collection file it writes, named as the
    // collection store names a collection's images folder.
    QString downloadImagesFolder() const;
    // A name from a stream may become one segment of a path only when this holds: not empty,
    // not "." or "..", no "/", "\" or NUL.
    static bool isPlainName(const QString& name);

    // Counts the engine operations and client or file signal handlers on the stack. Objects that
    // init() replaces while one runs are kept until the count is back to zero: their waits may
    // still be on the stack below (the authorisation panel can start a new upload inside an
    // earlier upload's wait).
    class Busy
    {
    public:
        explicit Busy(CDropBoxManager* engine);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        CDropBoxManager* m_engine;
    };
    friend class Busy;

    int imagesLeft = 0;
    int parseState = 0;
    QByteArray baseData;
    QString baseFileName;
    bool headerOnly = false;
    QString remotePath;
    QString targetName;
    QFileInfo targetFolder;
    QString imageName;
    QByteArray uploadBuffer;
    double progressBase = 0;
    double spanStart = 0;
    double spanEnd = 0;
    qint64 baseSize = 0;
    QTimer watchdog;
    bool authRequested = false;
    QString openPath;
    QDropbox* dropbox = nullptr;
    QDropboxFile* dropboxFile = nullptr;
    CDataFile* dataFile = nullptr;
    QList<QDropboxFileInfo> remoteList;
    bool announceResult = false;
    QByteArray receiveBuffer;
    qint64 pendingLength = -1;
    // Where the download's next field starts in receiveBuffer: taken fields are skipped by this
    // offset and the buffer is compacted only now and then, so a stream that arrives in tiny
    // pieces is not moved once per field.
    int receiveOffset = 0;

    // What the engine is doing, for the first half of a failure's message.
    enum class Task { None, Listing, SignIn, Sending, Downloading };
    class TaskScope
    {
    public:
        TaskScope(CDropBoxManager* engine, Task task) : m_engine(engine), m_outer(engine->task)
        {
            engine->task = task;
        }
        ~TaskScope() { m_engine->task = m_outer; }
        TaskScope(const TaskScope&) = delete;
        TaskScope& operator=(const TaskScope&) = delete;

    private:
        CDropBoxManager* m_engine;
        Task m_outer;
    };
    // "<what failed>: <why>": the running task's failure with its cause.
    QString failureMessage(const QString& why) const;
    // The cause of a failed reply, as failureMessage's second half: the service's error status with
    // its words, the network's reason, or an answer that could not be read.
    QString failureCause(int status, const QString& failure, bool unreadable = false) const;
    // The cause when the transfer came to a clean end short of the whole stream.
    QString endedEarlyCause() const;

private:
    QString translated(const QString& text) const;
    // The service refused the token in the middle of an upload or a restore: says so; the sign-in
    // panel follows once the operation has ended.
    void accessWithdrawn();
    // Shows the sign-in link that the request token gave.
    void offerSignIn();
    // The replacement of a known copy in the folder layout; throws the failure class of the step
    // that failed, after which rollBack puts the copy back.
    void replaceKnownCopy(const QString& collectionFolder, const QString& fileName, const QString& download);
    void rollBack(int failureClass, const QString& collectionFolder, const QString& fileName, const QString& download);
    // "Synchronization successful", with the places of whatever the restore could not clear away.
    QString successMessage() const;
    void retireObjects();

    int busyDepth = 0;
    QList<QObject*> retired;
    // After a withdrawal was reported the operation is still on the stack, with its message box or
    // its progress window open: the sign-in panel waits until the operation has ended.
    bool holdSignIn = false;
    bool signInHeld = false;
    // Whether the running upload or restore has asked for a request token: the service refused
    // its token, and a sign-in panel is on its way.
    bool signInAsked = false;
    // What the last restore should have removed and could not: a whole second copy each.
    QStringList leftovers;
    // Refusals of the token that reached the engine so far: a listing that met one says nothing
    // of its own, the sign-in follows.
    int refusals = 0;
    // Set when the person cancelled the sign-in panel, cleared when a sign-in stores a token.
    bool signInCancelled = false;
    // Why a listing that brought no folder record failed, for the person; empty when nothing
    // failed that the person has to hear of (no folder yet, a refused token).
    QString listingFailure(const QDropbox* client) const;
    Task task = Task::None;
    // Set while connectError runs for a wait that ran out of time.
    bool timedOut = false;
};
