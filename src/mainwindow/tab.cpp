/*
 * Builds the main window's ribbon: a tab widget with four pages, each a label whose horizontal
 * layout holds ribbon panels filled with buttons, plus two quick buttons laid over the left end of
 * the tab bar. Every page shows one background pixmap, which rPaint draws again on each resize and
 * sets on all pages, then emits signalRepaint so that each panel made through addPanel reapplies
 * its title style. Settings, translator and style may each be null, and the helpers then fall back
 * to untranslated text, a bare image name or unthemed colours.
 */
#include "tab.h"

#include "appsettings.h"
#include "appstyle.h"
#include "combobutton.h"
#include "datafile.h"
#include "drawbutton.h"
#include "fastsearch.h"
#include "ribbonpanel.h"
#include "translate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>

CTab::CTab(CDataFile* collection, QWidget* parent) : QWidget(parent), file(collection)
{
    // A null collection leaves settings, translator and style all null, and each later use checks
    // for that.
    settings = collection ? collection->settings : nullptr;
    translator = settings ? settings->translator : nullptr;
    style = settings ? settings->style : nullptr;

    tabWidget = new QTabWidget(this);
    // The quick buttons sit over the tab bar's left end: the tabs start after them.
    tabWidget->setStyleSheet(
        QStringLiteral("QTabWidget {border-radius: 3px; border: none;} QTabWidget::tab-bar { left: 54px; }"));
    // The order of these names fixes the page indices used below: 0 Main, 1 File, 2 Tools, 3 Help.
    for (const QString& name : {QStringLiteral("Main"), QStringLiteral("File"), QStringLiteral("Tools"),
                                QStringLiteral("Help")}) {
        // A label, so that the page can show the background pixmap rPaint sets; the panels in its
        // layout lie over that picture.
        auto* page = new QLabel;
        page->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* layout = new QHBoxLayout(page);
        layout->setSpacing(5);
        layout->setContentsMargins(6, 3, 3, 3);
        tabWidget->addTab(page, t(name));
        pages.append(page);
    }
    tabWidget->setCurrentIndex(0);

    // Each builder is handed its page by position, so this order has to match the order of the
    // names above.
    buildMainPage(pages.at(0));
    buildFilePage(pages.at(1));
    buildToolsPage(pages.at(2));
    buildHelpPage(pages.at(3));
    // The stretch comes after all panels, so they gather at the left and spare width goes to the
    // right end; the cast holds because every page was given a QHBoxLayout above.
    for (QLabel* page : qAsConst(pages))
        static_cast<QHBoxLayout*>(page->layout())->addStretch();

    // Made after the tab widget, and raised in quickButton, so they lie above its tab bar, inside
    // the 54 pixels the style sheet keeps free: save covers x 1 to 28, open x 24 to 51.
    openButton = quickButton(QStringLiteral("open-s"), QPoint(24, 2));
    saveButton = quickButton(QStringLiteral("save-s"), QPoint(1, 1));

    // Connected only once every builder has run, when panels holds the panels of all four pages.
    for (CRibbonPanel* panel : qAsConst(panels))
        connect(this, &CTab::signalRepaint, panel, &CRibbonPanel::slotInitStyle);
}

QString CTab::t(const QString& text) const
{
    // Without a translator the text comes back unchanged.
    return translator ? translator->t(text) : text;
}

QIcon CTab::picture(const QString& name) const
{
    // The name is appended to the images folder as it is, so it carries its own subfolder and
    // extension; with no settings the bare name is the whole path.
    return QIcon((settings ? settings->resourceImagesFolder : QString()) + name);
}

// Panels go into the page's layout in call order, so the order of addPanel calls is their order
// from left to right. The title is translated here, so callers pass untranslated text.
CRibbonPanel* CTab::addPanel(QLabel* page, const QString& title)
{
    auto* panel = new CRibbonPanel(style, page);
    panel->setTitle(t(title));
    page->layout()->addWidget(panel);
    panels.append(panel);
    return panel;
}

