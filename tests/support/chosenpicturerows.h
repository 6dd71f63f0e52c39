#pragma once

#include "picturefiles.h"
#include "storage.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <QtTest>

namespace ZRTest {

// The rows of a picture file a person chooses for a custom icon, for the dialogs that offer one:
// "bytes" of the file, the decode "budget" the choice is made under, and the "message" it is named
// in (%1 the path; empty: the icon is added, from a picture of 3 x 1 in the colour 200, 40, 40).
inline void addChosenPictureRows()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QString>("message");
    auto encoded = [](int side, const char* format) {
        QImage picture(side * 3, side, QImage::Format_ARGB32);
        picture.fill(QColor(200, 40, 40));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return bytes;
    };
    const QByteArray png = encoded(100, "PNG");
    const QString damaged = QStringLiteral("The file %1 corrupted or is too large!");
    QTest::newRow("damaged file") << QByteArray("\xFF\xD8 this is no picture") << CStorage::maxDecodedPixels
                                  << damaged;
    // The reader would paint its one small frame onto a screen of a gigabyte.
    QTest::newRow("a GIF of a few bytes claiming a huge screen")
        << PictureFiles::gif(QSize(16000, 16000), QSize(11308, 192)) << CStorage::maxDecodedPixels << damaged;
    QTest::newRow("too large") << png << qint64(20 * 1000)
                               << QStringLiteral("The picture %1 is too large: 300 x 100 pixels!");
    QTest::newRow("picture that reads") << png << CStorage::maxDecodedPixels << QString();
    // The decoder would paint the missing half grey.
    QByteArray photo;
    {
        QBuffer buffer(&photo);
        buffer.open(QIODevice::WriteOnly);
        PictureFiles::fourQuarters(QSize(600, 400)).save(&buffer, "JPEG");
    }
    QTest::newRow("JPEG cut short") << photo.left(photo.size() / 2) << CStorage::maxDecodedPixels << damaged;
    // Decoded whole, the photo of 2400 x 800 would take six times the budget; libjpeg decodes it
    // at an eighth of its size, which the icon's side still covers.
    QTest::newRow("JPEG beyond the budget whole, within it at the icon's size")
        << encoded(800, "JPEG") << qint64(320 * 1000) << QString();
}

// One row ("orientation", 1..8) for each orientation a camera records in a photo: a picture chosen
// from PictureFiles::jpegWithOrientation(PictureFiles::fourQuarters(...), orientation) is kept as
// every viewer shows it, upright.
inline void addOrientationRows()
{
    QTest::addColumn<int>("orientation");
    const char* const names[] = {"", "1: as taken", "2: mirrored", "3: half a turn", "4: mirrored, half a turn",
                                 "5: mirrored, a quarter turn", "6: a quarter turn clockwise (a phone held upright)",
                                 "7: mirrored, three quarters", "8: a quarter turn anticlockwise"};
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::newRow(names[orientation]) << orientation;
}

} // namespace ZRTest
