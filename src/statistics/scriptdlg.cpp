/*
 * Edits the script of a tile. CScriptDlg shows an editor beside a list of fields and a list of
 * operators and functions. Double clicking a row inserts text at the cursor, and Ok writes the
 * editor's text back to the tile. For a tile of script kind the dialog also offers host calls and
 * fixed-category fields, plus a Run button that evaluates the text and logs each outcome to a
 * console. CScriptDlgWin hosts the dialog in a window. CScriptWidget shows the formula read-only
 * beside a button that runs that window modally, and it emits formulaUpdated only when the script
 * changed.
 */
#include "scriptdlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "cinterfacescriptdb.h"
#include "formulavariables.h"
#include "modalseam.h"
#include "sdlitem.h"
#include "translate.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTime>

#include <iterator>

namespace {

// Fixed dialog sizes; the script layout needs the taller one for its Run button and console.
constexpr int kWidth = 500;
constexpr int kFormulaHeight = 380;
constexpr int kScriptHeight = 580;

// The operators and functions offered for insertion; empty rows separate the groups.
const char* const kOperators[] = {"+", "-", "*", "/", "%", ""};
// Offered only in script mode, between the operators and the functions.
const char* const kHostCalls[] = {"DB.getItemNumber(,)", "DB.getItemString(,)", "DB.outRes()", ""};
const char* const kFunctions[] = {"(",           ")",           "",           "Math.abs()",  "Math.ceil()",
                                  "Math.floor()", "Math.round()", "Math.sqrt()", "Math.max(,)", "Math.min(,)",
                                  "Math.pow(,)",  "Math.log()",  "Math.exp()", "Math.cos()",  "Math.sin()",
                                  "Math.tan()",  "",            "Math.E",     "Math.PI",     "Math.SQRT2"};

QListWidget* newList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    return list;
}

// Callers pass std::size of each table, so the empty separator rows are added as well.
void addRows(QListWidget* list, const char* const* rows, int count)
{
    for (int i = 0; i < count; ++i)
        list->addItem(QString::fromLatin1(rows[i]));
}

} // namespace

