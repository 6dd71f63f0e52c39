/*
 * Builds the program's typed-answer prompts on a CInfoDlg box. Each prompt creates a CInfoDlgWin,
 * sets its title and text label, adds line fields (plus a category list for search) and runs it
 * through CModalSeam::exec. It copies the fields back into the caller's strings only when the
 * box's result is 0. A QPointer watches the window across the modal run: if the window no longer
 * exists afterwards, the prompt returns -1 and reads nothing. Positions are given in units scaled
 * by the user's size factor, except in the search prompt.
 */
#include "infodlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "modalseam.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Truncates toward zero rather than rounding: with factor 1.25, 22 * 1.25 = 27.5 gives 27.
int scaled(double value)
{
    return int(value);
}

// One label and one field, shared by the password, filter-name and name prompts. `value` is the
// starting text unless masked, and it is written only when the user confirms.
int askSingleField(CAppSettings* settings, QWidget* parent, const QString& title, const QString& text,
                   QString& value, bool masked)
{
    // The constructor's scale argument is 0 here; the layout below is scaled by
    // settings->sizeFactor instead.
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    win->setWindowTitle(title);
    dlg->textLabel->setText(text);
    // The label's x stays 16 while y and size are scaled: with factor 1.5 it spans y 45 to 105 and
    // is 570 wide.
    dlg->textLabel->setGeometry(16, scaled(30 * f), scaled(380 * f), scaled(40 * f));
    // The password prompt never shows what the caller holds: it always starts empty.
    QLineEdit* field = infoDlgPromptField(dlg, f, 10, 70, masked ? QString() : value, masked);
    field->setFocus();

    CModalSeam::exec(win);
    // A null QPointer means the window was destroyed during the run, so neither its result nor the
    // field is read.
    if (!win)
        return -1;
    const int code = dlg->result;
    // 0 is the confirming choice; declining leaves the caller's string as it was.
    if (code == 0)
        value = field->text();
    // Deleted only after the field's text has been copied, since the field belongs to the box.
    delete win;
    return code;
}

} // namespace

// A line field of the prompts: the panel sheet, its 12 px font scaled with the user's factor.
QLineEdit* infoDlgPromptField(CInfoDlg* dlg, double f, int x, int y, const QString& text, bool masked)
{
    // Parented to dlg, so it lives and dies with the box.
    auto* field = new QLineEdit(dlg);
    if (masked)
        field->setEchoMode(QLineEdit::Password);
    field->setText(text);
    // x and y are unscaled units: (10, 70) at factor 2 places the field at (20, 140), 760 x 44.
    field->setGeometry(scaled(x * f), scaled(y * f), scaled(380 * f), scaled(22 * f));
    dlg->settings->style->setWidgetStyle(field, DLG_MESSAGE, WT_EDIT);
    // Swaps the sheet's fixed 12 px font for the scaled size; a sheet without the exact text
    // "font-size: 12px;" is left unchanged.
    field->setStyleSheet(field->styleSheet().replace(
        QStringLiteral("font-size: 12px;"), QStringLiteral("font-size: ") + infoDlgFontSize(f) + QStringLiteral("px;")));
    return field;
}

int CInfoDlgWin::showReqPasswordDlg(CAppSettings* settings, QString& password, QWidget* parent)
{
    CTranslate* tr = settings->translator;
    // The \r\n splits the two translated sentences onto separate lines of the label.
    return askSingleField(settings, parent, tr->t(QStringLiteral("Password request")),
                          tr->t(QStringLiteral("File is password protected")) + QStringLiteral("\r\n")
                              + tr->t(QStringLiteral("Please enter your password:")),
                          password, true);
}

