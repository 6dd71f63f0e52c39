#include "appsettings.h"

#include <cstdlib>
#include <utility>

namespace {

// Stands in for an empty text so that an empty password still enciphers to letters.
const QString kFiller = QStringLiteral("Qz7kWp2rTn4xLm8c");

// Last resort when both configurable keys were emptied: RC4 cannot run with a key of no bytes.
const char kFallbackKey[] = "583920174QmXvRtK";

uchar latin1Code(QChar c)
{
    return c.unicode() > 0xFF ? 0 : uchar(c.unicode());
}

} // namespace

// RC4 as published, without discarding keystream bytes: texts already stored in collection
// files were enciphered this way.
void CAppSettings::prepareStr(char* buf, unsigned int len, char* key, unsigned int keyLen)
{
    const uchar* k = reinterpret_cast<const uchar*>(key);
    if (keyLen == 0 || !key) {
        if (!OurUnSecuredKey.isEmpty()) {
            k = reinterpret_cast<const uchar*>(OurUnSecuredKey.constData());
            keyLen = unsigned(OurUnSecuredKey.size());
        } else {
            k = reinterpret_cast<const uchar*>(kFallbackKey);
            keyLen = sizeof(kFallbackKey) - 1;
        }
    }

    uchar state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = uchar(i);
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + state[i] + k[i % keyLen]) & 0xFF;
        std::swap(state[i], state[j]);
    }

    unsigned i = 0;
    j = 0;
    for (unsigned n = 0; n < len; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        buf[n] = char(uchar(buf[n]) ^ state[(state[i] + state[j]) & 0xFF]);
    }
}

// Sixteen key bytes from a key text: the text's first sixteen 8-bit codes over a run of letters
// that depends on the text's length, so short keys that are prefixes of each other differ.
QByteArray CAppSettings::cipherKeyBlock(const QString& key) const
{
    const int n = key.size();
    const int base = n <= 15 ? 'A' + n : 'P';
    QByteArray block(16, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i)
        block[i] = char(base + i);
    for (int i = 0; i < n && i < 16; ++i)
        block[i] = char(latin1Code(key.at(i)));
    return block;
}

bool CAppSettings::eString(QString& text, QString key)
{
    if (text.isEmpty())
        text = kFiller;

    const QChar lower(ushort('a' + std::rand() % 22));
    const QChar upper(ushort('A' + std::rand() % 22));
    // toLatin1 turns characters beyond Latin-1 into '?'.
    QByteArray bytes = (text + lower + text + upper).toLatin1();

    QByteArray keyBytes = key.isEmpty() ? cipherDefaultKey : cipherKeyBlock(key);
    prepareStr(bytes.data(), unsigned(bytes.size()), keyBytes.data(), unsigned(keyBytes.size()));

    QString out;
    out.resize(bytes.size() * 2);
    QChar* letters = out.data();
    for (int i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        letters[2 * i] = QChar(ushort('a' + (b & 0x0F)));
        letters[2 * i + 1] = QChar(ushort('A' + (b >> 4)));
    }
    text = out;
    return true;
}

bool CAppSettings::dString(QString& text, QString key)
{
    const int n = text.size();
    if (n < 8)
        return false;

    // Any text is decoded, not only letters from eString; a foreign one simply fails the check
    // of the two copies below.
    const int m = n / 2;
    QByteArray bytes(m, Qt::Uninitialized);
    for (int j = 0; j < m; ++j) {
        const unsigned low = latin1Code(text.at(2 * j));
        const unsigned high = latin1Code(text.at(2 * j + 1));
        bytes[j] = char((low + 16 * high + 143) & 0xFF);
    }

    QByteArray keyBytes = key.isEmpty() ? cipherDefaultKey : cipherKeyBlock(key);
    prepareStr(bytes.data(), unsigned(bytes.size()), keyBytes.data(), unsigned(keyBytes.size()));

    text = QString();
    const int q = n / 4;
    for (int j = 0; j <= q - 2; ++j) {
        if (bytes.at(j) != bytes.at(q + j))
            return false;
    }
    text = QString::fromLatin1(bytes.constData(), q - 1);
    if (text == kFiller)
        text = QString();
    return true;
}
