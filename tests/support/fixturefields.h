#pragma once

#include "datafile.h"

namespace ZRTest {

// One field definition of a fixture collection: its entry type, title and text ID.
inline CDataFile::sdtype fieldDefinition(int type, const QString& title, const QString& id)
{
    CDataFile::sdtype f;
    f.type = type;
    f.title = title;
    f.fieldID = id;
    return f;
}

} // namespace ZRTest
