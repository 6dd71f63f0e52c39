#include <QtTest>
#include <QtWidgets>

#include "appstyle.h"
#include "legibility.h"

namespace {

// Collects the toolkit's warnings (style sheet parse errors among them) while it is alive.
class WarningCatcher
{
public:
    // The shared list is cleared first so messages from an earlier catcher never count against
    // this one. Then handle is installed, and the handler it replaces is kept for the destructor
    // to put back. Catchers are not meant to be nested: an inner one would clear the list the
    // outer one is still collecting into.
    WarningCatcher()
    {
        messages().clear();
        previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    // Putting the saved handler back ends collection. Messages already gathered stay in messages()
    // until the next catcher's constructor clears them.
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    // The function-local static gives one list that the static handler appends to and the tests
    // read. Tests read it while the catcher is still alive, after the code under test has run.
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }

private:
    // Debug and info messages are dropped and every other message type is kept. The log context is
    // not used.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // The offscreen platform's own notice about size hints says nothing about the sheets.
        if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(QLatin1String("propagateSizeHints")))
            messages().append(text);
    }
    // The handler that was active before this catcher was constructed; the destructor reinstalls
    // it.
    QtMessageHandler previous = nullptr;
};

// Reads ZR_RESOURCES_DIR and makes sure it ends in a slash. CAppStyle receives the folder as a
// prefix, and names such as images/darrow.png are appended straight onto it, as picturesAreLoaded
// does too.
QString resourcesFolder()
{
    QString dir = qEnvironmentVariable("ZR_RESOURCES_DIR");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// The separator is added here rather than checked, so golden files always sit in the appstyle
// subfolder of ZR_TESTDATA_DIR.
QString goldenFolder()
{
    return qEnvironmentVariable("ZR_TESTDATA_DIR") + QStringLiteral("/appstyle/");
}

// All sheets of one theme in one text, each under its name, in a stable order.
QString dumpTheme(const CAppStyle::sStyleInfo& t)
{
    // Each sheet is paired with its field name so that a difference in the golden file can be
    // traced to one sheet. The order of this list is the order of the golden files, so adding,
    // removing or reordering entries means rewriting them with ZR_UPDATE_GOLDEN.
    const QList<QPair<const char*, QString>> sheets = {
        {"sheetGeneral", t.sheetGeneral},       {"sheetPanel", t.sheetPanel},
        {"sheetTransparent", t.sheetTransparent}, {"sheetPane", t.sheetPane},
        {"sheetOutlineButton", t.sheetOutlineButton}, {"sheetTransparentMod", t.sheetTransparentMod},
        {"sheetEmpty1", t.sheetEmpty1},         {"sheetEmpty2", t.sheetEmpty2},
        {"sheetEmpty3", t.sheetEmpty3},         {"sheetOkButton", t.sheetOkButton},
        {"sheetCancelButton", t.sheetCancelButton}, {"sheetFlatButton", t.sheetFlatButton},
        {"sheetTree", t.sheetTree},             {"sheetContainer", t.sheetContainer},
        {"sheetHeader", t.sheetHeader},         {"sheetStartButton", t.sheetStartButton},
        {"sheetStartButtonDim", t.sheetStartButtonDim}, {"sheetTab", t.sheetTab}};
    QString text;
    // Each sheet is written as a header line "==== name ====", then its text, then a newline. An
    // empty sheet therefore shows as a header followed by an empty line.
    for (const auto& s : sheets)
        text += QStringLiteral("==== %1 ====\n").arg(QLatin1String(s.first)) + s.second + QLatin1Char('\n');
    return text;
}

// A content widget as dialogs build it: styled as a dialog, background painted by the style.
class SampleDlg : public QWidget
{
public:
    // Styles itself as a WT_DIALOG of the given family as soon as it is constructed, so the
    // dialog's sheet is in place before children are added and styled. The style pointer is kept
    // for paintEvent, so the style has to outlive the widget.
    SampleDlg(CAppStyle* style, DialogsID family, bool grip)
        : style(style), family(family), grip(grip)
    {
        style->setWidgetStyle(this, family, WT_DIALOG);
    }
    CAppStyle* style;
    DialogsID family;
    // Passed to drawMainDlg on every paint to request the resize grip.
    bool grip;
    // Drawn only when non-empty. Tests set it after construction and before showing.
    QString title;

protected:
    // Paints the style's dialog background on the live widget, and then the title on top. The
    // children are drawn over this, so grab() captures them on the background as users see it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        style->drawMainDlg(painter, this, family, grip);
        if (!title.isEmpty()) {
            // setTitleStyle sets the painter's font and pen for the family (titleAndTextStyles
            // expects Arial 14 with a pen of 40, 40, 40 for the main family), so it has to come
            // before drawText.
            style->setTitleStyle(painter, family);
            // The title band is fixed: 16 pixels in from each side, 24 pixels high, starting at y
            // 10.
            painter.drawText(QRect(16, 10, width() - 32, 24), Qt::AlignLeft | Qt::AlignVCenter, title);
        }
    }
};

// Renders only the style's background for a widget into an off-screen image, without showing the
// widget and without painting its children.
QImage paintBackground(CAppStyle& style, QWidget& widget, DialogsID family, bool grip)
{
    // Polishing makes the sheet set by setWidgetStyle take effect before painting.
    // dialogBackgroundHasThemeColours relies on this, because its DLG_EDITOR check expects the
    // panel sheet's gradient.
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32);
    // The magenta fill underneath marks any pixel the style leaves unpainted;
    // dialogBackgroundHasThemeColours checks that the centre is not magenta.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    style.drawMainDlg(painter, &widget, family, grip);
    // The painter is ended before the image is returned, so that the image is no longer a paint
    // device in use when it is copied out.
    painter.end();
    return image;
}

// Sums the absolute channel differences, giving 0 to 765, and ignores alpha. For example, #808080
// against #8a8a8a gives 10 + 10 + 10 = 30.
int colorDistance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// An empty check box or radio button is seen as a light inside with a clearly darker outline; a
// box drawn in the surrounding colour, or filled dark, tells the user nothing.
QString indicatorFault(const QImage& shot, const QRect& area)
{
    // Returns an empty string when the indicator reads well, otherwise a short reason that the
    // caller adds to its failure message. Areas under 6 pixels on a side, or not wholly inside the
    // shot, are rejected first, so the pixel loops below never read outside the image.
    if (area.width() < 6 || area.height() < 6 || !shot.rect().contains(area))
        return QStringLiteral("indicator area %1,%2 %3x%4 unusable")
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    // The centre pixel stands for the box's inside colour; for a radio button this is the middle
    // of the circle.
    const QColor inside = shot.pixelColor(area.center());
    // qGray weights the channels 11, 16 and 5 out of 32 for red, green and blue. White gives 255,
    // and anything under 160 is treated as a dark fill.
    if (qGray(inside.rgb()) < 160)
        return QStringLiteral("dark inside %1").arg(inside.name());
    // Finds the largest colorDistance from the inside colour over every pixel of the area, corners
    // included. A #808080 outline around a white inside scores 3 × 127 = 381, well above the 120
    // needed.
    int widest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            widest = qMax(widest, colorDistance(shot.pixelColor(x, y), inside));
    }
    // A border that differs from the inside by less than 120 in total (about 40 per channel for a
    // grey) counts as no outline.
    if (widest < 120)
        return QStringLiteral("no outline (largest difference %1)").arg(widest);
    return QString();
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data fills the table that its
// namesake is run against, once per row.
class TestAppStyle : public QObject
{
    Q_OBJECT
private slots:
    void themeTableHoldsSevenThemes_data();
    void themeTableHoldsSevenThemes();
    void sheetsMatchGolden_data();
    void sheetsMatchGolden();
    void sheetsCarryTheirMarkers();
    void buttonAndEmptySheetsAreTheSameInEveryTheme();
    void tintArithmetic_data();
    void tintArithmetic();
    void genStyleEdgeCases_data();
    void genStyleEdgeCases();
    void updateColorFollowsTheme();
    void setGlobalStyleSelectsTheme_data();
    void setGlobalStyleSelectsTheme();
    void webViewBlockIsTinted();
    void picturesAreLoaded();
    void missingPicturesStayNull();
    void everyWidgetTypeStylesWithoutWarnings_data();
    void everyWidgetTypeStylesWithoutWarnings();
    void viewTypeKeepsOwnSheet();
    void dialogBackgroundHasThemeColours_data();
    void dialogBackgroundHasThemeColours();
    void gripIsDrawnWhereExpected_data();
    void gripIsDrawnWhereExpected();
    void titleAndTextStyles();
    void fontDeclarations_data();
    void fontDeclarations();
    void fieldStyleGoesIntoEditorMarkers();
    void fieldStyleWithMissingKeys();
    void alignment_data();
    void alignment();
    void screenBoundary_data();
    void screenBoundary();
    void roundedRegion();
    void sampleDialogRenders();
    void uncheckedIndicatorsAreVisible_data();
    void uncheckedIndicatorsAreVisible();
    void highlightedListEntryIsReadable_data();
    void highlightedListEntryIsReadable();
    void disabledControlsLookDisabled_data();
    void disabledControlsLookDisabled();
};

