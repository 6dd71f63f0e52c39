#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QRegion>
#include <QString>

class QFont;
class QPainter;
class QRect;
class QResizeEvent;
class QWidget;

// The family a window belongs to. Only the main window's background is painted differently; the
// rest is kept so that callers state what they are. A fixed underlying type makes any integer a
// valid value, so a stray value from a caller is handled instead of being undefined.
enum DialogsID : int {
    DLG_MAIN = 0,
    DLG_EDITOR = 1,
    DLG_MESSAGE = 2,
    DLG_START = 3,
    DLG_STRUCTURE = 4,
    DLG_MANAGER = 5
};

// The kind of a widget; it picks which of the current sheets the widget receives.
enum WidgetType : int {
    WT_DIALOG = 0,
    WT_BUTTON = 1,
    WT_PANE_BUTTON = 2,
    WT_VIEW = 3,
    WT_LIST = 4,
    WT_GENERAL = 5,
    WT_EMPTY_1 = 6,
    WT_EMPTY_2 = 7,
    WT_EMPTY_3 = 8,
    WT_LABEL = 9,
    WT_EDIT = 10,
    WT_RATING = 11,
    WT_LISTBOX = 12,
    WT_IMAGELIST = 13,
    WT_COMBO = 14,
    WT_PREVIEW = 15,
    WT_PANE = 16,
    WT_PANE_LIST = 17,
    WT_CHECKBOX = 18,
    WT_OUTLINE_BUTTON = 19,
    WT_TRANSPARENT = 20,
    WT_PANEL = 21,
    WT_FLAT_BUTTON = 22,
    WT_OK_BUTTON = 23,
    WT_CANCEL_BUTTON = 24,
    WT_TREE = 25,
    WT_START_BUTTON = 26,
    WT_START_BUTTON_DIM = 27,
    WT_TAB = 28,
    WT_CONTAINER = 29,
    WT_HEADER = 30
};

// The application's look: seven colour themes of style sheets, the tinting rule that derives the
// coloured themes from the grey one, and the pictures several dialogs share. One instance lives in
// the settings object; users read the sheets and pictures directly.
class CAppStyle
{
public:
    // One theme: its 18 sheets and the colour it was tinted with.
    struct sStyleInfo {
        QString sheetGeneral = QStringLiteral("");
        QString sheetPanel = QStringLiteral("");
        QString sheetTransparent = QStringLiteral("");
        QString sheetPane = QStringLiteral("");
        QString sheetOutlineButton = QStringLiteral("");
        QString sheetTransparentMod = QStringLiteral("");
        QString sheetEmpty1 = QStringLiteral("");
        QString sheetEmpty2 = QStringLiteral("");
        QString sheetEmpty3 = QStringLiteral("");
        QString sheetOkButton = QStringLiteral("");
        QString sheetCancelButton = QStringLiteral("");
        QString sheetFlatButton = QStringLiteral("");
        QString sheetTree = QStringLiteral("");
        QString sheetContainer = QStringLiteral("");
        QString sheetHeader = QStringLiteral("");
        QString sheetStartButton = QStringLiteral("");
        QString sheetStartButtonDim = QStringLiteral("");
        QString sheetTab = QStringLiteral("");
        QColor baseColor = QColor(255, 255, 255);
        int valuePercent = 0;
        bool fixed = false;
    };

    // Pictures and colours of the report page editor: frame pieces, item handles and marks.
    struct SPage {
        QImage left, right, top, bottom;
        QImage leftTop, rightTop, leftBottom, rightBottom;
        QColor colorLeftTop, colorRightTop, colorLeftBottom, colorRightBottom;
        QColor colorBackground;
        QImage scaleS, rotateS, moveS;
        QImage scaleI, scaleResI, dataFieldI, dataFieldTitleI, repImage;
    };

    // resPath is the resources folder, ending with "/"; pictures are read from its "images/".
    explicit CAppStyle(QString resPath);

    void setGlobalStyle(int index);
    QString genStyle(QString sheet, QColor color, int percent) const;
    QColor updateColor(QColor color) const;
    QString updateColor(QString sheet) const;
    QString getWKStyle() const;
    bool loadImage(QString path, QImage& image) const;

    void setWidgetStyle(QWidget* widget, DialogsID dialog, WidgetType type) const;
    // As setWidgetStyle, but the widget wears `sheet` (the type's sheet, adapted) in place of the
    // type's own: one repolish of the widget and all inside it instead of two.
    void setWidgetStyle(QWidget* widget, DialogsID dialog, WidgetType type, const QString& sheet) const;
    // The sheet setWidgetStyle gives a widget of this type; null for views, which keep their own.
    const QString* sheetOf(WidgetType type) const;
    void drawMainDlg(QPainter& painter, QWidget* widget, DialogsID dialog, bool grip) const;
    void setTitleStyle(QPainter& painter, DialogsID dialog) const;
    void setTextStyle(QPainter& painter, DialogsID dialog) const;
    // Gives the painter its current font at a pixel size of 13 (the status line's text).
    static void setPainterFont(QPainter* painter);
    static QString genStyleToItem(QFont font, QColor color, double scale);
    // The font the item grid writes its cells in: the default family at 12 pixels times the scale.
    static QFont gridFont(double scale);
    static void genStyleToItem(QWidget* title, QWidget* editor, QMap<QString, QString> properties, double scale);
    static Qt::Alignment getAlignment(QMap<QString, QString> properties, bool title);

    SPage page;
    QString resPath;
    QString sheetLinkButton;

    QString sheetGeneral;
    QString sheetPanel;
    QString sheetContainer;
    QString sheetTransparent;
    QString sheetPane;
    QString sheetOutlineButton;
    QString sheetTransparentMod;
    QString sheetEmpty1;
    QString sheetEmpty2;
    QString sheetEmpty3;
    QString sheetOkButton;
    QString sheetCancelButton;
    QString sheetFlatButton;
    QString sheetTree;
    QString sheetStartButton;
    QString sheetStartButtonDim;
    QString sheetTab;
    QString sheetHeader;

    QString sheetProgress;

    QList<sStyleInfo> themes;

    QIcon filterOn;
    QIcon filterOff;
    QIcon resizeButton;
    QIcon tagsOn;
    QIcon tagsOff;
    QIcon textBold;
    QIcon textItalic;
    QIcon textUnderline;
    QIcon textLeft;
    QIcon textRight;
    QIcon textCenter;

    QPixmap lmContainer;
    QPixmap lmContainer100;
    QPixmap lmContainer160;
    QPixmap lmContainer190;
    QPixmap lmContainer300;
    QPixmap lmItem;
    QPixmap lmItemBig;

    QList<QPixmap> statIcons;

    QImage ilItem;
    QImage ilContainer;

    int currentTheme = 0;
    QList<QString> themeNames;

private:
    void loadPictures();
    void buildSilver();
    void addTintedTheme(const QString& name, const QColor& color);
    void loadPagePictures();
    QString imagePath(const QString& fileName) const;
    QIcon loadIcon(const QString& fileName) const;
    QPixmap loadPixmap(const QString& fileName) const;
};

// Window hooks every dialog calls; this platform needs none of them to do anything.
void ASCreateWindow(QWidget* window);
void ASProcessResizeEvent(QWidget* widget, QResizeEvent* event);
void ASProcessResizeEventMW(QWidget* widget, QResizeEvent* event);
// Moves a window back onto the available area of its screen.
void ASCheckScreenBoundary(QWidget* window);
QRegion ASCreateRoundedRectRegion(const QRect& rect, int first, int second);
