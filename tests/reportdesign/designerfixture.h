#pragma once

// A report designer on screen over a small collection, for the tests of its page and block
// commands and of its property grid.

#include "appsettings.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "repage.h"
#include "repageitem.h"
#include "reportcreator.h"
#include "reportpe.h"
#include "storage.h"
#include "testfolders.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Element identifiers of the tree are field positions + 1: Title 2, Photos 3, Rating 5, Price 6.
// Labels choose among Title, Rating and Price; barcodes among Title and Price.
struct DesignerFixture {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> collection;
    std::unique_ptr<CReportCreatorWin> host;
    QStringList messages; // "title|text" of every question asked
    int answer = 0;       // 0 Yes, -1 No

    DesignerFixture()
    {
        CStorageSettings storageSettings;
        storageSettings.imagesFolder = folders.path(QStringLiteral("reports/"));
        storage.reset(new CStorage(nullptr, storageSettings));
        collection.reset(new CDataFile(storage.get(), &settings, false));
        const struct {
            int type;
            const char* title;
            const char* id;
        } fields[] = {{CDataFile::ET_AUTHORS, "Authors", "AUTH"}, {CDataFile::ET_STRING, "Title", "TITLE"},
                      {CDataFile::ET_IMAGELIST, "Photos", "PHOTOS"}, {CDataFile::ET_ICON, "Icon", "ICON"},
                      {CDataFile::ET_RATING, "Rating", "RATING"},   {CDataFile::ET_NUMBER, "Price", "PRICE"}};
        for (const auto& f : fields) {
            CDataFile::sdtype definition;
            definition.type = f.type;
            definition.title = QString::fromLatin1(f.title);
            definition.fieldID = QString::fromLatin1(f.id);
            collection->doc.fields << definition;
        }
        host.reset(new CReportCreatorWin(collection.get(), &settings, nullptr, CReportCreator::ReportMode));
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog)) {
                messages << box->windowTitle() + QLatin1Char('|') + box->infoDlg->textLabel->text();
                (answer == 0 ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            }
            return 0;
        };
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        d()->init();
    }
    ~DesignerFixture() { CModalSeam::resetHooks(); }

    CReportCreator* d() const { return host->dlg; }
    CReportPE* canvas() const { return host->dlg->canvas; }
    CREPage* page() const { return canvas()->currentPage; }

    // Drops a tree element onto the current page at a page point; returns the frames added.
    QList<CREPageItem*> drop(int element, QPointF pagePoint)
    {
        const int before = page()->items.size();
        for (QTreeWidgetItem* row : d()->draggableElements)
            if (row->data(0, Qt::UserRole).toInt() == element)
                d()->elementTree->setCurrentItem(row);
        d()->OnAddField(canvas()->calcDocViewTransform().map(pagePoint).toPoint());
        return page()->items.mid(before).toList();
    }
};

} // namespace