// One row per theme, giving its index, name, base colour and fixed flag; only Silver, at index 0,
// is fixed.
void TestAppStyle::themeTableHoldsSevenThemes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("Silver") << 0 << "Silver" << QColor(255, 255, 255) << true;
    QTest::newRow("Blue") << 1 << "Blue" << QColor(200, 220, 255) << false;
    QTest::newRow("Blue Sky") << 2 << "Blue Sky" << QColor(99, 188, 249) << false;
    QTest::newRow("Lavender") << 3 << "Lavender" << QColor(204, 185, 240) << false;
    QTest::newRow("Rose") << 4 << "Rose" << QColor(255, 213, 236) << false;
    QTest::newRow("Moss") << 5 << "Moss" << QColor(204, 237, 224) << false;
    QTest::newRow("Beige") << 6 << "Beige" << QColor(233, 213, 192) << false;
}

// Every row also checks that the table and the name list both hold seven entries, that the row's
// valuePercent starts at zero, and that a new style starts on theme 0.
void TestAppStyle::themeTableHoldsSevenThemes()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QFETCH(bool, fixed);
    CAppStyle style(QStringLiteral("/res/"));
    QCOMPARE(style.themes.size(), 7);
    QCOMPARE(style.themeNames.size(), 7);
    QCOMPARE(style.themeNames.at(index), name);
    QCOMPARE(style.themes.at(index).baseColor, color);
    QCOMPARE(style.themes.at(index).valuePercent, 0);
    QCOMPARE(style.themes.at(index).fixed, fixed);
    QCOMPARE(style.currentTheme, 0);
}

// Silver's sheets are compared as written and Blue's after recolouring; the other themes are
// covered by tintArithmetic and the marker checks.
void TestAppStyle::sheetsMatchGolden_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::newRow("Silver, as written") << 0 << "silver.qss";
    QTest::newRow("Blue, recoloured") << 1 << "blue.qss";
}

void TestAppStyle::sheetsMatchGolden()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    // A fixed resources folder keeps the picture paths inside the combo box rules stable.
    CAppStyle style(QStringLiteral("/res/"));
    // The compared text is the theme's sheets in dumpTheme order, followed by sheetProgress and
    // sheetLinkButton. Those two are members of the style itself rather than of a theme entry.
    const QString actual = dumpTheme(style.themes.at(index)) + QStringLiteral("==== sheetProgress ====\n")
                           + style.sheetProgress + QStringLiteral("\n==== sheetLinkButton ====\n")
                           + style.sheetLinkButton + QLatin1Char('\n');
    const QString path = goldenFolder() + file;
    // With ZR_UPDATE_GOLDEN set, the current output becomes the golden file and the row is skipped
    // rather than passed. QSaveFile only replaces the old file on commit, so a failed write leaves
    // the previous golden in place.
    if (qEnvironmentVariableIsSet("ZR_UPDATE_GOLDEN")) {
        QSaveFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(actual.toUtf8());
        QVERIFY(out.commit());
        QSKIP("golden file rewritten");
    }
    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(path));
    const QString expected = QString::fromUtf8(in.readAll());
    // A line-by-line comparison reports the first line that differs, with both texts. The loop
    // stops at the shorter list, so the size check after it catches extra or missing lines at the
    // end.
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    for (int i = 0; i < qMin(a.size(), e.size()); ++i)
        QVERIFY2(a.at(i) == e.at(i), qPrintable(QStringLiteral("line %1:\n got  %2\n want %3").arg(i + 1).arg(a.at(i), e.at(i))));
    QCOMPARE(a.size(), e.size());
}

void TestAppStyle::sheetsCarryTheirMarkers()
{
    CAppStyle style(QStringLiteral("/res/"));
    for (const CAppStyle::sStyleInfo& t : qAsConst(style.themes)) {
        QVERIFY(t.sheetGeneral.contains(QLatin1String("/*STYLE_MOD*/")));
        QVERIFY(t.sheetGeneral.contains(QLatin1String("/*FONT_SCALE_12PX*/")));
        QVERIFY(t.sheetTree.contains(QLatin1String("/*TREE_ITEM_HEIGHT_22PX*/")));
        QVERIFY(t.sheetTree.contains(QLatin1String("/*FONT_SCALE_12PX*/")));
        QVERIFY(t.sheetHeader.contains(QLatin1String("/*STYLE_MOD*/")));
        // Exactly one marker in the transparent-mod sheet, so a single replacement fills it.
        QCOMPARE(t.sheetTransparentMod.count(QLatin1String("/*STYLE_MOD*/")), 1);
        // The combo arrow pictures are written with the folder given to the constructor, here
        // /res/. That is why the golden test also uses a fixed folder.
        QVERIFY(t.sheetGeneral.contains(QLatin1String("url(/res/images/darrow.png)")));
        QVERIFY(t.sheetGeneral.contains(QLatin1String("url(/res/images/darrowh.png)")));
    }
    QCOMPARE(style.themes.at(0).sheetTransparent,
             QStringLiteral("QWidget { background: transparent; border: none; font-size: 12px; }"));
    QCOMPARE(style.themes.at(0).sheetTransparentMod,
             QStringLiteral("QWidget { background: transparent; border: none; font-size: 12px; /*STYLE_MOD*/ }"));
    QVERIFY(style.sheetProgress.contains(QLatin1String("qlineargradient(x1:0, y1:0, x0:1, y1:1, stop: 0 #76a5ba")));
}

// Button sheets must not depend on the theme: every theme's OK, Cancel and start-button sheets
// equal Silver's, while each recoloured theme's general sheet must differ from Silver's.
void TestAppStyle::buttonAndEmptySheetsAreTheSameInEveryTheme()
{
    CAppStyle style(QStringLiteral("/res/"));
    const CAppStyle::sStyleInfo& silver = style.themes.at(0);
    for (int i = 0; i < style.themes.size(); ++i) {
        const CAppStyle::sStyleInfo& t = style.themes.at(i);
        QCOMPARE(t.sheetOkButton, silver.sheetOkButton);
        QCOMPARE(t.sheetCancelButton, silver.sheetCancelButton);
        QCOMPARE(t.sheetStartButton, silver.sheetStartButton);
        QCOMPARE(t.sheetStartButtonDim, silver.sheetStartButtonDim);
        // The empty sheets have to be empty but not null. A null and an empty QString compare
        // equal, so isNull is checked separately.
        for (const QString* empty : {&t.sheetEmpty1, &t.sheetEmpty2, &t.sheetEmpty3, &t.sheetContainer}) {
            QVERIFY(empty->isEmpty());
            QVERIFY(!empty->isNull());
        }
        if (i > 0)
            QVERIFY(t.sheetGeneral != silver.sheetGeneral);
    }
    QVERIFY(silver.sheetOkButton.contains(QLatin1String("#c0f731")));
    QVERIFY(silver.sheetCancelButton.contains(QLatin1String("#fbc270")));
}

void TestAppStyle::tintArithmetic_data()
{
    // Expected colours: the theme's HSL hue and HSV saturation at lightness 128, or at value 64
    // with a 50 percent value; cross-checked against an independent HLS conversion.
    QTest::addColumn<int>("index");
    // grey128 is the theme's tint of #808080 at 0 percent, and value64 is what genStyle makes of
    // #808080 at 50 percent; Silver leaves both as plain #808080.
    QTest::addColumn<QString>("grey128");
    QTest::addColumn<QString>("value64");
    QTest::newRow("Silver") << 0 << "#808080" << "#808080";
    QTest::newRow("Blue") << 1 << "#65799b" << "#323740";
    QTest::newRow("Blue Sky") << 2 << "#338fcd" << "#193140";
    QTest::newRow("Lavender") << 3 << "#76639d" << "#363140";
    QTest::newRow("Rose") << 4 << "#956b82" << "#40353b";
    QTest::newRow("Moss") << 5 << "#6e9284" << "#37403c";
    QTest::newRow("Beige") << 6 << "#96806a" << "#403a35";
}

