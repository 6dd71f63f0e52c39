#pragma once

#include <QString>

// A text the user typed (a page, layout, card design or diagram set name, a field title) as a menu
// entry or button shows it: there a single "&" would mark the shortcut key and vanish.
inline QString menuText(QString typed)
{
    return typed.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
