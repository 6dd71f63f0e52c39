/*
 * Tests the item preview pane over a two-field collection built in a temporary folder. Pane builds
 * the settings, the collection and one "Standard" layout, then makes the pane last. Each test
 * changes that setup, calls the pane's slots (OnStat, OnDetails, OnFastEdit, loadMenuTemplates,
 * setCurrentItem, OnLink) and checks widget geometry, visibility, the rendered page or the URLs
 * handed to the desktop. UrlCatcher takes over desktop URL opening so link tests can count what
 * was opened. CModalSeam::hooks().exec receives each modal dialog and returns its answer, and
 * cleanup resets it after each test. Page loads finish asynchronously, so card checks first wait
 * on loadFinished.
 */
#include "appsettings.h"
#include "fastedit.h"
#include "infodlg.h"
#include "itempreview.h"
#include "modalseam.h"
#include "previewview.h"
#include "stats.h"
#include "translate.h"
#include "viewsfixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

using namespace ViewsFixture;

namespace {

// Records every URL the program hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Registers this object for five URL schemes, so QDesktopServices::openUrl with any of them
    // calls open here and starts no outside program. The slot is found by name, which is why open
    // sits under public slots.
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters each scheme it registered, so no later openUrl call reaches a destroyed catcher.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // URLs in the order they arrived; tests check the count and the last one.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Builds a layout with one block per field id, in the given order. Each block gets 12-point Arial
// for title and value, no separator line, left alignment and hidden pictures; pos is not set here.
DF::layoutType layout(const QString& name, const QList<QString>& ids)
{
    DF::layoutType l;
    l.name = name;
    l.htmlFrame = QStringLiteral("default");
    for (const QString& id : ids) {
        DF::layoutBlock b;
        b.fieldID = id;
        b.titleFont = QFont(QStringLiteral("Arial"), 12);
        b.valueFont = QFont(QStringLiteral("Arial"), 12);
        b.emptyLine = QStringLiteral("none");
        b.align = QStringLiteral("left");
        b.imageMode = QStringLiteral("hide");
        l.blocks.append(b);
    }
    return l;
}

struct Pane {
    // Its path is both the data folder and the folder passed to open, and it is removed when the
    // Pane is destroyed.
    QTemporaryDir dir;
    CAppSettings settings;
    // Declared after settings, whose address it takes, because members are built in declaration
    // order.
    DF df{nullptr, &settings, false};
    // Declared last, so the pane is destroyed before the collection and settings it was given.
    std::unique_ptr<CItemPreview> pane;

    explicit Pane(double scale = 1.0)
    {
        // The statistics and fast-edit tests vary this scale.
        settings.sizeFactor = scale;
        settings.dataFolder = dir.path();
        df.doc.fields = {field(DF::ET_STRING, QStringLiteral("name"), QStringLiteral("Name")),
                         field(DF::ET_TEXT, QStringLiteral("notes"), QStringLiteral("Notes"))};
        open(df, dir.path());
        df.fileName = QStringLiteral("Coins.zr");
        df.layouts = {layout(QStringLiteral("Standard"), {QStringLiteral("name"), QStringLiteral("notes")})};
        // The pane is made only after the fields and layouts are in place.
        pane.reset(new CItemPreview(&df));
    }
    // Shows the item's card and waits for the page to finish.
    bool show(DF::slinedata* item)
    {
        // The spy exists before the call, so a load that finishes inside setCurrentItem is still
        // counted. Only if none has finished does it wait, for up to a minute.
        QSignalSpy done(pane->cardView, &QWebView::loadFinished);
        pane->setCurrentItem(&df, item);
        return done.count() > 0 || done.wait(60000);
    }
    // Plain text of the rendered card; the blank-card checks expect it to be empty.
    QString bodyText() { return pane->cardView->page()->mainFrame()->toPlainText(); }
};

} // namespace

class tst_ItemPreview : public QObject
{
    Q_OBJECT
private slots:
    // Hooks set by a test may capture its locals by reference, so they are cleared after every
    // test function.
    void cleanup() { CModalSeam::resetHooks(); }
    void layoutWithInsets_data();
    void layoutWithInsets();
    void statisticsHeightBoundary_data();
    void statisticsHeightBoundary();
    void fastEditLabelAtScale();
    void modes();
    void layoutMenu();
    void layoutMenuWithoutLayouts();
    void welcomeText();
    void blankCardForNoItemAndVanishedItem();
    void rightColumnKeepsItsLinesWhole();
    void scriptsInItemTextsNeverRun();
    void linksOpenSafelyOrAfterAsking();
};

