#pragma once

// Small helpers shared by the field editor tests: a settings object with the landed theme and a
// look at the background an editor really paints.

#include "appsettings.h"
#include "appstyle.h"
#include "storage.h"
#include "testfolders.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace EditorFixture {

// One settings object per test program, over throw-away folders.
struct Env {
    ZRTest::TestFolders folders;
    std::unique_ptr<CAppSettings> settings{new CAppSettings};
};

// An image store over the test's folders, with its images and cache folders made.
inline std::unique_ptr<CStorage> makeStorage(Env& env)
{
    CStorageSettings s;
    s.imagesFolder = env.folders.path(QStringLiteral("coins/coins/"));
    s.cacheFolder = env.folders.path(QStringLiteral("cache/"));
    QDir().mkpath(s.imagesFolder);
    QDir().mkpath(s.cacheFolder);
    return std::unique_ptr<CStorage>(new CStorage(nullptr, s));
}

// The colour the widget paints near its right edge at mid height, inside the border, where no
// text of a short value reaches.
inline QColor backgroundOf(QWidget* widget, int fromRight = 4)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() - fromRight, image.height() / 2);
}

inline bool isGrey(const QColor& c)
{
    return c == QColor(0xC0, 0xC0, 0xC0);
}

// A press of one button with or without Control held; the editors read the entry form's flag for
// Control, the event's modifiers only matter to Qt's own handling.
inline void press(QWidget* widget, Qt::MouseButton button, QPoint pos = QPoint())
{
    if (pos.isNull())
        pos = QPoint(widget->width() / 2, widget->height() / 2);
    QTest::mousePress(widget, button, Qt::NoModifier, pos);
    QTest::mouseRelease(widget, button, Qt::NoModifier, pos);
}

} // namespace EditorFixture
