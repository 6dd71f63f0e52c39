#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// One row of the property grid: a label and a value edited in place. The owner builds the rows,
// hands them to CPropertiesWidget::setList and reads the value fields back after dataChanged().
class CPWItem : public QObject
{
    Q_OBJECT
public:
    // Editor kinds. Any other kind shows only its label and is never changed by the grid.
    enum Kind {
        KindText = 0,          // typed into the cell; value in `text`
        KindColor = 1,         // "..." opens the colour chooser; value in `color`
        KindFont = 2,          // "..." opens the text style dialog; value in `font`
        KindAlignment = 3,     // Left / Center / Right; value in `alignment` as 1, 4 or 2
        KindChoice = 5,        // drop-down of `choices`; value in `index`
        KindEditableChoice = 6 // editable drop-down of `choices`; value in `text`
    };

    CPWItem(QString label, QString text);
    CPWItem(QString label, QColor color);
    // Without this overload a Qt::GlobalColor would promote to int and pick the kind constructor.
    CPWItem(QString label, Qt::GlobalColor color);
    CPWItem(QString label, QFont font);
    // A row of the given kind with no value; the caller sets alignment, index, choices or text.
    CPWItem(QString label, int kind);

    int kind;
    QString label;
    // Value of a text row, edit text of an editable choice, or the sample text of a font row.
    QString text;
    QColor color;
    QFont font;
    int alignment = 1; // Qt horizontal flags: 1 left, 4 centred, 2 right
    int index = 0;
    QStringList choices;
    // The editors while the row is shown; they belong to the grid's table, not to the row.
    QPushButton* button = nullptr;
    QComboBox* combo = nullptr;

signals:
    void itemButtonClicked(CPWItem* item);

public slots:
    void OnItemButton();
    void OnItemCombo(int index);
};

// Two-column table of named properties. It knows nothing of what the values mean: the owner gives
// it a fresh list of rows for every selection and reads the rows back when dataChanged() arrives.
class CPropertiesWidget : public QWidget
{
    Q_OBJECT
public:
    CPropertiesWidget(CDataFile* file, CAppSettings* settings, QWidget* parent);
    ~CPropertiesWidget() override;

    // Shows the rows and takes ownership of them; the previous rows are released. Building the
    // table reports no change.
    void setList(QVector<CPWItem*> list);
    // Releases every row and editor and leaves only the two headers. Safe to call from inside a
    // row's own signal: rows and editors go with deleteLater(), so nothing that is emitting dies.
    void clear();

    const QVector<CPWItem*>& rows() const { return items; }
    // Commits what a cell's open editor holds, as leaving the cell does; dataChanged() follows
    // when it changed a row.
    void commitEdit();

    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    QVector<CPWItem*> items;
    // The inner view; the owner styles it.
    QTableWidget* table;

signals:
    // Some value may have changed; the owner reads the rows it passed in.
    void dataChanged();

public slots:
    void OnItemsActions(CPWItem* item);
    void OnItemsChanged(QTableWidgetItem* cell);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void editColor(CPWItem* item);
    void editFont(CPWItem* item);
    QComboBox* makeCombo(CPWItem* item, int row);
};
