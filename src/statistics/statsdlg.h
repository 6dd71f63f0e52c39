/*
 * Declares the statistics manager widget and the host dialog that carries it. The widget holds raw
 * pointers to the collection, the settings, the translator and the statistics object it works
 * with. It also holds the combo boxes, edits and spin box that describe the current diagram set,
 * and the list of containers that hold the item tiles. Its slots answer those controls, and the
 * mouse overrides work alongside the dragging flag and the press point.
 */
#pragma once

#include "hostdialog.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CSDLContainer;
class CSDLItem;
class CStats;
class CTranslate;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// The statistics manager: composes the diagram sets of the statistics pane from item tiles. Every
// change reaches the pane at once; only "Ok" stores the sets in the collection, and every way
// out reloads what the collection holds.
class CStatsDlg : public QWidget
{
    Q_OBJECT
public:
    CStatsDlg(CDataFile* collection, CAppSettings* settings, CStats* stats, QWidget* parent);
    ~CStatsDlg() override;

    enum Column { FieldOrder = 0, Available = 1, Trash = 2 };

    QString title;
    QPushButton* newButton;
    QPushButton* deleteButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* editButton;
    QComboBox* colourCombo;
    QComboBox* styleCombo;
    QComboBox* dataSetCombo;
    QComboBox* sourceCombo;
    QComboBox* quantityCombo;
    QComboBox* outputCombo;
    QComboBox* sortCombo;
    QLineEdit* nameEdit;
    QSpinBox* widthSpin;
    QLineEdit* scriptEdit;
    QListWidget* setList;
    QList<CSDLContainer*> containers;
    // Starts as null, which means no tile is chosen.
    CSDLItem* selectedTile = nullptr;
    CDataFile* collection;
    CAppSettings* settings;
    CTranslate* translator;
    CStats* stats;
    // Starts false. Together with pressPoint, it is the only state the three mouse overrides can
    // carry from one event to the next.
    bool dragging = false;
    QPoint pressPoint;
    // The numeric field titled "quantity" that new tiles weigh their rows by.
    QString defaultQuantityField;

    void loadField();
    void initStyle();
    void updateFields();
    void checkCurItem();

public slots:
    void OnOk();
    void OnExit();
    void OnHide();
    void OnItemSelected(void* tile);
    void OnCurrentIndex1Changed(int index);
    void slotEnterTxt(QString text);
    void slotPress();
    void slotOnComboSet1(int index);
    void slotOnComboSet2(int index);
    void slotOnComboSet3(int index);
    void slotOnComboSet4(int index);
    void slotSetSpinBox(int value);
    void slotOnScriptEdit();
    void slotChangedStyle(int index);
    void slotOnSort(int index);
    void slotAddSetting();
    void slotDelSetting();
    void slotSelectSetting(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString t(const QString& text) const;
    CSDLItem* newTile(int column);
    bool holds(const CSDLItem* tile) const;
    QString firstSourceField() const;
    void rebuildStyleCombo();
};

// Host dialog for the statistics manager. dlg points to the CStatsDlg it carries, and the
// constructor takes the same four arguments as that widget.
class CStatsDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CStatsDlgWin(CDataFile* collection, CAppSettings* settings, CStats* stats, QWidget* parent);

    CStatsDlg* dlg;
};
