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

    // Adds one picture file, a choice of its own: a large photo goes on being stored beside the
    // window, and one that fails there later leaves the list alone.
    bool addImage(QString path);
    void addImage(idNameImg image, bool unused);
    void clearAll();
    void updateStates();
    // The boxes of a full list, of a picture the collection's folder refused and of a picture
    // that could not be read; the camera's and the web page's pictures are added under the same
    // rules.
    void showMaxReached();
    void showStoreFailure();
    // `notAdded`: the files chosen with it that were not added because of it.
    void showUnreadable(const QString& path, const PictureFailure& failure = PictureFailure(),
                        const QStringList& notAdded = QStringList());
    // Whether a picture added from a file is still being stored beside the window.
    bool isStoring() const;
    // The form is left without keeping its item: the pictures still being stored are not, and
    // leave the list.
    void stopStoring();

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
    // Adds the files of one choice in order, until the first that fails.
    void addFiles(const QStringList& files);
    bool addFile(const QString& path, int choice, const QStringList& chosenAfter);
    // The store has stored, or could not store, a picture this list added from a file.
    void pictureStored(int id, bool stored);
    // Takes the picture of `id` out of the list, and out of the store's queue while it is stored.
    void dropPicture(int id);
    // Forgets the choices none of whose pictures is still being stored.
    void forgetSettledChoices();
    void showBusy();
    int rowOf(int id) const;
    // Where the picture of `id` is among those added from files; -1 when it is not.
    int addedAt(int id) const;
    // A new last row for a picture, selected and current.
    void appendRow(int id, const QString& name, const QIcon& icon);

    // The pictures added from files, in the order they were added, for as long as a picture of
    // their choice (one file dialog, one drop) is still being stored: one that fails takes the
    // pictures chosen after it out of the list, but not those of another choice.
    struct Added {
        int id;
        QString path;
        int choice;
        bool storing;
    };
    QList<Added> added;
    int lastChoice = 0;
    bool busyShown = false;
};