void TestAppStyle::tintArithmetic()
{
    QFETCH(int, index);
    QFETCH(QString, grey128);
    QFETCH(QString, value64);
    CAppStyle style(QStringLiteral("/res/"));
    const QColor base = style.themes.at(index).baseColor;
    // Silver is fixed, so genStyle is not tried on it; its expectations come only from
    // updateColor, which leaves colours unchanged while Silver is selected.
    if (index > 0) {
        // #8040C0 averages to 128 as well: only the grey level of a colour counts.
        QCOMPARE(style.genStyle(QStringLiteral("a { color: #808080; } b { color: #8040C0; }"), base, 0),
                 QStringLiteral("a { color: %1; } b { color: %1; }").arg(grey128));
        // At 50 percent the same grey comes out much darker; for example Blue gives #323740 here
        // against #65799b at 0 percent.
        QCOMPARE(style.genStyle(QStringLiteral("#808080"), base, 50), value64);
    }
    // updateColor works from the currently selected theme, so the theme is switched first.
    style.setGlobalStyle(index);
    QCOMPARE(style.updateColor(QColor(128, 128, 128)).name(), grey128);
    // The string overload rewrites colours inside text exactly as the QColor overload does.
    QCOMPARE(style.updateColor(QStringLiteral("x: #808080;")), QStringLiteral("x: %1;").arg(grey128));
    // The recoloured theme sheets use the same rule: the panel's #dddddd becomes the tint of 221.
    const QColor panelGrey = style.updateColor(QColor(0xdd, 0xdd, 0xdd));
    // Silver's panel keeps the literal grey. Every other theme has to contain updateColor's tint
    // of #dddddd, which ties the stored theme sheets to updateColor.
    QVERIFY(style.themes.at(index).sheetPanel.contains(
        index == 0 ? QStringLiteral("#dddddd") : panelGrey.name()));
}

// The rows record how genStyle scans text. Each '#' produces a six-digit lower-case colour in the
// output, and up to six characters after it are consumed whether or not they are hex digits.
// Colour names are left alone.
void TestAppStyle::genStyleEdgeCases_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("expected");
    QTest::newRow("white and black only lose their case")
        << "a { color: #FFFFFF; background: #000000; }" << 0 << "a { color: #ffffff; background: #000000; }";
    // White at 100 percent gives the base colour used by genStyleEdgeCases, which is 200, 220,
    // 255, or #c8dcff.
    QTest::newRow("white at full value is the theme colour") << "#FFFFFF" << 100 << "#c8dcff";
    QTest::newRow("colour names untouched") << "color: black; border: 1px solid darkgray;" << 0
                                            << "color: black; border: 1px solid darkgray;";
    QTest::newRow("short colour becomes black and eats six characters")
        << "color: #fff; margin: 0;" << 0 << "color: #000000argin: 0;";
    QTest::newRow("hash at the very end") << "x #" << 0 << "x #000000";
    QTest::newRow("hash inside a picture path is damaged")
        << "url(/a#b/darrow.png)" << 0 << "url(/a#000000ow.png)";
    QTest::newRow("value above 255 comes out black") << "#FFFFFF" << 200 << "#000000";
    QTest::newRow("sign is not a digit") << "#+12345" << 0 << "#000000";
    QTest::newRow("empty sheet") << "" << 0 << "";
}

// Every row uses Blue's base colour directly, independent of the selected theme. No input, however
// odd, may make the colour code log a warning.
void TestAppStyle::genStyleEdgeCases()
{
    QFETCH(QString, sheet);
    QFETCH(int, percent);
    QFETCH(QString, expected);
    CAppStyle style(QStringLiteral("/res/"));
    WarningCatcher warnings;
    QCOMPARE(style.genStyle(sheet, QColor(200, 220, 255), percent), expected);
    QVERIFY2(WarningCatcher::messages().isEmpty(), qPrintable(WarningCatcher::messages().join('\n')));
}

// On the fixed Silver theme, updateColor returns colours and colour text unchanged, alpha
// included. On Blue a colour comes back opaque, with the theme's HSL hue and HSV saturation and
// with a lightness equal to the input's average channel: (10 + 200 + 30) / 3 = 80.
void TestAppStyle::updateColorFollowsTheme()
{
    CAppStyle style(QStringLiteral("/res/"));
    const QColor translucent(10, 200, 30, 100);
    QCOMPARE(style.updateColor(translucent), translucent);
    QCOMPARE(style.updateColor(QStringLiteral("#123456")), QStringLiteral("#123456"));
    style.setGlobalStyle(1);
    const QColor tinted = style.updateColor(translucent);
    QCOMPARE(tinted.alpha(), 255);
    QCOMPARE(tinted.rgba(), QColor::fromHsl(QColor(200, 220, 255).hslHue(), QColor(200, 220, 255).hsvSaturation(), 80).rgba());
    // White stays white even on a tinted theme, because HSL lightness 255 is white whatever the
    // hue.
    QCOMPARE(style.updateColor(QColor(255, 255, 255)).rgba(), QColor(255, 255, 255).rgba());
}

// Indices that are negative, one past the end, or far beyond it all select theme 0 rather than
// keeping the theme selected before.
void TestAppStyle::setGlobalStyleSelectsTheme_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selected");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("Beige") << 6 << 6;
    QTest::newRow("one past the end") << 7 << 0;
    QTest::newRow("negative") << -1 << 0;
    QTest::newRow("far out") << 1000000 << 0;
}

void TestAppStyle::setGlobalStyleSelectsTheme()
{
    QFETCH(int, index);
    QFETCH(int, selected);
    CAppStyle style(QStringLiteral("/res/"));
    // Theme 3 is selected first, so that falling back to 0 shows up as a real change and not as
    // the constructor's default surviving.
    style.setGlobalStyle(3);
    style.setGlobalStyle(index);
    QCOMPARE(style.currentTheme, selected);
    // After selection, the style's own sheet members have to equal those of the chosen theme
    // entry, one field at a time.
    const CAppStyle::sStyleInfo& t = style.themes.at(selected);
    QCOMPARE(style.sheetGeneral, t.sheetGeneral);
    QCOMPARE(style.sheetPanel, t.sheetPanel);
    QCOMPARE(style.sheetContainer, t.sheetContainer);
    QCOMPARE(style.sheetTransparent, t.sheetTransparent);
    QCOMPARE(style.sheetPane, t.sheetPane);
    QCOMPARE(style.sheetOutlineButton, t.sheetOutlineButton);
    QCOMPARE(style.sheetTransparentMod, t.sheetTransparentMod);
    QCOMPARE(style.sheetOkButton, t.sheetOkButton);
    QCOMPARE(style.sheetCancelButton, t.sheetCancelButton);
    QCOMPARE(style.sheetFlatButton, t.sheetFlatButton);
    QCOMPARE(style.sheetTree, t.sheetTree);
    QCOMPARE(style.sheetStartButton, t.sheetStartButton);
    QCOMPARE(style.sheetStartButtonDim, t.sheetStartButtonDim);
    QCOMPARE(style.sheetTab, t.sheetTab);
    QCOMPARE(style.sheetHeader, t.sheetHeader);
}

void TestAppStyle::webViewBlockIsTinted()
{
    // getWKStyle returns a <style> block with WebKit scrollbar rules. On Silver it holds the
    // literal #AAAAAA; on Blue Sky that literal must be gone and replaced by updateColor's tint of
    // it.
    CAppStyle style(QStringLiteral("/res/"));
    const QString silver = style.getWKStyle();
    QVERIFY(silver.startsWith(QLatin1String("<style>")));
    QVERIFY(silver.endsWith(QLatin1String("</style>\n")));
    QVERIFY(silver.contains(QLatin1String("::-webkit-scrollbar-thumb:hover")));
    QVERIFY(silver.contains(QLatin1String("#AAAAAA")));
    style.setGlobalStyle(2);
    const QString sky = style.getWKStyle();
    QVERIFY(!sky.contains(QLatin1String("#AAAAAA")));
    QVERIFY(sky.contains(style.updateColor(QColor(0xAA, 0xAA, 0xAA)).name()));
}

void TestAppStyle::picturesAreLoaded()
{
    // The real resources folder is needed, because the pictures are loaded from files under it
    // during construction.
    CAppStyle style(resourcesFolder());
    for (const QIcon* icon : {&style.filterOn, &style.filterOff, &style.resizeButton, &style.tagsOn, &style.tagsOff,
                              &style.textBold, &style.textItalic, &style.textUnderline, &style.textLeft,
                              &style.textRight, &style.textCenter})
        QVERIFY(!icon->isNull());
    for (const QPixmap* pixmap : {&style.lmContainer, &style.lmContainer100, &style.lmContainer160,
                                  &style.lmContainer190, &style.lmContainer300, &style.lmItem, &style.lmItemBig})
        QVERIFY(!pixmap->isNull());
    QVERIFY(!style.ilItem.isNull());
    QVERIFY(!style.ilContainer.isNull());
    // statIcons always has 15 entries. Entries 1 to 7 are expected to be the same picture as entry
    // 0, and entry 8 a different one.
    QCOMPARE(style.statIcons.size(), 15);
    for (int i = 0; i < 15; ++i)
        QVERIFY2(!style.statIcons.at(i).isNull(), qPrintable(QString::number(i)));
    for (int i = 1; i < 8; ++i)
        QCOMPARE(style.statIcons.at(i).toImage(), style.statIcons.at(0).toImage());
    QVERIFY(style.statIcons.at(8).toImage() != style.statIcons.at(0).toImage());

    const CAppStyle::SPage& p = style.page;
    for (const QImage* image : {&p.left, &p.right, &p.top, &p.bottom, &p.leftTop, &p.rightTop, &p.leftBottom,
                                &p.rightBottom, &p.scaleS, &p.rotateS, &p.moveS, &p.scaleI, &p.scaleResI,
                                &p.dataFieldI, &p.dataFieldTitleI, &p.repImage})
        QVERIFY(!image->isNull());
    // Each corner colour of the page is the outermost corner pixel of its corner image, and the
    // page background is white.
    QCOMPARE(p.colorLeftTop, p.leftTop.pixelColor(0, 0));
    QCOMPARE(p.colorRightTop, p.rightTop.pixelColor(p.rightTop.width() - 1, 0));
    QCOMPARE(p.colorLeftBottom, p.leftBottom.pixelColor(0, p.leftBottom.height() - 1));
    QCOMPARE(p.colorRightBottom, p.rightBottom.pixelColor(p.rightBottom.width() - 1, p.rightBottom.height() - 1));
    QCOMPARE(p.colorBackground, QColor(255, 255, 255));

    // The same image is reused for both calls: loadImage reports success on an existing file, and
    // on a missing one returns false and leaves the target null even though it held a picture
    // before.
    QImage image = style.page.repImage;
    QVERIFY(style.loadImage(resourcesFolder() + QStringLiteral("images/darrow.png"), image));
    QVERIFY(!image.isNull());
    QVERIFY(!style.loadImage(resourcesFolder() + QStringLiteral("images/none.png"), image));
    QVERIFY(image.isNull());
}

