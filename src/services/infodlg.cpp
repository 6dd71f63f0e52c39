/*
 * Builds the program's message boxes. Each is a CInfoDlgWin host window holding one CInfoDlg
 * content widget, with a text label and Ok and Cancel buttons that each static show function
 * relabels, hides or adds to. The show functions run the host through CModalSeam::exec, then read
 * dlg->result, which the buttons set through finish: OnOk gives 0, OnCancel -1, OnMidle and
 * OnDownload 1, OnPrintAll 2. A QPointer watches the host, so a window deleted during exec yields
 * the function's fallback code instead of a read of its content. When the host is shown, fitText
 * grows the box to fit its text.
 */
#include "infodlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "diskutils.h"
#include "modalseam.h"
#include "translate.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Positions in these boxes are pixel values times a real factor; the fraction is dropped.
int scaled(double value)
{
    // Truncates toward zero: 115 * 1.25 = 143.75 gives 143.
    return int(value);
}

QPushButton* addButton(CInfoDlg* dlg, const QString& text, int w, int h, WidgetType type)
{
    // The button is parented to the content widget, so it is deleted with the box.
    auto* button = new QPushButton(text, dlg);
    button->resize(w, h);
    dlg->settings->style->setWidgetStyle(button, DLG_MESSAGE, type);
    return button;
}

QCheckBox* addDontAskBox(CInfoDlg* dlg, double f)
{
    auto* check = new QCheckBox(dlg->translator->t(QStringLiteral("Do not ask me again")), dlg);
    // Starts unchecked on every box; callers read its state after exec.
    check->setChecked(false);
    check->setStyleSheet(QStringLiteral("QCheckBox {font-size: ") + infoDlgFontSize(f) + QStringLiteral("px;}"));
    return check;
}

// Three answers side by side in place of Ok and Cancel: the first ends the box as Ok does, the
// second with 1, the last as Cancel does. Returns where the row starts.
QPoint addThreeAnswers(CInfoDlg* dlg, double f, const QString& first, const QString& second, const QString& last)
{
    // The hidden Ok button keeps its place, so its y gives the row's height. Example with box
    // width 500 and factor 1: bw is 115, x0 = (500 - 30 - 345) / 2 = 62, and the buttons sit at
    // 62, 187 and 312 with 10-pixel gaps.
    dlg->okButton->hide();
    dlg->cancelButton->hide();
    const int bw = scaled(115 * f);
    const int bh = scaled(20 * f);
    const int x0 = (dlg->width() - 30 - 3 * bw) / 2;
    const int y0 = dlg->okButton->y();
    QPushButton* firstButton = addButton(dlg, first, bw, bh, WT_OK_BUTTON);
    QPushButton* secondButton = addButton(dlg, second, bw, bh, WT_OK_BUTTON);
    QPushButton* lastButton = addButton(dlg, last, bw, bh, WT_CANCEL_BUTTON);
    firstButton->move(x0, y0);
    secondButton->move(x0 + bw + 10, y0);
    lastButton->move(x0 + 2 * bw + 20, y0);
    QObject::connect(firstButton, &QPushButton::clicked, dlg, &CInfoDlg::OnOk);
    QObject::connect(secondButton, &QPushButton::clicked, dlg, &CInfoDlg::OnMidle);
    QObject::connect(lastButton, &QPushButton::clicked, dlg, &CInfoDlg::OnCancel);
    return QPoint(x0, y0);
}

// The widest line of a text wrapped at word boundaries into the given width, as a label draws it;
// lines that stay wider than the width (they hold no place to break) are collected.
int widestLine(const QString& text, const QFont& font, int width, QStringList* tooWide)
{
    QString laidOut = text;
    // QTextLayout does not break at '\n' but does at the line separator. Swapping one character
    // for one keeps every index the same, so textStart and textLength below still point into the
    // original text.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Rounded up, so a fractional width never reads as fitting when it does not.
        const int natural = int(std::ceil(line.naturalTextWidth()));
        widest = std::max(widest, natural);
        if (natural > width && tooWide)
            tooWide->append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return widest;
}

QString marginText(double margin)
{
    // Up to six significant digits: 12.5 shows as "12.5", 0.1 as "0.1".
    return QString::number(margin, 'g', 6);
}

