#pragma once

#include <QWebView>

class CDataFile;

// The web view of the item card. A double click on a thumbnail opens the full picture; the card
// has no context menu. Card content is outside data, so every page it gets runs no scripts or
// plug-ins and local content cannot reach the network.
class CPreviewView : public QWebView
{
    Q_OBJECT
public:
    CPreviewView(CDataFile* collection, QWidget* parent = nullptr);
    ~CPreviewView() override;

    // Applies the safe settings to the current page, made here when there is none (the view makes
    // none of its own before content is shown; a new one is made after setPage(nullptr)).
    void prepareSafePage();
    // The settings every page that shows card content gets: pictures load, no scripts, plug-ins
    // or Java, and local content cannot reach remote addresses. With localOnly the page loads
    // nothing over the network at all (pages that only print cards need nothing from it).
    static void makeSafe(QWebPage* page, bool localOnly = false);
    // The picture file a double click at the point would open, or an empty text.
    QString pictureAt(const QPoint& pos);

    CDataFile* collection;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
