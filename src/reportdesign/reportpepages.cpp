#include "reportpepages.h"

#include "appsettings.h"
#include "appstyle.h"
#include "iconlist.h"
#include "translate.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimerEvent>

namespace {

QWidget* thirdAncestor(QWidget* widget)
{
    for (int level = 0; level < 3 && widget; ++level)
        widget = widget->parentWidget();
    return widget;
}

} // namespace

CReportPEPages::CReportPEPages(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent), dataFile(file), settings(settings), translator(settings->translator)
{
    pagesList = new CIconList(file, settings, this);
    pagesList->resize(100, 300);
    blocksList = new CIconList(file, settings, this);
    blocksList->resize(100, 300);

    const QString gear(QChar(0x2699));
    addBlockButton = makeButton(QStringLiteral("+"), "Add Block");
    deleteBlockButton = makeButton(QStringLiteral("x"), "Delete Block");
    blockPropertiesButton = makeButton(gear, "Block Properties");
    addPagesButton = makeButton(QStringLiteral("+"), "Add Pages");
    deletePagesButton = makeButton(QStringLiteral("x"), "Delete Pages");
    pagesPropertiesButton = makeButton(gear, "Pages Properties");

    dragHost = thirdAncestor(this);
    addPagesButton->hide();
    deletePagesButton->hide();
    pagesPropertiesButton->hide();
}

CReportPEPages::~CReportPEPages()
{
    if (timerId)
        killTimer(timerId);
}

QPushButton* CReportPEPages::makeButton(const QString& text, const char* toolTip)
{
    auto* button = new QPushButton(text, this);
    button->resize(20, 20);
    button->setToolTip(translator->t(QString::fromLatin1(toolTip)));
    return button;
}

void CReportPEPages::showEvent(QShowEvent* event)
{
    // Styled only when first seen: a designer that merely holds a document for printing builds
    // this panel too, and parsing the sheet for every button would dominate its cost.
    if (!styled) {
        styled = true;
        for (QPushButton* button : {addBlockButton, deleteBlockButton, blockPropertiesButton, addPagesButton,
                                    deletePagesButton, pagesPropertiesButton})
            settings->style->setWidgetStyle(button, DLG_EDITOR, WT_BUTTON);
    }
    // The pointer is polled only while someone can click: a designer kept as a document holder
    // for card previews would otherwise wake up every 30 ms for as long as it lives.
    if (!timerId)
        timerId = startTimer(30);
    QWidget::showEvent(event);
}

void CReportPEPages::hideEvent(QHideEvent* event)
{
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
    QWidget::hideEvent(event);
}

void CReportPEPages::updateLists()
{
}

void CReportPEPages::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId)
        return;
    pagesList->processItems(dragHost);
    blocksList->processItems(dragHost);
}

void CReportPEPages::resizeEvent(QResizeEvent*)
{
    // A quarter of the height for the pages, the rest for the blocks; each list keeps 35 pixels
    // below it for its buttons.
    const int w = width();
    const int q = height() / 4;
    const int t = 3 * height() / 4;
    pagesList->setGeometry(0, 0, w, q - 35);
    addPagesButton->move(0, q - 30);
    deletePagesButton->move(25, q - 30);
    pagesPropertiesButton->move(50, q - 30);
    blocksList->setGeometry(0, q, w, t - 35);
    addBlockButton->move(0, q + t - 30);
    deleteBlockButton->move(25, q + t - 30);
    blockPropertiesButton->move(50, q + t - 30);
}

void CReportPEPages::paintEvent(QPaintEvent*)
{
    // Lets a style sheet set on the panel paint its background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