// A margin that does not read as a finite number would reach the printer as garbage; it counts
// as no margin at all.
double marginValue(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Empty or non-numeric text, and any value that is not finite, gives 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

QString infoDlgFontSize(double scale)
{
    // The base size of 12 pixels times the factor: 1.25 gives "15".
    return QString::number(12.0 * scale, 'g', 6);
}

// ---------------------------------------------------------------------------------------------

CInfoDlg::CInfoDlg(CAppSettings* settings, QWidget* parent, double scale, int width)
    : QWidget(parent)
{
    boxWidth = width;
    this->settings = settings;
    translator = settings->translator;
    backupEdit = nullptr;
    // Starts at -1, so a box closed by the title bar reads as Cancel unless a caller sets another
    // start value.
    result = -1;
    // A scale of 0 means the user's size factor from settings.
    this->scale = scale == 0.0 ? settings->sizeFactor : scale;
    const double s = this->scale;

    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    okButton->resize(scaled(80 * s), scaled(20 * s));
    cancelButton->resize(scaled(80 * s), scaled(20 * s));
    connect(okButton, &QPushButton::clicked, this, &CInfoDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CInfoDlg::OnCancel);

    textLabel = new QLabel(this);
    textLabel->setAlignment(Qt::AlignCenter);
    // A long message wraps; cut off at both edges, as a centred line wider than the box would be,
    // its first letters and the end of a path would be lost.
    textLabel->setWordWrap(true);

    // initStyle resizes this widget, so width and height are read only after it. Example in a host
    // with box width 400 and scale 1: the widget is 400 x 230, the label sits at (16, 20) sized
    // 368 x 150, Ok at (210, 200) and Cancel at (110, 200).
    initStyle();

    const int w = this->width();
    const int h = this->height();
    textLabel->setGeometry(16, 20, w - 32, h - 80);
    okButton->move(scaled((w / 2) + 10 * s), scaled(h - 30 * s));
    cancelButton->move(scaled((w / 2) - 90 * s), scaled(h - 30 * s));
}

void CInfoDlg::initStyle()
{
    const double s = scale;
    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MESSAGE, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_MESSAGE, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_MESSAGE, WT_CANCEL_BUTTON);
    textLabel->setStyleSheet(QStringLiteral("font-size: ") + infoDlgFontSize(s) + QStringLiteral("px;"));

    QWidget* win = parentWidget();
    // Without a host window only the style sheets are set; the size, title and flags belong to the
    // host.
    if (!win)
        return;
    win->setWindowTitle(translator->t(QStringLiteral("Information")));
    const int w = scaled(boxWidth * s);
    const int h = scaled(230 * s);
    resize(w, h);
    win->resize(w, h);
    // The host gets a fixed size, so the user cannot resize it. fitText later changes this fixed
    // size when the text needs more room.
    win->setFixedSize(w, h);
    win->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    // Over the window that holds the owner, however deep inside it the owner lies: the position of
    // a widget inside a window would put the box near the screen's corner.
    if (win->parentWidget())
        centreOverOwner(win);
}

