#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace ZRTest {

// Takes the place of the desktop's default programs while it lives: every URL that the program
// hands to QDesktopServices::openUrl with the scheme http, https, mailto or file is recorded
// instead of opened.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);
};

} // namespace ZRTest
