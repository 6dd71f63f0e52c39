#pragma once

// What the views ask of the column caches, asked twice: once of the caches and once the direct
// way (CColumnCache::enabled off), so that a test can hold the two answers equal.

#include "categorymodel.h"
#include "columncache.h"
#include "datafile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

namespace CacheFixture {

// Answers the direct way while it lives.
struct Direct {
    Direct() { CColumnCache::enabled = false; }
    ~Direct() { CColumnCache::enabled = true; }
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;
};

// Every value of a category tree with its count text, plain text and choice, and the items under it.
inline QStringList treeEntries(CCategoryModel& model)
{
    QStringList entries;
    const QModelIndex root = model.rootIndex();
    entries << model.data(root).toString();
    model.fetchAll();
    for (int v = 0; v < model.rowCount(root); ++v) {
        const QModelIndex value = model.index(v, 0, root);
        entries << model.data(value).toString() + QLatin1Char('|') + model.plainText(value) + QLatin1Char('|')
                       + model.choice(value);
        for (int i = 0; i < model.rowCount(value); ++i) {
            const QModelIndex item = model.index(i, 0, value);
            entries << QStringLiteral("  ") + model.data(item).toString() + QLatin1Char('#')
                           + QString::number(model.itemNumber(item));
        }
    }
    return entries;
}

// Sleeps in the event loop for `ms` milliseconds, as a window waiting for input does: the time the
// caches' background threads may read the items.
inline void waitForInput(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits for input until the caches have built every column wished for in the background.
inline bool waitForBackgroundColumns(CColumnCache* cache, int limitMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (cache->buildingInBackground()) {
        if (waited.elapsed() > limitMs)
            return false;
        waitForInput(2);
    }
    return true;
}

} // namespace CacheFixture
