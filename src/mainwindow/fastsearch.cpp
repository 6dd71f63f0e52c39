#include "fastsearch.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

CFastSearch::CFastSearch(CDataFile* collection_, QWidget* parent)
    : QWidget(parent)
    , collection(collection_)
    , settings(collection_->settings)
    , translator(collection_->settings->translator)
{
    settingsButton = new QToolButton(nullptr);
    lineEdit = new QLineEdit(this);
    clearButton = new QPushButton(QStringLiteral("X"), lineEdit);
    clearButton->hide();
    connect(lineEdit, &QLineEdit::textEdited, this, &CFastSearch::OnTextEdited);
    connect(clearButton, &QPushButton::clicked, this, &CFastSearch::OnClear);
    // A cleared text reaches every listener of the line edit as an edit.
    connect(this, &CFastSearch::update, lineEdit, &QLineEdit::textEdited);
    settings->style->setWidgetStyle(lineEdit, DLG_MAIN, WT_EDIT);
    lineEdit->setStyleSheet(lineEdit->styleSheet() + QStringLiteral(" QWidget { padding: 0px 22px 0px 0px; }"));
    clearButton->setStyleSheet(settings->style->sheetLinkButton);
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->move(115, 5);
    // This widget stays hidden, so its own resize never reaches the button.
    clearButton->resize(20, 20);
}

void CFastSearch::OnClear()
{
    lineEdit->clear();
    emit update(QString());
}

void CFastSearch::OnTextEdited(QString text)
{
    // Added once: the sheet would otherwise grow with every key stroke.
    const QString padding = QStringLiteral(" QWidget { padding: 0px 16px 0px 0px; }");
    if (!lineEdit->styleSheet().endsWith(padding))
        lineEdit->setStyleSheet(lineEdit->styleSheet() + padding);
    clearButton->setVisible(!text.isEmpty());
}

void CFastSearch::resizeEvent(QResizeEvent*)
{
    lineEdit->resize(width(), 24);
    clearButton->resize(20, 20);
}
