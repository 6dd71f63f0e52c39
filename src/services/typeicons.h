#pragma once

#include <QStringList>

// File names of the collection-type icons in the application's images folder: "ct", a kind word,
// a two-digit number and ".png". The new-collection dialog and the collection settings dialog
// list them in the same order, so both read this one table.
QStringList allTypeIconFiles();
// The icons of one collection type id (0 to 44); the ids without a kind of their own offer every
// icon, ids outside the range none.
QStringList typeIconFilesOf(int typeId);
