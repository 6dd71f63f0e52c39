#include "dropboxmanagerdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cdropboxmanager.h"
#include "collectorbase.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "datagrid.h"
#include "infodlg.h"
#include "modalseam.h"
#include "newfiledlg.h"
#include "qdropbox.h"
#include "translate.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QUrl>

namespace {
// The window keeps these pixel sizes whatever the user's scale factor.
constexpr int kWidth = 580;
constexpr int kHeight = 400;
constexpr int kNameWidth = 400;
constexpr int kDateWidth = 160;
constexpr int kPanelWidth = 640;
constexpr int kPanelHeight = 225;
const QString kSuccess = QStringLiteral("Synchronization successful");
const QString kExtension = QStringLiteral(".zr");
} // namespace

CDropBoxManagerDlg::CDropBoxManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;
    listMode = true;
    progressWindow = nullptr;
    collector = parent ? dynamic_cast<CCollectorBase*>(parent->parentWidget()) : nullptr;
    if (parent)
        parent->setWindowTitle(t(QStringLiteral("Dropbox Manager")));

    importButton = new QPushButton(t(QStringLiteral("Import")), this);
    importButton->resize(80, 20);
    importButton->setEnabled(false);
    connect(importButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnSync);
    closeButton = new QPushButton(t(QStringLiteral("Close")), this);
    closeButton->resize(80, 20);
    connect(closeButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnExit);
    logoutButton = new QPushButton(t(QStringLiteral("Logout")), this);
    logoutButton->resize(70, 20);
    connect(logoutButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnLogOut);

    rows = new QStandardItemModel(0, 2, this);
    grid = new CDataGrid(this);
    grid->setModel(rows);
    grid->verticalHeader()->hide();
    grid->setSortingEnabled(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stateLine = new QLabel(grid->viewport());
    stateLine->setAlignment(Qt::AlignCenter);
    stateLine->setWordWrap(true);
    stateLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    stateLine->setStyleSheet(QStringLiteral("QLabel { color: #606060; background: transparent; }"));
    stateLine->hide();
    grid->viewport()->installEventFilter(this);
    OnClear();
    connect(grid, &QAbstractItemView::clicked, this, &CDropBoxManagerDlg::OnSelection);

    initStyle();

    manager = new CDropBoxManager(this);
    manager->init(dataFile);
    connect(manager, &CDropBoxManager::addData, this, &CDropBoxManagerDlg::OnAddRow);
    connect(manager, &CDropBoxManager::clear, this, &CDropBoxManagerDlg::OnClear);
    connect(manager, &CDropBoxManager::complite, this, &CDropBoxManagerDlg::OnMessage);
    connect(manager, &CDropBoxManager::error, this, &CDropBoxManagerDlg::OnMessage);
    connect(manager, &CDropBoxManager::signalTokenExpired, this, &CDropBoxManagerDlg::tokenExpired);
    connect(manager, &CDropBoxManager::requestPath, this, &CDropBoxManagerDlg::requestPath);
    connect(manager, &CDropBoxManager::progress, this, &CDropBoxManagerDlg::progress);
    connect(manager, &CDropBoxManager::addDB, this, &CDropBoxManagerDlg::OnAddDB);
    connect(manager, &CDropBoxManager::openDoc, this, &CDropBoxManagerDlg::openDoc);
    connect(manager, &CDropBoxManager::setProgresTitle, this, &CDropBoxManagerDlg::setProgresTitle);
    connect(manager, &CDropBoxManager::lock, this, &CDropBoxManagerDlg::lock);
    // A closed window stops a listing that is still waiting: nothing may report into it later.
    if (auto* host = qobject_cast<QDialog*>(parent))
        connect(host, &QDialog::finished, this, &CDropBoxManagerDlg::stopListing);

    // The window comes up at once and says that the folder is being listed; the listing starts
    // once the window's own event loop runs, so that a service that is slow to answer keeps
    // neither the window away nor its Close button from working.
    ++listingDepth;
    updateStateLine();
    QMetaObject::invokeMethod(this, &CDropBoxManagerDlg::firstListing, Qt::QueuedConnection);
}

void CDropBoxManagerDlg::firstListing()
{
    --listingDepth;
    if (closing) {
        updateStateLine();
        return;
    }
    QPointer<CDropBoxManagerDlg> self(this);
    listFolder([this] { manager->getDataList(); });
    if (!self)
        return;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (isOpenCollectionStream(rows->item(row, 0)->text())) {
            grid->setCurrentIndex(rows->index(row, 0));
            offerImport(true);
            break;
        }
    }
}

