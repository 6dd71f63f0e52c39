#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of long tasks: a text line, a bar with a one-decimal percentage and a
// cancel button. The task drives it and decides what a cancel means.
class CProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    CProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum, int maximum,
                    QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setRange(int minimum, int maximum);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setLabelText(QString text);
    void setCancelButtonText(QString text);
    void hideCancelButton();
    void showCancelButton();
    int value();

    bool cancelFlag;
    QProgressBar* bar;
    QPushButton* cancelButton;
    QLabel* label;

signals:
    void canceled();

public slots:
    void cancel();
    void setValue(double value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();
};
