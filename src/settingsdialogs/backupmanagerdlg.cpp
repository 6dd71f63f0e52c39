/*
 * Lists backups of collections and restores a chosen one over the open database. checkDir reads
 * the header of each known database and of each backup folder's file, fills the collection box
 * (with an "All" entry last) and shows every backup. Choosing a collection narrows the list to
 * backups with the same unique id and base file name. The constructor does not scan, so checkDir
 * must be called before the list shows anything. A restore asks first, then hands the file to the
 * data file and closes the host, depending on the outcome.
 */
#include "backupmanagerdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "dialogplacement.h"
#include "diskutils.h"
#include "infodlg.h"
#include "modalseam.h"
#include "translate.h"

#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <cstring>

namespace {

constexpr int dialogWidth = 400;
constexpr int dialogHeight = 500;
// The length of the file marker that opens every database file.
constexpr int magicLength = 21;
// Files of a newer format than this are refused; older ones are read.
constexpr int newestVersion = 535;

// A text of the header: length in bytes (0xFFFFFFFF for a null text), then UTF-16 units. A
// length beyond what the device still holds is refused before anything is allocated.
bool readUnits(QDataStream& stream, QIODevice* device, QString& text)
{
    quint32 bytes = 0;
    stream >> bytes;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (bytes == 0xFFFFFFFFu) {
        text = QString();
        return true;
    }
    // An odd byte count cannot hold whole UTF-16 units and is refused.
    if ((bytes & 1u) != 0 || qint64(bytes) > device->bytesAvailable())
        return false;
    QByteArray raw(int(bytes), Qt::Uninitialized);
    if (stream.readRawData(raw.data(), int(bytes)) != int(bytes))
        return false;
    text.resize(int(bytes / 2));
    // Each unit is the high byte followed by the low byte: a length of 6 gives three characters.
    for (int i = 0; i < text.size(); ++i) {
        const auto hi = uchar(raw.at(2 * i));
        const auto lo = uchar(raw.at(2 * i + 1));
        text[i] = QChar(ushort((hi << 8) | lo));
    }
    return true;
}

QString baseNameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Everything before the first dot: "coins.zr" gives "coins", and "a.b.zr" gives "a".
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

} // namespace

CBackupManagerDlg::CBackupManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;
    // Set to 1 after a restore that succeeded; 0 otherwise.
    result = 0;
    openCollectionReplaced = false;

    collectionBox = new QComboBox(this);
    collectionBox->setGeometry(10, 10, 380, 22);
    backupList = new QListWidget(this);
    backupList->setGeometry(10, 40, 380, 415);
    backupList->setViewMode(QListView::ListMode);
    backupList->setFlow(QListView::TopToBottom);
    backupList->setMovement(QListView::Static);
    backupList->setSelectionMode(QAbstractItemView::SingleSelection);
    restoreButton = new QPushButton(translator->t(QStringLiteral("Restore DB")), this);
    restoreButton->setGeometry(10, dialogHeight - 30, 185, 20);
    restorePathButton = new QPushButton(translator->t(QStringLiteral("Restore from custom path")), this);
    restorePathButton->setGeometry(205, dialogHeight - 30, 185, 20);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
    style->setWidgetStyle(collectionBox, DLG_MANAGER, WT_COMBO);
    style->setWidgetStyle(backupList, DLG_MANAGER, WT_LIST);
    style->setWidgetStyle(restoreButton, DLG_MANAGER, WT_OK_BUTTON);
    style->setWidgetStyle(restorePathButton, DLG_MANAGER, WT_BUTTON);

    connect(collectionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CBackupManagerDlg::OnCurrentIndexChanged);
    connect(restoreButton, &QPushButton::clicked, this, &CBackupManagerDlg::OnRestore);
    connect(restorePathButton, &QPushButton::clicked, this, &CBackupManagerDlg::OnRestoreFromPath);

    resize(dialogWidth, dialogHeight);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(translator->t(QStringLiteral("Backup Manager")));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        placeSettingsDialog(host, dialogWidth, dialogHeight);
    }
}

void CBackupManagerDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_MANAGER, false);
}

void CBackupManagerDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    restoreButton->move(10, height() - 30);
    restorePathButton->move(205, height() - 30);
}

