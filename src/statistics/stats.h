#pragma once

#include <QGraphicsView>
#include <QList>
#include <QString>

class CDataFile;

// The statistics pane of the item preview. Only its frame exists so far: it keeps the collection,
// holds no diagram sets and draws nothing; the calculations and charts are not built yet.
class CStats : public QGraphicsView
{
    Q_OBJECT
public:
    struct listItems {
        QString name;
    };

    CStats(CDataFile* collection, QWidget* parent = nullptr);
    ~CStats() override;

    void clearCache(bool all);
    void loadItemsDiagram();
    // Leaves the collection's stored sets alone while no set can be read from them.
    void saveItemsDiagram();
    void updateStat();
    void clear();

    QList<listItems> sets;
    int currentSet = 0;
    // While set, the pane draws nothing.
    bool calcPending = true;
    QList<int> rows;

private:
    CDataFile* collection;
};
