#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QTimer;

// The main window's status line: short messages that stay on the bottom line for a second, then
// rise and fade out, and are dropped about two seconds after they were last changed. A newer
// message pushes the older ones up one line each. The result of a command the person waits on
// (a download run, a check with a server) may stay longer, but only until a newer message comes.
// A message too long for the part of the line that shows is also the line's tool tip, from when it
// comes until the next message, so that a reason cut at the window's edge can still be read whole.
class CStatusWidget : public QWidget
{
    Q_OBJECT
public:
    struct stexts {
        QString text;
        int age = 0; // milliseconds since the message was added or last replaced
        int steady = 1000; // milliseconds at full strength on its line before it rises
    };

    explicit CStatusWidget(QWidget* parent);
    ~CStatusWidget() override;

    void addStatus(QString text);
    // Replaces the newest message while it is under a second old, so a command's end message
    // takes the place of its start message; otherwise adds it.
    void updateLastStatus(QString text);
    // Adds a message that keeps its line at full strength for lastingMs, or until a newer message
    // is added, and then fades like any other.
    void addLastingStatus(QString text);

    // The pen's alpha for a message: 255 while steady, lower as it rises, 0 once it has risen out.
    static int alphaOf(const stexts& message);

    // Newest first.
    const QVector<stexts>& messages() const { return list; }
    QTimer* tickTimer() const { return timer; }

    static constexpr int lineHeight = 11;
    static constexpr int tick = 40;
    static constexpr int lastingMs = 6000;

public slots:
    void OnPTmr();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A newer message ends every hold: a held line must not keep newer texts below it waiting.
    void endHolds();
    void takeNewest(const QString& text);
    void updateToolTip();
    QFont lineFont() const;
    // Whether the text fits the line as far as it shows inside the window.
    bool fitsTheLine(const QString& text) const;

    QVector<stexts> list;
    QTimer* timer = nullptr;
    // The text of the newest message, also once it has faded: what the tool tip may show.
    QString newest;
};
