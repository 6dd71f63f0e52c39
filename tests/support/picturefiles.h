#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

namespace ZRTest {

// Picture files written byte by byte where Qt has no writer (GIF, compressed SVG, icons holding a
// PNG) or where a header must claim what its pixels do not carry: small files that make a reader
// allocate far more than the size it reports, and ordinary pictures beside them.
namespace PictureFiles {

// A GIF with a global palette of two colours and `frames` frames of `frame` placed at `at` on a
// logical screen of `screen`. `disposal` 3 asks the reader to restore each frame's area after it.
QByteArray gif(QSize screen, QSize frame, QPoint at = QPoint(), int disposal = 0, int frames = 1);
// The same with one frame of each size of `frames`, in their order.
QByteArray gifOfFrames(QSize screen, const QVector<QSize>& frames, QPoint at = QPoint(), int disposal = 0);
// A GIF whose one frame of `frame`, at `at` on a screen of `screen`, is white all over, its data
// compressed as an encoder compresses it: a few kilobytes paint millions of pixels.
QByteArray gifOfOneColour(QSize screen, QSize frame, QPoint at = QPoint());

// A JPEG written by Qt (in several scans where `progressive`) whose frame header is then made to
// claim `claimed`: the pixels it carries cover a corner only, the reader fills in the rest.
QByteArray jpegClaiming(QSize claimed, bool progressive);
// The same, baseline, with a first scan that carries one of its three components: the decoder
// then keeps the whole picture's coefficients, as for a progressive one.
QByteArray jpegWithPartialFirstScan(QSize claimed);
// A JPEG of one grey component, one byte a pixel, whose frame header claims `claimed` likewise.
QByteArray greyJpegClaiming(QSize claimed);
// A JPEG written by Qt with the Huffman tables it writes after its frame header moved before it,
// as other encoders place them.
QByteArray jpegWithTablesFirst(bool progressive);

// A PNG of RGB pixels of the size and depth it claims, with the data of its first rows only.
QByteArray pngClaiming(QSize claimed, int bitDepth);
// A PNG written by Qt of a picture of 16 bits a channel.
QByteArray png16(QSize size);

// An icon file whose one directory entry says `directory` (a side of 0 or 256 leaves it to the
// stored picture) and holds `png`, announced as `claimedLength` bytes (-1: its own length).
QByteArray iconHoldingPng(QSize directory, const QByteArray& png, qint64 claimedLength = -1);

// An SVG document of a blue square, `padding` spaces long inside, and the same gzip compressed.
QByteArray svg(QSize size, int padding = 0);
QByteArray gzip(const QByteArray& data);

// A photo as a camera writes it: the pixels of `shown` lying as the sensor took them, and an Exif
// segment recording the orientation (1..8) that turns them back, so that a viewer shows `shown`.
// Orientation 0: none recorded, the pixels as they are without an Exif segment.
QByteArray jpegWithOrientation(const QImage& shown, int orientation, int quality = 95);

// A picture whose quarters are red, green, blue and yellow (clockwise from the top left): a turn
// or a mirror of it shows in where its colours are.
QImage fourQuarters(QSize size);
// Empty when the centre of each quarter of `picture` holds the colour of fourQuarters, within what
// JPEG changes; otherwise which quarter holds what.
QString quartersDiffer(const QImage& picture);

} // namespace PictureFiles

} // namespace ZRTest
