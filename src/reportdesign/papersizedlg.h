#pragma once

#include "hostdialog.h"

#include <QString>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CTranslate;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Name and size of a report, page, block or card design, with a table of standard papers, an
// orientation and inch or millimetre units; for a page a repeat count replaces the size.
//
// Use: build a CPaperSizeDlgWin, write the name into `nameEdit` and a size in inches (two
// decimals) into `widthEdit` and `heightEdit`, call selPaperCombo(); for a page also set
// `repeatCount` and call addSeqCombo(). Run the host; when `result` is 0 read `nameEdit`,
// `width` and `height` (inches, 0.1 to 50) and `repeatCount`. A page unit is 1/101.6 inch.
// The card form (mode 1) leaves the two fields as whole numbers that its caller interprets.
class CPaperSizeDlg : public QWidget
{
    Q_OBJECT
public:
    // One row of the paper table. Placeholder rows ("Custom" and the separators) carry no size.
    struct SPageSizes {
        QString name;
        double width = 0;
        double height = 0;
        int units = 0; // 0 inches, 1 millimetres
        bool placeholder = true;
    };

    enum { CardMode = 1 };
    enum Units { Inches = 0, Millimetres = 1 };

    // sizeOnly: the form for one page or block (no paper table, no orientation). mode 1 is the
    // card form; the report callers pass -5.
    CPaperSizeDlg(CAppSettings* settings, QWidget* parent, bool sizeOnly, int mode);

    // Selects the paper that the size in the fields matches within 0.02 inch, upright or turned,
    // and locks the fields to it. In the sizeOnly and card forms the fields stay as written.
    void selPaperCombo();
    // Replaces the size controls by the repeat count drop-down (page properties).
    void addSeqCombo();

    void connectUI();
    void disconnectUI();

    // The dialog's height in the current form; its width is always 400.
    int dialogHeight() const;

    QString title;
    int mode;
    bool sizeOnly;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QLineEdit* nameEdit;
    QComboBox* paperCombo;
    QComboBox* orientationCombo; // 0 "Vertical", 1 "Horizontal"
    QLineEdit* widthEdit;
    QLineEdit* heightEdit;
    QComboBox* unitsCombo;        // 0 "inches", 1 "mm"
    QComboBox* seqCombo = nullptr; // only after addSeqCombo()
    QLabel* titleLabel;
    QLabel* sizeLabel;
    QLabel* xLabel;
    CAppSettings* settings;
    CTranslate* translator;
    int result = -1; // 0 after Ok
    int units = Inches;
    QVector<SPageSizes> pageSizes;
    // After Ok the size in inches; before, the form's initial size.
    double width;
    double height;
    int repeatCount = 0; // 0 "All"

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnOk();
    void OnCancel();
    void OnExit();
    void OnPSCombo(int row);
    void OnOrientationCombo(int orientation);
    void OnUnitsCombo(int units);
    void OnTextChanged();

private:
    bool isCard() const { return mode == CardMode; }
    double fieldValue(QLineEdit* edit) const;
    void setSizeEnabled(bool enabled);
    void closeHost(bool accepted);
};

// The window of the paper size dialog; Escape, Return and Enter never end it.
class CPaperSizeDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CPaperSizeDlgWin(CAppSettings* settings, QWidget* parent, bool sizeOnly, int mode);

    CPaperSizeDlg* dlg;
};
