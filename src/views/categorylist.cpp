#include "categorylist.h"

#include "appsettings.h"
#include "translate.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QTreeView>

CCategoryList::CCategoryList(CAppSettings* settings_, QWidget* parent)
    : QWidget(parent)
    , settings(settings_)
    , translator(settings_->translator)
{
    tree = new QTreeView(this);
    tree->header()->hide();
    fieldButton = new QPushButton(this);
    fieldButton->setToolTip(translator->t(QStringLiteral("Category")));
    expandButton = new QToolButton(this);
    expandButton->setToolTip(translator->t(QStringLiteral("Expand All")));
    collapseButton = new QToolButton(this);
    collapseButton->setToolTip(translator->t(QStringLiteral("Collapse All")));
    fieldMenu = new QMenu(QStringLiteral("Sort"), this);
    connect(tree, &QTreeView::doubleClicked, this, &CCategoryList::signalItemDoubleClicked);
}

void CCategoryList::sizeUpdate()
{
    const double s = settings->sizeFactor;
    const int w = width();
    const int h = height();
    fieldMenu->setStyleSheet(QStringLiteral("font-size: ") + QString::number(12 * s, 'g', 6) + QStringLiteral("px;"));
    const int side = int(22 * s);
    fieldButton->setGeometry(0, 7, int(w - 44 * s - 6), side);
    expandButton->setGeometry(fieldButton->width() + 3, 7, side, side);
    collapseButton->setGeometry(int(fieldButton->width() + 22 * s + 6), 7, side, side);
    tree->setGeometry(0, int(22 * s + 13), w, int(h - 22 * s - 14));
}

void CCategoryList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CCategoryList::resizeEvent(QResizeEvent*)
{
    sizeUpdate();
}