void tst_ItemPreview::layoutWithInsets_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("reduction");
    QTest::addColumn<QRect>("card");
    // The card starts at y = top, and the expected heights work out as 500 − 7 − 1 = 492 and 500 −
    // 0 − 1 = 499.
    QTest::newRow("side by side") << 7 << 4 << QRect(0, 7, 600, 492);
    QTest::newRow("stacked") << 0 << -3 << QRect(0, 0, 600, 499);
}

void tst_ItemPreview::layoutWithInsets()
{
    QFETCH(int, top);
    QFETCH(int, reduction);
    QFETCH(QRect, card);
    Pane p;
    p.pane->topOffset = top;
    p.pane->heightReduction = reduction;
    p.pane->resize(600, 500);
    p.pane->updateSize();
    // Card view, its backing and the statistics area share one rectangle, while the fast-edit area
    // keeps the whole 600 × 500 pane.
    QCOMPARE(p.pane->cardView->geometry(), card);
    QCOMPARE(p.pane->cardBacking->geometry(), card);
    QCOMPARE(p.pane->statsArea->geometry(), card);
    QCOMPARE(p.pane->fastEditArea->size(), QSize(600, 500));
}

void tst_ItemPreview::statisticsHeightBoundary_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("statsHeight");
    QTest::addColumn<int>("policy");
    // At scale 1, a height of 280 gives 280 − 20 = 260, which still takes the scrolling branch,
    // with the view at 260 + 14 = 274. At 281 the view fills the pane at 281 − 4 = 277, with no
    // scroll bar.
    QTest::newRow("H - 20 = 260 s takes the scrolling branch") << 1.0 << 280 << 274 << int(Qt::ScrollBarAlwaysOn);
    QTest::newRow("one pixel more fills the pane") << 1.0 << 281 << 277 << int(Qt::ScrollBarAlwaysOff);
    // At scale 1.5 the limit is 260 × 1.5 = 390, which 410 − 20 reaches exactly, so the view is
    // 390 + 14 = 404 and the bar stays on.
    QTest::newRow("scaled boundary") << 1.5 << 410 << int(260 * 1.5 + 14) << int(Qt::ScrollBarAlwaysOn);
}

void tst_ItemPreview::statisticsHeightBoundary()
{
    QFETCH(double, scale);
    QFETCH(int, height);
    QFETCH(int, statsHeight);
    QFETCH(int, policy);
    Pane p(scale);
    p.pane->resize(300, height);
    p.pane->updateSize();
    QCOMPARE(p.pane->statsView->height(), statsHeight);
    QCOMPARE(int(p.pane->statsArea->verticalScrollBarPolicy()), policy);
}

void tst_ItemPreview::fastEditLabelAtScale()
{
    Pane p(1.5);
    p.pane->resize(500, 400);
    p.pane->OnFastEdit(nullptr);
    p.pane->updateSize();
    // The pane is not shown yet, so this also accepts an inactive fast edit while it is invisible.
    // After show() below it must be active.
    QVERIFY(p.pane->isFastEditActive() || !p.pane->isVisible());
    QVERIFY(!p.pane->fastEditArea->isHidden());
    QVERIFY(p.pane->cardView->isHidden());
    // The label is sized past the 500 × 400 pane: at least 1200 wide and exactly 855 high at this
    // scale.
    QVERIFY(p.pane->fastEditLabel->width() >= 1200);
    QCOMPARE(p.pane->fastEditLabel->height(), 855);

    // An embedded form becomes a child of the label and is drawn into its picture.
    QWidget* form = new QWidget;
    form->setStyleSheet(QStringLiteral("background: red;"));
    p.pane->show();
    p.pane->OnFastEdit(form);
    // The form is reparented into the label and stretched to its size.
    QCOMPARE(form->parentWidget(), static_cast<QWidget*>(p.pane->fastEditLabel));
    QCOMPARE(form->size(), p.pane->fastEditLabel->size());
    QVERIFY(p.pane->isFastEditActive());
    QVERIFY(!p.pane->fastEditLabel->pixmap(Qt::ReturnByValue).isNull());
    // Going back to the card turns fast edit off but leaves the form inside the label.
    p.pane->OnDetails();
    QCOMPARE(form->parentWidget(), static_cast<QWidget*>(p.pane->fastEditLabel));
    QVERIFY(!p.pane->isFastEditActive());
}