int CInfoDlgWin::showReqNewPasswordDlg(CAppSettings* settings, QString& oldPassword, QString& newPassword,
                                       QString& repeatPassword, QWidget* parent)
{
    // Three masked fields with captions between them; the top label names the first field.
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg* dlg = win->infoDlg;
    const double f = settings->sizeFactor;
    CTranslate* tr = dlg->translator;
    win->setWindowTitle(tr->t(QStringLiteral("Change Password")));
    dlg->textLabel->setText(tr->t(QStringLiteral("Your old password:")));
    dlg->textLabel->setGeometry(16, scaled(30 * f), scaled(380 * f), scaled(25 * f));

    // In unscaled units the fields sit at y 55, 115 and 165 and the 25-tall captions at 90 and
    // 140. Each caption therefore ends exactly where its field starts: 90 + 25 = 115, 140 + 25 =
    // 165.
    QLineEdit* oldField = infoDlgPromptField(dlg, f, 10, 55, oldPassword, true);
    QLineEdit* newField = infoDlgPromptField(dlg, f, 10, 115, newPassword, true);
    QLineEdit* repeatField = infoDlgPromptField(dlg, f, 10, 165, repeatPassword, true);
    // The captions get no panel sheet from setWidgetStyle, only this scaled font size.
    const QString sheet = QStringLiteral("font-size: ") + infoDlgFontSize(f) + QStringLiteral("px;");
    const struct {
        const char* text;
        int y;
    } captions[] = {{"New password:", 90}, {"Repeat password:", 140}};
    for (const auto& c : captions) {
        auto* caption = new QLabel(tr->t(QLatin1String(c.text)), dlg);
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet(sheet);
        caption->setGeometry(scaled(10 * f), scaled(c.y * f), scaled(380 * f), scaled(25 * f));
    }
    oldField->setFocus();

    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    // All three strings change together and only on confirm.
    if (code == 0) {
        oldPassword = oldField->text();
        newPassword = newField->text();
        repeatPassword = repeatField->text();
    }
    delete win;
    return code;
}

int CInfoDlgWin::showReqFilterNameDlg(CAppSettings* settings, QString& name, QWidget* parent)
{
    CTranslate* tr = settings->translator;
    return askSingleField(settings, parent, tr->t(QStringLiteral("New Filter")),
                          tr->t(QStringLiteral("Enter new filter name")), name, false);
}

int CInfoDlgWin::showEnterNameDlg(CAppSettings* settings, QString& name, QWidget* parent)
{
    CTranslate* tr = settings->translator;
    return askSingleField(settings, parent, tr->t(QStringLiteral("Edit name")),
                          tr->t(QStringLiteral("Enter new name")), name, false);
}

int CInfoDlgWin::showReqSearchDlg(CAppSettings* settings, QString& text, QStringList categories, int& index,
                                  QWidget* parent)
{
    // The search prompt keeps its compact size whatever the user's size factor.
    QPointer<CInfoDlgWin> win = new CInfoDlgWin(settings, parent, 1.0, 400);
    CInfoDlg* dlg = win->infoDlg;
    CTranslate* tr = dlg->translator;
    win->setWindowTitle(tr->t(QStringLiteral("Search")));
    dlg->textLabel->setText(tr->t(QStringLiteral("Enter search text and category")));
    // Plain pixels, matching scale 1.0 above: the 150-wide list at x 125 is centred under the
    // field, both centres at x 200.
    dlg->textLabel->setGeometry(16, 30, 380, 40);

    auto* field = new QLineEdit(dlg);
    field->setGeometry(10, 70, 380, 22);
    settings->style->setWidgetStyle(field, DLG_MESSAGE, WT_EDIT);
    auto* combo = new QComboBox(dlg);
    combo->setGeometry(125, 102, 150, 22);
    settings->style->setWidgetStyle(combo, DLG_MESSAGE, WT_COMBO);
    combo->addItems(categories);
    combo->setCurrentIndex(index);
    field->setFocus();

    CModalSeam::exec(win);
    if (!win)
        return -1;
    const int code = dlg->result;
    if (code == 0) {
        // On confirm, index receives the list's current position and text the field's text.
        index = combo->currentIndex();
        text = field->text();
    }
    delete win;
    return code;
}
