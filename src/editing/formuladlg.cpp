#include "formuladlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "formulavariables.h"
#include "infodlg.h"
#include "translate.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {
const int dialogWidth = 500;
const int dialogHeight = 380;
}

const QStringList CFormulaDlg::functionRows = {
    QStringLiteral("+"),           QStringLiteral("-"),           QStringLiteral("*"),
    QStringLiteral("/"),           QStringLiteral("%"),           QString(),
    QStringLiteral("("),           QStringLiteral(")"),           QString(),
    QStringLiteral("Math.abs()"),  QStringLiteral("Math.ceil()"), QStringLiteral("Math.floor()"),
    QStringLiteral("Math.round()"), QStringLiteral("Math.sqrt()"), QStringLiteral("Math.max(,)"),
    QStringLiteral("Math.min(,)"), QStringLiteral("Math.pow(,)"), QStringLiteral("Math.log()"),
    QStringLiteral("Math.exp()"),  QStringLiteral("Math.cos()"),  QStringLiteral("Math.sin()"),
    QStringLiteral("Math.tan()"),  QString(),                     QStringLiteral("Math.E"),
    QStringLiteral("Math.PI"),     QStringLiteral("Math.SQRT2")};

CFormulaDlg::CFormulaDlg(CDataFile* file, CAppSettings* settings, int fieldIndex, QWidget* parent)
    : QWidget(parent),
      settings(settings),
      translator(settings ? settings->translator : nullptr),
      file(file),
      fieldIndex(fieldIndex)
{
    // Created in keyboard focus order.
    okButton = new QPushButton(tr_(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(tr_(QStringLiteral("Cancel")), this);
    formulaEdit = new QPlainTextEdit(this);
    formulaEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    fieldsList = new QListWidget(this);
    functionsList = new QListWidget(this);
    for (QListWidget* list : {fieldsList, functionsList}) {
        list->setMovement(QListView::Static);
        list->setFlow(QListView::TopToBottom);
        list->setViewMode(QListView::ListMode);
    }
    promptLabel = new QLabel(tr_(QStringLiteral("Type formula (double click on lists to insert fields/functions):")), this);
    fieldsLabel = new QLabel(tr_(QStringLiteral("Fields")), this);
    functionsLabel = new QLabel(tr_(QStringLiteral("Functions")), this);
    setDefaultButton = new QPushButton(tr_(QStringLiteral("Set Default")), this);
    setDefaultButton->setToolTip(tr_(QStringLiteral("Set current formula as Default for this DB field")));
    clearButton = new QPushButton(tr_(QStringLiteral("Clear")), this);
    defaultButton = new QPushButton(tr_(QStringLiteral("Default")), this);
    defaultButton->setToolTip(tr_(QStringLiteral("Use default DB formula")));

    connect(okButton, &QPushButton::clicked, this, &CFormulaDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CFormulaDlg::OnExit);
    connect(setDefaultButton, &QPushButton::clicked, this, &CFormulaDlg::OnApplyToDB);
    connect(clearButton, &QPushButton::clicked, this, &CFormulaDlg::OnClear);
    connect(defaultButton, &QPushButton::clicked, this, &CFormulaDlg::OnDefaultBut);
    connect(fieldsList, &QListWidget::itemDoubleClicked, this, &CFormulaDlg::OnItemDoubleClicked);
    connect(functionsList, &QListWidget::itemDoubleClicked, this, &CFormulaDlg::OnOpsDoubleClicked);

    // Function names are script syntax and are never translated.
    functionsList->addItems(functionRows);
    if (file) {
        updateFieldsList(file->doc.fields);
    } else {
        QVector<CDataFile::sdtype> none;
        updateFieldsList(none);
    }
    initStyle();

    const int w = dialogWidth;
    const int h = dialogHeight;
    promptLabel->setGeometry(10, 10, 480, 20);
    formulaEdit->setGeometry(10, 30, w - 20, 80);
    clearButton->setGeometry(10, 115, 100, 25);
    defaultButton->setGeometry(120, 115, 100, 25);
    setDefaultButton->setGeometry(w - 160, 115, 150, 25);
    fieldsLabel->setGeometry(10, 150, 200, 20);
    fieldsList->setGeometry(10, 170, 230, 170);
    functionsLabel->setGeometry(260, 150, 200, 20);
    functionsList->setGeometry(260, 170, 230, 170);
    cancelButton->setGeometry(w / 2 - 90, h - 30, 80, 20);
    okButton->setGeometry(w / 2 + 10, h - 30, 80, 20);
}

QString CFormulaDlg::tr_(const QString& text) const
{
    return translator ? translator->t(text) : text;
}

void CFormulaDlg::initStyle()
{
    if (settings && settings->style) {
        CAppStyle* style = settings->style;
        style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
        style->setWidgetStyle(okButton, DLG_MANAGER, WT_OK_BUTTON);
        style->setWidgetStyle(cancelButton, DLG_MANAGER, WT_CANCEL_BUTTON);
        style->setWidgetStyle(fieldsList, DLG_MANAGER, WT_LISTBOX);
        style->setWidgetStyle(functionsList, DLG_MANAGER, WT_LISTBOX);
        for (QLabel* label : {promptLabel, fieldsLabel, functionsLabel})
            style->setWidgetStyle(label, DLG_MANAGER, WT_LABEL);
        for (QPushButton* button : {setDefaultButton, clearButton, defaultButton})
            style->setWidgetStyle(button, DLG_MANAGER, WT_BUTTON);
    }
    resize(dialogWidth, dialogHeight);
    QWidget* window = parentWidget();
    if (!window)
        return;
    window->setWindowTitle(tr_(QStringLiteral("Edit Formula")));
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->resize(dialogWidth, dialogHeight);
    window->setFixedSize(dialogWidth, dialogHeight);
    centre(window);
}

void CFormulaDlg::centre(QWidget* window)
{
    // Over the window that owns the entry form (the parent's parent); a parent without a parent of
    // its own is centred over itself; without a parent, over the whole desktop.
    QRect over;
    if (QWidget* parent = window->parentWidget()) {
        QWidget* owner = parent->parentWidget() ? parent->parentWidget() : parent;
        const QPoint origin = owner->isWindow() ? owner->pos() : owner->mapToGlobal(QPoint(0, 0));
        over = QRect(origin, owner->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        over = QRect(QPoint(0, 0), screen->virtualGeometry().size());
    }
    const int x = over.x() + (over.width() - dialogWidth) / 2;
    const int y = over.y() + (over.height() - dialogHeight) / 2;
    window->move(qMax(0, x), qMax(0, y));
}

void CFormulaDlg::updateFieldsList(QVector<CDataFile::sdtype>& fields)
{
    fieldsList->clear();
    // Exactly the fields the formula engine defines as "f_" variables.
    for (const CDataFile::sdtype& field : fields) {
        if (!isFormulaVariableType(field.type))
            continue;
        auto* row = new QListWidgetItem(tr_(field.title), fieldsList);
        row->setData(Qt::UserRole, QStringLiteral("f_") + field.fieldID);
    }
    new QListWidgetItem(QString(), fieldsList);
    auto* itemId = new QListWidgetItem(tr_(QStringLiteral("Item ID")), fieldsList);
    itemId->setData(Qt::UserRole, QStringLiteral("item_id"));
}

CDataFile::sdtype* CFormulaDlg::formulaField() const
{
    if (!file || fieldIndex < 0 || fieldIndex >= file->doc.fields.size())
        return nullptr;
    CDataFile::sdtype* field = &file->doc.fields[fieldIndex];
    return field->type == CDataFile::ET_FORMULA ? field : nullptr;
}

void CFormulaDlg::insertAtCursor(const QString& text)
{
    formulaEdit->insertPlainText(text);
    formulaEdit->setFocus();
}

void CFormulaDlg::OnItemDoubleClicked(QListWidgetItem* item)
{
    if (!item || item->text().isEmpty())
        return;
    insertAtCursor(item->data(Qt::UserRole).toString());
}

void CFormulaDlg::OnOpsDoubleClicked(QListWidgetItem* item)
{
    if (!item || item->text().isEmpty())
        return;
    insertAtCursor(item->text());
}

void CFormulaDlg::OnOk()
{
    // A text equal to the default is stored as none, so the item keeps following the default.
    if (CDataFile::sdtype* field = formulaField()) {
        if (!field->values.isEmpty() && formulaEdit->toPlainText().trimmed() == field->values.first())
            formulaEdit->clear();
    }
    accepted = 1;
    window()->close();
}

void CFormulaDlg::OnExit()
{
    window()->close();
}

void CFormulaDlg::OnClear()
{
    formulaEdit->clear();
}

void CFormulaDlg::OnDefaultBut()
{
    CDataFile::sdtype* field = formulaField();
    if (!field)
        return;
    if (field->values.isEmpty())
        formulaEdit->clear();
    else
        formulaEdit->setPlainText(field->values.first());
}

void CFormulaDlg::OnApplyToDB()
{
    if (CInfoDlgWin::showAskMessageBox(tr_(QStringLiteral("Warning")), tr_(QStringLiteral("Set this formula as Default?")),
                                       settings, window(), nullptr)
        != 0)
        return;
    CDataFile::sdtype* field = formulaField();
    if (!field)
        return;
    field->values = {formulaEdit->toPlainText().trimmed()};
    // Every item that follows the default has to be computed again on the next store.
    file->doc.formulasChanged = true;
    file->local.fullRefreshPending = true;
    // The new default is part of the collection; without this, cancelling the entry form would
    // leave nothing that asks for it to be saved.
    file->local.modified.set();
}

void CFormulaDlg::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (!settings || !settings->style)
        return;
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DLG_EDITOR, false);
}

void CFormulaDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}
