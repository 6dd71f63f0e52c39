#pragma once

#include <QString>

// Keys of a collection's option map. They are stored in collection files, so a key never changes
// once written; all keys share one namespace.
namespace OptionKeys {

// "true": the grid shows author names surname first.
inline const QString rewAuthorName = QStringLiteral("rew_author_name");
// What the preview pane shows: "Details" (the item card) or "Stat" (statistics).
inline const QString details = QStringLiteral("details");

} // namespace OptionKeys
