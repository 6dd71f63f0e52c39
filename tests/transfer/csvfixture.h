#pragma once

// A collection with one field of every kind the CSV files carry (and the ones they leave out),
// for the export and import tests.

#include "csvtransferdlg.h"
#include "reportfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

namespace CsvFixture {

enum Field {
    Title, Thumb, Price, Count, Bought, Notes, Pictures, Kind, Country, Tags, Rating, Authors, Total, Place, Time,
    FieldCount
};

inline int packedDate(int year, int month, int day)
{
    return day + month * 256 + year * 65536;
}

struct Collection : ReportFixture::Collection {
    Collection()
    {
        addField(CDataFile::ET_STRING, QStringLiteral("Title"), QStringLiteral("title"));
        addField(CDataFile::ET_ICON, QStringLiteral("Picture"), QStringLiteral("thumb"));
        addField(CDataFile::ET_NUMBER, QStringLiteral("Price"), QStringLiteral("price"));
        addField(CDataFile::ET_INTEGER, QStringLiteral("Count"), QStringLiteral("count"));
        addField(CDataFile::ET_DATE, QStringLiteral("Bought"), QStringLiteral("bought"));
        addField(CDataFile::ET_TEXT, QStringLiteral("Notes"), QStringLiteral("notes"));
        addField(CDataFile::ET_IMAGELIST, QStringLiteral("Pictures"), QStringLiteral("pictures"));
        addField(CDataFile::ET_CATEGORY, QStringLiteral("Kind"), QStringLiteral("kind"));
        addField(CDataFile::ET_FIXEDCATEGORY, QStringLiteral("Country"), QStringLiteral("country"));
        addField(CDataFile::ET_TAGS, QStringLiteral("Tags"), QStringLiteral("tags"),
                 {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
        addField(CDataFile::ET_RATING, QStringLiteral("Rating"), QStringLiteral("rating"));
        addField(CDataFile::ET_AUTHORS, QStringLiteral("Authors"), QStringLiteral("authors"));
        addField(CDataFile::ET_FORMULA, QStringLiteral("Total"), QStringLiteral("total"));
        addField(CDataFile::ET_LOCATION, QStringLiteral("Place"), QStringLiteral("place"));
        addField(CDataFile::ET_TIME, QStringLiteral("Time"), QStringLiteral("time"));
        // New items start from the default values, as in a real collection.
        data->construcDataLine(data->doc.templateItem);
    }
    // "Penny" with a value in every field, then "Plain" with empty and edge values.
    void addTwoItems()
    {
        CDataFile::slinedata* a = addItem();
        value<QString>(a, Title) = QStringLiteral("Penny \"old\", 1901");
        value<double>(a, Price) = 1234567;
        value<int>(a, Count) = -5;
        value<int>(a, Bought) = packedDate(2020, 3, 7);
        value<QString>(a, Notes) = QStringLiteral("line1\nline2\r\nend;\t");
        value<QString>(a, Kind) = QStringLiteral("Coins");
        value<QString>(a, Country) = QStringLiteral("\u041c\u0438\u0440"); // Cyrillic, fits Windows-1251
        value<CDataFile::SDTCategorySet>(a, Tags).values = {0, 7, 2};
        value<int>(a, Rating) = 3;
        value<CDataFile::SDTStringList>(a, Authors).values = QStringList{QStringLiteral("Someone")};
        value<CDataFile::SDTFormula>(a, Total).result = 2.5;
        value<CDataFile::SDTLocation>(a, Place) = {-33.86, 151.2};
        value<int>(a, Time) = 13 * 65536 + 45 * 256;

        CDataFile::slinedata* b = addItem();
        value<QString>(b, Title) = QStringLiteral("\"");
        value<double>(b, Price) = 0.1;
        value<int>(b, Count) = 0;
        value<int>(b, Bought) = -1;
        value<int>(b, Rating) = 0;
        value<int>(b, Time) = -1;
    }

    // A picture file in the image store under `id`.
    void storeImage(int id, QColor colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(storage->getNamebyID(id, false), "JPG"));
    }
};

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Answers the CSV commands' windows through the modal seam: the options dialog with the given
// entries and Ok (or closed), the file choosers with a fixed path, and every message box by
// closing it after noting its title and text.
struct Seam {
    bool confirm = true;
    int delimiterIndex = 0;
    QString codecName = QStringLiteral("UTF-8");
    QString path;
    QStringList messages; // "title: text"
    int optionDialogs = 0;
    int fileChoosers = 0;

    Seam()
    {
        CModalSeam::hooks().exec = [this](QDialog* dialog) {
            if (auto* options = qobject_cast<CCSVTransferDlgWin*>(dialog)) {
                ++optionDialogs;
                options->content->delimiterBox->setCurrentIndex(delimiterIndex);
                QComboBox* encodings = options->content->encodingBox;
                encodings->setCurrentIndex(encodings->findData(codecName));
                if (confirm)
                    options->content->okButton->click();
                else
                    options->close();
                return 0;
            }
            if (auto* box = qobject_cast<CInfoDlgWin*>(dialog))
                messages << dialog->windowTitle() + QStringLiteral(": ") + box->infoDlg->textLabel->text();
            dialog->close();
            return 0;
        };
        auto chooser = [this](QWidget*, const QString&, const QString&, const QString&) {
            ++fileChoosers;
            return path;
        };
        CModalSeam::hooks().saveFile = chooser;
        CModalSeam::hooks().openFile = chooser;
    }
    ~Seam() { CModalSeam::resetHooks(); }
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;
};

} // namespace CsvFixture
