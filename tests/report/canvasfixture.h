#pragma once

// A page editor over an empty collection with the real theme pictures, and frames placed on its
// current page the way a loaded report holds them.

#include "appsettings.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "repage.h"
#include "reportframes.h"
#include "repageitem.h"
#include "reportpe.h"
#include "testfolders.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace CanvasFixture {

struct Editor {
    ZRTest::TestFolders folders;
    CAppSettings settings;
    CDataFile collection{nullptr, &settings, false};
    std::unique_ptr<CReportPE> canvas;

    // shown: a visible canvas whose viewport is exactly size (no frame, no scroll bars).
    explicit Editor(bool shown = true, QSize size = QSize(900, 700))
    {
        canvas.reset(new CReportPE(&collection, &settings));
        if (!shown)
            return;
        canvas->setFrameShape(QFrame::NoFrame);
        canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->resize(size);
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    }
    ~Editor() { CModalSeam::resetHooks(); }

    CREPage* page() const { return canvas->currentPage; }
    QWidget* viewport() const { return canvas->viewport(); }
    QPoint toView(QPointF p) const { return canvas->calcDocViewTransform().map(p).toPoint(); }
};

// A frame (not its content) as a report file holds it; the editor's item commands make frames
// with the fixed-frame flag set, hand-made ones have it clear.
inline CREPageItem* addFrame(CREPage* page, int kind, QRectF box, bool fixedFrame = true)
{
    CREPageItem* frame = ReportFrames::addFrame(page, kind, box)->parent;
    frame->fixedFrame = fixedFrame;
    return frame;
}

// Answers the delete question: records what it was asked and clicks Yes or No.
struct Questions {
    QStringList asked;
    explicit Questions(bool yes)
    {
        CModalSeam::hooks().exec = [this, yes](QDialog* dialog) {
            auto* box = qobject_cast<CInfoDlgWin*>(dialog);
            if (!box)
                return 0;
            asked << box->windowTitle() + QStringLiteral("|") + box->infoDlg->textLabel->text();
            (yes ? box->infoDlg->okButton : box->infoDlg->cancelButton)->click();
            return 0;
        };
    }
};

// A question that must not come: the test fails if it is asked.
inline void forbidQuestions()
{
    CModalSeam::hooks().exec = [](QDialog* dialog) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected question: ") + dialog->windowTitle()), __FILE__, __LINE__);
        return -1;
    };
}

} // namespace CanvasFixture
