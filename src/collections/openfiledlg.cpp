/*
 * Shows the start window, which lists the known collections as picture tiles and ends with a
 * choice for the caller: resultCode 1 for a new collection, 2 with chosenFile set for one to open,
 * or -1 otherwise. loadDBPreviews reads a summary for each path in the settings' known list and
 * drops the unreadable ones. As a result summaries[k], knownDatabases[k] and tile row k describe
 * the same collection, and each tile stores k as its item data. The bottom strip paints the
 * current tile's details, which onSelectItem refreshes. OnMoved resolves a dragged tile by moving
 * the summary and the known path together and relabelling the tiles. Adding, removing and backing
 * up go through the settings or the data file, after which the list is read again where it
 * changed.
 */
#include "openfiledlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "dialogplacement.h"
#include "diskutils.h"
#include "elistwidget.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "translate.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QListWidgetItem>
#include <QPainter>
#include <QUrl>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 530;
// Width of the right-hand button panel; the list, the header and the bottom strip take the rest of
// the width.
constexpr int kRightStrip = 150;
constexpr int kTileSide = 96;
// Pixel width a caption line may take before it is cut with dots.
constexpr int kCaptionWidth = 82;

QIcon tileIcon(const QImage& picture)
{
    // The selected state gets the same pixmap, so a selected tile shows its picture unaltered
    // instead of the style's derived selected look.
    const QPixmap pixmap = QPixmap::fromImage(picture);
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected, QIcon::Off);
    return icon;
}

} // namespace

CToolButton::CToolButton(QWidget* parent)
    : QToolButton(parent)
{
}

// Hover enter and leave are passed on as signals, which the window uses to swap button pictures.
void CToolButton::enterEvent(QEvent*)
{
    emit signalEnterEvent();
}

void CToolButton::leaveEvent(QEvent*)
{
    emit signalLeaveEvent();
}