CScriptDlg::CScriptDlg(CDataFile* collection, CAppSettings* settings, CSDLItem* tile, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
    , translator(settings ? settings->translator : nullptr)
    , collection(collection)
    , tile(tile)
    , runTimeLimitMs(CInterfaceScriptDB::defaultTimeLimitMs)
{
    okButton = new QPushButton(t(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(t(QStringLiteral("Cancel")), this);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CScriptDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CScriptDlg::OnExit);

    fieldsList = newList(this);
    functionsList = newList(this);
    connect(fieldsList, &QListWidget::itemDoubleClicked, this, &CScriptDlg::OnItemDoubleClicked);
    connect(functionsList, &QListWidget::itemDoubleClicked, this, &CScriptDlg::OnOpsDoubleClicked);

    editor = new QPlainTextEdit(this);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The editor opens on the tile's current script, or empty without a tile.
    editor->setPlainText(tile ? tile->script : QString());

    addRows(functionsList, kOperators, int(std::size(kOperators)));
    if (scriptMode())
        addRows(functionsList, kHostCalls, int(std::size(kHostCalls)));
    addRows(functionsList, kFunctions, int(std::size(kFunctions)));

    // The console, Run button and console label exist only in script mode; initStyle skips them
    // when they are null, and placeControls touches them only in script mode.
    if (scriptMode()) {
        console = new QPlainTextEdit(this);
        console->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        runButton = new QPushButton(QStringLiteral("Run"), this);
        connect(runButton, &QPushButton::clicked, this, &CScriptDlg::slotRunScript);
        consoleLabel = new QLabel(QStringLiteral("Console out"), this);
    }

    if (collection)
        updateFieldsList(collection->doc.fields);
    else
        updateFieldsList({});

    promptLabel = new QLabel(t(QStringLiteral("Type formula (double click on lists to insert fields/functions):")), this);
    fieldsLabel = new QLabel(t(QStringLiteral("Fields")), this);
    functionsLabel = new QLabel(t(QStringLiteral("Functions")), this);
    clearButton = new QPushButton(t(QStringLiteral("Clear")), this);
    connect(clearButton, &QPushButton::clicked, this, &CScriptDlg::OnClear);

    // Styling and layout come last because they use every control created above.
    initStyle();
    placeControls();
}

QString CScriptDlg::t(const QString& text) const
{
    return translator ? translator->t(text) : text;
}

// Without a tile the dialog is never in script mode.
bool CScriptDlg::scriptMode() const
{
    return tile && tile->kind == CStats::KIND_SCRIPT;
}

// Each offered field is listed by its title and inserts f_ followed by its field ID. An empty row
// then separates the Total row (db_total) and, for formula tiles only, an Item ID row.
void CScriptDlg::updateFieldsList(const QVector<CDataFile::sdtype>& fields)
{
    fieldsList->clear();
    for (const CDataFile::sdtype& field : fields) {
        // Scripts are offered fixed categories as well.
        const bool offered = isFormulaVariableType(field.type)
                             || (scriptMode() && field.type == CDataFile::ET_FIXEDCATEGORY);
        if (!offered)
            continue;
        auto* row = new QListWidgetItem(field.title, fieldsList);
        row->setData(Qt::UserRole, QStringLiteral("f_") + field.fieldID);
    }
    // This separator has empty text, so double clicking it inserts nothing.
    fieldsList->addItem(QString());
    auto* total = new QListWidgetItem(t(QStringLiteral("Total")), fieldsList);
    total->setData(Qt::UserRole, QStringLiteral("db_total"));
    if (tile && tile->kind == CStats::KIND_FORMULA) {
        auto* id = new QListWidgetItem(t(QStringLiteral("Item ID")), fieldsList);
        id->setData(Qt::UserRole, QStringLiteral("item_id"));
    }
}

void CScriptDlg::initStyle()
{
    QWidget* host = parentWidget();
    if (settings && settings->style) {
        CAppStyle* style = settings->style;
        style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
        style->setWidgetStyle(okButton, DLG_MANAGER, WT_OK_BUTTON);
        style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_CANCEL_BUTTON);
        style->setWidgetStyle(fieldsList, DLG_MANAGER, WT_LISTBOX);
        style->setWidgetStyle(functionsList, DLG_MANAGER, WT_LISTBOX);
        for (QLabel* label : {promptLabel, fieldsLabel, functionsLabel, consoleLabel})
            if (label)
                style->setWidgetStyle(label, DLG_MANAGER, WT_LABEL);
        if (runButton)
            style->setWidgetStyle(runButton, DLG_MANAGER, WT_BUTTON);
        style->setWidgetStyle(clearButton, DLG_MANAGER, WT_BUTTON);
    }
    // Only a formula tile is titled as a formula; any other tile, or no tile at all, gets the
    // script title.
    title = tile && tile->kind == CStats::KIND_FORMULA ? t(QStringLiteral("Edit Formula"))
                                                        : t(QStringLiteral("Edit Script"));
    const QSize size(kWidth, scriptMode() ? kScriptHeight : kFormulaHeight);
    resize(size);
    // Without a host window only the dialog itself is sized. Setting the host's minimum and
    // maximum to the same size fixes the window size.
    if (!host)
        return;
    host->setWindowTitle(title);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    host->setMinimumSize(size);
    host->setMaximumSize(size);
    host->resize(size);
    centreOverOwner(host);
}

void CScriptDlg::placeControls()
{
    // The coordinates below assume the fixed sizes set in initStyle; Ok and Cancel sit 30 units
    // above the bottom, centred as a pair.
    const int w = width();
    const int h = height();
    promptLabel->setGeometry(10, 5, 480, 20);
    if (scriptMode()) {
        editor->setGeometry(10, 25, w - 20, 200);
        runButton->setGeometry(10, 250, 50, 25);
        clearButton->setGeometry(10, 285, 50, 25);
        consoleLabel->adjustSize();
        consoleLabel->move(240, 230);
        console->setGeometry(70, 250, w - 80, 90);
        fieldsLabel->setGeometry(10, 340, 200, 20);
        fieldsList->setGeometry(10, 360, 230, 150);
        functionsLabel->setGeometry(260, 340, 200, 20);
        functionsList->setGeometry(260, 360, 230, 150);
    } else {
        editor->setGeometry(10, 25, w - 20, 80);
        clearButton->setGeometry(10, 110, 100, 25);
        fieldsLabel->setGeometry(10, 145, 200, 20);
        fieldsList->setGeometry(10, 165, 230, 150);
        functionsLabel->setGeometry(260, 145, 200, 20);
        functionsList->setGeometry(260, 165, 230, 150);
    }
    cancelButton->move(w / 2 - 90, h - 30);
    okButton->move(w / 2 + 10, h - 30);
}

void CScriptDlg::insertText(const QString& text)
{
    if (text.isEmpty())
        return;
    QTextCursor cursor = editor->textCursor();
    // Inserting replaces any selected text, and setting the cursor back moves the visible caret to
    // just after the insertion.
    cursor.insertText(text);
    editor->setTextCursor(cursor);
}

void CScriptDlg::OnItemDoubleClicked(QListWidgetItem* item)
{
    // A field row inserts its stored token, not its displayed title; rows with empty text are
    // ignored.
    if (!item || item->text().isEmpty())
        return;
    insertText(item->data(Qt::UserRole).toString());
}

void CScriptDlg::OnOpsDoubleClicked(QListWidgetItem* item)
{
    // The functions list inserts its displayed text; empty separator rows are stopped by
    // insertText.
    if (item)
        insertText(item->text());
}

void CScriptDlg::OnClear()
{
    editor->clear();
}

void CScriptDlg::slotRunScript()
{
    if (!console)
        return;
    // A host of its own for this run: globals a script leaves behind never reach the next one.
    CInterfaceScriptDB host(collection, nullptr);
    // Each run gets the dialog's time limit, which starts at the host's default.
    host.timeLimitMs = runTimeLimitMs;
    bool isError = false;
    const double value = host.runScript(editor->toPlainText(), isError);
    QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" -> ");
    // On an error the host's lastValue is shown in place of a number.
    if (isError)
        line += host.lastValue.toString();
    else
        line += QStringLiteral("out value: ") + QString::number(value, 'g', 11);
    console->appendPlainText(line);
}

