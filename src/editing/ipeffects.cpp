/*
 * Implements the editor's pixel operations on 4-byte pixels stored blue, green, red, alpha, with
 * rows packed one after another. ColorAdj and BRCColorAdj build a 256-entry lookup table once and
 * pass every colour byte through it. HSVColorAdj converts each pixel to fixed-point HSV, adjusts
 * it and converts back, using helpers that the public conversion methods share. The geometry
 * operations move whole pixels as 32-bit words or whole rows as blocks. Every operation except
 * Rotate90 writes into a target the caller has already sized, and the same-size ones write nothing
 * when the sizes differ or a buffer is empty.
 */
#include "ipeffects.h"

#include "rawimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int fullTurn = 92160; // 360 degrees in 1/256 degree

// Operations that keep the size read and write width x height pixels of both buffers; a buffer
// that is missing or of another size would be read or written out of bounds, so they do nothing.
bool sameSize(const CRAWImage& source, const CRAWImage& target)
{
    return !source.isEmpty() && !target.isEmpty() && source.width == target.width
        && source.height == target.height;
}

size_t pixelCount(const CRAWImage& image)
{
    return size_t(image.width) * size_t(image.height);
}

inline uchar clampByte(int value)
{
    return uchar(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Step 3 of the fixed-point conversion shared by HSVtoRGB and HSVColorAdj.
inline void sectorToRGB(int& r, int& g, int& b, int h, int s, int v)
{
    // k is the hue in sixtieths of a turn, still in 1/256 units: i is the sector 0..5 and f the
    // fraction through it 0..255. Example: h = 23040 (90 degrees) with s = 256 and v = 255 gives k
    // = 384, i = 1, f = 128, so r = q = 127, g = 255, b = p = 0.
    const int k = h / 60;
    const int i = k >> 8;
    const int f = k & 255;
    const int p = ((256 - s) * v) >> 8;
    const int q = ((256 - ((f * s) >> 8)) * v) >> 8;
    const int t = ((256 - (((256 - f) * s) >> 8)) * v) >> 8;
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

// Truncating division of n (|n| < 65536) by d (1..255) as a multiplication: with
// recip[d] = floor(2^32 / d) + 1 the error stays below 2^-16, less than the distance of n / d
// to the next integer, so the result is exact. Two divisions per pixel dominate the HSV
// adjustment on large pictures otherwise.
struct Reciprocals {
    Reciprocals()
    {
        // Callers divide only by v > 0 or v - m > 0, so entry 0 is never used as a divisor.
        recip[0] = 0;
        for (int d = 1; d < 256; ++d)
            recip[d] = (quint64(1) << 32) / quint64(d) + 1;
    }
    quint64 recip[256];
};

const Reciprocals& reciprocals()
{
    static const Reciprocals table;
    return table;
}

inline int divide(int n, int d, const quint64* recip)
{
    // A negative numerator is divided by its magnitude and then negated, so the result truncates
    // toward zero as C++ division does and matches RGBtoHSV exactly.
    if (n >= 0)
        return int((quint64(n) * recip[d]) >> 32);
    return -int((quint64(-n) * recip[d]) >> 32);
}

// Step 1 of the fixed-point conversion with the divisions above; equal to RGBtoHSV.
inline void fastRGBtoHSV(int r, int g, int b, int& h, int& s, int& v, const quint64* recip)
{
    v = std::max(r, std::max(g, b));
    const int m = std::min(r, std::min(g, b));
    if (v == 0) {
        s = 0;
        h = -256;
        return;
    }
    s = divide((v - m) * 256, v, recip);
    if (v == m) {
        h = 0;
        return;
    }
    const int d = v - m;
    int q;
    if (r == v)
        q = divide((g - b) * 256, d, recip);
    else if (g == v)
        q = divide((b - r) * 256, d, recip) + 512;
    else
        q = divide((r - g) * 256, d, recip) + 1024;
    h = q * 60;
    if (q < 0)
        h += fullTurn;
}

} // namespace

// The hue is a fraction of 256 per sector, measured from the sector of the largest channel and
// offset by 512 or 1024 for green or blue, then multiplied by 60 into 1/256 degree. Example: r =
// 255, g = 128, b = 0 gives v = 255, s = 256, q = 32768 / 255 = 128 and h = 7680, which is 30
// degrees.
void CIPEffects::RGBtoHSV(int r, int g, int b, int& h, int& s, int& v)
{
    v = std::max(r, std::max(g, b));
    const int m = std::min(r, std::min(g, b));
    if (v == 0) {
        s = 0;
        h = -256;
        return;
    }
    s = ((v - m) * 256) / v;
    if (v == m) {
        h = 0;
        return;
    }
    const int d = v - m;
    int q;
    if (r == v)
        q = ((g - b) * 256) / d;
    else if (g == v)
        q = ((b - r) * 256) / d + 512;
    else
        q = ((r - g) * 256) / d + 1024;
    h = q * 60;
    // A hue below red wraps to the top of the circle: r = 255, g = 0, b = 128 gives q = -128 and h
    // = -7680 + 92160 = 84480, which is 330 degrees.
    if (q < 0)
        h += fullTurn;
}

void CIPEffects::RGBtoHSV(float r, float g, float b, float* h, float* s, float* v)
{
    const float max = std::max(r, std::max(g, b));
    *v = max;
    if (max == 0) {
        *s = 0;
        *h = -1;
        return;
    }
    const float d = max - std::min(r, std::min(g, b));
    *s = d / max;
    if (d == 0) {
        *h = 0;
        return;
    }
    float hue;
    if (max == r)
        hue = (g - b) / d;
    else if (max == g)
        hue = (b - r) / d + 2;
    else
        hue = (r - g) / d + 4;
    hue *= 60;
    if (hue < 0)
        hue += 360;
    *h = hue;
}

void CIPEffects::HSVtoRGB(int& r, int& g, int& b, int h, int s, int v)
{
    if (s == 0) {
        r = g = b = v;
        return;
    }
    sectorToRGB(r, g, b, h, s, v);
}

void CIPEffects::HSVtoRGB(float* r, float* g, float* b, float h, float s, float v)
{
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    const float k = h / 60;
    const int i = int(std::floor(k));
    const float f = k - float(i);
    const float p = (1 - s) * v;
    const float q = (1 - f * s) * v;
    const float t = (1 - (1 - f) * s) * v;
    switch (i) {
    case 0: *r = v; *g = t; *b = p; break;
    case 1: *r = q; *g = v; *b = p; break;
    case 2: *r = p; *g = v; *b = t; break;
    case 3: *r = p; *g = q; *b = v; break;
    case 4: *r = t; *g = p; *b = v; break;
    default: *r = v; *g = p; *b = q; break;
    }
}

void CIPEffects::ColorAdj(int blueGain, int greenGain, int redGain, CRAWImage& source, CRAWImage& target)
{
    if (!sameSize(source, target))
        return;
    // One table per channel: min(255, in x gain / 100), computed once instead of per pixel.
    uchar table[3][256];
    const int gains[3] = {blueGain, greenGain, redGain};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            // Example with gain 150: input 100 gives 15000 / 100 = 150, and input 200 gives 30000,
            // which is past 25599, so 255. A negative gain maps every input to 0.
            const int product = i * gains[c];
            table[c][i] = product > 25599 ? 255 : clampByte(product / 100);
        }
    }
    const uchar* in = source.bits;
    uchar* out = target.bits;
    const size_t n = pixelCount(source);
    for (size_t p = 0; p < n; ++p, in += 4, out += 4) {
        out[0] = table[0][in[0]];
        out[1] = table[1][in[1]];
        out[2] = table[2][in[2]];
        out[3] = in[3];
    }
}

