#pragma once

// Symbol lists of the one-dimensional barcodes: for every byte an encoder writes, which bars and
// spaces a renderer draws and what it prints beneath them. A module byte of 1 is a bar, any other
// value a space; a module count above the number of bytes held means blank modules after them.

#include <QByteArray>
#include <QList>

// EAN-13, EAN-8, UPC-A and their add-ons. value: 0..9 the printed digit, -1 nothing printed,
// -2 nothing printed and bars drawn at guard height.
struct symbolToEAN {
    unsigned char key;
    unsigned char count;
    unsigned char modules[7];
    signed char value;
};

// MSI, with the same meaning of value as for EAN.
struct symbolToUNI {
    unsigned char key;
    unsigned char count;
    unsigned char modules[12];
    signed char value;
};

// POSTNET: a module byte of 1 is a full-height bar, 0 a half-height bar.
struct symbolToPostNet {
    unsigned char key;
    unsigned char count;
    unsigned char modules[5];
    signed char value;
};

// Code 128; text is the Latin-1 character printed under the symbol (0: none).
struct symbolTo128Code {
    unsigned char key;
    unsigned char count;
    unsigned char modules[13];
    unsigned char text;
};

// Code 93; text as for Code 128.
struct symbolTo93Code {
    unsigned char key;
    unsigned char count;
    unsigned char modules[10];
    unsigned char text;
};

// Codabar and Code 39, whose characters differ in width.
struct symbolUniversal {
    unsigned char key;
    unsigned char count;
    QByteArray modules;
    unsigned char text;
};

extern QList<symbolToEAN> symbUPCEANList;
extern QList<symbolToUNI> symbUNIList;
extern QList<symbolToPostNet> symbPostNetList;
extern QList<symbolTo128Code> symbolTo128CodeList;
extern QList<symbolTo93Code> symbolTo93CodeList;
extern QList<symbolUniversal> symbolToCodabarList;
extern QList<symbolUniversal> symbolTo39CodeList;

// Empties the seven lists and fills them again; the renderers call it when they find their list
// empty. The lists are process-wide and meant for the GUI thread only.
void initializeSymbolMap();
