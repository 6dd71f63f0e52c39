#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

namespace ZRTest {

// Answers the next modal dialog that appears: polls QApplication::activeModalWidget() from a
// timer and either clicks the button whose text matches, or ends the dialog with a code, or
// hands the dialog to a callback. Create it before the call that opens the dialog.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    enum class Mode { ClickButton, DoneCode, Close, Callback };

    static ModalAnswerer* clickButton(const QString& buttonText, int timeoutMs = 10000);
    static ModalAnswerer* done(int code, int timeoutMs = 10000);
    static ModalAnswerer* close(int timeoutMs = 10000);
    static ModalAnswerer* call(std::function<void(QWidget*)> action, int timeoutMs = 10000);

    bool answered() const { return m_answered; }
    bool timedOut() const { return m_timedOut; }
    // The text of the dialog's window title and of its labels, seen when it was answered.
    QString seenTitle() const { return m_title; }
    QStringList seenTexts() const { return m_texts; }
    QStringList seenButtons() const { return m_buttons; }

private:
    ModalAnswerer(Mode mode, int timeoutMs);
    void poll();

    Mode m_mode;
    QString m_buttonText;
    int m_code = 0;
    std::function<void(QWidget*)> m_action;
    QTimer m_timer;
    int m_remainingMs;
    bool m_answered = false;
    bool m_timedOut = false;
    QString m_title;
    QStringList m_texts;
    QStringList m_buttons;
};

// Finds a visible button in a widget by its text, ignoring '&' accelerators.
QWidget* findButtonByText(QWidget* root, const QString& text);

} // namespace ZRTest
