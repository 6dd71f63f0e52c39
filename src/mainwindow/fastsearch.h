#pragma once

#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QLineEdit;
class QPushButton;
class QToolButton;

// The quick search: a settings button and a line edit that the main window lays into its tool
// bar (the widget itself stays hidden), and a clear button inside the line edit.
class CFastSearch : public QWidget
{
    Q_OBJECT
public:
    CFastSearch(CDataFile* collection, QWidget* parent);

    CDataFile* collection = nullptr;
    CAppSettings* settings = nullptr;
    CTranslate* translator = nullptr;
    QToolButton* settingsButton = nullptr; // placed in the tool bar by the main window
    QLineEdit* lineEdit = nullptr;
    QPushButton* clearButton = nullptr;

public slots:
    void OnClear();
    void OnTextEdited(QString text);

signals:
    void update(QString text);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
