/*
 * Builds the text style editor inside its host window: a family box, an editable size box and
 * three toggle buttons above a read-only sample, with OK and Cancel along the bottom. Family,
 * bold, italic and underline changes are applied twice: once as a character format merged into the
 * whole selected sample, and once into the stored font that GetFont returns. A chosen size is only
 * stored. The setters preset both the sample and the stored values, and the getters return the
 * stored ones. OnOk takes the size from the size box, sets result to 0 and closes the window; any
 * other way out leaves result at -1.
 */
#include "textdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "modalseam.h"
#include "translate.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The editor and its host both get this fixed size, and placeButtons derives the bottom row from
// it.
constexpr int dialogWidth = 350;
constexpr int dialogHeight = 300;

// The three style buttons sit in one row at y 45, each 30 px square, below the family box. The
// callers pass x 10, 45 and 80, which leaves 5 px between them.
QToolButton* makeStyleButton(QWidget* parent, int x, const QString& tip, const QIcon& icon)
{
    auto* button = new QToolButton(parent);
    button->setGeometry(x, 45, 30, 30);
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    return button;
}

} // namespace

CTextDlg::CTextDlg(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
{
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;
    align = Qt::AlignCenter;
    // Stays -1 unless OK is pressed, so closing the host from its title bar counts as a cancel.
    result = -1;
    CAppStyle* style = settings->style;

    familyBox = new QFontComboBox(this);
    familyBox->setGeometry(10, 15, 240, 25);
    familyBox->setFontFilters(QFontComboBox::ScalableFonts);
    // Only the starting choice; SetFont replaces it.
    familyBox->setCurrentFont(QFont(QStringLiteral("Times")));
    connect(familyBox, &QComboBox::textActivated, this, &CTextDlg::OnTextFamily);

    sizeBox = new QComboBox(this);
    // The box is editable, so a size missing from the standard list can be typed in; OnOk reads
    // whatever text the box holds.
    sizeBox->setEditable(true);
    sizeBox->setGeometry(260, 15, 80, 25);
    for (int size : QFontDatabase::standardSizes())
        sizeBox->addItem(QString::number(size));
    connect(sizeBox, &QComboBox::textActivated, this, &CTextDlg::OnTextSize);

    boldButton = makeStyleButton(this, 10, translator->t(QStringLiteral("Bold")), style->textBold);
    italicButton = makeStyleButton(this, 45, translator->t(QStringLiteral("Italic")), style->textItalic);
    underlineButton = makeStyleButton(this, 80, translator->t(QStringLiteral("Underline")), style->textUnderline);
    connect(boldButton, &QToolButton::clicked, this, &CTextDlg::OnTextBold);
    connect(italicButton, &QToolButton::clicked, this, &CTextDlg::OnTextItalic);
    connect(underlineButton, &QToolButton::clicked, this, &CTextDlg::OnTextUnderline);

    sample = new QTextEdit(this);
    sample->setGeometry(10, 88, 330, 172);
    sample->setReadOnly(true);
    // The sample's starting point size, used until SetFont sets the sample's font.
    sample->setFontPointSize(16);

    okButton = new QPushButton(translator->t(QStringLiteral("Ok")), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CTextDlg::OnOk);
    cancelButton = new QPushButton(translator->t(QStringLiteral("Cancel")), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CTextDlg::OnCancel);

    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    style->setWidgetStyle(sample, DLG_EDITOR, WT_EDIT);
    style->setWidgetStyle(sizeBox, DLG_EDITOR, WT_COMBO);
    style->setWidgetStyle(familyBox, DLG_EDITOR, WT_COMBO);
    style->setWidgetStyle(boldButton, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(italicButton, DLG_EDITOR, WT_BUTTON);
    style->setWidgetStyle(underlineButton, DLG_EDITOR, WT_BUTTON);

    sample->setFocus();
    setUpHost();
}

void CTextDlg::setUpHost()
{
    QWidget* host = parentWidget();
    resize(dialogWidth, dialogHeight);
    // A hidden widget gets its resize event only when shown; the buttons stand right before that.
    placeButtons();
    if (!host)
        return;
    host->setWindowTitle(translator->t(QStringLiteral("Style")));
    host->resize(dialogWidth, dialogHeight);
    host->setFixedSize(dialogWidth, dialogHeight);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // The owner may be a pane deep inside its window, whose position says nothing of the screen.
    centreOverOwner(host);
}

// A plain QWidget subclass paints no style-sheet background by itself; drawing PE_Widget lets the
// style from setWidgetStyle show.
void CTextDlg::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CTextDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    placeButtons();
}

void CTextDlg::placeButtons()
{
    const int w = width();
    const int h = height();
    // For 350 x 300 this puts OK at (185, 270) and Cancel at (85, 270). Both are 80 wide, so a 20
    // px gap is centred on x 175.
    okButton->move(w / 2 + 10, h - 30);
    cancelButton->move(w / 2 - 90, h - 30);
}

void CTextDlg::SetText(QString value)
{
    text = value;
    sample->setPlainText(value);
}

QString CTextDlg::GetText()
{
    // The sample is read-only, so this returns the text SetText gave it and refreshes the stored
    // copy.
    text = sample->toPlainText();
    return text;
}

void CTextDlg::SetFont(QFont value)
{
    // A font without a family becomes Arial at 9 pt before anything is shown or stored.
    if (value.family().isEmpty()) {
        value.setFamily(QStringLiteral("Arial"));
        value.setPointSize(9);
    }
    font = value;

    sample->selectAll();
    QFont shown = value;
    // The sample always shows 14 pt, whatever size is chosen; the stored font keeps the real size.
    shown.setPointSize(14);
    sample->setFont(shown);

    familyBox->setCurrentIndex(
        familyBox->findText(QFontInfo(value).family(), Qt::MatchExactly | Qt::MatchCaseSensitive));

    const QString size = QString::number(value.pointSize());
    const int sizeIndex = sizeBox->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (sizeIndex >= 0)
        sizeBox->setCurrentIndex(sizeIndex);
    // The edit text is set even when the size is not a standard one: 13, for example, has no list
    // entry but still shows, and OnOk then reads 13.
    sizeBox->setEditText(size);

    // Only exactly Bold checks the button; any style other than normal, oblique included, checks
    // Italic.
    boldButton->setChecked(value.weight() == QFont::Bold);
    italicButton->setChecked(value.style() != QFont::StyleNormal);
    underlineButton->setChecked(value.underline());
}

QFont CTextDlg::GetFont()
{
    return font;
}

void CTextDlg::SetAlign(int value)
{
    align = value;
    sample->selectAll();
    sample->setAlignment(Qt::Alignment(value));
}

int CTextDlg::GetAlign()
{
    return align;
}

void CTextDlg::SetColor(QColor value)
{
    color = value;
    sample->selectAll();
    sample->setTextColor(value);
}

QColor CTextDlg::GetColor()
{
    return color;
}

void CTextDlg::OnTextFamily(QString name)
{
    // Selecting everything first makes mergeCurrentCharFormat apply to the whole sample, not only
    // at the cursor.
    sample->selectAll();
    QTextCharFormat format;
    format.setFontFamily(name);
    sample->mergeCurrentCharFormat(format);
    font.setFamily(name);
    sample->setFocus();
}

void CTextDlg::OnTextSize(QString value)
{
    sample->selectAll();
    const int size = value.toInt();
    // A non-numeric or zero entry gives 0 from toInt and leaves the stored size as it was.
    if (size > 0)
        font.setPointSize(size);
}

void CTextDlg::OnTextItalic()
{
    sample->selectAll();
    const bool on = italicButton->isChecked();
    QTextCharFormat format;
    format.setFontItalic(on);
    sample->mergeCurrentCharFormat(format);
    font.setStyle(on ? QFont::StyleItalic : QFont::StyleNormal);
}

void CTextDlg::OnTextBold()
{
    sample->selectAll();
    const int weight = boldButton->isChecked() ? QFont::Bold : QFont::Normal;
    QTextCharFormat format;
    format.setFontWeight(weight);
    sample->mergeCurrentCharFormat(format);
    font.setWeight(weight);
}

void CTextDlg::OnTextUnderline()
{
    sample->selectAll();
    const bool on = underlineButton->isChecked();
    QTextCharFormat format;
    format.setFontUnderline(on);
    sample->mergeCurrentCharFormat(format);
    font.setUnderline(on);
}

void CTextDlg::OnTextAlign(QAction*)
{
    // The action is not read; the sample and the stored value are always set to left alignment.
    sample->selectAll();
    sample->setAlignment(Qt::AlignLeft);
    align = Qt::AlignLeft;
}

void CTextDlg::OnTextColor()
{
    sample->selectAll();
    const QColor chosen = CModalSeam::getColor(sample->textColor(), this);
    // An invalid colour leaves both the sample and the stored colour unchanged.
    if (!chosen.isValid())
        return;
    sample->setTextColor(chosen);
    color = chosen;
}

void CTextDlg::OnOk()
{
    const int size = sizeBox->currentText().toInt();
    // Text that is empty, zero or not a number gives a size of 16; for example "abc" stores 16 pt.
    font.setPointSize(size > 0 ? size : 16);
    result = 0;
    // window() is the host, so this ends the whole dialog.
    window()->close();
}

void CTextDlg::OnCancel()
{
    result = -1;
    window()->close();
}

// ---------------------------------------------------------------------------------------------

CTextDlgWin::CTextDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    // The content widget sets up this host itself (title, flags, size and position) in its own
    // constructor.
    textDlg = new CTextDlg(file, settings, this);
}