COpenFileDlg::COpenFileDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    this->settings = settings;
    translator = settings->translator;
    dataFile = file;
    resultCode = -1;
    // No row pressed yet; OnMoved treats -1 as no drag.
    pressedRow = -1;

    rightPanel = new QWidget(this);
    bottomPanel = new QWidget(this);

    // Right-panel buttons are 100 by 100 and bottom ones 80 by 90, the sizes resizeEvent also
    // gives the bottom pair.
    const QSize big(100, 100);
    const QSize small(80, 90);
    m_pNew = addButton(rightPanel, "Create New", "od-new.png", big);
    m_pOpen = addButton(bottomPanel, "Open", "od-open.png", small);
    m_pBrowse = addButton(rightPanel, "Add Existing", "od-add.png", big);
    m_pDelete = addButton(bottomPanel, "Remove", "od-remove.png", small);
    m_pBckManager = addButton(rightPanel, "Backup Manager", "od-backup.png", big);
    // Made without addButton because it has a small icon beside its text.
    m_pBackupNow = new CToolButton(rightPanel);
    m_pBackupNow->setText(t("Backup Now"));
    m_pBackupNow->setIcon(QIcon(imagePath("menuicons/backup.png")));
    m_pBackupNow->setIconSize(QSize(20, 20));
    m_pBackupNow->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pBackupNow->resize(100, 20);
    m_pHelp = addButton(rightPanel, "Help", "od-help.png", big);

    connect(m_pNew, &QToolButton::clicked, this, &COpenFileDlg::OnNew);
    connect(m_pOpen, &QToolButton::clicked, this, &COpenFileDlg::OnOpen);
    connect(m_pBrowse, &QToolButton::clicked, this, &COpenFileDlg::OnBrowse);
    connect(m_pDelete, &QToolButton::clicked, this, &COpenFileDlg::OnDelete);
    connect(m_pBckManager, &QToolButton::clicked, this, &COpenFileDlg::OnBckManager);
    connect(m_pBackupNow, &QToolButton::clicked, this, &COpenFileDlg::manualBackupNow);
    connect(m_pHelp, &QToolButton::clicked, this, &COpenFileDlg::onHelp);
    connect(m_pNew, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pNew_enter);
    connect(m_pOpen, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pOpen_enter);
    connect(m_pBrowse, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pBrowse_enter);
    connect(m_pDelete, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pDelete_enter);
    connect(m_pBckManager, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pBckManager_enter);
    connect(m_pHelp, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pHelp_enter);
    connect(m_pNew, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pNew_leave);
    connect(m_pOpen, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pOpen_leave);
    connect(m_pBrowse, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pBrowse_leave);
    connect(m_pDelete, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pDelete_leave);
    connect(m_pBckManager, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pBckManager_leave);
    connect(m_pHelp, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pHelp_leave);

    // The backup manager may not run over an open collection; both backup buttons stay out of
    // sight in this window.
    m_pBckManager->setEnabled(dataFile->isDocEmpty());
    m_pBckManager->hide();
    m_pBackupNow->hide();

    listWidget = new CEListWidget(this);
    listWidget->setViewMode(QListView::IconMode);
    listWidget->setIconSize(QSize(kTileSide, kTileSide));
    listWidget->setMovement(QListView::Snap);
    listWidget->setFlow(QListView::LeftToRight);
    listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    listWidget->setSpacing(2);
    listWidget->setResizeMode(QListView::Adjust);
    // Starting grid; fitGridToCaptions makes it taller when any caption needs a third line.
    listWidget->setGridSize(QSize(106, 134));
    // Connected in this order so that a finished drag reorders before the pressed row is taken.
    connect(listWidget, &CEListWidget::signalMoved, this, &COpenFileDlg::OnMoved);
    connect(listWidget, &QListWidget::itemPressed, this, &COpenFileDlg::OnSelected);
    connect(listWidget, &QListWidget::currentRowChanged, this, &COpenFileDlg::OnSelected);
    connect(listWidget, &CEListWidget::signalMoved, this, &COpenFileDlg::OnSelected);
    connect(listWidget, &QListWidget::itemDoubleClicked, this, &COpenFileDlg::OnThumbItemDoubleClicked);
    connect(listWidget, &QListWidget::clicked, this, &COpenFileDlg::onSelectItem);
    // Both clicks and keyboard moves refresh the painted details.
    connect(listWidget, &QListWidget::currentItemChanged, this, &COpenFileDlg::onSelectItem);

    initStyle();

    m_pNew->move(25, 10);
    m_pBrowse->move(25, 120);
    m_pBckManager->move(25, 238);
    m_pBackupNow->move(22, 233 + m_pBckManager->height());
    m_pHelp->move(25, 368);
    listWidget->move(0, 32);
    // Reads the known collections and selects the first; the details painted at the bottom come
    // from onSelectItem.
    loadDBPreviews();
    onSelectItem();
}

QString COpenFileDlg::t(const char* text) const
{
    // Texts are looked up by their English source, so callers pass the exact source string.
    return translator->t(QString::fromLatin1(text));
}

QString COpenFileDlg::imagePath(const char* name) const
{
    return settings->resourceImagesFolder + QString::fromLatin1(name);
}

CToolButton* COpenFileDlg::addButton(QWidget* panel, const char* text, const char* picture, QSize size)
{
    auto* button = new CToolButton(panel);
    button->setText(t(text));
    button->setIcon(QIcon(imagePath(picture)));
    // Every panel button shows a 64-pixel picture above its translated text.
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->resize(size);
    return button;
}

void COpenFileDlg::setPicture(CToolButton* button, const char* picture)
{
    // Hover swaps only the picture; the text and size stay.
    button->setIcon(QIcon(imagePath(picture)));
}

