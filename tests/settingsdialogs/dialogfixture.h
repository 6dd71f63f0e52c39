#pragma once

// A small collection held in memory and a scripted answerer for the boxes and prompts that the
// settings dialogs open, shared by the tests of this folder.

#include "appsettings.h"
#include "datafile.h"
#include "infodlg.h"
#include "languagefile.h"
#include "modalseam.h"
#include "translate.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTextStream>

#include <memory>

namespace DialogFixture {

// Owns a CDataFile that looks open (file name, folder and template item set) without any file.
struct Collection {
    std::unique_ptr<CDataFile> file;

    explicit Collection(CAppSettings* settings)
        : file(new CDataFile(nullptr, settings, false))
    {
        file->fileName = QStringLiteral("fixture.zr");
        file->docFolder = QStringLiteral("/nonexistent/fixture");
        if (!file->doc.templateItem)
            file->doc.templateItem = new CDataFile::slinedata;
    }

    CDataFile* operator->() const { return file.get(); }
    CDataFile* get() const { return file.get(); }

    int addField(int type, const QString& title, const QVector<QString>& values = {})
    {
        CDataFile::sdtype field;
        field.type = type;
        field.title = title;
        field.fieldID = title;
        field.values = values;
        file->doc.fields.append(field);
        const int index = file->doc.fields.size() - 1;
        // Values of earlier items and of the template grow with the field list.
        auto grow = [&](CDataFile::slinedata* item) {
            item->values.append(CDataFile::newField(CDataFile::EntryTypes(type)));
        };
        grow(file->doc.templateItem);
        for (CDataFile::slinedata* item : qAsConst(file->doc.items))
            grow(item);
        return index;
    }

    CDataFile::slinedata* addItem()
    {
        auto* item = new CDataFile::slinedata;
        for (const CDataFile::sdtype& field : qAsConst(file->doc.fields))
            item->values.append(CDataFile::newField(CDataFile::EntryTypes(field.type)));
        file->doc.items.append(item);
        return item;
    }

    static QList<int>& tags(CDataFile::slinedata* item, int field)
    {
        return static_cast<CDataFile::SDTCategorySet*>(item->values[field])->values;
    }
    static QString& text(CDataFile::slinedata* item, int field)
    {
        return *static_cast<QString*>(item->values[field]);
    }
};

// One box or prompt as the code under test showed it.
struct Seen {
    QString title;
    QString text;
    QString field; // the prompt's line edit as shown, empty for boxes
};

// Answers the boxes and prompts of CInfoDlgWin in order; when the answers run out, it declines.
class ScriptedAnswers
{
public:
    struct Answer {
        bool accept = true;
        bool typeText = false;
        QString text;
    };

    QList<Answer> answers;
    QList<Seen> seen;

    ScriptedAnswers()
    {
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            auto* win = qobject_cast<CInfoDlgWin*>(dialog);
            if (!win)
                return -1;
            Seen s;
            s.title = win->windowTitle();
            s.text = win->infoDlg->textLabel->text();
            auto* edit = win->infoDlg->findChild<QLineEdit*>();
            if (edit)
                s.field = edit->text();
            seen.append(s);
            const Answer a = answers.isEmpty() ? Answer{false, false, QString()} : answers.takeFirst();
            if (a.typeText && edit)
                edit->setText(a.text);
            if (a.accept)
                win->infoDlg->okButton->click();
            else
                win->infoDlg->cancelButton->click();
            return a.accept ? 0 : -1;
        };
    }
    ~ScriptedAnswers() { CModalSeam::resetHooks(); }

    ScriptedAnswers& yes()
    {
        answers.append({true, false, QString()});
        return *this;
    }
    ScriptedAnswers& no()
    {
        answers.append({false, false, QString()});
        return *this;
    }
    ScriptedAnswers& type(const QString& text)
    {
        answers.append({true, true, text});
        return *this;
    }
};

// Writes a language file of the given pairs and loads it.
inline bool loadTranslations(CAppSettings* settings, const QString& path,
                             const QList<QPair<QString, QString>>& pairs)
{
    QStringList lines;
    for (const auto& p : pairs)
        lines << p.first + QStringLiteral("##") + p.second;
    if (!ZRTest::writeLanguageFile(path, lines))
        return false;
    settings->translator->setLang(path);
    return true;
}

} // namespace DialogFixture
