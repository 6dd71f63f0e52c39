#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QTimer;

// The main window's status line: short messages that stay on the bottom line for a second, then
// rise and fade out, and are dropped about two seconds after they were last changed. A newer
// message pushes the older ones up one line each.
class CStatusWidget : public QWidget
{
    Q_OBJECT
public:
    struct stexts {
        QString text;
        int age = 0; // milliseconds since the message was added or last replaced
    };

    explicit CStatusWidget(QWidget* parent);
    ~CStatusWidget() override;

    void addStatus(QString text);
    // Replaces the newest message while it is under a second old, so a command's end message
    // takes the place of its start message; otherwise adds it.
    void updateLastStatus(QString text);

    // Newest first.
    const QVector<stexts>& messages() const { return list; }
    QTimer* tickTimer() const { return timer; }

    static constexpr int lineHeight = 11;
    static constexpr int tick = 40;

public slots:
    void OnPTmr();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QVector<stexts> list;
    QTimer* timer = nullptr;
};
