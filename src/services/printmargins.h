#pragma once

class CAppSettings;
class QPrinter;

// Hands the four stored print margins to a printer, in millimetres, the one unit every printing
// path of the program uses. False when a margin is negative or the printer refuses the set
// (margins that leave no room on the page); the printer is then not to be printed on.
bool applyPrintMargins(QPrinter* printer, const CAppSettings* settings);
