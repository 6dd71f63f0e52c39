/*
 * Builds and runs the dialog that edits one field's definition. The constructor places
 * fixed-position controls, styles them and sizes the host window. The caller then sets typeList,
 * field, usedIds and optionally fields, and calls init, which fills the type box and copies
 * `field` into the controls. Choices of type, predefined row, alignment, font and colour are
 * written into `field` or `field.props`, and each one redraws both previews through updateStyle.
 * OnOk checks the title and ID, copies the controls back into `field`, sets result to 0 and closes
 * the host; OnCancel sets -1 and closes it.
 */
#include "tefielddlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "ccolordialog.h"
#include "dialogplacement.h"
#include "formuladlg.h"
#include "formuladlgwin.h"
#include "infodlg.h"
#include "modalseam.h"
#include "tepage.h"
#include "textdlg.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The keys under which `field.props` keeps the title's and the value's font, colour and alignment;
// touchStyleKeys inserts all six.
const QString titleFontKey = QStringLiteral("Title/Font");
const QString titleColorKey = QStringLiteral("Title/Color");
const QString titleAlignKey = QStringLiteral("Title/Align");
const QString editFontKey = QStringLiteral("Edit/Font");
const QString editColorKey = QStringLiteral("Edit/Color");
const QString editAlignKey = QStringLiteral("Edit/Align");

// The alignment boxes' rows: None, Left, Right, Center.
const QStringList alignWords = {QStringLiteral("none"), QStringLiteral("left"), QStringLiteral("right"),
                                QStringLiteral("center")};

// Gives the alignment box row for a stored word, in alignWords order, so "center" gives 3. An
// empty or unknown word, such as "middle", gives row 0, None.
int alignRow(const QString& word)
{
    const int row = alignWords.indexOf(word);
    return row < 0 ? 0 : row;
}

// True when `type` is one of `types`; used for the per-type rules below.
bool oneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The entry types whose currency checkbox is enabled and whose bit 0 of field.flags is read and
// written as the currency flag.
bool takesCurrency(int type)
{
    return oneOf(type, {CDataFile::ET_NUMBER, CDataFile::ET_INTEGER, CDataFile::ET_FORMULA});
}

} // namespace

