#include "textedit.h"

#include "appsettings.h"
#include "datafile.h"
#include "infodlg.h"
#include "massedit.h"
#include "translate.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>

const QString CTextEdit::copiedPrefix = QStringLiteral("custom-files:///");

CTextEdit::CTextEdit(bool* modifierFlag, QWidget* parent, CDataFile* file)
    : QPlainTextEdit(parent), modifier(modifierFlag), file(file)
{
    setAcceptDrops(true);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CTextEdit::slotEditText);
}

QString CTextEdit::tr_(const QString& text) const
{
    CTranslate* translator = file && file->settings ? file->settings->translator : nullptr;
    return translator ? translator->t(text) : text;
}

void CTextEdit::slotEditText()
{
    // Any cursor move counts, a click into the text included; a Control+click puts it back.
    if (!CMassEdit::isActive(this))
        return;
    CMassEdit::setMark(this, CMassEdit::held(modifier) ? CMassEdit::untouched : CMassEdit::edited);
}

void CTextEdit::ready()
{
    if (CMassEdit::isActive(this))
        CMassEdit::markUntouched(this);
}

void CTextEdit::mousePressEvent(QMouseEvent* event)
{
    if (CMassEdit::isActive(this) && event->button() == Qt::LeftButton && CMassEdit::held(modifier))
        CMassEdit::markUntouched(this);
    QPlainTextEdit::mousePressEvent(event);
}

void CTextEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (!isReadOnly() && CMassEdit::isActive(this) && (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && !CMassEdit::held(modifier))
        CMassEdit::markEdited(this);
    QPlainTextEdit::keyPressEvent(event);
}

void CTextEdit::keyReleaseEvent(QKeyEvent* event)
{
    // The entry form may miss the release of Control while this editor has the keyboard.
    if (modifier)
        *modifier = false;
    QPlainTextEdit::keyReleaseEvent(event);
}

void CTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // Only files and addresses; dragged text is not taken.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void CTextEdit::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

QString CTextEdit::attachedFilesFolder() const
{
    if (!file)
        return QString();
    // The images folder is named after the collection file less its ".zr".
    return file->docFolder + QLatin1Char('/') + file->fileName.left(qMax(0, file->fileName.size() - 3))
           + QStringLiteral("/custom-files/");
}

bool CTextEdit::qIsCopy(bool& cancelled)
{
    CAppSettings* settings = file ? file->settings : nullptr;
    if (!settings)
        return false;
    if (settings->attachMode == 1)
        return true;
    if (settings->attachMode != 0)
        return false;
    const int answer = CInfoDlgWin::showAskAddUserFiles(
        tr_(QStringLiteral("Question")),
        tr_(QStringLiteral("Copy file inside database")) + QLatin1Char('\n') + tr_(QStringLiteral("or add shortcut?")),
        settings, nullptr);
    switch (answer) {
    case 1:
        return true;
    case 100:
        settings->attachMode = 2;
        return false;
    case 101:
        settings->attachMode = 1;
        return true;
    case -1:
        cancelled = true;
        return false;
    default:
        return false;
    }
}

void CTextEdit::showError(const QString& message, const QString& name) const
{
    CInfoDlgWin::showInfoMessageBox(tr_(QStringLiteral("Error")),
                                    tr_(message) + QStringLiteral("\n\"") + name + QLatin1Char('"'),
                                    file ? file->settings : nullptr, nullptr);
}

void CTextEdit::dropEvent(QDropEvent* event)
{
    const QString folder = attachedFilesFolder();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();

    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);

    CAppSettings* settings = file ? file->settings : nullptr;
    bool cancelled = false;
    for (const QUrl& url : urls) {
        const bool local = url.toString().startsWith(QLatin1String("file:///"));
        // A remembered answer given for one file applies to the rest of the same drop.
        const bool copy = local && settings && settings->attachMode != 2 && !folder.isEmpty() && qIsCopy(cancelled);
        if (!copy) {
            if (cancelled)
                break;
            insertPlainText(QLatin1Char('\n') + QString::fromUtf8(url.toEncoded()));
            continue;
        }
        // The local path, not the address text: "#", "%" or "?" in a name stay encoded there.
        const QString source = url.toLocalFile();
        const QString name = QFileInfo(source).fileName();
        const QString target = folder + name;
        if (QFileInfo::exists(target)) {
            showError(QStringLiteral("File already exist"), name);
            continue;
        }
        if (!QFile::copy(source, target)) {
            // A link to a copy that is not there would only fail later, when the user opens it.
            showError(QStringLiteral("Cannot copy file"), name);
            continue;
        }
        insertPlainText(QLatin1Char('\n') + copiedPrefix + QString::fromLatin1(QUrl::toPercentEncoding(name)));
    }
}
