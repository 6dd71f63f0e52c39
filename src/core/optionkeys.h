#pragma once

#include <QString>

// Keys of a collection's option map. They are stored in collection files, so a key never changes
// once written; all keys share one namespace.
namespace OptionKeys {

// "true": the grid shows author names surname first.
inline const QString rewAuthorName = QStringLiteral("rew_author_name");
// What the preview pane shows: "Details" (the item card) or "Stat" (statistics).
inline const QString details = QStringLiteral("details");
// Splitter sizes: outer left, outer right, inner left, inner right, joined by "#".
inline const QString geometry = QStringLiteral("Geometry");
// Index of the colour theme, decimal.
inline const QString styleId = QStringLiteral("StyleID");
// "List" or "Thumb": the grid or the cards view.
inline const QString dataViewer = QStringLiteral("dataViewer");
// The filter mode (0 none, 1 the search filter, n + 2 saved filter n) and the mode that the
// on/off button switches back to, decimal.
inline const QString filterId = QStringLiteral("filterId");
inline const QString lastFilterId = QStringLiteral("lastFilterId");
// The tag filter: "true" or "false" for the whole collection, and per field in field order,
// joined by "#": "true" or "false", "[|]", then the chosen values joined by "[,]".
inline const QString tagFilterEna = QStringLiteral("tagFilterEna");
inline const QString filterEnaAndVal = QStringLiteral("filterEnaAndVal");
// The fields of the quick search: two or more text ids joined by "[,]", or one field's index,
// decimal; and the operator code, decimal.
inline const QString fastSearchFieldId = QStringLiteral("fastSearchParam.fieldid");
inline const QString fastSearchOp = QStringLiteral("fastSearchParam.op");
// The sub-sort column's text id (empty for none) and "true" when it sorts ascending, else empty.
inline const QString subSortingId = QStringLiteral("subSortingId");
inline const QString subSortingIdAZ = QStringLiteral("subSortingIdAZ");
// The field calculator's formula (script text) and the text ID of the field it writes.
inline const QString calcFieldScript = QStringLiteral("calcFieldScript");
inline const QString calcFieldId = QStringLiteral("calcFieldId");
// "true" once the collection's field titles, value lists and category texts were translated.
inline const QString localized = QStringLiteral("localized");
// Which collection field receives each kind of data a parser delivers: records "type[,]display
// name[,]field text id" joined by "[#]", nothing escaped. The second key holds the mapping that the
// updater works with; it starts as a copy of the first.
inline const QString parserSetting = QStringLiteral("parserSetting");
inline const QString parserUpdaterSetting = QStringLiteral("parserUpdaterSetting");
// The web look-up's last choice: parser, search index and language as their lists show them,
// joined by "[#]".
inline const QString parsersName = QStringLiteral("parsersName");
// The user name last typed into the collectors' service import and sync window.
inline const QString colnectLogin = QStringLiteral("ColnectLogin");

} // namespace OptionKeys