// Builds every control at fixed pixel coordinates inside a dialogWidth by dialogHeight area. The
// type box is connected to updateStyle now, but it stays empty until init fills it. The alignment
// boxes are connected only by init, after their rows have been set.
CTEFieldDlg::CTEFieldDlg(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , collection(collection)
    , settings(settings)
    , translator(settings->translator)
{
    // Translates a Latin-1 UI text through the application's translator.
    auto t = [this](const char* text) { return translator->t(QString::fromLatin1(text)); };
    // Makes a translated label ending in a colon at (x, y). A positive w gives it w by 20 pixels;
    // 0 keeps the label's default size.
    auto caption = [&](const char* text, int x, int y, int w) {
        auto* label = new QLabel(t(text) + QLatin1Char(':'), this);
        label->move(x, y);
        if (w > 0)
            label->resize(w, 20);
        return label;
    };
    auto button = [this](const QString& text, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->resize(w, h);
        return b;
    };

    okButton = button(t("Ok"), 80, 20);
    connect(okButton, &QPushButton::clicked, this, &CTEFieldDlg::OnOk);
    cancelButton = button(t("Cancel"), 80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CTEFieldDlg::OnCancel);

    previewPicture = new QLabel(this);
    previewPicture->setGeometry(215, 105, 212, 150);
    typeBox = new QComboBox(this);
    typeBox->setGeometry(215, 30, 212, 28);
    connect(typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CTEFieldDlg::updateStyle);
    valuesEdit = new QPlainTextEdit(this);
    valuesEdit->setGeometry(10, 222, 190, 255);
    titleEdit = new QLineEdit(this);
    titleEdit->setGeometry(10, 30, 190, 28);
    idEdit = new QLineEdit(this);
    idEdit->setGeometry(10, 80, 190, 28);
    currencyCheck = new QCheckBox(t("is Currency"), this);
    currencyCheck->setGeometry(215, 58, 190, 25);
    formulaButton = button(t("Edit Formula"), 120, 30);
    formulaButton->move(40, 275);
    connect(formulaButton, &QPushButton::clicked, this, &CTEFieldDlg::OnEditFormula);

    // predefinedFields must be filled before the list below is built. The list gets the "Custom"
    // row 0 and then one row per entry, so list row n stands for predefinedFields[n - 1], which
    // setFieldsData and OnFieldChanged rely on.
    initFields();

    predefinedList = new QListWidget(this);
    predefinedList->setGeometry(215, 280, 212, 195);
    predefinedList->setMovement(QListView::Static);
    predefinedList->setFlow(QListView::TopToBottom);
    predefinedList->setViewMode(QListView::ListMode);
    predefinedList->setSelectionMode(QAbstractItemView::SingleSelection);
    predefinedList->addItem(t("Custom"));
    for (const CDataFile::sdtype& entry : qAsConst(predefinedFields))
        predefinedList->addItem(entry.reservedText1);
    predefinedList->setCurrentRow(0);
    // The list is connected only after row 0 is selected, so building it never runs
    // OnFieldChanged.
    connect(predefinedList, &QListWidget::itemSelectionChanged, this, &CTEFieldDlg::OnFieldChanged);

    titleLabel = caption("Title", 10, 10, 140);
    idLabel = caption("ID", 10, 60, 140);
    fieldNameLabel = caption("Field Name", 10, 115, 0);
    fieldValueLabel = caption("Field Value", 111, 115, 0);
    titleAlignLabel = caption("Alignment", 10, 155, 140);
    valueAlignLabel = caption("Alignment", 110, 155, 140);
    valuesLabel = caption("Values", 10, 200, 140);
    typeLabel = caption("Type", 215, 10, 140);
    previewLabel = caption("Preview", 215, 85, 212);
    predefinedLabel = caption("Predefined", 215, 260, 140);
    titleAlignBox = new QComboBox(this);
    titleAlignBox->setGeometry(10, 175, 92, 23);
    valueAlignBox = new QComboBox(this);
    valueAlignBox->setGeometry(107, 175, 92, 23);
    const QStringList alignTexts = {t("None"), t("Left"), t("Right"), t("Center")};
    // Both boxes get the four rows in alignWords order, each carrying its word as item data, so a
    // row index equals the word's index in alignWords. alignRow and setAlignment depend on this.
    for (QComboBox* box : {titleAlignBox, valueAlignBox}) {
        for (int row = 0; row < alignWords.size(); ++row)
            box->addItem(alignTexts.at(row), alignWords.at(row));
    }
    // The "Values" box and the button that edits the formula share their place.
    formulaButton->raise();

    titleFontButton = button(t("Font"), 44, 20);
    titleFontButton->move(10, 135);
    connect(titleFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleFont);
    titleColorButton = button(t("Color"), 44, 20);
    titleColorButton->move(57, 135);
    connect(titleColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleColor);
    editFontButton = button(t("Font"), 44, 20);
    editFontButton->move(109, 135);
    connect(editFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditFont);
    editColorButton = button(t("Color"), 44, 20);
    editColorButton->move(156, 135);
    connect(editColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditColor);

    CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
    style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
    style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);
    for (QComboBox* box : {typeBox, titleAlignBox, valueAlignBox})
        style->setWidgetStyle(box, DLG_EDITOR, WT_COMBO);
    for (QWidget* edit : std::initializer_list<QWidget*>{valuesEdit, titleEdit, idEdit})
        style->setWidgetStyle(edit, DLG_EDITOR, WT_EDIT);
    for (QLabel* label : {previewPicture, titleLabel, idLabel, fieldNameLabel, fieldValueLabel, titleAlignLabel,
                          valueAlignLabel, valuesLabel, typeLabel, previewLabel, predefinedLabel})
        style->setWidgetStyle(label, DLG_EDITOR, WT_LABEL);
    style->setWidgetStyle(predefinedList, DLG_EDITOR, WT_PANE_LIST);
    style->setWidgetStyle(currencyCheck, DLG_EDITOR, WT_CHECKBOX);
    for (QPushButton* b : {formulaButton, titleFontButton, titleColorButton, editFontButton, editColorButton})
        style->setWidgetStyle(b, DLG_EDITOR, WT_BUTTON);

    // Gives the host window the dialog's fixed size and a title bar with only a close button, then
    // positions the host through placeSettingsDialog.
    resize(dialogWidth, dialogHeight);
    if (QWidget* host = parentWidget()) {
        host->setWindowTitle(t("Edit"));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        placeSettingsDialog(host, dialogWidth, dialogHeight);
    }
    // While the ID edit is disabled, OnOk keeps field.fieldID untouched, and setFieldsData assigns
    // a new ID only for the Custom row.
    idEdit->setEnabled(false);
}

