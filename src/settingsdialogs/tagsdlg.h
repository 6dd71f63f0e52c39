#pragma once

#include "hostdialog.h"

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QPushButton;
class QTreeWidget;

// The tag filter: every Tags, Fixed Category and Category field with the values its items carry
// and their counts. "Done" writes the ticks into the collection's tag filter; closing the window
// any other way leaves the collection's tag filter as it was.
class CTagsDlg : public QWidget
{
    Q_OBJECT
public:
    CTagsDlg(CDataFile* file, CAppSettings* settings, QWidget* parent);

    // The stored stand-in for "no value"; never translated, so a filter reads the same in every
    // interface language.
    static const QString uncategorizedMarker;

    void updateList();
    void applyTagsToDB();

    // The tag filter kept in the collection's option map, so that it comes back with the file:
    // "tagFilterEna" holds the collection's switch, "filterEnaAndVal" each field's switch and
    // values. Texts holding the separators do not come back whole; stored files rely on this form.
    static void storeTagFilter(CDataFile* file);
    static void restoreTagFilter(CDataFile* file);

    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    QTreeWidget* tree;
    QPushButton* clearButton;
    QPushButton* doneButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void OnAll();
    void OnNone();
};

class CTagsDlgWin : public CHostDialog
{
    Q_OBJECT
public:
    CTagsDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent);

    CTagsDlg* tagsDlg;
};
