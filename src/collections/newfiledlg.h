#pragma once

#include "hostdialog.h"
#include "predefinedtypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The new-collection dialog: where the collection goes, its file name and display name, its
// predefined type and picture, and two preview settings. It runs in one of three modes:
//   0  a new collection of a predefined type; Create builds it into the caller's collection;
//   1  a new collection from template bytes the caller holds; the icon list starts with the
//      template's own picture and the caller writes the template out afterwards;
//   2  name and folder only, for a collection that is restored from elsewhere; nothing is built.
// The caller fills the folder box (and in mode 2 the file-name and collection-name boxes), calls
// initDBName, runs the host window and reads the members below after exec().
class CNewFileDlg : public QWidget
{
    Q_OBJECT
public:
    using sColTypeNames = CPredefinedTypes::sColTypeNames;

    // One text drawn on the first page: its rectangle in dialog coordinates and alignment.
    struct sPaintedLabel {
        QRect rect;
        QString text;
        int alignment;
    };

    CNewFileDlg(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode, QByteArray* templateBytes);
    ~CNewFileDlg() override;

    void initVals();
    void initDBName();
    void initStyle();
    bool validateDB();
    void constructBaseFile();
    // The labels the first page shows in this mode, as paintEvent draws them.
    QVector<sPaintedLabel> paintedLabels() const;

    QLineEdit* fileNameEdit;
    QLineEdit* folderEdit;
    QLineEdit* collectionNameEdit;
    QComboBox* typeBox;
    QListWidget* iconList;
    QComboBox* previewImagesBox;
    QComboBox* previewQualityBox;
    QWidget* firstPage;
    QPushButton* createButton;
    QPushButton* cancelButton;
    QPushButton* browseButton;
    QPushButton* customIconButton;
    QPushButton* showAllButton;

    int resultCode;           // -1 until Create succeeded, then 0
    QString newCollectionPath; // the new collection file, set once the names passed the checks
    int mode;
    QByteArray* templateBytes; // mode 1 only; owned by the caller
    CDataFile* dataFile;       // owned by the caller
    CAppSettings* settings;
    CTranslate* translator;
    QList<sColTypeNames> typeList;
    QImage alphaMask; // alpha of "aimg.png"; null when the picture is missing

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnExit();
    void OnOk();
    void OnBrowse();
    void OnCustomIcon();
    void OnCancel();
    void OnColTypeChanged(int index);
    void slotShowAllIcon();

private:
    QString t(const char* text) const;
    void closeHost();
    void placeControls();
    void refuse(const QString& text);
    void addTypeIcon(const QString& fileName, const QString& labelPrefix, const QImage& mask);
    QString typeIconFolder() const;
    // Type icon files of a type id, and of every kind at once (Custom, Simple and Empty Template).
    static QStringList typeIconFiles(int typeId);
    static QStringList allTypeIconFiles();
};

// The host window of the new-collection dialog. Escape, Return and Enter do nothing in it; only
// the dialog's buttons and the title bar's close button end it.
class CNewFileDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CNewFileDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent, int mode, QByteArray* templateBytes);

    CNewFileDlg* newFileDlg;
};
