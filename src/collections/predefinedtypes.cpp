/*
 * Builds the fields and pages of a new collection from a type id chosen in the new-collection
 * dialog. constructBaseFile clears the document, gives it a title, picture and random ID, and adds
 * three entry pages plus every standard field from kBaseFields. applyStaticNumbers then gives
 * standard fields their field numbers and card groups. applyType either replaces everything with
 * the template rows or rewrites titles, value lists, entry types and sizes of the fields its type
 * lists. Date columns are then widened and the template item gets its starting quantity and
 * status. The tables are read-only statics, and typeList and typeName expose the type names to the
 * dialog.
 */
#include "predefinedtypes.h"

#include "appsettings.h"
#include "datafile.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QStringList>
#include <QVector>

namespace {

// Short names for the entry types, so the tables below stay readable.
enum FieldType {
    // Each alias has the same value as its CDataFile entry type, so table rows can be stored
    // straight into a field's int type and compared with it later.
    Number = CDataFile::ET_NUMBER,
    Integer = CDataFile::ET_INTEGER,
    Date = CDataFile::ET_DATE,
    String = CDataFile::ET_STRING,
    Text = CDataFile::ET_TEXT,
    ImageList = CDataFile::ET_IMAGELIST,
    Category = CDataFile::ET_CATEGORY,
    FixedCategory = CDataFile::ET_FIXEDCATEGORY,
    Tags = CDataFile::ET_TAGS,
    Rating = CDataFile::ET_RATING,
    Icon = CDataFile::ET_ICON,
};

// Two cell coordinates in one int, y in steps of 256: packCells(1, 3) = 769 and packCells(40, 2) =
// 552. An x of 256 or more would spill into y.
constexpr int packCells(int x, int y)
{
    return x + 256 * y;
}

// The number of entries in kTypeNames (ids 0 to 44); typeName and applyType reject ids outside it.
const int kTypeCount = 45;
// Ids of the two template types in kTypeNames. Empty Template takes the first three template rows
// (title, thumb, images); Simple Template takes all of them.
const int kSimpleTemplate = 41;
const int kEmptyTemplate = 44;
const int kEmptyTemplateFields = 3;
// The edge in pixels of the picture taken from a chosen icon.
const int kPictureSize = 96;

// Type names, indexed by type id.
const char* const kTypeNames[] = {
    "Custom",
    "Watch",
    "Wine",
    "Cars",
    "Motorcycles",
    "Insects",
    "Bottles & Cans",
    "Caps",
    "Cameras",
    "Antiquariate",
    "Cactuses and Succulents",
    "Plants",
    "Keys",
    "Herbarium",
    "Canister",
    "Books",
    "Comics",
    "Ducks",
    "Gnomes",
    "Rocks & Minerals",
    "Models",
    "Money",
    "Coins",
    "Stamps",
    "Movies",
    "Music",
    "Records",
    "Glass Marbles",
    "Medals",
    "Shells",
    "Autographs",
    "Snow Globes",
    "Guns",
    "Cold weapons",
    "Barbie",
    "Bears",
    "Toys",
    "Painting",
    "Clothes and Things",
    "Sport Inventory",
    "Collectible Cards",
    "Simple Template",
    "Software",
    "Games",
    "Empty Template",
};
// The order in which the new-collection dialog lists the types, which sorts them neither by id nor
// by name.
const int kDialogOrder[] = {44, 20, 0,  41, 1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 10, 11, 13, 14, 15, 16, 17, 18, 19,
                            21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 43};

// Built once on first call and returned by reference, so every field that uses the list copies the
// same values. The first value is the status a new item starts with (see fillTemplateItem).
const QStringList& statusValues()
{
    static const QStringList values = {
        "In collection", "On loan", "For sale", "Wanted", "On order", "Missed", "Sold"
    };
    return values;
}

// The preset values of the standard "condition" field.
const QStringList& conditionValues()
{
    static const QStringList values = {
        "New", "Almost New", "Slightly used", "Used", "Poor", "Broken"
    };
    return values;
}

// The preset values of the standard "color" field.
const QStringList& colorValues()
{
    static const QStringList values = {
        "White", "Yellow", "Fuchsia", "Red", "Silver", "Gray", "Olive", "Purple", "Maroon", "Aqua", "Lime",
        "Teal", "Green", "Blue", "Navy", "Black"
    };
    return values;
}

// The preset values of the standard "country" field.
const QStringList& countryValues()
{
    static const QStringList values = {
        "Afghanistan", "Akrotiri", "Albania", "Algeria", "American Samoa", "Andorra", "Angola", "Anguilla",
        "Antarctica", "Antigua and Barbuda", "Argentina", "Armenia", "Aruba", "Ashmore and Cartier Islands",
        "Australia", "Austria", "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados",
        "Bassas da India", "Belarus", "Belgium", "Belize", "Benin", "Bermuda", "Bhutan", "Bolivia",
        "Bosnia and Herzegovina", "Botswana", "Bouvet Island", "Brazil", "British Indian Ocean Territory",
        "British Virgin Islands", "Brunei", "Bulgaria", "Burkina Faso", "Burma", "Burundi", "Cambodia",
        "Cameroon", "Canada", "Cape Verde", "Cayman Islands", "Central African Republic", "Chad", "Chile",
        "China", "Christmas Island", "Clipperton Island", "Cocos (Keeling) Islands", "Colombia", "Comoros",
        "Congo, Democratic Republic of the", "Congo, Republic of the", "Cook Islands", "Coral Sea Islands",
        "Costa Rica", "Cote d'Ivoire", "Croatia", "Cuba", "Cyprus", "Czech Republic", "Denmark", "Dhekelia",
        "Djibouti", "Dominica", "Dominican Republic", "Ecuador", "Egypt", "El Salvador", "Equatorial Guinea",
        "Eritrea", "Estonia", "Ethiopia", "Europa Island", "Falkland Islands (Islas Malvinas)",
        "Faroe Islands", "Fiji", "Finland", "France", "French Guiana", "French Polynesia",
        "French Southern and Antarctic Lands", "Gabon", "Gambia", "Gaza Strip", "Georgia", "Germany", "Ghana",
        "Gibraltar", "Glorioso Islands", "Greece", "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala",
        "Guernsey", "Guinea", "Guinea-Bissau", "Guyana", "Haiti", "Heard Island and McDonald Islands",
        "Holy See (Vatican City)", "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia",
        "Iran", "Iraq", "Ireland", "Isle of Man", "Israel", "Italy", "Jamaica", "Jan Mayen", "Japan",
        "Jersey", "Jordan", "Juan de Nova Island", "Kazakhstan", "Kenya", "Kiribati", "Korea, North",
        "Korea, South", "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya",
        "Liechtenstein", "Lithuania", "Luxembourg", "Macau", "Macedonia", "Madagascar", "Malawi", "Malaysia",
        "Maldives", "Mali", "Malta", "Marshall Islands", "Martinique", "Mauritania", "Mauritius", "Mayotte",
        "Mexico", "Micronesia, Federated States of", "Moldova", "Monaco", "Mongolia", "Montserrat", "Morocco",
        "Mozambique", "Namibia", "Nauru", "Navassa Island", "Nepal", "Netherlands", "Netherlands Antilles",
        "New Caledonia", "New Zealand", "Nicaragua", "Niger", "Nigeria", "Niue", "Norfolk Island",
        "Northern Mariana Islands", "Norway", "Oman", "Pakistan", "Palau", "Panama", "Papua New Guinea",
        "Paracel Islands", "Paraguay", "Peru", "Philippines", "Pitcairn Islands", "Poland", "Portugal",
        "Puerto Rico", "Qatar", "Reunion", "Romania", "Russia", "Rwanda", "Saint Helena",
        "Saint Kitts and Nevis", "Saint Lucia", "Saint Pierre and Miquelon",
        "Saint Vincent and the Grenadines", "Samoa", "San Marino", "Sao Tome and Principe", "Saudi Arabia",
        "Senegal", "Serbia and Montenegro", "Seychelles", "Sierra Leone", "Singapore", "Slovakia", "Slovenia",
        "Solomon Islands", "Somalia", "South Africa", "South Georgia and the South Sandwich Islands", "Spain",
        "Spratly Islands", "Sri Lanka", "Sudan", "Suriname", "Svalbard", "Swaziland", "Sweden", "Switzerland",
        "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Timor-Leste", "Togo", "Tokelau", "Tonga",
        "Trinidad and Tobago", "Tromelin Island", "Tunisia", "Turkey", "Turkmenistan",
        "Turks and Caicos Islands", "Tuvalu", "Uganda", "Ukraine", "United Arab Emirates", "United Kingdom",
        "United States", "Uruguay", "Uzbekistan", "Vanuatu", "Venezuela", "Vietnam", "Virgin Islands",
        "Wake Island", "Wallis and Futuna", "West Bank", "Western Sahara", "Yemen", "Zambia", "Zimbabwe"
    };
    return values;
}

// The preset values of the standard "lang" field.
const QStringList& languageValues()
{
    static const QStringList values = {
        "Afrikaans", "Albanian", "Amharic", "Arabic", "Armenian", "Assamese", "Aymara", "Azerbaijani",
        "Basque", "Belarusian", "Bengali", "Bislama", "Bosnian", "Bulgarian", "Burmese", "Catalan",
        "Chinese, Mandarin", "Chinese, Cantonese", "Croatian", "Czech", "Danish", "Dhivehi", "Dutch",
        "Dzongkha", "English", "Estonian", "Fijian", "Filipino", "Finnish", "French", "Frisian", "Gagauz",
        "Galician", "Georgian", "German", "Greek", "Guarani", "Gujarati", "Haitian Creole", "Hebrew", "Hindi",
        "Hiri Motu", "Hungarian", "Icelandic", "Indonesian", "Inuinnaqtun", "Inuktitut", "Irish", "Italian",
        "Japanese", "Kannada", "Kashmiri", "Kazakh", "Khmer", "Korean", "Kurdish", "Kyrgyz", "Lao", "Latin",
        "Latvian", "Lithuanian", "Luxembourgish", "Macedonian", "Malagasy", "Malay", "Malayalam", "Maltese",
        "Manx Gaelic", "Maori", "Marathi", "Mayan", "Moldovan", "Mongolian", "Montenegrin", "Nahuatl",
        "Ndebele", "Nepali", "New Zealand SL", "Northern Sotho", "Norwegian", "Occitan", "Oriya", "Ossetian",
        "Papiamento", "Pashto", "Persian", "Polish", "Portuguese", "Punjabi", "Quechua", "Romanian",
        "Romansh", "Russian", "Sanskrit", "Sarikoli", "Scottish Gaelic", "Serbian", "Shona", "Sindhi",
        "Sinhala", "Slovak", "Slovene", "Somali", "Sotho", "Spanish", "Sranan Tongo", "Swahili", "Swati",
        "Swedish", "Tagalog", "Tamil", "Telugu", "Tetum", "Thai", "Tok Pisin", "Tsonga", "Tswana", "Turkish",
        "Turkmen", "Ukrainian", "Urdu", "Uzbek", "Venda", "Vietnamese", "Welsh", "Xhosa", "Yiddish", "Yoruba",
        "Zulu"
    };
    return values;
}
// One row of the standard-field table. Positions and sizes are kept here as separate cell
// coordinates; baseField packs each pair with packCells into the single ints the document stores.
struct BaseField {
    const char* title;
    const char* fieldId;
    int type;
    int page;
    int titleX, titleY, titleW, titleH;
    int editorX, editorY, editorW, editorH;
    int gridPos;
    int gridWidth;
    int fieldClass;
    int gridColumn;
    int cardStyle;
    // Any nonzero value becomes flag 1 in the stored ints; only Price and Est.Value set it.
    int currency;
    // Called to get the field's preset values; nullptr leaves the field's value list as the
    // definition was built.
    const QStringList& (*values)();
};

// title, text ID, entry type, page, title cell x y, title size w h, editor cell x y, editor size w h,
// grid column, grid width, class, grid eligibility, old card style, currency, value list
const BaseField kBaseFields[] = {
    {"Title", "title", String, 1, 1, 1, 80, 2, 1, 3, 80, 4, 2, 250, 1, 1, 1, 0, nullptr},
    {"Thumbnail", "thumb", Icon, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 60, 0, 0, 0, 0, nullptr},
    {"Images", "images", ImageList, 1, 1, 48, 40, 2, 1, 50, 80, 16, 0, 130, 4, 2, 1, 0, nullptr},
    {"Manufacturer", "manufacturer", Category, 1, 1, 8, 40, 2, 1, 10, 40, 3, 3, 120, 2, 1, 0, 0, nullptr},
    {"Date", "date", Date, 1, 43, 8, 18, 2, 43, 10, 18, 3, 4, 60, 2, 1, 0, 0, nullptr},
    {"ID or Serial", "id", String, 1, 62, 8, 18, 2, 62, 10, 18, 3, 0, 60, 6, 1, 0, 0, nullptr},
    {"Status", "stat", FixedCategory, 1, 1, 14, 18, 2, 1, 16, 18, 3, 5, 100, 6, 1, 0, 0, statusValues},
    {"BarCode", "code", String, 1, 21, 14, 20, 2, 21, 16, 20, 3, 0, 100, 1, 1, 0, 0, nullptr},
    {"Quantity", "quantity", Integer, 1, 1, 20, 12, 2, 1, 22, 12, 3, 6, 60, 3, 1, 0, 0, nullptr},
    {"Price", "price", Number, 1, 14, 20, 13, 2, 14, 22, 13, 3, 7, 60, 3, 1, 0, 1, nullptr},
    {"Est.Value", "value", Number, 1, 28, 20, 13, 2, 28, 22, 13, 3, 0, 60, 3, 1, 0, 1, nullptr},
    {"Rating", "rating", Rating, 1, 43, 14, 18, 2, 43, 16, 18, 3, 8, 60, 5, 1, 0, 0, nullptr},
    {"My Rating", "myrating", Rating, 1, 62, 14, 18, 2, 62, 16, 18, 3, 0, 60, 5, 1, 0, 0, nullptr},
    {"Media", "media", Category, 1, 1, 26, 19, 2, 1, 28, 19, 3, 0, 60, 6, 1, 0, 0, nullptr},
    {"Type", "type", Tags, 1, 1, 31, 20, 2, 1, 33, 20, 14, 0, 60, 6, 1, 0, 0, nullptr},
    {"Genre", "genre", Tags, 1, 22, 26, 19, 2, 22, 28, 19, 19, 0, 60, 6, 1, 0, 0, nullptr},
    {"Rarity", "rarity", Rating, 1, 43, 20, 18, 2, 43, 22, 18, 3, 0, 60, 6, 1, 0, 0, nullptr},
    {"Date Acquired", "adate", Date, 1, 43, 32, 18, 2, 43, 34, 18, 3, 0, 60, 6, 1, 0, 0, nullptr},
    {"Category", "categ", Category, 1, 43, 26, 37, 2, 43, 28, 37, 3, 0, 60, 6, 1, 0, 0, nullptr},
    {"Condition", "condition", FixedCategory, 1, 43, 37, 20, 2, 43, 39, 20, 3, 0, 60, 6, 1, 0, 0, conditionValues},
    {"Defects", "defects", String, 1, 43, 42, 37, 2, 43, 44, 37, 3, 0, 60, 6, 1, 0, 0, nullptr},
    {"Description", "descr", Text, 2, 1, 1, 80, 2, 1, 3, 80, 16, 0, 60, 1, 3, 0, 0, nullptr},
    {"Country", "country", Category, 2, 1, 20, 20, 2, 1, 22, 20, 3, 0, 60, 3, 1, 0, 0, countryValues},
    {"Address", "addr", String, 2, 22, 20, 59, 2, 22, 22, 59, 3, 0, 60, 2, 1, 0, 0, nullptr},
    {"Size", "size", String, 2, 1, 26, 20, 2, 1, 28, 20, 3, 0, 60, 6, 1, 0, 0, nullptr},
    {"Color", "color", Category, 2, 22, 26, 20, 2, 22, 28, 20, 3, 0, 60, 6, 1, 0, 0, colorValues},
    {"Language", "lang", Category, 2, 44, 26, 20, 2, 44, 28, 20, 3, 0, 60, 6, 1, 0, 0, languageValues},
    {"Notes", "notes", Text, 2, 1, 33, 80, 2, 1, 35, 80, 8, 0, 60, 1, 3, 0, 0, nullptr},
    {"Comments", "comments", Text, 2, 1, 44, 80, 2, 1, 46, 80, 8, 0, 60, 1, 3, 0, 0, nullptr},
    {"Links", "links", Text, 2, 1, 55, 80, 2, 1, 57, 80, 8, 0, 60, 1, 3, 0, 0, nullptr},
    {"Custom field 1", "custom1", String, 3, 1, 1, 80, 2, 1, 3, 80, 3, 0, 60, 2, 1, 0, 0, nullptr},
    {"Custom field 2", "custom2", String, 3, 1, 7, 80, 2, 1, 9, 80, 3, 0, 60, 2, 1, 0, 0, nullptr},
    {"Custom field 3", "custom3", String, 3, 1, 13, 80, 2, 1, 15, 80, 3, 0, 60, 2, 1, 0, 0, nullptr},
    {"Custom field 4", "custom4", String, 3, 1, 19, 80, 2, 1, 21, 80, 3, 0, 60, 2, 1, 0, 0, nullptr},
    {"Custom field 5", "custom5", Text, 3, 1, 25, 80, 2, 1, 27, 80, 16, 0, 60, 2, 3, 0, 0, nullptr},
};

// Static field numbers and card groups by text ID; item-card layouts refer to fields by them.
// "custom6" to "custom9" match no standard field.
struct StaticNumber {
    // Matched exactly against a field's text ID.
    const char* fieldId;
    int fieldCode;
    int cardGroup;
};

// applyStaticNumbers takes the first row whose text ID matches. "thumb" has no row, so it keeps
// the codes its definition was built with.
const StaticNumber kStaticNumbers[] = {
    {"title", 0, 4},
    {"manufacturer", 1, 0},
    {"date", 2, 0},
    {"categ", 3, 0},
    {"media", 4, 0},
    {"genre", 5, 0},
    {"type", 6, 0},
    {"rating", 7, 0},
    {"rarity", 8, 0},
    {"quantity", 9, 0},
    {"price", 10, 0},
    {"value", 11, 0},
    {"country", 12, 0},
    {"size", 13, 0},
    {"color", 14, 0},
    {"lang", 15, 0},
    {"id", 16, 0},
    {"code", 17, 0},
    {"myrating", 18, 1},
    {"stat", 19, 1},
    {"adate", 20, 2},
    {"condition", 21, 2},
    {"defects", 22, 2},
    {"descr", 23, 2},
    {"addr", 24, 2},
    {"notes", 25, 2},
    {"comments", 26, 2},
    {"links", 27, 2},
    {"custom1", 28, 2},
    {"custom2", 29, 2},
    {"custom3", 30, 2},
    {"custom4", 31, 2},
    {"custom5", 32, 2},
    {"images", 33, 3},
    {"custom6", 34, 2},
    {"custom7", 35, 2},
    {"custom8", 36, 2},
    {"custom9", 37, 2},
};

// The two template types replace the standard fields by these; the Empty Template takes the first
// three. The integers are stored as given, in stored order.
struct TemplateField {
    // Text ID that fillTemplateItem and applyFieldChanges look fields up by.
    const char* fieldId;
    const char* title;
    int type;
    // Copied unchanged by setStoredInts, so positions here are already packed: the title row's 257
    // and 769 are packCells(1, 1) and packCells(1, 3), and 592 and 1104 are sizes (80, 2) and (80,
    // 4). Every row puts 100 at index 13 (field number) and 0 at index 14 (card group).
    int ints[17];
    // Preset values copied into the field. This status list has no "Sold", unlike statusValues.
    QStringList values;
};

// Row order matters: the Empty Template builds from the first kEmptyTemplateFields rows, so title,
// thumb and images must stay first.
const QVector<TemplateField>& templateFields()
{
    // Built once on first call; QStringList members rule out a constant array initialised at
    // compile time.
    static const QVector<TemplateField> fields = {
        {"title", "Item", String, {1, 1, 1, 257, 769, 0, 0, 592, 1104, 0, 0, 250, 1, 100, 0, 0, 0}, {}},
        {"thumb", "Thumbnail", Icon, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0}, {}},
        {"images", "Images", ImageList, {0, 4, 1, 12289, 12801, 0, 0, 552, 4176, 0, 0, 130, 2, 100, 0, 0, 0}, {}},
        {"manufacturer", "Made By", Category, {2, 2, 1, 2049, 2561, 0, 0, 548, 804, 0, 0, 120, 1, 100, 0, 0, 0}, {}},
        {"categ", "Make/Model", Category, {3, 2, 1, 2088, 2600, 0, 0, 552, 808, 0, 0, 120, 1, 100, 0, 0, 0}, {}},
        {"id", "ID or Serial", String, {4, 6, 1, 3624, 4136, 0, 0, 552, 808, 0, 0, 80, 1, 100, 0, 0, 0}, {}},
        {"stat", "Status", FixedCategory, {0, 6, 1, 6657, 7169, 0, 0, 530, 786, 0, 0, 100, 1, 100, 0, 0, 0}, {
            "In collection", "On loan", "For sale", "Wanted", "On order", "Missed"
        }},
        {"type", "Series", Category, {6, 1, 1, 3585, 4097, 0, 0, 548, 804, 0, 0, 100, 1, 100, 0, 0, 0}, {}},
        {"quantity", "Quantity", Integer, {7, 3, 1, 5134, 5646, 0, 0, 525, 781, 0, 0, 60, 1, 100, 0, 0, 0}, {}},
        {"price", "Cost", Number, {8, 3, 1, 5121, 5633, 0, 0, 524, 780, 0, 0, 60, 1, 100, 0, 0, 1}, {}},
        {"notes", "Notes", Text, {0, 1, 1, 8449, 8961, 0, 0, 592, 2128, 0, 0, 60, 3, 100, 0, 0, 0}, {}},
    };
    // The same vector on every call, so templates never differ between collections made in one
    // session.
    return fields;
}

