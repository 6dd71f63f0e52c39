#include "appsettings.h"
#include "testfolders.h"
#include "varneldlg.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <cstdlib>

namespace {

// Renders one frame at time t into a transparent image of the widget's size.
QImage frame(CVarnelDlg& dlg, int t)
{
    QImage image(dlg.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    dlg.drawAnimFrame(&painter, t);
    painter.end();
    return image;
}

bool isEmpty(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

QRect painted(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Where two frames differ: what the discs added to the same frame without them.
QRect difference(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QPoint discCentre(const CVarnelDlg& dlg, const CVarnelDlg::spObject& s, int t)
{
    const int halfW = dlg.width() / 2;
    const int halfH = dlg.height() / 2;
    const double k = (1000 - t) * 0.01;
    double d = s.distanceSpeed * k + s.distanceBase;
    if (d < 0)
        d += 5.0;
    const double a = s.angleSpeed * k + s.angleBase;
    const int x = int(std::cos(a) * d * halfW + halfW - s.size / 2);
    const int y = int(std::sin(a) * d * halfH + halfH - s.size / 2);
    return QPoint(x + s.size / 2, y + s.size / 2);
}

} // namespace

class tst_VarnelDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discsFollowTheirSprites_data();
    void discsFollowTheirSprites();
    void negativeDistanceIsDrawnFarOutside();
    void logoCentredThenInItsTarget();
    void missingLogoLeavesDiscsAndSlogan();
    void modalRunClosesItself();

private:
    ZRTest::TestFolders folders;
    CAppSettings* settings = nullptr;
};

void tst_VarnelDlg::initTestCase()
{
    settings = new CAppSettings(this);
    settings->resourceImagesFolder = QString::fromLocal8Bit(qgetenv("ZR_RESOURCES_DIR")) + QStringLiteral("/images/");
    QVERIFY(QFileInfo::exists(settings->resourceImagesFolder + QStringLiteral("logo.png")));
}

void tst_VarnelDlg::discsFollowTheirSprites_data()
{
    QTest::addColumn<int>("t");
    QTest::newRow("t = 500, discs opaque, spiralling in") << 500;
    QTest::newRow("t = 1000, every disc at its base") << 1000;
    QTest::newRow("t = 2000, turning the other way") << 2000;
}

void tst_VarnelDlg::discsFollowTheirSprites()
{
    QFETCH(int, t);
    std::srand(42);
    CVarnelDlgWin win(settings);
    CVarnelDlg& dlg = *win.content;
    dlg.timer->stop();
    dlg.resize(1000, 800);
    QCOMPARE(dlg.sprites.size(), 111);
    std::srand(42);
    dlg.constructObjects();
    const QVector<CVarnelDlg::spObject> first = dlg.sprites;
    for (const CVarnelDlg::spObject& s : first) {
        QVERIFY(s.distanceBase >= 0 && s.distanceBase <= 2.97);
        QVERIFY(s.size >= 10 && s.size <= 130);
        QVERIFY(s.colour.alpha() >= 32 && s.colour.alpha() <= 152);
    }
    // Nothing at the start: the discs are fully transparent.
    QVERIFY(isEmpty(frame(dlg, 0)));

    // Every disc centre that lies on the widget shows paint, and only discs are drawn before the
    // logo's time: each painted pixel lies within some disc.
    dlg.logo->fill(Qt::transparent);
    const QImage image = frame(dlg, t);
    int checked = 0;
    for (const CVarnelDlg::spObject& s : first) {
        const QPoint c = discCentre(dlg, s, t);
        if (!image.rect().contains(c))
            continue;
        ++checked;
        QVERIFY2(qAlpha(image.pixel(c)) > 0, qPrintable(QStringLiteral("disc at %1,%2").arg(c.x()).arg(c.y())));
    }
    QVERIFY(checked > 10);
    // A lone opaque disc shows its own colour at full opacity from t = 500 on.
    CVarnelDlg::spObject lone = first.first();
    lone.colour.setAlpha(255);
    dlg.sprites = {lone};
    const QImage single = frame(dlg, t);
    dlg.sprites.clear();
    const QRect added = difference(single, frame(dlg, t));
    const QPoint c = discCentre(dlg, lone, t);
    if (single.rect().contains(c) && t <= 1000) {
        const QColor seen = QColor::fromRgba(single.pixel(c));
        QCOMPARE(seen.red(), lone.colour.red());
        QCOMPARE(seen.alpha(), 255);
    }
    const QRect around(c - QPoint(lone.size, lone.size), QSize(2 * lone.size, 2 * lone.size));
    QVERIFY(added.isEmpty() || around.contains(added));
}

void tst_VarnelDlg::negativeDistanceIsDrawnFarOutside()
{
    CVarnelDlgWin win(settings);
    CVarnelDlg& dlg = *win.content;
    dlg.timer->stop();
    dlg.resize(1000, 800);
    CVarnelDlg::spObject s{0.5, 0.0, 0.1, 0.0, 40, QColor(200, 0, 0, 255)};
    dlg.sprites = {s};
    dlg.logo->fill(Qt::transparent);
    // At t = 2000 the distance is 0.1 * -10 + 0.5 = -0.5: drawn at 4.5, right of the widget; the
    // frame is the slogan's alone.
    const QImage withDisc = frame(dlg, 2000);
    const QImage at1400 = frame(dlg, 1400);
    dlg.sprites.clear();
    QVERIFY(difference(withDisc, frame(dlg, 2000)).isEmpty());
    // At t = 1400 it is 0.1 on the widget.
    QVERIFY(!difference(at1400, frame(dlg, 1400)).isEmpty());
}

void tst_VarnelDlg::logoCentredThenInItsTarget()
{
    CVarnelDlgWin win(settings);
    CVarnelDlg& dlg = *win.content;
    dlg.timer->stop();
    dlg.resize(1280, 900);
    dlg.sprites.clear();
    QVERIFY(!dlg.logo->isNull());
    const QSize logoSize = dlg.logo->size();
    const QRect centred(QPoint((1280 - logoSize.width()) / 2, (900 - logoSize.height()) / 2), logoSize);
    // Fully faded in before the slogan starts.
    QCOMPARE(painted(frame(dlg, 1000)), centred);
    // Still at the centre, full size, at t = 2800 (the slogan overlaps only the logo's lower part).
    const QImage last = frame(dlg, 2800);
    const QImage logo = dlg.logo->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < logoSize.height() / 2; y += 3) {
        for (int x = 0; x < logoSize.width(); x += 3)
            QCOMPARE(last.pixel(centred.topLeft() + QPoint(x, y)), logo.pixel(x, y));
    }
    QVERIFY(painted(last).bottom() > centred.bottom());
    // Flown into its target, without the slogan.
    QCOMPARE(painted(frame(dlg, 3300)), QRect(500, 800, 70, 44));
    QCOMPARE(painted(frame(dlg, 3600)), QRect(500, 800, 70, 44));
}

void tst_VarnelDlg::missingLogoLeavesDiscsAndSlogan()
{
    CAppSettings other;
    other.resourceImagesFolder = folders.root() + QStringLiteral("/none/");
    CVarnelDlgWin win(&other);
    CVarnelDlg& dlg = *win.content;
    dlg.timer->stop();
    dlg.resize(1000, 800);
    QVERIFY(dlg.logo->isNull());
    const QVector<CVarnelDlg::spObject> discs = dlg.sprites;
    dlg.sprites.clear();
    const QRect slogan = painted(frame(dlg, 2000));
    QVERIFY(!slogan.isEmpty());
    QVERIFY(slogan.top() > 800 / 2 && slogan.left() >= 1000 / 2 - 230);
    QVERIFY(isEmpty(frame(dlg, 3300)));
    dlg.sprites = discs;
    QVERIFY(!isEmpty(frame(dlg, 1000)));
}

void tst_VarnelDlg::modalRunClosesItself()
{
    CVarnelDlgWin win(settings);
    QElapsedTimer clock;
    clock.start();
    // A safety net should the window never close by itself; it ends the window in a way of its own.
    QTimer::singleShot(60000, &win, [&win] { win.done(2); });
    win.exec();
    QVERIFY2(win.result() != 2, "the window did not close on its own");
    QVERIFY(clock.elapsed() >= 3400);
    // A window that is not modal keeps showing the last frame.
    CVarnelDlgWin loose(settings);
    loose.show();
    loose.content->startTime -= 4000;
    QTest::qWait(100);
    QVERIFY(loose.isVisible());
}

QTEST_MAIN(tst_VarnelDlg)
#include "tst_varneldlg.moc"
