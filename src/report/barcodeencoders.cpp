/*
 * Encodes texts for linear barcode symbologies into byte strings that the barcode renderers look
 * up in their symbol lists, and supplies the check-digit and small string helpers those encoders
 * use. Each public encoder filters or rewrites its text, adds start, stop and check bytes, and
 * passes the result through handOver, which gives the caller a new[] array and its length. The
 * Code 128 encoders share code128Byte and code128Finish to turn symbol values into bytes and to
 * append the check and stop. Code 39, Code 93 and Code39Mod43 share the value table of
 * code39Value. mid() and Calc_MSI_Check_Digit return pointers into static storage that later calls
 * overwrite.
 */
#include "barcodeencoders.h"

#include <algorithm>
#include <cstring>
#include <string>

// Ring of 64 result slots for mid(); 257 bytes hold up to 256 characters and the terminating NUL.
char Str_Function[64][257];
// Index of the slot mid() used last; starting at 63 makes the first call take slot 0.
int Str_Cnt = 63;

namespace {

// Result buffer of Calc_MSI_Check_Digit: one digit and the NUL, overwritten by each call.
char msiCheckText[2];

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool emptyText(const char* text)
{
    return !text || !*text;
}

std::string digitsOf(const char* text)
{
    std::string d;
    for (const char* p = text; *p; ++p)
        if (isDigit(static_cast<unsigned char>(*p)))
            d += *p;
    return d;
}

// Hands a symbol string over in the encoders' result form.
int handOver(const std::string& s, char** symbols, long& length)
{
    // An empty string still gets a one-byte array; length then reports 0 and that byte is left
    // unset.
    char* out = new char[s.size() ? s.size() : 1];
    std::memcpy(out, s.data(), s.size());
    *symbols = out;
    length = long(s.size());
    return 0;
}

// Code 128 symbol values as bytes of the symbol list: 0 under 194 so that a space never ends a
// string early, 1..94 as printable bytes, 95..106 above 194.
char code128Byte(int value)
{
    if (value == 0)
        return char(194);
    if (value <= 94)
        return char(value + 32);
    // Example: value 100 becomes byte 200, and value 106 becomes byte 206, the stop byte that
    // code128Finish appends.
    return char(value + 100);
}

// Inverse of code128Byte: bytes below 135 are the printable range, and anything else counts from
// 195 up. The start bytes 203, 204 and 205 therefore read as 103, 104 and 105.
int code128Value(unsigned char byte)
{
    if (byte == 194)
        return 0;
    if (byte < 135)
        return byte - 32;
    return byte - 100;
}

// Start byte, symbols, check byte, stop.
std::string code128Finish(unsigned char start, const std::string& body)
{
    // The start byte's value opens the sum, and each symbol value is weighted by its 1-based
    // position, with the sum kept modulo 103. Example: start 204 with "AB" (values 33 and 34)
    // gives (104 + 33) % 103 = 34, then (34 + 2·34) % 103 = 102. The check byte is therefore
    // code128Byte(102) = 202, and the result is 204 'A' 'B' 202 206.
    long sum = start - 100;
    for (size_t i = 0; i < body.size(); ++i)
        sum = (sum + long(i + 1) * code128Value(static_cast<unsigned char>(body[i]))) % 103;
    std::string s;
    s += char(start);
    s += body;
    s += code128Byte(int(sum % 103));
    s += char(206);
    return s;
}

// Sets A and B as far as this encoder takes them: printable ASCII only. Bytes outside it (UTF-8
// sequences, control bytes) have no symbol the renderer could draw and would spoil the check.
int code128Plain(const char* text, unsigned char start, char** symbols, long& length)
{
    // Only null or empty texts are refused; a text with no printable byte still yields start,
    // check and stop.
    if (emptyText(text))
        return 1;
    std::string body;
    for (const char* p = text; *p; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        // A space (32) becomes value 0 and so byte 194.
        if (b >= 32 && b <= 126)
            body += code128Byte(b - 32);
    }
    return handOver(code128Finish(start, body), symbols, length);
}

int code39Value(unsigned char c)
{
    // Values 36..42 are the positions in this string plus 36; they come after the ten digits
    // (0..9) and the 26 letters (10..35).
    static const char others[] = "-. $/+%";
    if (isDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // strchr would match the terminating NUL for c == 0, so 0 is treated as having no value.
    const char* p = c ? std::strchr(others, c) : nullptr;
    return p ? int(p - others) + 36 : -1;
}

// Characters of Code 39 and Code 93 (their data sets agree), upper-cased, a space as '='.
std::string code39Retained(const char* text)
{
    std::string r;
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Lower-case letters are folded to upper case before the lookup; any other byte without a
        // value is dropped.
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        if (code39Value(c) < 0)
            continue;
        // A space is written as '='; code39ValueOfRetained turns '=' back into the space value 38.
        r += c == ' ' ? '=' : char(c);
    }
    return r;
}

int code39ValueOfRetained(char c)
{
    return code39Value(c == '=' ? ' ' : static_cast<unsigned char>(c));
}

char code93CheckByte(int v)
{
    // Maps a Code 93 check value 0..46 to its byte: digits, then upper-case letters, then the
    // seven characters of code39Value's list, then this four-entry table for 43..46.
    static const char shifts[4] = {33, 35, 38, 64};
    if (v < 10)
        return char('0' + v);
    if (v < 36)
        return char('A' + v - 10);
    if (v < 43)
        return "-. $/+%"[v - 36];
    return shifts[v - 43];
}

// Parities of EAN-13 digits 2 to 7 by the first digit (A = L set, B = G set).
const char* const ean13Parities[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                       "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// Parities of a five-digit add-on by the last digit of its weighted sum.
const char* const addOn5Parities[10] = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                        "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};
const unsigned char addOnOddKeys[10] = {34, 35, 36, 37, 38, 44, 46, 47, 58, 59};
const unsigned char addOnEvenKeys[10] = {122, 61, 63, 64, 91, 92, 93, 95, 123, 125};

// A first-digit marker placed ahead of EAN-13 and UPC-A symbols. Digits 0..4 give 'U'..'Y' and
// 5..9 give 'u'..'y'; for example, 7 gives 'w'.
char marker(int digit)
{
    return digit < 5 ? char('U' + digit) : char('u' + digit - 5);
}

// Right-hand digits are keyed 27 above the digit: '0' becomes 'K' and '9' becomes 'T'.
char rightSet(char digit)
{
    return char(digit + 27);
}

// Builds a two- or five-digit add-on with '+' first and '!' between digits; each digit is keyed
// through addOnOddKeys for parity A or addOnEvenKeys for parity B. Callers pass only two or five
// digits, so digits[4] exists in the else branch.
std::string addOn(const std::string& digits)
{
    std::string s = "+";
    const char* parities = nullptr;
    if (digits.size() == 2) {
        static const char* const two[4] = {"AA", "AB", "BA", "BB"};
        // With two digits, the parity is chosen by their value modulo 4: "53" gives 53 % 4 = 1,
        // which is "AB".
        parities = two[((digits[0] - '0') * 10 + (digits[1] - '0')) % 4];
    } else {
        // With five digits, the odd positions weigh 3 and the even ones 9. For "52495" this gives
        // 3·(5+4+5) + 9·(2+9) = 141; the last digit is 1, so the parities are "BABAA".
        const int sum = 3 * ((digits[0] - '0') + (digits[2] - '0') + (digits[4] - '0'))
                        + 9 * ((digits[1] - '0') + (digits[3] - '0'));
        parities = addOn5Parities[sum % 10];
    }
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0)
            s += '!';
        const int d = digits[i] - '0';
        s += char(parities[i] == 'A' ? addOnOddKeys[d] : addOnEvenKeys[d]);
    }
    return s;
}

