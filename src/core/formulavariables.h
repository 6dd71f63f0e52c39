#pragma once

#include "datafile.h"

// The field types the formula engine defines an "f_" variable for; the editors that offer fields
// for insertion list exactly these.
inline bool isFormulaVariableType(int type)
{
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_RATING:
    case CDataFile::ET_DATE:
    case CDataFile::ET_STRING:
    case CDataFile::ET_CATEGORY:
        return true;
    default:
        return false;
    }
}
