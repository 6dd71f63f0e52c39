#include "mainwindowfixture.h"
#include "statuswidget.h"

#include <QImage>
#include <QTimer>
#include <QtTest>

namespace {

// Ages the messages by driving the tick by hand, as the timer would every 40 ms.
void advance(CStatusWidget& status, int ms)
{
    for (int t = 0; t < ms; t += CStatusWidget::tick)
        status.OnPTmr();
}

// The strongest alpha drawn on one 11-pixel line counted from the bottom (0 = bottom line).
int lineAlpha(const QImage& image, int top, int bottom)
{
    int best = 0;
    for (int y = qMax(0, top); y <= bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = qMax(best, qAlpha(image.pixel(x, y)));
    return best;
}

QImage render(CStatusWidget& status)
{
    QImage image(status.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    status.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class tst_StatusLine : public QObject
{
    Q_OBJECT
private slots:
    void endMessageReplacesYoungStartMessage_data();
    void endMessageReplacesYoungStartMessage();
    void emptyLineTakesTheEndMessage();
    void messageLivesTwoSecondsAfterItsLastChange();
    void fadesAsItRises_data();
    void fadesAsItRises();
    void newestMessageIsLowest();
    void lastingMessageHoldsItsLine_data();
    void lastingMessageHoldsItsLine();
    void newerMessageEndsTheHold();
    void textCutByTheWindowIsTheToolTip();
    void startupMessageFitsTheShownLine();
    void tickPaintsWithTheWindow();
};

void tst_StatusLine::endMessageReplacesYoungStartMessage_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("960 ms: replaced") << 960 << QStringList{"Saving database...done"};
    QTest::newRow("1000 ms: added") << 1000 << QStringList{"Saving database...done", "Saving database..."};
}

void tst_StatusLine::endMessageReplacesYoungStartMessage()
{
    QFETCH(int, ageMs);
    QFETCH(QStringList, expected);
    CStatusWidget status(nullptr);
    status.tickTimer()->stop();
    status.addStatus(QStringLiteral("Saving database..."));
    advance(status, ageMs);
    status.updateLastStatus(QStringLiteral("Saving database...done"));
    QStringList texts;
    for (const auto& m : status.messages())
        texts << m.text;
    QCOMPARE(texts, expected);
    QCOMPARE(status.messages().first().age, 0);
}

void tst_StatusLine::emptyLineTakesTheEndMessage()
{
    CStatusWidget status(nullptr);
    status.tickTimer()->stop();
    status.updateLastStatus(QStringLiteral("done"));
    QCOMPARE(status.messages().size(), 1);
    // The timer keeps ticking at the line's pace.
    CStatusWidget running(nullptr);
    QVERIFY(running.tickTimer()->isActive());
    QCOMPARE(running.tickTimer()->interval(), 40);
}

void tst_StatusLine::messageLivesTwoSecondsAfterItsLastChange()
{
    CStatusWidget status(nullptr);
    status.tickTimer()->stop();
    status.addStatus(QStringLiteral("Item deleted"));
    advance(status, 2000);
    QCOMPARE(status.messages().size(), 1);
    QCOMPARE(status.messages().first().age, 2000);
    status.OnPTmr();
    QVERIFY(status.messages().isEmpty());
}

void tst_StatusLine::fadesAsItRises_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("alpha");
    QTest::newRow("1000 ms steady") << 1000 << 11 << 255;
    QTest::newRow("1040 ms") << 1040 << 15 << 231;
    QTest::newRow("1400 ms") << 1400 << 51 << 15;
    QTest::newRow("1440 ms invisible") << 1440 << 55 << 0;
}

void tst_StatusLine::fadesAsItRises()
{
    QFETCH(int, ageMs);
    QFETCH(int, shift);
    QFETCH(int, alpha);
    CStatusWidget status(nullptr);
    status.tickTimer()->stop();
    status.resize(300, 80);
    status.addStatus(QStringLiteral("WWWWWWWWWWWW"));
    advance(status, ageMs);
    const QImage image = render(status);
    const int top = status.height() - shift;
    const int drawn = lineAlpha(image, top, top + 10);
    if (alpha == 0) {
        QCOMPARE(lineAlpha(image, 0, image.height() - 1), 0);
    } else {
        // Antialiased glyph cores carry the pen's alpha.
        QCOMPARE(drawn, alpha);
        QCOMPARE(lineAlpha(image, 0, top - 1), 0);
        QCOMPARE(lineAlpha(image, top + 11, image.height() - 1), 0);
    }
}

void tst_StatusLine::newestMessageIsLowest()
{
    CStatusWidget status(nullptr);
    status.tickTimer()->stop();
    status.resize(300, 44);
    status.addStatus(QStringLiteral("HHH first"));
    status.addStatus(QStringLiteral("HHH second"));
    status.addStatus(QStringLiteral("HHH third"));
    QCOMPARE(status.messages().first().text, QStringLiteral("HHH third"));
    const QImage image = render(status);
    const int h = status.height();
    // Three lines of 11 pixels from the bottom up, each holding text.
    for (int line = 0; line < 3; ++line) {
        const int top = h - 11 - 11 * line;
        QVERIFY2(lineAlpha(image, top, top + 10) == 255, qPrintable(QString::number(line)));
    }
    QCOMPARE(lineAlpha(image, 0, h - 34), 0);

    // Only the newest line changes when the newest message does.
    CStatusWidget single(nullptr);
    single.tickTimer()->stop();
    single.resize(300, 44);
    single.addStatus(QStringLiteral("HHH third"));
    const QImage bottomOnly = render(single);
    QCOMPARE(bottomOnly.copy(0, h - 11, 300, 11), image.copy(0, h - 11, 300, 11));
}

void tst_StatusLine::lastingMessageHoldsItsLine_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<int>("alpha");
    QTest::newRow("3 s later") << 3000 << 255;
    QTest::newRow("end of its hold") << CStatusWidget::lastingMs << 255;
    QTest::newRow("rising after its hold") << CStatusWidget::lastingMs + 40 << 231;
    QTest::newRow("invisible") << CStatusWidget::lastingMs + 440 << 0;
}

void tst_StatusLine::lastingMessageHoldsItsLine()
{
    QFETCH(int, ageMs);
    QFETCH(int, alpha);
    CStatusWidget status(nullptr);
    status.tickTimer()->stop();
    status.resize(300, 44);
    status.addLastingStatus(QStringLiteral("HHH result"));
    advance(status, ageMs);
    QCOMPARE(status.messages().size(), 1);
    const QImage image = render(status);
    const int shift = ageMs <= CStatusWidget::lastingMs ? 11 : 11 + (ageMs - CStatusWidget::lastingMs) / 10;
    const int top = status.height() - shift;
    QCOMPARE(lineAlpha(image, top, top + 10), alpha);
    QCOMPARE(lineAlpha(image, top + 11, image.height() - 1), 0);

    // Gone a second after its hold, like any message a second after its steady time.
    advance(status, CStatusWidget::lastingMs + 1000 - ageMs);
    QCOMPARE(status.messages().size(), 1);
    status.OnPTmr();
    QVERIFY(status.messages().isEmpty());
}

void tst_StatusLine::newerMessageEndsTheHold()
{
    CStatusWidget status(nullptr);
    status.tickTimer()->stop();
    status.resize(300, 44);
    status.addLastingStatus(QStringLiteral("HHH result"));
    advance(status, 2000);
    status.addStatus(QStringLiteral("HHH next"));
    // The held message steps up one line and fades from now on, as a message past its steady
    // second does; the newer one has the bottom line.
    QImage image = render(status);
    const int h = status.height();
    QCOMPARE(lineAlpha(image, h - 11, h - 1), 255);
    QCOMPARE(lineAlpha(image, h - 22, h - 12), 255);
    advance(status, 440);
    image = render(status);
    QCOMPARE(lineAlpha(image, h - 11, h - 1), 255);
    QCOMPARE(lineAlpha(image, 0, h - 12), 0);
    advance(status, 600);
    QCOMPARE(status.messages().size(), 1);
    QCOMPARE(status.messages().first().text, QStringLiteral("HHH next"));

    // A command's end message in place of a young held one holds nothing.
    CStatusWidget replaced(nullptr);
    replaced.tickTimer()->stop();
    replaced.addLastingStatus(QStringLiteral("HHH result"));
    advance(replaced, 400);
    replaced.updateLastStatus(QStringLiteral("HHH done"));
    advance(replaced, 2000);
    QCOMPARE(replaced.messages().size(), 1);
    replaced.OnPTmr();
    QVERIFY(replaced.messages().isEmpty());
}

// The line of a window of the smallest width, placed as the main window places it, shows about
// 400 pixels of its text: a reason after a long first half is cut at the window's edge.
void tst_StatusLine::textCutByTheWindowIsTheToolTip()
{
    QWidget window;
    window.resize(1024, 700);
    auto* status = new CStatusWidget(&window);
    status->tickTimer()->stop();
    status->setGeometry(window.width() - 400, window.height() - 50, window.width() - 600, 44);
    const QString cut = QStringLiteral("Card template \"Keep\" could not be updated: Add-on server error: HTTP 500 "
                                       "Internal Server Error");
    status->addLastingStatus(cut);
    QCOMPARE(status->toolTip(), cut);
    // Kept once the line has faded, until the next message.
    advance(*status, CStatusWidget::lastingMs + 1100);
    QVERIFY(status->messages().isEmpty());
    QCOMPARE(status->toolTip(), cut);
    status->addStatus(QStringLiteral("Item deleted"));
    QVERIFY(status->toolTip().isEmpty());
    // A command's end message in place of its start message is the next one as well.
    status->addStatus(cut);
    QCOMPARE(status->toolTip(), cut);
    status->updateLastStatus(QStringLiteral("Saving database...done"));
    QVERIFY(status->toolTip().isEmpty());
}

// The main window adds its start-up message while its line still has the 220 pixels it is made
// with; once the window shows at its usual size the line shows about 400, which the message fits.
void tst_StatusLine::startupMessageFitsTheShownLine()
{
    ZRTest::MainWindowFixture fixture;
    CStatusWidget* status = fixture.collector->statusWidget;
    const QString starting = QStringLiteral("Starting Varnel Dumarovistelle...");
    QCOMPARE(status->messages().value(0).text, starting);
    QCOMPARE(status->width(), 220);
    QCOMPARE(status->toolTip(), starting);

    fixture.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.top.get()));
    const int w = fixture.collector->width();
    QCOMPARE(w, 1024);
    QCOMPARE(status->width(), w - 600);
    QCOMPARE(status->toolTip(), QString());
}

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// The line sits over the window with a clear background, so painting it paints the window beneath
// and sends that part of the window to the display. A tick every 40 ms that painted at once did so
// on its own, outside the window's paint of the same moment; it asks for a paint instead, which the
// event loop merges with the window's.
void tst_StatusLine::tickPaintsWithTheWindow()
{
    QWidget window;
    window.resize(400, 100);
    auto* status = new CStatusWidget(&window);
    status->tickTimer()->stop();
    status->setGeometry(0, 50, 300, 44);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    PaintCounter counter;
    status->installEventFilter(&counter);
    status->addStatus(QStringLiteral("Item deleted"));
    status->OnPTmr();
    status->OnPTmr();
    QCOMPARE(counter.paints, 0);
    QTRY_VERIFY(counter.paints >= 1);
    // Both ticks in one paint.
    QCOMPARE(counter.paints, 1);
}

QTEST_MAIN(tst_StatusLine)
#include "tst_statusline.moc"