// Narrow and wide elements for each digit; every pattern has exactly two W, so each digit takes 7
// modules.
const char* const interleavedPatterns[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                             "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// The digit-only text the tilde escape ~mNN stands for: the check digit of the digits among the
// nn bytes before position pos of the given text.
char tildeCheckDigit(const std::string& text, size_t pos, int nn)
{
    // The window is clamped at the start of the text, and only the digits inside it count.
    const size_t from = pos > size_t(nn) ? pos - size_t(nn) : 0;
    std::string d;
    for (size_t k = from; k < pos; ++k)
        if (isDigit(static_cast<unsigned char>(text[k])))
            d += text[k];
    return Find_Mod_10_Digit(d.c_str());
}

bool threeDigitsAt(const std::string& t, size_t i)
{
    return i + 3 <= t.size() && isDigit(t[i]) && isDigit(t[i + 1]) && isDigit(t[i + 2]);
}

int threeDigitValue(const std::string& t, size_t i)
{
    return (t[i] - '0') * 100 + (t[i + 1] - '0') * 10 + (t[i + 2] - '0');
}

bool escapedByte(int v)
{
    return (v >= 1 && v <= 31) || v == 197 || v == 202 || (v >= 212 && v <= 217);
}

bool fnc1Like(unsigned char b)
{
    return b == 202 || (b >= 212 && b <= 217);
}

// Applies the tilde escapes in one left-to-right pass. Each escape is recognised in the text as
// given, so a ~mNN window counts bytes of the unrewritten text, including any earlier escape
// sequences.
std::string tildeRewrite(const std::string& t)
{
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '~') {
            out += t[i];
            continue;
        }
        // ~ddd is replaced only when ddd is one of the escapedByte values. Otherwise, as for
        // "~065", the last branch keeps the tilde and the digits pass through as ordinary text.
        if (threeDigitsAt(t, i + 1) && escapedByte(threeDigitValue(t, i + 1))) {
            out += char(threeDigitValue(t, i + 1));
            i += 3;
        } else if (i + 1 < t.size() && t[i + 1] == '~') {
            out += '~';
            i += 1;
        } else if (i >= 2 && i + 3 < t.size() && t[i + 1] == 'm' && isDigit(t[i + 2]) && isDigit(t[i + 3])
                   && long(i) >= long((t[i + 2] - '0') * 10 + (t[i + 3] - '0')) - 1) {
            out += tildeCheckDigit(t, i, (t[i + 2] - '0') * 10 + (t[i + 3] - '0'));
            i += 3;
        } else {
            out += '~';
        }
    }
    return out;
}

} // namespace

