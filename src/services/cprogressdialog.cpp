#include "cprogressdialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

CProgressDialog::CProgressDialog(QWidget* parent, Qt::WindowFlags)
    : QDialog(parent, Qt::WindowFlags())
{
    setUp();
}

CProgressDialog::CProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum,
                                 int maximum, QWidget* parent, Qt::WindowFlags)
    : QDialog(parent, Qt::WindowFlags())
{
    setUp();
    bar->setMaximum(maximum);
    bar->setMinimum(minimum);
    cancelButton->setText(cancelButtonText);
    setWindowTitle(labelText);
    label->setText(labelText);
}

void CProgressDialog::setUp()
{
    // A tool window with a title bar but no close button: only the task or its cancel button ends it.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);
    resize(200, 90);
    cancelFlag = false;
    bar = new QProgressBar(this);
    cancelButton = new QPushButton(this);
    label = new QLabel(this);
    connect(cancelButton, &QPushButton::clicked, this, &CProgressDialog::cancel);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(5, 5, 190, 20);
    bar->setGeometry(5, 30, 190, 25);
    cancelButton->setGeometry(135, 60, 60, 25);
}

void CProgressDialog::setValue(double value)
{
    // The bar ignores values outside its range; the text shows the percentage regardless.
    if (std::isfinite(value) && std::fabs(value) < 2147483647.0)
        bar->setValue(int(value));
    const double percent = value / bar->maximum() * 100.0;
    bar->setFormat(QString::number(percent, 'f', 1) + QLatin1Char('%'));
}

void CProgressDialog::cancel()
{
    cancelFlag = true;
    emit canceled();
}

void CProgressDialog::setRange(int minimum, int maximum)
{
    bar->setMinimum(minimum);
    bar->setMaximum(maximum);
}

void CProgressDialog::setMinimum(int minimum)
{
    bar->setMinimum(minimum);
}

void CProgressDialog::setMaximum(int maximum)
{
    bar->setMaximum(maximum);
}

void CProgressDialog::setLabelText(QString text)
{
    label->setText(text);
    // A window without a title of its own leaves the window system's plain title (WM_NAME) empty;
    // the first text it shows names it. Later texts are steps of the same task.
    if (windowTitle().isEmpty())
        setWindowTitle(text);
}

void CProgressDialog::setCancelButtonText(QString text)
{
    cancelButton->setText(text);
}

void CProgressDialog::hideCancelButton()
{
    cancelButton->hide();
}

void CProgressDialog::showCancelButton()
{
    cancelButton->show();
}

int CProgressDialog::value()
{
    return bar->value();
}

void CProgressDialog::resizeEvent(QResizeEvent* event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    label->move(5, 5);
    label->resize(w - 10, 20);
    bar->move(5, label->y() + label->height() + 5);
    bar->resize(w - 10, 25);
    cancelButton->resize(60, 25);
    cancelButton->move(w - 60 - 5, h - 25 - 5);
    QDialog::resizeEvent(event);
}
