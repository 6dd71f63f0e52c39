#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class CAppSettings;
class CCollectorBase;
class CDataFile;
class CProgressDialog;
class CTranslate;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QWebView;

// The on-line template browser: the template site in a web view. A template link on that site
// names a collection file together with its pictures ("….zr?pic1,pic2"); clicking one downloads
// the pictures, then the file, hands them to the main window's template and starts its
// new-collection command in template mode. Any other link is simply followed in the view.
class CLoadTemplateDlg : public QWidget
{
    Q_OBJECT
public:
    CLoadTemplateDlg(CDataFile* file, QWidget* parent);
    ~CLoadTemplateDlg() override;

    // Whether the link is a template link of the configured template site.
    bool isTemplateLink(const QUrl& url) const;

    CAppSettings* settings;
    CTranslate* translator;
    CDataFile* dataFile;
    QStringList picturePaths;
    CProgressDialog* progress;
    QPushButton* progressCancelButton;
    QWebView* webView;
    QNetworkAccessManager* network;
    CCollectorBase* collector; // null when the window has no main window above it

protected:
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void downloadTeplate(QUrl url);
    void loadPage(QUrl url);
    void slotLoadFinished(QNetworkReply* reply);
    void slotExit();

private:
    QString t(const char* text) const;
    void closeHost();

    bool cancelled = false;
};

// The browser's window; a plain dialog, so Escape closes it.
class CLoadTemplateDlgWin : public QDialog
{
    Q_OBJECT
public:
    CLoadTemplateDlgWin(CDataFile* file, QWidget* parent);

    CLoadTemplateDlg* loadTemplateDlg;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
