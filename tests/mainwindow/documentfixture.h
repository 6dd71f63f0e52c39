#pragma once

#include "appsettings.h"
#include "collector.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "predefinedtypes.h"
#include "startup.h"
#include "testfolders.h"
#include "urlcatcher.h"
#include "zr.h"

#include <QCheckBox>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <memory>

namespace ZRTest {

// Answers the program's boxes through the modal seam: message and question boxes from a list of
// button texts given in advance (an empty entry closes the box), text prompts with the next
// entry of typed texts, and any other dialog through a callback.
class DocBoxes
{
public:
    struct Seen {
        QString title;
        QString text;
    };

    DocBoxes()
    {
        CModalSeam::hooks().exec = [this](QDialog* dialog) { return run(dialog); };
    }
    ~DocBoxes() { CModalSeam::resetHooks(); }
    DocBoxes(const DocBoxes&) = delete;
    DocBoxes& operator=(const DocBoxes&) = delete;

    QStringList answers;
    QStringList typed;
    QList<Seen> seen;
    std::function<int(QDialog*)> otherDialog;

    QStringList texts() const
    {
        QStringList list;
        for (const Seen& s : seen)
            list << s.text;
        return list;
    }

private:
    int run(QDialog* dialog)
    {
        auto* box = qobject_cast<CInfoDlgWin*>(dialog);
        if (!box) {
            if (otherDialog)
                return otherDialog(dialog);
            dialog->close();
            return 0;
        }
        seen.append({dialog->windowTitle(), box->infoDlg->textLabel->text()});
        if (QLineEdit* field = dialog->findChild<QLineEdit*>())
            field->setText(typed.isEmpty() ? QString() : typed.takeFirst());
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (!answer.isEmpty()) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (!button->isHidden() && button->text().compare(answer, Qt::CaseInsensitive) == 0) {
                    button->click();
                    return 0;
                }
            }
        }
        dialog->close();
        return 0;
    }
};

// The real main window in private folders. The start-up timer is slowed so that the start window
// never opens by itself; each test drives the document commands directly.
class DocumentFixture
{
public:
    // A test that counts some of the main window's commands gives its own subclass's factory.
    explicit DocumentFixture(ZR::CollectorFactory factory = ZR::CollectorFactory())
    {
        ZRStartup::setApplicationNames();
        CCollector::startupTickInterval = 10000000;
        top.reset(new ZR(nullptr, Qt::WindowFlags(), std::move(factory)));
        collector = top->collector;
        collector->appSettings->firstRun = false;
    }

    CDataFile* file() const { return collector->dataFile; }

    // A collection of a predefined type (the first one of the list unless given) with `items`
    // items, named but not yet saved.
    void create(int items, const QString& name = QStringLiteral("Coins"), int typeId = -1)
    {
        CDataFile* df = file();
        if (typeId < 0)
            typeId = CPredefinedTypes::typeList().first().id;
        CPredefinedTypes::constructBaseFile(df, name, QIcon(), typeId, collector->appSettings->resourceImagesFolder);
        df->docFolder = folders.path(QStringLiteral("docs/") + name + QStringLiteral(".zr"));
        df->fileName = name + QStringLiteral(".zr");
        QDir().mkpath(df->docFolder);
        for (int i = 0; i < items; ++i) {
            auto* item = new CDataFile::slinedata;
            df->construcDataLine(item);
            df->doc.items.append(item);
        }
    }

    QString path() const { return file()->docFolder + QLatin1Char('/') + file()->fileName; }

    // A collection whose items are titled "Item 0", "Item 1" ..., saved and opened again.
    void openWithTitledItems(int items)
    {
        QStringList titles;
        for (int i = 0; i < items; ++i)
            titles << QStringLiteral("Item %1").arg(i);
        openWithTitles(titles);
    }

    // A collection of items with these titles, saved and opened again.
    void openWithTitles(const QStringList& titles)
    {
        create(titles.size());
        CDataFile* df = file();
        const int title = df->indexByFieldID(QStringLiteral("title"));
        for (int i = 0; i < titles.size(); ++i)
            *static_cast<QString*>(df->doc.items[i]->values[title]) = titles.at(i);
        saveAndReopen();
    }

    // Saved and opened again from its file, as a user would.
    void saveAndReopen()
    {
        const QString file = path();
        collector->saveDocument(false);
        this->file()->clearDoc();
        this->file()->docFolder = QFileInfo(file).absolutePath();
        this->file()->fileName = QFileInfo(file).fileName();
        collector->OnOpenDoc(true);
    }

    // The saved file read back by a collection object of its own; null when it does not load.
    static std::unique_ptr<CDataFile> readBack(CAppSettings* settings, const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        QDataStream stream(&file);
        auto reader = std::make_unique<CDataFile>(nullptr, settings, false);
        if (reader->load(stream, QFileInfo(path).absolutePath() + QLatin1Char('/'), QFileInfo(path).fileName(),
                         nullptr)
            != CDataFile::LOAD_OK)
            return nullptr;
        return reader;
    }

    // Whether the window title carries the mark of unsaved changes.
    bool titleMarked() const { return top->windowTitle().endsWith(QLatin1Char('*')); }

    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void write(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(data);
    }

    TestFolders folders;
    UrlCatcher urls;
    std::unique_ptr<ZR> top;
    CCollector* collector = nullptr;
};

} // namespace ZRTest
