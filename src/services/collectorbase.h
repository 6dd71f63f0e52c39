#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the lower windows that hand work back to the main window (the create-new chooser, the
// on-line template browser) may reach of it. They find it by casting their parent widget, so they
// never include the main window's header; tests give them a fake.
class CCollectorBase
{
public:
    // One picture of a collection template: its bare file name in the images folder and its bytes.
    struct imgFields
    {
        QString fileName;
        QByteArray data;
    };

    virtual ~CCollectorBase() = default;

    // The template a new collection is made from: a whole collection file and its pictures.
    QByteArray templateBytes;
    QList<imgFields> templateImages;

    virtual void OnNewDoc(bool fromTemplate) = 0;
    virtual void OnLoadTemplate() = 0;
    virtual void OnOpenDoc(bool given) = 0;
    // Asks whether to save the open collection's changes; false when the user cancelled.
    virtual bool askSaveChanges() = 0;
};