void COpenFileDlg::initStyle()
{
    // A missing background picture leaves backgroundImage null, and paintEvent then skips it.
    CStorage::readImage(imagePath("od-backg.jpg"), &backgroundImage);
    // The panels are transparent so the strips that paintEvent draws show behind their buttons.
    const QString panelSheet = QStringLiteral("background: transparent; border: none;");
    rightPanel->setStyleSheet(panelSheet);
    bottomPanel->setStyleSheet(panelSheet);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_START, WT_DIALOG);
    // Open and Remove take the dimmed start-button look.
    style->setWidgetStyle(m_pOpen, DLG_START, WT_START_BUTTON_DIM);
    style->setWidgetStyle(m_pDelete, DLG_START, WT_START_BUTTON_DIM);
    for (CToolButton* button : {m_pNew, m_pBrowse, m_pBckManager, m_pBackupNow, m_pHelp})
        style->setWidgetStyle(button, DLG_START, WT_START_BUTTON);
    style->setWidgetStyle(listWidget, DLG_START, WT_LIST);
    // A transparent list lets the painted white area show; grey fills mark the selected and
    // hovered tiles.
    listWidget->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none; }      "
                       "QListWidget::item:selected { background: #888888; border: #AAAAAA; border-radius: 3px; "
                       "selection-color: #FFFFFF; }      "
                       "QListWidget::item:hover { background: #AAAAAA; border: #CCCCCC; border-radius: 3px; "
                       "selection-color: #FFFFFF; }"));

    resize(kWidth, kHeight);
    QWidget* host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(t("DataBase Manager"));
    // A minimum rather than a fixed size: the window may grow, and resizeEvent spreads the layout.
    host->setMinimumSize(kWidth, kHeight);
    host->resize(kWidth, kHeight);
    centreOverOwner(host);
}

void COpenFileDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    // The list fills from under the 32-pixel header to the top of the bottom strip: at 800 by 530
    // it is 650 wide and 403 high and ends at 435, which is h - 95.
    listWidget->setGeometry(0, 32, w - kRightStrip, h - 127);
    rightPanel->setGeometry(w - kRightStrip, 0, kRightStrip, h);
    bottomPanel->setGeometry(0, h - 100, w - kRightStrip, 100);
    // Open and Remove sit at the right end of the bottom panel, at 480 and 565 when the list area
    // is 650 wide.
    m_pOpen->setGeometry(w - kRightStrip - 170, 7, 80, 90);
    m_pDelete->setGeometry(w - kRightStrip - 85, 7, 80, 90);
}

void COpenFileDlg::paintEvent(QPaintEvent*)
{
    QFont font = this->font();
    const int w = width();
    const int h = height();
    QPainter painter(this);
    CAppStyle* style = settings->style;
    style->drawMainDlg(painter, this, DLG_EDITOR, true);
    style->setTitleStyle(painter, DLG_START);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::white);

    // The whole widget is painted white first; the list area stays white under its transparent
    // list.
    painter.fillRect(rect(), Qt::white);
    QLinearGradient header(0, 0, 0, 32);
    header.setColorAt(0, QColor(79, 81, 92));
    header.setColorAt(1, QColor(32, 33, 45));
    // The header band spans the list width; the bottom band's gradient runs the opposite way.
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w - kRightStrip - 1, 31)), header);
    QLinearGradient bottom(0, h - 100, 0, h);
    bottom.setColorAt(0, QColor(31, 32, 44));
    bottom.setColorAt(1, QColor(79, 81, 92));
    painter.fillRect(QRect(QPoint(0, h - 95), QPoint(w - kRightStrip - 1, h)), bottom);
    painter.fillRect(QRect(QPoint(w - kRightStrip, 0), QPoint(w - 1, h - 1)), QColor(70, 72, 83));
    // The background picture sits at the bottom right of the list area, just above the bottom
    // strip.
    if (!backgroundImage.isNull())
        painter.drawImage(w - kRightStrip - backgroundImage.width(), h - 95 - backgroundImage.height(),
                          backgroundImage);

    auto line = [&painter](QColor colour, int x1, int y1, int x2, int y2) {
        painter.setPen(colour);
        painter.drawLine(x1, y1, x2, y2);
    };
    const QColor dark(33, 34, 41);
    const QColor light(98, 101, 116);
    line(dark, w - kRightStrip, 0, w - kRightStrip, h);
    line(light, w - kRightStrip + 1, 0, w - kRightStrip + 1, h);
    line(QColor(126, 129, 142), 0, h - 95, w - kRightStrip - 1, h - 95);
    // Separator pairs in the right strip between the button groups, each a dark line with a light
    // one under it.
    for (int y : {228, 359}) {
        line(dark, w - 10, y, w - 140, y);
        line(light, w - 10, y + 1, w - 140, y + 1);
    }

    // With no collections only the frame is painted.
    if (summaries.isEmpty())
        return;
    QListWidgetItem* current = listWidget->currentItem();
    // A 64-pixel copy of the current tile's picture at the bottom left.
    if (current)
        painter.drawPixmap(15, h - 79, current->icon().pixmap(64, 64, QIcon::Normal, QIcon::Off));
    painter.setPen(Qt::white);
    const int row = listWidget->currentRow();
    // Details are drawn only when the current row has a summary; otherwise the path line below is
    // drawn empty.
    const bool known = current && row >= 0 && row < summaries.size();
    if (known) {
        font.setPixelSize(14);
        painter.setFont(font);
        const CDataFile::sDBFile& summary = summaries.at(row);
        // Three lines: the title cut to w - 420 pixels (380 in an 800-wide window), the item
        // count, and the date onSelectItem set.
        const QStringList lines = {cutToLength(summary.title, w - 420, font),
                                   t("Items") + QStringLiteral(": ") + QString::number(summary.itemCount),
                                   modificationText};
        painter.drawText(QRect(QPoint(95, h - 79), QPoint(w - 326, h - 6)), Qt::AlignLeft,
                         lines.join(QLatin1Char('\n')));
    }
    // The path line is left out entirely when the settings hide database paths.
    if (!settings->hideDatabasePath) {
        font.setPointSize(10);
        painter.setFont(font);
        const QString path = known ? summaries.at(row).filePath : QString();
        painter.drawText(QRect(QPoint(95, h - 24), QPoint(w - 316, h + 49)), Qt::AlignLeft,
                         cutToLength(path, w - 410, font));
    }
}

