/*
 * Builds the seven process-wide symbol lists that the barcode renderers look up. Each record maps
 * a byte an encoder writes to module bytes (1 a bar, 0 a space), a module count and what is
 * printed beneath. Standard pattern tables become module bytes through modulesFromWidths,
 * modulesFromElements or modulesFromBits. makeRecord packs those bytes into the fixed-size record
 * structs, and one fill function per symbology appends the records. initializeSymbolMap runs every
 * fill function after emptying all lists, so calling it again leaves no duplicates.
 */
#include "barcodesymbols.h"

#include <cstring>

// initializeSymbolMap clears and refills all seven of these lists.
QList<symbolToEAN> symbUPCEANList;
QList<symbolToUNI> symbUNIList;
QList<symbolToPostNet> symbPostNetList;
QList<symbolTo128Code> symbolTo128CodeList;
QList<symbolTo93Code> symbolTo93CodeList;
QList<symbolUniversal> symbolToCodabarList;
QList<symbolUniversal> symbolTo39CodeList;

namespace {

// Digit patterns of EAN/UPC after ISO/IEC 15420, seven modules each, '1' a bar. The L set is
// used left of the centre guard with odd parity, the G set with even parity, the R set on the right.
const char* const eanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                              "0110001", "0101111", "0111011", "0110111", "0001011"};
// Same order as eanL: index d holds the pattern of digit d.
const char* const eanG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                              "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const eanR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                              "1001110", "1010000", "1000100", "1001000", "1110100"};

// Keys of the add-on digits 0..9: bytes that no main-symbol record uses.
const unsigned char addOnOddKeys[10] = {34, 35, 36, 37, 38, 44, 46, 47, 58, 59};
// Both key tables are indexed by digit: fillEan pairs addOnOddKeys[d] with eanL[d] and
// addOnEvenKeys[d] with eanG[d], each printing d.
const unsigned char addOnEvenKeys[10] = {122, 61, 63, 64, 91, 92, 93, 95, 123, 125};

// Code 128 after ISO/IEC 15417: element widths of symbol values 0..106, bar first; 106 is the
// stop pattern with its final bar (13 modules), all others take 11 modules.
const char* const code128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Code 93 after AIM USS Code 93: element widths, bar first, nine modules a symbol.
struct Code93Pattern {
    // Byte the Code 93 encoder writes for this symbol.
    unsigned char key;
    const char* widths;
    // Character printed under the symbol; 0 for start and stop, which print nothing.
    unsigned char text;
};
const Code93Pattern code93Patterns[] = {
    {'0', "131112", '0'}, {'1', "111213", '1'}, {'2', "111312", '2'}, {'3', "111411", '3'},
    {'4', "121113", '4'}, {'5', "121212", '5'}, {'6', "121311", '6'}, {'7', "111114", '7'},
    {'8', "131211", '8'}, {'9', "141111", '9'}, {'A', "211113", 'A'}, {'B', "211212", 'B'},
    {'C', "211311", 'C'}, {'D', "221112", 'D'}, {'E', "221211", 'E'}, {'F', "231111", 'F'},
    {'G', "112113", 'G'}, {'H', "112212", 'H'}, {'I', "112311", 'I'}, {'J', "122112", 'J'},
    {'K', "132111", 'K'}, {'L', "111123", 'L'}, {'M', "111222", 'M'}, {'N', "111321", 'N'},
    {'O', "121122", 'O'}, {'P', "131121", 'P'}, {'Q', "212112", 'Q'}, {'R', "212211", 'R'},
    {'S', "211122", 'S'}, {'T', "211221", 'T'}, {'U', "221121", 'U'}, {'V', "222111", 'V'},
    {'W', "112122", 'W'}, {'X', "112221", 'X'}, {'Y', "122121", 'Y'}, {'Z', "123111", 'Z'},
    {'-', "121131", '-'}, {'.', "311112", '.'}, {' ', "311211", ' '}, {'=', "311211", ' '},
    {'$', "321111", '$'}, {'/', "112131", '/'}, {'+', "113121", '+'}, {'%', "211131", '%'},
    // The four shift symbols ($), (%), (/) and (+) live under bytes no data character uses.
    {33, "121221", '$'}, {35, "312111", '%'}, {38, "311121", '/'}, {64, "122211", '+'},
    // Start, and stop followed by its termination bar.
    {'(', "111141", 0}, {')', "1111411", 0}};

