#pragma once

#include "storage.h"

#include <QList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CEListWidget;
class CTranslate;
class QLabel;
class QListWidgetItem;
class QPushButton;

// The editor of an Image List or Icon field: thumbnails of the item's pictures with buttons to
// add, delete, clear, edit and move one to the front. Every picture it takes in is written to the
// image store at once; the widget keeps only the references, in display order, and never deletes
// a picture file (the collection's next save drops the ones no item refers to).
class CImageManager : public QWidget
{
    Q_OBJECT
public:
    // The modifier flag is accepted like every field editor's but not used: the image list never
    // changes its own mass-edit mark.
    CImageManager(bool* modifierFlag, QWidget* parent, int maxCount, CStorage* storage, CAppSettings* settings,
                  QWidget* owner, double scale);
    ~CImageManager() override;

    bool addImage(QString path);
    void addImage(idNameImg image, bool unused);
    void clearAll();
    void updateStates();
    // The boxes of a full list, of a picture the collection's folder refused and of a picture
    // that could not be read; the camera's and the web page's pictures are added under the same
    // rules.
    void showMaxReached();
    void showStoreFailure();
    void showUnreadable(const QString& path, const PictureFailure& failure = PictureFailure());
    // Whether a picture added from a file is still being stored beside the window.
    bool isStoring() const { return !storingImages.isEmpty(); }

    double scale;
    QWidget* ownerDialog;
    int maxCount;
    QPushButton* addButton;
    QPushButton* deleteButton;
    QPushButton* editButton;
    QPushButton* clearButton;
    QPushButton* moveFirstButton;
    CEListWidget* imageList;
    QList<idNameImg> images;
    QLabel* separator;
    int thumbWidth;
    int thumbHeight;
    bool iconMode;
    int iconWidth;
    int iconHeight;
    CStorage* storage;
    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    int pressedRow;
    bool* modifierFlag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public slots:
    void OnAddImage();
    void OnDeleteImage();
    void OnChangeImage();
    void OnClearAll();
    void OnMoveFirst();
    void OnEditImageName();
    void OnMoved();
    void OnSelected();
    void OnItemDoubleClicked(QListWidgetItem* item);

private:
    QPushButton* makeButton(const QString& tip, const QString& icon, int y);
    QIcon thumbnailOf(int id);
    // The row's icon from the thumbnail just made of a picture at hand; from the store without one.
    QIcon iconOf(const QImage& thumbnail, int id);
    // The store has stored, or could not store, a picture this list added from a file.
    void pictureStored(int id, bool stored);
    // Drops the pictures still being stored from `first` on, their rows and references with them.
    void cancelStoring(int first);
    void showBusy();
    int rowOf(int id) const;
    // Where the picture of `id` is among those still being stored; -1 when it is not.
    int storingAt(int id) const;
    // A new last row for a picture, selected and current.
    void appendRow(int id, const QString& name, const QIcon& icon);

    // Pictures added from files that the store is still storing, in the order they were added.
    struct Storing {
        int id;
        QString path;
    };
    QList<Storing> storingImages;
    bool busyShown = false;
};