void CInfoDlg::fitText()
{
    QWidget* win = parentWidget();
    const QString text = textLabel->text();
    // There is nothing to fit without a host, without text, or with the label hidden. The
    // page-settings box clears its text, so it stops here.
    if (!win || text.isEmpty() || textLabel->isHidden())
        return;
    // The screen is the one under the owner's window, or under the host when it has no owner.
    // Lacking a screen, the area equals the host, so there is no room to grow.
    QWidget* placed = win->parentWidget() ? win->parentWidget()->window() : win;
    QScreen* screen = placed->screen() ? placed->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, win->width(), win->height());
    // roomX and roomY are how much the host may grow before it is as wide or as tall as the
    // screen's usable area.
    const int roomX = std::max(0, area.width() - win->width());
    const int roomY = std::max(0, area.height() - win->height());

    textLabel->ensurePolished();
    const QFont font = textLabel->font();
    QString shown = text;
    int dx = 0;
    // Only plain text is measured; rich text is left to the label's own layout.
    if (!Qt::mightBeRichText(text)) {
        // A piece of text that cannot wrap (a path, mostly) would stick out at both sides: the box
        // widens for it as far as the screen allows, and what is still too wide loses its middle,
        // keeping the file name.
        const int widest = widestLine(text, font, textLabel->width(), nullptr);
        // Example: a label 368 wide whose widest unbreakable line is 500, with 1000 pixels of
        // room, gives dx 132 and a new width of 500, so nothing needs eliding.
        dx = std::min(std::max(0, widest - textLabel->width()), roomX);
        const int room = textLabel->width() + dx;
        QStringList tooWide;
        widestLine(text, font, room, &tooWide);
        const QFontMetrics metrics(font);
        // Each piece still wider than the room is replaced, everywhere it appears, by a version
        // cut in the middle to fit.
        for (const QString& piece : qAsConst(tooWide))
            shown.replace(piece, metrics.elidedText(piece, Qt::ElideMiddle, room));
    }
    if (shown != text)
        textLabel->setText(shown);
    const int labelWidth = textLabel->width() + dx;
    // dy is the extra height the label needs at its new width, limited by the room left on the
    // screen.
    const int dy = std::min(std::max(0, textLabel->heightForWidth(labelWidth) - textLabel->height()), roomY);
    if (dx == 0 && dy == 0)
        return;

    // Everything from the text down moves under the grown text; everything moves right by half the
    // extra width, so that what was centred stays centred.
    const QRect label = textLabel->geometry();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == textLabel)
            continue;
        // Widgets at or below the label's top move down by dy, and those above stay put. Every one
        // moves right by dx / 2, which drops an odd pixel.
        child->move(child->x() + dx / 2, child->y() >= label.y() ? child->y() + dy : child->y());
    }
    textLabel->resize(label.width() + dx, label.height() + dy);
    const QSize size(width() + dx, height() + dy);
    resize(size);
    // The host's fixed size follows the content's, and the box is centred again because it grew.
    win->setFixedSize(size);
    if (win->parentWidget())
        centreOverOwner(win);
}

void CInfoDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_MESSAGE, false);
}

void CInfoDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CInfoDlg::finish(int code)
{
    // The result is stored before the close, so the caller can read it after exec returns.
    result = code;
    window()->close();
}

void CInfoDlg::OnOk()
{
    finish(0);
}

void CInfoDlg::OnCancel()
{
    finish(-1);
}

void CInfoDlg::OnMidle()
{
    finish(1);
}

void CInfoDlg::OnDownload()
{
    finish(1);
}

void CInfoDlg::OnPrintAll()
{
    finish(2);
}

void CInfoDlg::OnWhatNes()
{
    // Opens the change log in the browser and leaves the box open with no result set.
    QDesktopServices::openUrl(QUrl(CInfoDlgWin::changeLogUrl()));
}

