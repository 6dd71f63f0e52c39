#pragma once

#include <QString>

class QWidget;

// The mark that tells, while several items are edited at once, whether a field editor was left
// alone ("true") or changed ("true|edited"); "false" outside mass edit. Only changed fields are
// written into the edited items, and the theme's sheets give untouched ones a grey background by
// selecting on the property. Every editor reads and moves its mark through these functions, so the
// re-style that makes the sheets notice a new value is never forgotten.
class CMassEdit
{
public:
    static const char* const propertyName; // "isMassEdit"
    static const QString off;               // "false"
    static const QString untouched;         // "true"
    static const QString edited;            // "true|edited"

    // The mark of a widget; empty when it carries none.
    static QString mark(const QWidget* widget);
    // True when the mark is "true" or "true|edited"; a widget without the mark is not in mass edit.
    static bool isActive(const QWidget* widget);
    // Sets the mark and applies the widget's own style sheet again so the theme's property
    // selectors take effect at once.
    static void setMark(QWidget* widget, const QString& value);
    static void markEdited(QWidget* widget) { setMark(widget, edited); }
    static void markUntouched(QWidget* widget) { setMark(widget, untouched); }
    // Applies the widget's own style sheet again after a property it is styled by has changed.
    static void restyle(QWidget* widget);
    // The state of a modifier flag that may be absent (samples built without one).
    static bool held(const bool* modifierFlag) { return modifierFlag && *modifierFlag; }
};