// Call this after typeList and field are set. Refilling the type box emits index changes that run
// updateStyle before the alignment boxes reflect the field. The alignment connections are off
// meanwhile, so they cannot write into props.
void CTEFieldDlg::init()
{
    connectAlignment(false);
    typeBox->clear();
    // The box rows follow typeList, so currentType maps a row back with typeList.at.
    for (int code : qAsConst(typeList))
        typeBox->addItem(CDataFile::dtypeName(CDataFile::EntryTypes(code)));
    initVal();
    updateStyle();
    // An alignment key missing from props reads as empty and selects row 0.
    titleAlignBox->setCurrentIndex(alignRow(field.props[titleAlignKey]));
    valueAlignBox->setCurrentIndex(alignRow(field.props[editAlignKey]));
    // Only the user's choices reach the property map, not the rows set above.
    connectAlignment(true);
}

// UniqueConnection keeps repeated init calls from connecting a box twice. Turning the connections
// off removes every connection from either box to this dialog.
void CTEFieldDlg::connectAlignment(bool on)
{
    if (on) {
        connect(titleAlignBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CTEFieldDlg::OnCurrentAlignTitle, Qt::UniqueConnection);
        connect(valueAlignBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CTEFieldDlg::OnCurrentAlignField, Qt::UniqueConnection);
    } else {
        disconnect(titleAlignBox, nullptr, this, nullptr);
        disconnect(valueAlignBox, nullptr, this, nullptr);
    }
}

// Copies `field` into the controls. If field.type is not in typeList, indexOf gives -1 and the box
// shows no row; currentType then falls back to field.type.
void CTEFieldDlg::initVal()
{
    titleEdit->setText(field.title);
    typeBox->setCurrentIndex(typeList.indexOf(field.type));
    // Image lists and author lists have no other type, and the title field must stay text.
    if (field.type == CDataFile::ET_IMAGELIST || field.type == CDataFile::ET_AUTHORS
        || field.fieldID == QLatin1String("title")) {
        typeBox->setEnabled(false);
        predefinedList->setEnabled(false);
    }
    // Writes each value on its own CRLF-terminated line; OnOk splits on any line break and skips
    // empty lines, so the list comes back unchanged apart from trimming.
    QString lines;
    for (const QString& value : qAsConst(field.values))
        lines += value + QStringLiteral("\r\n");
    valuesEdit->setPlainText(lines);
    idEdit->setText(field.fieldID);
    // The checkbox reads bit 0 only for currency types; for other types OnItemTypeChanged unchecks
    // and disables it.
    if (takesCurrency(field.type))
        currencyCheck->setChecked(field.flags & 1);
    const bool formula = field.type == CDataFile::ET_FORMULA;
    formulaButton->setVisible(formula);
    if (formula)
        formulaButton->raise();
}

// Example: with "price" taken, this tries "price2", then "price3", and so on. Every digit is
// stripped from the base, wherever it sits, so a taken "item2" leads to "item2" being tried again
// and then "item3", and "a1b" becomes "ab2".
QString CTEFieldDlg::uniqueId(const QString& base, const QList<QString>& used)
{
    if (!used.contains(base))
        return base;
    QString stem;
    for (const QChar c : base) {
        if (!c.isDigit())
            stem += c;
    }
    for (int n = 2; n <= 999; ++n) {
        const QString candidate = stem + QString::number(n);
        if (!used.contains(candidate))
            return candidate;
    }
    return QString();
}