void CInfoDlg::OnBrowseBackUp()
{
    if (!backupEdit)
        return;
    // The chooser starts at the folder now in the field, and links are not resolved into their
    // targets.
    QString folder = CModalSeam::getExistingDirectory(
        this, translator->t(QStringLiteral("Backup folder")), backupEdit->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    folder = duCheckDir(folder);
    // An empty answer, as from a cancelled chooser, leaves the field as it was.
    if (folder.isEmpty())
        return;
    // Separators become '/' and a trailing one is added: "C:\Backups" becomes "C:/Backups/".
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    backupEdit->setText(folder);
}

// ---------------------------------------------------------------------------------------------

CInfoDlgWin::CInfoDlgWin(CAppSettings* settings, QWidget* parent, double scale, int width)
    : CHostDialog(parent)
{
    // The content is a child of the host and is deleted with it.
    infoDlg = new CInfoDlg(settings, this, scale, width);
}

void CInfoDlgWin::showEvent(QShowEvent* event)
{
    // By now the caller has put in its text and whatever widgets it adds.
    infoDlg->fitText();
    // This runs on every show, not only the first.
    CHostDialog::showEvent(event);
}

QString CInfoDlgWin::changeLogUrl()
{
    return QStringLiteral("https://www.varnel.com/dumarovistelle/changelog.html");
}

// ---------------------------------------------------------------------------------------------

int CInfoDlgWin::showFailureMessageBox(const QString& what, const QString& path, const QString& reason,
                                       CAppSettings* settings, QWidget* parent)
{
    CTranslate* translator = settings->translator;
    // Only `what` is translated; the path and the system's reason are shown as given.
    return showInfoMessageBox(translator->t(QStringLiteral("Error")),
                              duFailureText(translator->t(what), path, reason), settings, parent);
}

int CInfoDlgWin::showInfoMessageBox(QString title, QString text, CAppSettings* settings, QWidget* parent)
{
    // The width is in box units before scaling. The show functions use 500 where three or four
    // answers sit in one row.
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    // With Cancel hidden, Ok moves left by 50 scaled pixels. At factor 1 it goes from x 210 to
    // 160, so its 80 pixels span 160 to 240 around the centre at 200.
    dlg->okButton->move(scaled(dlg->okButton->x() - 50 * f), dlg->okButton->y());
    dlg->cancelButton->hide();
    CModalSeam::exec(win);
    // A host deleted while exec ran leaves win null; the function then answers -1 without touching
    // dlg.
    if (!win)
        return -1;
    const int code = dlg->result;
    // Deleting the host also deletes the content and every added widget, so results are read
    // first.
    delete win;
    return code;
}

int CInfoDlgWin::showAskMessageBox(QString title, QString text, CAppSettings* settings, QWidget* parent,
                                   bool* dontAsk)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    dlg->okButton->setText(dlg->translator->t(QStringLiteral("Yes")));
    dlg->cancelButton->setText(dlg->translator->t(QStringLiteral("No")));
    QCheckBox* check = addDontAskBox(dlg, f);
    // At factor 1 the box sits at x (400 - 30 - 345) / 2 = 12, 30 pixels above the buttons.
    check->move((dlg->width() - 30 - 3 * scaled(115 * f)) / 2, scaled(dlg->okButton->y() - 30 * f));
    // Without a place to store the answer, the box is still created but hidden.
    if (!dontAsk)
        check->hide();
    CModalSeam::exec(win);
    if (!win)
        return -1;
    // Read before delete, since the check box dies with the host. Yes gives 0; No or closing gives
    // -1.
    if (dontAsk)
        *dontAsk = check->isChecked();
    const int code = dlg->result;
    delete win;
    return code;
}

int CInfoDlgWin::showCustomMessageBox(QString title, QString text, QString first, CAppSettings* settings,
                                      QString picture, QWidget* parent, QString second)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    // Both buttons grow by 30 pixels and Cancel moves 40 left to keep a gap. At factor 1, Cancel
    // spans 70 to 180 and the first answer 210 to 320; the first answer gives 0, the second -1.
    dlg->okButton->resize(dlg->okButton->width() + 30, dlg->okButton->height());
    dlg->cancelButton->resize(dlg->cancelButton->width() + 30, dlg->cancelButton->height());
    dlg->cancelButton->move(dlg->cancelButton->x() - 40, dlg->cancelButton->y());
    dlg->okButton->setText(first);
    dlg->cancelButton->setText(second.isEmpty() ? dlg->translator->t(QStringLiteral("Ok")) : second);
    // With a picture, the picture fills the top of the box and the text moves below it, into a
    // 60-pixel strip at y 125 (scaled).
    if (!picture.isEmpty()) {
        auto* image = new QLabel(dlg);
        image->setAlignment(Qt::AlignCenter);
        image->setGeometry(scaled(10 * f), scaled(25 * f), scaled(380 * f), scaled(102 * f));
        image->setStyleSheet(QStringLiteral("QWidget, QLabel { background:transparent; border: none; }"));
        image->setPixmap(QPixmap(picture));
        dlg->textLabel->setGeometry(16, scaled(125 * f), scaled(380 * f), scaled(60 * f));
    }
    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    delete win;
    return code;
}

int CInfoDlgWin::showCustomMessageBox(QString title, QString text, QString first, CAppSettings* settings,
                                      QWidget* parent, QString second)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    dlg->okButton->resize(dlg->okButton->width() + 30, dlg->okButton->height());
    dlg->cancelButton->resize(dlg->cancelButton->width() + 30, dlg->cancelButton->height());
    dlg->cancelButton->move(dlg->cancelButton->x() - 40, dlg->cancelButton->y());
    dlg->okButton->setText(first);
    dlg->cancelButton->setText(second.isEmpty() ? dlg->translator->t(QStringLiteral("Cancel")) : second);
    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    delete win;
    return code;
}

