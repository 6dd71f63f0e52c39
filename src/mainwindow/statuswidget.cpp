#include "statuswidget.h"

#include "appstyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {

// A message keeps its line and full strength for its steady time (this long unless it is held),
// then rises while it fades, and is dropped this long after its steady time ended.
constexpr int kSteadyMs = 1000;
constexpr int kFadeMs = 1000;
// Rising one pixel per quarter tick keeps the fade smooth at the 40 ms repaint rate.
constexpr int kRiseDivisor = CStatusWidget::tick / 4;
constexpr int kAlphaPerPixel = 6;

} // namespace

CStatusWidget::CStatusWidget(QWidget* parent)
    : QWidget(parent)
{
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CStatusWidget::OnPTmr);
    timer->start(tick);
}

CStatusWidget::~CStatusWidget()
{
    delete timer;
}

void CStatusWidget::addStatus(QString text)
{
    endHolds();
    list.prepend(stexts{text, 0, kSteadyMs});
    takeNewest(text);
}

void CStatusWidget::addLastingStatus(QString text)
{
    endHolds();
    list.prepend(stexts{text, 0, lastingMs});
    takeNewest(text);
}

void CStatusWidget::takeNewest(const QString& text)
{
    newest = text;
    updateToolTip();
}

void CStatusWidget::updateToolTip()
{
    setToolTip(fitsTheLine(newest) ? QString() : newest);
}

QFont CStatusWidget::lineFont() const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(11);
    font.setPixelSize(13);
    return font;
}

bool CStatusWidget::fitsTheLine(const QString& text) const
{
    // The line runs from x = 3 to x = width - 4; the window's right edge may cut it sooner.
    int right = width() - 4;
    if (const QWidget* window = parentWidget())
        right = qMin(right, window->width() - 1 - x());
    return QFontMetrics(lineFont()).horizontalAdvance(text) <= right - 3 + 1;
}

void CStatusWidget::endHolds()
{
    for (stexts& message : list)
        message.steady = qMin(message.steady, qMax(kSteadyMs, message.age));
}

void CStatusWidget::updateLastStatus(QString text)
{
    if (!list.isEmpty() && list.first().age < kSteadyMs) {
        list.first().text = text;
        list.first().age = 0;
        list.first().steady = kSteadyMs;
        takeNewest(text);
        return;
    }
    addStatus(text);
}

namespace {
int shiftOf(const CStatusWidget::stexts& message)
{
    const int h = CStatusWidget::lineHeight;
    return message.age <= message.steady ? h : h + (message.age - message.steady) / kRiseDivisor;
}
} // namespace

int CStatusWidget::alphaOf(const stexts& message)
{
    return qMax(0, 255 - kAlphaPerPixel * (shiftOf(message) - lineHeight));
}

void CStatusWidget::OnPTmr()
{
    if (list.isEmpty())
        return;
    for (stexts& message : list)
        message.age += tick;
    list.erase(std::remove_if(list.begin(), list.end(), [](const stexts& m) { return m.age > m.steady + kFadeMs; }),
               list.end());
    // Asked for, not painted at once: the line is see-through, and a paint of its own would paint
    // the window beneath it and send that to the display apart from the window's paint.
    if (!list.isEmpty())
        update();
}

void CStatusWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    painter.setFont(lineFont());
    CAppStyle::setPainterFont(&painter);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const int h = height();
    const int w = width();
    for (int i = 0; i < list.size(); ++i) {
        const int shift = shiftOf(list.at(i));
        painter.setPen(QColor(0, 0, 0, alphaOf(list.at(i))));
        // Inclusive corners (3, top) and (w - 4, top + 10): one 11-pixel line.
        const QRect line(QPoint(3, h - shift - lineHeight * i), QPoint(w - 4, h - shift - lineHeight * i + 10));
        painter.save();
        painter.setClipRect(line);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, list.at(i).text);
        painter.restore();
    }
}

void CStatusWidget::resizeEvent(QResizeEvent*)
{
    // The window's width decides how much of the line shows.
    updateToolTip();
}
