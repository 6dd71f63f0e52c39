#include "websearchrules.h"

#include "benchmain.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

// A result page as the sites send it: per entry a wrapper, a link, a thumbnail and a title, about
// 50 bytes per element, so 20,000 elements make a page of about 1 MB.
static QString resultPage(int elements)
{
    QString html = QStringLiteral("<html><head><title>results</title></head><body>");
    for (int i = 0; i < elements / 4; ++i)
        html += QStringLiteral("<div class='it'><a href='https://img.del.test/img_large/auction/%1.jpg'>"
                               "<img class='s-productImage' src='http://col.test/images/t/%1/thumbs.jpg'></a>"
                               "<span>Silver thaler %1, good condition, lot of five</span></div>")
                    .arg(i);
    return html + QStringLiteral("</body></html>");
}

struct LoadedPage {
    QWebPage page;
    explicit LoadedPage(int elements)
    {
        page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
        page.settings()->setAttribute(QWebSettings::AutoLoadImages, false);
        bool done = false;
        QEventLoop loop;
        QObject::connect(&page, &QWebPage::loadFinished, [&] {
            done = true;
            loop.quit();
        });
        page.mainFrame()->setHtml(resultPage(elements));
        if (!done) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
};

static CWebSearchSites sites()
{
    CWebSearchSites s;
    s.delcampeImages = QStringLiteral("del.test");
    s.colnectImages = QStringLiteral("col.test");
    return s;
}

// What a finished request does with the page: the site's rule over every element.
static void BM_WebSearchCollect(benchmark::State& state)
{
    const int elements = int(state.range(0));
    const int site = int(state.range(1));
    LoadedPage loaded(elements);
    const QWebElement root = loaded.page.mainFrame()->documentElement();
    const CWebSearchSites s = sites();
    int found = 0;
    for (auto _ : state) {
        QList<QString> images;
        CWebSearchRules::collect(site, root, s, images);
        found = images.size();
    }
    if (found != elements / 4)
        state.SkipWithError("wrong number of pictures");
    state.counters["elements"] = elements;
}
BENCHMARK(BM_WebSearchCollect)
    ->ArgsProduct({{2000, 20000, 100000}, {CWebSearchRules::EBay, CWebSearchRules::Amazon,
                                            CWebSearchRules::Delcampe, CWebSearchRules::Colnect}})
    ->Unit(benchmark::kMillisecond);

// Baseline: the toolkit's own walk over every element, reading each tag name.
static void BM_WebSearchBaselineAllElements(benchmark::State& state)
{
    const int elements = int(state.range(0));
    LoadedPage loaded(elements);
    const QWebElement root = loaded.page.mainFrame()->documentElement();
    int count = 0;
    for (auto _ : state) {
        count = 0;
        for (const QWebElement& e : root.findAll(QStringLiteral("*")))
            count += e.tagName().size() > 0;
    }
    benchmark::DoNotOptimize(count);
    state.counters["elements"] = elements;
}
BENCHMARK(BM_WebSearchBaselineAllElements)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The results page built from the pictures of a large page.
static void BM_WebSearchResultsPage(benchmark::State& state)
{
    QList<QString> found;
    for (int i = 0; i < state.range(0); ++i)
        found << QStringLiteral("http://col.test/images/f/%1/thumbs.jpg?a=1&b=2").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(CWebSearchRules::resultsPage(found));
}
BENCHMARK(BM_WebSearchResultsPage)->Arg(500)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);

ZR_BENCHMARK_MAIN()