// The picture comes from the style sheet's border-image, not an icon: %1 is the images folder and
// %2 the name, so open-s shows menuicons/open-s.png, and menuicons/open-s-h.png on hover or press.
// The button has fixed geometry on the CTab itself, outside any layout.
QToolButton* CTab::quickButton(const QString& name, const QPoint& at)
{
    const QString images = settings ? settings->resourceImagesFolder : QString();
    auto* button = new QToolButton(this);
    button->setGeometry(at.x(), at.y(), 28, 28);
    button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-image: url(%1menuicons/%2.png); }"
                                         " QToolButton:hover, QToolButton:pressed { border-image: url(%1menuicons/%2-h.png); }")
                              .arg(images, name));
    button->raise();
    return button;
}

// Eight panels from left to right: List, Cards, Details, Edit, Statistic, Data, Sorting and
// Search.
void CTab::buildMainPage(QLabel* page)
{
    CRibbonPanel* list = addPanel(page, QStringLiteral("List"));
    list->addLargeButton(t(QStringLiteral("List")), picture(QStringLiteral("menuicons/list.png")), true);
    // With no style the button gets an empty icon.
    list->addSmallButton(t(QStringLiteral("Height")), style ? style->resizeButton : QIcon());

    CRibbonPanel* cards = addPanel(page, QStringLiteral("Cards"));
    cards->addSplitButton(t(QStringLiteral("Cards")), picture(QStringLiteral("menuicons/thumbnail.png")), true);
    cards->addSmallButton(t(QStringLiteral("Manager")), picture(QStringLiteral("menuicons/manager.png")));
    cards->addSmallButton(t(QStringLiteral("Scale")), picture(QStringLiteral("menuicons/scale.png")));

    CRibbonPanel* details = addPanel(page, QStringLiteral("Details"));
    details->addSplitButton(t(QStringLiteral("Details")), picture(QStringLiteral("menuicons/details.png")), true);
    details->addSmallButton(t(QStringLiteral("Manager")), picture(QStringLiteral("menuicons/manager.png")));
    details->addSmallButton(t(QStringLiteral("Style")), picture(QStringLiteral("menuicons/manager.png")));
    details->addSmallButton(t(QStringLiteral("Print")), picture(QStringLiteral("bprinter.png")));

    CRibbonPanel* edit = addPanel(page, QStringLiteral("Edit"));
    edit->addLargeButton(t(QStringLiteral("Edit")), picture(QStringLiteral("menuicons/details.png")), true);

    CRibbonPanel* stat = addPanel(page, QStringLiteral("Statistic"));
    stat->addSplitButton(t(QStringLiteral("Stat")), picture(QStringLiteral("menuicons/statistics.png")), true);
    stat->addSmallButton(t(QStringLiteral("Manager")), picture(QStringLiteral("menuicons/manager.png")));
    stat->addSmallButton(t(QStringLiteral("Refresh")), picture(QStringLiteral("menuicons/refresh.png")));

    CRibbonPanel* data = addPanel(page, QStringLiteral("Data"));
    // The filter button and its switch share one fixed 100 x 22 widget placed by geometry, not by
    // a layout: the button covers x 0 to 69, a one-pixel gap follows, then the switch covers x 71
    // to 99, ending at the group's width.
    auto* filterGroup = new QWidget(data);
    filterGroup->setFixedSize(100, 22);
    auto* filter = new CDrawButton(filterGroup);
    filter->setText(t(QStringLiteral("Filter")));
    filter->setIcon(picture(QStringLiteral("filter.png")));
    filter->setIconSize(QSize(16, 16));
    filter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filter->setAutoRaise(true);
    filter->setGeometry(0, 0, 70, 22);
    auto* filterSwitch = new CDrawButton(filterGroup);
    filterSwitch->setIconSize(QSize(8, 8));
    filterSwitch->setAutoRaise(true);
    filterSwitch->setToolTip(t(QStringLiteral("On/Off Filter & Search")));
    filterSwitch->setGeometry(71, 0, 29, 22);
    data->addSmallWidget(filterGroup);
    data->addSmallButton(t(QStringLiteral("TAGs")));

    CRibbonPanel* sorting = addPanel(page, QStringLiteral("Sorting"));
    sortCombo = new QComboBox(sorting);
    subSortCombo = new QComboBox(sorting);
    // Both combo boxes get the same fixed size and style and are stacked in the panel's small
    // area, sort above sub-sort.
    for (QComboBox* combo : {sortCombo, subSortCombo}) {
        combo->setFixedSize(150, 24);
        if (style)
            style->setWidgetStyle(combo, DLG_MAIN, WT_COMBO);
        sorting->addSmallWidget(combo);
    }

    CRibbonPanel* search = addPanel(page, QStringLiteral("Search"));
    // When it is shown, the widget's resizeEvent fits its line edit to its width of 120 at a
    // height of 24.
    auto* quickSearch = new CFastSearch(file, search);
    quickSearch->setFixedSize(120, 50);
    quickSearch->show();
    search->addLargeWidget(quickSearch);
    search->addSmallButton(t(QStringLiteral("Settings")), picture(QStringLiteral("menuicons/manager.png")));
}

