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
inline const QString filterId = QStringLiteral("filterId");
inline const QString lastFilterId = QStringLiteral("lastFilterId");
inline const QString tagFilterEna = QStringLiteral("tagFilterEna");
inline const QString filterEnaAndVal = QStringLiteral("filterEnaAndVal");
inline const QString fastSearchFieldId = QStringLiteral("fastSearchParam.fieldid");
inline const QString fastSearchOp = QStringLiteral("fastSearchParam.op");

} // namespace OptionKeys