// The pane opens on the card. OnStat swaps to statistics, and OnDetails swaps back and hides both
// the statistics and the fast-edit areas.
void tst_ItemPreview::modes()
{
    Pane p;
    p.pane->show();
    QVERIFY(p.pane->cardView->isVisible());
    QVERIFY(!p.pane->statsArea->isVisible());
    p.pane->OnStat();
    QVERIFY(!p.pane->cardView->isVisible());
    QVERIFY(!p.pane->cardBacking->isVisible());
    QVERIFY(p.pane->statsArea->isVisible());
    QVERIFY(p.pane->statsView->isVisible());
    p.pane->OnDetails();
    QVERIFY(p.pane->cardView->isVisible());
    QVERIFY(!p.pane->statsArea->isVisible());
    QVERIFY(!p.pane->fastEditArea->isVisible());
}

void tst_ItemPreview::layoutMenu()
{
    Pane p;
    // Writes a UTF-16 language file with a byte-order mark, one "source##translation" pair per
    // line, and makes it the current language.
    QFile lang(p.dir.path() + QStringLiteral("/test.lng"));
    QVERIFY(lang.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&lang);
    out.setCodec("UTF-16");
    out.setGenerateByteOrderMark(true);
    out << "Standard##Normal\nCompact##Klein\n";
    out.flush();
    lang.close();
    p.settings.translator->setLang(lang.fileName());

    p.df.layouts.append(layout(QStringLiteral("Compact"), {QStringLiteral("name")}));
    // Index 5 is past the two layouts, and loadMenuTemplates must reset it to 0.
    p.df.doc.currentLayout = 5;
    DF::slinedata* item = addItem(p.df, {QVariant("Denarius"), QVariant("old")});
    p.pane->setCurrentItem(&p.df, item);
    // The spy is made after setCurrentItem, so it counts only the signal from loadMenuTemplates:
    // one per rebuild.
    QSignalSpy rebuilt(p.pane.get(), &CItemPreview::signalLoadTemplate);
    p.pane->loadMenuTemplates();

    QCOMPARE(p.df.doc.currentLayout, 0);
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(p.pane->layoutActions.size(), 2);
    // The first entry is expected translated, the second as written.
    QCOMPARE(p.pane->layoutActions[0]->text(), QStringLiteral("Normal"));
    QCOMPARE(p.pane->layoutActions[1]->text(), QStringLiteral("Compact"));
    QVERIFY(p.pane->layoutActions[0]->isChecked());
    // The Standard layout has a notes block, so its template refers to notes; the Compact one
    // chosen below does not.
    QVERIFY(p.pane->cardTemplate.contains(QStringLiteral("VARnotes,1")));

    // Choosing the second layout builds its template and stores the choice.
    p.pane->layoutActions[1]->trigger();
    QCOMPARE(p.df.doc.currentLayout, 1);
    QVERIFY(!p.pane->cardTemplate.contains(QStringLiteral("VARnotes,1")));
    // One action per layout and nothing else.
    QCOMPARE(p.pane->layoutMenu->actions().size(), 2);
    // Rebuilding drops what was added to the menu meanwhile.
    p.pane->layoutMenu->addSeparator();
    // The rebuild clears the menu, so the separator added above is gone, and the check mark
    // follows currentLayout, now 1.
    p.pane->loadMenuTemplates();
    QCOMPARE(p.pane->layoutMenu->actions().size(), 2);
    QVERIFY(p.pane->layoutActions[1]->isChecked());
}

void tst_ItemPreview::layoutMenuWithoutLayouts()
{
    Pane p;
    p.df.layouts.clear();
    QSignalSpy rebuilt(p.pane.get(), &CItemPreview::signalLoadTemplate);
    // With no layouts the menu stays empty and no template is loaded.
    p.pane->loadMenuTemplates();
    QVERIFY(p.pane->layoutMenu->actions().isEmpty());
    QCOMPARE(rebuilt.count(), 0);
}

