#pragma once

class CRAWImage;

// The pixel work of the image editor. Each operation reads one buffer and writes another (never
// the same instance) in one pass over the pixels; the colour operations keep alpha as it is.
//
// Fixed-point colour units: hue in 1/256 degree (0 <= h < 92160, -256 for black), saturation
// 0..256 (256 fully saturated), value 0..255 (the largest channel). Integer divisions truncate
// toward zero and right shifts of signed values are arithmetic, as C++ defines them.
class CIPEffects
{
public:
    static void RGBtoHSV(int r, int g, int b, int& h, int& s, int& v);
    // Hue in degrees (-1 for black), saturation 0..1, value in the unit of the channels.
    static void RGBtoHSV(float r, float g, float b, float* h, float* s, float* v);
    static void HSVtoRGB(int& r, int& g, int& b, int h, int s, int v);
    static void HSVtoRGB(float* r, float* g, float* b, float h, float s, float v);

    // Gains in percent for blue, green and red (the byte order of a pixel); 100 keeps a channel.
    static void ColorAdj(int blueGain, int greenGain, int redGain, CRAWImage& source, CRAWImage& target);
    // Hue shift in degrees, saturation and value in percent (100 keeps them). With colorize every
    // pixel takes the hue of the shift alone.
    static void HSVColorAdj(int hue, int saturation, int value, bool colorize, CRAWImage& source,
                            CRAWImage& target);
    // Brightness offset and contrast in 1/200 (200 keeps the contrast).
    static void BRCColorAdj(int brightness, int contrast, CRAWImage& source, CRAWImage& target);
    // Copies the cut at (x, y) of the source into the target, which already has the cut's size.
    // Target pixels that fall outside the source keep what they held.
    static void Crop(int x, int y, CRAWImage& target, CRAWImage& source);
    // Left and right swapped.
    static void FlipH(CRAWImage& source, CRAWImage& target);
    // Top and bottom swapped.
    static void FlipW(CRAWImage& source, CRAWImage& target);
    // A quarter turn into a target of the turned size (allocated here, may throw std::bad_alloc).
    static void Rotate90(CRAWImage& source, CRAWImage& target, bool clockwise);
};
