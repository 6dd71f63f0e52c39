/*
 * Maps each kind of data a parser delivers (a row such as "Title" or "Year") to one field of the
 * open collection. Construction reads the stored mapping from the collection's option map under
 * settingKey and merges it with either the parser file's own field set or the built-in rows. It
 * then hides rows the parser does not deliver, builds a label and a combo per row, and sizes the
 * window. Each combo offers only fields whose entry type suits the row's kind, and the stored
 * field id preselects one of them. Destruction writes the combos back as records, so even an
 * object that never shows rewrites the mapping.
 */
#include "parsersettings.h"

#include "appsettings.h"
#include "appstyle.h"
#include "datafile.h"
#include "optionkeys.h"
#include "script.h"
#include "translate.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Separates the rows of a stored mapping; e.g. "2[,]Title[,]title[#]0[,]Year[,]year" holds two
// rows.
const QString recordSeparator = QStringLiteral("[#]");
// Separates the three pieces of one row: kind, display name and field text id, in that order.
const QString pieceSeparator = QStringLiteral("[,]");
// Tested with contains(), so the marker selects the parser's own field set wherever it appears in
// keyList.
const QString newScriptMarker = QStringLiteral("NEW_SCRIPT");

// Row kinds of the mapping; a parser's field set may use others, which no field can take.
enum RowKind { KindNumber = 0, KindText = 2, KindImage = 3 };

// `type` holds a RowKind value and `idName` the field text id preselected when no stored choice
// exists.
struct BuiltInRow {
    const char* name;
    int type;
    const char* idName;
};

// Three pairs share a parser key ("date", "categ", "denom"), so both rows of a pair preselect the
// same field of a standard collection.
const BuiltInRow builtInRows[] = {
    {"Title", 2, "title"},
    {"Image", 3, "images"},
    {"Game", 2, "game"},
    {"Number", 2, "gnum"},
    {"Rating", 0, "rating"},
    {"Price", 0, "price"},
    {"Description", 2, "descr"},
    {"Country", 2, "country"},
    {"Weight", 2, "weight"},
    {"Size", 2, "size"},
    {"Code", 2, "code"},
    {"Date", 2, "date"},
    {"Year", 0, "year"},
    {"Series", 2, "categ"},
    {"Format", 2, "format"},
    {"Emission", 2, "emission"},
    {"Perforations", 2, "perfs"},
    {"Color", 2, "color"},
    {"Printing", 2, "printing"},
    {"Print run", 2, "printrun"},
    {"Themes", 2, "themes"},
    {"Issued on", 2, "date"},
    {"Last issue date", 2, "datel"},
    {"Distribution", 2, "mint"},
    {"Composition", 2, "media"},
    {"Denomination", 2, "denom"},
    {"Mintage", 2, "mintage"},
    {"Subject", 2, "subject"},
    {"Edge Variety", 2, "edge"},
    {"Composition Details", 2, "composition"},
    {"Variants", 2, "variants"},
    {"Usage", 2, "usage"},
    {"Parts", 0, "parts"},
    {"Minifigures", 0, "figures"},
    {"Location", 2, "loc"},
    {"Language", 2, "lang"},
    {"Artist", 2, "artist"},
    {"Subtype", 2, "categ2"},
    {"Type", 2, "type"},
    {"Rarity", 2, "rarity"},
    {"Set", 2, "categ"},
    {"Face value", 2, "denom"},
    {"Links", 2, "links"},
    {"Company", 2, "company"},
    {"Manufacturer", 2, "manufacturer"},
    {"Publisher", 2, "publ"},
    {"Brand", 2, "brand"},
    {"Beverage", 2, "beverage"},
    {"Use", 2, "use"},
    {"Product Line", 2, "product_Line"},
};

