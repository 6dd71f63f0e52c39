/*
 * Edits a Formula field through a read-only result line and an "f" button. The button opens the
 * formula window, runs it modally, and on OK keeps the trimmed text and emits formulaUpdated. The
 * window starts from the item's own formula, or else the field's default. In mass edit the click
 * first sets the widget's mark, and a Control+click only resets it. During painting, the line's
 * mark is brought in line with the widget's.
 */
#include "formulawidget.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "formuladlg.h"
#include "formuladlgwin.h"
#include "lineedit.h"
#include "massedit.h"
#include "modalseam.h"
#include "translate.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

CFormulaWidget::CFormulaWidget(bool* modifierFlag, CDataFile* file, CAppSettings* settings, QWidget* parent,
                               int fieldIndex)
    : QWidget(parent),
      settings(settings),
      translator(settings ? settings->translator : nullptr),
      file(file),
      fieldIndex(fieldIndex),
      modifier(modifierFlag ? modifierFlag : &ownFlag)
{
    formulaButton = new QPushButton(QStringLiteral("f"), this);
    const QString tip = QStringLiteral("Edit Formula");
    formulaButton->setToolTip(translator ? translator->t(tip) : tip);
    // Read-only: the line can only reset the mark on a Control+click, never mark it edited.
    resultLine = new CLineEdit(modifier, this, this);
    resultLine->setReadOnly(true);
    connect(formulaButton, &QPushButton::clicked, this, &CFormulaWidget::OnEditFormula);
    if (settings && settings->style) {
        settings->style->setWidgetStyle(formulaButton, DLG_MANAGER, WT_BUTTON);
        settings->style->setWidgetStyle(resultLine, DLG_MANAGER, WT_EDIT);
    }
}

void CFormulaWidget::slotEditedEvent()
{
    if (!CMassEdit::isActive(this))
        return;
    // A held Control flag puts the mark back to untouched; any other click marks the field edited.
    CMassEdit::setMark(this, CMassEdit::held(modifier) ? CMassEdit::untouched : CMassEdit::edited);
}

void CFormulaWidget::OnEditFormula()
{
    slotEditedEvent();
    // A Control+click in mass edit only puts the field back to untouched.
    if (CMassEdit::mark(this) == CMassEdit::untouched)
        return;
    *modifier = false;

    // On an entry page: page, page stack, entry form, entry window, and the window's owner.
    QWidget* parent = this;
    // Climbs at most five levels and stops early at the top, so parent may end as a nearer
    // ancestor or null.
    for (int level = 0; level < 5 && parent; ++level)
        parent = parent->parentWidget();

    std::unique_ptr<CFormulaDlgWin> window(new CFormulaDlgWin(file, settings, fieldIndex, parent));
    CFormulaDlg* dlg = window->formulaDlg;
    // The item's own formula comes first; otherwise the field's first stored value is its default,
    // and with no values the text is cleared.
    if (!formulaText.isEmpty()) {
        dlg->formulaEdit->setPlainText(formulaText);
    } else if (file && fieldIndex >= 0 && fieldIndex < file->doc.fields.size()
               && file->doc.fields[fieldIndex].type == CDataFile::ET_FORMULA) {
        const QVector<QString>& values = file->doc.fields[fieldIndex].values;
        if (values.isEmpty())
            dlg->OnClear();
        else
            dlg->formulaEdit->setPlainText(values.first());
    }
    // Blocks until the window closes; accepted and the text are read afterwards, while the
    // unique_ptr still keeps the window alive.
    CModalSeam::exec(window.get());
    if (dlg->accepted == 1) {
        formulaText = dlg->formulaEdit->toPlainText().trimmed();
        emit formulaUpdated();
    }
}

void CFormulaWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    // The line shows the editor's mark; it follows it here rather than at every place that sets it.
    const QString own = CMassEdit::mark(this);
    if (CMassEdit::mark(resultLine) != own) {
        resultLine->setProperty(CMassEdit::propertyName, own.isNull() ? QVariant() : QVariant(own));
        CMassEdit::restyle(resultLine);
    }
}

void CFormulaWidget::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    resultLine->setGeometry(0, 0, w - 18, h);
    formulaButton->setGeometry(w - 16, 0, 16, h);
    QWidget::resizeEvent(event);
}
