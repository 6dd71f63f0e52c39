#pragma once

// Barcode encoders: each turns a NUL-terminated text into a symbol string whose bytes are keys of
// the symbology's symbol list (barcodesymbols.h); Interleaved 2 of 5 returns module bytes instead.
//
// Contract of the encoders with (text, symbols, length): a null or empty text returns 1 and
// touches neither out-argument; otherwise they return 0, symbols receives a new[] array of exactly
// length bytes (not terminated) that the caller releases with delete[]. Bytes a symbology cannot
// encode are dropped; texts of any length are accepted.
//
// The scratch ring of mid() is process-wide: all of this is meant for the GUI thread only.

// Used by the barcode items.
int Codabar(const char* text, char** symbols, long& length);
int Code128b(const char* text, char** symbols, long& length);
int Code39(const char* text, char** symbols, long& length);
int Code93(const char* text, char** symbols, long& length);
int EAN13(const char* text, char** symbols, long& length);
int EAN8(const char* text, char** symbols, long& length);
int Interleaved2of5(const char* text, char** symbols, long& length);
int MSI(const char* text, char** symbols, long& length);
int Postnet(const char* text, char** symbols, long& length);
int UPCa(const char* text, char** symbols, long& length);

// Further members of the family, for Code 128 with other sets and for barcode fonts.
int Code128a(const char* text, char** symbols, long& length);
int Code128c(const char* text, char** symbols, long& length);
// Automatic choice of sets; a non-zero tilde turns on the "~" escapes (~ddd, ~~, ~mNN).
int Code128(const char* text, int tilde, char** symbols, long& length);
// FNC1 in front unless the text starts with one; tilde escapes on.
int UCC128(const char* text, char** symbols, long& length);
// The text printed under a UCC/EAN-128 symbol, handed back like a symbol string.
int Code128HumanReadable(const char* text, int tilde, char** symbols, long& length);
// Write into out, which holds outSize bytes, without a terminating NUL. Returns 1 for a null or
// empty text and when the result does not fit (then out is not touched), else 0.
int Code39Mod43(const char* text, char* out, long outSize);
int Interleaved2of5Mod10(const char* text, char* out, long outSize);
// Expands a UPC-E number in place into eleven UPC-A digits; number must hold 12 bytes.
int UPCe7to11(char* number);

// Small string routines the encoders share.
char* str_upr(char* s);
int asc(const char* s);
// The n bytes of s from the 1-based position start, in the next of 64 ring slots of 256
// characters; valid until 64 further calls. Longer results are cut at 256 bytes.
char* mid(const char* s, int start, int n);
char* str_rev(char* s);
// The modulo-10 check digit ('0'..'9') of a digit text, weighted 3, 1, 3 ... from the right.
char Find_Mod_10_Digit(const char* digits);
// The MSI modulo-10 check digit as a one-character text in a static buffer.
char* Calc_MSI_Check_Digit(const char* digits);

extern char Str_Function[64][257];
extern int Str_Cnt;
