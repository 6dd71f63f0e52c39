// Feeds arbitrary bytes to the backup manager's header reader, which lists every backup folder's
// collection file, damaged or forged ones included. The reader needs no application object.
#include "backupmanagerdlg.h"

#include <QBuffer>
#include <QDateTime>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CBackupManagerDlg::sDBFile record;
    const bool read = CBackupManagerDlg::loadDBInfo(&buffer, record, QDateTime());
    // Every text of an accepted header came out of the input, two bytes per unit.
    if (read && (record.title.size() + record.uniqueId.size() + record.password.size()) * 2 > int(size))
        std::abort();
    if (!read && !record.title.isEmpty())
        std::abort();
    return 0;
}