void CIPEffects::HSVColorAdj(int hue, int saturation, int value, bool colorize, CRAWImage& source,
                             CRAWImage& target)
{
    if (!sameSize(source, target))
        return;
    // Percent into 1/256 units: 100 becomes 256, which leaves s and v unchanged after the shift by
    // 8, and 50 becomes 128, which halves them.
    const int fs = int(saturation * 2.56);
    const int fv = int(value * 2.56);
    const int shift = hue * 256;
    const quint64* recip = reciprocals().recip;
    const uchar* in = source.bits;
    uchar* out = target.bits;
    const size_t n = pixelCount(source);
    for (size_t p = 0; p < n; ++p, in += 4, out += 4) {
        int h, s, v;
        fastRGBtoHSV(in[2], in[1], in[0], h, s, v, recip);
        if (colorize)
            h = 0;
        // One wrap in each direction brings h back into 0..fullTurn for shifts of at most one
        // turn. Example: 84480 (330 degrees) plus a 60-degree shift of 15360 is 99840, which the
        // wrap below brings to 7680 (30 degrees).
        h += shift;
        if (h < 0)
            h += fullTurn;
        // Saturation is capped at 256 because above that 256 - s in sectorToRGB turns negative.
        // Value is left uncapped and clamped to a byte at the end: v = 255 with value 150 (fv 384)
        // gives 382, which is written as 255.
        s = std::min(256, (s * fs) >> 8);
        v = (v * fv) >> 8;
        int r, g, b;
        if (s == 0) {
            r = g = b = v;
        } else {
            if (h >= fullTurn)
                h -= fullTurn;
            sectorToRGB(r, g, b, h, s, v);
        }
        out[0] = clampByte(b);
        out[1] = clampByte(g);
        out[2] = clampByte(r);
        out[3] = in[3];
    }
}

