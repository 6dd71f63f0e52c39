#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The translation table of the user interface, filled from one language file.
class CTranslate
{
public:
    struct stext {
        QString source;
        QString translation;
    };

    void setLang(QString path);
    QString t(QString text);
    QString tb(QString text);

    const QList<stext>& pairs() const { return table; }

private:
    QList<stext> table;
    // Indexes over the table that keep the first pair in file order, so a look-up gives the
    // same answer as walking the table from its start.
    QHash<QString, QString> bySource;
    QHash<QString, QString> byTranslation;
};
