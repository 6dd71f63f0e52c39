#pragma once

// The report designer over a small collection, shared by the designer's tests.

#include "appsettings.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "papersizedlg.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "../report/reportframes.h"
#include "reportpe.h"
#include "storage.h"
#include "testfolders.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>

namespace {

CDataFile::sdtype field(int type, const QString& title, const QString& id)
{
    CDataFile::sdtype f;
    f.type = type;
    f.title = title;
    f.fieldID = id;
    return f;
}

// A collection with a report folder and fields of every kind the tree treats differently, and a
// designer over it.
struct Designer {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CReportCreatorWin> host;
    QStringList messages; // "title|text" of every box shown
    int answer = 0;       // 0 Yes, -1 No to questions

    explicit Designer(int mode)
    {
        CStorageSettings s;
        s.imagesFolder = folders.path(QStringLiteral("reports/"));
        QDir().mkpath(s.imagesFolder);
        storage.reset(new CStorage(nullptr, s));
        collection.reset(new CDataFile(storage.get(), &settings, false));
        collection->doc.fields = {field(CDataFile::ET_AUTHORS, QStringLiteral("Authors"), QStringLiteral("AUTH")),
                                  field(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("TITLE")),
                                  field(CDataFile::ET_IMAGELIST, QStringLiteral("Photos"), QStringLiteral("PHOTOS")),
                                  field(CDataFile::ET_ICON, QStringLiteral("Icon"), QStringLiteral("ICON")),
                                  field(CDataFile::ET_RATING, QStringLiteral("Rating"), QStringLiteral("RATING")),
                                  field(CDataFile::ET_NUMBER, QStringLiteral("Price"), QStringLiteral("PRICE")),
                                  field(CDataFile::ET_NONE12, QStringLiteral("Hidden"), QStringLiteral("H12"))};
        host.reset(new CReportCreatorWin(collection.get(), &settings, nullptr, mode));
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            auto* box = qobject_cast<CInfoDlgWin*>(dialog);
            if (!box)
                return 0;
            messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
            (answer == 0 ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            return 0;
        };
    }
    ~Designer() { CModalSeam::resetHooks(); }

    CReportCreator* d() const { return host->dlg; }
    CReportPE* canvas() const { return host->dlg->canvas; }
    CREPage* page() const { return canvas()->currentPage; }
    QString reportPath() const { return storage->settings.imagesFolder + canvas()->fileName; }

    QTreeWidgetItem* row(int id) const
    {
        for (QTreeWidgetItem* r : d()->draggableElements)
            if (r->data(0, Qt::UserRole).toInt() == id)
                return r;
        return nullptr;
    }
    // Drops the element at a page point, as the canvas reports a drop from the tree.
    QList<CREPageItem*> drop(int id, QPointF pagePoint, bool alt = false)
    {
        const int before = page()->items.size();
        if (QTreeWidgetItem* r = row(id))
            d()->elementTree->setCurrentItem(r);
        d()->captionOption = alt;
        d()->OnAddField(canvas()->calcDocViewTransform().map(pagePoint).toPoint());
        d()->captionOption = false;
        return page()->items.mid(before).toList();
    }
    void setCardProperties(const QString& width, const QString& height, QStringList* shown = nullptr)
    {
        CModalSeam::hooks().exec = [=](QDialog* dialog) {
            auto* win = qobject_cast<CPaperSizeDlgWin*>(dialog);
            if (!win)
                return 0;
            if (shown)
                *shown << win->dlg->widthEdit->text() << win->dlg->heightEdit->text();
            win->dlg->widthEdit->setText(width);
            win->dlg->heightEdit->setText(height);
            win->dlg->OnOk();
            return 0;
        };
        d()->OnProperties();
    }
};

// Gives a frame made by a drop another size, as dragging its handles would.
void resizeFrame(CREPageItem* frame, QSizeF size)
{
    frame->setShape(ReportFrames::rectPath(size.width(), size.height()));
    frame->setBoundSize(size);
    frame->child->setBoundSize(size);
}

} // namespace