// How an older parser delivers each display name. Its script text is searched for these calls to
// decide which rows it can fill. "Authors", "Pages", "Edition" and "ISBN / ID" have no built-in
// row; they matter only for rows from a stored mapping or a parser's own field set.
const char* const setterTable[][2] = {
    {"Format", "PTools.setFormat"},
    {"Rating", "PTools.setRating"},
    {"Authors", "PTools.setAddAuthor"},
    {"Pages", "PTools.setPages"},
    {"Publisher", "PTools.setPublisher"},
    {"Edition", "PTools.setEdition"},
    {"Year", "PTools.setYear"},
    {"Date", "PTools.setDate"},
    {"Language", "PTools.setLang"},
    {"ISBN / ID", "PTools.setIsbn"},
    {"Description", "PTools.setDescr"},
    {"Price", "PTools.setPrice"},
    {"Country", "PTools.setCountry"},
    {"Weight", "PTools.setWeight"},
    {"Size", "PTools.setSize"},
    {"Code", "PTools.setCode"},
    {"Series", "PTools.setSeries"},
    {"Perforations", "PTools.setPerforations"},
    {"Denomination", "PTools.setDenomination"},
    {"Color", "PTools.setColor"},
    {"Emission", "PTools.setEmission"},
    {"Printing", "PTools.setPrinting"},
    {"Print run", "PTools.setPrintRun"},
    {"Face value", "PTools.setFaceValue"},
    {"Themes", "PTools.setThemes"},
    {"Issued on", "PTools.setIssuedOn"},
    {"Last issue date", "PTools.setLastIssueDate"},
    {"Distribution", "PTools.setDistribution"},
    {"Composition", "PTools.setCompositions"},
    {"Mintage", "PTools.setMintage"},
    {"Subject", "PTools.setSubject"},
    {"Edge Variety", "PTools.setEdgeVariety"},
    {"Composition Details", "PTools.setCompositionDetails"},
    {"Variants", "PTools.setVariants"},
    {"Usage", "PTools.setUsage"},
    {"Use", "PTools.setUse"},
    {"Parts", "PTools.setParts"},
    {"Minifigures", "PTools.setMinifigures"},
    {"Location", "PTools.setLocation"},
    {"Artist", "PTools.setArtist"},
    {"Subtype", "PTools.setSubtype"},
    {"Type", "PTools.setType"},
    {"Rarity", "PTools.setRarity"},
    {"Set", "PTools.setSet"},
    {"Game", "PTools.setGame"},
    {"Number", "PTools.setNumber"},
    {"Company", "PTools.setCompany"},
    {"Manufacturer", "PTools.setManufacturer"},
    {"Brand", "PTools.setBrand"},
    {"Beverage", "PTools.setBeverage"},
    {"Product Line", "PTools.setProductLine"},
};

// Rows the user always needs to see, whatever the parser delivers.
bool alwaysShown(const QString& name)
{
    return name == QLatin1String("Links") || name == QLatin1String("Image") || name == QLatin1String("Title");
}

// Which entry types can take a row's kind of data.
bool fieldSuits(int rowType, int fieldType)
{
    // Kinds a parser field set may bring besides these, such as 1, 4, 5 or 7, reach the default
    // case, so their combo offers only "None".
    switch (rowType) {
    case KindImage:
        return fieldType == CDataFile::ET_IMAGELIST;
    case KindText:
        return fieldType == CDataFile::ET_DATE || fieldType == CDataFile::ET_STRING || fieldType == CDataFile::ET_TEXT
               || fieldType == CDataFile::ET_CATEGORY || fieldType == CDataFile::ET_AUTHORS;
    case KindNumber:
        return fieldType == CDataFile::ET_NUMBER || fieldType == CDataFile::ET_INTEGER
               || fieldType == CDataFile::ET_DATE || fieldType == CDataFile::ET_STRING
               || fieldType == CDataFile::ET_TEXT || fieldType == CDataFile::ET_CATEGORY
               || fieldType == CDataFile::ET_RATING || fieldType == CDataFile::ET_AUTHORS;
    default:
        return false;
    }
}

} // namespace

