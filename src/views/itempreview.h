#pragma once

#include "datafile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class CAppSettings;
class CFastEdit;
class CPreviewView;
class CStats;
class CTranslate;
class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;

// The right-hand pane of the main window: the current item's card in a web view, the statistics
// of the shown items, or the fast-edit panel. It also builds the card template of the current
// card layout and turns it into one item's HTML.
class CItemPreview : public QWidget
{
    Q_OBJECT
public:
    CItemPreview(CDataFile* collection, QWidget* parent = nullptr);
    ~CItemPreview() override;

    void setCurrentItem(CDataFile* collection, CDataFile::slinedata* item);
    // As setCurrentItem, but the card is drawn again only when it would differ from the one shown:
    // a refill that leaves the same item current redraws nothing, while a command that changed
    // what the item holds, or how it is shown, is seen at once.
    void showItem(CDataFile* collection, CDataFile::slinedata* item);
    // The shown item, looked up by its number each time: deleting, reloading or synchronising
    // items never leaves the pane with a freed record. Null when it is gone.
    CDataFile::slinedata* currentItem() const;
    void clearCurrentItem()
    {
        currentItemNumber = -1;
        cardShown = false;
        shownHtml.clear();
    }
    // The number of the item whose card the pane shows; -1 for the welcome text, a blank card or
    // a forgotten item.
    int shownItemNumber() const { return cardShown ? currentItemNumber : -1; }
    void updateDetails();
    void setDefaulText();
    void loadMenuTemplates();
    void genItemHTML(QString& html, CDataFile* collection, CDataFile::slinedata* item);
    static void removeHtmRow(QStringList& parts, int index);
    QString genTemplateField(int zone, bool heading, const CDataFile::layoutType* layout);
    void OnFastEdit(QWidget* widget);
    bool isFastEditActive() const;
    void updateSize();
    // The menu of diagram sets, opened at a point of the screen.
    void popupStatSettings(const QPoint& at);

    // The built-in card frame at the given scale, with its six zone slots.
    static QString builtInFrame(double scale);
    // The folder that holds downloaded card frames, ending in "/".
    QString templateFolder() const;
    static QString templateFolder(const CAppSettings* settings);
    // Whether a frame name is a bare file name that may be looked up in the template folder.
    static bool isBareFrameName(const QString& name);
    // The Text value with "custom-files:///" pointed at the collection's attached files and
    // its web and file addresses made links.
    QString linkedText(const QString& text) const;
    QString attachedFilesUrl() const;
    // Whether a link of the card may open without asking.
    bool isSafeLink(const QUrl& url) const;

    // Frames larger than this are not card frames; only this much is read.
    static constexpr qint64 maxFrameBytes = 5 * 1024 * 1024;

    CDataFile* collection;
    CTranslate* translator;
    int currentItemNumber = -1;
    bool cardShown = false;
    CPreviewView* cardView;
    QWidget* cardBacking;
    QScrollArea* statsArea;
    CStats* statsView;
    QScrollArea* fastEditArea;
    CFastEdit* fastEditLabel;
    QWidget* fastEditWidget = nullptr;
    QMenu* layoutMenu;
    QActionGroup* layoutGroup;
    QList<QAction*> layoutActions;
    QMenu* settingsMenu;
    QMenu* diagramSetMenu;
    QActionGroup* diagramSetGroup = nullptr;
    QList<QAction*> diagramSetActions;
    QString cardTemplate;
    QUrl cardBaseUrl;
    // The HTML and base the card view was last given for an item; empty when it shows none.
    QString shownHtml;
    QUrl shownBaseUrl;
    int topOffset = 0;
    int heightReduction = 0;
    QWidget* leftStrip;
    QWidget* topStrip;

signals:
    void signalLoadTemplate();

public slots:
    void OnTemplateChange(const CDataFile::layoutType* layout = nullptr);
    void OnDetails();
    void OnStat();
    void slotStatsRefresh();
    void OnLink(const QUrl& url);
    void OnPrint();
    void slotStatsDialog();
    void slotStatSettings();
    void OnCatChange();

private slots:
    void setHTMLPreview();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString t(const QString& text) const;
    double scale() const;
    void showCard(CDataFile::slinedata* item);
    void showCard(CDataFile::slinedata* item, const QString& html);
    QString readFrame(const QString& frameName, bool* opened) const;
    bool ownsLayoutMenu = false;
};
