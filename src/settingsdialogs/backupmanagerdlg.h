#pragma once

#include "hostdialog.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QIODevice;
class QListWidget;
class QPushButton;

// Lists the backups found in a folder, grouped by the known collections they belong to, and
// restores the chosen one. Nothing is scanned on construction; the opener calls checkDir.
class CBackupManagerDlg : public QWidget
{
    Q_OBJECT
public:
    // What the list needs of a collection file's header.
    struct sDBFile {
        int typeId = 0;
        QString title;
        QString filePath;
        int passwordFlag = 0;
        int itemCount = 0;
        QString password;
        QString uniqueId;
        QDateTime date;
    };

    // Collection-list entry that stands for every backup found.
    static constexpr int allEntry = 1000;

    CBackupManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    // False unless every field of the header was read.
    static bool loadDBInfo(QString filePath, sDBFile& record);
    // The same from a device positioned at the file's start; `date` becomes the record's date.
    static bool loadDBInfo(QIODevice* device, sDBFile& record, const QDateTime& date);

    void checkDir(QString folder);
    void setCategories(int id);
    void setCurrentCat(int id);

    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    QComboBox* collectionBox;
    QListWidget* backupList;
    QPushButton* restoreButton;
    QPushButton* restorePathButton;
    QList<sDBFile> knownCollections;
    QList<sDBFile> backups;

    // Read by the opener after exec(): 1 after a restore, 0 otherwise.
    int result;
    // True when the restore replaced the files of the collection that is open in memory: the
    // opener must reload it and must not save the stale copy over the restored files.
    bool openCollectionReplaced;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnCurrentIndexChanged(int index);
    void OnRestore();
    void OnRestoreFromPath();

private:
    void closeHost();
};

class CBackupManagerDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CBackupManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CBackupManagerDlg* backupDlg;
};
