// Kills the program with SIGKILL at moments spread over an autosave of a large collection and
// checks after each kill that the collection file reads back, with the program's own loader, as
// the content before the autosave or the one it wrote, with every picture the file names on disk.
//
//   bench_killsave [items] [moments]      (default 100000 items, 10 moments)
//   bench_killsave items 0 FOLDER         only builds the collection into FOLDER
//
// The collection is built as the other benchmarks build it (largecollection.h). Each run starts a
// child (this program with --child) that opens it in a main window, deletes one item with a
// picture (so that the clean-up after the save has a picture to remove), changes the title and
// autosaves; it tells the parent when the save returned, when the file is in place and when the
// clean-up ended. A first run is not killed. Each later run is killed at a moment found by
// watching the files (the temporary file's size, the link to .000, the rename, the unused picture
// gone), or a few milliseconds after it. Before each run the old file and every picture are put
// back. ZR_CHILD_CORES pins the child (taskset), so that the watching parent runs beside it.
#include "largecollection.h"

#include "statuswidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace LargeCollection;

namespace {

const QString kNewTitle = QStringLiteral("after the autosave");

double msSince(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e6;
}

int runChild(const QString& path)
{
    QStandardPaths::setTestModeEnabled(true);
    ZRStartup::setApplicationNames();
    CCollector::startupTickInterval = 100000000;
    // The parent holds the collection open: "Open" it anyway; any other box is closed.
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isHidden() && button->text() == QLatin1String("Open")) {
                button->click();
                return 0;
            }
        }
        dialog->close();
        return 0;
    };
    ZR top;
    CCollector* c = top.collector;
    c->appSettings->firstRun = false;
    c->appSettings->autoSaveMinutes = 0;
    CDataFile* df = c->dataFile;
    df->docFolder = QFileInfo(path).absolutePath();
    df->fileName = QFileInfo(path).fileName();
    c->OnOpenDoc(true);
    if (df->doc.items.isEmpty())
        return 3;
    // Item 0 has a picture: its deletion leaves a picture for the clean-up to remove.
    CDataFile::slinedata* gone = df->doc.items.takeFirst();
    df->itemsRemoved({0});
    df->freeDataLine(gone);
    delete gone;
    df->doc.title = kNewTitle;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;

    QElapsedTimer clock;
    clock.start();
    c->OnAutoSave();
    std::printf("returned %.1f\n", msSince(clock));
    std::fflush(stdout);
    bool placed = false;
    while (c->saveRunning() || !placed) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const QVector<CStatusWidget::stexts>& shown = c->statusWidget->messages();
        if (!placed && !shown.isEmpty() && shown.first().text == QLatin1String("Auto saving...done")) {
            placed = true;
            std::printf("placed %.1f\n", msSince(clock));
            std::fflush(stdout);
        }
    }
    std::printf("cleaned %.1f\n", msSince(clock));
    std::fflush(stdout);
    ::_exit(0);
}

struct Check {
    bool ok = false;
    QString content; // "old" or "new"
    QString detail;
};

// The file read with the collection loader: the old or the new content, whole, and the pictures
// its items name all on disk.
Check checkFile(const Collection& c, const QString& imagesFolder, int oldItems, const QString& oldTitle)
{
    Check out;
    QFile file(c.path());
    if (!file.open(QIODevice::ReadOnly)) {
        out.detail = QStringLiteral("no collection file");
        return out;
    }
    QDataStream stream(&file);
    CDataFile reader(nullptr, window().collector->appSettings, false);
    const int status = reader.load(stream, c.folder + QLatin1Char('/'), c.fileName, nullptr);
    if (status != CDataFile::LOAD_OK) {
        out.detail = QStringLiteral("does not load (%1)").arg(status);
        return out;
    }
    const int items = reader.doc.items.size();
    if (reader.doc.title == oldTitle && items == oldItems)
        out.content = QStringLiteral("old");
    else if (reader.doc.title == kNewTitle && items == oldItems - 1)
        out.content = QStringLiteral("new");
    else {
        out.detail = QStringLiteral("title \"%1\", %2 items").arg(reader.doc.title).arg(items);
        return out;
    }
    QSet<QString> onDisk;
    for (const QString& name : CStorage::plainFileNames(imagesFolder))
        onDisk.insert(name.toLower());
    const int imagesField = reader.indexByFieldID(QString::fromLatin1(idOf(Images)));
    int named = 0;
    int missing = 0;
    for (CDataFile::slinedata* item : qAsConst(reader.doc.items)) {
        for (const idNameImg& image : static_cast<CDataFile::SDTImageList*>(item->values.at(imagesField))->images) {
            ++named;
            if (!onDisk.contains(QStringLiteral("img%1.jpg").arg(uint(image.id), 8, 16, QLatin1Char('0'))))
                ++missing;
        }
    }
    out.ok = missing == 0;
    out.detail = QStringLiteral("%1 items, %2 pictures named, %3 missing").arg(items).arg(named).arg(missing);
    return out;
}

struct Timeline {
    double returned = -1;
    double placed = -1;
    double cleaned = -1;
};

