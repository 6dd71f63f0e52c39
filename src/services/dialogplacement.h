#pragma once

#include "hostdialog.h"

class QWidget;

// Gives a host dialog its fixed size and puts it centred over the window of its parent (over the
// desktop without one), never at negative coordinates and never past the edge of the screen. The
// size is fixed in pixels: the user's scale factor does not apply to these windows.
void placeSettingsDialog(QWidget* host, int width, int height);