void tst_ItemPreview::welcomeText()
{
    Pane p;
    // Made before the call so a load finishing inside setDefaulText is not missed.
    QSignalSpy done(p.pane->cardView, &QWebView::loadFinished);
    p.pane->setDefaulText();
    QVERIFY(done.count() > 0 || done.wait(60000));
    QCOMPARE(p.pane->cardView->page()->mainFrame()->toHtml().contains(
                 QStringLiteral("<h3>Welcome to Varnel Dumarovistelle!</h3>")),
             true);
}

void tst_ItemPreview::blankCardForNoItemAndVanishedItem()
{
    Pane p;
    p.pane->loadMenuTemplates();
    DF::slinedata* item = addItem(p.df, {QVariant("Solidus"), QVariant("gold")});
    QVERIFY(p.show(item));
    QVERIFY(p.bodyText().contains(QStringLiteral("Solidus")));

    // A null item blanks the card without waiting for a load, and updateDetails keeps it blank.
    p.pane->setCurrentItem(&p.df, nullptr);
    QVERIFY(p.bodyText().isEmpty());
    p.pane->updateDetails();
    QVERIFY(p.bodyText().isEmpty());

    // The shown item is deleted behind the pane's back: it shows the blank card, never freed memory.
    QVERIFY(p.show(item));
    // The item leaves the list and is freed. The pane must then report no current item, and
    // neither a refresh nor a template change may show anything.
    p.df.doc.items.removeAll(item);
    p.df.freeDataLine(item);
    delete item;
    QVERIFY(!p.pane->currentItem());
    p.pane->updateDetails();
    QVERIFY(p.bodyText().isEmpty());
    p.pane->OnTemplateChange();
    QVERIFY(p.bodyText().isEmpty());
}

void tst_ItemPreview::rightColumnKeepsItsLinesWhole()
{
    Pane p;
    p.df.doc.fields.append(field(DF::ET_STRING, QStringLiteral("status"), QStringLiteral("Status")));
    DF::layoutType card = layout(QStringLiteral("Standard"),
                                 {QStringLiteral("name"), QStringLiteral("notes"), QStringLiteral("status")});
    card.blocks[0].pos = 4; // the heading: one line of the same font, to measure against
    card.blocks[2].pos = 1; // right
    p.df.layouts = {card};
    p.pane->loadMenuTemplates();
    DF::slinedata* item = addItem(
        p.df, {QVariant("Solidus"),
               QVariant("Seen at https://example.org/collections/coins/solidus-constantinople-worn-reverse"),
               QVariant("In collection")});
    // A narrow pane, where an address in the middle zone, which cannot wrap, leaves the right one
    // little room.
    p.pane->cardView->resize(300, 400);
    // The page's viewport is set as well as the widget size, so the card is laid out 300 pixels
    // wide.
    p.pane->cardView->page()->setViewportSize(QSize(300, 400));
    QVERIFY(p.show(item));
    QWebElement name;
    QWebElement status;
    // Each match overwrites the previous one, so the div kept is the last one in document order
    // whose text holds the value.
    for (const QWebElement& div : p.pane->cardView->page()->mainFrame()->findAllElements(QStringLiteral("div"))) {
        if (div.toPlainText().contains(QStringLiteral("Solidus")))
            name = div;
        if (div.toPlainText().contains(QStringLiteral("In collection")))
            status = div;
    }
    QVERIFY(!name.isNull() && !status.isNull());
    // "Status: In collection" reads as one line, not as "Status:", "In" and "collection".
    QVERIFY2(status.geometry().height() <= name.geometry().height(),
             qPrintable(QStringLiteral("%1 against %2").arg(status.geometry().height()).arg(name.geometry().height())));
}

