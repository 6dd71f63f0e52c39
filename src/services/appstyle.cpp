/*
 * Builds the application's look: the style sheets for every kind of widget, the icons and pictures
 * read from the resources folder, and the painting helpers for dialogs, titles and fields. The
 * constructor loads the pictures and builds the fixed Silver theme from the sheet blocks below. It
 * then derives each coloured theme from Silver by rewriting every "#rrggbb" colour through
 * genStyle, and it selects theme 0. setGlobalStyle copies one theme's sheets into the current
 * sheet members. setWidgetStyle hands those members out by widget kind, through sheetOf, and
 * updateColor tints colours and sheets built elsewhere to match the current theme.
 */
#include "appstyle.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// Scroll bars, check box, edits, combo box, table and spin boxes: every sheet that hosts input
// controls repeats this block. The combo box arrows need the resources folder, so the block is
// put together at run time around them.
QString commonControls(const QString& imagesPath)
{
    const QString head = QStringLiteral(R"(
QScrollBar:horizontal { height: 17px; border: 1px solid #DDDDDD; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #EEEEEE, stop: 0.5 #FFFFFF, stop: 1 #F2F2F2); }
QScrollBar:vertical { width: 17px; border: 1px solid #DDDDDD; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #EEEEEE, stop: 0.5 #FFFFFF, stop: 1 #F2F2F2); margin: 0px; }
QScrollBar::handle:horizontal { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #AAAAAA, stop: 1 #AFAFAF); border: none; min-width: 20px; border-radius: 4px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:vertical { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #AAAAAA, stop: 1 #AFAFAF); border: none; min-height: 20px; border-radius: 4px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:horizontal:hover, QScrollBar::handle:vertical:hover { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #A0A0A0, stop: 1 #A3A3A3); }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal, QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { border: none; background: transparent; height: 0px; width: 0px; subcontrol-position: top; subcontrol-origin: margin; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal, QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QCheckBox { background: transparent; border: none; /*STYLE_MOD*/ }
QCheckBox:disabled, QRadioButton:disabled { color: #808080; }
QLineEdit { color: black; padding-left: 5px; padding-right: 5px; font-size: 12px; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #E0E0E0, stop: 0.3 #FFFFFF, stop: 0.7 #FFFFFF, stop: 1 #E0E0E0); border: 1px solid #B0B0B0; border-radius: 4px; /*STYLE_MOD*/ }
QLineEdit[isMassEdit="true"], QPlainTextEdit[isMassEdit="true"] { color: black; padding-left: 5px; padding-right: 5px; background: #C0C0C0; border: 1px solid #B0B0B0; border-radius: 4px; /*STYLE_MOD*/ }
QLineEdit:disabled, QLineEdit:read-only { background: #DDDDDD; border: 1px solid #B0B0B0; border-radius: 4px; }
QLineEdit[isMassEdit="true"]:disabled, QLineEdit[isMassEdit="true"]:read-only { background: #C0C0C0; }
QLineEdit:disabled { color: #808080; }
QTextEdit, QPlainTextEdit { padding-left: 5px; padding-right: 2px; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #E0E0E0, stop: 0.1 #FFFFFF, stop: 0.9 #FFFFFF, stop: 1 #E0E0E0); border: 1px solid #B0B0B0; border-radius: 4px; /*STYLE_MOD*/ }
QTextEdit:disabled, QTextEdit:read-only, QPlainTextEdit:disabled, QPlainTextEdit:read-only { background: #DDDDDD; border: 1px solid #B0B0B0; border-radius: 4px; }
QTextEdit:disabled, QPlainTextEdit:disabled { color: #808080; }
QComboBox { padding: 1px 4px 1px 4px; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #F0F0F0, stop: 0.3 #FFFFFF, stop: 0.7 #FFFFFF, stop: 1 #F0F0F0); border: 1px solid #B0B0B0; border-radius: 4px; selection-background-color: #004080; selection-color: #ffffff; }
QComboBox[isMassEdit="true"] { padding: 1px 4px 1px 4px; background: #C0C0C0; border: 1px solid #B0B0B0; border-radius: 4px; }
QComboBox:disabled { background: #DDDDDD; color: #808080; }
QComboBox::drop-down { background: #EEEEEE; border: 0px solid #B0B0B0; border-left: 1px solid #B0B0B0; border-top-left-radius: 0px; border-bottom-left-radius: 0px; border-top-right-radius: 4px; border-bottom-right-radius: 4px; subcontrol-origin: padding; subcontrol-position: top right; width: 15px; }
QComboBox QAbstractItemView { border: 0px solid darkgray; selection-background-color: #004080; selection-color: #ffffff; }
)");
    // imagesPath is joined directly to the file names, so it must end with a separator;
    // buildSilver passes resPath + "images/", which gives for example ".../images/darrow.png".
    const QString arrows =
        QStringLiteral("QComboBox QAbstractItemView::indicator:checked { background: black; image: url(") + imagesPath
        + QStringLiteral("darrow.png); }\n") + QStringLiteral("QComboBox::down-arrow { image: url(") + imagesPath
        + QStringLiteral("darrow.png); }\n") + QStringLiteral("QComboBox::down-arrow:hover { image: url(")
        + imagesPath + QStringLiteral("darrowh.png); }\n");
    // Once a sheet gives a check box, radio button or item view a background or border, the
    // toolkit no longer draws the platform's indicators: an unchecked box vanishes and the
    // boxes in item views turn into black squares. The indicators therefore get a look of their
    // own, in greys that the themes tint like the rest, with ticks from the images folder.
    const QString image = QStringLiteral("image: url(") + imagesPath;
    // When two rules are equally specific, the later one wins, so this block has to come after the
    // item view and check box rules in head and tail.
    const QString indicators =
        QStringLiteral("QCheckBox::indicator, QRadioButton::indicator, QTreeView::indicator, QListWidget::indicator, "
                       "QTableView::indicator { width: 12px; height: 12px; border: 1px solid #777777; border-radius: "
                       "2px; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #EEEEEE, stop: 1 "
                       "#FFFFFF); }\n"
                       "QRadioButton::indicator { border-radius: 7px; }\n"
                       "QCheckBox::indicator:checked, QTreeView::indicator:checked, QListWidget::indicator:checked, "
                       "QTableView::indicator:checked { ")
        + image + QStringLiteral("checkmark.png); }\n")
        + QStringLiteral("QCheckBox::indicator:indeterminate, QTreeView::indicator:indeterminate, "
                         "QListWidget::indicator:indeterminate, QTableView::indicator:indeterminate { ")
        + image + QStringLiteral("checkpart.png); }\n")
        + QStringLiteral("QRadioButton::indicator:checked { background: qradialgradient(cx: 0.5, cy: 0.5, radius: "
                         "0.5, fx: 0.5, fy: 0.5, stop: 0 #333333, stop: 0.4 #333333, stop: 0.5 #FFFFFF, stop: 1 "
                         "#FFFFFF); }\n"
                         "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled, "
                         "QTreeView::indicator:disabled, QListWidget::indicator:disabled, "
                         "QTableView::indicator:disabled { border: 1px solid #B0B0B0; background: #DDDDDD; }\n"
                         "QCheckBox::indicator:checked:disabled, QTreeView::indicator:checked:disabled, "
                         "QListWidget::indicator:checked:disabled, QTableView::indicator:checked:disabled { ")
        + image + QStringLiteral("checkmark-off.png); }\n")
        + QStringLiteral("QCheckBox::indicator:indeterminate:disabled, QTreeView::indicator:indeterminate:disabled, "
                         "QListWidget::indicator:indeterminate:disabled, "
                         "QTableView::indicator:indeterminate:disabled { ")
        + image + QStringLiteral("checkpart-off.png); }\n")
        + QStringLiteral("QRadioButton::indicator:checked:disabled { background: qradialgradient(cx: 0.5, cy: 0.5, "
                         "radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 #999999, stop: 0.4 #999999, stop: 0.5 #DDDDDD, "
                         "stop: 1 #DDDDDD); }\n");
    // Table, header, date/time/spin box and slider rules; the isMassEdit variants match widgets
    // whose dynamic property isMassEdit is true and give them the grey mass-edit background.
    const QString tail = QStringLiteral(R"(QTableWidget, QTableView { color: black; background: #ffffff; border: none; border-radius: 4px; selection-background-color: #8fbae7; selection-color: #ffffff; alternate-background-color: #e6f0fe; /*FONT_SCALE_12PX*/ }
QHeaderView { border-radius: 0px; background: #ffffff; border: none; }
QHeaderView::section, QTableCornerButton::section, QTableCornerButton { border-radius: 0px; border: 0px; border-right: 1px solid qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dddddd, stop: 0.5 #eeeeee, stop: 1 #dddddd); background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dddddd, stop: 0.5 #bbbbbb, stop: 1 #bbbbbb); color: #111111; min-height: 25px; }
QHeaderView::down-arrow, QHeaderView::up-arrow { subcontrol-origin: margin; subcontrol-position: top right; margin-right: 10px; margin-top: 1px; width: 10px; height: 10px; }
QTableWidget::corner, QTableView::corner { background: #ffffff; border: none; border-radius: 0px; }
QDateEdit, QTimeEdit, QSpinBox { padding-left: 4px; padding-right: 15px; color: #000000; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #F0F0F0, stop: 0.3 #FFFFFF, stop: 0.7 #FFFFFF, stop: 1 #F0F0F0); border: 1px solid #B0B0B0; border-top-left-radius: 4px; border-bottom-left-radius: 4px; border-top-right-radius: 0px; border-bottom-right-radius: 0px; /*STYLE_MOD*/ }
QDateEdit[isMassEdit="true"], QTimeEdit[isMassEdit="true"], QSpinBox[isMassEdit="true"] { padding-left: 4px; padding-right: 15px; color: #000000; background: #C0C0C0; border: 1px solid #B0B0B0; border-top-left-radius: 4px; border-bottom-left-radius: 4px; border-top-right-radius: 0px; border-bottom-right-radius: 0px; }
QDateEdit:disabled, QTimeEdit:disabled, QSpinBox:disabled { background: #DDDDDD; color: #808080; }
QDateEdit::up-button, QDateEdit::down-button, QTimeEdit::up-button, QTimeEdit::down-button, QSpinBox::up-button, QSpinBox::down-button { height: 13px; }
QSlider::groove:horizontal { height: 4px; background: #B0B0B0; border: none; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #777777; border: none; border-radius: 2px; }
QSlider::handle:horizontal { width: 9px; margin: -6px 0px; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #eeeeee, stop: 0.5 #dddddd, stop: 1 #bbbbbb); border: 1px solid #555555; border-radius: 3px; }
QSlider::groove:horizontal:disabled { background: #DDDDDD; }
QSlider::sub-page:horizontal:disabled { background: #C8C8C8; }
QSlider::handle:horizontal:disabled { background: #EEEEEE; border: 1px solid #BBBBBB; }
)");
    // The order head, arrows, tail, indicators is what lets the indicator rules override the
    // earlier ones, as noted above.
    return head + arrows + tail + indicators;
}

// Appended only to the general sheet; the panel and pane sheets have their own list rules, or
// none.
const char* const listsBlock = R"(
QListWidget, QListView { color: black; background: #ffffff; border: 0px solid #777777; border-radius: 4px; /*STYLE_MOD*/ }
QListWidget[isMassEdit="true"] { color: black; background: #C0C0C0; border: 0px solid #777777; border-radius: 4px; /*STYLE_MOD*/ }
QListWidget::corner { background: none; border: none; }
QListWidget:disabled, QListView:disabled { color: #808080; }
QListWidget QLineEdit { border: 1px solid #000000; }
)";

// The bare QWidget rule reaches every widget that gets this sheet. The property selectors
// (isPLayout, isMassEdit, isRectButton) and the button rules then narrow it for particular
// widgets.
const char* const generalWidgets = R"(
QWidget { color: black; background: #ffffff; border: 1px solid #777777; border-radius: 4px; /*STYLE_MOD*/ }
QWidget:disabled { color: #808080; }
QWidget[isPLayout="true"] { color: black; background: #ffffff; border: 0px solid #99C701; border-radius: 0px; /*STYLE_MOD*/ }
QWidget[isMassEdit="true"] { color: black; background: #C0C0C0; border: 1px solid #777777; border-radius: 4px; }
QToolButton[isRectButton="true"], QPushButton[isRectButton="true"] { color: #111111; /*FONT_SCALE_12PX*/ background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #eeeeee, stop: 0.5 #dddddd, stop: 1.0 #bbbbbb); border: 0px solid #888888; border-radius: 0px; }
QToolButton[isRectButton="true"]:hover, QPushButton[isRectButton="true"]:hover { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 0.5 #eeeeee, stop: 1.0 #cccccc); border: 0px solid #888888; border-radius: 0px; }
QToolButton[isRectButton="true"]:pressed, QPushButton[isRectButton="true"]:pressed { background: #bbbbbb; border: 0px solid #888888; border-radius: 0px; }
QToolButton[isRectButton="true"]:disabled, QPushButton[isRectButton="true"]:disabled { color: #dddddd; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dddddd, stop: 0.5 #cccccc, stop: 1.0 #aaaaaa); border: 0px solid #888888; border-radius: 0px; }
QPushButton,QToolButton { color: #111111; font-size: 12px; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #eeeeee, stop: 0.5 #dddddd, stop: 1 #bbbbbb); border: 1px solid #888888; border-radius: 6px; }
QPushButton:hover,QToolButton:hover { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 0.5 #eeeeee, stop: 1 #cccccc); border: 1px solid #888888; border-radius: 6px; }
QPushButton:pressed,QToolButton:pressed { background: #bbbbbb; border: 1px solid #888888; border-radius: 6px; }
QPushButton:disabled,QToolButton:disabled { color: #dddddd; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dddddd, stop: 0.5 #cccccc, stop: 1 #aaaaaa); border: 1px solid #888888; border-radius: 6px; }
)";

// Panel sheet head: a grey gradient for every widget, while labels and scroll areas stay
// transparent with small text, so they show the panel behind them.
const char* const panelWidgets = R"(
QWidget { background: qlineargradient(x1: 0, y1: 0, x2: 0.5, y2: 1, stop: 0 #dddddd, stop: 1.0 #bbbbbb); border: 0px; border-radius: 0px; }
QLabel, QScrollArea { background: transparent; border: none; font-size: 10px; }
)";

// Pane sheet head: pane widgets are transparent with white text, and only the tree, the lists and
// the web or graphics views get a white background.
const char* const paneWidgets = R"(
QWidget { color: white; font-size: 12px; background: transparent; border: none; }
QSplitter::handle { background: transparent; }
QTreeWidget, QListWidget, QListView { color: black; background: #ffffff; border: 0px solid #ababab; border-radius: 0px; /*STYLE_MOD*/ }
QListWidget::corner, QTreeWidget::corner { background: none; border: none; }
QTreeWidget:disabled, QListWidget:disabled, QListView:disabled { color: #808080; }
QWebView, QGraphicsView { color: black; background: #ffffff; border: 0px solid #99C701; border-radius: 0px; }
)";

// Rounded outline buttons that fill dark grey and turn white-lettered on hover and press.
const char* const outlineButton = R"(
QPushButton,QToolButton { color: black; font-size: 12px; background: transparent; border: 1px solid #aaaaaa; border-radius: 8px; }
QPushButton:hover,QToolButton:hover { color: white; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #bbbbbb, stop: 1 #aaaaaa); border: 0px; border-radius: 8px; }
QPushButton:pressed,QToolButton:pressed { color: white; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #555555, stop: 1 #444444); border: 0px; border-radius: 8px; }
QPushButton:disabled,QToolButton:disabled { color: black; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #555555, stop: 1 #444444); border: 1px solid #545454; border-radius: 8px; }
)";

// Confirming button; addTintedTheme copies it untinted into every theme, so its green-yellow text
// stays the same.
const char* const okButton = R"(
QPushButton { background: #808080; border: none; text-align: center; padding: 0px; font-size: 12px; margin: 0px; color: #c0f731; border-radius: 6px; }
QPushButton:hover { background: #aaaaaa; }
QPushButton:pressed { background: #777777; }
QPushButton:disabled { background: #9A9A9A; color: #C8C8C8; }
)";

// Cancelling button: the same shape as okButton, with orange text, and it is also copied untinted.
const char* const cancelButton = R"(
QPushButton { background: #808080; border: none; text-align: center; padding: 0px; font-size: 12px; margin: 0px; color: #fbc270; border-radius: 6px; }
QPushButton:hover { background: #aaaaaa; }
QPushButton:pressed { background: #777777; }
QPushButton:disabled { background: #9A9A9A; color: #C8C8C8; }
)";

// Buttons with no frame or background until hover or press.
const char* const flatButton = R"(
QPushButton, QToolButton { background: transparent; border: none; color: black; border-radius: 0px; }
QPushButton:hover { background: #aaaaaa; border-radius: 0px; }
QPushButton:pressed, QToolButton:pressed { background: #888888; border-radius: 0px; }
QPushButton:disabled, QToolButton:disabled { color: #999999; }
)";

// Tree rules; the has-children rule gives parent rows a gradient band of their own, set off from
// leaf rows.
const char* const treeSheet = R"(
QTreeWidget { show-decoration-selected: 1; selection-background-color: transparent; border-radius: 0px; /*FONT_SCALE_12PX*/ }
QTreeWidget::item { height: 22px; /*TREE_ITEM_HEIGHT_22PX*/ border: 0px solid #d9d9d9; border-top-color: transparent; border-bottom-color: transparent; }
QTreeWidget::item:hover { background: #d8eafd; border: 0px solid #bfcde4; }
QTreeWidget::item:selected { background: #8fbae7; border: 0px solid #8fbae7; }
QTreeWidget::item:selected:active { background: #8fbae7; }
QTreeWidget::item::has-children { margin: 2px 2px 2px 2px; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #CCCCCC, stop: 1 #EEEEEE); border: 0px solid #BBBBBB; border-radius: 0px; }
)";

// Title strip label: white bold text on a grey gradient, rounded only at the bottom corners.
const char* const headerSheet = R"(
QLabel { color: white; font-weight: bold; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #c5c5c5, stop: 1 #b0b2b2); border: 0px; border-bottom-left-radius: 5px; border-bottom-right-radius: 5px; /*STYLE_MOD*/ }
)";

// Start-page button text; startButtonDim below is the same rule with dimmer greys.
const char* const startButton = R"(
QPushButton, QToolButton { color: #f0d880; font-size: 12px; background: transparent; border: none; border-radius: 5px; }
QPushButton:disabled, QToolButton:disabled { color: #808080; }
)";

const char* const startButtonDim = R"(
QPushButton, QToolButton { color: #808080; font-size: 12px; background: transparent; border: none; border-radius: 5px; }
QPushButton:disabled, QToolButton:disabled { color: #585858; }
)";

// Tab bar moved 65 pixels right; only the selected tab gets a background, and the rest stay
// transparent.
const char* const tabSheet = R"(
QTabWidget::tab-bar { alignment: left; left: 65px; top: 1px; }
QTabBar::tab { color: white; margin-top: 4px; left: 0px; border-left: 0px solid #7f7f7f; border-right: 0px solid #7f7f7f; border-top: 0px solid #7f7f7f; border-bottom: 0px solid #7f7f7f; margin-right: 5; margin-left: 5; height: 24px; background: transparent; padding-left: 5px; padding-right: 5px; border-top-left-radius: 2px; border-top-right-radius: 2px; }
QTabBar::tab:selected { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #adadad, stop: 0.319 #9d9d9d, stop: 0.32 #959595, stop: 1.0 #a7a7a7); }
QTabBar::tab:hover { }
)";

// The gradient coordinates (x1, y1, x0, y1) are kept as the progress windows have always had them.
const char* const progressSheet = R"(
QProgressBar { color: white; text-align: center; border-radius: 5px; }
QProgressBar:horizontal { border: 1px solid #173749; background: qlineargradient(x1:0, y1:0, x0:1, y1:1, stop: 0 #76a5ba, stop: 1 #a3c9da); border-radius: 5px; }
QProgressBar::chunk:horizontal { background: qlineargradient(x1:0, y1:0, x0:1, y1:1, stop: 0 #40a4cc, stop: 0.40 #6dd4fa, stop: 0.5 #6dd4fa, stop: 0.9 #1f9acd, stop: 1 #24abd6); border-radius: 5px; }
)";

// Text-only button whose text turns blue on hover or press; buildSilver stores it in
// sheetLinkButton, outside the per-theme sheets.
const char* const linkButton = R"(
QPushButton { background: transparent; border: none; text-align: center; padding: 0px; font-size: 12px; margin: 0px; color: #555555; border-radius: 6px; }
QPushButton:hover, QPushButton:pressed { color: blue; }
)";

// Web pages draw their own scroll bars; this block makes them look like the widgets' ones.
const char* const webKitScrollBars = R"(<style>
::-webkit-scrollbar { width: 17px; height: 17px; }
::-webkit-scrollbar-track:vertical { background: -webkit-gradient(linear, left top, right top, color-stop(0%, #EEEEEE), color-stop(50%, #FFFFFF), color-stop(100%, #F2F2F2)); border: 1px solid #DDDDDD; }
::-webkit-scrollbar-track:horizontal { background: -webkit-gradient(linear, left top, left bottom, color-stop(0%, #EEEEEE), color-stop(50%, #FFFFFF), color-stop(100%, #F2F2F2)); border: 1px solid #DDDDDD; }
::-webkit-scrollbar-thumb { height: 50px; background: -webkit-gradient(linear, left top, right top, color-stop(0%, #EEEEEE), color-stop(20%, #EEEEEE), color-stop(21%, #AAAAAA), color-stop(79%, #AAAAAA), color-stop(80%, #F2F2F2), color-stop(100%, #F2F2F2)); border-radius: 12px; }
::-webkit-scrollbar-thumb:hover { height: 50px; background: -webkit-gradient(linear, left top, right top, color-stop(0%, #EEEEEE), color-stop(20%, #EEEEEE), color-stop(21%, #A0A0A0), color-stop(79%, #A0A0A0), color-stop(80%, #F2F2F2), color-stop(100%, #F2F2F2)); border-radius: 12px; }
</style>
)";

// Accepts 0-9, a-f and A-F; genStyle uses it to decide whether the six characters after a "#" form
// a colour.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The tint of one grey level: the theme's hue and saturation at that lightness (or value, when a
// percentage is given). Values the colour model cannot hold come out black, as an invalid colour
// would, without the toolkit's warning for every such colour in every sheet.
QColor tint(int hue, int saturation, int grey, int percent)
{
    // percent 0 (the only value the themes here use) treats the grey as HSL lightness. Any grey
    // from 0 to 255 is a valid lightness, so this path never falls back to black.
    if (percent == 0)
        return QColor::fromHsl(hue, saturation, grey, 255);
    // Example: grey 200 at percent 150 gives value 300, which is out of range, so the colour comes
    // out black.
    const int value = grey * percent / 100;
    if (value < 0 || value > 255)
        return QColor(0, 0, 0);
    return QColor::fromHsv(hue, saturation, value, 255);
}

// Writes the colour as "#rrggbb" in lowercase hex, with an invalid colour written as "#000000".
QString hexName(const QColor& color)
{
    // Example: red 255, green 128, blue 0 gives 16744448, which arg pads to six hex digits as
    // "#ff8000".
    const int rgb = color.isValid() ? color.red() * 65536 + color.green() * 256 + color.blue() : 0;
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

} // namespace

// The order matters: addTintedTheme reads themes.first(), so Silver must be built first, and the
// themes end up at indices 0 Silver, 1 Blue, 2 Blue Sky, 3 Lavender, 4 Rose, 5 Moss, 6 Beige,
// matching themeNames entry by entry.
CAppStyle::CAppStyle(QString resPath)
    : resPath(resPath)
{
    loadPictures();
    buildSilver();
    addTintedTheme(QStringLiteral("Blue"), QColor(200, 220, 255));
    addTintedTheme(QStringLiteral("Blue Sky"), QColor(99, 188, 249));
    addTintedTheme(QStringLiteral("Lavender"), QColor(204, 185, 240));
    addTintedTheme(QStringLiteral("Rose"), QColor(255, 213, 236));
    addTintedTheme(QStringLiteral("Moss"), QColor(204, 237, 224));
    addTintedTheme(QStringLiteral("Beige"), QColor(233, 213, 192));
    // Fills the current sheet members, so widgets styled before any other theme is chosen get
    // Silver.
    setGlobalStyle(0);
    loadPagePictures();
}

// resPath is prepended as it stands, so it must end with a separator for the path to name a file
// inside "images/".
QString CAppStyle::imagePath(const QString& fileName) const
{
    return resPath + QStringLiteral("images/") + fileName;
}

QIcon CAppStyle::loadIcon(const QString& fileName) const
{
    // An icon made from a missing file would still claim to be an icon; leave it null instead.
    const QString path = imagePath(fileName);
    if (!QFile::exists(path))
        return QIcon();
    return QIcon(path);
}

// Reads through QImage so that a missing or unreadable file gives a null pixmap rather than an
// error.
QPixmap CAppStyle::loadPixmap(const QString& fileName) const
{
    QImage image(imagePath(fileName));
    if (image.isNull())
        return QPixmap();
    return QPixmap::fromImage(image);
}

// Loads the icons and pictures once; any missing file leaves its member null instead of stopping
// the start.
void CAppStyle::loadPictures()
{
    filterOn = loadIcon(QStringLiteral("shon.png"));
    filterOff = loadIcon(QStringLiteral("shoff.png"));
    resizeButton = loadIcon(QStringLiteral("rszbut.png"));
    tagsOn = loadIcon(QStringLiteral("tagson.png"));
    tagsOff = loadIcon(QStringLiteral("tags.png"));
    textBold = loadIcon(QStringLiteral("text-bold.png"));
    textItalic = loadIcon(QStringLiteral("text-italic.png"));
    textUnderline = loadIcon(QStringLiteral("text-under.png"));
    textLeft = loadIcon(QStringLiteral("text-left.png"));
    textRight = loadIcon(QStringLiteral("text-right.png"));
    textCenter = loadIcon(QStringLiteral("text-center.png"));

    lmContainer = loadPixmap(QStringLiteral("lmcont.png"));
    lmContainer100 = loadPixmap(QStringLiteral("lmcont100.png"));
    lmContainer160 = loadPixmap(QStringLiteral("lmcont160.png"));
    lmContainer190 = loadPixmap(QStringLiteral("lmcont190.png"));
    lmContainer300 = loadPixmap(QStringLiteral("lmcont300.png"));
    lmItem = loadPixmap(QStringLiteral("lmitem.png"));
    lmItemBig = loadPixmap(QStringLiteral("lmitembig.png"));

    // Kept as QImage rather than pixmaps; a missing file leaves them null.
    ilItem = QImage(imagePath(QStringLiteral("ilitem.png")));
    ilContainer = QImage(imagePath(QStringLiteral("ilcont.png")));

    // The comparison items of the statistics share one picture.
    for (int i = 0; i < 8; ++i)
        statIcons.append(loadPixmap(QStringLiteral("statcomp32.png")));
    // These follow the eight comparison pictures, so statIcons ends up with 15 entries: indices 0
    // to 7 for comparisons, then 8 for pchart32 up to 14 for script32. Code that indexes it
    // depends on this order.
    const char* const others[] = {"pchart32.png", "lchart32.png", "cchart32.png", "sum32.png",
                                  "average32.png", "formula32.png", "script32.png"};
    for (const char* name : others)
        statIcons.append(loadPixmap(QLatin1String(name)));
}

// Silver is the untinted base: its sheets are the blocks above as written, and it is marked fixed
// so that updateColor leaves colours alone while it is current.
void CAppStyle::buildSilver()
{
    themeNames.append(QStringLiteral("Silver"));
    // The progress and link button sheets are set once here, outside any theme, so setGlobalStyle
    // does not change them.
    sheetProgress = QLatin1String(progressSheet);
    sheetLinkButton = QLatin1String(linkButton);

    // Built once and appended to three sheets, so the combo box arrows and indicator pictures
    // point to the same images folder in each of them.
    const QString common = commonControls(resPath + QStringLiteral("images/"));
    const QString lists = QLatin1String(listsBlock);

    sStyleInfo silver;
    silver.sheetGeneral = QLatin1String(generalWidgets) + common + lists;
    silver.sheetPanel = QLatin1String(panelWidgets) + common;
    silver.sheetTransparent = QStringLiteral("QWidget { background: transparent; border: none; font-size: 12px; }");
    silver.sheetPane = QLatin1String(paneWidgets) + common;
    silver.sheetOutlineButton = QLatin1String(outlineButton);
    silver.sheetTransparentMod =
        QStringLiteral("QWidget { background: transparent; border: none; font-size: 12px; /*STYLE_MOD*/ }");
    silver.sheetOkButton = QLatin1String(okButton);
    silver.sheetCancelButton = QLatin1String(cancelButton);
    silver.sheetFlatButton = QLatin1String(flatButton);
    silver.sheetTree = QLatin1String(treeSheet);
    silver.sheetHeader = QLatin1String(headerSheet);
    silver.sheetStartButton = QLatin1String(startButton);
    silver.sheetStartButtonDim = QLatin1String(startButtonDim);
    silver.sheetTab = QLatin1String(tabSheet);
    // Silver sets no sheetEmpty1 to sheetEmpty3 or sheetContainer here; the tinted themes are
    // generated from whatever Silver holds for them.
    silver.fixed = true;
    themes.append(silver);
}

// Appends a theme whose sheets are Silver's with every written colour replaced by the tint of its
// grey level. Its name goes into themeNames at the same index as the theme, and the sheets are
// computed once, here.
void CAppStyle::addTintedTheme(const QString& name, const QColor& color)
{
    themeNames.append(name);
    // Taken before themes.append below, which the reference must not outlive.
    const sStyleInfo& silver = themes.first();
    sStyleInfo theme;
    theme.baseColor = color;
    theme.valuePercent = 0;
    theme.fixed = false;
    // valuePercent 0 makes genStyle keep each colour's grey as HSL lightness under the new hue, so
    // light greys stay light and dark ones stay dark.
    theme.sheetGeneral = genStyle(silver.sheetGeneral, color, 0);
    theme.sheetPanel = genStyle(silver.sheetPanel, color, 0);
    theme.sheetTransparent = genStyle(silver.sheetTransparent, color, 0);
    theme.sheetPane = genStyle(silver.sheetPane, color, 0);
    theme.sheetOutlineButton = genStyle(silver.sheetOutlineButton, color, 0);
    theme.sheetTransparentMod = genStyle(silver.sheetTransparentMod, color, 0);
    theme.sheetEmpty1 = genStyle(silver.sheetEmpty1, color, 0);
    theme.sheetEmpty2 = genStyle(silver.sheetEmpty2, color, 0);
    theme.sheetEmpty3 = genStyle(silver.sheetEmpty3, color, 0);
    theme.sheetFlatButton = genStyle(silver.sheetFlatButton, color, 0);
    theme.sheetTree = genStyle(silver.sheetTree, color, 0);
    theme.sheetContainer = genStyle(silver.sheetContainer, color, 0);
    theme.sheetHeader = genStyle(silver.sheetHeader, color, 0);
    theme.sheetTab = genStyle(silver.sheetTab, color, 0);
    // The confirming, cancelling and start buttons keep their colours in every theme.
    theme.sheetOkButton = silver.sheetOkButton;
    theme.sheetCancelButton = silver.sheetCancelButton;
    theme.sheetStartButton = silver.sheetStartButton;
    theme.sheetStartButtonDim = silver.sheetStartButtonDim;
    themes.append(theme);
}

// Reads the page editor's frame, corner and handle pictures; loadImage leaves a null image for any
// file it cannot read.
void CAppStyle::loadPagePictures()
{
    loadImage(imagePath(QStringLiteral("repage-left.png")), page.left);
    loadImage(imagePath(QStringLiteral("repage-right.png")), page.right);
    loadImage(imagePath(QStringLiteral("repage-top.png")), page.top);
    loadImage(imagePath(QStringLiteral("repage-bot.png")), page.bottom);
    loadImage(imagePath(QStringLiteral("repage-lt.png")), page.leftTop);
    loadImage(imagePath(QStringLiteral("repage-rt.png")), page.rightTop);
    loadImage(imagePath(QStringLiteral("repage-lb.png")), page.leftBottom);
    loadImage(imagePath(QStringLiteral("repage-rb.png")), page.rightBottom);
    loadImage(imagePath(QStringLiteral("move-s.png")), page.moveS);
    loadImage(imagePath(QStringLiteral("rotate-s.png")), page.rotateS);
    loadImage(imagePath(QStringLiteral("scale-s.png")), page.scaleS);
    loadImage(imagePath(QStringLiteral("scale-i.png")), page.scaleI);
    loadImage(imagePath(QStringLiteral("scale-res-i.png")), page.scaleResI);
    loadImage(imagePath(QStringLiteral("datafield-i.png")), page.dataFieldI);
    loadImage(imagePath(QStringLiteral("datafieldtitle-i.png")), page.dataFieldTitleI);
    loadImage(imagePath(QStringLiteral("repimage.png")), page.repImage);

    // The page editor fills around the frame with the colour of each corner's outermost pixel; a
    // missing corner picture leaves its colour invalid rather than reading outside an empty image.
    if (!page.leftTop.isNull())
        page.colorLeftTop = page.leftTop.pixelColor(0, 0);
    if (!page.rightTop.isNull())
        page.colorRightTop = page.rightTop.pixelColor(page.rightTop.width() - 1, 0);
    if (!page.leftBottom.isNull())
        page.colorLeftBottom = page.leftBottom.pixelColor(0, page.leftBottom.height() - 1);
    if (!page.rightBottom.isNull())
        page.colorRightBottom =
            page.rightBottom.pixelColor(page.rightBottom.width() - 1, page.rightBottom.height() - 1);
    // The background colour is fixed white, whatever the corner pictures are.
    page.colorBackground = QColor(255, 255, 255);
}

// image is always overwritten, with a null image on failure, so a failed reload does not leave an
// earlier picture in place; the return value tells whether reading worked.
bool CAppStyle::loadImage(QString path, QImage& image) const
{
    QImage read;
    const bool ok = read.load(path);
    image = read;
    return ok;
}

// Makes one theme current by copying its sheets into the members that sheetOf returns, and records
// its index for updateColor. Widgets already styled keep the sheet they were given.
void CAppStyle::setGlobalStyle(int index)
{
    // Out-of-range indices, for example one read from settings saved with more themes, fall back
    // to 0, Silver.
    if (index < 0 || index >= themes.size())
        index = 0;
    currentTheme = index;
    const sStyleInfo& theme = themes.at(index);
    sheetGeneral = theme.sheetGeneral;
    sheetPanel = theme.sheetPanel;
    sheetContainer = theme.sheetContainer;
    sheetTransparent = theme.sheetTransparent;
    sheetPane = theme.sheetPane;
    sheetOutlineButton = theme.sheetOutlineButton;
    sheetTransparentMod = theme.sheetTransparentMod;
    sheetEmpty1 = theme.sheetEmpty1;
    sheetEmpty2 = theme.sheetEmpty2;
    sheetEmpty3 = theme.sheetEmpty3;
    sheetOkButton = theme.sheetOkButton;
    sheetCancelButton = theme.sheetCancelButton;
    sheetFlatButton = theme.sheetFlatButton;
    sheetTree = theme.sheetTree;
    sheetStartButton = theme.sheetStartButton;
    sheetStartButtonDim = theme.sheetStartButtonDim;
    sheetTab = theme.sheetTab;
    sheetHeader = theme.sheetHeader;
}

// Rewrites every "#" colour in sheet to the tint of its grey level under color's hue and
// saturation, and copies all other characters unchanged.
QString CAppStyle::genStyle(QString sheet, QColor color, int percent) const
{
    // Only the hue and saturation of the theme colour are used; its lightness comes from each
    // colour written in the sheet.
    const int hue = color.hslHue();
    const int saturation = color.hsvSaturation();
    QString result;
    result.reserve(sheet.size());
    const int length = sheet.size();
    int i = 0;
    while (i < length) {
        const QChar c = sheet.at(i);
        if (c != QLatin1Char('#')) {
            result.append(c);
            ++i;
            continue;
        }
        // Only the grey level of a written colour survives; whatever follows a "#" is taken as six
        // digits, and anything that is not six hexadecimal digits counts as black.
        const QString digits = sheet.mid(i + 1, 6);
        int number = 0;
        bool valid = digits.size() == 6;
        for (int k = 0; valid && k < 6; ++k)
            valid = isHexDigit(digits.at(k));
        if (valid)
            number = digits.toInt(nullptr, 16);
        // Example: "#B0B0B0" gives 176 for each channel, so grey is 176, and "#C0F731" gives (192
        // + 247 + 49) / 3 = 162.
        const int grey = (((number >> 16) & 0xff) + ((number >> 8) & 0xff) + (number & 0xff)) / 3;
        result.append(hexName(tint(hue, saturation, grey, percent)));
        // Seven characters are always consumed, the "#" and the six after it, whether or not they
        // formed a valid colour.
        i += 7;
    }
    return result;
}

// Tints one colour the way genStyle tints a sheet, for painting code; under Silver it returns the
// colour unchanged.
QColor CAppStyle::updateColor(QColor color) const
{
    const sStyleInfo& theme = themes.at(currentTheme);
    if (theme.fixed)
        return color;
    // Example: QColor(128, 128, 128) gives grey 128, which becomes the lightness under the current
    // theme's hue.
    const int grey = (color.red() + color.green() + color.blue()) / 3;
    return tint(theme.baseColor.hslHue(), theme.baseColor.hsvSaturation(), grey, theme.valuePercent);
}

// For sheets built outside this class at run time; they are tinted with the current theme's
// colour, or returned as they are under Silver.
QString CAppStyle::updateColor(QString sheet) const
{
    const sStyleInfo& theme = themes.at(currentTheme);
    if (theme.fixed)
        return sheet;
    return genStyle(sheet, theme.baseColor, theme.valuePercent);
}

// The web pages' scroll bar block, with its "#" colours tinted like the widget scroll bars; the
// result includes the <style> tags, so it can be put straight into a page.
QString CAppStyle::getWKStyle() const
{
    return updateColor(QString(QLatin1String(webKitScrollBars)));
}

// Applies the current sheet for the widget kind; WT_VIEW has no sheet, so its widget only loses
// the macOS focus frame and keeps its own sheet.
void CAppStyle::setWidgetStyle(QWidget* widget, DialogsID dialog, WidgetType type) const
{
    if (const QString* sheet = sheetOf(type))
        setWidgetStyle(widget, dialog, type, *sheet);
    else if (widget)
        widget->setAttribute(Qt::WA_MacShowFocusRect, false); // a view keeps its own sheet
}

// Replaces the widget's whole style sheet, so anything set on it earlier, including STYLE_MOD
// declarations already filled in, is lost. A null widget is ignored.
void CAppStyle::setWidgetStyle(QWidget* widget, DialogsID dialog, WidgetType type, const QString& sheet) const
{
    Q_UNUSED(dialog)
    if (!widget)
        return;
    // The platform focus frame clashes with the rounded sheets; only styles that draw one read it.
    if (type != WT_DIALOG)
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    widget->setStyleSheet(sheet);
}

// Returns a pointer into the current sheet members, so the text it points to changes when
// setGlobalStyle is called; callers use it at once.
const QString* CAppStyle::sheetOf(WidgetType type) const
{
    switch (type) {
    case WT_VIEW:
        return nullptr;
    case WT_DIALOG:
    case WT_EDIT:
        return &sheetPanel;
    case WT_EMPTY_1:
        return &sheetEmpty1;
    case WT_EMPTY_2:
        return &sheetEmpty2;
    case WT_EMPTY_3:
        return &sheetEmpty3;
    case WT_LABEL:
        return &sheetTransparent;
    case WT_PREVIEW:
    case WT_PANE:
    case WT_PANE_LIST:
        return &sheetPane;
    case WT_OUTLINE_BUTTON:
        return &sheetOutlineButton;
    case WT_TRANSPARENT:
        return &sheetTransparentMod;
    case WT_FLAT_BUTTON:
        return &sheetFlatButton;
    case WT_OK_BUTTON:
        return &sheetOkButton;
    case WT_CANCEL_BUTTON:
        return &sheetCancelButton;
    case WT_TREE:
        return &sheetTree;
    case WT_START_BUTTON:
        return &sheetStartButton;
    case WT_START_BUTTON_DIM:
        return &sheetStartButtonDim;
    case WT_TAB:
        return &sheetTab;
    case WT_CONTAINER:
        return &sheetContainer;
    case WT_HEADER:
        return &sheetHeader;
    default:
        // Buttons, lists, combo boxes, check boxes, panels and any unknown kind.
        return &sheetGeneral;
    }
}

// Paints a dialog's background and, if asked or for the main window, a three-dot resize grip in
// the bottom-right corner.
void CAppStyle::drawMainDlg(QPainter& painter, QWidget* widget, DialogsID dialog, bool grip) const
{
    if (!widget)
        return;
    const int w = widget->width();
    const int h = widget->height();
    // The main window gets a flat grey fill, tinted by the current theme; other dialogs let their
    // own style sheet draw the background through the style's widget primitive.
    if (dialog == DLG_MAIN) {
        painter.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), updateColor(QColor(128, 128, 128)));
        // The main window is always resizable by its corner.
        grip = true;
    } else {
        QStyleOption option;
        option.initFrom(widget);
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
    }
    if (!grip)
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Three dots in an L shape near the corner: for a 400 by 300 window they sit at (394,294),
    // (390,294) and (394,290).
    const QPoint dots[] = {QPoint(w - 6, h - 6), QPoint(w - 10, h - 6), QPoint(w - 6, h - 10)};
    painter.setPen(updateColor(QColor(242, 242, 242)));
    painter.setBrush(Qt::NoBrush);
    for (const QPoint& p : dots)
        painter.drawEllipse(QRect(p.x(), p.y(), 2, 2));
    // Each dot is first outlined in a light tint and then filled in a dark tint half a pixel up
    // and left, which gives it a slight raised edge.
    QPainterPath path;
    for (const QPoint& p : dots)
        path.addEllipse(QRectF(p.x() - 0.5, p.y() - 0.5, 2.0, 2.0));
    painter.fillPath(path, updateColor(QColor(104, 104, 104)));
    painter.restore();
}

// Sets a 14-point Arial at weight 50 and a dark grey 1-pixel pen for painting dialog titles.
void CAppStyle::setTitleStyle(QPainter& painter, DialogsID dialog) const
{
    Q_UNUSED(dialog)
    painter.setFont(QFont(QStringLiteral("Arial"), 14, 50));
    painter.setPen(QPen(QColor(40, 40, 40), 1));
}

// Keeps the painter's current family and style and only sets the size to 13 pixels.
void CAppStyle::setPainterFont(QPainter* painter)
{
    QFont font = painter->font();
    font.setPixelSize(13);
    painter->setFont(font);
}

void CAppStyle::setTextStyle(QPainter& painter, DialogsID dialog) const
{
    Q_UNUSED(dialog)
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    QFont font(QStringLiteral("Arial"), 12, 50);
    // Setting a pixel size replaces the 12-point size given to the constructor, so the text is
    // drawn at 15 pixels.
    font.setPixelSize(15);
    painter.setFont(font);
}

// Default family at 12 pixels times scale, truncated and kept at least 1: scale 1.5 gives 18,
// scale 0.05 gives 1.
QFont CAppStyle::gridFont(double scale)
{
    QFont font;
    font.setPixelSize(qMax(1, int(12 * scale)));
    return font;
}

// Builds bare sheet declarations (colour, size, family and any bold, italic or underline) for one
// field's title or editor, scaled by scale.
QString CAppStyle::genStyleToItem(QFont font, QColor color, double scale)
{
    // A font without a family gets Arial at 12 times scale; otherwise the stored size is scaled
    // and truncated, for example 10 points at scale 1.5 giving 15, never below 1.
    if (!font.family().isEmpty()) {
        // A font stored by pixel size has no point size; its pixel size is the size the user saw.
        const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
        font.setPointSize(qMax(1, int(size * scale)));
    } else {
        font.setFamily(QStringLiteral("Arial"));
        font.setPointSize(qMax(1, int(12 * scale)));
    }
    // The family comes from stored field styles; characters that would end the declaration or
    // the rule are dropped so that a stored name cannot add rules of its own.
    QString family = font.family();
    family.remove(QRegExp(QStringLiteral("[;{}\\r\\n]")));

    // The number written with "px" is the point size set above. An invalid colour, for example
    // from an empty property, is written as "#000000".
    QString style = QStringLiteral("color:") + hexName(color) + QStringLiteral("; ") + QStringLiteral("font-size:")
                    + QString::number(font.pointSize()) + QStringLiteral("px; ") + QStringLiteral("font-family:")
                    + family + QStringLiteral(";");
    // Weight above 50 counts as bold; 50 is the normal weight on the scale used by the QFont
    // constructors in this file.
    if (font.weight() > 50)
        style += QStringLiteral(" font-weight: bold;");
    if (font.style() != QFont::StyleNormal)
        style += QStringLiteral(" font-style: italic;");
    if (font.underline())
        style += QStringLiteral(" text-decoration: underline;");
    return style;
}

namespace {

// An empty property text gives a default QFont, unchanged by fromString.
QFont fontFromProperty(const QString& text)
{
    QFont font;
    if (!text.isEmpty())
        font.fromString(text);
    return font;
}

// Text that names no colour leaves the colour invalid, which hexName writes as black.
QColor colorFromProperty(const QString& text)
{
    QColor color;
    color.setNamedColor(text);
    return color;
}

} // namespace

// Styles a field's title and editor from its stored "Title/..." and "Edit/..." properties; either
// widget may be null.
void CAppStyle::genStyleToItem(QWidget* title, QWidget* editor, QMap<QString, QString> properties, double scale)
{
    // The title's whole sheet is replaced by the declarations, which then apply to the title
    // widget itself.
    if (title) {
        title->setStyleSheet(genStyleToItem(fontFromProperty(properties.value(QStringLiteral("Title/Font"))),
                                            colorFromProperty(properties.value(QStringLiteral("Title/Color"))),
                                            scale));
    }
    if (!editor)
        return;
    const QString declarations = genStyleToItem(fontFromProperty(properties.value(QStringLiteral("Edit/Font"))),
                                                colorFromProperty(properties.value(QStringLiteral("Edit/Color"))),
                                                scale);
    QString sheet = editor->styleSheet();
    sheet.replace(QStringLiteral("/*STYLE_MOD*/"), declarations, Qt::CaseSensitive);
    editor->setStyleSheet(sheet);
}

// Reads "Title/Align" or "Edit/Align"; only the exact words left, right and center are known.
Qt::Alignment CAppStyle::getAlignment(QMap<QString, QString> properties, bool title)
{
    const QString key = (title ? QStringLiteral("Title") : QStringLiteral("Edit")) + QStringLiteral("/Align");
    const QString value = properties.value(key);
    if (value == QLatin1String("left"))
        return Qt::AlignLeft;
    if (value == QLatin1String("right"))
        return Qt::AlignRight;
    if (value == QLatin1String("center"))
        return Qt::AlignHCenter;
    // Any other or missing value gives no alignment flags, leaving the widget's own alignment in
    // place.
    return Qt::Alignment();
}

// Leaves the window as it is.
void ASCreateWindow(QWidget* window)
{
    Q_UNUSED(window)
}

// Leaves the widget as it is and does nothing with the event.
void ASProcessResizeEvent(QWidget* widget, QResizeEvent* event)
{
    Q_UNUSED(widget)
    Q_UNUSED(event)
}

// Leaves the main window as it is and does nothing with the event.
void ASProcessResizeEventMW(QWidget* widget, QResizeEvent* event)
{
    Q_UNUSED(widget)
    Q_UNUSED(event)
}

// Moves a window back inside the available area of its screen, or of the primary screen when it
// reports none; if no screen is known it is left where it is.
void ASCheckScreenBoundary(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // availableGeometry leaves out task bars and docks; right() and bottom() are the last pixel
    // inside the area.
    const QRect area = screen->availableGeometry();
    const QPoint old = window->pos();
    int x = old.x();
    int y = old.y();
    // Example: area 0..1919 wide, window at x 1800 with width 300: 2100 is past 1919, so x becomes
    // 1619.
    if (x + window->width() > area.right())
        x = area.right() - window->width();
    if (y + window->height() > area.bottom())
        y = area.bottom() - window->height();
    // The left and top checks come after the right and bottom ones, so a window bigger than the
    // area ends up at the area's left or top edge.
    if (x < area.left())
        x = area.left();
    if (y < area.top())
        y = area.top();
    // The window is moved only when the position changed.
    if (x != old.x() || y != old.y())
        window->move(x, y);
}

// Builds a rounded rectangle as a region. The top corners get circles of diameter 2 * second, the
// bottom corners circles of diameter 2 * first, and the straight parts come from two rectangles
// inset by first.
QRegion ASCreateRoundedRectRegion(const QRect& rect, int first, int second)
{
    // A cross of two rectangles: one inset by first on the left and right, one inset by first at
    // the top and bottom; the corner circles fill the notches it leaves.
    QRegion region(rect.adjusted(first, 0, -first, 0));
    region += QRegion(rect.adjusted(0, first, 0, -first));
    const int top = 2 * second;
    const int bottom = 2 * first;
    // Example: rect (0,0,100,50), first 5 and second 8: the top corners get 16-pixel circles at x
    // 0 and 84, and the bottom corners 10-pixel circles at y 40, since right() is 99 and bottom()
    // is 49.
    region += QRegion(QRect(rect.left(), rect.top(), top, top), QRegion::Ellipse);
    region += QRegion(QRect(rect.right() - top + 1, rect.top(), top, top), QRegion::Ellipse);
    region += QRegion(QRect(rect.left(), rect.bottom() - bottom + 1, bottom, bottom), QRegion::Ellipse);
    region += QRegion(QRect(rect.right() - bottom + 1, rect.bottom() - bottom + 1, bottom, bottom), QRegion::Ellipse);
    return region;
}