// Row 0 (Custom) keeps the field's own definition. Row n copies title, type, values, flags,
// reservedText2 and props from predefinedFields[n - 1], but not reservedText1, which is that
// entry's list label. The upper bound is size() rather than size() - 1 because of the offset of
// one.
void CTEFieldDlg::setFieldsData()
{
    const int row = predefinedList->currentRow();
    if (row < 0 || row > predefinedFields.size())
        return;
    QString proposed = field.fieldID;
    if (row >= 1) {
        const CDataFile::sdtype& entry = predefinedFields.at(row - 1);
        field.title = entry.title;
        field.type = entry.type;
        field.values = entry.values;
        field.flags = entry.flags;
        field.reservedText2 = entry.reservedText2;
        field.props = entry.props;
        proposed = entry.fieldID;
    }
    // The ID changes only for Custom or when the ID edit is enabled; otherwise the field keeps its
    // own ID even though a predefined entry has a different one. An empty result, meaning 2 to 999
    // are all taken, leaves the ID as it was.
    if (row == 0 || idEdit->isEnabled()) {
        const QString id = uniqueId(proposed, usedIds);
        if (!id.isEmpty())
            field.fieldID = id;
    }
    // Setting the type box here can itself run updateStyle through its signal.
    initVal();
}

// Selecting Custom, or losing the selection, changes nothing: the controls keep whatever the last
// predefined row filled in.
void CTEFieldDlg::OnFieldChanged()
{
    const int row = predefinedList->currentRow();
    if (row < 1 || row > predefinedFields.size())
        return;
    setFieldsData();
    updateStyle();
}

int CTEFieldDlg::currentType() const
{
    const int row = typeBox->currentIndex();
    return row >= 0 && row < typeList.size() ? typeList.at(row) : field.type;
}

void CTEFieldDlg::touchStyleKeys()
{
    for (const QString& key : {titleFontKey, titleColorKey, titleAlignKey, editFontKey, editColorKey, editAlignKey})
        field.props[key];
}

// Draws the title sample on previewLabel from the title font and colour, then the value sample,
// and finally applies the title alignment. An empty stored font or colour yields the default font
// and an invalid QColor.
void CTEFieldDlg::updateStyle()
{
    touchStyleKeys();
    const QFont font = fieldStyleFont(field.props.value(titleFontKey));
    const QColor colour(field.props.value(titleColorKey));
    previewLabel->setStyleSheet(CAppStyle::genStyleToItem(font, colour, 1.0));
    OnItemTypeChanged(0);
    previewLabel->setAlignment(CAppStyle::getAlignment(field.props, true));
}

// Ignores its argument and reads the type from the type box. It builds a throwaway CTEPageItem on
// the stack, renders its picture into previewPicture, and then enables or clears the controls that
// depend on the type.
void CTEFieldDlg::OnItemTypeChanged(int)
{
    touchStyleKeys();
    const int type = currentType();
    const QFont font = fieldStyleFont(field.props.value(editFontKey));
    const QString colourName = field.props.value(editColorKey);

    // Alignment, style text and star colour must be set on the sample before setType, because
    // setType applies them while creating the editor. The sample and its handles are destroyed
    // when this method returns.
    CTEPageItem sample(this, settings, collection, false);
    sample.alignment = int(CAppStyle::getAlignment(field.props, false));
    sample.styleText = CAppStyle::genStyleToItem(font, QColor(colourName), 1.0);
    // Single-line types use a 210 by 24 sample; image lists, text, tags and authors use 210 by
    // 145. Ratings use the value colour, falling back to the default star colour when none is
    // stored, and take no font.
    QSize size(210, 24);
    if (type == CDataFile::ET_IMAGELIST) {
        editFontButton->setEnabled(false);
        editColorButton->setEnabled(false);
        size = QSize(210, 145);
    } else {
        editFontButton->setEnabled(true);
        editColorButton->setEnabled(true);
        if (type == CDataFile::ET_RATING) {
            sample.defaultColor = colourName.isEmpty();
            if (!sample.defaultColor)
                sample.color = QColor(colourName);
            editFontButton->setEnabled(false);
        }
        if (oneOf(type, {CDataFile::ET_TEXT, CDataFile::ET_TAGS, CDataFile::ET_AUTHORS}))
            size = QSize(210, 145);
    }
    // Must come before setType: createWidgetFromType sizes the new editor to the item's current
    // size.
    sample.resize(size);
    sample.setType(type);
    previewPicture->setPixmap(QPixmap::fromImage(sample.picture));

    // A Tags field's list stays visible: it is the only way a catalogue or copied list of tag
    // names reaches the field, even though it cannot be edited here.
    const bool listed = !oneOf(type, {CDataFile::ET_NUMBER, CDataFile::ET_INTEGER, CDataFile::ET_DATE,
                                      CDataFile::ET_STRING, CDataFile::ET_TEXT, CDataFile::ET_IMAGELIST,
                                      CDataFile::ET_TAGS, CDataFile::ET_RATING, CDataFile::ET_AUTHORS,
                                      CDataFile::ET_FORMULA, CDataFile::ET_LOCATION, CDataFile::ET_TIME});
    // The values box is editable only for category types and any type outside the list above. Its
    // text is cleared for the other listed types except Tags; OnOk then stores those lines as
    // field.values, so on Ok such types keep no values.
    valuesEdit->setEnabled(listed);
    if (!listed && type != CDataFile::ET_TAGS)
        valuesEdit->clear();
    formulaButton->setVisible(type == CDataFile::ET_FORMULA);
    valueAlignBox->setEnabled(oneOf(type, {CDataFile::ET_NUMBER, CDataFile::ET_INTEGER, CDataFile::ET_DATE,
                                           CDataFile::ET_STRING, CDataFile::ET_CATEGORY,
                                           CDataFile::ET_FIXEDCATEGORY, CDataFile::ET_FORMULA,
                                           CDataFile::ET_TIME}));
    // Unchecking affects only the display: OnOk writes the currency bit only for currency types,
    // so other types keep their stored bit.
    currencyCheck->setEnabled(takesCurrency(type));
    if (!takesCurrency(type))
        currencyCheck->setChecked(false);
}

