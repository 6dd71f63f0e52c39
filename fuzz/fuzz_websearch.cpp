// Result pages come from four outside web sites: collecting picture addresses from any page under
// each site's rule, and building the results page the view shows, must never crash, and the
// results page must hold exactly one picture per found address, whatever an address contains.
#include "websearchrules.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Creates the application once, on the first call, with "-platform offscreen" in its arguments;
// the statics keep argc and argv alive for as long as the application exists, which QApplication
// requires.
QApplication* application()
{
    static int argc = 3;
    static char name[] = "fuzz_websearch";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Scripts, plugins and automatic image loading are turned off, so loading a fuzzed page only
// parses it and cannot run its code or fetch its pictures.
QWebPage* quietPage()
{
    auto* page = new QWebPage;
    QWebSettings* s = page->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::AutoLoadImages, false);
    return page;
}

// Blocks until the frame reports loadFinished or 10 seconds pass. With asHtmlText the bytes are
// decoded as UTF-8 and set as text; otherwise the raw bytes are handed over with a text/html type.
void load(QWebPage* page, const QByteArray& bytes, bool asHtmlText)
{
    bool done = false;
    QEventLoop loop;
    const auto connection = QObject::connect(page, &QWebPage::loadFinished, [&] {
        done = true;
        loop.quit();
    });
    if (asHtmlText)
        page->mainFrame()->setHtml(QString::fromUtf8(bytes));
    else
        page->mainFrame()->setContent(bytes, QStringLiteral("text/html"));
    // loadFinished can fire inside setHtml or setContent, so the loop runs only when it has not
    // fired yet.
    if (!done) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The lambda captures this call's locals by reference while the page lives on, so a later
    // loadFinished must not reach it.
    QObject::disconnect(connection);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    // Both pages are reused across runs: one holds the fuzzed input, the other the results page
    // built from it.
    static QWebPage* site = quietPage();
    static QWebPage* results = quietPage();
    CWebSearchSites sites;
    sites.delcampeImages = QStringLiteral("del.test");
    sites.colnectImages = QStringLiteral("col.test");

    load(site, QByteArray(reinterpret_cast<const char*>(data), int(size)), false);
    const QWebElement root = site->mainFrame()->documentElement();
    for (int rule = CWebSearchRules::EBay; rule <= CWebSearchRules::Colnect; ++rule) {
        QList<QString> found;
        CWebSearchRules::collect(rule, root, sites, found);
        const QString page = CWebSearchRules::resultsPage(found);
        load(results, page.toUtf8(), true);
        // A mismatch here means some address ended its attribute or tag early, or opened one of
        // its own.
        const int shown = results->mainFrame()->findAllElements(QStringLiteral("img")).count();
        if (shown != found.size())
            abort();
    }
    return 0;
}
