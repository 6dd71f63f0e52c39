#pragma once

#include <QtGlobal>

class QImage;

// A picture as a plain buffer of width x height pixels, four bytes each in the memory order
// blue, green, red, alpha (the layout of QImage::Format_ARGB32 on a little-endian machine).
// The instance owns its buffer; copying it would free the buffer twice, so it cannot be copied.
class CRAWImage
{
public:
    CRAWImage() = default;
    ~CRAWImage();
    CRAWImage(const CRAWImage&) = delete;
    CRAWImage& operator=(const CRAWImage&) = delete;

    // A new buffer of that size, every byte 255 (opaque white). A zero width or height changes
    // nothing. A failed allocation throws std::bad_alloc and leaves the new sizes with no buffer.
    void New(int width, int height);
    // Takes the source's sizes and bytes; nothing when the source has a zero size.
    void CopyFrom(CRAWImage* source);
    // A QImage built on this buffer without copying it; the caller deletes it and must not use it
    // after the buffer changes. Null for an empty instance.
    QImage* toQImage();
    // Copies the picture in, reusing the buffer when the sizes match. Without keepAlpha every alpha
    // byte becomes 255. A null or empty picture changes nothing.
    void fromQImage(QImage* image, bool keepAlpha);

    bool isEmpty() const { return !bits || width <= 0 || height <= 0; }
    // width x height x 4 without overflow; negative for a negative size.
    qint64 byteCount() const { return qint64(width) * qint64(height) * 4; }

    // Largest buffer handed to the allocator. Larger requests throw std::bad_alloc at once: a
    // picture that big cannot come from the image store, and the address sanitizer aborts on
    // huge requests instead of letting them fail. Tests lower it to provoke the failure paths.
    static qint64 byteLimit();
    static void setByteLimit(qint64 bytes);
    static qint64 defaultByteLimit();

    uchar* bits = nullptr;
    int width = 0;
    int height = 0;

private:
    void allocate(int width, int height);
};
