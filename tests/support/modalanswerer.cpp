/*
 * Answers the modal dialogs a test opens by polling for the application's active modal widget
 * every 20 ms. Each factory parents its answerer to qApp. While a modal is visible, a poll records
 * its title, label texts and visible button texts, then clicks a button, calls done, closes the
 * modal or runs a callback. The timer stops after the first answer or at the timeout, so one
 * answerer handles one modal.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWidget>

namespace ZRTest {

static QString plainText(QString text)
{
    // Removes the & marks of keyboard shortcuts, so "&Yes" matches "Yes".
    return text.remove(QLatin1Char('&'));
}

QWidget* findButtonByText(QWidget* root, const QString& text)
{
    if (!root)
        return nullptr;
    const auto buttons = root->findChildren<QAbstractButton*>();
    // Hidden buttons are passed over; the first visible match in findChildren's order is returned.
    for (QAbstractButton* b : buttons) {
        if (b->isVisible() && plainText(b->text()) == plainText(text))
            return b;
    }
    return nullptr;
}

ModalAnswerer::ModalAnswerer(Mode mode, int timeoutMs)
    : m_mode(mode), m_remainingMs(timeoutMs)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer* ModalAnswerer::clickButton(const QString& buttonText, int timeoutMs)
{
    auto* a = new ModalAnswerer(Mode::ClickButton, timeoutMs);
    a->m_buttonText = buttonText;
    a->setParent(qApp);
    return a;
}

ModalAnswerer* ModalAnswerer::done(int code, int timeoutMs)
{
    auto* a = new ModalAnswerer(Mode::DoneCode, timeoutMs);
    a->m_code = code;
    a->setParent(qApp);
    return a;
}

ModalAnswerer* ModalAnswerer::close(int timeoutMs)
{
    auto* a = new ModalAnswerer(Mode::Close, timeoutMs);
    a->setParent(qApp);
    return a;
}

ModalAnswerer* ModalAnswerer::call(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto* a = new ModalAnswerer(Mode::Callback, timeoutMs);
    a->m_action = std::move(action);
    a->setParent(qApp);
    return a;
}

void ModalAnswerer::poll()
{
    // The timeout is counted in poll intervals rather than measured: 1000 ms allows 50 polls,
    // however late the timer fires.
    m_remainingMs -= m_timer.interval();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        if (m_remainingMs <= 0) {
            m_timedOut = true;
            m_timer.stop();
        }
        return;
    }
    m_title = modal->windowTitle();
    m_texts.clear();
    for (QLabel* l : modal->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            m_texts << l->text();
    m_buttons.clear();
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->isVisible())
            m_buttons << plainText(b->text());

    switch (m_mode) {
    case Mode::ClickButton: {
        // The button may not be shown yet, so it is looked for again on later polls until the time
        // runs out.
        auto* button = qobject_cast<QAbstractButton*>(findButtonByText(modal, m_buttonText));
        if (!button) {
            if (m_remainingMs <= 0) {
                m_timedOut = true;
                m_timer.stop();
            }
            return;
        }
        m_timer.stop();
        m_answered = true;
        button->click();
        return;
    }
    case Mode::DoneCode:
        m_timer.stop();
        m_answered = true;
        // A QDialog ends with the given result code; any other modal widget is only closed.
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->done(m_code);
        else
            modal->close();
        return;
    case Mode::Close:
        m_timer.stop();
        m_answered = true;
        modal->close();
        return;
    case Mode::Callback:
        m_timer.stop();
        m_answered = true;
        m_action(modal);
        return;
    }
}

} // namespace ZRTest