// The File page: DataBase, Privacy and Data; the split buttons here use the default, not
// checkable.
void CTab::buildFilePage(QLabel* page)
{
    CRibbonPanel* base = addPanel(page, QStringLiteral("DataBase"));
    base->addLargeButton(t(QStringLiteral("Open")), picture(QStringLiteral("menuicons/open.png")));
    base->addLargeButton(t(QStringLiteral("New")), picture(QStringLiteral("menuicons/new.png")));
    base->addLargeButton(t(QStringLiteral("Save")), picture(QStringLiteral("menuicons/save.png")));
    base->addSmallButton(t(QStringLiteral("Save As")), picture(QStringLiteral("menuicons/save.png")));
    base->addSmallButton(t(QStringLiteral("Save Template")), picture(QStringLiteral("menuicons/save.png")));

    CRibbonPanel* privacy = addPanel(page, QStringLiteral("Privacy"));
    privacy->addLargeButton(t(QStringLiteral("Password")), picture(QStringLiteral("menuicons/passw.png")));

    CRibbonPanel* data = addPanel(page, QStringLiteral("Data"));
    data->addSplitButton(t(QStringLiteral("Import")), picture(QStringLiteral("menuicons/import.png")));
    data->addSplitButton(t(QStringLiteral("Export")), picture(QStringLiteral("menuicons/export.png")));
}

// The Tools page: six panels, Report, Data, Fields, Appearance, DataBase and Add-ons.
void CTab::buildToolsPage(QLabel* page)
{
    CRibbonPanel* report = addPanel(page, QStringLiteral("Report"));
    report->addLargeButton(t(QStringLiteral("Report")), picture(QStringLiteral("menuicons/report.png")));

    CRibbonPanel* data = addPanel(page, QStringLiteral("Data"));
    data->addLargeButton(t(QStringLiteral("Default Values")), picture(QStringLiteral("menuicons/def-value.png")));
    data->addLargeButton(t(QStringLiteral("Edit Template")), picture(QStringLiteral("menuicons/templ-edit.png")));
    data->addSmallButton(t(QStringLiteral("DB Settings")), picture(QStringLiteral("menuicons/dbsettings.png")));
    data->addSmallButton(t(QStringLiteral("Currency, Date")), picture(QStringLiteral("menuicons/currency.png")));
    data->addSmallButton(t(QStringLiteral("Refresh DB")), picture(QStringLiteral("menuicons/refresh.png")));

    CRibbonPanel* fields = addPanel(page, QStringLiteral("Fields"));
    fields->addLargeButton(t(QStringLiteral("Calculate")), picture(QStringLiteral("menuicons/def-value.png")));

    CRibbonPanel* look = addPanel(page, QStringLiteral("Appearance"));
    look->addSplitButton(t(QStringLiteral("Layout")), picture(QStringLiteral("menuicons/layout.png")));
    look->addSplitButton(t(QStringLiteral("Style")), picture(QStringLiteral("menuicons/style.png")));

    CRibbonPanel* base = addPanel(page, QStringLiteral("DataBase"));
    base->addLargeButton(t(QStringLiteral("Preferences")), picture(QStringLiteral("menuicons/settings.png")));
    base->addLargeButton(t(QStringLiteral("Files in database")), picture(QStringLiteral("menuicons/files.png")));

    CRibbonPanel* addOns = addPanel(page, QStringLiteral("Add-ons"));
    addOns->addSmallButton(t(QStringLiteral("Update Scripts")), picture(QStringLiteral("menuicons/refresh.png")));
    addOns->addSmallButton(t(QStringLiteral("Check for updates")), picture(QStringLiteral("menuicons/refresh.png")));
}