void TestAppStyle::missingPicturesStayNull()
{
    // An empty temporary folder makes every picture load fail. Construction still has to complete:
    // pictures stay null, the status list keeps 15 entries, corner colours stay invalid, the
    // background stays white, and all seven themes are built because sheets need no files.
    QTemporaryDir empty;
    CAppStyle style(empty.path() + QLatin1Char('/'));
    QVERIFY(style.filterOn.isNull());
    QVERIFY(style.lmContainer.isNull());
    QVERIFY(style.ilItem.isNull());
    QCOMPARE(style.statIcons.size(), 15);
    QVERIFY(style.statIcons.at(14).isNull());
    QVERIFY(style.page.leftTop.isNull());
    QVERIFY(!style.page.colorLeftTop.isValid());
    QVERIFY(!style.page.colorRightBottom.isValid());
    QCOMPARE(style.page.colorBackground, QColor(255, 255, 255));
    QCOMPARE(style.themes.size(), 7);
}

void TestAppStyle::everyWidgetTypeStylesWithoutWarnings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sheet");
    // Maps each WidgetType to the widget class it is tried on and to the name of the style member
    // its sheet must equal. An empty name means the widget's own sheet must be left as it was. The
    // last three rows use values with no name here and expect the general sheet.
    const QList<std::tuple<int, const char*, const char*>> rows = {
        {WT_DIALOG, "QWidget", "sheetPanel"},
        {WT_BUTTON, "QPushButton", "sheetGeneral"},
        {WT_PANE_BUTTON, "QToolButton", "sheetGeneral"},
        {WT_VIEW, "QTableWidget", ""},
        {WT_LIST, "QListWidget", "sheetGeneral"},
        {WT_GENERAL, "QWidget", "sheetGeneral"},
        {WT_EMPTY_1, "QWidget", "sheetEmpty1"},
        {WT_EMPTY_2, "QWidget", "sheetEmpty2"},
        {WT_EMPTY_3, "QWidget", "sheetEmpty3"},
        {WT_LABEL, "QLabel", "sheetTransparent"},
        {WT_EDIT, "QLineEdit", "sheetPanel"},
        {WT_RATING, "QWidget", "sheetGeneral"},
        {WT_LISTBOX, "QListWidget", "sheetGeneral"},
        {WT_IMAGELIST, "QListWidget", "sheetGeneral"},
        {WT_COMBO, "QComboBox", "sheetGeneral"},
        {WT_PREVIEW, "QWidget", "sheetPane"},
        {WT_PANE, "QSplitter", "sheetPane"},
        {WT_PANE_LIST, "QTreeWidget", "sheetPane"},
        {WT_CHECKBOX, "QCheckBox", "sheetGeneral"},
        {WT_OUTLINE_BUTTON, "QPushButton", "sheetOutlineButton"},
        {WT_TRANSPARENT, "QWidget", "sheetTransparentMod"},
        {WT_PANEL, "QWidget", "sheetGeneral"},
        {WT_FLAT_BUTTON, "QToolButton", "sheetFlatButton"},
        {WT_OK_BUTTON, "QPushButton", "sheetOkButton"},
        {WT_CANCEL_BUTTON, "QPushButton", "sheetCancelButton"},
        {WT_TREE, "QTreeWidget", "sheetTree"},
        {WT_START_BUTTON, "QPushButton", "sheetStartButton"},
        {WT_START_BUTTON_DIM, "QPushButton", "sheetStartButtonDim"},
        {WT_TAB, "QTabWidget", "sheetTab"},
        {WT_CONTAINER, "QWidget", "sheetContainer"},
        {WT_HEADER, "QLabel", "sheetHeader"},
        {31, "QWidget", "sheetGeneral"},
        {-1, "QPushButton", "sheetGeneral"},
        {4711, "QLineEdit", "sheetGeneral"},
    };
    // Row names carry the numeric type and the widget class, so a failure identifies its case.
    for (const auto& row : rows)
        QTest::addRow("type %d (%s)", std::get<0>(row), std::get<1>(row))
            << std::get<0>(row) << QString::fromLatin1(std::get<1>(row)) << QString::fromLatin1(std::get<2>(row));
    // Each theme's text is parsed by the toolkit too: a text edit, spin box and progress bar
    // exercise the rest of the common block.
    QTest::newRow("text edit as an edit") << int(WT_EDIT) << "QTextEdit" << "sheetPanel";
    QTest::newRow("spin box as an edit") << int(WT_EDIT) << "QSpinBox" << "sheetPanel";
    QTest::newRow("date edit as a pane") << int(WT_PANE) << "QDateEdit" << "sheetPane";
}

void TestAppStyle::everyWidgetTypeStylesWithoutWarnings()
{
    QFETCH(int, type);
    QFETCH(QString, kind);
    QFETCH(QString, sheet);
    // Builds the style once; each theme is then selected inside the loop, with a new widget
    // created for it.
    CAppStyle style(resourcesFolder());
    // Looks up the style's sheet members by name. The map holds pointers, so after setGlobalStyle
    // rewrites the members it reads the new theme's text.
    const QMap<QString, const QString*> sheets = {
        {QStringLiteral("sheetPanel"), &style.sheetPanel},
        {QStringLiteral("sheetGeneral"), &style.sheetGeneral},
        {QStringLiteral("sheetEmpty1"), &style.sheetEmpty1},
        {QStringLiteral("sheetEmpty2"), &style.sheetEmpty2},
        {QStringLiteral("sheetEmpty3"), &style.sheetEmpty3},
        {QStringLiteral("sheetTransparent"), &style.sheetTransparent},
        {QStringLiteral("sheetPane"), &style.sheetPane},
        {QStringLiteral("sheetOutlineButton"), &style.sheetOutlineButton},
        {QStringLiteral("sheetTransparentMod"), &style.sheetTransparentMod},
        {QStringLiteral("sheetFlatButton"), &style.sheetFlatButton},
        {QStringLiteral("sheetOkButton"), &style.sheetOkButton},
        {QStringLiteral("sheetCancelButton"), &style.sheetCancelButton},
        {QStringLiteral("sheetTree"), &style.sheetTree},
        {QStringLiteral("sheetStartButton"), &style.sheetStartButton},
        {QStringLiteral("sheetStartButtonDim"), &style.sheetStartButtonDim},
        {QStringLiteral("sheetTab"), &style.sheetTab},
        {QStringLiteral("sheetContainer"), &style.sheetContainer},
        {QStringLiteral("sheetHeader"), &style.sheetHeader}};

    for (int theme = 0; theme < style.themes.size(); ++theme) {
        style.setGlobalStyle(theme);
        // One catcher per theme: its constructor clears the list, so each theme's warnings are
        // judged on their own.
        WarningCatcher warnings;
        // The widgets are top-level and owned by the scoped pointer, so each theme's widget, with
        // its children, is deleted at the end of its iteration.
        QScopedPointer<QWidget> widget;
        if (kind == QLatin1String("QPushButton"))
            widget.reset(new QPushButton(QStringLiteral("Button")));
        else if (kind == QLatin1String("QToolButton"))
            widget.reset(new QToolButton);
        else if (kind == QLatin1String("QTableWidget"))
            widget.reset(new QTableWidget(3, 3));
        else if (kind == QLatin1String("QListWidget"))
            widget.reset(new QListWidget);
        else if (kind == QLatin1String("QLabel"))
            widget.reset(new QLabel(QStringLiteral("Label")));
        else if (kind == QLatin1String("QLineEdit"))
            widget.reset(new QLineEdit(QStringLiteral("text")));
        else if (kind == QLatin1String("QTextEdit"))
            widget.reset(new QTextEdit(QStringLiteral("text")));
        else if (kind == QLatin1String("QSpinBox"))
            widget.reset(new QSpinBox);
        else if (kind == QLatin1String("QDateEdit"))
            widget.reset(new QDateEdit);
        else if (kind == QLatin1String("QComboBox")) {
            auto* combo = new QComboBox;
            combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
            widget.reset(combo);
        } else if (kind == QLatin1String("QSplitter")) {
            auto* splitter = new QSplitter;
            splitter->addWidget(new QListWidget);
            splitter->addWidget(new QTextEdit);
            widget.reset(splitter);
        } else if (kind == QLatin1String("QTreeWidget")) {
            auto* tree = new QTreeWidget;
            auto* parent = new QTreeWidgetItem(tree, {QStringLiteral("parent")});
            new QTreeWidgetItem(parent, {QStringLiteral("child")});
            tree->expandAll();
            widget.reset(tree);
        } else if (kind == QLatin1String("QCheckBox"))
            widget.reset(new QCheckBox(QStringLiteral("Check")));
        else if (kind == QLatin1String("QTabWidget")) {
            auto* tabs = new QTabWidget;
            tabs->addTab(new QWidget, QStringLiteral("One"));
            tabs->addTab(new QWidget, QStringLiteral("Two"));
            widget.reset(tabs);
        } else
            widget.reset(new QWidget);

        // Set to true before styling, so the check below can see whether setWidgetStyle turned it
        // off.
        widget->setAttribute(Qt::WA_MacShowFocusRect, true);
        // Kept so the test can confirm that WT_VIEW leaves the widget's own sheet untouched.
        const QString before = widget->styleSheet();
        style.setWidgetStyle(widget.data(), DLG_EDITOR, static_cast<WidgetType>(type));
        if (sheet.isEmpty())
            QCOMPARE(widget->styleSheet(), before);
        else
            QCOMPARE(widget->styleSheet(), *sheets.value(sheet));
        // Only WT_DIALOG keeps the attribute; every other type clears it, WT_VIEW and unnamed
        // values included.
        QCOMPARE(widget->testAttribute(Qt::WA_MacShowFocusRect), type == WT_DIALOG);

        // Polishing and painting parse the sheet; a rule the toolkit cannot read warns here.
        widget->resize(160, 80);
        widget->show();
        const QImage shot = widget->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY2(WarningCatcher::messages().isEmpty(),
                 qPrintable(QStringLiteral("theme %1: %2").arg(theme).arg(WarningCatcher::messages().join('\n'))));
    }
}