int CInfoDlgWin::showAskAddUserFiles(QString title, QString text, CAppSettings* settings, QWidget* parent)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 500);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    QCheckBox* check = addDontAskBox(dlg, f);
    const QPoint row = addThreeAnswers(dlg, f, dlg->translator->t(QStringLiteral("Shortcut")),
                                       dlg->translator->t(QStringLiteral("Copy")),
                                       dlg->translator->t(QStringLiteral("Close")));
    check->move(row.x(), scaled(row.y() - 30 * f));

    CModalSeam::exec(win);
    if (!win)
        return -1;
    int code = dlg->result;
    // A checked box adds 100 to an answer that did not cancel: Shortcut gives 0 or 100, Copy 1 or
    // 101, while Close or closing the window stays -1.
    if (code >= 0 && check->isChecked())
        code += 100;
    delete win;
    return code;
}

int CInfoDlgWin::showChoiceMessageBox(QString title, QString text, QString first, QString second, QString last,
                                      CAppSettings* settings, QWidget* parent)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 500);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    // The first answer gives 0, the second 1, and the last or closing gives -1.
    addThreeAnswers(dlg, f, first, second, last);

    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    delete win;
    return code;
}

int CInfoDlgWin::showAskMessagePrint(CAppSettings* settings, QWidget* parent)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    win->setWindowTitle(dlg->translator->t(QStringLiteral("Question")));
    dlg->textLabel->setText(dlg->translator->t(QStringLiteral("Print Items:")));
    // Starts at -2, so closing by the title bar stays distinct from Visible, which ends with -1;
    // Selected gives 0.
    dlg->result = -2;
    dlg->okButton->setText(dlg->translator->t(QStringLiteral("Selected")));
    dlg->cancelButton->setText(dlg->translator->t(QStringLiteral("Visible")));
    CModalSeam::exec(win);
    if (!win)
        return -2;
    const int code = dlg->result;
    delete win;
    return code;
}

int CInfoDlgWin::showAskPageSettings(QString title, CAppSettings* settings, QWidget* parent)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    // With no text, fitText leaves this box at its set size.
    dlg->textLabel->setText(QString());
    dlg->okButton->setText(dlg->translator->t(QStringLiteral("Ok")));
    dlg->cancelButton->setText(dlg->translator->t(QStringLiteral("Cancel")));

    const QString sheet = QStringLiteral("font-size: ") + infoDlgFontSize(f) + QStringLiteral("px;");
    struct Margin {
        const char* caption;
        int x, captionY, fieldY;
        double value;
    };
    // The four fields form a cross: left and right share one row, with top above and bottom below.
    // Captions go through the translator by their literal keys.
    const Margin margins[] = {
        {"Left", 20, 72, 90, settings->printMarginLeft},
        {"Rignt", 260, 72, 90, settings->printMarginRight},
        {"Top", 140, 22, 40, settings->printMarginTop},
        {"Bottom", 140, 122, 140, settings->printMarginBottom},
    };
    QLineEdit* fields[4];
    for (int i = 0; i < 4; ++i) {
        const Margin& m = margins[i];
        auto* caption = new QLabel(dlg->translator->t(QLatin1String(m.caption)), dlg);
        caption->setStyleSheet(sheet);
        caption->move(scaled(m.x * f), scaled(m.captionY * f));
        auto* field = new QLineEdit(marginText(m.value), dlg);
        field->setStyleSheet(sheet);
        field->setGeometry(scaled(m.x * f), scaled(m.fieldY * f), scaled(120 * f), scaled(22 * f));
        fields[i] = field;
    }

    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    // Margins are written back only on Ok. Each field passes through marginValue, so unreadable
    // text is saved as 0.
    if (code == 0) {
        settings->printMarginLeft = marginValue(fields[0]->text());
        settings->printMarginRight = marginValue(fields[1]->text());
        settings->printMarginTop = marginValue(fields[2]->text());
        settings->printMarginBottom = marginValue(fields[3]->text());
    }
    delete win;
    return code;
}

