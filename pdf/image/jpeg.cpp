// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg.cpp - the JPEG reader: marker scan up to the frame header, and the file data source.
#include "image_internal.h"

#include <cstdio>
#include <cstring>

namespace {

// The image file is read through a stdio buffer far larger than the
// default, kept in the same block as the record (after it) so it lives
// exactly as long as the stream and goes with the record. Chunks handed to
// the encoders stay 512 bytes; only the number of reads from the system
// shrinks.
constexpr std::size_t input_buffer_size = 128 * 1024;

// Chunk size of the file source.
constexpr long chunk_size = 512;

// The start-of-image marker must begin within the first 769 bytes.
constexpr long max_header_offset = 768;

// Pseudo-marker for the end of the file.
constexpr int end_of_file_marker = 256;

// Byte input that treats a read error like the end of the file: a stream
// that opens but fails every read (a directory) must end the scan, and the
// end-of-file indicator alone is never set by an error.
class Input {
  public:
    explicit Input(FILE *fp) : fp_(fp) {}

    int get()
    {
        if (at_end_)
            return EOF;
        int c = std::fgetc(fp_);
        if (c == EOF)
            at_end_ = true;
        else
            ++consumed_;
        return c;
    }
    bool at_end() const { return at_end_; }
    // Bytes taken with get() so far.
    long consumed() const { return consumed_; }

    // Reads `count` bytes; the first `keep` of them go to `data`.
    void read(long count, unsigned char *data, long keep)
    {
        unsigned char scratch[4096];
        while (count > 0 && !at_end_) {
            long n = count < static_cast<long>(sizeof scratch) ? count
                                                               : static_cast<long>(sizeof scratch);
            std::size_t got = std::fread(scratch, 1, static_cast<std::size_t>(n), fp_);
            if (got < static_cast<std::size_t>(n))
                at_end_ = true;
            if (keep > 0) {
                std::size_t k =
                    static_cast<std::size_t>(keep) < got ? static_cast<std::size_t>(keep) : got;
                std::memcpy(data, scratch, k);
                data += k;
                keep -= static_cast<long>(k);
            }
            count -= static_cast<long>(got);
        }
    }

    // Consumes the rest of the file.
    void skip_to_end()
    {
        unsigned char scratch[4096];
        while (!at_end_)
            if (std::fread(scratch, 1, sizeof scratch, fp_) < sizeof scratch)
                at_end_ = true;
    }

    // A two-byte big-endian number; 0 for the bytes missing at the end.
    long get16()
    {
        int hi = get();
        int lo = get();
        if (at_end_)
            return 0;
        return (static_cast<long>(hi) << 8) | lo;
    }

    // After a byte 0xFF and any 0xFF fill: the byte that follows, or EOF.
    int after_fill()
    {
        int c = get();
        while (c == 0xFF)
            c = get();
        return c;
    }

    // Reads up to and including the next 0xFF, then the marker code after
    // any fill bytes; a stuffed zero (0xFF 0x00 inside entropy-coded data)
    // is no marker and the search goes on.
    int next_marker()
    {
        for (;;) {
            int c;
            do
                c = get();
            while (c != 0xFF && c != EOF);
            if (c == EOF)
                return end_of_file_marker;
            c = after_fill();
            if (c == EOF)
                return end_of_file_marker;
            if (c != 0x00)
                return c;
        }
    }