// Upper-cases ASCII letters in place and returns s; bytes above 127 are left untouched.
char* str_upr(char* s)
{
    if (!s)
        return s;
    for (char* p = s; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
    return s;
}

// Returns the first byte as 0..255, or 0 for a null or empty text.
int asc(const char* s)
{
    return s ? static_cast<unsigned char>(*s) : 0;
}

char* mid(const char* s, int start, int n)
{
    // The slot advances first, so even a refused call takes a slot and returns an empty string
    // there.
    Str_Cnt = (Str_Cnt + 1) % 64;
    char* slot = Str_Function[Str_Cnt];
    slot[0] = 0;
    if (!s || start < 1 || n <= 0)
        return slot;
    const size_t len = std::strlen(s);
    if (size_t(start) > len)
        return slot;
    // Example: mid("barcode", 4, 10) has 7 − 3 = 4 bytes left and returns "code".
    size_t count = std::min<size_t>(size_t(n), len - size_t(start - 1));
    count = std::min<size_t>(count, 256);
    std::memcpy(slot, s + start - 1, count);
    slot[count] = 0;
    return slot;
}

// Reverses in place, byte by byte, so a multi-byte character ends up with its bytes reversed.
char* str_rev(char* s)
{
    if (!s)
        return s;
    const size_t len = std::strlen(s);
    for (size_t i = 0; i < len / 2; ++i)
        std::swap(s[i], s[len - 1 - i]);
    return s;
}

char Find_Mod_10_Digit(const char* digits)
{
    if (!digits)
        return '0';
    int sum = 0;
    int weight = 3;
    // Walks from the right. Bytes that are not digits are skipped without changing the weight, so
    // "12-345" and "12345" share a check digit. An empty text sums to 0 and gives '0'.
    for (size_t i = std::strlen(digits); i-- > 0;) {
        if (!isDigit(static_cast<unsigned char>(digits[i])))
            continue;
        sum += weight * (digits[i] - '0');
        weight = weight == 3 ? 1 : 3;
    }
    // Example: "12345" gives 15 + 4 + 9 + 2 + 3 = 33, so the check is (10 − 3) % 10 = 7, returned
    // as '7'.
    return char('0' + (10 - sum % 10) % 10);
}

char* Calc_MSI_Check_Digit(const char* digits)
{
    int sum = 0;
    bool doubled = true;
    // The rightmost digit is doubled and the digits of the product are added, then every second
    // digit to its left is treated the same way. Example: "1234" gives 8 + 3 + 4 + 1 = 16, so the
    // check is 4. A null text gives "0".
    for (size_t i = digits ? std::strlen(digits) : 0; i-- > 0;) {
        if (!isDigit(static_cast<unsigned char>(digits[i])))
            continue;
        const int d = digits[i] - '0';
        sum += doubled ? (2 * d) / 10 + (2 * d) % 10 : d;
        doubled = !doubled;
    }
    msiCheckText[0] = char('0' + (10 - sum % 10) % 10);
    msiCheckText[1] = 0;
    return msiCheckText;
}

int Codabar(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    // 'A' opens the symbol and 'B' closes it. Only digits and $+-./: are kept, so a text without
    // any of them still yields "AB".
    std::string s = "A";
    for (const char* p = text; *p; ++p)
        if (isDigit(static_cast<unsigned char>(*p)) || std::strchr("$+-./:", *p))
            s += *p;
    s += 'B';
    return handOver(s, symbols, length);
}

int Code128b(const char* text, char** symbols, long& length)
{
    return code128Plain(text, 204, symbols, length);
}

int Code128a(const char* text, char** symbols, long& length)
{
    return code128Plain(text, 203, symbols, length);
}

int Code39(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    // There is no filtering here: every byte is kept, upper-cased, with a space written as '='.
    // Bytes that have no record are skipped by renderUniversal when the symbol is drawn.
    std::string s = "*";
    for (const char* p = text; *p; ++p)
        s += *p == ' ' ? '=' : *p;
    s += '*';
    str_upr(&s[0]);
    return handOver(s, symbols, length);
}

int Code93(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    const std::string data = code39Retained(text);
    long c = 0;
    long k = 0;
    const size_t n = data.size();
    // r counts from the right. C weights run 1..20 and repeat; K weights run 2..15 and then 1,
    // because C itself takes K's weight 1 after the loop. Example: "AB" (values 10 and 11) gives C
    // = 11 + 2·10 = 31 and K = (2·11 + 3·10 + 31) % 47 = 36, so the result is "(ABV-)".
    for (size_t r = 0; r < n; ++r) {
        const int v = code39ValueOfRetained(data[n - 1 - r]);
        c += long(r % 20 + 1) * v;
        k += long((r + 1) % 15 + 1) * v;
    }
    c %= 47;
    k = (k + c) % 47;
    std::string s = "(" + data;
    s += code93CheckByte(int(c));
    s += code93CheckByte(int(k));
    s += ')';
    return handOver(s, symbols, length);
}

int Interleaved2of5(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    std::string d = digitsOf(text);
    // An odd count gets a leading zero, because digits are drawn in pairs.
    if (d.size() % 2)
        d.insert(d.begin(), '0');
    // Modules use 1 for a bar and 0 for a space. The start is a narrow bar and a narrow space,
    // twice, and a wide element takes two modules.
    std::string m = {1, 0, 1, 0};
    // The first digit of a pair sets the five bars and the second sets the five spaces between
    // them. "12" gives 4 + 14 + 4 = 22 modules.
    for (size_t i = 0; i < d.size(); i += 2) {
        const char* bars = interleavedPatterns[d[i] - '0'];
        const char* spaces = interleavedPatterns[d[i + 1] - '0'];
        for (int e = 0; e < 5; ++e) {
            m.append(bars[e] == 'W' ? 2 : 1, char(1));
            m.append(spaces[e] == 'W' ? 2 : 1, char(0));
        }
    }
    // The stop is a wide bar, a narrow space and a narrow bar.
    m += std::string{1, 1, 0, 1};
    return handOver(m, symbols, length);
}

int MSI(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    const std::string d = digitsOf(text);
    // '(' and ')' enclose the digits and their MSI check digit.
    return handOver("(" + d + Calc_MSI_Check_Digit(d.c_str()) + ")", symbols, length);
}

int Postnet(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    const std::string d = digitsOf(text);
    int sum = 0;
    // The check digit brings the digit sum to a multiple of 10: "12345" sums to 15 and gets 5.
    for (char c : d)
        sum = (sum + (c - '0')) % 10;
    return handOver("(" + d + char('0' + (10 - sum) % 10) + ")", symbols, length);
}

int EAN8(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    std::string d = digitsOf(text);
    // Fewer than seven digits are replaced by a fixed seven-digit number, and more are cut to
    // seven. A given eighth digit is therefore dropped, and the check is recomputed.
    d = d.size() < 7 ? std::string("0005000") : d.substr(0, 7);
    const char check = Find_Mod_10_Digit(d.c_str());
    // Left guard '(', the four left digits as they are, centre '*', then three right digits and
    // the check in the right set, and end guard '('. For "1234567" the weights 3, 1, ... from the
    // right sum to 60, so the check is '0' and the result is "(1234*PQRK(".
    std::string s = "(" + d.substr(0, 4) + "*";
    for (int i = 4; i < 7; ++i)
        s += rightSet(d[i]);
    s += rightSet(check);
    s += '(';
    return handOver(s, symbols, length);
}

int EAN13(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    std::string d = digitsOf(text);
    // The accepted lengths are 12 (no check given), 13 (check given, then recomputed), and either
    // of these followed by a two- or five-digit add-on. A count of 16 cannot be split that way, so
    // it becomes thirteen zeros, like any other unaccepted length.
    if (d.size() < 12 || d.size() > 18 || d.size() == 16)
        d = std::string(13, '0');
    std::string extra;
    switch (d.size()) {
    case 14: extra = d.substr(12, 2); break;
    case 15: extra = d.substr(13, 2); break;
    case 17: extra = d.substr(12, 5); break;
    case 18: extra = d.substr(13, 5); break;
    default: break;
    }
    const std::string main = d.substr(0, 12);
    const char check = Find_Mod_10_Digit(main.c_str());
    // The first digit is not drawn as bars; it selects the parity of digits 2 to 7 and is shown by
    // the marker in front. B-parity digits are keyed 17 higher, so '0'..'9' become 'A'..'J'.
    const char* parities = ean13Parities[main[0] - '0'];
    std::string s;
    s += marker(main[0] - '0');
    s += '(';
    for (int i = 1; i < 7; ++i)
        s += parities[i - 1] == 'A' ? main[i] : char(main[i] + 17);
    s += '*';
    for (int i = 7; i < 12; ++i)
        s += rightSet(main[i]);
    s += rightSet(check);
    s += '(';
    // The add-on follows after a space.
    if (!extra.empty())
        s += " " + addOn(extra);
    return handOver(s, symbols, length);
}

int UPCa(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    std::string d = digitsOf(text);
    std::string extra;
    // Works like EAN-13 with eleven main digits: 11 or 12 digits (check recomputed), either count
    // followed by two or five add-on digits. Any other count becomes eleven zeros.
    switch (d.size()) {
    case 11:
    case 12: break;
    case 13: extra = d.substr(11, 2); break;
    case 14: extra = d.substr(12, 2); break;
    case 16: extra = d.substr(11, 5); break;
    case 17: extra = d.substr(12, 5); break;
    default: d = std::string(11, '0'); break;
    }
    const std::string main = d.substr(0, 11);
    const char check = Find_Mod_10_Digit(main.c_str());
    std::string s;
    s += marker(main[0] - '0');
    s += '(';
    // The first digit is keyed 49 higher ('0' becomes 'a') and is shown again by the marker. The
    // check digit is keyed 59 higher ('0' becomes 'k'), and its marker follows the end guard.
    s += char(main[0] + 49);
    s += main.substr(1, 5);
    s += '*';
    for (int i = 6; i < 11; ++i)
        s += rightSet(main[i]);
    s += char(check + 59);
    s += '(';
    s += marker(check - '0');
    // Unlike EAN-13, there is no space before the add-on.
    if (!extra.empty())
        s += addOn(extra);
    return handOver(s, symbols, length);
}

int Code128c(const char* text, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    std::string d = digitsOf(text);
    // Padded to an even count: "12345" becomes "012345", giving values 1, 23 and 45 after start
    // 205.
    if (d.size() % 2)
        d.insert(d.begin(), '0');
    std::string body;
    for (size_t i = 0; i < d.size(); i += 2)
        body += code128Byte((d[i] - '0') * 10 + (d[i + 1] - '0'));
    return handOver(code128Finish(205, body), symbols, length);
}

int Code128(const char* text, int tilde, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    const std::string given(text);
    const auto u = [](const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); };

    // The start set is chosen from the text as given, before the tilde escapes are applied. The
    // choice is set B for a printable first byte or byte 197, set C when the first four bytes are
    // digits or the first byte is FNC1-like, and set A otherwise. "ABC12345" starts in B and
    // "1234" starts in C.
    enum Set { A, B, C } set = A;
    const unsigned char first = u(given, 0);
    if ((first >= 32 && first <= 126) || first == 197)
        set = B;
    const bool fourDigits = given.size() > 3 && isDigit(u(given, 0)) && isDigit(u(given, 1))
                            && isDigit(u(given, 2)) && isDigit(u(given, 3));
    if (fourDigits || fnc1Like(first))
        set = C;
    const unsigned char start = set == A ? 203 : set == B ? 204 : 205;

    const std::string t = tilde ? tildeRewrite(given) : given;
    const auto digitRun = [&](size_t i) {
        size_t k = i;
        while (k < t.size() && isDigit(u(t, k)))
            ++k;
        return k - i;
    };

    std::string body;
    size_t i = 0;
    while (i < t.size()) {
        const unsigned char b = u(t, i);
        // These bytes become value 102 (FNC1) in any set and leave the current set unchanged.
        if (b == 202 || (b >= 212 && b <= 218)) {
            body += code128Byte(102);
            ++i;
            continue;
        }
        const size_t run = digitRun(i);
        // Four or more digits switch to set C (value 99); an odd run first sends one digit in the
        // current set so that the rest pair up. For "ABC12345" this sends '1' as value 17 in B,
        // then 99, 23 and 45. When already in C, any run of two stays in C.
        if (run >= 4 || (set == C && run >= 2)) {
            if (set != C) {
                if (run % 2) {
                    body += code128Byte(b - 32);
                    ++i;
                }
                body += code128Byte(99);
                set = C;
            }
            body += code128Byte((t[i] - '0') * 10 + (t[i + 1] - '0'));
            i += 2;
            continue;
        }
        // Control bytes force set A (value 101) and are sent as b + 64, so byte 9 becomes value
        // 73.
        if (b < 32) {
            if (set != A) {
                body += code128Byte(101);
                set = A;
            }
            body += code128Byte(b + 64);
        } else if (set == A && b < 96) {
            body += code128Byte(b - 32);
        } else if (b == 197) {
            if (set == C) {
                body += code128Byte(100);
                set = B;
            }
            body += code128Byte(97);
        } else if (b >= 32 && b <= 126) {
            if (set != B) {
                body += code128Byte(100);
                set = B;
            }
            body += code128Byte(b - 32);
        }
        ++i;
    }
    return handOver(code128Finish(start, body), symbols, length);
}

