/*
 * Fills the dialog's predefinedFields list with one CDataFile::sdtype per row of a fixed table, in
 * table order. Each row holds the text the Predefined list shows, the title and text ID the new
 * field gets, its entry type, a currency flag and an optional value list, and initFields copies
 * these fields one to one. Several rows share a title and ID and differ only in their value list
 * or type: for example "Media", "Media (Video/Audio)", "Media (Software)" and "Media (Painting)"
 * all give a field "media". Nothing clears predefinedFields first, so each call appends the whole
 * table again.
 */
#include "tefielddlg.h"

// The predefined field definitions the "Predefined" list offers. The texts are data, not interface
// texts: they are shown and stored as written, in every language, misspellings included, and the
// order of a value list is the order Tags fields store their positions in.

namespace {

// One row of the table. It lives in an anonymous namespace, so only this file sees it, and it
// exists only to be copied into sdtype records.
struct CatalogueEntry {
    // The text the Predefined list shows for this row. It is stored in reservedText1, and it is
    // what tells apart rows that share a title and ID, such as "Type", "Type (TAGs)" and "License
    // Type (Software)". In this table no two rows have the same list name.
    const char* listName;
    // The title the created field gets. Variants of one field repeat it, so a user sees the same
    // title whichever variant was picked.
    const char* title;
    // The text ID the created field gets. It is repeated across variants, for example "categ" for
    // "Category", "Category (TAGs)" and "Category (Software)", so anything that finds a field by
    // ID treats these variants as one field.
    const char* id;
    // The entry type. Rows that share an ID may still differ in it, as "Category" (ET_CATEGORY)
    // and "Category (TAGs)" (ET_TAGS) do.
    CDataFile::EntryTypes type;
    // Assigned to the whole flags word of the field, so a predefined field starts with no other
    // flag set. In this table it is 1 only for the "Price" and "Est.Value" rows, which are both
    // ET_NUMBER; every other row has 0.
    int currency;
    // The field's value list. It is empty for free-entry fields. It holds the fixed choices of the
    // ET_FIXEDCATEGORY rows ("Status", "Condition") and the preset entries of the Category and
    // Tags rows.
    QStringList values;
};

} // namespace