void COpenFileDlg::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter open the current collection; every key is accepted, so none passes on to
    // the host window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OnOpen();
    event->accept();
}

// Shortens a text with trailing dots to fit a pixel width in the given font, growing the kept
// prefix one character at a time while it and the dots fit.
QString COpenFileDlg::cutToLength(QString text, int maxWidth, QFont font)
{
    const QFontMetrics metrics(font);
    const QString dots = QStringLiteral("...");
    int n = 0;
    while (n < text.size() && metrics.horizontalAdvance(text.left(n) + dots) <= maxWidth)
        ++n;
    if (text.size() > n + 1)
        return text.left(n) + dots;
    return text;
}

void COpenFileDlg::loadDBPreviews()
{
    summaries.clear();
    // A reference: removing a path here changes the settings' own list, which this method does not
    // save.
    QStringList& known = settings->knownDatabases;
    const QString noImage = settings->resourceImagesFolder + QStringLiteral("noimage.png");
    // A path that no longer reads as a collection leaves the list; the next one takes its place.
    for (int i = 0; i < known.size();) {
        CDataFile::sDBFile summary;
        if (CDataFile::loadDBPreview(known.at(i), summary, noImage, nullptr)) {
            summaries.append(summary);
            ++i;
        } else {
            // i does not advance after a removal, so the next path is not skipped and summaries
            // stay aligned with the known list.
            known.removeAt(i);
        }
    }

    listWidget->clear();
    for (int k = 0; k < summaries.size(); ++k) {
        const CDataFile::sDBFile& summary = summaries.at(k);
        auto* item = new QListWidgetItem;
        // Captions are cut to the tile width here.
        labelTile(item, k, true);
        item->setIcon(tileIcon(summary.picture));
        QFont font = item->font();
        font.setPixelSize(13);
        item->setFont(font);
        // The row's position in summaries, which OnMoved compares to find where a dragged tile
        // landed.
        item->setData(Qt::UserRole, k);
        // Tiles accept drops, which is how dragging one onto another reorders them.
        item->setFlags(item->flags() | Qt::ItemIsDropEnabled);
        listWidget->addItem(item);
    }
    // The grid is sized after all tiles exist, since whether any caption needs a third line
    // depends on every title.
    fitGridToCaptions();
    if (listWidget->count() > 0) {
        listWidget->setCurrentRow(0);
        // Made selected as well as current, so the first tile is highlighted.
        listWidget->item(0)->setSelected(true);
        listWidget->setFocus(Qt::OtherFocusReason);
        onSelectItem();
    }
}

