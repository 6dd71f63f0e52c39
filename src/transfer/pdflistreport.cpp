#include "pdflistreport.h"

#include "appsettings.h"
#include "cprogressdialog.h"
#include "datafile.h"
#include "infodlg.h"
#include "modalseam.h"
#include "printmargins.h"
#include "translate.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace PdfListReport {

namespace {

const QChar blackStar(0x2605);
const QString whiteStarEntity = QStringLiteral("&#9734;");

void appendThumbnails(CDataFile* collection, int position, QTextDocument* document, QString* html)
{
    if (!collection->storage)
        return;
    const QList<QImage*> thumbs = collection->storage->getThumbImage(position);
    for (int j = 0; j < thumbs.size(); ++j) {
        if (!thumbs[j] || thumbs[j]->isNull())
            continue;
        const QImage scaled = thumbs[j]->scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString name = QStringLiteral("mydata://i") + QString::number(position) + QString::number(j)
            + QStringLiteral(".jpg");
        document->addResource(QTextDocument::ImageResource, QUrl(name), scaled);
        *html += QStringLiteral("<img border=\"1\" width=\"") + QString::number(scaled.width() / 2)
            + QStringLiteral("\" height=\"") + QString::number(scaled.height() / 2) + QStringLiteral("\" src=\"")
            + name + QStringLiteral("\" />");
    }
}

} // namespace

bool buildHtml(CDataFile* collection, const QTableView* grid, const QList<int>& rows, QTextDocument* document,
               QString* html, const bool* stop, CProgressDialog* progress)
{
    const QAbstractItemModel* model = grid->model();
    const CReportColumns shown = ReportRun::columns(grid, collection);
    const ReportRun::ItemPositions positions(collection);
    bool thumbIsIcon = false;
    if (shown.thumbColumn >= 0) {
        const int field = model->headerData(shown.thumbColumn, Qt::Horizontal, Qt::UserRole).toInt();
        thumbIsIcon = collection->doc.fields[field].type == CDataFile::ET_ICON;
    }

    *html = QStringLiteral("<head><style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\n"
                           "padding: 4px 4px 4px 4px; } </style> </head> <body> <table rules=\"all\" border=\"1\"> "
                           "<thead>");
    *html += QStringLiteral("<tr>");
    for (int column : shown.columns) {
        *html += QStringLiteral("<th>");
        const QVariant title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        if (title.isValid())
            *html += title.toString().toHtmlEscaped();
        *html += QStringLiteral("</th>");
    }
    *html += QStringLiteral("</tr></thead><tbody>");

    const double step = rows.isEmpty() ? 0 : 100.0 / rows.size();
    double done = 0;
    for (int row : rows) {
        *html += QStringLiteral("<tr>");
        for (int column : shown.columns) {
            *html += QStringLiteral("<td>");
            if (!ReportRun::hasCell(grid, row, column)) {
                *html += QStringLiteral("&nbsp;");
            } else if (column == shown.thumbColumn) {
                const int position = positions.value(ReportRun::itemNumberOfRow(grid, row), -1);
                if (thumbIsIcon && position >= 0)
                    appendThumbnails(collection, position, document, html);
            } else {
                // Escaped first: a value is text, and markup in it (an <img src> of a local file)
                // must not become part of the document.
                QString text = model->index(row, column).data(Qt::DisplayRole).toString().toHtmlEscaped();
                if (text.isEmpty())
                    text = QStringLiteral("&nbsp;");
                text.replace(blackStar, whiteStarEntity);
                *html += text;
            }
            *html += QStringLiteral("</td>");
        }
        *html += QStringLiteral("</tr>");
        if (stop && *stop)
            return false;
        if (progress) {
            done += step;
            progress->setValue(done);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    *html += QStringLiteral("</tbody></table>");
    return true;
}

void genPDFReport(const CReportContext& context, QTextDocument** reportDocument)
{
    CTranslate* tr = context.settings->translator;
    const QString fileName = ReportRun::askPdfFileName(context);
    if (fileName.isEmpty())
        return;

    std::unique_ptr<CProgressDialog> progress(
        ReportRun::openProgress(context, tr->t(QStringLiteral("Generating report..."))));

    delete *reportDocument;
    *reportDocument = new QTextDocument;
    QTextDocument* document = *reportDocument;

    QList<int> rows;
    if (!ReportRun::chooseRows(context, &rows))
        return;

    auto discard = [reportDocument]() {
        delete *reportDocument;
        *reportDocument = nullptr;
    };
    QString html;
    if (!buildHtml(context.collection, context.grid, rows, document, &html, context.stopReport, progress.get())) {
        discard();
        return;
    }
    document->setDefaultStyleSheet(QStringLiteral("* {font-size: 8pt; } td {\r\npadding: 4px 4px 4px 4px; }\r\n"
                                                  "th {\r\npadding: 4px 4px 4px 4px; } "));
    document->setHtml(html);

    QPrinter printer(QPrinter::HighResolution);
    if (CInfoDlgWin::showAskPageSettings(tr->t(QStringLiteral("Margin")), context.settings, context.parent) != 0)
        return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    if (!applyPrintMargins(&printer, context.settings)) {
        discard();
        progress.reset();
        CInfoDlgWin::showInfoMessageBox(tr->t(QStringLiteral("Error")),
                                        tr->t(QStringLiteral("The page margins do not fit on the page.")),
                                        context.settings, context.parent);
        return;
    }
    printer.setOutputFileName(fileName);
    document->print(&printer);
    progress.reset();
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    discard();
}

void printReportPreview(QTextDocument* reportDocument, QPrinter* printer)
{
    if (reportDocument && printer)
        reportDocument->print(printer);
}

} // namespace PdfListReport
