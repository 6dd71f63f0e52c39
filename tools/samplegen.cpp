// Writes the sample collections that a first start copies into the user's documents: a coin and a
// book collection built from the predefined types, with pictures drawn here.
//
//   samplegen <output folder> <resources folder>

#include "appsettings.h"
#include "datafile.h"
#include "predefinedtypes.h"
#include "storage.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QtMath>

#include <cstdio>

namespace {

// One sample item. writeSample files a, b and c under the "manufacturer", "categ" and "media"
// fields, while year goes only into the description and, for coins, the picture.
struct Sample {
    const char* title;
    const char* a; // series or author
    const char* b; // denomination or genre
    const char* c; // material or format
    const char* country;
    double price;
    int year;
};

// Twelve coins; drawCoin takes its silver or warm palette from c, the material.
const Sample kCoins[] = {
    {"Crowned Lion Shilling", "Kingdom Series", "1 Shilling", "Silver", "United Kingdom", 12.5, 1921},
    {"Harbour Penny", "Coastal Towns", "1 Penny", "Bronze", "Ireland", 3.0, 1938},
    {"Eagle Mark", "Republic", "1 Mark", "Nickel", "Germany", 8.75, 1950},
    {"Sower Franc", "Marianne", "1 Franc", "Nickel", "France", 2.4, 1962},
    {"Wheat Cent", "Lincoln", "1 Cent", "Copper", "United States", 0.6, 1944},
    {"Maple Dollar", "Voyageur", "1 Dollar", "Silver", "Canada", 31.0, 1958},
    {"Rose Lira", "Republic", "10 Lire", "Aluminium", "Italy", 1.2, 1955},
    {"Ship Escudo", "Discoveries", "5 Escudos", "Silver", "Portugal", 14.0, 1933},
    {"Lotus Yen", "Showa", "100 Yen", "Silver", "Japan", 9.9, 1959},
    {"Kiwi Florin", "Island Birds", "1 Florin", "Cupronickel", "New Zealand", 6.5, 1947},
    {"Tower Krone", "Old Town", "1 Krone", "Brass", "Denmark", 4.2, 1926},
    {"Star Peseta", "Centenary", "5 Pesetas", "Silver", "Spain", 18.0, 1870},
};

// Twelve books; drawBook colours each cover by its position in this list, not by its data.
const Sample kBooks[] = {
    {"The Lantern Road", "Mira Hollis", "Adventure", "Hardcover", "United Kingdom", 18.0, 1998},
    {"Salt and Cedar", "Jonah Pell", "Fiction", "Paperback", "United States", 9.5, 2004},
    {"A Quiet Orbit", "Ines Varga", "Science Fiction", "Paperback", "Hungary", 11.0, 2011},
    {"The Clockmaker's Garden", "Ada Brenn", "Fantasy", "Hardcover", "Ireland", 22.0, 2016},
    {"Tides of Harrow Bay", "Samuel Ort", "Mystery", "Softcover", "Canada", 7.25, 1989},
    {"Notes on Lichens", "Dr. Petra Lund", "Nature", "Hardcover", "Sweden", 35.0, 1975},
    {"Forty Soups", "Lena Marsh", "Coocking", "Paperback", "France", 14.5, 2009},
    {"The Glass Archive", "Tomas Reyes", "Thriller", "EBook", "Spain", 4.99, 2020},
    {"Winter Ledger", "Oskar Hale", "Crime", "Paperback", "Norway", 8.0, 2013},
    {"Maps of Small Islands", "Yuki Tanabe", "Travel", "Hardcover", "Japan", 27.0, 2001},
    {"Little Fox Goes North", "Ella Dunn", "Tales", "Hardcover", "New Zealand", 12.0, 1994},
    {"Verses for a Lighthouse", "Nia Caddel", "Poetry", "Softcover", "United Kingdom", 10.0, 1982},
};

// Draws on a fixed 480-pixel square: a filled rim, an inner ring, a fan of lines above the centre,
// then the denomination and the year.
QImage drawCoin(const Sample& s, int index)
{
    QImage image(480, 480, QImage::Format_RGB32);
    image.fill(QColor(236, 232, 224));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // These are case-sensitive substring tests: "Cupronickel" counts as silver only through
    // "Cupro", because its "nickel" is lower-case. "Bronze", "Copper" and "Brass" fall to the warm
    // colours.
    const bool silver = QByteArray(s.c).contains("Silver") || QByteArray(s.c).contains("Nickel")
                        || QByteArray(s.c).contains("Alum") || QByteArray(s.c).contains("Cupro");
    const QColor light = silver ? QColor(235, 236, 240) : QColor(238, 196, 120);
    const QColor dark = silver ? QColor(120, 124, 132) : QColor(150, 92, 36);
    QRadialGradient face(QPointF(200, 190), 240);
    face.setColorAt(0, light);
    face.setColorAt(1, dark);
    p.setBrush(face);
    p.setPen(QPen(dark.darker(130), 10));
    p.drawEllipse(QRectF(40, 40, 400, 400));
    p.setPen(QPen(dark.darker(150), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(72, 72, 336, 336));
    // Between 5 and 8 lines, each turned by index: index 3 draws 5 + 3 % 4 = 8 lines, the first at
    // an angle of 3 radians.
    for (int i = 0; i < 5 + index % 4; ++i) // a simple emblem that differs per coin
        p.drawLine(QPointF(240, 170), QPointF(240 + 60 * qCos(i * 1.3 + index), 170 + 40 * qSin(i * 1.3 + index)));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setBold(true);
    font.setPixelSize(44);
    p.setFont(font);
    p.drawText(QRectF(60, 220, 360, 60), Qt::AlignCenter, QString::fromLatin1(s.b));
    font.setPixelSize(28);
    p.setFont(font);
    p.drawText(QRectF(60, 290, 360, 40), Qt::AlignCenter, QString::number(s.year));
    return image;
}

QImage drawBook(const Sample& s, int index)
{
    QImage image(360, 520, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 236));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(38, 70, 120), QColor(120, 40, 44), QColor(36, 96, 70), QColor(96, 66, 130),
                              QColor(170, 110, 30), QColor(50, 50, 56)};
    // The six colours repeat, so books 0 and 6 share a cover colour.
    const QColor base = colours[index % 6];
    // The gradient spans the full image width, darkest at the left edge and lightest at the right.
    QLinearGradient cover(0, 0, 360, 0);
    cover.setColorAt(0, base.darker(140));
    cover.setColorAt(0.08, base);
    cover.setColorAt(1, base.lighter(115));
    p.fillRect(QRect(20, 10, 320, 500), cover);
    p.setPen(QPen(QColor(230, 214, 160), 3));
    p.drawRect(QRect(44, 40, 272, 440));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setBold(true);
    font.setPixelSize(34);
    p.setFont(font);
    p.setPen(QColor(246, 240, 220));
    // Long titles wrap inside the 248-pixel box, and the author goes in a second box near the
    // bottom.
    p.drawText(QRectF(56, 90, 248, 200), Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(s.title));
    font.setBold(false);
    font.setPixelSize(22);
    p.setFont(font);
    p.drawText(QRectF(56, 380, 248, 60), Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(s.a));
    return image;
}

