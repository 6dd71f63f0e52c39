#pragma once

#include "datafile.h"
#include "hostdialog.h"

#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CLMContainer;
class CLMItem;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// Arranges the item card: which fields each of the card's six zones shows and in which order,
// how titles and values are drawn, which frame the card is poured into and whether empty fields
// are left out. Every edit is previewed on the card at once through previewData; the
// collection's layouts change only on "Ok" (result 1), which the caller reads after exec().
class CLayoutManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CLayoutManagerDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);
    ~CLayoutManagerDlg() override;

    static constexpr int zoneCount = 6;
    static constexpr int dialogWidth = 800;
    static constexpr int dialogHeight = 590;

    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    // The collection's layouts as edited here; written back only on "Ok".
    QList<CDataFile::layoutType> layouts;
    // In zone-number order: a block's zone value is the index into this list.
    QList<CLMContainer*> zones;
    CLMItem* selectedItem = nullptr;
    bool hideEmptyAtStart;
    int result = 0;

    QPushButton* okButton;
    QPushButton* cancelButton;
    QCheckBox* titleHiddenBox;
    QPushButton* titleFontButton;
    QPushButton* titleColorButton;
    QCheckBox* valueHiddenBox;
    QPushButton* valueFontButton;
    QPushButton* valueColorButton;
    QComboBox* alignBox;
    QComboBox* imageCaptionBox;
    QComboBox* separatorBox;
    QComboBox* frameBox;
    QLabel* fontSample;
    QListWidget* layoutList;
    QPushButton* newButton;
    QPushButton* deleteButton;
    QCheckBox* hideEmptyBox;

    // Every tile of every zone, zone by zone, top to bottom.
    QList<CLMItem*> tiles() const;

    void initStyle();
    void updateFields();
    void paintViewerFont();
    void clearSel();

    // The rich text of the font sample for the given tile.
    QString fontSampleText(const CLMItem* item) const;
    // The name a user typed for a new layout, tidied; an empty string is no name.
    static QString tidyLayoutName(const QString& typed);

signals:
    void previewData(const CDataFile::layoutType* layout);

public slots:
    void OnOk();
    void OnExit();
    void OnItemSelected(void* item);
    void slotSelectSetting(int row);
    void slotDroped();
    void slotFontTitle();
    void slotFontValue();
    void slotColor();
    void slotColorVal();
    void slotHiddenTitle(bool checked);
    void slotHiddenValue(bool checked);
    void slotHiddenEF(bool checked);
    void OnCurrentAlignChanged(int index);
    void OnCurrentAlignNameImage(int index);
    void OnCurrentIndex5Changed(int index);
    void slotAddSetting();
    void slotDelSetting();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createZones();
    void createFieldControls();
    void fillFrameBox();
    CDataFile::layoutType* currentLayout();
    void chooseFont(QFont* font);
    void chooseColor(QColor* color);
    // The reason a typed name cannot name a new layout, or an empty string when it can.
    QString nameProblem(const QString& name) const;
};

// The host window of the layout manager; only the content's buttons and the title bar end it.
class CLayoutManagerDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CLayoutManagerDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CLayoutManagerDlg* layoutManagerDlg;
};
