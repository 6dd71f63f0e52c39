#include "massedit.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

const char* const CMassEdit::propertyName = "isMassEdit";
const QString CMassEdit::off = QStringLiteral("false");
const QString CMassEdit::untouched = QStringLiteral("true");
const QString CMassEdit::edited = QStringLiteral("true|edited");

QString CMassEdit::mark(const QWidget* widget)
{
    if (!widget)
        return QString();
    const QVariant value = widget->property(propertyName);
    return value.isValid() ? value.toString() : QString();
}

bool CMassEdit::isActive(const QWidget* widget)
{
    const QString value = mark(widget);
    return value == untouched || value == edited;
}

void CMassEdit::setMark(QWidget* widget, const QString& value)
{
    if (!widget)
        return;
    widget->setProperty(propertyName, value);
    restyle(widget);
}

void CMassEdit::restyle(QWidget* widget)
{
    if (!widget)
        return;
    // Qt only re-evaluates property selectors when the sheet is set; setting the same text again
    // makes it do so. A widget styled only through a parent's sheet is polished anew instead.
    const QString sheet = widget->styleSheet();
    if (!sheet.isEmpty()) {
        widget->setStyleSheet(sheet);
        return;
    }
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
