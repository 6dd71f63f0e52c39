#include "pdffile.h"

#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPrinter>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool bytesAt(const char* data, qint64 size, qint64 at, const QByteArray& what)
{
    return at >= 0 && at + what.size() <= size && std::memcmp(data + at, what.constData(), size_t(what.size())) == 0;
}

qint64 skipBlanks(const char* data, qint64 size, qint64 at)
{
    while (at < size && isBlank(data[at]))
        ++at;
    return at;
}

// The decimal number at `at`, after any blanks; -1 when there is none, or when it has more digits
// than any offset, count or number in a file could.
qint64 numberAt(const char* data, qint64 size, qint64& at)
{
    at = skipBlanks(data, size, at);
    qint64 value = -1;
    for (int digits = 0; at < size && data[at] >= '0' && data[at] <= '9'; ++digits, ++at) {
        if (digits == 15)
            return -1;
        value = qMax<qint64>(value, 0) * 10 + (data[at] - '0');
    }
    return value;
}

// True when every byte the PDF's writer counted is in place: the file ends where its end says, the
// cross-reference table stands at the offset given there, holds as many entries as it says, and
// each object it lists begins where it lists it. The printer's engine counts what it hands to the
// disk, not what the disk took, so a file cut short or missing a piece fails one of these.
bool isWholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped)
        return false;
    const char* data = reinterpret_cast<const char*>(mapped);

    qint64 end = size;
    while (end > 0 && isBlank(data[end - 1]))
        --end;
    const QByteArray eof("%%EOF");
    if (!bytesAt(data, size, end - eof.size(), eof))
        return false;
    const qint64 tailStart = qMax<qint64>(0, end - 1024);
    const int mark = QByteArray(data + tailStart, int(end - tailStart)).lastIndexOf("startxref");
    if (mark < 0)
        return false;
    qint64 at = tailStart + mark + 9;
    const qint64 table = numberAt(data, size, at);
    if (table < 0 || skipBlanks(data, size, at) != end - eof.size() || !bytesAt(data, size, table, "xref"))
        return false;

    at = table + 4;
    while (!bytesAt(data, size, skipBlanks(data, size, at), "trailer")) {
        const qint64 first = numberAt(data, size, at);
        const qint64 count = numberAt(data, size, at);
        at = skipBlanks(data, size, at);
        // An entry is 20 bytes: offset, generation, kind, end of line.
        if (first < 0 || count < 0 || count > (size - at) / 20)
            return false;
        for (qint64 k = 0; k < count; ++k, at += 20) {
            qint64 field = at;
            const qint64 offset = numberAt(data, size, field);
            const qint64 generation = numberAt(data, size, field);
            if (offset < 0 || generation < 0 || field != at + 16 || !isBlank(data[at + 18]) || !isBlank(data[at + 19]))
                return false;
            if (data[at + 17] == 'f' || offset == 0)
                continue;
            if (data[at + 17] != 'n'
                || !bytesAt(data, size, offset,
                            QByteArray::number(first + k) + ' ' + QByteArray::number(generation) + " obj"))
                return false;
        }
    }
    return true;
}

// The printer's engine keeps the system's answer to a write that failed to itself. A write of
// our own to the same cut file asks the disk again; its answer is the reason.
QString reasonFileWasCut(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    const QByteArray block(64 * 1024, '\0');
    // Sixteen blocks are more than a full disk leaves in the last block of the file.
    for (int i = 0; i < 16; ++i) {
        errno = 0;
        if (file.write(block) != block.size()) {
            if (errno != 0)
                return qt_error_string(errno);
            if (file.error() != QFileDevice::NoError)
                return file.errorString();
            break;
        }
    }
    return CSaveFile::notWrittenWhole();
}

// The file a name finally stands for: a link is followed to what it points at, as the printer
// writing through the name would do.
QString followLinks(const QString& name)
{
    QFileInfo info(name);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? name : info.filePath();
}

} // namespace

