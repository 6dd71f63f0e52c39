#pragma once

#include <QString>

class QFont;
class QPaintDevice;

// The text as it fits a box of width x height in this font, wrapped at words: unchanged when it
// fits; otherwise cut after the last line that fits, or at a line holding a word wider than the
// box, and ended with "…", so that nothing is cut through its letters or drawn past the box.
// Measured for the device (the screen when null); at least one line is always given.
QString fitTextToBox(const QString& text, const QFont& font, int width, int height, int lineSpacing,
                     const QPaintDevice* device = nullptr);