void TestAppStyle::viewTypeKeepsOwnSheet()
{
    CAppStyle style(QStringLiteral("/res/"));
    QWidget view;
    view.setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    view.setAttribute(Qt::WA_MacShowFocusRect, true);
    // WT_VIEW leaves the sheet alone but still clears the focus-rect attribute.
    style.setWidgetStyle(&view, DLG_MAIN, WT_VIEW);
    QCOMPARE(view.styleSheet(), QStringLiteral("QWidget { color: red; }"));
    QVERIFY(!view.testAttribute(Qt::WA_MacShowFocusRect));

    // Empty sheets clear what the widget had.
    style.setWidgetStyle(&view, DLG_MAIN, WT_CONTAINER);
    QCOMPARE(view.styleSheet(), QString());

    // A widget keeps the sheet it got until it is styled again.
    style.setWidgetStyle(&view, DLG_MAIN, WT_BUTTON);
    // Switching theme does not restyle existing widgets; only a fresh setWidgetStyle call picks up
    // theme 4's general sheet.
    const QString silverSheet = view.styleSheet();
    style.setGlobalStyle(4);
    QCOMPARE(view.styleSheet(), silverSheet);
    style.setWidgetStyle(&view, DLG_MAIN, WT_BUTTON);
    QCOMPARE(view.styleSheet(), style.themes.at(4).sheetGeneral);

    // A null widget is expected to be accepted and ignored.
    style.setWidgetStyle(nullptr, DLG_MAIN, WT_BUTTON);
}

void TestAppStyle::dialogBackgroundHasThemeColours_data()
{
    QTest::addColumn<int>("theme");
    // One row per theme index, 0 to 6.
    for (int i = 0; i < 7; ++i)
        QTest::addRow("theme %d", i) << i;
}

void TestAppStyle::dialogBackgroundHasThemeColours()
{
    QFETCH(int, theme);
    // The real folder is used, as drawMainDlg paints from the loaded resources.
    CAppStyle style(resourcesFolder());
    style.setGlobalStyle(theme);

    // The main window is a flat tinted grey.
    QWidget main;
    main.resize(200, 120);
    const QImage mainImage = paintBackground(style, main, DLG_MAIN, false);
    const QColor grey = style.updateColor(QColor(128, 128, 128));
    // Both corners and the centre have to be exactly the tint of #808080.
    QCOMPARE(mainImage.pixel(0, 0), grey.rgba());
    QCOMPARE(mainImage.pixel(100, 60), grey.rgba());
    QCOMPARE(mainImage.pixel(199, 119), grey.rgba());

    // Other dialogs paint their panel sheet: a gradient from the tint of #dddddd to that of #bbbbbb.
    QWidget dialog;
    dialog.resize(200, 120);
    // The dialog is given its panel sheet first, because paintBackground draws whatever sheet the
    // widget carries.
    style.setWidgetStyle(&dialog, DLG_EDITOR, WT_DIALOG);
    const QImage image = paintBackground(style, dialog, DLG_EDITOR, false);
    const QColor top = style.updateColor(QColor(0xdd, 0xdd, 0xdd));
    const QColor bottom = style.updateColor(QColor(0xbb, 0xbb, 0xbb));
    // The panel is a gradient, so corners are compared within a total distance of 6 rather than
    // exactly.
    QVERIFY2(colorDistance(image.pixelColor(0, 0), top) <= 6,
             qPrintable(image.pixelColor(0, 0).name() + QLatin1Char(' ') + top.name()));
    QVERIFY2(colorDistance(image.pixelColor(199, 119), bottom) <= 6,
             qPrintable(image.pixelColor(199, 119).name() + QLatin1Char(' ') + bottom.name()));
    // The whole area is painted, nothing of the magenta underneath shows.
    QVERIFY(image.pixelColor(100, 60) != QColor(Qt::magenta));
    // On recoloured themes the panel must really be tinted, so a grey background fails even if it
    // is close to the expected colours.
    if (theme > 0)
        QVERIFY(image.pixelColor(0, 0).hsvSaturation() > 0);
}

void TestAppStyle::gripIsDrawnWhereExpected_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("grip");
    QTest::addColumn<bool>("dots");
    // The main window shows dots even without the grip flag, the editor and start window show them
    // only with it, and the message box without it shows none.
    QTest::newRow("main window without grip flag") << int(DLG_MAIN) << false << true;
    QTest::newRow("main window with grip flag") << int(DLG_MAIN) << true << true;
    QTest::newRow("editor with grip") << int(DLG_EDITOR) << true << true;
    QTest::newRow("editor without grip") << int(DLG_EDITOR) << false << false;
    QTest::newRow("message box without grip") << int(DLG_MESSAGE) << false << false;
    QTest::newRow("start window with grip") << int(DLG_START) << true << true;
}

void TestAppStyle::gripIsDrawnWhereExpected()
{
    QFETCH(int, family);
    QFETCH(bool, grip);
    QFETCH(bool, dots);
    CAppStyle style(resourcesFolder());
    QWidget widget;
    widget.resize(100, 50);
    // The widget is 100 by 50, so the dot positions below lie just inside its bottom-right corner.
    style.setWidgetStyle(&widget, DialogsID(family), WT_DIALOG);
    const QImage image = paintBackground(style, widget, DialogsID(family), grip);
    // The dots sit in the squares at (94, 44), (90, 44) and (94, 40); the pixels between them
    // keep the background.
    const QColor background = image.pixelColor(92, 42);
    for (const QPoint& p : {QPoint(94, 44), QPoint(90, 44), QPoint(94, 40)}) {
        const int distance = colorDistance(image.pixelColor(p), background);
        if (dots)
            QVERIFY2(distance > 30, qPrintable(QStringLiteral("no dot at %1,%2").arg(p.x()).arg(p.y())));
        else
            QVERIFY2(distance < 10, qPrintable(QStringLiteral("dot at %1,%2").arg(p.x()).arg(p.y())));
    }
    // (90, 40) would complete a square but has to stay background, so the grip is a triangle of
    // three dots.
    QVERIFY(colorDistance(image.pixelColor(90, 40), background) < 10);
}

void TestAppStyle::titleAndTextStyles()
{
    CAppStyle style(QStringLiteral("/res/"));
    // The image is never filled or drawn on, because only the painter's font and pen are read
    // afterwards.
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    style.setTitleStyle(painter, DLG_MAIN);
    QCOMPARE(painter.font().family(), QStringLiteral("Arial"));
    // The title font is set in points (14) while the text font below is set in pixels (15). Weight
    // 50 is Qt 5's normal weight.
    QCOMPARE(painter.font().pointSize(), 14);
    QCOMPARE(painter.font().weight(), 50);
    QCOMPARE(painter.pen().color(), QColor(40, 40, 40));
    QCOMPARE(painter.pen().width(), 1);
    style.setTextStyle(painter, DLG_EDITOR);
    QCOMPARE(painter.font().family(), QStringLiteral("Arial"));
    QCOMPARE(painter.font().pixelSize(), 15);
    QCOMPARE(painter.font().weight(), 50);
    QCOMPARE(painter.pen().color(), QColor(40, 40, 40));
}

