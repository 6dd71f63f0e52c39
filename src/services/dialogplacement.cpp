/*
 * Sizes a host dialog to a fixed pixel size, then centres it over its owner.
 */
#include "dialogplacement.h"

#include <QWidget>

void placeSettingsDialog(QWidget* host, int width, int height)
{
    if (!host)
        return;
    host->resize(width, height);
    host->setFixedSize(width, height);
    centreOverOwner(host);
}
