/*
 * Maps each collection type id to a kind word and an icon count, and expands a kind into numbered
 * icon file names. The full list walks the kinds in a fixed order that differs from the id order.
 */
#include "typeicons.h"

namespace {

struct IconKind {
    const char* kind;
    int count;
};

// Icon kinds by type id 0..44; ids 0, 41 and 44 offer every kind.
const IconKind kKindsById[] = {
    {nullptr, 0},     {"watch", 8},  {"wine", 5},   {"car", 5},     {"moto", 3},    {"insects", 5},
    {"bot", 4},       {"caps", 2},   {"cam", 6},    {"antiq", 7},   {"cactus", 4},  {"plant", 6},
    {"keys", 2},      {"herb", 1},   {"canister", 1}, {"book", 3},  {"comics", 3},  {"duck", 3},
    {"gnome", 2},     {"rock", 4},   {"model", 10}, {"money", 2},   {"coin", 4},    {"stamp", 7},
    {"movie", 3},     {"music", 5},  {"record", 5}, {"marble", 2},  {"medal", 3},   {"shell", 6},
    {"sign", 2},      {"globe", 3},  {"gun", 4},    {"weapon", 4},  {"barbie", 2},  {"bear", 3},
    {"toy", 3},       {"pnt", 3},    {"clt", 11},   {"spi", 5},     {"spc", 4},     {nullptr, 0},
    {"soft", 6},      {"games", 11}, {nullptr, 0},
};
// Must equal the last index of kKindsById, which has 45 entries.
constexpr int kLastTypeId = 44;

// The order of the kinds in the full list: herbarium comes before keys, as the list has always
// shown them.
const int kAllKindsOrder[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 12, 14, 15, 16, 17, 18, 19, 20, 21,
                              22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43};

QStringList kindFiles(const IconKind& kind)
{
    QStringList files;
    // For example {"cam", 6} gives ctcam01.png to ctcam06.png, with numbers padded to two digits.
    for (int n = 1; n <= kind.count; ++n)
        files << QStringLiteral("ct%1%2.png").arg(QLatin1String(kind.kind)).arg(n, 2, 10, QLatin1Char('0'));
    return files;
}

} // namespace

QStringList allTypeIconFiles()
{
    QStringList files;
    for (int id : kAllKindsOrder)
        files << kindFiles(kKindsById[id]);
    return files;
}

QStringList typeIconFilesOf(int typeId)
{
    if (typeId < 0 || typeId > kLastTypeId)
        return QStringList();
    // An id without a kind word offers the full list.
    if (!kKindsById[typeId].kind)
        return allTypeIconFiles();
    return kindFiles(kKindsById[typeId]);
}
