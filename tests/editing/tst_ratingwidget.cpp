/*
 * Checks the star rating editor. The tests cover its star and hover shapes and defaults, how a
 * left click turns the mouse position into a star count, a right click that sets stars without
 * marking, how ratings outside 0 to 5 are drawn and kept, the hover diamonds, the colour override,
 * a non-editable preview and heights too low for any star. Mouse input is a move followed by a
 * click at mid-height. Drawing is checked by grabbing the widget and reading pixel colours inside
 * each star's square.
 */
#include "editorfixture.h"
#include "massedit.h"
#include "ratingwidget.h"

#include <QtTest>

namespace {

void moveTo(QWidget* w, int x)
{
    // A move with no buttons pressed. It reaches the widget only because mouse tracking is on,
    // which starShape checks.
    QMouseEvent event(QEvent::MouseMove, QPointF(x, w->height() / 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void clickAt(QWidget* w, int x, Qt::MouseButton button = Qt::LeftButton)
{
    // QTest::mouseClick sends only a press and a release, so the move comes first to put the hover
    // state at the click position.
    moveTo(w, x);
    QTest::mouseClick(w, button, Qt::NoModifier, QPoint(x, w->height() / 2));
}

// The colour at a point of star place i, given in the unit square of the star.
QColor colourInStar(CRatingWidget& w, int i, double ux = 0.5, double uy = 0.5)
{
    const QImage image = w.grab().toImage();
    const int s = w.starSize();
    // Star i is taken to start 6 pixels from the left and 4 from the top. Example: 16-pixel stars,
    // star 2, centre: x = 6 + 2.5 × 16 = 46, y = 4 + 8 = 12.
    return image.pixelColor(int(6 + (i + ux) * s), int(4 + uy * s));
}

// Colour of a filled star, which the tests compare against.
const QColor green(144, 186, 36);
// Colour of a star under the hover diamond.
const QColor red(150, 50, 50);

} // namespace

class tst_RatingWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { env.reset(new EditorFixture::Env); }
    void cleanupTestCase() { env.reset(); }
    void starShape();
    void clickSetsStarsLeftOfTheMouse_data();
    void clickSetsStarsLeftOfTheMouse();
    void rightClickSetsWithoutMarking();
    void outOfRangeRatingsShownClampedAndKept_data();
    void outOfRangeRatingsShownClampedAndKept();
    void hoverDiamondsUntilTheMouseLeaves();
    void ownStarColour();
    void previewIgnoresTheMouse();
    void tooLowForStars_data();
    void tooLowForStars();

private:
    std::unique_ptr<EditorFixture::Env> env;
};

void tst_RatingWidget::starShape()
{
    CRatingWidget w(nullptr);
    const QVector<QPointF> expected = {{1.0, 0.5}, {0.0959, 0.7944}, {0.6533, 0.0241}, {0.6563, 0.9749},
                                       {0.0940, 0.2082}};
    QCOMPARE(w.starShape.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The tolerance 0.00005 compares each point to four decimals. The failure message prints
        // the actual point.
        QVERIFY2(qAbs(w.starShape[i].x() - expected[i].x()) < 0.00005 && qAbs(w.starShape[i].y() - expected[i].y()) < 0.00005,
                 qPrintable(QStringLiteral("point %1: %2, %3").arg(i).arg(w.starShape[i].x(), 0, 'f', 4).arg(w.starShape[i].y(), 0, 'f', 4)));
    }
    // A closed ring: the first point is repeated at the end. It is centred in the star with a
    // half-width of 0.1.
    const QVector<QPointF> diamond = {{0.4, 0.5}, {0.5, 0.4}, {0.6, 0.5}, {0.5, 0.6}, {0.4, 0.5}};
    QCOMPARE(w.hoverShape, diamond);
    QCOMPARE(w.rating, 3);
    QCOMPARE(w.starTotal, 5);
    QVERIFY(!w.editable);
    // Moves with no button pressed reach the widget only with mouse tracking on.
    QVERIFY(w.hasMouseTracking());
}

void tst_RatingWidget::clickSetsStarsLeftOfTheMouse_data()
{
    // 24 pixels high: stars of 16 pixels; a click counts a star from a quarter star before its end.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("rating");
    // Thresholds fall at 16n − 4: 12 for one star, 28 for two, 76 for five. Example: 45 lies
    // between 44 and 60, so three.
    QTest::newRow("left edge") << 0 << 0;
    QTest::newRow("just below the first threshold") << 11 << 0;
    QTest::newRow("first threshold") << 12 << 1;
    QTest::newRow("inside the third star") << 45 << 3;
    QTest::newRow("just below five") << 75 << 4;
    QTest::newRow("five") << 76 << 5;
    // Past the last star the count stays at the total of 5.
    QTest::newRow("far right stays five") << 115 << 5;
}

void tst_RatingWidget::clickSetsStarsLeftOfTheMouse()
{
    QFETCH(int, x);
    QFETCH(int, rating);
    bool control = false;
    CRatingWidget w(&control, nullptr);
    w.editable = true;
    w.resize(120, 24);
    w.show();
    // clickAt moves first, so the hover state and the click agree on x.
    clickAt(&w, x);
    QCOMPARE(w.rating, rating);
    // The same click again changes nothing: there is no toggling off.
    clickAt(&w, x);
    QCOMPARE(w.rating, rating);
}

void tst_RatingWidget::rightClickSetsWithoutMarking()
{
    bool control = false;
    CRatingWidget w(&control, nullptr);
    w.editable = true;
    w.resize(120, 24);
    w.show();
    CMassEdit::setMark(&w, CMassEdit::untouched);
    clickAt(&w, 60, Qt::RightButton);
    // 60 reaches the four-star threshold exactly (16 × 4 − 4), so the right click still sets four
    // stars while the mark stays untouched.
    QCOMPARE(w.rating, 4);
    QCOMPARE(CMassEdit::mark(&w), CMassEdit::untouched);
    // With Control held a left click returns to untouched and still sets the stars.
    CMassEdit::setMark(&w, CMassEdit::edited);
    control = true;
    clickAt(&w, 30);
    // 30 lies between 28 and 44, so two stars. The Control+click then resets edited to untouched.
    QCOMPARE(w.rating, 2);
    QCOMPARE(CMassEdit::mark(&w), CMassEdit::untouched);
}

void tst_RatingWidget::outOfRangeRatingsShownClampedAndKept_data()
{
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("filled");
    // The stored 10 is drawn as five filled stars and -2 as none, while the stored value is not
    // changed.
    QTest::newRow("above five") << 10 << 5;
    QTest::newRow("negative") << -2 << 0;
    QTest::newRow("two") << 2 << 2;
}

void tst_RatingWidget::outOfRangeRatingsShownClampedAndKept()
{
    QFETCH(int, rating);
    QFETCH(int, filled);
    bool control = false;
    CRatingWidget w(&control, nullptr);
    w.editable = true;
    w.rating = rating;
    w.resize(120, 24);
    w.show();
    for (int i = 0; i < 5; ++i)
        QVERIFY2((colourInStar(w, i) == green) == (i < filled), qPrintable(QString::number(i)));
    // A plain move must not write the clamped value back.
    moveTo(&w, 40);
    QCOMPARE(w.rating, rating);
}

void tst_RatingWidget::hoverDiamondsUntilTheMouseLeaves()
{
    bool control = false;
    CRatingWidget w(&control, nullptr);
    w.editable = true;
    w.rating = 5;
    // At 44 pixels high the stars are 36 pixels wide, so the sampled centre pixel lies wholly
    // inside the diamond.
    w.resize(200, 44); // stars of 36 pixels: the diamond covers whole pixels
    w.show();
    moveTo(&w, 80);
    // The count agrees with the click rule for 36-pixel stars: 63 ≤ 80 < 99 gives 2.
    QCOMPARE(w.hoverCount, 2);
    QCOMPARE(colourInStar(w, 0), red);
    QCOMPARE(colourInStar(w, 1), red);
    // Star 2 is past the hover, so it shows the stored rating's fill.
    QCOMPARE(colourInStar(w, 2), green);
    QEvent leave(QEvent::Leave);
    // Leaving clears the hover count and brings back the plain filled stars.
    QApplication::sendEvent(&w, &leave);
    QCOMPARE(w.hoverCount, 0);
    QCOMPARE(colourInStar(w, 0), green);
}

void tst_RatingWidget::ownStarColour()
{
    CRatingWidget w(nullptr);
    w.rating = 1;
    w.resize(120, 24);
    w.starColor = QColor(QStringLiteral("blue"));
    // Setting starColor alone changes nothing while defaultColor stays set.
    QCOMPARE(colourInStar(w, 0), green); // the default colour wins until the flag is cleared
    w.defaultColor = false;
    QCOMPARE(colourInStar(w, 0), QColor(0, 0, 255));
}

void tst_RatingWidget::previewIgnoresTheMouse()
{
    // Not editable and without a flag, so mouse input must change neither the rating, nor the
    // hover, nor the mark.
    CRatingWidget w(nullptr, nullptr);
    w.rating = 10;
    w.resize(120, 24);
    w.show();
    CMassEdit::setMark(&w, CMassEdit::untouched);
    clickAt(&w, 20);
    QCOMPARE(w.rating, 10);
    QCOMPARE(w.hoverCount, 0);
    QCOMPARE(CMassEdit::mark(&w), CMassEdit::untouched);
    // A stored rating of 10 is still drawn as five filled stars.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(colourInStar(w, i), green);
}

void tst_RatingWidget::tooLowForStars_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("6 pixels") << 6;
    // At 8 pixels high the star size is 0, and at 6 or 1 pixel there is no room either; no green
    // pixel may appear anywhere.
    QTest::newRow("8 pixels: star size 0") << 8;
    QTest::newRow("1 pixel") << 1;
}

void tst_RatingWidget::tooLowForStars()
{
    // Laid out on the entry grid and scaled down, an editor can be too low for any star: it then
    // draws none and no click can point at one.
    QFETCH(int, height);
    bool control = false;
    CRatingWidget w(&control, nullptr);
    w.editable = true;
    w.rating = 4;
    w.resize(120, height);
    w.show();
    const QImage image = w.grab().toImage();
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            QVERIFY(image.pixelColor(x, y) != green);
    moveTo(&w, 60);
    QCOMPARE(w.hoverCount, 0);
    clickAt(&w, 60);
    // With no star to the left of the mouse, a click sets the rating to 0 rather than keeping 4.
    QCOMPARE(w.rating, 0);
}

QTEST_MAIN(tst_RatingWidget)
#include "tst_ratingwidget.moc"
