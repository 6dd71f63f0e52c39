#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QGraphicsView>
#include <QPair>
#include <QVector>
#include <QList>
#include <QPixmap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

class CDataFile;
class CInterfaceScriptDB;
class CTranslate;
class QGraphicsItem;
class QPainter;

// One statistics item of a diagram set; the field order is that of the stored form.
struct itemStats {
    QString name;
    int kind = 0;
    int isDistribution = 0;
    int colour = 0;
    QString dataSetField;
    int width = 0;
    QString sourceField;
    QString quantityField;
    int outputFormat = 0;
    QString script;
    int style = 0;
    int sortOrder = 0;
};

// One entry of a distribution.
struct itemSet {
    QString label;
    int count = 0;
};

bool strCompareABC(const itemSet& a, const itemSet& b);
bool strCompareCBA(const itemSet& a, const itemSet& b);
bool strCompare123(const itemSet& a, const itemSet& b);
bool strCompare321(const itemSet& a, const itemSet& b);

// The statistics pane of the item preview: calculates the items of the current diagram set over
// the collection (or over chosen rows, for one update) and keeps the sets of the collection.
class CStats : public QGraphicsView
{
    Q_OBJECT
public:
    enum Kinds {
        KIND_ITEMS = 0,
        KIND_IMAGES = 1,
        KIND_QUANTITY = 2,
        KIND_IN_COLLECTION = 3,
        KIND_LOANED = 4,
        KIND_WANTED = 5,
        KIND_PRICE = 6,
        KIND_VALUATION = 7,
        KIND_PIE = 8,
        KIND_LINE = 9,
        KIND_BAR = 10,
        KIND_SUMMATION = 11,
        KIND_AVERAGE = 12,
        KIND_FORMULA = 13,
        KIND_SCRIPT = 14
    };

    struct listItems {
        QString name;
        QList<itemStats> items;
    };

    struct listValDiag {
        int isDistribution = 0;
        int kind = 0;
        // Single numbers only; inside the cache and between calcCache and its caller it carries
        // the calculated number itself.
        double barLength = 0.0;
        QString valueText;
        QString name;
        int colour = 0;
        QList<itemSet> entries;
        int width = 0;
        int total = 0;
        int maxCount = 0;
        int style = 0;
        int sortOrder = 0;
        // A script that threw or ran out of time: no number, an error mark instead.
        bool failed = false;
    };

    struct itemStatsCache {
        itemStats key;
        listValDiag result;
    };

    CStats(CDataFile* collection, QWidget* parent = nullptr);
    ~CStats() override;

    void updateStat();
    // With `all`, also forgets which scripts failed, so that they run again.
    void clearCache(bool all);
    void calcCache(itemStats* item, listValDiag* out);
    void calcProduction(QString sourceField, QString quantityField, double& result, bool average);
    void calcDiagram(QString dataSetField, QString quantityField, QList<itemSet>* out, int& total, int& maxCount);
    void groupItemsCircle(listValDiag& result, int limit);
    void addNewSetting(QString name, int index);
    void clear();

    void saveItemsDiagram();
    void loadItemsDiagram();
    void loadItemsDiagramDef();

    QString valueText(const itemStats& item, double value) const;
    double barLengthOf(double value) const;

    void draw2DColumn(QPainter* painter, int x, int y, int colour, int height, int width);
    void draw3DColumn(QPainter* painter, int x, int y, int colour, int height, int width);
    void drawRotateRightText(QPainter* painter, int x, int y, int length, int thickness, QString& text, int flags);
    // The colour of pie slice `index`; the list grows on demand and keeps its colours while the
    // pane exists, so a slice keeps its colour from one paint to the next.
    QColor sliceColour(int index);

    QStringList kindNames;
    QStringList managerKindNames;
    QList<itemStats> templates;
    // While set, the pane draws nothing.
    bool calcPending = true;
    QList<int> rows;
    QList<listItems> sets;
    int currentSet = 0;
    int contentWidth = 0;
    double chartHeight = 150.0;
    double columnWidth = 60.0;
    QList<listValDiag> results;
    QList<itemStatsCache> cache;

    static constexpr int largeCollection = 5000;
    static constexpr int paletteSize = 18;

    // Where new slice colours come from; tests seed it.
    QRandomGenerator colourSource;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Counters;
    double scaleFactor() const;
    QPair<QColor, QColor> colourPair(int colour) const;
    void drawSingle(QPainter& painter, const listValDiag& result, int x, int cy);
    void drawPie(QPainter& painter, const listValDiag& result, int x, int cy);
    void drawPlot(QPainter& painter, const listValDiag& result, int x, int cy);
    void calculate();
    // Item indexes an update considers: the chosen rows that exist, else every item.
    QVector<int> consideredRows() const;
    QString t(const QString& text) const;
    listItems defaultSet() const;
    double readNumber(int field, const void* value) const;
    QString moneyText(double value) const;
    // A number in fixed notation, to the cent, without trailing zeros.
    static QString fixedText(double value);

    QGraphicsScene* graphicsScene;
    CDataFile* collection;
    CTranslate* translator;
    QPixmap emptyPixmap;
    QList<quint32> sliceColours;
    CInterfaceScriptDB* scriptHost;
    QList<QPair<QColor, QColor>> palette;
    QList<QGraphicsItem*> columnItems;
    QList<QGraphicsItem*> textItems;
    QList<QGraphicsItem*> chartItems;
    // The considered item indexes of the running update.
    QVector<int> considered;
    // A statistics script that failed is not run again on the same items: one that loops would
    // hold the window for the whole time limit at every update and every open of the collection.
    // Items are the same while the collection file is and nothing changed since it was read.
    struct ItemsState {
        QString file;
        QDateTime written;
        quint64 edits = 0;
        bool operator==(const ItemsState& other) const
        {
            return file == other.file && written == other.written && edits == other.edits;
        }
    };
    ItemsState itemsState() const;
    QHash<QString, ItemsState> failedScripts;
    bool updating = false;
    bool updateAgain = false;
};
