#pragma once

#include "scriptstruct.h"

#include <QObject>

// The host in which the parts of a loaded parser file run.
class Script : public QObject
{
    Q_OBJECT
public:
    // The parser file of a folder; one trailing "/" of the path is dropped.
    static scriptStruct loadParsers(QString folder);
};