void TestAppStyle::fontDeclarations_data()
{
    // Point sizes are multiplied by the scale and cut down to whole pixels: 10 × 1.5 = 15px, and
    // 11 × 1.3 = 14.3 becomes 14px. An empty family falls back to Arial 12, giving 24px at scale
    // 2.0. An invalid colour comes out as #000000.
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("expected");
    QFont boldItalic(QStringLiteral("Arial"), 10);
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    QTest::newRow("bold italic, scaled") << boldItalic << QColor(255, 0, 0) << 1.5
                                         << "color:#ff0000; font-size:15px; font-family:Arial; font-weight: bold; "
                                            "font-style: italic;";
    QFont underlined(QStringLiteral("Liberation Serif"), 11);
    underlined.setUnderline(true);
    QTest::newRow("underlined, size truncated") << underlined << QColor(0, 0, 255) << 1.3
                                                << "color:#0000ff; font-size:14px; font-family:Liberation Serif; "
                                                   "text-decoration: underline;";
    QFont noFamily;
    noFamily.setFamily(QString());
    QTest::newRow("no family takes Arial 12") << noFamily << QColor() << 2.0
                                              << "color:#000000; font-size:24px; font-family:Arial;";
    QFont pixelSized(QStringLiteral("Arial"));
    pixelSized.setPixelSize(20);
    QTest::newRow("pixel-sized font keeps its size") << pixelSized << QColor(1, 2, 3) << 1.0
                                                     << "color:#010203; font-size:20px; font-family:Arial;";
    // As the expected text shows, semicolons and braces are dropped from the family name while the
    // spaces around them remain, so the name cannot end the declaration block.
    QFont hostile(QStringLiteral("Arial; } QWidget { image: url(/x)"), 10);
    QTest::newRow("family cannot close the rule") << hostile << QColor(0, 0, 0) << 1.0
                                                  << "color:#000000; font-size:10px; font-family:Arial  QWidget  "
                                                     "image: url(/x);";
}

void TestAppStyle::fontDeclarations()
{
    QFETCH(QFont, font);
    QFETCH(QColor, color);
    QFETCH(double, scale);
    QFETCH(QString, expected);
    const QFont original = font;
    WarningCatcher warnings;
    QCOMPARE(CAppStyle::genStyleToItem(font, color, scale), expected);
    // genStyleToItem must leave the caller's font as it was.
    QCOMPARE(font, original);
    QVERIFY2(WarningCatcher::messages().isEmpty(), qPrintable(WarningCatcher::messages().join('\n')));
}

void TestAppStyle::fieldStyleGoesIntoEditorMarkers()
{
    CAppStyle style(QStringLiteral("/res/"));
    QLabel title;
    QLineEdit editor;
    style.setWidgetStyle(&title, DLG_EDITOR, WT_LABEL);
    style.setWidgetStyle(&editor, DLG_EDITOR, WT_EDIT);
    const int markers = editor.styleSheet().count(QLatin1String("/*STYLE_MOD*/"));
    QVERIFY(markers > 1);

    QFont titleFont(QStringLiteral("Arial"), 10);
    titleFont.setBold(true);
    QMap<QString, QString> properties;
    properties.insert(QStringLiteral("Title/Font"), titleFont.toString());
    properties.insert(QStringLiteral("Title/Color"), QStringLiteral("#102030"));
    properties.insert(QStringLiteral("Edit/Font"), QFont(QStringLiteral("Arial"), 9).toString());
    properties.insert(QStringLiteral("Edit/Color"), QStringLiteral("#aa0000"));
    // Properties hold fonts as QFont::toString text and colours as hex text. At scale 2.0 the
    // 10-point bold title gives 20px, and the 9-point edit font gives 18px.
    CAppStyle::genStyleToItem(&title, &editor, properties, 2.0);

    // The title label's sheet becomes the bare declarations, while the editor keeps its panel
    // sheet with each marker replaced by its own declarations.
    QCOMPARE(title.styleSheet(), QStringLiteral("color:#102030; font-size:20px; font-family:Arial; font-weight: bold;"));
    const QString declarations = QStringLiteral("color:#aa0000; font-size:18px; font-family:Arial;");
    QVERIFY(!editor.styleSheet().contains(QLatin1String("/*STYLE_MOD*/")));
    QCOMPARE(editor.styleSheet().count(declarations), markers);
    QCOMPARE(editor.styleSheet(), QString(style.sheetPanel).replace(QStringLiteral("/*STYLE_MOD*/"), declarations));

    // Once the markers are gone a second call has nothing to replace.
    const QString styled = editor.styleSheet();
    properties.insert(QStringLiteral("Edit/Color"), QStringLiteral("#00aa00"));
    // With a null title only the editor is considered. The new colour changes nothing, because no
    // marker is left to replace.
    CAppStyle::genStyleToItem(nullptr, &editor, properties, 1.0);
    QCOMPARE(editor.styleSheet(), styled);
}

void TestAppStyle::fieldStyleWithMissingKeys()
{
    // Only an unreadable Edit/Color is supplied. The missing fonts and the bad colour must not
    // raise warnings, and both title and editor fall back to black.
    CAppStyle style(QStringLiteral("/res/"));
    QLineEdit editor;
    QLabel title;
    style.setWidgetStyle(&editor, DLG_EDITOR, WT_EDIT);
    QMap<QString, QString> properties;
    properties.insert(QStringLiteral("Edit/Color"), QStringLiteral("not a colour"));
    WarningCatcher warnings;
    CAppStyle::genStyleToItem(&title, &editor, properties, 1.0);
    QVERIFY(title.styleSheet().startsWith(QLatin1String("color:#000000; font-size:")));
    QVERIFY(editor.styleSheet().contains(QLatin1String("color:#000000; font-size:")));
    QVERIFY(!editor.styleSheet().contains(QLatin1String("/*STYLE_MOD*/")));
    QVERIFY2(WarningCatcher::messages().isEmpty(), qPrintable(WarningCatcher::messages().join('\n')));
    // A null editor alongside a title is also expected to be accepted.
    CAppStyle::genStyleToItem(&title, nullptr, properties, 1.0);
}

void TestAppStyle::alignment_data()
{
    // getAlignment reads Title/Align when its flag is true and Edit/Align otherwise. Only the
    // exact lower-case words left, right and center are recognised; anything else, or the other
    // key, gives 0.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("title");
    QTest::addColumn<int>("expected");
    QTest::newRow("editor right") << "Edit/Align" << "right" << false << int(Qt::AlignRight);
    QTest::newRow("editor left") << "Edit/Align" << "left" << false << int(Qt::AlignLeft);
    QTest::newRow("title center") << "Title/Align" << "center" << true << int(Qt::AlignHCenter);
    QTest::newRow("case matters") << "Edit/Align" << "Center" << false << 0;
    QTest::newRow("other key is not read") << "Title/Align" << "right" << false << 0;
    QTest::newRow("empty value") << "Edit/Align" << "" << false << 0;
    QTest::newRow("unknown value") << "Title/Align" << "justify" << true << 0;
}

void TestAppStyle::alignment()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, title);
    QFETCH(int, expected);
    QMap<QString, QString> properties;
    properties.insert(key, value);
    QCOMPARE(int(CAppStyle::getAlignment(properties, title)), expected);
}

void TestAppStyle::screenBoundary_data()
{
    QTest::addColumn<QRect>("window");  // relative to the available area's top-left and far edges
    QTest::addColumn<QPoint>("expected");
    // Coordinates are given for an area whose last column and row are R and B; the test maps
    // them onto the real screen.
    QTest::addColumn<int>("mode");
    // The mode column chooses how the test recomputes the window and the expected position from
    // the real area; mode 0 keeps the row's offsets as given.
    QTest::newRow("inside stays") << QRect(10, 20, 100, 80) << QPoint(10, 20) << 0;
    QTest::newRow("100 pixels beyond the right") << QRect(0, 20, 200, 80) << QPoint(-101, 20) << 1;
    QTest::newRow("just touching the right") << QRect(0, 20, 200, 80) << QPoint(-1, 20) << 2;
    QTest::newRow("above and left of the area") << QRect(-50, -30, 100, 80) << QPoint(0, 0) << 0;
    QTest::newRow("wider than the area") << QRect(0, 20, 0, 80) << QPoint(0, 20) << 3;
    QTest::newRow("beyond the bottom") << QRect(10, 0, 100, 80) << QPoint(10, -11) << 4;
}

