#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Watches the whole application for the desktop's requests to open a file and passes at most one
// on per guard interval; requests arriving while the guard runs are dropped, not queued.
class CURIEventFilter : public QObject
{
    Q_OBJECT
public:
    CURIEventFilter();

    bool eventFilter(QObject* watched, QEvent* event) override;

    QTimer guard;
    QString lastUri;
    // Milliseconds; tests shorten it.
    int guardInterval = 5000;

signals:
    void uriOpened(const QString& uri);
};