bool COpenFileDlg::hasCurrentSummary() const
{
    const int row = listWidget->currentRow();
    // The list and summaries can differ in length during a drop, so rows are checked against
    // summaries.
    return row >= 0 && row < summaries.size();
}

void COpenFileDlg::onSelectItem()
{
    // With no collections or no current row, the previous modification text stays.
    if (summaries.isEmpty() || listWidget->currentRow() < 0)
        return;
    const QFileInfo file(hasCurrentSummary() ? summaries.at(listWidget->currentRow()).filePath : QString());
    if (hasCurrentSummary() && file.exists()) {
        // With nothing open, the main window's collection points at the chosen one already, so
        // its pictures can be found before it is opened.
        if (dataFile->isDocEmpty()) {
            dataFile->fileName = file.fileName();
            // A data file without storage gets only the name.
            if (dataFile->storage)
                dataFile->storage->settings.imagesFolder =
                    CDataFile::imagesFolderOf(file.absoluteFilePath()) + QLatin1Char('/');
        }
        // The date is formatted with the data file's own date format.
        modificationText = file.lastModified().toString(dataFile->doc.format.dateFormat);
    } else {
        // Placeholder when the current row has no summary or its file is gone.
        modificationText = QStringLiteral("......");
    }
    update();
}

void COpenFileDlg::OnSelected()
{
    // Remembered on press so that OnMoved knows which tile was dragged.
    pressedRow = listWidget->currentRow();
}

void COpenFileDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void COpenFileDlg::OnOpen()
{
    if (!hasCurrentSummary())
        return;
    const CDataFile::sDBFile& summary = summaries.at(listWidget->currentRow());
    // A protected collection asks for its password before the choice is accepted.
    if (summary.passwordFlag != 0) {
        QString entered;
        // Any result other than 0 leaves the window open without a choice.
        if (CInfoDlgWin::showReqPasswordDlg(settings, entered, this) != 0)
            return;
        // The entered text is checked against the password kept in the summary.
        if (!dataFile->checkPassword(entered, summary.password)) {
            CInfoDlgWin::showInfoMessageBox(t("Error"), t("Wrong password!"), settings, this);
            return;
        }
    }
    chosenFile = summary.filePath;
    // 2, with chosenFile set, tells the caller which collection to open.
    resultCode = 2;
    closeHost();
}

void COpenFileDlg::OnThumbItemDoubleClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    listWidget->setCurrentItem(item);
    OnOpen();
}

void COpenFileDlg::OnNew()
{
    // 1 tells the caller to run the new-collection step; nothing is made here.
    resultCode = 1;
    closeHost();
}

void COpenFileDlg::OnDelete()
{
    if (!hasCurrentSummary())
        return;
    const QString question = t("Are You sure?") + QStringLiteral("\r\n") + t("Do You want to delete?");
    // Only an answer of 0 goes on.
    if (CInfoDlgWin::showAskMessageBox(t("Question"), question, settings, this, nullptr) != 0)
        return;
    // Removal goes through the settings, and the list is read again so that rows, summaries and
    // known paths line up.
    settings->removeDatabase(summaries.at(listWidget->currentRow()).filePath);
    loadDBPreviews();
}

void COpenFileDlg::OnBrowse()
{
    const QString folder = duCheckDir(
        CModalSeam::getExistingDirectory(this, t("Add DataBase"), QString(), QFileDialog::ShowDirsOnly));
    if (folder.isEmpty())
        return;
    // Collections found under the folder join the known list, which is saved before the tiles are
    // rebuilt.
    settings->findDatabases(folder);
    settings->saveSettings();
    loadDBPreviews();
}

