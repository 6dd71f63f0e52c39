#pragma once

#include "hostdialog.h"

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CREPage;
class CReportPE;
class CTSContainer;
class CTSItem;
class CTranslate;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The layout of a card: the fields below the icon and beside it (field indices, top to
// bottom), the icon's size and the card's size.
struct itemViewParam {
    QList<uint> bottomFields = {0};
    QList<uint> rightFields;
    int iconSize = 70;
    int cardSize = 200;
};

// How one generated field is shown: which image of an Image List field (-1 none chosen) and the
// horizontal alignment of a text (1 left, 4 centred, 2 right).
struct reourtParamSet {
    int imageNumber = -1;
    int alignment = 1;
};

// "Quick cards creator": a new card design from a card size, an icon size, a background and the
// fields dragged below and beside the icon, with a live preview of the collection's first item.
// Ok generates the page and opens it in the card designer, where the user refines and saves it.
//
// loadSettings and addField are also the card layout rules of the cards view's default card and
// work without a dialog.
class CThumbnailSetting : public QWidget
{
    Q_OBJECT
public:
    CThumbnailSetting(CDataFile* file, CAppSettings* settings, QWidget* parent);

    // The default card; nothing is stored, so the collection is not read.
    static itemViewParam loadSettings(CDataFile* file);
    // The card layout is not kept anywhere.
    void saveSettings(itemViewParam& param, CDataFile* file);
    // One field on page at a viewport point of doc (mapped through its current page's view),
    // sized size. Nothing is placed for an index past the collection's fields.
    static void addField(QPoint viewPoint, int fieldIndex, CREPage* page, CReportPE* doc, CDataFile* file,
                         QSize size, reourtParamSet param);
    // The icon (when iconField names one) and the fields of both lists on doc's current page.
    void addFields(CReportPE* doc, int iconField);
    // addField at a point of the 7.5-pixel grid counted from the page's origin.
    void addFieldGrid(int column, int row, int fieldIndex, CREPage* page, CReportPE* doc, QSize size,
                      reourtParamSet param);
    void loadField();
    void initStyle();
    void clearSel();
    void checkCurItem();
    void updateFields();

    static constexpr double cell = 7.5;
    QStringList backgroundFiles;
    QList<CTSContainer*> lists; // "Field Bottom", "Field Right", "Available fields"
    CTSItem* selectedTile = nullptr;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    QList<uint> bottomFields;
    QList<uint> rightFields;
    int iconSize = 70;
    int cardSize = 200;
    int result = 0; // 1 once the designer opened by Ok has saved a design

    QPushButton* okButton;
    QPushButton* cancelButton;
    QLabel* previewLabel;
    QSpinBox* cardSizeSpin;
    QSpinBox* iconSizeSpin;
    QComboBox* backgroundCombo;

public slots:
    void OnOk();
    void OnItemSelected(void* tile);
    void slotLoadPreview();
    void slotItemChanged(QModelIndex index);

signals:
    void signalPress();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Reads the two lists' field indices, in list order.
    void readFieldLists();
    // Sizes the designer's current page for the card, sets the background and adds the fields.
    void generateCard(CReportPE* doc, int size);
    void closeHost();
};

// The window of the quick cards creator.
class CThumbnailSettingWin : public CHostDialog
{
    Q_OBJECT
public:
    CThumbnailSettingWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CThumbnailSetting* dlg;
};
