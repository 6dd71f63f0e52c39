#pragma once

class CAppSettings;
class QPagedPaintDevice;

// Hands the four stored print margins to a printer or a PDF writer, in millimetres, the one unit
// every printing path of the program uses. False when a margin is negative or the device refuses
// the set (margins that leave no room on the page); the device is then not to be printed on.
bool applyPrintMargins(QPagedPaintDevice* printer, const CAppSettings* settings);