bool CBackupManagerDlg::loadDBInfo(QString filePath, sDBFile& record)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo info(filePath);
    QDateTime created = info.birthTime();
    // Filesystems that keep no creation time give an invalid birth time, so the last change time
    // is used instead.
    if (!created.isValid())
        created = info.lastModified();
    if (!loadDBInfo(&file, record, created))
        return false;
    // The path is only set when the header was read whole.
    record.filePath = filePath;
    return true;
}

bool CBackupManagerDlg::loadDBInfo(QIODevice* device, sDBFile& record, const QDateTime& date)
{
    if (!device || !device->isReadable())
        return false;
    QDataStream stream(device);
    // The header is read in the Qt 4.8 stream format.
    stream.setVersion(QDataStream::Qt_4_8);
    qint32 ignoredLength = 0;
    // The first 32-bit value is skipped.
    stream >> ignoredLength;
    char magic[magicLength + 1] = {};
    if (stream.status() != QDataStream::Ok || stream.readRawData(magic, magicLength) != magicLength)
        return false;
    // Terminated so the marker compares as a C string.
    magic[magicLength] = '\0';
    if (std::strcmp(magic, "DumarovistelleFile->") != 0)
        return false;

    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version > newestVersion)
        return false;

    // Fill a copy: a header cut anywhere leaves the caller's record as it was.
    sDBFile read = record;
    read.date = date;
    qint32 passwordFlag = 0;
    qint32 typeId = 0;
    qint32 itemCount = 0;
    // Header order: title, unique id, password flag, password, type id and item count.
    if (!readUnits(stream, device, read.title) || !readUnits(stream, device, read.uniqueId))
        return false;
    stream >> passwordFlag;
    if (stream.status() != QDataStream::Ok || !readUnits(stream, device, read.password))
        return false;
    stream >> typeId >> itemCount;
    if (stream.status() != QDataStream::Ok)
        return false;
    read.passwordFlag = passwordFlag;
    read.typeId = typeId;
    read.itemCount = itemCount;
    record = read;
    return true;
}