// Builds every definition from the table by plain field copies: no text is translated, checked or
// sorted on the way.
void CTEFieldDlg::initFields()
{
    // A local const array, so its QStringList members are built on every call and freed on return.
    // As a worked row, "Status" becomes an sdtype with reservedText1 "Status", title "Status",
    // fieldID "stat", type ET_FIXEDCATEGORY, seven values and flags 0.
    const CatalogueEntry entries[] = {
        {"Manufacturer", "Manufacturer", "manufacturer", CDataFile::ET_CATEGORY, 0, {}},
        {"Publisher", "Publisher", "publisher", CDataFile::ET_CATEGORY, 0, {}},
        {"Production date", "Date", "date", CDataFile::ET_DATE, 0, {}},
        {"ID or Serial", "ID or Serial", "id", CDataFile::ET_STRING, 0, {}},
        {"Status", "Status", "stat", CDataFile::ET_FIXEDCATEGORY, 0,
         {"In collection", "On loan", "For sale", "Wanted", "On order", "Missed", "Sold"}},
        {"BarCode", "BarCode", "code", CDataFile::ET_STRING, 0, {}},
        {"Quantity", "Quantity", "quantity", CDataFile::ET_INTEGER, 0, {}},
        {"Price", "Price", "price", CDataFile::ET_NUMBER, 1, {}},
        {"Est.Value", "Est.Value", "value", CDataFile::ET_NUMBER, 1, {}},
        {"Rating", "Rating", "rating", CDataFile::ET_RATING, 0, {}},
        {"My Rating", "My Rating", "myrating", CDataFile::ET_RATING, 0, {}},
        {"Time", "Time", "time", CDataFile::ET_TIME, 0, {}},
        {"Geo Location", "Geo Location", "gloc", CDataFile::ET_LOCATION, 0, {}},
        {"Formula", "Formula", "formula", CDataFile::ET_FORMULA, 0, {}},
        {"Media", "Media", "media", CDataFile::ET_CATEGORY, 0,
         {"Poster", "Book", "Magazine", "Paper", "Compact Disk", "Picture", "Photo"}},
        {"Media (Video/Audio)", "Media", "media", CDataFile::ET_CATEGORY, 0,
         {"CD", "DV", "DVD", "DVD-RAM", "Film", "HDD", "Hi8", "SVHS", "Tape", "VHS"}},
        {"Media (Software)", "Media", "media", CDataFile::ET_CATEGORY, 0,
         {"Box", "CD/DVD", "Download", "WebStore"}},
        {"Media (Painting)", "Media", "media", CDataFile::ET_CATEGORY, 0,
         {"Acrylic", "Enamel", "Fresco", "Gouache", "Hot wax", "Ink", "Oil", "Pastel", "Spray", "Tempra",
          "Watercolor", "Water miscible oil"}},
        {"Material", "Material", "material", CDataFile::ET_CATEGORY, 0,
         {"Ceramic", "Composite", "Glass", "Metal", "Plastic", "Textile", "Wood"}},
        {"Material (Toy)", "Material", "material", CDataFile::ET_CATEGORY, 0,
         {"Ceramic", "Composite", "Fur", "Glass", "Metal", "Plastic", "Plush", "Textile", "Wood"}},
        {"Material (Printing)", "Material", "material", CDataFile::ET_CATEGORY, 0,
         {"Paperboard", "Thick paper", "Paper", "Cloth-like", "Plastic"}},
        {"Format", "Format", "format", CDataFile::ET_CATEGORY, 0, {}},
        {"Format (Books)", "Format", "format", CDataFile::ET_CATEGORY, 0,
         {"Audio Book", "Brochure", "EBook", "Hardcover", "Kindle", "Magazine", "Paperback", "Mini Hardcover",
          "Softcover", "Turtleback"}},
        {"Shape", "Shape", "shape", CDataFile::ET_CATEGORY, 0,
         {"Circular", "Oval", "Pentagonal", "Rectangular", "Rhomb", "Triangular"}},
        {"Type", "Type", "type", CDataFile::ET_CATEGORY, 0, {}},
        {"Type (TAGs)", "Type", "type", CDataFile::ET_TAGS, 0, {}},
        {"Category", "Category", "categ", CDataFile::ET_CATEGORY, 0, {}},
        {"Category (TAGs)", "Category", "categ", CDataFile::ET_TAGS, 0, {}},
        {"Category (Software)", "Category", "categ", CDataFile::ET_CATEGORY, 0,
         {"Audio & Multimedia", "Business & Finance", "Communications", "Desktop", "Development", "Education",
          "Games & Entertainment", "Graphic Apps", "Home & Hobby", "Mobile Apps", "Network & Internet",
          "Security & Privacy", "System Utilities"}},
        {"License Type (Software)", "Type", "type", CDataFile::ET_CATEGORY, 0,
         {"Commercial", "Freeware", "OpenSource", "Private", "Shareware"}},
        {"Platforms (Mac/PC)", "Platforms", "platform", CDataFile::ET_TAGS, 0,
         {"Win XP 32", "Win XP 64", "Win Vista 32", "Win Vista 64", "Win 7 32", "Win 7 64", "Linux", "Mac OS 10.6",
          "Mac OS 10.7", "Mac OS 10.8"}},
        {"Platforms (Games)", "Platforms", "platform", CDataFile::ET_TAGS, 0,
         {"PC", "PS1/2", "PS3", "Xbox", "Xbox 360", "Nintendo DS", "Nintendo 3DS", "Wii", "PSP", "Mobile", "Sega"}},
        {"Genre", "Genre", "genre", CDataFile::ET_TAGS, 0,
         {"Adventure", "Animals", "Autobiography", "Comedy", "Coocking", "Crime", "Epic", "Fantasy", "Fiction",
          "Health", "Horror", "Legal", "Mystery", "Nature", "Poetry", "Psychological", "Reference", "Religious",
          "Romantic", "School", "Science Fiction", "Scientific", "Tales", "Thriller", "Travel", "War"}},
        {"Style (Painting)", "Style", "style", CDataFile::ET_TAGS, 0,
         {"Western", "Modernism", "Impressionism", "Abstract", "Outsider art", "Photorealism", "Surrealism",
          "Far Eastern", "Islamic", "Indian", "African", "Contemporary Art"}},
        {"Genre (Games)", "Genre", "genre", CDataFile::ET_TAGS, 0,
         {"Action", "Adventure and RPG", "Arcade", "Cards", "Casino and Lottery", "Kids", "Other", "Puzzles",
          "Simulations", "Sports", "Strategy & War"}},
        {"Idioms", "Idioms", "idioms", CDataFile::ET_TAGS, 0,
         {"Allegory", "Bodegon", "Body", "Figure", "Illustration", "Landscape", "Portrait", "Still life",
          "Veduta"}},
        {"Rarity", "Rarity", "rarity", CDataFile::ET_RATING, 0, {}},
        {"Date Acquired", "Date Acquired", "adate", CDataFile::ET_DATE, 0, {}},
        {"Condition", "Condition", "condition", CDataFile::ET_FIXEDCATEGORY, 0,
         {"New", "Almost New", "Slightly used", "Used", "Poor", "Broken"}},
        {"Defects", "Defects", "defects", CDataFile::ET_STRING, 0, {}},
        {"Description", "Description", "descr", CDataFile::ET_TEXT, 0, {}},
        {"Country", "Country", "country", CDataFile::ET_CATEGORY, 0,
         {"Afghanistan", "Akrotiri", "Albania", "Algeria", "American Samoa", "Andorra", "Angola", "Anguilla",
          "Antarctica", "Antigua and Barbuda", "Argentina", "Armenia", "Aruba", "Ashmore and Cartier Islands",
          "Australia", "Austria", "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Bassas da India",
          "Belarus", "Belgium", "Belize", "Benin", "Bermuda", "Bhutan", "Bolivia", "Bosnia and Herzegovina",
          "Botswana", "Bouvet Island", "Brazil", "British Indian Ocean Territory", "British Virgin Islands",
          "Brunei", "Bulgaria", "Burkina Faso", "Burma", "Burundi", "Cambodia", "Cameroon", "Canada", "Cape Verde",
          "Cayman Islands", "Central African Republic", "Chad", "Chile", "China", "Christmas Island",
          "Clipperton Island", "Cocos (Keeling) Islands", "Colombia", "Comoros",
          "Congo, Democratic Republic of the", "Congo, Republic of the", "Cook Islands", "Coral Sea Islands",
          "Costa Rica", "Cote d'Ivoire", "Croatia", "Cuba", "Cyprus", "Czech Republic", "Denmark", "Dhekelia",
          "Djibouti", "Dominica", "Dominican Republic", "Ecuador", "Egypt", "El Salvador", "Equatorial Guinea",
          "Eritrea", "Estonia", "Ethiopia", "Europa Island", "Falkland Islands (Islas Malvinas)", "Faroe Islands",
          "Fiji", "Finland", "France", "French Guiana", "French Polynesia", "French Southern and Antarctic Lands",
          "Gabon", "Gambia", "Gaza Strip", "Georgia", "Germany", "Ghana", "Gibraltar", "Glorioso Islands", "Greece",
          "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala", "Guernsey", "Guinea", "Guinea-Bissau",
          "Guyana", "Haiti", "Heard Island and McDonald Islands", "Holy See (Vatican City)", "Honduras",
          "Hong Kong", "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq", "Ireland", "Isle of Man",
          "Israel", "Italy", "Jamaica", "Jan Mayen", "Japan", "Jersey", "Jordan", "Juan de Nova Island",
          "Kazakhstan", "Kenya", "Kiribati", "Korea, North", "Korea, South", "Kuwait", "Kyrgyzstan", "Laos",
          "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macau",
          "Macedonia", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "Marshall Islands",
          "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia, Federated States of",
          "Moldova", "Monaco", "Mongolia", "Montserrat", "Morocco", "Mozambique", "Namibia", "Nauru",
          "Navassa Island", "Nepal", "Netherlands", "Netherlands Antilles", "New Caledonia", "New Zealand",
          "Nicaragua", "Niger", "Nigeria", "Niue", "Norfolk Island", "Northern Mariana Islands", "Norway", "Oman",
          "Pakistan", "Palau", "Panama", "Papua New Guinea", "Paracel Islands", "Paraguay", "Peru", "Philippines",
          "Pitcairn Islands", "Poland", "Portugal", "Puerto Rico", "Qatar", "Reunion", "Romania", "Russia",
          "Rwanda", "Saint Helena", "Saint Kitts and Nevis", "Saint Lucia", "Saint Pierre and Miquelon",
          "Saint Vincent and the Grenadines", "Samoa", "San Marino", "Sao Tome and Principe", "Saudi Arabia",
          "Senegal", "Serbia and Montenegro", "Seychelles", "Sierra Leone", "Singapore", "Slovakia", "Slovenia",
          "Solomon Islands", "Somalia", "South Africa", "South Georgia and the South Sandwich Islands", "Spain",
          "Spratly Islands", "Sri Lanka", "Sudan", "Suriname", "Svalbard", "Swaziland", "Sweden", "Switzerland",
          "Syria", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Timor-Leste", "Togo", "Tokelau", "Tonga",
          "Trinidad and Tobago", "Tromelin Island", "Tunisia", "Turkey", "Turkmenistan", "Turks and Caicos Islands",
          "Tuvalu", "Uganda", "Ukraine", "United Arab Emirates", "United Kingdom", "United States", "Uruguay",
          "Uzbekistan", "Vanuatu", "Venezuela", "Vietnam", "Virgin Islands", "Wake Island", "Wallis and Futuna",
          "West Bank", "Western Sahara", "Yemen", "Zambia", "Zimbabwe"}},
        {"Address", "Address", "addr", CDataFile::ET_STRING, 0, {}},
        {"Size", "Size", "size", CDataFile::ET_STRING, 0, {}},
        {"Weight", "Weight", "weight", CDataFile::ET_STRING, 0, {}},
        {"Color", "Color", "color", CDataFile::ET_CATEGORY, 0,
         {"White", "Yellow", "Fuchsia", "Red", "Silver", "Gray", "Olive", "Purple", "Maroon", "Aqua", "Lime",
          "Teal", "Green", "Blue", "Navy", "Black"}},
        {"Language", "Language", "lang", CDataFile::ET_CATEGORY, 0,
         {"Afrikaans", "Albanian", "Amharic", "Arabic", "Armenian", "Assamese", "Aymara", "Azerbaijani", "Basque",
          "Belarusian", "Bengali", "Bislama", "Bosnian", "Bulgarian", "Burmese", "Catalan", "Chinese, Mandarin",
          "Chinese, Cantonese", "Croatian", "Czech", "Danish", "Dhivehi", "Dutch", "Dzongkha", "English",
          "Estonian", "Fijian", "Filipino", "Finnish", "French", "Frisian", "Gagauz", "Galician", "Georgian",
          "German", "Greek", "Guarani", "Gujarati", "Haitian Creole", "Hebrew", "Hindi", "Hiri Motu", "Hungarian",
          "Icelandic", "Indonesian", "Inuinnaqtun", "Inuktitut", "Irish", "Italian", "Japanese", "Kannada",
          "Kashmiri", "Kazakh", "Khmer", "Korean", "Kurdish", "Kyrgyz", "Lao", "Latin", "Latvian", "Lithuanian",
          "Luxembourgish", "Macedonian", "Malagasy", "Malay", "Malayalam", "Maltese", "Manx Gaelic", "Maori",
          "Marathi", "Mayan", "Moldovan", "Mongolian", "Montenegrin", "Nahuatl", "Ndebele", "Nepali",
          "New Zealand SL", "Northern Sotho", "Norwegian", "Occitan", "Oriya", "Ossetian", "Papiamento", "Pashto",
          "Persian", "Polish", "Portuguese", "Punjabi", "Quechua", "Romanian", "Romansh", "Russian", "Sanskrit",
          "Sarikoli", "Scottish Gaelic", "Serbian", "Shona", "Sindhi", "Sinhala", "Slovak", "Slovene", "Somali",
          "Sotho", "Spanish", "Sranan Tongo", "Swahili", "Swati", "Swedish", "Tagalog", "Tamil", "Telugu", "Tetum",
          "Thai", "Tok Pisin", "Tsonga", "Tswana", "Turkish", "Turkmen", "Ukrainian", "Urdu", "Uzbek", "Venda",
          "Vietnamese", "Welsh", "Xhosa", "Yiddish", "Yoruba", "Zulu"}},
        {"Notes", "Notes", "notes", CDataFile::ET_TEXT, 0, {}},
        {"Comments", "Comments", "comments", CDataFile::ET_TEXT, 0, {}},
        {"Links", "Links", "links", CDataFile::ET_TEXT, 0, {}},
        {"Custom field", "Custom field", "custom", CDataFile::ET_STRING, 0, {}},
    };
    // Walks the rows in declaration order, so predefinedFields and the list built from it keep the
    // table's order: "Manufacturer" first, "Custom field" last.
    for (const CatalogueEntry& entry : entries) {
        // A fresh sdtype for each row, so members the loop does not set keep that type's defaults
        // and nothing carries over from the previous row.
        CDataFile::sdtype field;
        // fromLatin1 turns each byte into one character. Every text in this table is plain ASCII,
        // accents included as written ("Cote d'Ivoire"), so the result is the same as a UTF-8
        // reading would give.
        field.reservedText1 = QString::fromLatin1(entry.listName);
        field.title = QString::fromLatin1(entry.title);
        // The ID is what later lookups by ID match. For variant rows it equals the plain row's ID,
        // so adding two variants of one field gives two fields with one ID.
        field.fieldID = QString::fromLatin1(entry.id);
        field.type = entry.type;
        // Copies the list into the vector form sdtype stores. An empty list gives an empty vector,
        // which is how a field with no preset values is told apart.
        field.values = entry.values.toVector();
        // Overwrites flags rather than adding a bit, so the currency value is the only flag a
        // predefined field starts with.
        field.flags = entry.currency;
        // Appends after any definitions already in predefinedFields, so the list grows by the
        // table's full length on each call.
        predefinedFields.append(field);
    }
}
