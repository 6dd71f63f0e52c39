#pragma once

#include "scriptstruct.h"

#include <QObject>

class CAppSettings;

// Base of the web look-up dialogs: reads the parser file of the program's data folder.
class CParserTools : public QObject
{
    Q_OBJECT
public:
    explicit CParserTools(QObject* parent = nullptr);
    ~CParserTools() override;

    // The parser file in the data folder's "VarnelZR"; an empty record when there is none.
    static scriptStruct loadParsers(CAppSettings* settings);
};
