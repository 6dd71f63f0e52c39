/*
 * A minimal statistics view: it keeps sets and flags, and updateStat only clears rows and repaints
 * when the view is visible and has sets, otherwise leaving calcPending set.
 */
#include "stats.h"

#include <QGraphicsScene>

CStats::CStats(CDataFile* collection, QWidget* parent)
    : QGraphicsView(parent)
    , collection(collection)
{
    setScene(new QGraphicsScene(this));
}

CStats::~CStats() = default;

void CStats::clearCache(bool)
{
}

void CStats::loadItemsDiagram()
{
    sets.clear();
    currentSet = 0;
}

void CStats::saveItemsDiagram()
{
}

void CStats::updateStat()
{
    calcPending = true;
    if (!isVisible() || sets.isEmpty())
        return;
    calcPending = false;
    rows.clear();
    viewport()->update();
}

void CStats::clear()
{
    if (scene())
        scene()->clear();
}