// The Help page: Information and Support, all large buttons.
void CTab::buildHelpPage(QLabel* page)
{
    CRibbonPanel* information = addPanel(page, QStringLiteral("Information"));
    information->addLargeButton(t(QStringLiteral("User Guide")), picture(QStringLiteral("menuicons/uguide.png")));
    information->addLargeButton(t(QStringLiteral("About")), picture(QStringLiteral("menuicons/about.png")));

    CRibbonPanel* support = addPanel(page, QStringLiteral("Support"));
    support->addLargeButton(t(QStringLiteral("Contact Us")), picture(QStringLiteral("menuicons/contact.png")));
    support->addLargeButton(t(QStringLiteral("Feature Request")), picture(QStringLiteral("menuicons/request.png")));
    support->addLargeButton(t(QStringLiteral("Bug Report")), picture(QStringLiteral("menuicons/bug-report.png")));
}

QPixmap CTab::drawBackground() const
{
    // The pixmap takes the tab widget's size, so it is drawn only after rPaint has resized that
    // widget.
    const QSize size = tabWidget->size();
    QPixmap background(size);
    // The mid grey fill stays visible only outside the rounded face, at its corners and its top
    // and bottom margins.
    background.fill(QColor(128, 128, 128));
    QPainter painter(&background);
    painter.setRenderHint(QPainter::Antialiasing);
    auto themed = [this](const QColor& colour) { return style ? style->updateColor(colour) : colour; };
    // The gradient runs from y 10 to 10 pixels above the bottom, while the face spans y 16 to 16
    // pixels above the bottom: with a height of 120 the gradient spans 10 to 110 and the face 16
    // to 104, so the first stop's colour is never painted.
    QLinearGradient gradient(0, 10, 0, size.height() - 10);
    gradient.setColorAt(0, themed(QColor(173, 173, 173)));
    gradient.setColorAt(0.219, themed(QColor(157, 157, 157)));
    gradient.setColorAt(0.22, themed(QColor(149, 149, 149)));
    gradient.setColorAt(1, themed(QColor(167, 167, 167)));
    // The outline uses the fill's own gradient, so it blends into the face; a cosmetic width of 0
    // keeps it one device pixel thick.
    QPen outline(QBrush(gradient), 0);
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(gradient);
    // With a 600 x 120 tab widget the face runs from (2, 16) to (596, 104): 2 pixels in from the
    // left, 4 from the right.
    painter.drawRoundedRect(QRectF(2, 16, size.width() - 6, size.height() - 32), 5, 5);
    return background;
}

void CTab::rPaint()
{
    // The tab widget is two pixels wider and taller than the CTab, so its last two columns and
    // rows are clipped by the parent.
    tabWidget->resize(width() + 2, height() + 2);
    // Drawn once per call, and the same pixmap goes to every page, so all four tabs show one face.
    const QPixmap background = drawBackground();
    for (QLabel* page : qAsConst(pages))
        page->setPixmap(background);
    // Emitted after the pages have their pixmap, so each panel's title style is reapplied on every
    // resize.
    emit signalRepaint();
}

void CTab::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then the tab widget and the pixmaps follow the new size.
    QWidget::resizeEvent(event);
    rPaint();
}

// Nothing is drawn on the CTab itself; what shows comes from the tab widget and the pages' pixmap.
void CTab::paintEvent(QPaintEvent*)
{
}