CPdfFile::CPdfFile(const QString& target) : file(new CSaveFile(target)), pdf(new QPdfWriter(file.get()))
{
    // Writing straight into the target would destroy the older file at the first byte.
    file->setDirectWriteFallback(false);
}

CPdfFile::CPdfFile(QPrinter* printer) : printer(printer), target(printer->outputFileName())
{
}

CPdfFile::~CPdfFile()
{
    // The writer refers to the file, so it goes first; a file never committed takes its partial
    // copy with it.
    pdf.reset();
    dropPrinted();
}

QPagedPaintDevice* CPdfFile::device() const
{
    if (printer)
        return printer;
    return pdf.get();
}

QString CPdfFile::errorString() const
{
    return printer ? printedError : file->errorString();
}

bool CPdfFile::open()
{
    if (printer)
        return openBesidePrinted();
    return file->isOpen() || file->open(QIODevice::WriteOnly);
}

bool CPdfFile::commit()
{
    if (printer)
        return commitPrinted();
    if (!file->isOpen())
        return false;
    // The writer refers to the file, so it goes first. The file then refuses the rename unless it
    // holds every byte the writer handed over: the writer's stream stops at the first write the
    // disk takes only in part and never says so.
    pdf.reset();
    return file->commit();
}

std::unique_ptr<CPdfFile> CPdfFile::forPrintToFile(QPrinter* printer)
{
    // A preview paints through a picture engine of its own, whatever the output chosen.
    if (!printer || printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty()
        || !printer->paintEngine() || printer->paintEngine()->type() != QPaintEngine::Pdf)
        return nullptr;
    return std::unique_ptr<CPdfFile>(new CPdfFile(printer));
}

bool CPdfFile::openBesidePrinted()
{
    if (!besideTarget.isEmpty())
        return true;
    const QString finalName = followLinks(target);
    // The printer could not have replaced a file that may not be written; the rename could.
    printedError = CSaveFile::refusalToReplace(finalName);
    if (!printedError.isEmpty())
        return false;
    // A name of our own that no other file has; the printer opens it again and writes from the start.
    QFile beside;
    for (int attempt = 0; attempt < 100; ++attempt) {
        beside.setFileName(finalName + QLatin1Char('.')
                           + QString::number(QRandomGenerator::global()->generate() % 0x1000000u, 16));
        if (beside.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!beside.exists()) {
            printedError = beside.errorString();
            return false;
        }
    }
    if (!beside.isOpen()) {
        printedError = beside.errorString();
        return false;
    }
    // The new file takes the older one's permissions, as a file written in its place would keep them.
    if (QFileInfo::exists(finalName))
        beside.setPermissions(QFileInfo(finalName).permissions());
    beside.close();
    besideTarget = beside.fileName();
    printer->setOutputFileName(besideTarget);
    return true;
}

bool CPdfFile::commitPrinted()
{
    if (besideTarget.isEmpty())
        return false;
    printer->setOutputFileName(target);
    if (!isWholePdf(besideTarget)) {
        printedError = reasonFileWasCut(besideTarget);
        dropPrinted();
        return false;
    }
    const QString finalName = followLinks(target);
#ifdef Q_OS_UNIX
    // One step that replaces the older file: there is no moment without a file of that name.
    errno = 0;
    const bool moved = ::rename(QFile::encodeName(besideTarget).constData(), QFile::encodeName(finalName).constData()) == 0;
    if (!moved)
        printedError = qt_error_string(errno);
#else
    QFile::remove(finalName);
    QFile moving(besideTarget);
    const bool moved = moving.rename(finalName);
    if (!moved)
        printedError = moving.errorString();
#endif
    if (!moved) {
        dropPrinted();
        return false;
    }
    besideTarget.clear();
    return true;
}

void CPdfFile::dropPrinted()
{
    if (!printer || besideTarget.isEmpty())
        return;
    QFile::remove(besideTarget);
    besideTarget.clear();
    printer->setOutputFileName(target);
}
