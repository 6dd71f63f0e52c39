/*
 * Copies the four stored print margins onto a paint device in millimetres, then reads the page
 * layout back, so a device that clamped the values or left no paint area counts as a refusal.
 */
#include "printmargins.h"

#include "appsettings.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPagedPaintDevice>

bool applyPrintMargins(QPagedPaintDevice* printer, const CAppSettings* settings)
{
    if (!printer || !settings)
        return false;
    const QMarginsF margins(settings->printMarginLeft, settings->printMarginTop, settings->printMarginRight,
                            settings->printMarginBottom);
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return false;
    if (!printer->setPageMargins(margins, QPageLayout::Millimeter))
        return false;
    // Some engines clamp instead of refusing; a page printed with other margins than asked is
    // not what the user confirmed.
    const QMarginsF taken = printer->pageLayout().margins(QPageLayout::Millimeter);
    // A hundredth of a millimetre of tolerance absorbs rounding between the value set and the
    // value read back; 10 mm read back as 10.004 still matches.
    auto near = [](double a, double b) { return qAbs(a - b) < 0.01; };
    return near(taken.left(), margins.left()) && near(taken.top(), margins.top())
        && near(taken.right(), margins.right()) && near(taken.bottom(), margins.bottom())
        && !printer->pageLayout().paintRect(QPageLayout::Millimeter).isEmpty();
}
