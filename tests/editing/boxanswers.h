#pragma once

// Answers the program's message and question boxes through the modal seam from a list of answers
// given in advance, and hands any other dialog to a callback. Each answer is a button text, with
// "+remember" to tick "Do not ask me again" first; an empty answer closes the box by its title bar.

#include "infodlg.h"
#include "modalseam.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <functional>

namespace EditorFixture {

class BoxAnswers
{
public:
    struct Seen {
        QString title;
        QString text;
    };

    explicit BoxAnswers(QStringList answers = QStringList()) : pending(std::move(answers))
    {
        CModalSeam::hooks().exec = [this](QDialog* dialog) { return run(dialog); };
    }
    ~BoxAnswers() { CModalSeam::resetHooks(); }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    QStringList pending;
    QList<Seen> seen;
    bool ranOut = false;
    std::function<int(QDialog*)> otherDialog;

    QStringList titles() const
    {
        QStringList list;
        for (const Seen& s : seen)
            list << s.title;
        return list;
    }

private:
    int run(QDialog* dialog)
    {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        if (!box) {
            if (otherDialog)
                return otherDialog(dialog);
            return 0;
        }
        seen.append({dialog->windowTitle(), box->infoDlg->textLabel->text()});
        if (pending.isEmpty()) {
            ranOut = true;
            dialog->close();
            return 0;
        }
        QString answer = pending.takeFirst();
        if (answer.endsWith(QLatin1String("+remember"))) {
            answer.chop(9);
            if (QCheckBox* check = dialog->findChild<QCheckBox*>())
                check->setChecked(true);
        }
        if (answer.isEmpty()) {
            dialog->close();
            return 0;
        }
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isHidden() && button->text() == answer) {
                button->click();
                return 0;
            }
        }
        ranOut = true; // no such button: treat as a fault of the test
        dialog->close();
        return 0;
    }
};

} // namespace EditorFixture