// Code 39 after ANSI/AIM BC1: nine elements, bar first, 'w' wide (2 modules) and 'n' narrow (1).
struct WidePattern {
    // Byte the encoder writes for this character.
    unsigned char key;
    // One letter per bar or space, alternating from a bar; any letter other than 'w' counts as
    // narrow.
    const char* elements;
    unsigned char text;
};
const WidePattern code39Patterns[] = {
    {'0', "nnnwwnwnn", '0'}, {'1', "wnnwnnnnw", '1'}, {'2', "nnwwnnnnw", '2'}, {'3', "wnwwnnnnn", '3'},
    {'4', "nnnwwnnnw", '4'}, {'5', "wnnwwnnnn", '5'}, {'6', "nnwwwnnnn", '6'}, {'7', "nnnwnnwnw", '7'},
    {'8', "wnnwnnwnn", '8'}, {'9', "nnwwnnwnn", '9'}, {'A', "wnnnnwnnw", 'A'}, {'B', "nnwnnwnnw", 'B'},
    {'C', "wnwnnwnnn", 'C'}, {'D', "nnnnwwnnw", 'D'}, {'E', "wnnnwwnnn", 'E'}, {'F', "nnwnwwnnn", 'F'},
    {'G', "nnnnnwwnw", 'G'}, {'H', "wnnnnwwnn", 'H'}, {'I', "nnwnnwwnn", 'I'}, {'J', "nnnnwwwnn", 'J'},
    {'K', "wnnnnnnww", 'K'}, {'L', "nnwnnnnww", 'L'}, {'M', "wnwnnnnwn", 'M'}, {'N', "nnnnwnnww", 'N'},
    {'O', "wnnnwnnwn", 'O'}, {'P', "nnwnwnnwn", 'P'}, {'Q', "nnnnnnwww", 'Q'}, {'R', "wnnnnnwwn", 'R'},
    {'S', "nnwnnnwwn", 'S'}, {'T', "nnnnwnwwn", 'T'}, {'U', "wwnnnnnnw", 'U'}, {'V', "nwwnnnnnw", 'V'},
    {'W', "wwwnnnnnn", 'W'}, {'X', "nwnnwnnnw", 'X'}, {'Y', "wwnnwnnnn", 'Y'}, {'Z', "nwwnwnnnn", 'Z'},
    {'-', "nwnnnnwnw", '-'}, {'.', "wwnnnnwnn", '.'}, {'$', "nwnwnwnnn", '$'}, {'/', "nwnwnnnwn", '/'},
    {'+', "nwnnnwnwn", '+'}, {'%', "nnnwnwnwn", '%'},
    // The space is written '=' by the encoder; '*' is the start and stop character.
    {'=', "nwwnnnwnn", ' '}, {'*', "nwnnwnwnn", ' '}};

// Codabar after ANSI/AIM BC3: seven elements, bar first, 'w' wide and 'n' narrow.
const WidePattern codabarPatterns[] = {
    {'0', "nnnnnww", '0'}, {'1', "nnnnwwn", '1'}, {'2', "nnnwnnw", '2'}, {'3', "wwnnnnn", '3'},
    {'4', "nnwnnwn", '4'}, {'5', "wnnnnwn", '5'}, {'6', "nwnnnnw", '6'}, {'7', "nwnnwnn", '7'},
    {'8', "nwwnnnn", '8'}, {'9', "wnnwnnn", '9'}, {'-', "nnnwwnn", '-'}, {'$', "nnwwnnn", '$'},
    {':', "wnnnwnw", ':'}, {'/', "wnwnnnw", '/'}, {'.', "wnwnwnn", '.'}, {'+', "nnwnwnw", '+'},
    {'A', "nnwwnwn", 'A'}, {'B', "nwnwnnw", 'B'}, {'C', "nnnwnww", 'C'}, {'D', "nnnwwwn", 'D'}};

// Modules of a width string ("2331112"): bar first, then alternating.
QByteArray modulesFromWidths(const char* widths)
{
    QByteArray m;
    bool bar = true;
    // Each digit becomes that many bytes of 1 or 0: "2331112" gives 2 bars, 3 spaces, 3 bars, 1
    // space, 1 bar, 1 space and 2 bars, 13 module bytes.
    for (const char* w = widths; *w; ++w, bar = !bar)
        m.append(QByteArray(*w - '0', bar ? 1 : 0));
    return m;
}

// Modules of a wide/narrow string with the module counts of a narrow and a wide bar and space.
QByteArray modulesFromElements(const char* elements, int narrowBar, int wideBar, int narrowSpace, int wideSpace)
{
    QByteArray m;
    bool bar = true;
    for (const char* e = elements; *e; ++e, bar = !bar) {
        const bool wide = *e == 'w';
        // Codabar's 1, 3, 2, 4 turns "nnnnnww" into 1+2+1+2+1+4+3 = 14 modules; Code 39's 1, 2, 1,
        // 2 turns "nwnnwnwnn" into 12.
        const int n = bar ? (wide ? wideBar : narrowBar) : (wide ? wideSpace : narrowSpace);
        m.append(QByteArray(n, bar ? 1 : 0));
    }
    return m;
}