int CInfoDlgWin::showAskBokupFolder(QString title, CAppSettings* settings, QWidget* parent)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(dlg->translator->t(QStringLiteral("Backup folder")));
    dlg->textLabel->setGeometry(16, scaled(30 * f), scaled(380 * f), scaled(40 * f));

    auto* edit = new QLineEdit(settings->backupFolder, dlg);
    edit->setGeometry(scaled(10 * f), scaled(70 * f), scaled(290 * f), scaled(22 * f));
    settings->style->setWidgetStyle(edit, DLG_MESSAGE, WT_EDIT);
    // The style's font rule is swapped for the scaled size. This takes effect only when the style
    // sheet holds exactly "font-size: 12px;".
    edit->setStyleSheet(edit->styleSheet().replace(
        QStringLiteral("font-size: 12px;"), QStringLiteral("font-size: ") + infoDlgFontSize(f) + QStringLiteral("px;")));
    // The browse handler writes into this field through backupEdit.
    dlg->backupEdit = edit;

    QPushButton* browse = addButton(dlg, QStringLiteral("..."), dlg->okButton->width(), dlg->okButton->height(),
                                    WT_BUTTON);
    browse->move(scaled(310 * f), scaled(70 * f));
    connect(browse, &QPushButton::clicked, dlg, &CInfoDlg::OnBrowseBackUp);
    dlg->okButton->setText(dlg->translator->t(QStringLiteral("Yes")));
    dlg->cancelButton->setText(dlg->translator->t(QStringLiteral("No")));

    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    // Only Yes (0) stores the folder, exactly as typed. Separators and the trailing slash are
    // normalised only when the folder comes from the browse button.
    if (code == 0)
        settings->backupFolder = edit->text();
    delete win;
    return code;
}

int CInfoDlgWin::showAskMessageUpdate(QString title, QString text, CAppSettings* settings, QWidget* parent)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    dlg->okButton->setText(dlg->translator->t(QStringLiteral("Yes")));
    dlg->cancelButton->setText(dlg->translator->t(QStringLiteral("No")));
    QPushButton* download = addButton(dlg, dlg->translator->t(QStringLiteral("Download")),
                                      dlg->okButton->width(), dlg->okButton->height(), WT_OK_BUTTON);
    // Download sits centred above the Yes and No row: at factor 1, y = 230 - 20 - 20 - 20 = 170.
    // Yes gives 0, Download 1, and No or closing -1.
    download->move((dlg->width() - download->width()) / 2,
                   scaled(dlg->height() - dlg->okButton->height() - download->height() - 20 * f));
    connect(download, &QPushButton::clicked, dlg, &CInfoDlg::OnDownload);

    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    delete win;
    return code;
}

int CInfoDlgWin::showAskMessageUpdateInfo(QString title, QString text, CAppSettings* settings,
                                          QWidget* parent)
{
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 500);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    dlg->okButton->hide();
    dlg->cancelButton->hide();

    const int bw = scaled(115 * f);
    const int bh = scaled(20 * f);
    // Four 115-wide buttons sit in a row with 5-pixel gaps. At factor 1 and width 500, x0 = (500 -
    // 15 - 460) / 2 = 12 and the row ends at 487.
    const int x0 = (dlg->width() - 15 - 4 * bw) / 2;
    const int y0 = dlg->okButton->y();
    CTranslate* tr = dlg->translator;
    QPushButton* update = addButton(dlg, tr->t(QStringLiteral("Update Now")), bw, bh, WT_OK_BUTTON);
    QPushButton* manual = addButton(dlg, tr->t(QStringLiteral("Manual Download")), bw, bh, WT_OK_BUTTON);
    QPushButton* news = addButton(dlg, tr->t(QStringLiteral("What's New?")), bw, bh, WT_OK_BUTTON);
    QPushButton* close = addButton(dlg, tr->t(QStringLiteral("Close")), bw, bh, WT_CANCEL_BUTTON);
    update->move(x0, y0);
    manual->move(x0 + bw + 5, y0);
    news->move(x0 + 2 * bw + 10, y0);
    close->move(x0 + 3 * bw + 15, y0);
    // Update Now gives 1, Manual Download 0, and Close or closing -1. What's New opens the change
    // log and keeps the box open.
    connect(update, &QPushButton::clicked, dlg, &CInfoDlg::OnDownload);
    connect(manual, &QPushButton::clicked, dlg, &CInfoDlg::OnOk);
    connect(news, &QPushButton::clicked, dlg, &CInfoDlg::OnWhatNes);
    connect(close, &QPushButton::clicked, dlg, &CInfoDlg::OnCancel);

    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    delete win;
    return code;
}
