// The fast-edit form and the refills of the grid: a search, a filter or a category that hides the item
// the form shows, or makes another row current, takes the form along to the current row.
#include "fasteditcurrent.h"

using namespace ZRTest;

class tst_FastEditFilters : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CModalSeam::resetHooks(); }

    void refillTakesTheFormToTheCurrentItem_data();
    void refillTakesTheFormToTheCurrentItem();
};

void tst_FastEditFilters::refillTakesTheFormToTheCurrentItem_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"quick search", "quick search cleared", "filter on", "filter on and off", "tag filter",
                               "category tree", "cards view search"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void tst_FastEditFilters::refillTakesTheFormToTheCurrentItem()
{
    QFETCH(QString, change);
    formFollowsTheCurrentItem(change);
}

QTEST_MAIN(tst_FastEditFilters)
#include "tst_fasteditfilters.moc"