// One module byte per character: '1' a bar, any other character a space, so "101" gives bytes 1,
// 0, 1.
QByteArray modulesFromBits(const char* bits)
{
    QByteArray m;
    for (const char* b = bits; *b; ++b)
        m.append(char(*b == '1' ? 1 : 0));
    return m;
}

// Packs modules into a fixed-size record with key, count and a modules array. The memset leaves
// every module byte past the given ones at 0, a space. Longer input is cut to the array size,
// while count keeps the value passed. A count above the bytes held therefore means blank modules
// (the EAN text-digit records pass no modules and count 13).
template <typename Record>
Record makeRecord(unsigned char key, int count, const QByteArray& modules)
{
    Record r;
    std::memset(&r, 0, sizeof r);
    r.key = key;
    r.count = static_cast<unsigned char>(count);
    const int held = int(sizeof r.modules);
    for (int i = 0; i < modules.size() && i < held; ++i)
        r.modules[i] = static_cast<unsigned char>(modules.at(i));
    return r;
}

// Narrows value to signed char; the callers pass only -2, -1 or 0..9.
symbolToEAN eanRecord(unsigned char key, const QByteArray& modules, int count, int value)
{
    symbolToEAN r = makeRecord<symbolToEAN>(key, count, modules);
    r.value = static_cast<signed char>(value);
    return r;
}

void fillEan()
{
    // Key ranges are contiguous and distinct: '0'..'9' take the L patterns, 'A'..'J' the G
    // patterns and 'K'..'T' the R patterns, each printing its digit.
    for (int d = 0; d < 10; ++d)
        symbUPCEANList.append(eanRecord('0' + d, modulesFromBits(eanL[d]), 7, d));
    for (int d = 0; d < 10; ++d)
        symbUPCEANList.append(eanRecord('A' + d, modulesFromBits(eanG[d]), 7, d));
    for (int d = 0; d < 10; ++d)
        symbUPCEANList.append(eanRecord('K' + d, modulesFromBits(eanR[d]), 7, d));
    // 'a'..'j' and 'k'..'t' repeat the L and R patterns with -2: no text and bars at guard height.
    for (int d = 0; d < 10; ++d)
        symbUPCEANList.append(eanRecord('a' + d, modulesFromBits(eanL[d]), 7, -2));
    for (int d = 0; d < 10; ++d)
        symbUPCEANList.append(eanRecord('k' + d, modulesFromBits(eanR[d]), 7, -2));
    // Digits printed outside the bars: 13 blank modules each.
    for (int d = 0; d < 5; ++d)
        symbUPCEANList.append(eanRecord('U' + d, QByteArray(), 13, d));
    // 'U'..'Y' print digits 0..4 and 'u'..'y' digits 5..9; their records hold no modules, only the
    // count.
    for (int d = 0; d < 5; ++d)
        symbUPCEANList.append(eanRecord('u' + d, QByteArray(), 13, 5 + d));
    // Bar patterns without digits: '(' and '*' carry -2 and are drawn at guard height; ')', '+'
    // and '!' carry -1 at normal height; ' ' is 7 blank modules.
    symbUPCEANList.append(eanRecord('(', modulesFromBits("101"), 3, -2));
    symbUPCEANList.append(eanRecord('*', modulesFromBits("01010"), 5, -2));
    symbUPCEANList.append(eanRecord(')', modulesFromBits("010101"), 6, -1));
    symbUPCEANList.append(eanRecord('+', modulesFromBits("1011"), 4, -1));
    symbUPCEANList.append(eanRecord('!', modulesFromBits("01"), 2, -1));
    symbUPCEANList.append(eanRecord(' ', QByteArray(), 7, -1));
    // Add-on digits reuse the L and G patterns under the keys of addOnOddKeys and addOnEvenKeys.
    for (int d = 0; d < 10; ++d)
        symbUPCEANList.append(eanRecord(addOnOddKeys[d], modulesFromBits(eanL[d]), 7, d));
    for (int d = 0; d < 10; ++d)
        symbUPCEANList.append(eanRecord(addOnEvenKeys[d], modulesFromBits(eanG[d]), 7, d));
}