int UCC128(const char* text, char** symbols, long& length)
{
    if (!text)
        return 1;
    std::string t(text);
    // A text that does not start with an FNC1-like byte gets 202 in front. An empty text is
    // therefore not refused; it becomes that single byte and encodes with return value 0.
    if (t.empty() || !fnc1Like(static_cast<unsigned char>(t[0])))
        t.insert(t.begin(), char(202));
    return Code128(t.c_str(), 1, symbols, length);
}

int Code128HumanReadable(const char* text, int tilde, char** symbols, long& length)
{
    if (emptyText(text))
        return 1;
    const std::string t(text);
    const auto u = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
    const auto identifier = [&](size_t from, size_t n) {
        return " (" + t.substr(from, std::min(n, t.size() - from)) + ") ";
    };
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        const unsigned char b = u(i);
        // With tilde escapes on, ~001..~031 print a space, ~197 prints nothing, and ~mNN prints
        // the computed check digit. Any other ~ddd falls through and is printed literally.
        if (tilde && b == '~') {
            if (threeDigitsAt(t, i + 1)) {
                const int v = threeDigitValue(t, i + 1);
                if (v >= 1 && v <= 31) {
                    out += ' ';
                    i += 4;
                    continue;
                }
                if (v == 197) {
                    i += 4;
                    continue;
                }
            } else if (i >= 2 && t.size() >= 6 && i + 3 < t.size() && t[i + 1] == 'm' && isDigit(u(i + 2))
                       && isDigit(u(i + 3))) {
                out += tildeCheckDigit(t, i, (t[i + 2] - '0') * 10 + (t[i + 3] - '0'));
                i += 4;
                continue;
            }
        }
        // After byte 202, the next two digits pick the identifier's length: 4 for 80, 81 and
        // 31..34, 3 for 40..49 and 23..25, 2 for other values up to 30 and from 90, and 4
        // otherwise. Example: 202 followed by "0112345" prints " (01) 12345".
        if (b == 202 && i + 3 < t.size() && isDigit(u(i + 1)) && isDigit(u(i + 2))) {
            const int v = (t[i + 1] - '0') * 10 + (t[i + 2] - '0');
            size_t n = 4;
            if (v == 80 || v == 81 || (v >= 31 && v <= 34))
                n = 4;
            else if ((v >= 40 && v <= 49) || (v >= 23 && v <= 25))
                n = 3;
            else if (v <= 30 || v >= 90)
                n = 2;
            out += identifier(i + 1, n);
            i += 1 + n;
            continue;
        }
        if (b >= 212 && b <= 217) {
            // Bytes 212..217 carry the identifier length themselves: 212 gives 2 characters and
            // 217 gives 7. The substring is cut at the end of the text.
            const size_t n = size_t(b - 210);
            out += identifier(std::min(i + 1, t.size()), n);
            i += 1 + n;
            continue;
        }
        if (b < 32)
            out += ' ';
        else if (b <= 126)
            out += char(b);
        ++i;
    }
    return handOver(out, symbols, length);
}

