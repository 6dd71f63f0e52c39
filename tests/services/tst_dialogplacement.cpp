/*
 * Checks placeSettingsDialog, which fixes a dialog to one size by setting its minimum and maximum
 * to it. It centres the dialog over its parent, or over the primary screen's available area when
 * there is no parent, and keeps it within the screen. Each dialog is created as a child of a stack
 * parent, which deletes it.
 */
#include "dialogplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <memory>

class tst_DialogPlacement : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void withoutParentCentredOnTheDesktop();
    void keptOnTheScreen();
};

void tst_DialogPlacement::placement_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    // Centre: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2 = 200 down. In the next
    // two rows centring gives -550,-400 and -115,-65, and both are expected to be pulled back to
    // 0,0.
    QTest::newRow("centred over the owner") << QRect(100, 100, 400, 300) << QSize(200, 100) << QPoint(200, 200);
    QTest::newRow("owner left and above the screen") << QRect(-500, -400, 100, 100) << QSize(200, 100) << QPoint(0, 0);
    QTest::newRow("owner smaller than the dialog") << QRect(10, 10, 50, 50) << QSize(300, 200) << QPoint(0, 0);
}

void tst_DialogPlacement::placement()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QWidget parent;
    parent.setGeometry(owner);
    auto* host = new QWidget(&parent, Qt::Dialog);
    placeSettingsDialog(host, size.width(), size.height());
    QCOMPARE(host->size(), size);
    QCOMPARE(host->minimumSize(), size);
    QCOMPARE(host->maximumSize(), size);
    QCOMPARE(host->pos(), expected);
}

void tst_DialogPlacement::withoutParentCentredOnTheDesktop()
{
    std::unique_ptr<QWidget> host(new QWidget(nullptr, Qt::Dialog));
    placeSettingsDialog(host.get(), 200, 100);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(host->pos(), QPoint(area.x() + (area.width() - 200) / 2, area.y() + (area.height() - 100) / 2));
}

void tst_DialogPlacement::keptOnTheScreen()
{
    // An owner near the screen's bottom right corner would push the dialog past the edges.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    // Centring the 300x200 dialog here would put it 150 pixels left of the right edge and 100
    // above the bottom, so 150 and 100 pixels of it would stick out past the edges.
    parent.setGeometry(area.right() - 100, area.bottom() - 50, 200, 100);
    auto* host = new QWidget(&parent, Qt::Dialog);
    placeSettingsDialog(host, 300, 200);
    QVERIFY(host->x() + host->width() <= area.right());
    QVERIFY(host->y() + host->height() <= area.bottom());
    QVERIFY(host->x() >= area.left() && host->y() >= area.top());
}

QTEST_MAIN(tst_DialogPlacement)
#include "tst_dialogplacement.moc"