void CBackupManagerDlg::checkDir(QString folder)
{
    knownCollections.clear();
    // Signals stay blocked while the box is cleared and refilled, so setCategories does not run
    // over a half-built list.
    collectionBox->blockSignals(true);
    collectionBox->clear();
    for (const QString& path : qAsConst(settings->knownDatabases)) {
        sDBFile record;
        // Unreadable databases are left out. Each box entry's data is its index in
        // knownCollections, not its box position.
        if (loadDBInfo(path, record))
            knownCollections.append(record);
    }
    for (int i = 0; i < knownCollections.size(); ++i)
        collectionBox->addItem(knownCollections.at(i).title, i);
    collectionBox->addItem(QStringLiteral("All"), allEntry);
    collectionBox->blockSignals(false);

    // Without a chosen folder, the settings' backup folder and the folder the last manual backup
    // went to, which may be another: a backup just made is listed wherever it was put.
    const QStringList candidates = folder.isEmpty()
                                       ? QStringList{settings->backupFolder, CDataFile::lastBackupFolder(settings)}
                                       : QStringList{folder};
    QStringList scannedFolders;
    backups.clear();
    for (QString scanned : candidates) {
        const QString canonical = QDir(scanned).canonicalPath();
        // A folder that does not exist has no canonical path and is skipped. Two spellings of the
        // same folder are scanned only once.
        if (scanned.isEmpty() || canonical.isEmpty() || scannedFolders.contains(canonical))
            continue;
        scannedFolders.append(canonical);
        if (!scanned.endsWith(QLatin1Char('/')) && !scanned.endsWith(QLatin1Char('\\')))
            scanned += QLatin1Char('/');
        const QDir dir(scanned);
        // Each backup is a folder matching *.zr? that holds a file with the folder's base name and
        // ".zr", such as coins.zr1/coins.zr. Symbolic links are not followed.
        const QStringList names = dir.entryList(
            {QStringLiteral("*.zr?")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::CaseSensitive,
            QDir::Unsorted);
        for (const QString& name : names) {
            const QString backupName = name.left(name.indexOf(QLatin1Char('.')));
            sDBFile record;
            if (loadDBInfo(scanned + name + QLatin1Char('/') + backupName + QStringLiteral(".zr"), record))
                backups.append(record);
        }
    }

    collectionBox->blockSignals(true);
    // Selects "All", the last entry, without the signal; the list is then filled directly.
    collectionBox->setCurrentIndex(collectionBox->count() - 1);
    collectionBox->blockSignals(false);
    setCategories(allEntry);
}

void CBackupManagerDlg::setCategories(int id)
{
    backupList->clear();
    const bool all = id == allEntry;
    // An id that names no known collection leaves the list empty.
    if (!all && (id < 0 || id >= knownCollections.size()))
        return;
    for (int i = 0; i < backups.size(); ++i) {
        const sDBFile& backup = backups.at(i);
        if (!all) {
            const sDBFile& owner = knownCollections.at(id);
            // A backup belongs to a collection only when both the unique id and the base file name
            // match.
            if (backup.uniqueId != owner.uniqueId || baseNameOf(backup.filePath) != baseNameOf(owner.filePath))
                continue;
        }
        auto* row = new QListWidgetItem(backup.title + QLatin1Char('(') + backup.date.toString() + QLatin1Char(')'));
        // The row keeps its index into backups, so a filtered list still finds the right record.
        row->setData(Qt::UserRole, i);
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        backupList->addItem(row);
    }
}

void CBackupManagerDlg::setCurrentCat(int id)
{
    // An id that is not in the box leaves the selection unchanged.
    const int entry = collectionBox->findData(id);
    if (entry >= 0)
        collectionBox->setCurrentIndex(entry);
}

void CBackupManagerDlg::OnCurrentIndexChanged(int index)
{
    // An index of -1 (an empty box) becomes -1, which shows an empty list.
    setCategories(index >= 0 ? collectionBox->itemData(index).toInt() : -1);
}

void CBackupManagerDlg::OnRestore()
{
    QListWidgetItem* row = backupList->currentItem();
    // The row must be both current and selected.
    if (!dataFile || !row || !row->isSelected())
        return;
    const int index = row->data(Qt::UserRole).toInt();
    if (index < 0 || index >= backups.size())
        return;
    const QString path = backups.at(index).filePath;
    const QString question = translator->t(QStringLiteral("Your current database will be overwritten!"))
                             + QStringLiteral("\r\n")
                             + translator->t(QStringLiteral("Would you like to proceed with previous DB restoration?"));
    // Any answer other than 0 ends here without restoring.
    if (CInfoDlgWin::showAskMessageBox(translator->t(QStringLiteral("Warning")), question, settings, this) != 0)
        return;

    bool replaced = false;
    const int restored = dataFile->restoreBackup(path, &replaced);
    // Accumulates across attempts, so one replacement stays recorded even if a later restore does
    // not replace.
    openCollectionReplaced = openCollectionReplaced || replaced;
    // Outcome 0 closes with result 1. Outcome 1 explains, then closes with result 0. Any other
    // outcome leaves the dialog open.
    if (restored == 0) {
        result = 1;
        closeHost();
    } else if (restored == 1) {
        CInfoDlgWin::showInfoMessageBox(
            translator->t(QStringLiteral("Information")),
            translator->t(QStringLiteral("Multiple Copies of same database detected!")) + QStringLiteral("\n")
                + translator->t(QStringLiteral("Select/Open your database before restoring DB!")),
            settings, this);
        result = 0;
        closeHost();
    }
}

void CBackupManagerDlg::OnRestoreFromPath()
{
    const QString folder = duCheckDir(CModalSeam::getExistingDirectory(
        this, translator->t(QStringLiteral("Restore from custom path")), settings->backupFolder,
        QFileDialog::ShowDirsOnly));
    // An empty choice keeps the current list.
    if (!folder.isEmpty())
        checkDir(folder);
}

void CBackupManagerDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

CBackupManagerDlgWin::CBackupManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    backupDlg = new CBackupManagerDlg(file, settings, this);
    // The content fills the host from its top-left corner; its own constructor sets the host's
    // title, flags and placement.
    backupDlg->move(0, 0);
}