// Writes text into one field of an item, chosen by field id; a missing field or a null value slot
// is skipped without notice. The slot is cast to QString, so only the four text-like field types
// are written, and any other type keeps its value.
void setText(CDataFile& df, CDataFile::slinedata* item, const char* fieldId, const QString& text)
{
    const int i = df.indexByFieldID(QString::fromLatin1(fieldId));
    if (i < 0 || !item->values.at(i))
        return;
    switch (df.doc.fields.at(i).type) {
    case CDataFile::ET_STRING:
    case CDataFile::ET_TEXT:
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        *static_cast<QString*>(item->values[i]) = text;
        break;
    default:
        break;
    }
}

// There is no type check here, unlike setText: the caller must give T as the type the field
// stores, which here is double for price and int for quantity and rating.
template <typename T>
void setNumber(CDataFile& df, CDataFile::slinedata* item, const char* fieldId, T value)
{
    const int i = df.indexByFieldID(QString::fromLatin1(fieldId));
    if (i >= 0 && item->values.at(i))
        *static_cast<T*>(item->values[i]) = value;
}

bool writeSample(const QString& out, const QString& imagesFolder, CStorage* storage, CAppSettings* settings,
                 const QString& title, int typeId, const Sample* samples, int count, bool coins)
{
    CDataFile df(storage, settings, false);
    // Lays out the fields of predefined type typeId; main passes 22 for the coins and 15 for the
    // books.
    CPredefinedTypes::constructBaseFile(&df, title, QIcon(), typeId, imagesFolder);
    // A collection is a folder named Title.zr that holds a file of the same name, for example
    // out/Coins.zr/Coins.zr.
    df.docFolder = out + QLatin1Char('/') + title + QStringLiteral(".zr");
    df.fileName = title + QStringLiteral(".zr");
    // Any folder from an earlier run is deleted first, so nothing from it remains in the new
    // sample.
    QDir(df.docFolder).removeRecursively();
    QDir().mkpath(df.docFolder);
    const QString folder = df.docFolder + QLatin1Char('/');
    const QString path = folder + df.fileName;
    // The first write points the image store at the collection's images folder.
    if (!df.saveToFile(folder, path, false, true))
        return false;
    // Looked up once. It is -1 when the type has no images field, and then no pictures are drawn.
    const int images = df.indexByFieldID(QStringLiteral("images"));
    for (int n = 0; n < count; ++n) {
        const Sample& s = samples[n];
        // The setters write through item->values, so construcDataLine must run before them; any
        // slot it leaves null is skipped.
        auto* item = new CDataFile::slinedata;
        df.construcDataLine(item);
        setText(df, item, "title", QString::fromLatin1(s.title));
        setText(df, item, "manufacturer", QString::fromLatin1(s.a));
        setText(df, item, "categ", QString::fromLatin1(s.b));
        setText(df, item, "media", QString::fromLatin1(s.c));
        setText(df, item, "country", QString::fromLatin1(s.country));
        setText(df, item, "descr", coins ? QStringLiteral("A %1 coin of %2, struck in %3.")
                                                .arg(QString::fromLatin1(s.b), QString::fromLatin1(s.country))
                                                .arg(s.year)
                                          : QStringLiteral("%1 by %2, first published in %3.")
                                                .arg(QString::fromLatin1(s.title), QString::fromLatin1(s.a))
                                                .arg(s.year));
        setNumber<double>(df, item, "price", s.price);
        // Both values cycle through small ranges: item 7 gets quantity 1 + 7 % 3 = 2 and rating 1
        // + 7 % 5 = 3.
        setNumber<int>(df, item, "quantity", 1 + n % 3);
        setNumber<int>(df, item, "rating", 1 + n % 5);
        if (images >= 0 && item->values.at(images)) {
            QImage picture = coins ? drawCoin(s, n) : drawBook(s, n);
            // A negative id means the picture was not stored, and the item is kept without it.
            const idNameImg stored = storage->addImage(&picture, QString());
            if (stored.id >= 0)
                static_cast<CDataFile::SDTImageList*>(item->values[images])->images.append(stored);
        }
        df.doc.items.append(item);
    }
    df.OnChectDBToUStaticID();
    // At the 22-pixel rows of a collection that never stored a height, a cover shrinks to a sliver;
    // the samples open at the row height a new collection gets, where their pictures can be seen.
    df.doc.rowHeight = 64;
    // The second save writes the items with their pictures and the row height.
    return df.saveToFile(folder, path, false, true);
}

} // namespace