// Stores the row's word under `key`. Row 0, or an out-of-range row such as -1 from a cleared box,
// stores "none". The previews are then redrawn.
void CTEFieldDlg::setAlignment(const QString& key, int row)
{
    field.props[key] = row >= 1 && row < alignWords.size() ? alignWords.at(row) : alignWords.at(0);
    updateStyle();
}

void CTEFieldDlg::OnCurrentAlignTitle(int row)
{
    setAlignment(titleAlignKey, row);
}

void CTEFieldDlg::OnCurrentAlignField(int row)
{
    setAlignment(editAlignKey, row);
}

// Opens the text dialog modally with the stored font, or Arial 12 when none is stored. A result of
// 0 stores the font as QFont::toString text, which fieldStyleFont reads back. The window is
// deleted afterwards either way, and the previews are redrawn.
void CTEFieldDlg::pickFont(const QString& key)
{
    auto* win = new CTextDlgWin(collection, settings, this);
    QFont font = fieldStyleFont(field.props[key]);
    if (font.family().isEmpty()) {
        font.setFamily(QStringLiteral("Arial"));
        font.setPointSize(12);
    }
    win->textDlg->SetFont(font);
    win->textDlg->SetText(translator->t(QStringLiteral("Example Text")));
    CModalSeam::exec(win);
    if (win->textDlg->result == 0)
        field.props[key] = win->textDlg->GetFont().toString();
    delete win;
    updateStyle();
}

// Opens the colour dialog modally with no parent. Unless ground.mode is 255, the chosen colour is
// stored as its "#rrggbb" name. The previews are redrawn either way.
void CTEFieldDlg::pickColor(const QString& key)
{
    auto* dialog = new CColorDialog(settings, true, nullptr);
    QColor preset(field.props[key]);
    // Nothing stored shows as black.
    if (!preset.isValid())
        preset = Qt::black;
    dialog->slotSetColor(preset);
    dialog->slotUpdate();
    CModalSeam::exec(dialog);
    if (dialog->ground.mode != 255)
        field.props[key] = dialog->ground.color.name();
    delete dialog;
    updateStyle();
}

void CTEFieldDlg::onTitleFont()
{
    pickFont(titleFontKey);
}

void CTEFieldDlg::onTitleColor()
{
    pickColor(titleColorKey);
}

void CTEFieldDlg::onEditFont()
{
    pickFont(editFontKey);
}

void CTEFieldDlg::onEditColor()
{
    pickColor(editColorKey);
}