int Code39Mod43(const char* text, char* out, long outSize)
{
    if (emptyText(text))
        return 1;
    const std::string data = code39Retained(text);
    int sum = 0;
    for (char c : data)
        sum = (sum + code39ValueOfRetained(c)) % 43;
    static const char checkChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.=$/+%";
    const std::string s = "*" + data + checkChars[sum] + "*";
    if (!out || outSize < 0 || s.size() > size_t(outSize))
        return 1;
    std::memcpy(out, s.data(), s.size());
    return 0;
}

int Interleaved2of5Mod10(const char* text, char* out, long outSize)
{
    if (emptyText(text))
        return 1;
    std::string d = digitsOf(text);
    // The check digit is appended before padding. So "123" becomes "1236", giving pairs 12 and 36
    // and bytes 45 and 69 between 203 and 204.
    d += Find_Mod_10_Digit(d.c_str());
    if (d.size() % 2)
        d.insert(d.begin(), '0');
    std::string s(1, char(203));
    for (size_t i = 0; i < d.size(); i += 2) {
        const int v = (d[i] - '0') * 10 + (d[i + 1] - '0');
        // Pairs 0..93 map to bytes 33..126, and pairs 94..99 map to bytes 197..202.
        s += char(v <= 93 ? v + 33 : v + 103);
    }
    s += char(204);
    if (!out || outSize < 0 || s.size() > size_t(outSize))
        return 1;
    std::memcpy(out, s.data(), s.size());
    return 0;
}