void TestAppStyle::screenBoundary()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, expected);
    QFETCH(int, mode);
    QWidget widget;
    // All coordinates are anchored to the available area of the widget's screen, so the rows hold
    // whatever the display size.
    const QRect area = widget.screen()->availableGeometry();
    QRect placed = window.translated(area.topLeft());
    QPoint want = expected + area.topLeft();
    switch (mode) {
    case 1: // last column 100 beyond the area's last column
        // For example, with an area from 0 to 1919 and width 200, the left edge is 1919 + 100 -
        // 200 + 1 = 1820, so the last column 2019 sits 100 past 1919. Moving left by 101 ends the
        // window at 1918, one inside the area, which the check after the call asserts.
        placed.moveLeft(area.right() + 100 - window.width() + 1);
        want.setX(placed.left() - 101);
        break;
    case 2: // last column on the area's last column
        placed.moveLeft(area.right() - window.width() + 1);
        want.setX(placed.left() - 1);
        break;
    case 3:
        // The row's width of 0 is replaced by one 40 pixels wider than the area, and such a window
        // is expected at the area's left edge.
        placed.setWidth(area.width() + 40);
        want.setX(area.left());
        break;
    case 4:
        // The bottom row ends up 10 below the area's last row: top = bottom - 80 + 11, and the
        // last row is top + 79. The expected move up by 11 leaves the same one-pixel margin as on
        // the right.
        placed.moveTop(area.bottom() - window.height() + 11);
        want.setY(placed.top() - 11);
        break;
    default:
        break;
    }
    widget.resize(placed.size());
    widget.move(placed.topLeft());
    // ASCheckScreenBoundary moves the widget in place; only the resulting position and right edge
    // are compared.
    ASCheckScreenBoundary(&widget);
    QCOMPARE(widget.pos(), want);
    if (mode == 1 || mode == 2)
        QCOMPARE(widget.pos().x() + widget.width() - 1, area.right() - 1);

    // The remaining free functions are only called, with a null widget or null events, and are
    // expected to return without effect.
    ASCheckScreenBoundary(nullptr);
    ASCreateWindow(&widget);
    ASProcessResizeEvent(&widget, nullptr);
    ASProcessResizeEventMW(&widget, nullptr);
}

void TestAppStyle::roundedRegion()
{
    const QRect rect(0, 0, 100, 60);
    // The region keeps the rectangle's full bounding box and the midpoints of its edges, but not
    // its outermost corner pixels.
    const QRegion region = ASCreateRoundedRectRegion(rect, 5, 10);
    QVERIFY(region.contains(QPoint(50, 30)));
    QVERIFY(region.contains(QPoint(50, 0)));
    QVERIFY(region.contains(QPoint(0, 30)));
    QVERIFY(!region.contains(QPoint(0, 0)));
    QVERIFY(!region.contains(QPoint(99, 59)));
    QVERIFY(region.boundingRect() == rect);
}

void TestAppStyle::sampleDialogRenders()
{
    CAppStyle style(resourcesFolder());
    // Blue is recoloured, so the panel check below cannot pass by showing plain grey.
    style.setGlobalStyle(1);
    SampleDlg dialog(&style, DLG_EDITOR, true);
    dialog.title = QStringLiteral("Item details");
    dialog.resize(420, 300);
    auto* label = new QLabel(QStringLiteral("Title:"), &dialog);
    auto* edit = new QLineEdit(QStringLiteral("Morgan dollar 1881"), &dialog);
    auto* combo = new QComboBox(&dialog);
    combo->addItems({QStringLiteral("Coins"), QStringLiteral("Stamps")});
    auto* check = new QCheckBox(QStringLiteral("In collection"), &dialog);
    auto* list = new QListWidget(&dialog);
    list->addItems({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    style.setWidgetStyle(label, DLG_EDITOR, WT_LABEL);
    style.setWidgetStyle(edit, DLG_EDITOR, WT_EDIT);
    style.setWidgetStyle(combo, DLG_EDITOR, WT_COMBO);
    style.setWidgetStyle(check, DLG_EDITOR, WT_CHECKBOX);
    style.setWidgetStyle(list, DLG_EDITOR, WT_LIST);
    style.setWidgetStyle(ok, DLG_EDITOR, WT_OK_BUTTON);
    style.setWidgetStyle(cancel, DLG_EDITOR, WT_CANCEL_BUTTON);
    label->setGeometry(16, 50, 80, 24);
    edit->setGeometry(100, 50, 300, 24);
    combo->setGeometry(100, 84, 160, 24);
    check->setGeometry(100, 118, 200, 24);
    list->setGeometry(100, 150, 300, 80);
    ok->setGeometry(210, 250, 90, 28);
    cancel->setGeometry(310, 250, 90, 28);

    // The catcher is created just before showing, so only warnings from polishing and painting the
    // finished dialog count.
    WarningCatcher warnings;
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    QVERIFY2(WarningCatcher::messages().isEmpty(), qPrintable(WarningCatcher::messages().join('\n')));
    // With ZR_SCREENSHOT_DIR set, the shot is also saved as a picture; nothing compares against
    // the saved file.
    const QString folder = qEnvironmentVariable("ZR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(folder + QStringLiteral("/appstyle-sample.png"));

    // Background: tinted panel colour at the top-left, grip dots at the bottom-right.
    QVERIFY(colorDistance(shot.pixelColor(2, 2), style.updateColor(QColor(0xdd, 0xdd, 0xdd))) <= 8);
    // The grip corner must differ clearly from a pixel two steps further in, so a dialog without a
    // grip fails.
    QVERIFY(colorDistance(shot.pixelColor(dialog.width() - 6, dialog.height() - 6), shot.pixelColor(dialog.width() - 8, dialog.height() - 8)) > 30);
    // The OK and Cancel buttons keep their grey in every theme.
    QCOMPARE(shot.pixelColor(ok->geometry().left() + 6, ok->geometry().center().y()), QColor(0x80, 0x80, 0x80));
    QCOMPARE(shot.pixelColor(cancel->geometry().left() + 6, cancel->geometry().center().y()), QColor(0x80, 0x80, 0x80));
    // The edit's middle is white, the list's background white.
    QCOMPARE(shot.pixelColor(edit->geometry().right() - 4, edit->geometry().center().y()), QColor(255, 255, 255));
    QCOMPARE(shot.pixelColor(list->geometry().right() - 4, list->geometry().bottom() - 4), QColor(255, 255, 255));
}

// QTEST_MAIN provides main(), which creates the application object these widget tests need and
// runs each private slot in declaration order.
QTEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"

void TestAppStyle::uncheckedIndicatorsAreVisible_data()
{
    // Rows come from themeNames, so a theme added to the table is covered without editing this
    // list.
    QTest::addColumn<int>("theme");
    CAppStyle style(resourcesFolder());
    for (int i = 0; i < style.themeNames.size(); ++i)
        QTest::newRow(qPrintable(style.themeNames.at(i))) << i;
}

void TestAppStyle::uncheckedIndicatorsAreVisible()
{
    QFETCH(int, theme);
    CAppStyle style(resourcesFolder());
    style.setGlobalStyle(theme);
    // No grip is requested, as only indicator areas are inspected here.
    SampleDlg dialog(&style, DLG_EDITOR, false);
    dialog.resize(420, 200);
    auto* check = new QCheckBox(QStringLiteral("Show hidden fields"), &dialog);
    style.setWidgetStyle(check, DLG_EDITOR, WT_CHECKBOX);
    // Radio buttons get no sheet of their own; they live on what the dialog's panel gives them.
    auto* radio = new QRadioButton(QStringLiteral("Ascending"), &dialog);
    check->setGeometry(10, 10, 200, 24);
    radio->setGeometry(10, 40, 200, 24);
    QList<QTreeWidget*> trees;
    // Two trees, one styled as WT_TREE and one as WT_LIST, placed 100 pixels apart, each holding a
    // single unchecked item.
    for (WidgetType type : {WT_TREE, WT_LIST}) {
        auto* tree = new QTreeWidget(&dialog);
        tree->setHeaderHidden(true);
        auto* item = new QTreeWidgetItem(tree, {QStringLiteral("red")});
        item->setCheckState(0, Qt::Unchecked);
        style.setWidgetStyle(tree, DLG_EDITOR, type);
        tree->setGeometry(220 + 100 * trees.size(), 10, 90, 80);
        trees.append(tree);
    }
    dialog.show();
    const QImage shot = dialog.grab().toImage();

    // The indicator rect is asked from the check box's own style, using an option built from that
    // widget. It is then moved by the widget's position, because the shot covers the whole dialog.
    QStyleOptionButton boxOption;
    boxOption.initFrom(check);
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &boxOption, check);
    QString fault = indicatorFault(shot, box.translated(check->pos()));
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("check box: ") + fault));

    QStyleOptionButton radioOption;
    radioOption.initFrom(radio);
    const QRect dot = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &radioOption, radio);
    // The round outline leaves the corners of its square in the background colour, which is fine.
    fault = indicatorFault(shot, dot.translated(radio->pos()));
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("radio button: ") + fault));

    for (QTreeWidget* tree : qAsConst(trees)) {
        // The option mirrors an unchecked item that has text, so the style returns the same
        // indicator rect the view paints. The viewport's offset inside the dialog then places that
        // rect in the shot.
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.rect = tree->visualItemRect(tree->topLevelItem(0));
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.checkState = Qt::Unchecked;
        option.text = tree->topLevelItem(0)->text(0);
        const QRect mark = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
        const QPoint origin = tree->viewport()->mapTo(&dialog, QPoint(0, 0));
        fault = indicatorFault(shot, mark.translated(origin));
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("tree item: ") + fault));
    }
}