void COpenFileDlg::OnBckManager()
{
}

void COpenFileDlg::manualBackupNow()
{
    if (!hasCurrentSummary())
        return;
    const QString folder = duCheckDir(
        CModalSeam::getExistingDirectory(this, t("Backup"), settings->backupFolder, QFileDialog::ShowDirsOnly));
    if (folder.isEmpty())
        return;
    // The collection of the current tile is backed up, whatever the data file holds.
    dataFile->manualBackup(summaries.at(listWidget->currentRow()).filePath, folder);
}

void COpenFileDlg::onHelp()
{
    QDesktopServices::openUrl(QUrl(settings->userGuideUrl));
}

void COpenFileDlg::rebuildRowsFromSummaries()
{
    // The row count is trimmed or padded to match summaries before any row is relabelled.
    while (listWidget->count() > summaries.size())
        delete listWidget->takeItem(listWidget->count() - 1);
    while (listWidget->count() < summaries.size()) {
        auto* item = new QListWidgetItem;
        QFont font = item->font();
        font.setPixelSize(13);
        item->setFont(font);
        item->setFlags(item->flags() | Qt::ItemIsDropEnabled);
        listWidget->addItem(item);
    }
    for (int j = 0; j < summaries.size(); ++j) {
        const CDataFile::sDBFile& summary = summaries.at(j);
        QListWidgetItem* item = listWidget->item(j);
        // Whole titles here, uncut, with pictures scaled into the 96-pixel tile keeping their
        // shape.
        labelTile(item, j, false);
        item->setIcon(
            QIcon(QPixmap::fromImage(summary.picture.scaled(kTileSide, kTileSide, Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation))));
        // Stored indices are renumbered to the rows' new order.
        item->setData(Qt::UserRole, j);
    }
}

// Gives the extra caption line that tells apart collections sharing a title, or an empty string
// when the title is unique.
QString COpenFileDlg::distinguishingName(int k) const
{
    const CDataFile::sDBFile& summary = summaries.at(k);
    const QFileInfo file(summary.filePath);
    bool titleShared = false;
    bool fileNameShared = false;
    for (int j = 0; j < summaries.size(); ++j) {
        if (j == k || summaries.at(j).title != summary.title)
            continue;
        titleShared = true;
        if (QFileInfo(summaries.at(j).filePath).fileName() == file.fileName())
            fileNameShared = true;
    }
    if (!titleShared)
        return QString();
    // e.g. two collections titled Stamps at /a/x.zr/x.zr and /b/y.zr/y.zr are told apart as x and
    // y.
    if (!fileNameShared) {
        QString name = file.fileName();
        if (name.endsWith(QStringLiteral(".zr")))
            name.chop(3);
        return name;
    }
    // D/N.zr/N.zr: the folder D is what differs.
    return QFileInfo(QFileInfo(file.absolutePath()).absolutePath()).fileName();
}

void COpenFileDlg::labelTile(QListWidgetItem* item, int k, bool cut)
{
    const CDataFile::sDBFile& summary = summaries.at(k);
    const QFont font = listWidget->font();
    // cut is false when rows are rebuilt after a drag, so those captions keep the whole title.
    QString caption = cut ? cutToLength(summary.title, kCaptionWidth, font) : summary.title;
    const QString other = distinguishingName(k);
    if (!other.isEmpty())
        caption += QLatin1Char('\n') + cutToLength(other, kCaptionWidth, font);
    // The item count is always the last line.
    caption += QLatin1Char('\n') + t("Items") + QStringLiteral(": ") + QString::number(summary.itemCount);
    item->setText(caption);
    // The whole title and where the collection lies, for tiles whose caption cannot say it all.
    item->setToolTip(settings->hideDatabasePath ? summary.title
                                                : summary.title + QLatin1Char('\n')
                                                      + QDir::toNativeSeparators(summary.filePath));
}

