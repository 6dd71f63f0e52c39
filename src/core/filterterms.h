#pragma once

// Words of a filter condition shared by its direct evaluation and the column caches, which must
// read conditions exactly alike.
#include "datafile.h"

namespace FilterTerms {

const int CONNECTOR_OR = 1;
const int CONNECTOR_OR_NOT = 2;
const int CONNECTOR_AND = 3;
const int CONNECTOR_AND_NOT = 4;
const int CONNECTOR_INVERT = 6;

// Types whose conditions compare numbers.
inline bool isNumericType(int type)
{
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_DATE:
    case CDataFile::ET_RATING:
    case CDataFile::ET_FORMULA:
    case CDataFile::ET_TIME:
        return true;
    default:
        return false;
    }
}

// Whether a field's conditions compare numbers: a Formula field of text results is compared by
// the text it shows.
inline bool comparesNumbers(const CDataFile::sdtype& field)
{
    return isNumericType(field.type) && !CDataFile::showsTextResult(field);
}

} // namespace FilterTerms
