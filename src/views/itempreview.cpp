/*
 * Hosts three panes in one widget, of which OnDetails, OnStat and OnFastEdit show exactly one: the
 * item card in a web view over a backing widget, the statistics in a scroll area, or the fast-edit
 * panel. The shown item is kept as a number and looked up again on each use. showItem regenerates
 * the card's HTML and reloads the page only when that HTML or its base URL differs from what was
 * last loaded. Clicked card links are handed to OnLink, which opens web and mail links and the
 * collection's own files at once and asks first for any other link. The layout and diagram-set
 * menus are rebuilt from the collection's layouts and the statistics' sets.
 */
#include "itempreview.h"

#include "appsettings.h"
#include "fastedit.h"
#include "infodlg.h"
#include "menutext.h"
#include "modalseam.h"
#include "previewview.h"
#include "stats.h"
#include "statsdlg.h"
#include "storage.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QWebPage>
#include <QWebSettings>

namespace {

const QString whiteArea = QStringLiteral("QScrollArea {background: white;}");

} // namespace

CItemPreview::CItemPreview(CDataFile* collection, QWidget* parent)
    : QWidget(parent)
    , collection(collection)
    , translator(collection && collection->settings ? collection->settings->translator : nullptr)
{
    const double s = scale();

    settingsMenu = new QMenu(t(QStringLiteral("Settings")));
    // The layout menu lives with the top-level window when there is one; otherwise this object
    // owns it and the destructor deletes it.
    QWidget* top = window() != this ? window() : nullptr;
    layoutMenu = new QMenu(t(QStringLiteral("Layout")), top);
    ownsLayoutMenu = !top;
    layoutGroup = new QActionGroup(this);
    layoutGroup->setExclusive(true);

    cardBacking = new QWidget(this);
    cardView = new CPreviewView(collection, this);
    connect(cardView, &QWebView::linkClicked, this, &CItemPreview::OnLink);

    // Has no parent, like settingsMenu, so the destructor deletes both.
    diagramSetMenu = new QMenu;

    statsArea = new QScrollArea(this);
    statsView = new CStats(collection, statsArea);
    statsView->resize(100, int(280 * s));
    statsArea->setWidget(statsView);
    statsArea->setStyleSheet(whiteArea);

    fastEditArea = new QScrollArea(this);
    // Has no parent until setWidget below places it in the scroll area.
    fastEditLabel = new CFastEdit;
    fastEditArea->setWidget(fastEditLabel);
    fastEditArea->setStyleSheet(whiteArea);
    fastEditArea->hide();
    fastEditLabel->setMinimumWidth(int(800 * s));

    cardView->show();
    cardBacking->show();
    statsView->hide();
    statsArea->hide();
    fastEditArea->hide();

    leftStrip = new QWidget(this);
    topStrip = new QWidget(this);
}

CItemPreview::~CItemPreview()
{
    delete settingsMenu;
    delete diagramSetMenu;
    if (ownsLayoutMenu)
        delete layoutMenu;
}

QString CItemPreview::t(const QString& text) const
{
    return translator ? translator->t(text) : text;
}

double CItemPreview::scale() const
{
    return collection && collection->settings ? collection->settings->sizeFactor : 1.0;
}

CDataFile::slinedata* CItemPreview::currentItem() const
{
    if (!collection || currentItemNumber < 0)
        return nullptr;
    // A number no longer in the collection gives -1, so a deleted item reads as no item.
    const int position = collection->getIndex(currentItemNumber);
    return position >= 0 ? collection->doc.items[position] : nullptr;
}

void CItemPreview::setCurrentItem(CDataFile* collection, CDataFile::slinedata* item)
{
    this->collection = collection;
    currentItemNumber = item ? item->number : -1;
    if (!item) {
        cardShown = false;
        shownHtml.clear();
        // Clearing the page leaves a blank card; cardShown false makes the next showItem take the
        // full path.
        cardView->setPage(nullptr);
        return;
    }
    showCard(item);
}

void CItemPreview::showItem(CDataFile* collection, CDataFile::slinedata* item)
{
    // A new item, another collection, or a card not yet drawn always goes through setCurrentItem.
    if (!item || !cardShown || this->collection != collection || currentItemNumber != item->number) {
        setCurrentItem(collection, item);
        return;
    }
    QString html;
    genItemHTML(html, collection, item);
    // The base URL is compared too, so a changed base reloads the card even when the HTML is the
    // same.
    if (html != shownHtml || cardBaseUrl != shownBaseUrl)
        showCard(item, html);
}