void COpenFileDlg::fitGridToCaptions()
{
    // Two lines by default, the title and the item count; one tile with a distinguishing name
    // raises every cell to three.
    int lines = 2;
    for (int k = 0; k < summaries.size(); ++k) {
        if (!distinguishingName(k).isEmpty())
            lines = 3;
    }
    QFont captionFont = listWidget->font();
    captionFont.setPixelSize(13);
    // A line and a little: the two-line cell leaves no slack, and a caption that does not fit is
    // cut at its last line, which would lose the item count.
    const int lineHeight = QFontMetrics(captionFont).height() + 4;
    // e.g. a caption font 16 pixels high gives a line of 20 and cells 154 high.
    listWidget->setGridSize(QSize(106, lines == 2 ? 134 : 134 + lineHeight));
}

void COpenFileDlg::OnMoved()
{
    // Taken before trimming, since a drop that added rows needs a rebuild even when nothing was
    // reordered.
    const bool countMatched = listWidget->count() == summaries.size();
    while (listWidget->count() > summaries.size())
        delete listWidget->takeItem(listWidget->count() - 1);

    const bool dragged = pressedRow >= 0 && pressedRow < listWidget->count();
    if (dragged) {
        // The landing place is the other row carrying the same stored index as the pressed row;
        // the summary moves from the pressed row to there.
        const QVariant stored = listWidget->item(pressedRow)->data(Qt::UserRole);
        for (int i = 0; i < listWidget->count(); ++i) {
            if (i == pressedRow || listWidget->item(i)->data(Qt::UserRole) != stored)
                continue;
            summaries.move(pressedRow, i);
            QStringList& known = settings->knownDatabases;
            // The known path moves with it only when both indices lie inside the known list.
            if (pressedRow < known.size() && i < known.size())
                known.move(pressedRow, i);
            break;
        }
    }
    // After a reorder, and equally after a drop that left no pair or added a row, every tile
    // must show the collection that Open opens at its place.
    if (dragged || !countMatched)
        rebuildRowsFromSummaries();
    // The view is reset and the pressed row forgotten, so the next drag starts afresh.
    listWidget->reset();
    pressedRow = -1;
    update();
}

// Each enter slot shows the button's highlighted picture, the same file name with h before .png.
void COpenFileDlg::slot_m_pNew_enter()
{
    setPicture(m_pNew, "od-newh.png");
}

void COpenFileDlg::slot_m_pOpen_enter()
{
    setPicture(m_pOpen, "od-openh.png");
}

void COpenFileDlg::slot_m_pBrowse_enter()
{
    setPicture(m_pBrowse, "od-addh.png");
}

void COpenFileDlg::slot_m_pDelete_enter()
{
    setPicture(m_pDelete, "od-removeh.png");
}

void COpenFileDlg::slot_m_pBckManager_enter()
{
    setPicture(m_pBckManager, "od-backuph.png");
}

void COpenFileDlg::slot_m_pHelp_enter()
{
    setPicture(m_pHelp, "od-helph.png");
}

// Each leave slot puts back the normal picture.
void COpenFileDlg::slot_m_pNew_leave()
{
    setPicture(m_pNew, "od-new.png");
}

void COpenFileDlg::slot_m_pOpen_leave()
{
    setPicture(m_pOpen, "od-open.png");
}

void COpenFileDlg::slot_m_pBrowse_leave()
{
    setPicture(m_pBrowse, "od-add.png");
}

void COpenFileDlg::slot_m_pDelete_leave()
{
    setPicture(m_pDelete, "od-remove.png");
}

void COpenFileDlg::slot_m_pBckManager_leave()
{
    setPicture(m_pBckManager, "od-backup.png");
}

void COpenFileDlg::slot_m_pHelp_leave()
{
    setPicture(m_pHelp, "od-help.png");
}

COpenFileDlgWin::COpenFileDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    // The child titles, sizes and centres this host in its initStyle.
    openFileDlg = new COpenFileDlg(file, settings, this);
}

void COpenFileDlgWin::resizeEvent(QResizeEvent* event)
{
    // The child always fills the host, so its own resizeEvent lays out at the host's size.
    openFileDlg->resize(event->size());
    CHostDialog::resizeEvent(event);
}
