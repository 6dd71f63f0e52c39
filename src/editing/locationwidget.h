#pragma once

#include <QString>
#include <QWidget>

class CAppSettings;
class CLineEdit;
class CTranslate;
class QPushButton;

// Editor of a Location field: latitude and longitude lines in decimal degrees and an "m" button
// that shows the place on a public map in the user's browser. The entry form writes and reads the
// two lines directly.
class CLocationWidget : public QWidget
{
    Q_OBJECT
public:
    // modifierFlag: the entry form's Control flag; null for previews (an own, always clear flag
    // is used then).
    CLocationWidget(bool* modifierFlag, CAppSettings* settings, QWidget* parent = nullptr);

    // The map link for two coordinate texts, inserted as given.
    static QString genLocationURL(QString latitude, QString longitude);
    // The map link for two numbers, each written with six significant digits.
    static QString genLocationURL(double latitude, double longitude);
    // The host of the map service the links point at; the program itself never contacts it.
    static const QString mapHost;

    CAppSettings* settings;
    CTranslate* translator;
    QPushButton* mapButton;
    CLineEdit* latitudeEdit;
    CLineEdit* longitudeEdit;

public slots:
    void OnViewLocation();
    void slotEditedEvent();
    void ready();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool* modifier;
    bool ownFlag = false;
};
