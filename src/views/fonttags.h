#pragma once

#include <QFont>
#include <QString>

// The HTML tags that give a text the weight, slant and underline of a font. The item card and
// the layout manager's sample write them alike, so the sample shows what the card will show.
inline QString fontOpenTags(const QFont& font)
{
    QString tags;
    if (font.weight() > QFont::Normal)
        tags += QStringLiteral("<b>");
    if (font.style() != QFont::StyleNormal)
        tags += QStringLiteral("<i>");
    if (font.underline())
        tags += QStringLiteral("<u>");
    return tags;
}

inline QString fontCloseTags(const QFont& font)
{
    QString tags;
    if (font.weight() > QFont::Normal)
        tags += QStringLiteral("</b>");
    if (font.style() != QFont::StyleNormal)
        tags += QStringLiteral("</i>");
    if (font.underline())
        tags += QStringLiteral("</u>");
    return tags;
}