void TestAppStyle::highlightedListEntryIsReadable_data()
{
    // Two rows per theme, one for a fixed list and one for an editable box.
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("editable");
    CAppStyle style(resourcesFolder());
    for (int i = 0; i < style.themeNames.size(); ++i) {
        // A fixed list and a list whose box takes typed text are drawn by different delegates.
        QTest::addRow("%s, fixed list", qPrintable(style.themeNames.at(i))) << i << false;
        QTest::addRow("%s, editable box", qPrintable(style.themeNames.at(i))) << i << true;
    }
}

void TestAppStyle::highlightedListEntryIsReadable()
{
    QFETCH(int, theme);
    QFETCH(bool, editable);
    CAppStyle style(resourcesFolder());
    style.setGlobalStyle(theme);
    SampleDlg dialog(&style, DLG_MANAGER, false);
    dialog.resize(300, 120);
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(editable);
    combo->addItems({QStringLiteral("1 min"), QStringLiteral("3 min"), QStringLiteral("5 min"), QStringLiteral("15 min")});
    combo->setCurrentIndex(1);
    style.setWidgetStyle(combo, DLG_MANAGER, WT_COMBO);
    combo->setGeometry(10, 10, 200, 24);
    dialog.show();
    // The popup has to be open for its view to be laid out and painted before it is grabbed.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // Both the current entry and another one under the pointer must read well when highlighted.
    for (int row : {1, 3}) {
        view->setCurrentIndex(combo->model()->index(row, 0));
        const QImage shot = view->viewport()->grab().toImage();
        // Rects are shrunk by one pixel on each side so that borders and neighbouring rows do not
        // sway the dominant colour.
        const QRect highlighted = view->visualRect(combo->model()->index(row, 0)).adjusted(1, 1, -1, -1);
        // Row 1 is compared with row 0 and row 3 with row 2, both plain entries, to prove that a
        // highlight is drawn at all.
        const QRect plain = view->visualRect(combo->model()->index(row == 1 ? 0 : 2, 0)).adjusted(1, 1, -1, -1);
        const QColor highlight = ZRTest::dominantColour(shot, highlighted);
        // A ratio above 1.5 against the plain row shows that the row is visibly highlighted. The
        // ink on the highlight then needs a contrast of at least 4.5.
        QVERIFY2(ZRTest::contrastRatio(highlight, ZRTest::dominantColour(shot, plain)) > 1.5,
                 qPrintable(QStringLiteral("row %1 is not highlighted (%2)").arg(row).arg(highlight.name())));
        const double contrast = ZRTest::inkContrast(shot, highlighted);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("row %1: text on %2 has contrast %3")
                                                 .arg(row).arg(highlight.name()).arg(contrast, 0, 'f', 2)));
    }
    combo->hidePopup();
}

namespace {

// One control of each kind that dialogs disable, styled as the dialogs style it.
QWidget* disabledSample(CAppStyle& style, const QString& kind, QWidget* host)
{
    // Returns the control to measure, parented to host. Buttons, edits, the check box and the list
    // are styled in the manager family. The slider and any other kind return a main-family panel
    // holding either a slider or a percentage label, so the measurement covers the panel together
    // with its child.
    auto styled = [&](QWidget* widget, WidgetType type) {
        style.setWidgetStyle(widget, DLG_MANAGER, type);
        return widget;
    };
    if (kind == QLatin1String("button"))
        return styled(new QPushButton(QStringLiteral("Apply"), host), WT_BUTTON);
    if (kind == QLatin1String("tool button")) {
        auto* button = new QToolButton(host);
        button->setText(QStringLiteral("Tool"));
        return styled(button, WT_BUTTON);
    }
    if (kind == QLatin1String("ok button"))
        return styled(new QPushButton(QStringLiteral("Ok"), host), WT_OK_BUTTON);
    if (kind == QLatin1String("cancel button"))
        return styled(new QPushButton(QStringLiteral("Cancel"), host), WT_CANCEL_BUTTON);
    if (kind == QLatin1String("flat button"))
        return styled(new QPushButton(QStringLiteral("Flat"), host), WT_FLAT_BUTTON);
    if (kind == QLatin1String("start button") || kind == QLatin1String("dim start button")) {
        // They stand on the start window's dark side panel.
        host->setStyleSheet(QStringLiteral("background: #3c3f48;"));
        return styled(new QPushButton(QStringLiteral("Open"), host),
                      kind.startsWith(QLatin1String("dim")) ? WT_START_BUTTON_DIM : WT_START_BUTTON);
    }
    if (kind == QLatin1String("combo box")) {
        auto* combo = new QComboBox(host);
        combo->addItem(QStringLiteral("Medium"));
        return styled(combo, WT_COMBO);
    }
    if (kind == QLatin1String("line edit"))
        return styled(new QLineEdit(QStringLiteral("Morgan"), host), WT_EDIT);
    if (kind == QLatin1String("date edit"))
        return styled(new QDateEdit(QDate(2000, 1, 1), host), WT_EDIT);
    if (kind == QLatin1String("spin box")) {
        auto* spin = new QSpinBox(host);
        spin->setValue(42);
        return styled(spin, WT_EDIT);
    }
    if (kind == QLatin1String("text edit"))
        return styled(new QPlainTextEdit(QStringLiteral("Notes"), host), WT_EDIT);
    if (kind == QLatin1String("check box"))
        return styled(new QCheckBox(QStringLiteral("Save Position"), host), WT_CHECKBOX);
    if (kind == QLatin1String("list")) {
        auto* list = new QListWidget(host);
        list->addItems({QStringLiteral("Coins"), QStringLiteral("Stamps")});
        return styled(list, WT_LIST);
    }
    // The zoom panel of the tool bar: a plain panel holding a slider and its percentage.
    auto* panel = new QLabel(host);
    // The panel is styled in the main family, unlike every other kind here.
    style.setWidgetStyle(panel, DLG_MAIN, WT_PANEL);
    if (kind == QLatin1String("slider")) {
        auto* slider = new QSlider(Qt::Horizontal, panel);
        // The transparent background lets the panel's colour show through around the slider.
        slider->setStyleSheet(QStringLiteral("background: transparent;"));
        slider->setRange(25, 400);
        slider->setValue(100);
        slider->setGeometry(2, 2, 100, 22);
    } else {
        auto* label = new QLabel(QStringLiteral("100%"), panel);
        label->setGeometry(2, 2, 50, 22);
    }
    // Any kind other than "slider" reaches here with the label version.
    return panel;
}

} // namespace

void TestAppStyle::disabledControlsLookDisabled_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("kind");
    CAppStyle style(resourcesFolder());
    // Sixteen kinds for each theme, with row names giving both.
    const char* const kinds[] = {"button", "tool button", "ok button", "cancel button", "flat button",
                                 "start button", "dim start button", "combo box", "line edit", "date edit",
                                 "spin box", "text edit", "check box", "list", "slider", "panel label"};
    for (int i = 0; i < style.themeNames.size(); ++i) {
        for (const char* kind : kinds)
            QTest::addRow("%s, %s", qPrintable(style.themeNames.at(i)), kind) << i << QString::fromLatin1(kind);
    }
}

void TestAppStyle::disabledControlsLookDisabled()
{
    QFETCH(int, theme);
    QFETCH(QString, kind);
    CAppStyle style(resourcesFolder());
    style.setGlobalStyle(theme);
    // Index 0 holds the contrast measured while enabled and index 1 the one measured while
    // disabled. The disabled value may be at most 85 percent of the enabled one; for example, 7.0
    // enabled allows at most 5.95 disabled.
    double contrast[2];
    for (const bool enabled : {true, false}) {
        // A new dialog and control are built for each state, so nothing painted in one state
        // remains in the other.
        SampleDlg dialog(&style, DLG_MANAGER, false);
        dialog.resize(160, 60);
        QWidget* control = disabledSample(style, kind, &dialog);
        control->setGeometry(10, 10, 130, 34);
        control->setEnabled(enabled);
        dialog.show();
        const QImage shot = dialog.grab().toImage();
        // The control's geometry is in dialog coordinates, which matches the shot of the whole
        // dialog.
        contrast[enabled ? 0 : 1] = ZRTest::inkContrast(shot, control->geometry());
    }
    // Disabled, the text or marks of a control stand out clearly less from its face.
    QVERIFY2(contrast[1] <= 0.85 * contrast[0],
             qPrintable(QStringLiteral("contrast %1 enabled, %2 disabled").arg(contrast[0], 0, 'f', 2).arg(contrast[1], 0, 'f', 2)));
}