// Built once, on the first call; the returned rows all have isHide false, and visibility is set
// later on the dialog's own copy in dataList.
const QList<dataType>& CParserSettings::builtInFieldSet()
{
    static const QList<dataType> rows = [] {
        QList<dataType> list;
        for (const BuiltInRow& r : builtInRows) {
            dataType d;
            d.type = r.type;
            d.idName = QLatin1String(r.idName);
            d.name = QLatin1String(r.name);
            d.isHide = false;
            list.append(d);
        }
        return list;
    }();
    return rows;
}

// Linear search that returns the first match, e.g. "Rating" gives "PTools.setRating"; "Title"
// gives an empty text, so Title is shown only through alwaysShown.
QString CParserSettings::setterOf(const QString& name)
{
    for (const auto& pair : setterTable)
        if (name == QLatin1String(pair[0]))
            return QLatin1String(pair[1]);
    return QString();
}

QList<dataType> CParserSettings::readStored(const QString& value)
{
    QList<dataType> rows;
    // An empty value splits into one empty record, which has a single piece and is skipped, so it
    // yields no rows.
    const QStringList records = value.split(recordSeparator);
    for (const QString& record : records) {
        const QStringList pieces = record.split(pieceSeparator);
        // A record such as "2[,]Title[,]title" gives type 2, name "Title" and idName "title"; a
        // name holding the piece separator yields more than three pieces and the record is
        // dropped.
        if (pieces.size() != 3)
            continue;
        dataType d;
        d.type = pieces.at(0).toInt(nullptr, 10); // 0 when it is not a number
        d.name = pieces.at(1);
        d.idName = pieces.at(2);
        d.isHide = false;
        rows.append(d);
    }
    return rows;
}

QList<dataType> CParserSettings::mergeRows(QList<dataType> stored, const QList<dataType>& fieldSet)
{
    // Fast path: when both lists have the same length and the same type and name at each index,
    // the stored rows come back unchanged, with their choices and order.
    bool same = stored.size() == fieldSet.size();
    for (int i = 0; same && i < stored.size(); ++i)
        same = stored.at(i).type == fieldSet.at(i).type && stored.at(i).name == fieldSet.at(i).name;
    if (same)
        return stored;

    // Trace: stored [Title 2, Year 0] and set [Title 2, Image 3, Year 0]. At k=0 Title is kept. At
    // k=1 Image is missing and is inserted at qMin(1, 2)=1, giving [Title, Image, Year]. At k=2
    // Year is kept.
    for (int k = 0; k < fieldSet.size(); ++k) {
        const dataType& row = fieldSet.at(k);
        bool kept = false;
        for (int i = 0; i < stored.size();) {
            const dataType& s = stored.at(i);
            // A stored row of another kind cannot keep its choice: the combo offers other fields.
            if (s.name != row.name) {
                ++i;
            } else if (s.type != row.type || kept) {
                stored.removeAt(i);
            } else {
                kept = true;
                ++i;
            }
        }
        if (!kept)
            stored.insert(qMin(k, stored.size()), row);
    }
    return stored;
}

// Reads dataList, the rows as loaded and merged, not the combos, so choices made in an open dialog
// are not seen here.
QString CParserSettings::getIdField(CParserSettings* settings, QString name)
{
    if (!settings)
        return QString();
    for (const dataType& row : qAsConst(settings->dataList))
        if (row.name == name)
            return row.idName;
    return QString();
}

