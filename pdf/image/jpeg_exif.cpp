// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_exif.cpp - the orientation and resolution that IFD0 of a JPEG file's EXIF segment states.
#include "jpeg_internal.h"

namespace {

// TIFF field types and the tags read.
enum { TYPE_SHORT = 3, TYPE_LONG = 4, TYPE_RATIONAL = 5 };
enum {
    TAG_ORIENTATION = 0x0112,
    TAG_X_RESOLUTION = 0x011A,
    TAG_Y_RESOLUTION = 0x011B,
    TAG_RESOLUTION_UNIT = 0x0128
};

// The TIFF structure as far as it was kept; every read is checked against
// its size, so offsets that point beyond it read as absent.
class Tiff {
  public:
    Tiff(const unsigned char *data, std::size_t size, bool little)
        : data_(data), size_(size), little_(little)
    {
    }

    bool has(unsigned long at, std::size_t n) const { return at <= size_ && n <= size_ - at; }

    unsigned u16(std::size_t at) const
    {
        unsigned a = data_[at], b = data_[at + 1];
        return little_ ? a | (b << 8) : (a << 8) | b;
    }

    unsigned long u32(std::size_t at) const
    {
        unsigned long hi = u16(little_ ? at + 2 : at), lo = u16(little_ ? at : at + 2);
        return (hi << 16) | lo;
    }

    // An integer field of one value, stored in the entry itself.
    long integer(std::size_t entry) const
    {
        unsigned type = u16(entry + 2);
        if (u32(entry + 4) < 1)
            return -1;
        if (type == TYPE_SHORT)
            return static_cast<long>(u16(entry + 8));
        if (type == TYPE_LONG)
            return static_cast<long>(u32(entry + 8));
        return -1;
    }

    // A rational field's first value, stored where the entry points; 0
    // when it is absent, out of reach or has no denominator.
    double rational(std::size_t entry) const
    {
        if (u16(entry + 2) != TYPE_RATIONAL || u32(entry + 4) < 1)
            return 0.0;
        unsigned long at = u32(entry + 8);
        if (!has(at, 8))
            return 0.0;
        unsigned long numerator = u32(at), denominator = u32(at + 4);
        if (denominator == 0)
            return 0.0;
        return static_cast<double>(numerator) / static_cast<double>(denominator);
    }

  private:
    const unsigned char *data_;
    std::size_t size_;
    bool little_;
};

} // namespace

pdf_exif_info pdf_read_exif(const unsigned char *tiff, std::size_t size)
{
    pdf_exif_info info{0, 0.0, 0.0};
    // Byte order ("II" little-endian, "MM" big-endian), 42, IFD0's offset.
    if (size < 8)
        return info;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return info;
    Tiff t(tiff, size, little);
    if (t.u16(2) != 42)
        return info;
    unsigned long ifd = t.u32(4);
    if (!t.has(ifd, 2))
        return info;

    // Entries of 12 bytes: tag, type, count, then the value or its offset.
    // Only IFD0 is read, so no chain of IFDs can loop.
    unsigned entries = t.u16(ifd);
    long unit = 2; // inches, when the file does not say
    double x = 0.0, y = 0.0;
    for (unsigned i = 0; i < entries; ++i) {
        std::size_t at = ifd + 2 + 12 * static_cast<std::size_t>(i);
        if (!t.has(at, 12))
            break;
        switch (t.u16(at)) {
        case TAG_ORIENTATION: {
            long orientation = t.integer(at);
            if (orientation >= 1 && orientation <= 8)
                info.orientation = static_cast<int>(orientation);
            break;
        }
        case TAG_X_RESOLUTION:
            x = t.rational(at);
            break;
        case TAG_Y_RESOLUTION:
            y = t.rational(at);
            break;
        case TAG_RESOLUTION_UNIT:
            unit = t.integer(at);
            break;
        default:
            break;
        }
    }
    // Unit 1 means no absolute unit: the numbers give the aspect ratio only.
    double factor = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
    info.x_resolution = x * factor;
    info.y_resolution = y * factor;
    return info;
}