void CIPEffects::BRCColorAdj(int brightness, int contrast, CRAWImage& source, CRAWImage& target)
{
    if (!sameSize(source, target))
        return;
    // Each entry adds brightness, then scales the distance from 127 by contrast / 200. Contrast
    // 200 with brightness 20 maps i to i + 20, and contrast 100 with brightness 0 maps 227 to 50 +
    // 127 = 177. Results outside 0..255 are clamped.
    uchar table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte(((contrast * (i + brightness - 127)) / 200) + 127);
    const uchar* in = source.bits;
    uchar* out = target.bits;
    const size_t n = pixelCount(source);
    for (size_t p = 0; p < n; ++p, in += 4, out += 4) {
        out[0] = table[in[0]];
        out[1] = table[in[1]];
        out[2] = table[in[2]];
        out[3] = in[3];
    }
}

void CIPEffects::Crop(int x, int y, CRAWImage& target, CRAWImage& source)
{
    if (target.isEmpty() || source.isEmpty())
        return;
    if (x < 0 || y < 0)
        return; // every pixel would be skipped
    // Columns and rows are limited by the target and by what the source has right of x and below
    // y. A 100 x 80 source cut at (70, 10) into a 50 x 50 target copies 30 columns and 50 rows.
    const int columns = std::min(target.width, source.width - x);
    const int rows = std::min(target.height, source.height - y);
    if (columns <= 0 || rows <= 0)
        return;
    for (int i = 0; i < rows; ++i) {
        const uchar* from = source.bits + (size_t(y + i) * size_t(source.width) + size_t(x)) * 4;
        uchar* to = target.bits + size_t(i) * size_t(target.width) * 4;
        std::memcpy(to, from, size_t(columns) * 4);
    }
}

void CIPEffects::FlipH(CRAWImage& source, CRAWImage& target)
{
    if (!sameSize(source, target))
        return;
    const int w = source.width;
    for (int i = 0; i < source.height; ++i) {
        // Each pixel moves as one 32-bit word, so the channel order inside it is kept.
        const auto* from = reinterpret_cast<const quint32*>(source.bits) + size_t(i) * size_t(w);
        auto* to = reinterpret_cast<quint32*>(target.bits) + size_t(i) * size_t(w);
        for (int j = 0; j < w; ++j)
            to[j] = from[w - 1 - j];
    }
}

void CIPEffects::FlipW(CRAWImage& source, CRAWImage& target)
{
    if (!sameSize(source, target))
        return;
    const size_t rowBytes = size_t(source.width) * 4;
    for (int i = 0; i < source.height; ++i)
        std::memcpy(target.bits + rowBytes * size_t(source.height - 1 - i), source.bits + rowBytes * size_t(i),
                    rowBytes);
}

void CIPEffects::Rotate90(CRAWImage& source, CRAWImage& target, bool clockwise)
{
    // The same instance is refused because the target gets its new size before any source pixel is
    // read. An empty source leaves the target as it was.
    if (&source == &target || source.width == 0 || source.height == 0 || !source.bits)
        return;
    const int sw = source.width;
    const int sh = source.height;
    target.New(sh, sw);
    const auto* from = reinterpret_cast<const quint32*>(source.bits);
    auto* to = reinterpret_cast<quint32*>(target.bits);
    const size_t tw = size_t(sh);
    // Walked in tiles so that the column-wise writes stay in the cache on large pictures.
    constexpr int tile = 64;
    for (int i0 = 0; i0 < sh; i0 += tile) {
        const int i1 = std::min(sh, i0 + tile);
        for (int j0 = 0; j0 < sw; j0 += tile) {
            const int j1 = std::min(sw, j0 + tile);
            for (int i = i0; i < i1; ++i) {
                for (int j = j0; j < j1; ++j) {
                    // Clockwise, target row j column i takes source row sh - 1 - i column j, so
                    // the source's bottom-left pixel becomes the top-left. Counter-clockwise,
                    // source row i column j goes to target row sw - 1 - j column i, which sends
                    // the top-left pixel to the bottom-left.
                    if (clockwise)
                        to[size_t(j) * tw + size_t(i)] = from[size_t(sh - 1 - i) * size_t(sw) + size_t(j)];
                    else
                        to[size_t(sw - 1 - j) * tw + size_t(i)] = from[size_t(i) * size_t(sw) + size_t(j)];
                }
            }
        }
    }
}