int UPCe7to11(char* number)
{
    // A null number returns 0, like every other case.
    if (!number)
        return 0;
    // Reads only up to the terminating NUL, and at most the 12 bytes the buffer holds.
    std::string n;
    for (int i = 0; i < 12 && number[i]; ++i)
        n += number[i];
    // Six digits are taken as number system 0.
    if (n.size() == 6)
        n.insert(n.begin(), '0');
    std::string r;
    // The seventh digit chooses where the zeros go: "0123453" (last digit 3) gives "01230000045".
    // An eighth byte, if present, is not used. Without a seventh digit, the first eleven bytes are
    // written back unchanged.
    if (n.size() >= 7 && isDigit(static_cast<unsigned char>(n[6]))) {
        const char N = n[0];
        const char d1 = n[1], d2 = n[2], d3 = n[3], d4 = n[4], d5 = n[5], d6 = n[6];
        switch (d6) {
        case '0':
        case '1':
        case '2': r = {N, d1, d2, d6, '0', '0', '0', '0', d3, d4, d5}; break;
        case '3': r = {N, d1, d2, d3, '0', '0', '0', '0', '0', d4, d5}; break;
        case '4': r = {N, d1, d2, d3, d4, '0', '0', '0', '0', '0', d5}; break;
        default: r = {N, d1, d2, d3, d4, d5, '0', '0', '0', '0', d6}; break;
        }
    } else {
        r = n.substr(0, 11);
    }
    // Writes at most eleven digits and the NUL, which stays within the 12 bytes.
    std::memcpy(number, r.c_str(), r.size() + 1);
    return 0;
}