// What a type changes in one standard field. Every change empties the field's value list, also
// when no new values follow.
struct FieldChange {
    const char* fieldId;
    // When set, the new title replaces the field's title.
    const char* title;  // nullptr: the field keeps its title
    // Always replaces the field's value list, so an empty list here clears the standard presets
    // (for example Wine's "media" loses nothing but keeps no values).
    QStringList values;
    // One of the entry types, given when the type changes what the field holds, as Software does
    // for "rarity", "condition" and "defects".
    int entryType = -1;  // -1: the field keeps its entry type
    // Packed with packCells; titleSize and editorSize are written together and only when titleSize
    // is positive.
    int titleSize = 0;   // 0: the field keeps its sizes
    int editorSize = 0;
};

// All the changes of one type. applyFieldChanges uses only the first entry with a matching id.
struct TypeChanges {
    int typeId;
    QVector<FieldChange> changes;
};

// The table has entries for ids 1 to 40, 42 and 43. Custom (0) and the two templates have none, so
// those types never reach it or find nothing in it.
const QVector<TypeChanges>& typeChanges()
{
    // Each change names a standard field by text ID. A text ID the document does not hold is
    // skipped, not an error.
    static const QVector<TypeChanges> table = {
        {1, {  // Watch
            {"categ", "Category", {
                "Antique Watches", "Candle clock", "Clock", "Hand Watches", "Hourglass", "Pendulum clock",
                "Pocket Watches", "Sundial", "Timer", "Quartz clock", "Water clock"
            }},
            {"type", "Features", {
                "Alarm", "Calendar", "Chronograph", "Date", "FB Chronograph", "Moon phase", "Timer"
            }},
            {"genre", "Type", {
                "Analogue", "Digital", "Mechanical", "Electronic", "Diving 100m", "Diving 200m",
                "Diving 300m", "Diving 300+m", "Fashion", "Space", "Sport", "Water Res. 30m",
                "Water Res. 100m", "Water Res. 200m"
            }},
            {"media", "Custom", {}},
        }},
        {2, {  // Wine
            {"media", "Material", {}},
            {"genre", "Custom", {}},
            {"type", "Type", {}},
        }},
        {3, {  // Cars
            {"media", "Engine", {
                "I3", "I4", "I6", "V6", "V8", "V10", "W10", "W12", "W16"
            }},
            {"genre", "Features", {
                "AWD", "FWD", "RWD", "Auto Tr", "Manual Tr", "ABS", "ESP"
            }},
            {"type", "Tuning", {
                "Engine", "Body", "Interior", "Audio", "Video", "Internet", "Tires", "Suspension"
            }},
            {"categ", "Classification", {
                "Microcar (A)", "Subcompact (B)", "Compact (C)", "Midsize (D)", "Entry level luxury (D)",
                "Fullsize (E)", "Midsize luxury (E)", "Fullsize luxury (F)", "Sports (S)", "Grand tourer (S)",
                "Supercar (S)", "Covertible (S)", "Roadster (S)", "Compact minivan (M)", "Minivan (M)",
                "Mini SUV (J)", "Compact SUV (J)", "Midsize SUV (J)", "Fullsize SUV (J)", "Mini pickup",
                "Midsize pickup", "Fullsize pickup", "Fullsize heavy duty pickup"
            }},
        }},
        {4, {  // Motorcycles
            {"media", "Engine", {
                "C1", "I2", "I3", "I4", "I6", "V6"
            }},
            {"genre", "Features", {
                "Auto Tr", "Manual Tr", "ABS"
            }},
            {"type", "Tuning", {
                "Engine", "Body", "Audio", "Video", "Internet", "Tires", "Suspension"
            }},
            {"categ", "Classification", {
                "Cruiser", "Sportbike", "Dual Sport", "Off-road", "Scooter", "Moped"
            }},
        }},
        {5, {  // Insects
            {"media", "Custom", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
            {"manufacturer", "Custom", {}},
        }},
        {6, {  // Bottles & Cans
            {"media", "Material", {
                "Ceramic", "Composite", "Glass", "Metal", "Plastic", "Wood"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {7, {  // Caps
            {"media", "Custom", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {8, {  // Cameras
            {"media", "Media", {
                "8mm", "9.5mm", "16mm", "35mm", "70mm", "Digital", "Polaroid"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {9, {  // Antiquariate
            {"media", "Material", {
                "Ceramic", "Composite", "Glass", "Metal", "Plastic", "Wood"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {10, {  // Cactuses and Succulents
            {"media", "Family", {}},
            {"genre", "Environment", {}},
            {"type", "Custom", {}},
            {"categ", "Custom", {}},
            {"manufacturer", "Custom", {}},
        }},
        {11, {  // Plants
            {"media", "Custom", {}},
            {"genre", "Environment", {}},
            {"type", "Type", {}},
            {"categ", "Family", {}},
            {"manufacturer", "Custom", {}},
        }},
        {12, {  // Keys
            {"media", "Material", {}},
            {"genre", "Custom", {}},
            {"type", "Type", {}},
        }},
        {13, {  // Herbarium
            {"media", "Custom", {}},
            {"genre", "Custom", {}},
            {"type", "Type", {}},
            {"categ", "Family", {}},
            {"manufacturer", "Custom", {}},
        }},
        {14, {  // Canister
            {"media", "Custom", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {15, {  // Books
            {"media", "Format", {
                "Audio Book", "Brochure", "EBook", "Hardcover", "Kindle", "Magazine", "Paperback",
                "Mini Hardcover", "Softcover", "Turtleback"
            }},
            {"genre", "Genre", {
                "Adventure", "Animals", "Autobiography", "Comedy", "Coocking", "Crime", "Epic", "Fantasy",
                "Fiction", "Health", "Horror", "Legal", "Mystery", "Nature", "Poetry", "Psychological",
                "Reference", "Religious", "Romantic", "School", "Science Fiction", "Scientific", "Tales",
                "Thriller", "Travel", "War"
            }},
            {"type", "Type", {
                "For Dummies", "For Professionals", "Series", "Classic"
            }},
        }},
        {16, {  // Comics
            {"media", "Format", {
                "Audio Book", "Brochure", "EBook", "Hardcover", "Kindle", "Magazine", "Paperback",
                "Mini Hardcover", "Softcover", "Turtleback"
            }},
            {"genre", "Genre", {
                "Adventure", "Animals", "Autobiography", "Comedy", "Coocking", "Crime", "Epic", "Fantasy",
                "Fiction", "Health", "Horror", "Legal", "Mystery", "Nature", "Poetry", "Psychological",
                "Reference", "Religious", "Romantic", "School", "Science Fiction", "Scientific", "Tales",
                "Thriller", "Travel", "War"
            }},
            {"type", "Type", {
                "For Dummies", "For Professionals", "Series", "Classic"
            }},
        }},
        {17, {  // Ducks
            {"media", "Material", {
                "Ceramic", "Composite", "Glass", "Metal", "Plastic", "Wood"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {18, {  // Gnomes
            {"media", "Material", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {19, {  // Rocks & Minerals
            {"media", "Material", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
            {"categ", "Category", {
                "Gemstone", "Mineral", "Mineraloid", "Rock"
            }},
            {"manufacturer", "Custom", {}},
        }},
        {20, {  // Models
            {"media", "Material", {
                "Ceramic", "Composite", "Glass", "Metal", "Plastic", "Wood"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
            {"categ", "Category", {
                "Bus", "Car", "Creature", "House", "Aircraft", "Robot", "Ship", "Tank", "Truck"
            }},
        }},
        {21, {  // Money
            {"manufacturer", "Series", {}},
            {"categ", "Denomination", {}},
            {"media", "Custom", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {22, {  // Coins
            {"manufacturer", "Series", {}},
            {"categ", "Denomination", {}},
            {"media", "Material", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {23, {  // Stamps
            {"manufacturer", "Catalogue Number", {}},
            {"categ", "Type", {}},
            {"media", "Shape", {
                "Rectangular", "Circular", "Triangular", "Pentagonal"
            }},
            {"genre", "Features", {}},
            {"type", "Custom", {}},
        }},
        {24, {  // Movies
            {"media", nullptr, {
                "CD", "DV", "DVD", "DVD-RAM", "Film", "HDD", "Hi8", "SVHS", "Tape", "VHS"
            }},
            {"genre", "Genre", {
                "Adventure", "Animals", "Animation", "Biography", "Comedy", "Coocking", "Crime", "Epic",
                "Fantasy", "Fiction", "Health", "Horror", "Legal", "Mystery", "Nature", "Poetry",
                "Psychological", "Reference", "Religious", "Romantic", "School", "Science Fiction",
                "Scientific", "Tales", "Thriller", "Travel", "War"
            }},
            {"type", "Type", {
                "Documentary", "Real story", "Entertainment", "For kids"
            }},
        }},
        {25, {  // Music
            {"media", nullptr, {
                "CD", "Cassette", "DV", "DVD", "DVD-RAM", "HDD", "Hi8", "SVHS", "Tape", "VHS", "Vinyl"
            }},
            {"genre", "Genre", {
                "Pop", "Rock", "Dance", "Electronic", "Folk", "R&B", "Rap", "Classic"
            }},
            {"categ", "Artist", {}},
            {"title", "Album title", {}},
        }},
        {26, {  // Records
            {"media", nullptr, {
                "16 inch", "12 inch", "10 inch", "7 inch", "5 inch"
            }},
            {"genre", "Genre", {
                "Pop", "Rock", "Dance", "Electronic", "Folk", "Classic"
            }},
            {"categ", "Artist", {}},
            {"title", "Title", {}},
        }},
        {27, {  // Glass Marbles
            {"media", "Custom", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {28, {  // Medals
            {"media", "Material", {
                "Aluminium", "Bronze", "Glass", "Gold", "Iron", "Lead", "Nickel", "Pewter", "Plastic",
                "Platinum", "Silver", "Zinc", "Wood"
            }},
            {"categ", "Category", {}},
            {"genre", "Features", {
                "Susp. Ring"
            }},
            {"type", "Custom", {}},
        }},
        {29, {  // Shells
            {"media", "Species", {
                "Bivalves", "Gastropods", "Scaphopods", "Polyplacophorans", "Cephalopods"
            }},
            {"categ", "Shape", {}},
            {"genre", "Features", {}},
            {"type", "Custom", {}},
            {"manufacturer", "Custom", {}},
        }},
        {30, {  // Autographs
            {"media", "Media", {
                "Poster", "Book", "Magazine", "Paper", "Compact Disk", "Picture", "Photo", "Ball"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
            {"categ", "Category", {}},
            {"manufacturer", "Person or Group", {}},
        }},
        {31, {  // Snow Globes
            {"media", "Custom", {}},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {32, {  // Guns
            {"media", "Material", {
                "Bronze", "Carbon steel", "Ceramics", "Copper", "Gold", "HC steel", "Iron", "Plastic",
                "Stainless steel", "Steel", "Titanium"
            }},
            {"categ", "Category", {
                "Revolver", "Pistol", "Arquebus", "Blunderbuss", "Musket", "Lever action rifle",
                "Bolt action rifle", "Assault rifle", "Battle rifle", "Carbine", "Service rifle",
                "Sniper rifle", "Combat shotgun", "Semi-automatic shotgun", "Automatic shotgun",
                "Flamethrower", "Elephant gun", "Express rifle", "Shotgun", "Muzzleloader", "Breechloader"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {33, {  // Cold weapons
            {"media", "Material", {
                "Bronze", "Carbon steel", "Ceramics", "Copper", "Gold", "HC steel", "Iron", "Plastic",
                "Stainless steel", "Steel", "Titanium"
            }},
            {"categ", "Category", {
                "Bayonet", "Combat knife", "Cutlass", "Dagger", "Dao", "Throwing knife", "Trench knife",
                "Sabre", "Scimitar", "Shamshir", "Shiv", "Sword", "Talwar"
            }},
            {"genre", "Handle", {
                "Aluminum", "Inj.m. plastic", "Leather", "Micarta", "Plastic", "Rubber", "Steel", "Wood"
            }},
            {"type", "Custom", {}},
        }},
        {34, {  // Barbie
            {"media", "Material", {
                "Ceramic", "Composite", "Fur", "Glass", "Metal", "Plastic", "Plush", "Textile", "Wood"
            }},
            {"genre", "Custom", {}},
            {"type", "Custom", {}},
        }},
        {35, {  // Bears
            {"media", "Material", {
                "Ceramic", "Composite", "Fur", "Glass", "Metal", "Plastic", "Plush", "Textile", "Wood"
            }},
            {"type", nullptr, {
                "Cuddly", "Soft"
            }},
            {"genre", "Custom", {}},
        }},
        {36, {  // Toys
            {"media", "Material", {
                "Ceramic", "Composite", "Fur", "Glass", "Metal", "Plastic", "Plush", "Textile", "Wood"
            }},
            {"type", nullptr, {
                "Cuddly", "Soft"
            }},
            {"genre", "Kind of Toy", {
                "Amigurumi", "Doll", "Pillow Pets", "Sock Monkeys", "Stuf.Animals", "Teddy Bear", "Webkinz"
            }},
        }},
        {37, {  // Painting
            {"media", "Media", {
                "Acrylic", "Enamel", "Fresco", "Gouache", "Hot wax", "Ink", "Oil", "Pastel", "Spray",
                "Tempra", "Watercolor", "Water miscible oil"
            }},
            {"type", "Style", {
                "Western", "Modernism", "Impressionism", "Abstract", "Outsider art", "Photorealism",
                "Surrealism", "Far Eastern", "Islamic", "Indian", "African", "Contemporary Art"
            }},
            {"genre", "Idioms", {
                "Allegory", "Bodegon", "Body", "Figure", "Illustration", "Landscape", "Portrait",
                "Still life", "Veduta"
            }},
            {"categ", "Category", {}},
            {"manufacturer", "Author", {}},
        }},
        {38, {  // Clothes and Things
            {"media", "Material", {}},
            {"genre", "Custom", {}},
            {"type", "Type", {}},
        }},
        {39, {  // Sport Inventory
            {"media", "Material", {}},
            {"genre", "Custom", {}},
            {"type", "Type", {}},
        }},
        {40, {  // Collectible Cards
            {"media", "Material", {
                "Paperboard", "Thick paper", "Paper", "Cloth-like", "Plastic"
            }},
            {"categ", "Category", {
                "Artists", "Baseball", "Basketball", "Boxing", "Cigarette", "Football", "Golf", "Hockey",
                "Racing", "Tennis"
            }},
            {"genre", "Custom", {}},
            {"type", "Type", {}},
        }},
        {42, {  // Software
            {"manufacturer", "Publisher", {}},
            {"media", "Media", {
                "Box", "CD/DVD", "Download", "WebStore"
            }},
            {"id", "ID / Barcode", {}},
            {"rarity", "Serial number", {}, String, packCells(40, 2), packCells(40, 3)},
            {"categ", "Category", {
                "Audio & Multimedia", "Business & Finance", "Communications", "Desktop", "Development",
                "Education", "Games & Entertainment", "Graphic Apps", "Home & Hobby", "Mobile Apps",
                "Network & Internet", "Security & Privacy", "System Utilities"
            }},
            {"genre", "Platforms", {
                "Win XP 32", "Win XP 64", "Win Vista 32", "Win Vista 64", "Win 7 32", "Win 7 64", "Linux",
                "Mac OS 10.6", "Mac OS 10.7"
            }},
            {"type", "Type", {
                "Commercial", "Freeware", "OpenSource", "Private", "Shareware"
            }},
            {"condition", "Version", {}, String},
            {"defects", "Web Site", {}, Text},
        }},
        {43, {  // Games
            {"manufacturer", "Publisher", {}},
            {"media", "Media", {
                "Box", "CD/DVD", "Download", "WebStore", "Cartridge"
            }},
            {"id", "ID / Barcode", {}},
            {"genre", "Genre", {
                "Action", "Adventure and RPG", "Arcade", "Cards", "Casino and Lottery", "Kids", "Other",
                "Puzzles", "Simulations", "Sports", "Strategy & War"
            }},
            {"categ", "Platforms", {
                "PC", "PS1/2", "PS3", "Xbox", "Xbox 360", "Nintendo DS", "Nintendo 3DS", "Wii", "PSP",
                "Mobile", "Sega"
            }},
            {"type", "Type", {
                "Commercial", "Free"
            }},
            {"condition", "Version", {}, String},
            {"defects", "Web Site", {}, Text},
        }},
    };
    // The same table on every call; entries are read only.
    return table;
}

// The 17 stored integers of a definition, in their stored order.
void setStoredInts(CDataFile::sdtype& field, const int (&ints)[17])
{
    // Index 0 of the stored order; baseField and the template rows must both follow this order, or
    // values land in the wrong members.
    field.gridPos = ints[0];
    field.fieldClass = ints[1];
    field.page = ints[2];
    // Packed cells: index 3 and 4 are the title and editor positions, index 7 and 8 their sizes.
    field.titlePos = ints[3];
    field.editorPos = ints[4];
    // Indexes 5, 6, 9 and 10 are zero in every row these tables give.
    field.reserved5 = ints[5];
    field.reserved6 = ints[6];
    field.titleSize = ints[7];
    field.editorSize = ints[8];
    field.reserved9 = ints[9];
    field.reserved10 = ints[10];
    field.gridWidth = ints[11];
    field.gridColumn = ints[12];
    // Index 13 and 14: baseField passes in the definition's own values here, so setStoredInts
    // leaves them as they were.
    field.fieldCode = ints[13];
    field.cardGroup = ints[14];
    field.cardStyle = ints[15];
    // Index 16: 1 for the currency fields, 0 otherwise.
    field.flags = ints[16];
}

// A missing or unreadable file gives a null icon; the collection is built all the same.
QIcon resourceIcon(const QString& imagesFolder, const QString& fileName)
{
    // QPixmap::load returns false when the file is missing or cannot be decoded, and the caller
    // then gets a null icon.
    QPixmap pixmap;
    if (!pixmap.load(QDir(imagesFolder).filePath(fileName)))
        return QIcon();
    return QIcon(pixmap);
}

// One entry page: its name and the icon loaded from the images folder, which may be null.
CDataFile::sentryform entryPage(const QString& name, const QString& iconFile, const QString& imagesFolder)
{
    CDataFile::sentryform page;
    page.name = name;
    page.icon = resourceIcon(imagesFolder, iconFile);
    return page;
}

// Packs a table row into a field definition. Worked on the Title row: title cell (1, 1) becomes
// 257, editor cell (1, 3) 769, title size (80, 2) 592, editor size (80, 4) 1104.
CDataFile::sdtype baseField(const BaseField& row)
{
    CDataFile::sdtype field;
    // fieldCode and cardGroup are read from the freshly built definition, so the stored ints keep
    // their initial values until applyStaticNumbers sets them.
    const int ints[17] = {row.gridPos,
                          row.fieldClass,
                          row.page,
                          packCells(row.titleX, row.titleY),
                          packCells(row.editorX, row.editorY),
                          0,
                          0,
                          packCells(row.titleW, row.titleH),
                          packCells(row.editorW, row.editorH),
                          0,
                          0,
                          row.gridWidth,
                          row.gridColumn,
                          field.fieldCode,
                          field.cardGroup,
                          row.cardStyle,
                          row.currency ? 1 : 0};
    // Fills every stored int before type, title and ID are set below.
    setStoredInts(field, ints);
    field.type = row.type;
    field.title = QString::fromLatin1(row.title);
    field.fieldID = QString::fromLatin1(row.fieldId);
    // Only rows with a value-list function get presets; the rest keep the definition's initial
    // list.
    if (row.values)
        field.values = row.values().toVector();
    return field;
}

// Fields are appended in table order, so a field's index equals its row: title is 0, stat 6,
// quantity 8. Fields name pages 1 to 3 and Thumbnail names page 0.
void addBaseStructure(CDataFile* doc, const QString& imagesFolder)
{
    // The three pages are appended in the same order as the page numbers 1, 2 and 3 the fields
    // use.
    doc->doc.forms.append(entryPage(QStringLiteral("Main"), QStringLiteral("grp1.png"), imagesFolder));
    doc->doc.forms.append(entryPage(QStringLiteral("Item details"), QStringLiteral("grp2.png"), imagesFolder));
    doc->doc.forms.append(entryPage(QStringLiteral("Add On"), QStringLiteral("grp3.png"), imagesFolder));
    for (const BaseField& row : kBaseFields)
        doc->doc.fields.append(baseField(row));
}

// The type tables give every column 60 pixels, in which a four-digit year loses its last digits.
// Date columns start as wide as the collection's dates are in the grid's font.
void fitDateColumns(CDataFile* doc)
{
    // A document without settings is measured at scale 1.0.
    const double scale = doc->settings ? doc->settings->sizeFactor : 1.0;
    // One width for every date field, taken from the collection's date format and the size factor.
    const int width = CDataFile::dateColumnWidth(doc->doc.format.dateFormat, scale);
    for (CDataFile::sdtype& field : doc->doc.fields) {
        // qMax only widens: with a computed width of 75 a 60-pixel column becomes 75, and with 50
        // it stays 60.
        if (field.type == CDataFile::ET_DATE)
            field.gridWidth = qMax(field.gridWidth, width);
    }
}

// Sets field numbers and card groups for every field whose text ID is in kStaticNumbers. Template
// types rebuild their fields afterwards, so their fields keep the 100 and 0 from the template
// rows.
void applyStaticNumbers(CDataFile* doc)
{
    for (CDataFile::sdtype& field : doc->doc.fields) {
        for (const StaticNumber& entry : kStaticNumbers) {
            // Exact, case-sensitive match on the text ID; the break keeps the first matching row.
            if (field.fieldID == QLatin1String(entry.fieldId)) {
                field.fieldCode = entry.fieldCode;
                field.cardGroup = entry.cardGroup;
                break;
            }
        }
    }
}

// Throws away the standard fields and all three pages that addBaseStructure added and puts in a
// single "Main" page.
void buildTemplateStructure(CDataFile* doc, int typeId, const QString& imagesFolder)
{
    doc->doc.fields.clear();
    doc->doc.forms.clear();
    doc->doc.forms.append(entryPage(QStringLiteral("Main"), QStringLiteral("grp1.png"), imagesFolder));
    const QVector<TemplateField>& rows = templateFields();
    // Empty Template: 3 rows. Simple Template: all 11 rows.
    const int count = typeId == kEmptyTemplate ? kEmptyTemplateFields : rows.size();
    for (int i = 0; i < count; ++i) {
        const TemplateField& row = rows.at(i);
        CDataFile::sdtype field;
        // Template rows already hold packed positions and their own field numbers, so the ints go
        // in as they are.
        setStoredInts(field, row.ints);
        field.type = row.type;
        field.title = QString::fromLatin1(row.title);
        field.fieldID = QString::fromLatin1(row.fieldId);
        // Every template field gets its row's list, which is empty for all rows but "stat".
        field.values = row.values.toVector();
        doc->doc.fields.append(field);
    }
}

// Applies the first typeChanges entry with this id. The return after it skips any later entry with
// the same id; an id with no entry changes nothing.
void applyFieldChanges(CDataFile* doc, int typeId)
{
    for (const TypeChanges& type : typeChanges()) {
        if (type.typeId != typeId)
            continue;
        for (const FieldChange& change : type.changes) {
            // Lookup by text ID, so a change works wherever the field sits in the list.
            const int index = doc->indexByFieldID(QString::fromLatin1(change.fieldId));
            // A change naming a field the document lacks is skipped.
            if (index < 0)
                continue;
            CDataFile::sdtype& field = doc->doc.fields[index];
            if (change.title)
                field.title = QString::fromLatin1(change.title);
            // Runs for every change, so a change with an empty list clears the field's presets.
            field.values = change.values.toVector();
            if (change.entryType >= 0)
                field.type = change.entryType;
            // Worked for Software's "rarity": titleSize 552 is packCells(40, 2) and editorSize 808
            // is packCells(40, 3). Changes that give no sizes keep both.
            if (change.titleSize > 0) {
                field.titleSize = change.titleSize;
                field.editorSize = change.editorSize;
            }
        }
        return;
    }
}

// Custom (0) and ids outside the table keep the standard structure unchanged.
void applyType(CDataFile* doc, int typeId, const QString& imagesFolder)
{
    if (typeId < 1 || typeId >= kTypeCount)
        return;
    // Both templates replace the structure, so no type changes apply to them.
    if (typeId == kSimpleTemplate || typeId == kEmptyTemplate)
        buildTemplateStructure(doc, typeId, imagesFolder);
    else
        applyFieldChanges(doc, typeId);
}

// Entry types whose item value fillTemplateItem writes as a QString; the status default is set
// only for these.
bool holdsText(int type)
{
    return type == String || type == Text || type == Category || type == FixedCategory;
}

// A new item counts one piece and starts as held in the collection.
void fillTemplateItem(CDataFile* doc)
{
    // A document with no template item gets no defaults.
    CDataFile::slinedata* item = doc->doc.templateItem;
    if (!item)
        return;
    // Called before the values are read; the size and null-pointer checks below apply to what it
    // leaves in values.
    doc->construcDataLine(item);
    const QVector<CDataFile::sdtype>& fields = doc->doc.fields;

    const int quantity = doc->indexByFieldID(QStringLiteral("quantity"));
    // Index 0 is excluded along with fields not found. The Integer type check makes the int cast
    // match the stored value. The Empty Template has no quantity field, so nothing is set there.
    if (quantity > 0 && quantity < item->values.size() && fields.at(quantity).type == Integer
        && item->values.at(quantity))
        *static_cast<int*>(item->values.at(quantity)) = 1;

    // In the standard layout and the Simple Template "stat" sits at index 6.
    const int status = doc->indexByFieldID(QStringLiteral("stat"));
    // The first preset value is the starting status, "In collection" in both status lists. A
    // status field whose presets were cleared gets no default.
    if (status > 0 && status < item->values.size() && holdsText(fields.at(status).type)
        && !fields.at(status).values.isEmpty() && item->values.at(status))
        *static_cast<QString*>(item->values.at(status)) = fields.at(status).values.first();
}

QImage collectionPicture(const QIcon& icon, const QString& imagesFolder)
{
    if (!icon.isNull())
        return icon.pixmap(QSize(kPictureSize, kPictureSize), QIcon::Normal, QIcon::Off).toImage();
    return QImage(QDir(imagesFolder).filePath(QStringLiteral("ctdef.png")));
}

} // namespace

// One entry per id in dialog order: 45 entries, each id once, starting with Empty Template,
// Models, Custom and Simple Template.
QList<CPredefinedTypes::sColTypeNames> CPredefinedTypes::typeList()
{
    QList<sColTypeNames> list;
    for (int id : kDialogOrder)
        list.append({id, QString::fromLatin1(kTypeNames[id])});
    return list;
}

// Ids outside 0 to 44 give an empty string.
QString CPredefinedTypes::typeName(int typeId)
{
    if (typeId < 0 || typeId >= kTypeCount)
        return QString();
    return QString::fromLatin1(kTypeNames[typeId]);
}

// The order matters: the standard fields must exist before static numbers and type changes look
// them up by text ID. Date widths come after applyType, which may add, drop or retype fields. The
// template item is filled last, from the final field list. A null document is ignored.
void CPredefinedTypes::constructBaseFile(CDataFile* doc, const QString& title, const QIcon& icon, int typeId,
                                         const QString& imagesFolder)
{
    if (!doc)
        return;
    doc->clearDoc();
    doc->doc.title = title;
    doc->doc.picture = collectionPicture(icon, imagesFolder);
    addBaseStructure(doc, imagesFolder);
    // Stored even when applyType ignores it because it is out of range.
    doc->doc.typeId = typeId;
    doc->doc.uniqueId = newUniqueId();
    applyStaticNumbers(doc);
    applyType(doc, typeId, imagesFolder);
    fitDateColumns(doc);
    fillTemplateItem(doc);
}

QString CPredefinedTypes::newUniqueId()
{
    // Drawn from the system's random source rather than a clock-seeded generator, so two
    // collections made in the same second get different IDs (the ID names the thumbnail cache).
    const quint32 value = QRandomGenerator::global()->generate() & 0x7fffffffu;
    // The mask clears the top bit, so the value is never negative. It is written in lowercase hex
    // without leading zeros, at most 8 digits: 255 gives "ff", 0x7fffffff gives "7fffffff".
    return QString::number(value, 16);
}