void CItemPreview::showCard(CDataFile::slinedata* item)
{
    QString html;
    if (item)
        genItemHTML(html, collection, item);
    showCard(item, html);
}

void CItemPreview::showCard(CDataFile::slinedata* item, const QString& html)
{
    cardShown = item != nullptr;
    shownHtml.clear();
    if (!item) {
        cardView->setPage(nullptr);
        return;
    }
    shownHtml = html;
    shownBaseUrl = cardBaseUrl;
    cardView->prepareSafePage();
    cardView->setHtml(html, cardBaseUrl);
    // Delegating every link keeps the web view from navigating itself and sends each click to
    // OnLink.
    cardView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings::clearMemoryCaches();
}

void CItemPreview::updateDetails()
{
    setCurrentItem(collection, currentItem());
}

void CItemPreview::setHTMLPreview()
{
    showCard(currentItem());
}

void CItemPreview::setDefaulText()
{
    // Reset so shownItemNumber gives -1 and the next showItem redraws the card.
    cardShown = false;
    shownHtml.clear();
    cardView->prepareSafePage();
    cardView->setHtml(QStringLiteral("<html><body><h3>") + t(QStringLiteral("Welcome to Varnel Dumarovistelle!"))
                             + QStringLiteral("</h3></body></html>"),
                         QUrl());
}

void CItemPreview::loadMenuTemplates()
{
    // The actions belong to layoutGroup, not to the menu, so they are deleted here, not by
    // clear().
    qDeleteAll(layoutActions);
    layoutActions.clear();
    layoutMenu->clear();
    if (!collection)
        return;
    for (int i = 0; i < collection->layouts.size(); ++i) {
        const QString& name = collection->layouts[i].name;
        // Only the first layout's name goes through the translator.
        QAction* action = new QAction(menuText(i == 0 ? t(name) : name), layoutGroup);
        action->setCheckable(true);
        layoutMenu->addAction(action);
        layoutActions.append(action);
        connect(action, &QAction::triggered, this, [this] { OnTemplateChange(); });
    }
    // A stored layout number out of range falls back to the first layout.
    if (collection->doc.currentLayout < 0 || collection->doc.currentLayout >= layoutActions.size())
        collection->doc.currentLayout = 0;
    if (!layoutActions.isEmpty()) {
        QAction* current = layoutActions[collection->doc.currentLayout];
        current->setChecked(true);
        // Triggering the current action runs OnTemplateChange with no layout argument.
        current->activate(QAction::Trigger);
    }
}

void CItemPreview::OnDetails()
{
    cardView->show();
    cardBacking->show();
    statsView->hide();
    statsArea->hide();
    fastEditArea->hide();
}

void CItemPreview::OnStat()
{
    cardView->hide();
    cardBacking->hide();
    fastEditArea->hide();
    statsView->show();
    statsArea->show();
    statsView->updateStat();
    statsView->viewport()->update();
}

void CItemPreview::OnFastEdit(QWidget* widget)
{
    fastEditWidget = widget;
    cardView->hide();
    cardBacking->hide();
    statsView->hide();
    statsArea->hide();
    fastEditArea->show();
    if (widget) {
        // The widget becomes a child of the label, but the label shows a rendered picture of it
        // made in updateSize.
        widget->setParent(fastEditLabel);
        widget->show();
        // Run twice: the label width depends on whether the vertical scroll bar is visible, which
        // the first pass's resize can change.
        updateSize();
        updateSize();
    }
}

bool CItemPreview::isFastEditActive() const
{
    return fastEditArea->isVisible();
}

