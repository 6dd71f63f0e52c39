#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CAppSettings;
class QRandomGenerator;
class QWebElement;

// Where the web image search goes: the base address of each site, the image servers whose
// pictures the result pages are searched for, and the search engine's start page. Each one is a
// named value of the settings; an empty or missing value means the public site.
struct CWebSearchSites {
    QString eBay;
    QString amazon;
    QString delcampe;
    QString colnect;
    QString delcampeImages; // host name of Delcampe's picture server
    QString colnectImages;  // host name of Colnect's picture server
    QString startPage;

    static CWebSearchSites fromSettings(const CAppSettings* settings);
};

// The pure parts of the web image search: request addresses, the per-site rules that pick picture
// addresses out of a result page, and the pages the view shows.
class CWebSearchRules
{
public:
    enum Site { EBay = 0, Amazon = 1, Delcampe = 2, Colnect = 3 };

    // The phrase split at each blank, empty pieces kept.
    static QStringList words(const QString& phrase);
    // The first word, then "+" and each later word that is not empty; every word percent-encoded,
    // so that "&", "#" or "/" in a title stay part of the phrase.
    static QString joinedWords(const QString& phrase);
    // The eBay tracking suffix "&_trksid=pA.c0.mB.lC" from three draws of the generator.
    static QString eBayTracking(QRandomGenerator* random);
    static QString requestAddress(int site, const QString& phrase, const CWebSearchSites& sites,
                                  const QString& colnectKind, QRandomGenerator* random);

    // Whether the element passes the site's rule, and the picture address it then stands for (an
    // absent attribute reads as an empty text).
    static bool pictureOf(int site, const QWebElement& element, const CWebSearchSites& sites, QString& address);
    // Appends, in document order, the picture addresses of every element below root (root itself
    // is not tested); duplicates are kept.
    static void collect(int site, const QWebElement& root, const CWebSearchSites& sites, QList<QString>& found);

    static QString resultsPage(const QList<QString>& found);
    static QString processingPage(int site, const QString& label, const QString& phrase);
    static QString failurePage(const QString& text);
    static QString emptyPage();
};