void CScriptDlg::OnOk()
{
    // Only Ok writes the text back; Cancel and closing the window leave the tile's script
    // unchanged, which CScriptWidget detects.
    if (tile)
        tile->script = editor->toPlainText();
    window()->close();
}

void CScriptDlg::OnExit()
{
    window()->close();
}

void CScriptDlg::OnHide()
{
    window()->showMinimized();
}

void CScriptDlg::paintEvent(QPaintEvent*)
{
    // Without a style nothing custom is painted.
    if (!settings || !settings->style)
        return;
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
    settings->style->setTitleStyle(painter, DLG_EDITOR);
}

void CScriptDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CScriptDlg::mousePressEvent(QMouseEvent* event)
{
    // The mouse is grabbed so that moves are still received once the cursor leaves the dialog.
    dragging = true;
    pressPoint = event->pos();
    grabMouse();
}

void CScriptDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging || event->pos() == pressPoint)
        return;
    // The window moves by the cursor's offset from the press point. Because event positions are
    // relative to the dialog, which moves with the window, the pressed point stays under the
    // cursor.
    window()->move(window()->pos() + (event->pos() - pressPoint));
}

void CScriptDlg::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging)
        return;
    dragging = false;
    releaseMouse();
}

// ---- Host ----

CScriptDlgWin::CScriptDlgWin(CDataFile* collection, CAppSettings* settings, CSDLItem* tile, QWidget* parent)
    : CHostDialog(parent)
    , dlg(new CScriptDlg(collection, settings, tile, this))
{
}

// ---- Formula line with its editor button ----

CScriptWidget::CScriptWidget(CDataFile* collection, CAppSettings* settings, QWidget* parent, CSDLItem* tile)
    : QWidget(parent)
    , settings(settings)
    , translator(settings ? settings->translator : nullptr)
    , collection(collection)
    , tile(tile)
{
    editButton = new QPushButton(QStringLiteral("f"), this);
    // The tooltip is translated when a translator is available, otherwise shown as is.
    editButton->setToolTip(translator ? translator->t(QStringLiteral("Edit Formula")) : QStringLiteral("Edit Formula"));
    lineEdit = new QLineEdit(this);
    lineEdit->setReadOnly(true);
    if (settings && settings->style) {
        settings->style->setWidgetStyle(editButton, DLG_MANAGER, WT_BUTTON);
        settings->style->setWidgetStyle(lineEdit, DLG_MANAGER, WT_EDIT);
    }
    connect(editButton, &QPushButton::clicked, this, &CScriptWidget::OnEditFormula);
}

void CScriptWidget::OnEditFormula()
{
    if (!tile)
        return;
    // The editor belongs over the window that holds this widget's form, five levels up.
    QWidget* owner = this;
    for (int level = 0; level < 5 && owner; ++level)
        owner = owner->parentWidget();
    const QString before = tile->script;
    // The QPointer becomes null if the window is deleted while it runs, so the delete that follows
    // is then a no-op.
    QPointer<CScriptDlgWin> window = new CScriptDlgWin(collection, settings, tile, owner);
    CModalSeam::exec(window);
    delete window;
    // An unchanged script leaves the line edit as it is and emits nothing.
    if (tile->script == before)
        return;
    // The line shows the script trimmed of surrounding whitespace.
    formula = tile->script.trimmed();
    lineEdit->setText(formula);
    emit formulaUpdated();
}

void CScriptWidget::resizeEvent(QResizeEvent*)
{
    // The edit fills all but the right 18 units; the 16-unit button sits at the right edge,
    // leaving a 2-unit gap.
    lineEdit->setGeometry(0, 0, width() - 18, height());
    editButton->setGeometry(width() - 16, 0, 16, height());
}