void CItemPreview::updateSize()
{
    const int w = width();
    const int h = height();
    const double s = scale();

    // At scale 1, a 300-pixel pane leaves room (280 > 260), so the statistics take height 296 with
    // no scroll bar; a 250-pixel pane gives them 274 with the bar always on.
    if (h - 20 > 260 * s) {
        statsView->resize(statsView->width(), h - 4);
        statsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        statsView->resize(statsView->width(), int(260 * s + 14));
        statsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    // These three share the area below topOffset, shortened by heightReduction and four pixels.
    for (QWidget* widget : {static_cast<QWidget*>(cardView), cardBacking, static_cast<QWidget*>(statsArea)}) {
        widget->move(0, topOffset);
        widget->resize(w, h - 4 - heightReduction);
    }
    fastEditArea->resize(w, h);

    fastEditLabel->setMinimumWidth(int(800 * s));
    const QScrollBar* bar = fastEditArea->verticalScrollBar();
    const int b = bar && bar->isVisible() ? bar->width() : 0;
    fastEditLabel->resize(w - b, int(570 * s));

    if (fastEditArea->isVisible() && fastEditWidget) {
        fastEditWidget->resize(fastEditLabel->size());
        // The fast-edit widget is drawn into a transparent pixmap that the label shows in its
        // place.
        QPixmap picture(fastEditLabel->size());
        picture.fill(Qt::transparent);
        fastEditWidget->render(&picture, QPoint(0, 0), QRegion(),
                               QWidget::DrawWindowBackground | QWidget::DrawChildren);
        fastEditLabel->setPixmap(picture);
    }
}

void CItemPreview::resizeEvent(QResizeEvent*)
{
    updateSize();
    // Five-pixel strips along the left and top edges.
    leftStrip->resize(5, height());
    topStrip->resize(width(), 5);
}

void CItemPreview::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Drawing PE_Widget lets a style sheet paint this QWidget subclass's background.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CItemPreview::slotStatsRefresh()
{
    statsView->clearCache(true);
    statsView->updateStat();
    statsView->viewport()->update();
}

void CItemPreview::slotStatSettings()
{
    popupStatSettings(QCursor::pos());
}

void CItemPreview::popupStatSettings(const QPoint& at)
{
    qDeleteAll(diagramSetActions);
    diagramSetActions.clear();
    // The group is deleted and made again each time, with the menu as its parent.
    delete diagramSetGroup;
    diagramSetMenu->clear();
    diagramSetGroup = new QActionGroup(diagramSetMenu);
    diagramSetGroup->setExclusive(true);
    for (int i = 0; i < statsView->sets.size(); ++i) {
        QAction* action = new QAction(menuText(t(statsView->sets[i].name)), diagramSetGroup);
        action->setCheckable(true);
        // The set the statistics show now is the one checked.
        action->setChecked(i == statsView->currentSet);
        diagramSetMenu->addAction(action);
        diagramSetActions.append(action);
        connect(action, &QAction::triggered, this, &CItemPreview::OnCatChange);
    }
    diagramSetMenu->popup(at);
}

void CItemPreview::OnCatChange()
{
    // The first checked action's index becomes the current set; it is saved, recomputed and the
    // collection marked modified.
    for (int i = 0; i < diagramSetActions.size(); ++i) {
        if (!diagramSetActions[i]->isChecked())
            continue;
        statsView->currentSet = i;
        statsView->saveItemsDiagram();
        statsView->clearCache(true);
        statsView->updateStat();
        if (collection)
            collection->local.modified.set();
        statsView->viewport()->update();
        return;
    }
}

void CItemPreview::slotStatsDialog()
{
    if (!collection || !collection->settings)
        return;
    // The manager previews every change in this pane and reloads it from the collection on its way out.
    QPointer<CStatsDlgWin> manager = new CStatsDlgWin(collection, collection->settings, statsView, window());
    CModalSeam::exec(manager);
    delete manager;
}

void CItemPreview::OnPrint()
{
}

bool CItemPreview::isSafeLink(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return true;
    // Any other scheme is asked about, as is a file link when the collection has no folder or a
    // file name of three characters or fewer.
    if (scheme != QLatin1String("file") || !collection || collection->docFolder.isEmpty()
        || collection->fileName.size() <= 3)
        return false;
    // Only the collection's own pictures and attached files open unasked; canonical paths keep
    // ".." and symbolic links from leading elsewhere.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The collection's files folder is named after the collection file with its last three
    // characters dropped.
    const QString images = QFileInfo(collection->docFolder + QLatin1Char('/') + collection->fileName.chopped(3))
                               .canonicalFilePath();
    // The trailing '/' keeps a sibling folder whose name merely begins with the same text from
    // matching; a path that does not exist has an empty canonical form and is refused.
    return !file.isEmpty() && !images.isEmpty() && file.startsWith(images + QLatin1Char('/'));
}

void CItemPreview::OnLink(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return;
    if (!isSafeLink(url)) {
        if (!collection || !collection->settings)
            return;
        // The address is HTML-escaped because the question is shown as rich text.
        const QString text = t(QStringLiteral("Open this link?")) + QStringLiteral("<br>")
                             + url.toDisplayString().toHtmlEscaped();
        // Any answer but 0 leaves the link unopened.
        if (CInfoDlgWin::showAskMessageBox(t(QStringLiteral("Question")), text, collection->settings, this) != 0)
            return;
    }
    QDesktopServices::openUrl(url);
}
