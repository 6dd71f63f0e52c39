#include "reportpe.h"

#include "repage.h"
#include "reportstyle.h"
#include "reportwalk.h"
#include "storage.h"

#include <QPainter>

#include <cmath>

QImage CReportPE::renderCard(int itemIndex, double scale, bool highlight, CDataFile::sFormulaElement* condition,
                             QList<QImage*> recordImages)
{
    QImage result(10, 10, QImage::Format_ARGB32);
    result.fill(Qt::white);
    if (!collection || itemIndex < 0 || itemIndex >= collection->doc.items.size() || !currentPage)
        return result;
    if (!std::isfinite(scale) || scale <= 0)
        return result;
    // Without pictures of the caller's own, the card shows the thumbnails the image store shows
    // for the item, so that the cards view and the designers' previews draw one item alike: an
    // item whose Icon value is empty still has its thumbnails there. Thumbnails still being made
    // show as the placeholder until they come.
    if (recordImages.isEmpty() && collection->storage)
        recordImages = collection->storage->getShownThumbImage(itemIndex);

    // Page sides are bounded when a design is read; the card follows the current page.
    const int w = qMax(1, int(currentPage->width / 1.334 * scale));
    const int h = qMax(1, int(currentPage->height / 1.334 * scale));
    if (m_cardImage.size() != QSize(w, h))
        m_cardImage = QImage(w, h, QImage::Format_ARGB32);

    CDrawMode mode;
    mode.preview = true;
    mode.showData = true;
    mode.boundaries = true;
    mode.collection = collection;

    // One record: the walk shows the pages up to the first one that takes the item.
    CReportWalk walk(sequences, {itemIndex});
    CReportWalk::SOutputPage out;
    while (walk.next(out)) {
        out.apply();
        CREPage* page = out.page;
        page->setThumbImg(recordImages);
        page->highlightElement = condition;
        page->prefillData();
        m_cardImage.fill(Qt::white);
        page->renderFactor = scale;
        page->highlightOn = highlight;
        QPainter painter(&m_cardImage);
        page->draw(&painter, QRectF(0, 0, w, h), &mode, style, true);
        painter.end();
        result = m_cardImage;
    }
    return result;
}