  private:
    FILE *fp_;
    bool at_end_ = false;
    long consumed_ = 0;
};

// A marker segment: its length field counts itself, so length - 2 bytes
// follow. A length below 2 leaves no way to find the next marker; the rest
// of the file is consumed and the scan then meets the end of the file.
// Keeps the first 255 data bytes in `data` and returns the length.
long read_segment(Input &in, unsigned char (&data)[255])
{
    long length = in.get16();
    if (length < 2) {
        in.skip_to_end();
        return length;
    }
    in.read(length - 2, data, static_cast<long>(sizeof data));
    return length;
}

// Frame headers the DCT filter cannot carry: progressive, lossless,
// hierarchical and arithmetic-coded.
bool refused_frame(int marker)
{
    switch (marker) {
    case 0xC2:
    case 0xC3:
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCD:
    case 0xCE:
    case 0xCF:
        return true;
    default:
        return false;
    }
}

// Finds the start-of-image marker (0xFF 0xD8, counting from the last of any
// 0xFF fill bytes) and sets header_offset to the offset of its 0xFF.
// Returns false when there is none within the first 769 bytes.
bool find_start_of_image(Input &in, PDF_image *image)
{
    for (;;) {
        // No 0xFF at or before offset 768: no start of image can follow in
        // time, and a large file of other data is not read to its end.
        int c;
        do
            c = in.get();
        while (c != 0xFF && c != EOF && in.consumed() <= max_header_offset);
        if (c != 0xFF)
            return false;
        c = in.after_fill();

        // The marker's 0xFF stands just before c.
        image->header_offset = in.consumed() - 2;
        // Any later marker would start beyond the limit: stop reading.
        if (in.at_end() || image->header_offset > max_header_offset)
            return false;
        // The stream now stands just past the marker, which has no length
        // field: the marker scan goes on from here exactly as if it had
        // read the marker again, and a seek back, which makes the stream
        // read its whole buffer anew, is saved.
        if (c == 0xD8)
            return true;
    }
}

// Scans the markers from the start of image to the frame header, taking
// the resolution from a JFIF header and noting an Adobe segment on the way.
// Returns false when the file is refused.
bool scan_markers(Input &in, PDF_image *image)
{
    unsigned char data[255];
    for (;;) {
        int marker = in.at_end() ? end_of_file_marker : in.next_marker();
        switch (marker) {
        case 0x01:
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
        case 0xD4:
        case 0xD5:
        case 0xD6:
        case 0xD7:
        case 0xD8:
            continue; // markers without a length field

        case 0xC0:
        case 0xC1: {
            // Length (2), precision (1), lines (2), samples per line (2),
            // components (1); the component specifications are not needed.
            in.get16();
            int precision = in.get();
            long height = in.get16();
            long width = in.get16();
            int components = in.get();
            if (in.at_end())
                return false;
            image->bpc = precision;
            image->height = static_cast<unsigned int>(height);
            image->width = static_cast<unsigned int>(width);
            image->components = static_cast<unsigned int>(components);
            return true;
        }

        case 0xD9: // end of image before any frame header
            return true;

        case 0xE0: { // APP0: a JFIF header gives units and horizontal density
            std::memset(data, 0, sizeof data);
            long length = read_segment(in, data);
            if (length >= 14 && std::memcmp(data, "JFIF", 4) == 0) {
                int units = data[7];
                image->dpi = static_cast<double>((data[8] << 8) | data[9]);
                if (image->dpi != 0.0) {
                    if (units == 2)
                        image->dpi *= 2.54; // dots per centimetre
                    else if (units != 1)
                        image->dpi = 0.0; // aspect ratio only, or unknown
                }
            }
            continue;
        }

        case 0xEE: { // APP14: Adobe's segment marks inverted CMYK samples
            std::memset(data, 0, sizeof data);
            long length = read_segment(in, data);
            if (length >= 12 && std::memcmp(data, "Adobe", 5) == 0)
                image->adobe = 1;
            continue;
        }

        case end_of_file_marker:
            return false;

        default:
            if (refused_frame(marker))
                return false;
            read_segment(in, data);
            continue;
        }
    }
}

} // namespace