// Values are text: markup and scripts in them show as typed and never become part of the card.
void tst_ItemPreview::scriptsInItemTextsNeverRun()
{
    Pane p;
    p.pane->loadMenuTemplates();
    const QString name = QStringLiteral("<b id=\"n\">Aureus</b> & \"caf\u00e9\"");
    const QString notes = QStringLiteral("<script>document.getElementById('n').innerHTML='ran';</script>"
                                         "<img src=\"x\" onerror=\"document.getElementById('n').innerHTML='ran'\">");
    DF::slinedata* item = addItem(p.df, {QVariant(name), QVariant(notes)});
    QVERIFY(p.show(item));
    // A short wait gives any script or error handler a chance to run after the load, before the
    // page is inspected.
    QTest::qWait(50);
    const QWebFrame* frame = p.pane->cardView->page()->mainFrame();
    // No element with id n means the bold tag in the name stayed text.
    QVERIFY(frame->findFirstElement(QStringLiteral("#n")).isNull());
    QCOMPARE(frame->findAllElements(QStringLiteral("script")).count(), 0);
    QCOMPARE(frame->findAllElements(QStringLiteral("img")).count(), 0);
    const QString shown = frame->toPlainText();
    // The page's plain text holds both values exactly as typed, tags included.
    QVERIFY2(shown.contains(name) && shown.contains(notes), qPrintable(shown));
    // Scripts are off in the view, and local pages may not reach remote addresses.
    QVERIFY(!p.pane->cardView->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
    QVERIFY(!p.pane->cardView->page()->settings()->testAttribute(QWebSettings::LocalContentCanAccessRemoteUrls));
}

void tst_ItemPreview::linksOpenSafelyOrAfterAsking()
{
    Pane p;
    UrlCatcher catcher;
    int asked = 0;
    int answer = -1;
    // Counts every dialog. When answer is 0 it also clicks the info dialog's Ok button, and it
    // returns answer either way. While answer is -1 no link is opened, as the counts below show.
    CModalSeam::hooks().exec = [&](QDialog* box) {
        ++asked;
        auto* win = qobject_cast<CInfoDlgWin*>(box);
        if (win && answer == 0)
            win->infoDlg->okButton->click();
        return answer;
    };
    // Pictures and attached files of the collection open unasked.
    const QString inside = p.dir.path() + QStringLiteral("/Coins/custom-files/report.pdf");
    QVERIFY(QDir().mkpath(QFileInfo(inside).path()));
    QFile(inside).open(QIODevice::WriteOnly);
    const QString outside = p.dir.path() + QStringLiteral("/elsewhere.sh");
    QFile(outside).open(QIODevice::WriteOnly);
    // A sibling folder whose name merely begins with the pictures folder's name.
    const QString sibling = p.dir.path() + QStringLiteral("/Coins2/x.pdf");
    QVERIFY(QDir().mkpath(QFileInfo(sibling).path()));
    QFile(sibling).open(QIODevice::WriteOnly);

    // Web, mail and the in-collection file open without a question: three URLs and no dialog.
    p.pane->OnLink(QUrl(QStringLiteral("http://example.org/a")));
    p.pane->OnLink(QUrl(QStringLiteral("mailto:someone@example.org")));
    p.pane->OnLink(QUrl::fromLocalFile(inside));
    QCOMPARE(asked, 0);
    QCOMPARE(catcher.opened.size(), 3);

    p.pane->OnLink(QUrl::fromLocalFile(outside));
    // This path starts with the Coins folder but leads out of it through "..", so it is asked
    // about like the outside file.
    p.pane->OnLink(QUrl::fromLocalFile(p.dir.path() + QStringLiteral("/Coins/../elsewhere.sh")));
    p.pane->OnLink(QUrl(QStringLiteral("ftp://example.org/f")));
    // Coins2 shares the prefix Coins but is another folder. Four links give four questions and
    // open nothing.
    p.pane->OnLink(QUrl::fromLocalFile(sibling));
    QCOMPARE(asked, 4);
    QCOMPARE(catcher.opened.size(), 3);

    answer = 0; // "Yes"
    // With the answer 0, the question is asked once more and the outside file is then opened.
    p.pane->OnLink(QUrl::fromLocalFile(outside));
    QCOMPARE(asked, 5);
    QCOMPARE(catcher.opened.size(), 4);
    QCOMPARE(catcher.opened.last(), QUrl::fromLocalFile(outside));
}

QTEST_MAIN(tst_ItemPreview)
#include "tst_itempreview.moc"
