#include "reportpe.h"

#include "appsettings.h"
#include "appstyle.h"
#include "repage.h"
#include "repageitem.h"
#include "reportstyle.h"
#include "translate.h"

CReportPE::CReportPE(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : QAbstractScrollArea(parent), collection(collection), settings(settings)
{
    // The page and the desk cover the whole viewport on every paint.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Hover moves reach the gesture handler, for the cursors and for ending a gesture whose
    // release went elsewhere.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_animTimer.setSingleShot(true);
    connect(&m_animTimer, &QTimer::timeout, viewport(), QOverload<>::of(&QWidget::update));

    if (settings)
        translator = settings->translator;
    drawMode = new CDrawMode;
    drawMode->preview = false;
    drawMode->showData = false;
    drawMode->boundaries = true;
    drawMode->collection = collection;
    style = new CStyle;
    style->page.color = QColor(180, 180, 180, 255);
    if (settings && settings->style) {
        const CAppStyle::SPage& from = settings->style->page;
        style->page.scaleS = from.scaleS;
        style->page.rotateS = from.rotateS;
        style->page.moveS = from.moveS;
        style->page.scaleI = from.scaleI;
        style->page.scaleResI = from.scaleResI;
        style->page.dataFieldI = from.dataFieldI;
        style->page.dataFieldTitleI = from.dataFieldTitleI;
        style->page.repImage = from.repImage;
    }
    margin = 10.0;
    zoom = 0.6;
    newReport();
}

CReportPE::~CReportPE()
{
    clear();
    delete style;
    delete drawMode;
}

void CReportPE::newReport()
{
    clear();
    CREPage* page = new CREPage(style, collection);
    page->name = translated("Untitled");
    currentPage = page;
    SPReport* sequence = new SPReport;
    sequence->pages.append(page);
    sequences.append(sequence);
    reportName = translated("New report");
    fileName = QStringLiteral("untitled.zrr");
    gridOn = 1;
    snapOn = 1;
    drawMode->boundaries = true;
    gridStepX = 10.0;
    gridStepY = 10.0;
    zoom = 0.75;
    updateView();
}

QString CReportPE::translated(const char* text) const
{
    const QString s = QString::fromLatin1(text);
    return translator ? translator->t(s) : s;
}

void CReportPE::clear()
{
    // Every item goes: nothing of the canvas may keep pointing at one.
    m_anims.anims.clear();
    m_animTimer.stop();
    m_active = nullptr;
    m_gesture = GestureIdle;
    currentPage = nullptr;
    for (SPReport* sequence : qAsConst(sequences)) {
        qDeleteAll(sequence->pages);
        delete sequence;
    }
    sequences.clear();
    qDeleteAll(blocks);
    blocks.clear();
    // Keys only need to be unique among the blocks held; restarting them makes a document
    // read and written again byte for byte the same.
    m_blockKeys = 0;
}