// Opens the file, finds its start of image and reads the frame header.
// The file stays open for the record's life; the record is refused (null,
// no message) when the DCT filter cannot carry the file unchanged.
PDF_image *PDF_open_JPEG(PDF *pdf, const char *filename)
{
    void *block = PDF_malloc(sizeof(PDF_image) + input_buffer_size, "PDF_open_JPEG");
    if (block == nullptr) {
        // Running out of memory is no refusal of the file: a caller that
        // took the null for one would skip the image and report success.
        if (pdf != nullptr)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the image record for JPEG file %s",
                      filename != nullptr ? filename : "");
        return nullptr;
    }
    auto *image = static_cast<PDF_image *>(block);

    image->fp = filename != nullptr ? std::fopen(filename, "r") : nullptr;
    if (image->fp == nullptr) {
        if (pdf != nullptr)
            pdf_error(pdf, PDF_WARNING, "Couldn't open JPEG file %s",
                      filename != nullptr ? filename : "");
        PDF_free(block);
        return nullptr;
    }
    std::setvbuf(image->fp, static_cast<char *>(block) + sizeof(PDF_image), _IOFBF,
                 input_buffer_size);

    image->filename = filename;
    image->close = PDF_close_JPEG;
    image->filter = DCT;
    image->adobe = 0;
    image->dpi = 0.0;
    image->indexed = 0;
    image->src.init = PDF_data_source_JPEG_init;
    image->src.fill = PDF_data_source_JPEG_fill;
    image->src.terminate = PDF_data_source_JPEG_terminate;
    image->src.private_data = image;

    Input in(image->fp);
    bool usable = find_start_of_image(in, image) && scan_markers(in, image);
    if (usable)
        usable =
            image->height != 0 && image->width != 0 && image->components != 0 && image->bpc == 8;
    if (usable) {
        switch (image->components) {
        case 1:
            image->colorspace = DEVICE_GRAY;
            break;
        case 3:
            image->colorspace = DEVICE_RGB;
            break;
        case 4:
            image->colorspace = DEVICE_CMYK;
            break;
        default:
            usable = false;
            break;
        }
    }
    if (!usable) {
        PDF_close_JPEG(pdf, image);
        return nullptr;
    }
    return image;
}

void PDF_close_JPEG(PDF *, PDF_image *image)
{
    if (image == nullptr)
        return;
    if (image->fp != nullptr)
        std::fclose(image->fp);
    PDF_free(image);
}

// The file source: the file from the start-of-image marker to its end, in
// chunks of at most 512 bytes. init positions the file anew, so every run
// streams the same bytes.
void PDF_data_source_JPEG_init(PDF *pdf, PDF_data_source *src)
{
    auto *image = static_cast<PDF_image *>(src->private_data);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    src->buffer_start =
        static_cast<unsigned char *>(PDF_malloc(chunk_size, "PDF_data_source_JPEG_init"));
    if (src->buffer_start == nullptr) {
        // An image without its data must not pass for a written one.
        src->buffer_length = 0;
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the read buffer for JPEG file %s",
                  image != nullptr && image->filename != nullptr ? image->filename : "");
        return;
    }
    src->buffer_length = chunk_size;
    // Each run streams the file as it is now: what the stream still holds
    // in its buffer from an earlier read is dropped (fflush on an input
    // stream discards it on POSIX systems), or a seek inside that buffer
    // would hand out bytes the file may no longer contain.
    if (image != nullptr && image->fp != nullptr) {
        std::clearerr(image->fp);
        std::fflush(image->fp);
        std::fseek(image->fp, image->header_offset, SEEK_SET);
    }
}

int PDF_data_source_JPEG_fill(PDF *, PDF_data_source *src)
{
    auto *image = static_cast<PDF_image *>(src->private_data);
    if (src->buffer_start == nullptr || image == nullptr || image->fp == nullptr)
        return 0;
    src->next_byte = src->buffer_start;
    std::size_t got =
        pdf_read_bytes(src->buffer_start, static_cast<std::size_t>(chunk_size), image->fp);
    src->bytes_available = static_cast<long>(got);
    return got != 0 ? 1 : 0;
}

void PDF_data_source_JPEG_terminate(PDF *, PDF_data_source *src)
{
    PDF_free(src->buffer_start);
    src->buffer_start = nullptr;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}