// What the parent sees of the save at the moment of the kill.
QString stateAt(const Collection& c, quint64 oldInode, qint64 finalSize, const QString& droppedPicture)
{
    struct stat info {};
    QString text;
    const QByteArray tmp = QFile::encodeName(c.path() + QStringLiteral(".tmp"));
    if (::stat(tmp.constData(), &info) == 0)
        text += QStringLiteral("temp file %1% written").arg(finalSize > 0 ? 100 * info.st_size / finalSize : 0);
    else
        text += QStringLiteral("no temp file");
    if (::stat(QFile::encodeName(c.path()).constData(), &info) == 0)
        text += quint64(info.st_ino) == oldInode ? QStringLiteral(", old file in place") : QStringLiteral(", new file in place");
    if (!droppedPicture.isEmpty() && !QFileInfo::exists(droppedPicture))
        text += QStringLiteral(", unused picture removed");
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int items = argc > 1 ? atoi(argv[1]) : 100000;
    const int moments = argc > 2 ? atoi(argv[2]) : 10;
    std::printf("building %d items\n", items);
    std::fflush(stdout);
    Collection& c = collection(items);
    // With a third argument, the collection and its pictures are linked into that folder, for a
    // person to open in the program, and nothing is killed.
    if (argc > 3) {
        const QString target = QString::fromLocal8Bit(argv[3]) + QLatin1Char('/') + c.fileName;
        QDir().mkpath(target + QLatin1Char('/') + CDataFile::collectionBaseName(c.fileName));
        QFile::copy(c.path(), target + QLatin1Char('/') + c.fileName);
        const QString images = CDataFile::imagesFolderOf(c.path()) + QLatin1Char('/');
        const QString copies = CDataFile::imagesFolderOf(target + QLatin1Char('/') + c.fileName) + QLatin1Char('/');
        // A file system allows some tens of thousands of links to one file: the rest are copies.
        for (const QString& name : CStorage::plainFileNames(images)) {
            if (::link(QFile::encodeName(images + name).constData(), QFile::encodeName(copies + name).constData()) != 0)
                QFile::copy(images + name, copies + name);
        }
        std::printf("linked into %s\n", qPrintable(target));
        return 0;
    }
    // The window's store points at the collection's folders once it is open.
    c.open();
    const QString imagesFolder = window().collector->storage->settings.imagesFolder;
    const QString cacheFolder = window().collector->storage->settings.cacheFolder;
    const int oldItems = window().df->doc.items.size();
    // The picture the child's deletion leaves unused: gone once the clean-up has removed it.
    QString droppedPicture;
    QStringList droppedThumbs;
    for (const idNameImg& image :
         static_cast<CDataFile::SDTImageList*>(window().df->doc.items.first()->values.at(Images))->images) {
        droppedPicture = window().collector->storage->getNamebyID(image.id, false);
        droppedThumbs << QFileInfo(window().collector->storage->genNamebyID(image.id)).fileName();
    }
    const QString oldTitle = window().df->doc.title;
    window().df->clearDoc();
    const QString keep = window().home.path() + QStringLiteral("/kept");
    QDir().mkpath(keep);
    QFile::copy(c.path(), keep + QStringLiteral("/collection"));
    // The pictures and thumbnails a clean-up may remove kept under a second name, to put them back
    // (a copy: a file system allows some tens of thousands of links to one file).
    QDir().mkpath(keep + QStringLiteral("/images"));
    QDir().mkpath(keep + QStringLiteral("/thumbs"));
    for (const QString& name : CStorage::plainFileNames(imagesFolder)) {
        if (imagesFolder + name == droppedPicture)
            QFile::copy(imagesFolder + name, keep + QStringLiteral("/images/") + name);
    }
    for (const QString& name : CStorage::plainFileNames(cacheFolder))
        if (!name.startsWith(QLatin1String("seed")) && droppedThumbs.contains(name))
            QFile::copy(cacheFolder + name, keep + QStringLiteral("/thumbs/") + name);

    auto restore = [&] {
        QFile::remove(c.path());
        QFile::remove(c.path() + QStringLiteral(".tmp"));
        QFile::copy(keep + QStringLiteral("/collection"), c.path());
        for (const QString& name : CStorage::plainFileNames(keep + QStringLiteral("/images")))
            ::link(QFile::encodeName(keep + QStringLiteral("/images/") + name).constData(), QFile::encodeName(imagesFolder + name).constData());
        for (const QString& name : CStorage::plainFileNames(keep + QStringLiteral("/thumbs")))
            ::link(QFile::encodeName(keep + QStringLiteral("/thumbs/") + name).constData(), QFile::encodeName(cacheFolder + name).constData());
        struct stat info {};
        ::stat(QFile::encodeName(c.path()).constData(), &info);
        return quint64(info.st_ino);
    };

    qint64 finalSize = 0;
    // A moment of the save as the parent sees it on disk: the kill follows `afterMs` after it.
    struct Moment {
        QString name;
        std::function<bool(double ms)> reached;
        double afterMs = 0;
    };
    quint64 oldInode = 0;
    auto inodeOf = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : quint64(0);
    };
    auto tmpShare = [&] {
        struct stat info {};
        const QByteArray tmp = QFile::encodeName(c.path() + QStringLiteral(".tmp"));
        return ::stat(tmp.constData(), &info) == 0 && finalSize > 0 ? double(info.st_size) / double(finalSize) : -1.0;
    };
    const QString childCores = qEnvironmentVariable("ZR_CHILD_CORES");
    // One run: the child ready, "go", then a kill at the moment (none without one).
    auto run = [&](const Moment* moment, Timeline* timeline, QString* state, double* killedAt) {
        QFile::remove(c.path() + QStringLiteral(".000"));
        oldInode = restore();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (childCores.isEmpty())
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), c.path()});
        else
            child.start(QStringLiteral("taskset"), {QStringLiteral("-c"), childCores,
                                                    QCoreApplication::applicationFilePath(), QStringLiteral("--child"),
                                                    c.path()});
        child.waitForStarted(60000);
        while (!child.canReadLine())
            if (!child.waitForReadyRead(300000))
                qFatal("the child never became ready");
        child.readLine();
        QElapsedTimer clock;
        child.write("go\n");
        child.waitForBytesWritten(1000);
        clock.start();
        if (moment) {
            double seen = -1;
            while (msSince(clock) < 20000) {
                const double now = msSince(clock);
                if (seen < 0 && moment->reached(now))
                    seen = now;
                if (seen >= 0 && now >= seen + moment->afterMs)
                    break;
            }
            *killedAt = msSince(clock);
            *state = stateAt(c, oldInode, finalSize, droppedPicture) + (seen < 0 ? QStringLiteral(" (moment not seen)") : QString());
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        child.waitForFinished(300000);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 2)
                continue;
            double* slot = words.at(0) == "returned" ? &timeline->returned
                           : words.at(0) == "placed"  ? &timeline->placed
                           : words.at(0) == "cleaned" ? &timeline->cleaned
                                                      : nullptr;
            if (slot)
                *slot = words.at(1).toDouble();
        }
    };

    Timeline trial;
    QString ignored;
    double unused = 0;
    run(nullptr, &trial, &ignored, &unused);
    finalSize = QFileInfo(c.path()).size();
    const Check trialCheck = checkFile(c, imagesFolder, oldItems, oldTitle);
    std::printf("trial autosave, not killed: returned after %.1f ms, file in place after %.1f ms, clean-up ended "
                "after %.1f ms; file: %s, %s\n",
                trial.returned, trial.placed, trial.cleaned, qPrintable(trialCheck.content),
                qPrintable(trialCheck.detail));

    // Spread over the write (the temporary file, its sync, the link and the rename) and the
    // clean-up after it, each found by watching the files.
    auto renamed = [&](double) { return inodeOf(c.path()) != oldInode; };
    QVector<Moment> all = {
        {QStringLiteral("at once"), [](double) { return true; }, 0},
        {QStringLiteral("temp file 10% written"), [&](double) { return tmpShare() >= 0.1; }, 0},
        {QStringLiteral("temp file 40% written"), [&](double) { return tmpShare() >= 0.4; }, 0},
        {QStringLiteral("temp file 75% written"), [&](double) { return tmpShare() >= 0.75; }, 0},
        {QStringLiteral("temp file complete (flush, sync)"), [&](double) { return tmpShare() >= 1.0; }, 0},
        {QStringLiteral("temp file complete + 15 ms (sync)"), [&](double) { return tmpShare() >= 1.0; }, 15},
        {QStringLiteral("old file linked to .000"),
         [&](double) { return inodeOf(c.path() + QStringLiteral(".000")) == oldInode; }, 0},
        {QStringLiteral("new file renamed into place"), renamed, 0},
        {QStringLiteral("rename + 40 ms (clean-up reading folders)"), renamed, 40},
        {QStringLiteral("clean-up removing (unused picture gone)"),
         [&](double) { return !droppedPicture.isEmpty() && !QFileInfo::exists(droppedPicture); }, 0},
    };
    while (all.size() > moments)
        all.removeLast();

    std::printf("\n%-4s %-42s %9s  %-72s  %-6s  %s\n", "run", "moment", "kill_ms", "seen at the kill", "file",
                "check");
    int failures = 0;
    for (int i = 0; i < all.size(); ++i) {
        Timeline timeline;
        QString state;
        double killedAt = 0;
        run(&all.at(i), &timeline, &state, &killedAt);
        const Check check = checkFile(c, imagesFolder, oldItems, oldTitle);
        if (!check.ok)
            ++failures;
        std::printf("%-4d %-42s %9.1f  %-72s  %-6s  %s: %s\n", i + 1, qPrintable(all.at(i).name), killedAt,
                    qPrintable(state), qPrintable(check.content.isEmpty() ? QStringLiteral("-") : check.content),
                    check.ok ? "ok" : "FAILED", qPrintable(check.detail));
        std::fflush(stdout);
    }
    std::printf("%d of %d runs left a file that is not the old or the new content with its pictures\n", failures,
                int(all.size()));
    return failures == 0 ? 0 : 1;
}
