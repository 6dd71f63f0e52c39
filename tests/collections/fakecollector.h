#pragma once

#include "collectorbase.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// Stands in for the main window above the create-new windows: records what they call and what the
// template members held at that moment.
class FakeCollector : public QWidget, public CCollectorBase
{
public:
    struct Call {
        QString name;
        bool argument = false;
        QByteArray bytes;
        QList<imgFields> images;
        bool windowVisible = false; // whether the watched window was still shown
    };

    QList<Call> calls;
    bool saveAnswer = true;
    QPointer<QWidget> watched;

    void OnNewDoc(bool fromTemplate) override { record(QStringLiteral("OnNewDoc"), fromTemplate); }
    void OnLoadTemplate() override { record(QStringLiteral("OnLoadTemplate"), false); }
    void OnOpenDoc(bool given) override { record(QStringLiteral("OnOpenDoc"), given); }
    bool askSaveChanges() override
    {
        record(QStringLiteral("askSaveChanges"), false);
        return saveAnswer;
    }

    QStringList names() const
    {
        QStringList list;
        for (const Call& call : calls)
            list << call.name + (call.name == QLatin1String("OnNewDoc") ? (call.argument ? "(true)" : "(false)") : "");
        return list;
    }

private:
    void record(const QString& name, bool argument)
    {
        calls.append({name, argument, templateBytes, templateImages, watched && watched->isVisible()});
    }
};