void CDropBoxManagerDlg::listFolder(const std::function<void()>& run)
{
    QPointer<CDropBoxManagerDlg> self(this);
    listingFailure.clear();
    ++listingDepth;
    updateStateLine();
    run();
    if (!self)
        return;
    --listingDepth;
    updateStateLine();
}

void CDropBoxManagerDlg::stopListing()
{
    closing = true;
    if (listingDepth > 0)
        manager->cancelConnect();
}

void CDropBoxManagerDlg::signInCancelled()
{
    signInWasCancelled = true;
    listingFailure.clear();
    manager->cancelSignIn();
    updateStateLine();
}

void CDropBoxManagerDlg::updateStateLine()
{
    QString text;
    if (rows->rowCount() == 0) {
        if (signingIn)
            text = t(QStringLiteral("Signing in to Dropbox..."));
        else if (listingDepth > 0)
            text = t(QStringLiteral("Listing the Dropbox folder..."));
        else if (!listingFailure.isEmpty())
            text = listingFailure;
        else if (signInWasCancelled)
            text = t(QStringLiteral("Dropbox sign-in was cancelled."));
    }
    stateLine->setText(text);
    stateLine->setVisible(!text.isEmpty());
    // A command started now would run inside the running operation's wait.
    logoutButton->setEnabled(!isBusy());
    importButton->setEnabled(importOffered && !isBusy());
    if (listingDepth > 0)
        grid->viewport()->setCursor(Qt::BusyCursor);
    else
        grid->viewport()->unsetCursor();
}

void CDropBoxManagerDlg::offerImport(bool chosen)
{
    importOffered = chosen;
    updateStateLine();
}

bool CDropBoxManagerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid->viewport() && event->type() == QEvent::Resize)
        stateLine->setGeometry(grid->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

CDropBoxManagerDlg::~CDropBoxManagerDlg()
{
    // The engine goes before the table it fills; none of its signals may reach a half-destroyed
    // window.
    disconnect(manager, nullptr, this, nullptr);
}

QString CDropBoxManagerDlg::t(const QString& text) const
{
    return translator ? translator->t(text) : text;
}

void CDropBoxManagerDlg::initStyle()
{
    CAppStyle* style = settings->style;
    if (style) {
        style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
        style->setWidgetStyle(importButton, DLG_MANAGER, WT_OK_BUTTON);
        style->setWidgetStyle(closeButton, DLG_MANAGER, WT_CANCEL_BUTTON);
        style->setWidgetStyle(logoutButton, DLG_MANAGER, WT_CANCEL_BUTTON);
    }
    if (QWidget* host = parentWidget()) {
        host->setFixedSize(kWidth, kHeight);
        centreOverOwner(host);
    }
    setGeometry(0, 0, kWidth, kHeight);
    grid->setGeometry(10, 10, kWidth - 20, kHeight - 60);
    const int buttonsTop = kHeight - 35;
    closeButton->move(kWidth / 2 - 85, buttonsTop);
    importButton->move(kWidth / 2 + 5, buttonsTop);
    logoutButton->move(kWidth - 10 - 70, buttonsTop);
}

bool CDropBoxManagerDlg::isOpenCollectionStream(const QString& name)
{
    // A collection without an ID would match every stream.
    if (!dataFile || dataFile->isDocEmpty() || dataFile->doc.uniqueId.isEmpty())
        return false;
    return name.endsWith(dataFile->doc.uniqueId + QLatin1String(kSyncSuffix), Qt::CaseSensitive);
}

QString CDropBoxManagerDlg::currentStream() const
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return QString();
    const QStandardItem* cell = rows->item(current.row(), 0);
    return cell ? cell->text() : QString();
}

void CDropBoxManagerDlg::OnClear()
{
    // No row is chosen in an emptied table; a listing that then fails must leave no Import behind.
    importOffered = false;
    // The engine empties the table as a listing begins: a sign-in that runs has its token.
    signingIn = false;
    rows->clear();
    rows->setColumnCount(2);
    rows->setRowCount(0);
    rows->setHorizontalHeaderLabels({t(QStringLiteral("Name")), t(QStringLiteral("Data"))});
    grid->setColumnWidth(0, kNameWidth);
    grid->setColumnWidth(1, kDateWidth);
    updateStateLine();
}

void CDropBoxManagerDlg::OnAddRow(QString name, QString date)
{
    const QBrush background(isOpenCollectionStream(name) ? Qt::cyan : Qt::white);
    QList<QStandardItem*> cells;
    for (const QString& text : {name, date}) {
        auto* cell = new QStandardItem(text);
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        cell->setBackground(background);
        cells.append(cell);
    }
    grid->clearSelection();
    rows->appendRow(cells);
    updateStateLine();
}

void CDropBoxManagerDlg::OnSelection()
{
    offerImport(true);
}

