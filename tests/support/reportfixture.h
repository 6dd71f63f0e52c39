#pragma once

// A small open collection and an item grid built the way the main window builds it: a table
// view over a model whose every cell carries the item number under Qt::UserRole and whose
// header items carry the field index under Qt::UserRole.

#include "appsettings.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "storage.h"
#include "testfolders.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace ReportFixture {

struct Collection {
    ZRTest::TestFolders folders;
    std::unique_ptr<CAppSettings> settings{new CAppSettings};
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;

    Collection()
    {
        CStorageSettings s;
        s.imagesFolder = folders.path(QStringLiteral("images/"));
        s.cacheFolder = folders.path(QStringLiteral("cache/"));
        s.tmpFolder = folders.path(QStringLiteral("tmp/"));
        QDir().mkpath(s.imagesFolder);
        QDir().mkpath(s.cacheFolder);
        QDir().mkpath(s.tmpFolder);
        storage.reset(new CStorage(nullptr, s));
        data.reset(new CDataFile(storage.get(), settings.get(), false));
        data->doc.title = QStringLiteral("Coins");
        data->noImage = QImage(100, 50, QImage::Format_RGB32);
        data->noImage.fill(Qt::gray);
    }
    int addField(int type, const QString& title, const QString& id, QVector<QString> values = {})
    {
        CDataFile::sdtype field;
        field.type = type;
        field.title = title;
        field.fieldID = id;
        field.values = values;
        data->doc.fields.append(field);
        return data->doc.fields.size() - 1;
    }

    CDataFile::slinedata* addItem()
    {
        auto* item = new CDataFile::slinedata;
        data->construcDataLine(item);
        data->doc.items.append(item);
        return item;
    }

    template <typename T>
    T& value(CDataFile::slinedata* item, int field)
    {
        return *static_cast<T*>(item->values[field]);
    }

    // Gives the item at `position` cached thumbnails of the given size.
    void addThumbs(int position, int count, QSize size)
    {
        for (int j = 0; j < count; ++j) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(j ? Qt::blue : Qt::red);
            const QString path = storage->settings.cacheFolder + QStringLiteral("t%1_%2.jpg").arg(position).arg(j);
            QVERIFY(image.save(path, "JPG"));
            storage->thumbNames.insert(position, path);
        }
    }
};

// A grid whose columns show the given fields, one row per item in collection order.
struct Grid {
    QStandardItemModel model;
    QTableView view;

    Grid(CDataFile* data, const QList<int>& fields)
    {
        model.setColumnCount(fields.size());
        model.setRowCount(data->doc.items.size());
        for (int c = 0; c < fields.size(); ++c) {
            auto* header = new QStandardItem(data->doc.fields[fields[c]].title);
            header->setData(fields[c], Qt::UserRole);
            model.setHorizontalHeaderItem(c, header);
        }
        for (int r = 0; r < data->doc.items.size(); ++r) {
            for (int c = 0; c < fields.size(); ++c) {
                const int f = fields[c];
                const bool icon = data->doc.fields[f].type == CDataFile::ET_ICON;
                auto* cell = new QStandardItem(icon ? QString() : data->fieldToText(data->doc.items[r], f, true));
                cell->setData(data->doc.items[r]->number, Qt::UserRole);
                model.setItem(r, c, cell);
            }
        }
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    void selectRows(const QList<int>& rows)
    {
        for (int r : rows)
            view.selectionModel()->select(model.index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Answers the program's boxes through the modal seam, in order, by button text; an empty answer
// closes the box. Every box seen is recorded by its title, and every message box by its text.
struct Answers {
    QStringList pending;
    QStringList seen;
    QStringList texts;
    std::function<void()> onBox; // runs when a box appears, before it is answered
    explicit Answers(QStringList list) : pending(std::move(list))
    {
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            seen << dialog->windowTitle();
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
                texts << box->infoDlg->textLabel->text();
            if (onBox)
                onBox();
            const QString answer = pending.isEmpty() ? QString() : pending.takeFirst();
            if (!answer.isEmpty()) {
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (!button->isHidden() && button->text() == answer) {
                        button->click();
                        return 0;
                    }
                }
            }
            dialog->close();
            return 0;
        };
    }
    void saveAs(const QString& path)
    {
        CModalSeam::hooks().saveFile = [path](QWidget*, const QString&, const QString&, const QString&) {
            return path;
        };
    }
    void chooseFolder(const QString& path)
    {
        CModalSeam::hooks().folder = [path](QWidget*, const QString&, const QString&, QFileDialog::Options) {
            return path;
        };
    }
    ~Answers() { CModalSeam::resetHooks(); }
};

} // namespace ReportFixture
