#pragma once

#include <QColor>
#include <QImage>

// How a report page is filled: a colour, an optional picture and the drawing mode.
// Mode 1 draws the picture at its natural size, 2 stretches it over the page, 0, 3 and 4 draw
// the colour (3 and 4 remember the scaling choice while the picture is off), 255 means none,
// and, as the colour dialog's answer, that the user cancelled.
struct background {
    QColor color;
    QImage image;
    quint8 mode = 255;
};
