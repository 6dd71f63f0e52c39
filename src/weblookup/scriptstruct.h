#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One named section of a parser file: its script parts, the index being the part number.
struct scrLangLevel {
    QString name;
    QStringList parts;
};

// One loaded parser file. The header holds the version text before the name; the record keeps
// the name first.
struct scriptStruct {
    QString parserName;
    QString parserVersion;
    QString fileName; // the entry read; set only when the header was accepted
    QString extra;    // never filled
    QList<scrLangLevel> sections;
};

// One entry of a parser's own field set, or of the parser field mapping.
struct dataType {
    qint32 type = -1;
    QString idName;
    QString name;
    bool isHide = false;
};

// The images and fields of the last item detail a host fetched.
struct presStruct {
    QList<QImage> images;
    QMap<QString, QString> fields;
    // The pictures named by the detail that did not arrive: one message each, saying why.
    QStringList imageFailures;
};

// What a parser request asks for; both parsers test only for REQUEST_LIST.
enum REQUEST_TYPE {
    REQUEST_LIST = 0,
    REQUEST_DETAIL = 1
};