void CDropBoxManagerDlg::OnSync()
{
    if (isBusy())
        return;
    listMode = false;
    const QString stream = currentStream();
    if (stream.isEmpty())
        return;
    QPointer<CDropBoxManagerDlg> self(this);
    importRunning = true;
    updateStateLine();
    manager->sync(stream);
    if (!self)
        return;
    importRunning = false;
    updateStateLine();
    progress(100);
}

void CDropBoxManagerDlg::OnLogOut()
{
    // A cancelled sign-in or a wait that ran out leaves the engine's client stopped, and a stopped
    // client sends nothing: the log-out's listing would end before asking the service and no
    // sign-in would follow. A fresh client, as every send of the main window takes one.
    listFolder([this] {
        manager->init(dataFile);
        manager->logOut();
    });
}

void CDropBoxManagerDlg::OnExit()
{
    // Close also stops a listing that is still waiting for the service.
    stopListing();
    if (QWidget* host = parentWidget())
        host->close();
}

void CDropBoxManagerDlg::dellCurSync()
{
    const QString stream = currentStream();
    if (stream.isEmpty() || isBusy())
        return;
    const QString question = t(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n") + t(QStringLiteral("Do You want to delete?"));
    if (CInfoDlgWin::showAskMessageBox(t(QStringLiteral("Warning")), question, settings, this) != 0)
        return;
    listFolder([this, stream] {
        manager->removePath(stream);
        manager->getDataList();
    });
    offerImport(false);
}

void CDropBoxManagerDlg::OnMessage(QString text)
{
    // Whatever goes wrong while the folder is listed is why the table stays empty.
    if (listingDepth > 0)
        listingFailure = text;
    CInfoDlgWin::showInfoMessageBox(t(QStringLiteral("Message")), text, settings, this);
    // A success may go on to name what it left behind.
    const QString headline = text.section(QLatin1Char('\n'), 0, 0);
    if (headline == t(kSuccess) || headline == kSuccess)
        OnExit();
}

void CDropBoxManagerDlg::OnAddDB(QString path)
{
    if (path.length() > 4)
        settings->addDatabase(path, true);
}

void CDropBoxManagerDlg::openDoc(QString path)
{
    // The collection in memory may only be replaced by reloading it: the path it would be saved
    // to changes here, so nothing of the old content may reach the restored files.
    if (path.isEmpty() || !collector)
        return;
    const bool restoredIsOpen = !dataFile->isDocEmpty()
                                && QFileInfo(dataFile->docFolder + QLatin1Char('/') + dataFile->fileName) == QFileInfo(path);
    if (restoredIsOpen) {
        // Its files were just replaced underneath it; its changes are the ones the user agreed to
        // overwrite.
        dataFile->local.modified.clear();
    } else if (!collector->askSaveChanges()) {
        // A failed save keeps the open collection: opening another one would lose the changes.
        return;
    }
    const QFileInfo restored(path);
    dataFile->fileName = restored.fileName();
    dataFile->docFolder = restored.absolutePath();
    collector->OnOpenDoc(true);
}

void CDropBoxManagerDlg::progress(double value)
{
    if (!progressWindow) {
        // The window of the Import, which downloads.
        progressWindow = new CProgressDialog(t(QStringLiteral("Downloading")) + QStringLiteral("..."), t(QStringLiteral("Cancel")),
                                             0, 100, this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        progressWindow->setModal(true);
        if (CAppStyle* style = settings->style) {
            progressWindow->setStyleSheet(style->sheetProgress);
            progressWindow->cancelButton->setStyleSheet(style->sheetCancelButton);
        }
        progressWindow->setFixedSize(250, 110);
        // The window's own button already cancels the window; the engine is told as well.
        connect(progressWindow->cancelButton, &QPushButton::clicked, manager, &CDropBoxManager::cancelConnect);
        connect(progressWindow, &CProgressDialog::canceled, manager, &CDropBoxManager::cancelConnect);
    }
    progressWindow->setValue(value);
    if (value < 100) {
        progressWindow->setEnabled(true);
        progressWindow->show();
    } else {
        progressWindow->hide();
    }
}

void CDropBoxManagerDlg::setProgresTitle(QString text)
{
    if (progressWindow)
        progressWindow->setLabelText(text);
}

void CDropBoxManagerDlg::lock()
{
    if (progressWindow)
        progressWindow->setEnabled(false);
}

void CDropBoxManagerDlg::tokenExpired(QString link)
{
    QDialog panel(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel.setFixedSize(kPanelWidth, kPanelHeight);
    panel.setWindowTitle(t(QStringLiteral("Dropbox")));

    // The link comes from the service's answer: it is shown as text, and only an address that
    // may carry the token (https, or the local test service) is handed to the browser.
    auto* label = new QLabel(&panel);
    label->setGeometry(0, 0, kPanelWidth, kPanelHeight - 44);
    // The dialog's sheet would give the label its own smaller font; the panel's text is larger.
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 14pt; }"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
    const QString escaped = link.toHtmlEscaped();
    label->setText(QStringLiteral("<p><font size=\"4\">%1<br>%2</font><a href=\"%3\">%3</a></p>")
                       .arg(t(QStringLiteral("Allow access to your Dropbox")).toHtmlEscaped(),
                            t(QStringLiteral("Click or open this link: ")).toHtmlEscaped(), escaped));
    connect(label, &QLabel::linkActivated, this, [](const QString& target) {
        const QUrl url(target, QUrl::StrictMode);
        if (QDropbox::isSecureAddress(url))
            QDesktopServices::openUrl(url);
    });

    auto* cancel = new QPushButton(t(QStringLiteral("Cancel")), &panel);
    cancel->setFixedSize(80, 23);
    cancel->move(kPanelWidth / 2 - 85, kPanelHeight - 35);
    auto* done = new QPushButton(t(QStringLiteral("Done")), &panel);
    done->setFixedSize(80, 23);
    done->move(kPanelWidth / 2 + 5, kPanelHeight - 35);
    if (CAppStyle* style = settings->style) {
        cancel->setStyleSheet(style->sheetCancelButton);
        done->setStyleSheet(style->sheetOkButton);
    }
    connect(done, &QPushButton::clicked, &panel, &QDialog::accept);
    connect(done, &QPushButton::clicked, this, &CDropBoxManagerDlg::regDropBox);
    connect(cancel, &QPushButton::clicked, &panel, &QDialog::close);
    connect(cancel, &QPushButton::clicked, this, &CDropBoxManagerDlg::signInCancelled);
    connect(&panel, &QDialog::rejected, this, &CDropBoxManagerDlg::signInCancelled);
    CModalSeam::exec(&panel);
}

void CDropBoxManagerDlg::requestPath(QString title, QString name)
{
    // The dialog's mode 2 builds nothing, but it is handed a collection of its own all the same:
    // the open one must come out of a restore exactly as it went in.
    CDataFile scratch(nullptr, settings, false);
    CNewFileDlgWin chooser(&scratch, settings, this, 2, nullptr);
    CNewFileDlg* choice = chooser.newFileDlg;
    choice->folderEdit->setText(CAppSettings::getDefaultDocFolder(QString()));
    choice->fileNameEdit->setText(name);
    choice->collectionNameEdit->setText(title);
    choice->collectionNameEdit->setEnabled(false);
    choice->initDBName();
    CModalSeam::exec(&chooser);
    if (choice->resultCode != 0)
        return;
    // The dialog checked the place for the name with ".zr" added once; a typed ending must not
    // make the restore go to "name.zr.zr".
    QString chosen = choice->fileNameEdit->text();
    if (chosen.endsWith(kExtension))
        chosen.chop(kExtension.size());
    manager->syncNewDB(choice->folderEdit->text(), chosen, QString());
}

void CDropBoxManagerDlg::regDropBox()
{
    // The exchange lists the folder again, which empties the table: the Import is repeated on the
    // stream that was chosen for it, found again by its name.
    const QString chosen = currentStream();
    signInWasCancelled = false;
    manager->tokenRequestArmed = false;
    QPointer<CDropBoxManagerDlg> self(this);
    signingIn = true;
    listFolder([this] { manager->requestAccessToken(); });
    if (!self)
        return;
    signingIn = false;
    updateStateLine();
    // A sign-in that failed has said why. What would follow only meets the refusal again, or stops
    // at once when the wait that ran out stopped the client, and a listing would empty the table
    // that keeps saying why.
    if (!listingFailure.isEmpty())
        return;
    if (listMode) {
        listFolder([this] { manager->getDataList(); });
        return;
    }
    // A refusal that did not end the running Import (the panel came during one of its waits): that
    // Import goes on by itself, and a second one inside it would share its download.
    if (importRunning)
        return;
    const QList<QStandardItem*> found = rows->findItems(chosen, Qt::MatchExactly, 0);
    if (!chosen.isEmpty() && !found.isEmpty()) {
        grid->setCurrentIndex(found.first()->index());
        offerImport(true);
    }
    OnSync();
}

CDropBoxManagerDlgWin::CDropBoxManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    dropBoxManagerDlg = new CDropBoxManagerDlg(file, settings, this);
}

void CDropBoxManagerDlgWin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        dropBoxManagerDlg->dellCurSync();
    event->accept();
}
