#pragma once

#include "scriptstruct.h"

#include <QDialog>
#include <QList>
#include <QString>

class CDataFile;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The "Parser Settings" dialog: which field of the open collection receives each kind of data a
// parser delivers ("Title", "Year", "Image" ...). It is also the one reader of that mapping: the
// web look-up builds it unshown to learn the rows, and every destruction writes the combos'
// choices back to the collection's option map, so even a reader stores the merged, preselected
// mapping. One object serves one use: construct, optionally exec(), destroy.
class CParserSettings : public QDialog
{
    Q_OBJECT
public:
    // The widgets of one row, in row order.
    struct boxName {
        QString name;
        QComboBox* box = nullptr;
        int type = 0;
    };

    // keyList tells what the chosen parser delivers, and so which rows are shown:
    //  - "NEW_SCRIPT;" + "name;" per display name: the parser brings its own field set (the parser
    //    file's "Init" part 1) and only the listed names are shown;
    //  - an older parser's script text: a row is shown when the script calls the row's setter;
    //  - empty: every row of the built-in field set is shown.
    // "Title", "Image" and "Links" are always shown. `updater` works on the updater's mapping.
    CParserSettings(CDataFile* file, QString keyList, QWidget* parent, bool updater);
    // Stores the choices under settingKey, whichever way the dialog ended or if it never showed.
    ~CParserSettings() override;

    // The field text id of the first row named `name`; empty when there is none.
    static QString getIdField(CParserSettings* settings, QString name);

    // The rows used when the parser brings no field set of its own, in display order.
    static const QList<dataType>& builtInFieldSet();
    // The script-side setter by which an older parser delivers a display name; empty when none.
    static QString setterOf(const QString& name);
    // The rows of a stored mapping; records that do not split into three pieces are skipped.
    static QList<dataType> readStored(const QString& value);
    // The stored rows brought in line with a field set: rows of the set missing from the stored
    // ones are inserted at their set position, stored rows of a set name keep their choice, and
    // stored rows of names the set lacks stay where they are.
    static QList<dataType> mergeRows(QList<dataType> stored, const QList<dataType>& fieldSet);

    CDataFile* file = nullptr;
    // The rows as loaded; the user's choices reach only the option map, on destruction.
    QList<dataType> dataList;
    QList<boxName> boxList;
    QString settingKey;
    QPushButton* doneButton = nullptr;
    QScrollArea* scrollArea = nullptr;
    QFrame* contentFrame = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QGridLayout* rowsLayout = nullptr;
    QHBoxLayout* buttonLayout = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<dataType> parserFieldSet() const;
    void applyStyle();
    void applyVisibility(const QString& keyList);
    void buildRows();
    void fitToScreen();
    QString t(const QString& text) const;

    bool m_styled = false;
};
