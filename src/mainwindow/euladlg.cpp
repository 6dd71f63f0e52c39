/*
 * Shows a fixed-size licence dialog with a read-only text pane and Accept and Reject buttons.
 * Accept sets result to 0 before closing as accepted, while Reject only closes the dialog as
 * rejected. The caller then reads the outcome from the dialog's exec code or from result. All
 * placement uses absolute coordinates worked out from the 400 x 400 size, so changing that size
 * means changing every geometry call below.
 */
#include "euladlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

CEulaDlg::CEulaDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setMinimumSize(400, 400);
    // Equal minimum and maximum sizes pin the window at 400 x 400, so the hard-coded positions
    // always fit.
    setMaximumSize(400, 400);
    // The toolkit puts the program's name into the title it shows for a window without one, but
    // leaves the window system's plain title (WM_NAME) empty. No language is loaded yet, so the
    // title is not translated, like the buttons.
    setWindowTitle(QStringLiteral("Licence Agreement"));

    acceptButton = new QPushButton(QStringLiteral("Accept"), this);
    acceptButton->resize(80, 20);
    connect(acceptButton, &QPushButton::clicked, this, &CEulaDlg::OnOk);
    rejectButton = new QPushButton(QStringLiteral("Reject"), this);
    rejectButton->resize(80, 20);
    connect(rejectButton, &QPushButton::clicked, this, &CEulaDlg::OnCancel);

    text = new QPlainTextEdit(this);
    text->setPlainText(agreementText());
    text->setReadOnly(true);
    // A 10 px margin on three sides gives a 380 x 350 pane ending at y = 360, which leaves room
    // for the buttons at y = 370.
    text->setGeometry(10, 10, 400 - 20, 400 - 50);

    // Accept spans x 210 to 290 and Reject (next line) spans 110 to 190, a pair 20 px apart
    // centred on the middle at x = 200.
    acceptButton->move(400 / 2 + 10, 400 - 30);
    rejectButton->move(400 / 2 - 90, 400 - 30);
}

void CEulaDlg::OnOk()
{
    // result is written only here; OnCancel leaves it unchanged.
    result = 0;
    accept();
}

void CEulaDlg::OnCancel()
{
    reject();
}

QString CEulaDlg::agreementText()
{
    const char* paragraphs[] = {
        "VARNEL DUMAROVISTELLE FREE - END USER LICENCE AGREEMENT",
        "Please read this agreement carefully before you use the program. By pressing \"Accept\" "
        "you agree to its terms. If you do not agree, press \"Reject\": the program will close "
        "and nothing will be stored on your computer.",
        "1. Licence. You may install and use this program on any number of computers that you "
        "own or control, for cataloguing your own collections, free of charge.",
        "2. Your data. The collections, pictures and files you create remain yours. The program "
        "stores them only in the folders you choose and in its own settings folder.",
        "3. Network use. The program contacts its maker's servers to look for updates, parser "
        "scripts and card templates, and web sites you choose for item look-ups. No collection "
        "data is sent unless you start an upload yourself.",
        "4. Restrictions. You may not sell the program or pass it off as your own work.",
        "5. No warranty. The program is provided \"as is\", without warranty of any kind. Keep "
        "backups of collections that matter to you.",
        "6. Limitation of liability. In no event shall the maker be liable for any damages arising "
        "from the use of, or inability to use, the program.",
        "7. Termination. This licence ends if you fail to comply with its terms; you must then "
        "remove the program from your computers.",
    };
    QStringList parts;
    for (const char* p : paragraphs)
        parts << QString::fromUtf8(p);
    // Paragraphs are separated by a blank line using CRLF line ends.
    return parts.join(QStringLiteral("\r\n\r\n"));
}