int main(int argc, char* argv[])
{
    // Both folders are required. Too few arguments exit with 2, and a failed write exits with 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: samplegen <output folder> <resources folder>\n");
        return 2;
    }
    // Set before QApplication is built, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Thumbnail caches and settings go into a throw-away home, never the builder's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The resources folder is used only through its images subfolder, which is passed on to
    // constructBaseFile.
    const QString imagesFolder = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/images/");
    QDir().mkpath(out);

    CAppSettings settings;
    CStorageSettings storageSettings;
    // The storage's temporary files also stay inside the throw-away home.
    storageSettings.tmpFolder = home.path() + QStringLiteral("/tmp");
    CStorage storage(nullptr, storageSettings);
    // && stops at the first failure, so Books is not written when Coins fails. The counts come
    // from the array sizes, 12 each.
    const bool ok = writeSample(out, imagesFolder, &storage, &settings, QStringLiteral("Coins"), 22, kCoins,
                                int(sizeof kCoins / sizeof kCoins[0]), true)
                    && writeSample(out, imagesFolder, &storage, &settings, QStringLiteral("Books"), 15, kBooks,
                                   int(sizeof kBooks / sizeof kBooks[0]), false);
    if (!ok) {
        std::fprintf(stderr, "samplegen: could not write the samples into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
