/*
 * Builds the Location editor from two decimal-only lines and a map button, and lays them out by
 * hand on each resize. The button turns the two line texts into a map link and opens it in the
 * browser. A mass-edit mark change on either line is copied to the widget and to both lines.
 * ready() gives the lines their starting mark from the widget's own mark.
 */
#include "locationwidget.h"

#include "appsettings.h"
#include "appstyle.h"
#include "lineedit.h"
#include "massedit.h"
#include "translate.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>

const QString CLocationWidget::mapHost = QStringLiteral("https://maps.google.com");

CLocationWidget::CLocationWidget(bool* modifierFlag, CAppSettings* settings, QWidget* parent)
    : QWidget(parent),
      settings(settings),
      translator(settings ? settings->translator : nullptr),
      modifier(modifierFlag ? modifierFlag : &ownFlag)
{
    mapButton = new QPushButton(QStringLiteral("m"), this);
    const QString tip = QStringLiteral("Show Map");
    mapButton->setToolTip(translator ? translator->t(tip) : tip);
    // With no holder given, each line moves its own mark and then signals slotEditedEvent, which
    // copies that mark to the widget and the other line.
    latitudeEdit = new CLineEdit(modifier, this, nullptr);
    longitudeEdit = new CLineEdit(modifier, this, nullptr);
    for (CLineEdit* line : {latitudeEdit, longitudeEdit})
        line->setValidator(new CNumberValidator(CNumberValidator::Decimal, line));

    connect(mapButton, &QPushButton::clicked, this, &CLocationWidget::OnViewLocation);
    connect(latitudeEdit, &CLineEdit::signalMouseClickEv, this, &CLocationWidget::slotEditedEvent);
    connect(longitudeEdit, &CLineEdit::signalMouseClickEv, this, &CLocationWidget::slotEditedEvent);

    if (settings && settings->style) {
        settings->style->setWidgetStyle(mapButton, DLG_MANAGER, WT_BUTTON);
        settings->style->setWidgetStyle(latitudeEdit, DLG_MANAGER, WT_EDIT);
        settings->style->setWidgetStyle(longitudeEdit, DLG_MANAGER, WT_EDIT);
    }
}

QString CLocationWidget::genLocationURL(QString latitude, QString longitude)
{
    return mapHost + QStringLiteral("/maps?f=q&q=") + latitude + QLatin1Char(',') + longitude;
}

QString CLocationWidget::genLocationURL(double latitude, double longitude)
{
    // Six significant digits: 48.858844 is written as 48.8588.
    return genLocationURL(QString::number(latitude, 'g', 6), QString::number(longitude, 'g', 6));
}

void CLocationWidget::OnViewLocation()
{
    // The map service makes sense of whatever the user typed; the browser shows its answer.
    const QString link = genLocationURL(latitudeEdit->text(), longitudeEdit->text());
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

void CLocationWidget::slotEditedEvent()
{
    // The location is stored or left as one value, so both lines follow whichever was touched.
    if (!CMassEdit::isActive(this))
        return;
    const QString value = CMassEdit::held(modifier) ? CMassEdit::untouched : CMassEdit::edited;
    CMassEdit::setMark(this, value);
    CMassEdit::setMark(latitudeEdit, value);
    CMassEdit::setMark(longitudeEdit, value);
}

void CLocationWidget::ready()
{
    // Each line checks its own mark before taking part in mass edit, so the lines react only after
    // this call has marked them.
    const QString value = CMassEdit::isActive(this) ? CMassEdit::untouched : CMassEdit::off;
    CMassEdit::setMark(latitudeEdit, value);
    CMassEdit::setMark(longitudeEdit, value);
}

void CLocationWidget::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    // Example: w = 222 gives half = 100. Latitude then covers 0..99, longitude 103..202, and the
    // 16-pixel button 206..221.
    const int half = (w - 22) / 2;
    latitudeEdit->setGeometry(0, 0, half, h);
    longitudeEdit->setGeometry(half + 3, 0, half, h);
    mapButton->setGeometry(w - 16, 0, 16, h);
    QWidget::resizeEvent(event);
}