// The order of steps matters: settingKey must be chosen before the stored value is read,
// visibility is applied to the merged rows, buildRows needs isHide, and fitToScreen counts the
// visible rows.
CParserSettings::CParserSettings(CDataFile* file, QString keyList, QWidget* parent, bool updater)
    : QDialog(parent)
    , file(file)
{
    setWindowTitle(t(QStringLiteral("Parser Settings")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    scrollArea = new QScrollArea(this);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setBackgroundRole(QPalette::Dark);
    contentFrame = new QFrame;
    contentFrame->resize(300, 300);
    rowsLayout = new QGridLayout(contentFrame);
    scrollArea->setWidget(contentFrame);

    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(3, 3, 3, 9);
    mainLayout->addWidget(scrollArea);
    buttonLayout = new QHBoxLayout;
    buttonLayout->setSpacing(50);
    doneButton = new QPushButton(t(QStringLiteral("Done")), this);
    doneButton->setFixedSize(80, 20);
    buttonLayout->addWidget(doneButton);
    mainLayout->addLayout(buttonLayout);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);

    // The updater's mapping starts, on first use, as a copy of the regular mapping, so the first
    // updater dialog preselects the user's regular choices.
    if (updater) {
        settingKey = OptionKeys::parserUpdaterSetting;
        if (file && file->doc.options.value(settingKey).isEmpty())
            file->doc.options.insert(settingKey, file->doc.options.value(OptionKeys::parserSetting));
    } else {
        settingKey = OptionKeys::parserSetting;
    }

    QList<dataType> stored;
    if (file) {
        const QString value = file->doc.options.value(settingKey);
        if (!value.isEmpty())
            stored = readStored(value);
    }
    // If parserFieldSet returns no rows and the stored list is not empty, the sizes differ, the
    // merge loop does nothing, and the stored rows are used as they are.
    const QList<dataType> fieldSet =
        keyList.contains(newScriptMarker) ? parserFieldSet() : builtInFieldSet();
    dataList = mergeRows(stored, fieldSet);

    // With an empty keyList, isHide stays false as readStored, the built-in set and mergeRows left
    // it, so every row is shown.
    if (!keyList.isEmpty())
        applyVisibility(keyList);
    buildRows();
    fitToScreen();
}

// Writes one record per row in boxList order, hidden rows included, so a hidden row keeps its
// choice. A "None" choice writes an empty id.
CParserSettings::~CParserSettings()
{
    if (!file)
        return;
    QStringList records;
    records.reserve(boxList.size());
    for (const boxName& row : qAsConst(boxList)) {
        const QString id = row.box->currentData().toString();
        records.append(QString::number(row.type) + pieceSeparator + row.name + pieceSeparator + id);
    }
    // An option write, not an edit of the collection: it must not raise the modified flag.
    file->doc.options.insert(settingKey, records.join(recordSeparator));
}

// The parser file's own field set. The data folder comes from the collection's settings; the
// host runs without a collection and lives only for this question.
QList<dataType> CParserSettings::parserFieldSet() const
{
    // Without a collection or its settings there is no data folder, so the field set is empty.
    if (!file || !file->settings)
        return QList<dataType>();
    // setScript runs the Init part that lists the parsers. getFieldSetTmp then runs the field-set
    // part, which calls back setFieldsSetTmp.
    Script host;
    host.setScript(Script::loadParsers(file->settings->dataFolder + QStringLiteral("/VarnelZR/")));
    return host.getFieldSetTmp();
}

void CParserSettings::applyVisibility(const QString& keyList)
{
    // In the own-field-set case, a name must appear between semicolons. "NEW_SCRIPT;Title;Year;"
    // shows "Year" but would not show "Ye"; the marker's own semicolon opens the first name.
    const bool ownFieldSet = keyList.contains(newScriptMarker);
    for (dataType& row : dataList) {
        bool shown;
        if (alwaysShown(row.name)) {
            shown = true;
        } else if (ownFieldSet) {
            shown = keyList.contains(QLatin1Char(';') + row.name + QLatin1Char(';'));
        } else {
            // For an older parser, the test is a plain substring test of the setter against the
            // script text.
            const QString setter = setterOf(row.name);
            shown = !setter.isEmpty() && keyList.contains(setter);
        }
        row.isHide = !shown;
    }
}

void CParserSettings::showEvent(QShowEvent* event)
{
    // The styling is done before the base handler runs; applyStyle does its work on the first show
    // only.
    applyStyle();
    QDialog::showEvent(event);
}

// Most objects are built only to read the mapping (every add from the web, every item of a
// Colnect import) and never shown; a style sheet per row widget costs far more than building the
// rows, so the sheets wait for the first show.
void CParserSettings::applyStyle()
{
    CAppStyle* style = file && file->settings ? file->settings->style : nullptr;
    // m_styled is set only once a style exists, so a show without a style leaves the styling for a
    // later show.
    if (m_styled || !style)
        return;
    m_styled = true;
    style->setWidgetStyle(doneButton, DLG_MANAGER, WT_OK_BUTTON);
    for (int r = 0; r < boxList.size(); ++r) {
        // buildRows places row r at grid row r and appends it to boxList in the same order, so
        // column 0 of grid row r is the label for boxList row r.
        style->setWidgetStyle(rowsLayout->itemAtPosition(r, 0)->widget(), DLG_MANAGER, WT_LABEL);
        style->setWidgetStyle(boxList.at(r).box, DLG_MANAGER, WT_COMBO);
    }
}

void CParserSettings::buildRows()
{
    // The "None" entry carries empty data: it matches an empty idName at index 0, and the
    // destructor writes an empty id for it.
    const QString none = t(QStringLiteral("None"));
    for (int r = 0; r < dataList.size(); ++r) {
        const dataType& row = dataList.at(r);
        // Names come from downloaded parsers: shown as text, never as markup.
        auto* label = new QLabel(QStringLiteral("<font color=\"black\">%1</font>").arg(row.name.toHtmlEscaped()),
                                 contentFrame);
        label->setMaximumSize(120, 20);
        rowsLayout->addWidget(label, r, 0);

        auto* box = new QComboBox(contentFrame);
        box->resize(120, 20);
        box->setMaximumSize(120, 20);
        rowsLayout->addWidget(box, r, 1);

        box->addItem(none, QString());
        if (file) {
            // A stored id whose field does not suit the row, or no longer exists, matches no
            // entry. The combo then stays on "None", and the destructor writes an empty id.
            for (const CDataFile::sdtype& field : qAsConst(file->doc.fields))
                if (fieldSuits(row.type, field.type))
                    box->addItem(field.title, field.fieldID);
        }
        // Field ids need not be unique: of several equal ones the first is taken.
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemData(i).toString() == row.idName) {
                box->setCurrentIndex(i);
                break;
            }
        }

        // Hidden rows still get a combo and a boxList entry, so the destructor writes their choice
        // back.
        if (row.isHide) {
            label->hide();
            box->hide();
        }
        boxList.append(boxName{row.name, box, row.type});
    }
}

void CParserSettings::fitToScreen()
{
    int visible = 0;
    for (const dataType& row : qAsConst(dataList))
        if (!row.isHide)
            ++visible;
    // For example, 10 visible rows give a 275×315 content frame.
    contentFrame->setFixedSize(275, 25 * visible + 65);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // With 10 visible rows the dialog is 370 high. If the available screen height is 500, 450 is
    // less than 500 and 370 stays. With 20 rows, 700 reaches the limit and the height becomes 390.
    const int rowsHeight = 25 * visible + 120;
    // Beyond the screen the dialog stops growing and the rows scroll.
    int height = rowsHeight;
    if (screen && 25 * visible + 200 >= screen->availableGeometry().height())
        height = screen->availableGeometry().height() - 110;
    resize(285, height);
    setFixedWidth(285);
    setMaximumHeight(height);
}

// Without a collection, its settings or a translator, the text is returned untranslated.
QString CParserSettings::t(const QString& text) const
{
    if (file && file->settings && file->settings->translator)
        return file->settings->translator->t(text);
    return text;
}
