#pragma once

#include "hostdialog.h"

#include <QImage>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Database Settings": name, icon, largest stored image size, thumbnail settings and the field
// titles of the open collection, in two steps. "Finish" writes the name, the icon, the size and
// the titles itself; the caller reads the two preview lists and the localize box and applies them.
class CDBStructureDlg : public QWidget
{
    Q_OBJECT
public:
    CDBStructureDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CDataFile* file;
    CAppSettings* settings;
    CTranslate* translator;

    QWidget* stepOnePage;
    QWidget* stepTwoPage;
    QLineEdit* nameEdit;
    QComboBox* maxSizeCombo;
    QComboBox* previewCountCombo;
    QComboBox* previewQualityCombo;
    QCheckBox* localizeCheck;
    QListWidget* iconList;
    QPushButton* customIconButton;
    QPushButton* showAllButton;
    QTableWidget* fieldsTable;
    QPushButton* finishButton;
    QPushButton* backButton;
    QPushButton* nextButton;
    QPushButton* cancelButton;

    int result;
    // Set by "Finish" when the name, the icon or a field title changed, so the caller refreshes
    // its views even when the thumbnail settings stayed as they were.
    bool refreshRequest;

    // Side of the collection icon and of every icon offered for it.
    static constexpr int iconSide = 96;

    void initStyle();
    void genTableList();
    void updateBaseFile();
    void updateDataFromTable();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnExit();
    void OnOk();
    void OnStep1();
    void OnStep2();
    void OnCustomIcon();
    void OnShowAll();
    void OnCancel();
    void OnCurLang(bool checked);

private:
    // The alpha of "aimg.png" when it is an icon-sized picture, else a null image.
    QImage loadMask() const;
    void closeHost();
};

class CDBStructureDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CDBStructureDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CDBStructureDlg* dlg;
};

// Gives a picture the alpha of `mask`; a mask of another size leaves the picture's own alpha.
QImage applyIconMask(const QImage& picture, const QImage& mask);