void fillMsi()
{
    for (int d = 0; d < 10; ++d) {
        QByteArray m;
        // Each digit is its four bits, most significant first, with 1 as "110" and 0 as "100", 12
        // modules: digit 5 (0101) gives 100 110 100 110.
        for (int bit = 3; bit >= 0; --bit)
            m.append(modulesFromBits((d >> bit) & 1 ? "110" : "100"));
        symbolToUNI r = makeRecord<symbolToUNI>('0' + d, 12, m);
        r.value = static_cast<signed char>(d);
        symbUNIList.append(r);
    }
    // Start and stop carry -1: nothing printed, normal height.
    symbolToUNI start = makeRecord<symbolToUNI>('(', 3, modulesFromBits("110"));
    start.value = -1;
    symbUNIList.append(start);
    symbolToUNI stop = makeRecord<symbolToUNI>(')', 4, modulesFromBits("1001"));
    stop.value = -1;
    symbUNIList.append(stop);
}

void fillPostNet()
{
    static const char* const digits[10] = {"11000", "00011", "00101", "00110", "01001",
                                           "01010", "01100", "10001", "10010", "10100"};
    // Every digit is five bars, a 1 full height and a 0 half height; value -1 prints nothing.
    for (int d = 0; d < 10; ++d) {
        symbolToPostNet r = makeRecord<symbolToPostNet>('0' + d, 5, modulesFromBits(digits[d]));
        r.value = -1;
        symbPostNetList.append(r);
    }
    // '(' and ')' are one full-height bar each.
    for (unsigned char frame : {'(', ')'}) {
        symbolToPostNet r = makeRecord<symbolToPostNet>(frame, 1, modulesFromBits("1"));
        r.value = -1;
        symbPostNetList.append(r);
    }
}

void fillCode128()
{
    // Each record takes the module count of its width string: 11 for values 0..105, and 13 for the
    // stop value 106, which fills modules[13] exactly.
    auto add = [](int key, int value, unsigned char text) {
        const QByteArray m = modulesFromWidths(code128Widths[value]);
        symbolTo128Code r = makeRecord<symbolTo128Code>(static_cast<unsigned char>(key), m.size(), m);
        r.text = text;
        symbolTo128CodeList.append(r);
    };
    // Values 0..94 sit under keys 32..126 and print their own key byte. Value 0 is also reachable
    // under key 194, printed as byte 32.
    for (int v = 0; v <= 94; ++v)
        add(32 + v, v, static_cast<unsigned char>(32 + v));
    add(194, 0, 32);
    // Values 95..102 go under keys 195..202 and 103..106 under 203..206; these print their key
    // byte as text.
    for (int v = 95; v <= 102; ++v)
        add(100 + v, v, static_cast<unsigned char>(100 + v));
    add(203, 103, 203);
    add(204, 104, 204);
    add(205, 105, 205);
    add(206, 106, 206);
}

void fillCode93()
{
    // The longest width string, the stop "1111411", makes 1+1+1+1+4+1+1 = 10 modules, the size of
    // modules in symbolTo93Code.
    for (const Code93Pattern& p : code93Patterns) {
        const QByteArray m = modulesFromWidths(p.widths);
        symbolTo93Code r = makeRecord<symbolTo93Code>(p.key, m.size(), m);
        r.text = p.text;
        symbolTo93CodeList.append(r);
    }
}

// symbolUniversal keeps its modules in a QByteArray, so nothing is cut, and count is the pattern's
// own length, which varies from character to character.
void fillWide(QList<symbolUniversal>& list, const WidePattern* begin, const WidePattern* end, int narrowBar,
              int wideBar, int narrowSpace, int wideSpace)
{
    for (const WidePattern* p = begin; p != end; ++p) {
        symbolUniversal r;
        r.key = p->key;
        r.modules = modulesFromElements(p->elements, narrowBar, wideBar, narrowSpace, wideSpace);
        r.count = static_cast<unsigned char>(r.modules.size());
        r.text = p->text;
        list.append(r);
    }
}

} // namespace

void initializeSymbolMap()
{
    // Clearing first keeps a second call from appending a second copy of every record.
    symbUPCEANList.clear();
    symbUNIList.clear();
    symbPostNetList.clear();
    symbolTo128CodeList.clear();
    symbolTo93CodeList.clear();
    symbolToCodabarList.clear();
    symbolTo39CodeList.clear();

    fillEan();
    fillMsi();
    fillPostNet();
    fillCode128();
    fillCode93();
    // Codabar is drawn with bars of 1 and 3 modules and spaces of 2 and 4.
    fillWide(symbolToCodabarList, std::begin(codabarPatterns), std::end(codabarPatterns), 1, 3, 2, 4);
    // Code 39 draws narrow elements as 1 module and wide elements as 2, for bars and spaces alike.
    fillWide(symbolTo39CodeList, std::begin(code39Patterns), std::end(code39Patterns), 1, 2, 1, 2);
}
