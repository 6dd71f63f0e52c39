#pragma once

#include <QWidget>

class CAppSettings;
class CDataFile;
class CIconList;
class CTranslate;
class QPushButton;

// The designer's left panel: the report's pages above, its blocks below, each list with its row
// of small buttons. The designer connects the buttons and the lists' signals; the panel only
// lays them out and drives the lists' click and drag machine.
class CReportPEPages : public QWidget
{
    Q_OBJECT
public:
    CReportPEPages(CDataFile* file, CAppSettings* settings, QWidget* parent);
    ~CReportPEPages() override;

    void updateLists();

    CDataFile* dataFile;
    CAppSettings* settings;
    CTranslate* translator;
    CIconList* pagesList;
    CIconList* blocksList;
    QPushButton* addBlockButton;
    QPushButton* deleteBlockButton;
    QPushButton* blockPropertiesButton;
    QPushButton* addPagesButton;
    QPushButton* deletePagesButton;
    QPushButton* pagesPropertiesButton;
    // Where a dragged tile floats: the designer, three levels up at construction.
    QWidget* dragHost;
    int timerId = 0; // the polling timer, running while the panel is shown
    bool styled = false;

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPushButton* makeButton(const QString& text, const char* toolTip);
};