// The formula is kept as the first entry of field.values. The editor is offered the caller's
// working fields, or an empty list when `fields` is null. Only an accepted edit replaces the
// values, with the single trimmed formula; OnOk leaves values alone for Formula fields, so this is
// the only place a formula reaches `field`.
void CTEFieldDlg::OnEditFormula()
{
    auto* win = new CFormulaDlgWin(collection, settings, -1, this);
    CFormulaDlg* editor = win->formulaDlg;
    editor->formulaEdit->setPlainText(field.values.isEmpty() ? QString() : field.values.first());
    // The formula being edited is not yet any field's default.
    editor->setDefaultButton->hide();
    editor->defaultButton->hide();
    QVector<CDataFile::sdtype> none;
    editor->updateFieldsList(fields ? *fields : none);
    CModalSeam::exec(win);
    if (editor->accepted == 1)
        field.values = {editor->formulaEdit->toPlainText().trimmed()};
    delete win;
}

// Moves focus to the offending control before showing the translated error, so the user lands
// there after closing the message.
void CTEFieldDlg::refuse(const QString& message, QWidget* focus)
{
    focus->setFocus();
    CInfoDlgWin::showInfoMessageBox(translator->t(QStringLiteral("Error")), translator->t(message), settings, this);
}

// Validates before touching `field`, so a refused Ok leaves the field unchanged. The title has its
// whitespace runs collapsed and ends trimmed, and is cut to 128 characters; a title that ends up
// empty is refused.
void CTEFieldDlg::OnOk()
{
    const int type = currentType();
    const QString title = titleEdit->text().simplified().left(128);
    if (title.isEmpty()) {
        refuse(QStringLiteral("Wrong name!"), titleEdit);
        return;
    }

    QString id = field.fieldID;
    if (idEdit->isEnabled()) {
        const QString typed = idEdit->text().toLower();
        bool number = false;
        // A whole-text base-10 integer such as "42" or "-5" is refused, while "12abc" passes on to
        // the filter below.
        typed.toInt(&number, 10);
        if (number) {
            refuse(QStringLiteral("ID should not be a number!"), idEdit);
            return;
        }
        id.clear();
        // Keeps only a–z and digits, after lowercasing, and caps the result at 32 characters:
        // "Price 2!" becomes "price2". A typed ID with none of these characters is refused.
        for (const QChar c : typed) {
            if (c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
                id += c;
        }
        id.truncate(32);
        if (id.isEmpty()) {
            refuse(QStringLiteral("Wrong ID!"), idEdit);
            return;
        }
        if (usedIds.contains(id)) {
            refuse(QStringLiteral("ID already exists!"), idEdit);
            return;
        }
    }

    field.type = type;
    field.title = title;
    field.fieldID = id;
    // For Formula fields the values are those set by OnEditFormula. For other types the box's
    // lines are stored trimmed, with empty lines skipped.
    if (type != CDataFile::ET_FORMULA) {
        field.values.clear();
        const QStringList lines =
            valuesEdit->toPlainText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
        for (const QString& line : lines)
            field.values.append(line.trimmed());
    }
    if (takesCurrency(type))
        field.flags = (field.flags & ~1) | (currencyCheck->isChecked() ? 1 : 0);
    // result is set before closing, so the caller sees 0 once the host window has closed.
    result = 0;
    closeHost();
}

void CTEFieldDlg::OnCancel()
{
    result = -1;
    closeHost();
}

// With no parent there is nothing to close, and the dialog stays open.
void CTEFieldDlg::closeHost()
{
    if (QWidget* host = parentWidget())
        host->close();
}

void CTEFieldDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

// Centres the two 80-pixel buttons 30 pixels above the bottom with a 20-pixel gap between them; at
// a width of 440, Cancel spans 130 to 210 and Ok spans 230 to 310.
void CTEFieldDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
    cancelButton->move(width() / 2 - 90, height() - 30);
    okButton->move(width() / 2 + 10, height() - 30);
}

// ---- CTEFieldDlgWin ----

CTEFieldDlgWin::CTEFieldDlgWin(CDataFile* collection, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    // The dialog sits at the host's origin, so the host's client area is the dialog.
    fieldDlg = new CTEFieldDlg(collection, settings, this);
    fieldDlg->move(0, 0);
}
