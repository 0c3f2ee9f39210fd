// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg.cpp - the JPEG reader: marker scan up to the first scan, and the file data source that ends
// with the image.
#include "jpeg_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The start-of-image marker must begin within the first 769 bytes.
constexpr long max_header_offset = 768;

// Pseudo-marker for the end of the file.
constexpr int end_of_file_marker = 256;

// Data bytes of a segment the scan keeps: room for the largest frame header
// (6 + 3 * 255 bytes) and for IFD0 of an EXIF segment with its values,
// which writers put at the segment's start.
constexpr std::size_t kept_segment_bytes = 4096;

// Byte input of the marker scan. A read error ends the input like the end
// of the file; the caller tells the two apart by the stream's error
// indicator. Counts the bytes taken, which is the file position, since the
// file is read from its start.
class Input {
  public:
    // The stream's first `size` bytes were read already, into `head`.
    Input(FILE *fp, const unsigned char *head, std::size_t size)
        : fp_(fp), head_(head), head_size_(size)
    {
    }

    int get()
    {
        if (at_end_)
            return EOF;
        if (head_at_ < head_size_) {
            ++position_;
            return head_[head_at_++];
        }
        int c = std::fgetc(fp_);
        if (c == EOF)
            at_end_ = true;
        else
            ++position_;
        return c;
    }
    bool at_end() const { return at_end_; }
    long position() const { return position_; }

    // Reads `count` bytes; the first `keep` of them go to `data`. Returns
    // the number of bytes that went there.
    long read(long count, unsigned char *data, long keep)
    {
        unsigned char scratch[4096];
        long kept = 0;
        while (count > 0 && !at_end_) {
            long n = count < static_cast<long>(sizeof scratch) ? count
                                                               : static_cast<long>(sizeof scratch);
            std::size_t got = 0;
            if (head_at_ < head_size_) {
                got = std::min(head_size_ - head_at_, static_cast<std::size_t>(n));
                std::memcpy(scratch, head_ + head_at_, got);
                head_at_ += got;
                n = static_cast<long>(got);
            } else {
                got = std::fread(scratch, 1, static_cast<std::size_t>(n), fp_);
            }
            if (got < static_cast<std::size_t>(n))
                at_end_ = true;
            if (kept < keep) {
                std::size_t k = static_cast<std::size_t>(keep - kept) < got
                                    ? static_cast<std::size_t>(keep - kept)
                                    : got;
                std::memcpy(data + kept, scratch, k);
                kept += static_cast<long>(k);
            }
            count -= static_cast<long>(got);
            position_ += static_cast<long>(got);
        }
        return kept;
    }

    // Consumes the rest of the file.
    void skip_to_end()
    {
        head_at_ = head_size_;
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
    const unsigned char *head_;
    std::size_t head_size_;
    std::size_t head_at_ = 0;
    bool at_end_ = false;
    long position_ = 0;
};

// A marker segment: its length field counts itself, so length - 2 bytes
// follow. A length below 2 leaves no way to find the next marker; the rest
// of the file is consumed and the scan then meets the end of the file.
// The first data bytes are kept; what the file ends before reads as zero.
struct Segment {
    long length = 0;
    long start = 0; // where the data begin in the file
    unsigned char data[kept_segment_bytes];

    // The number of data bytes kept.
    std::size_t kept() const
    {
        std::size_t n = length > 2 ? static_cast<std::size_t>(length - 2) : 0;
        return n < sizeof data ? n : sizeof data;
    }
};

void read_segment(Input &in, Segment &s)
{
    s.length = in.get16();
    s.start = in.position();
    if (s.length < 2) {
        if (!in.at_end())
            pdf_refuse("a damaged JPEG file: a segment shorter than its own length field");
        in.skip_to_end();
        s.length = 0;
        return;
    }
    std::size_t kept = s.kept();
    auto stored = static_cast<std::size_t>(in.read(s.length - 2, s.data, static_cast<long>(kept)));
    if (stored < kept)
        std::memset(s.data + stored, 0, kept - stored);
}

bool is_frame_header(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Frame headers the readers behind the DCT filter draw: baseline, extended
// sequential and progressive, Huffman-coded. Lossless, hierarchical and
// arithmetic-coded ones are refused, with what they are: the low two bits
// of the code tell the process (3: lossless), 0xC5 to 0xC7 and 0xCD to
// 0xCF are differential (hierarchical) frames, 0xC9 and up arithmetic-coded.
bool drawable_frame(int marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }

// Files of other formats whose first bytes, or data within them, may hold
// the start-of-image marker: a PDF document's embedded JPEG image, the
// JPEG-compressed strips of a TIFF image (abbreviated data whose tables
// stand in the TIFF structure), a WebP or AVI file (RIFF), HEIC or MP4
// (ISO media). Such a file is refused as what it is, not read as the JPEG
// data it contains. `head` holds the file's first bytes.
const char *other_format(const unsigned char *head, std::size_t n)
{
    auto starts = [&](const char *signature, std::size_t length, std::size_t at = 0) {
        return n >= at + length && std::memcmp(head + at, signature, length) == 0;
    };
    if (starts("%PDF-", 5))
        return "a PDF document";
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return "a TIFF image";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "a PNG image";
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "a GIF image";
    if (starts("RIFF", 4))
        return "a RIFF file (such as a WebP image)";
    if (starts("ftyp", 4, 4))
        return "an ISO media file (such as a HEIC or AVIF image)";
    return nullptr;
}

bool refuse_frame(int marker)
{
    bool lossless = (marker & 3) == 3;
    bool hierarchical = (marker & 7) >= 5;
    bool arithmetic = marker >= 0xC9;
    const char *kinds[3] = {lossless ? "lossless" : nullptr,
                            hierarchical ? "hierarchical" : nullptr,
                            arithmetic ? "arithmetic-coded" : nullptr};
    char text[64] = "";
    for (const char *kind : kinds) {
        if (kind == nullptr)
            continue;
        if (text[0] != '\0')
            std::strcat(text, ", ");
        std::strcat(text, kind);
    }
    return pdf_refused("%s %s JPEG file, which PDF readers cannot show",
                       text[0] == 'a' ? "an" : "a", text);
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
        while (c != 0xFF && c != EOF && in.position() <= max_header_offset);
        if (c != 0xFF)
            return pdf_refused("not a JPEG file");
        c = in.after_fill();

        // The marker's 0xFF stands just before c.
        image->header_offset = in.position() - 2;
        // Any later marker would start beyond the limit: stop reading.
        if (in.at_end() || image->header_offset > max_header_offset)
            return pdf_refused("not a JPEG file");
        // The stream now stands just past the marker, which has no length
        // field: the marker scan goes on from here exactly as if it had
        // read the marker again, and a seek back, which makes the stream
        // read its whole buffer anew, is saved.
        if (c == 0xD8)
            return true;
    }
}

// What the scan finds besides the frame header.
struct Findings {
    bool frame = false;
    bool jfif_density = false; // a JFIF header with an absolute density
    double jfif_x = 0.0;
    double jfif_y = 0.0;
    bool exif = false;
    pdf_exif_info exif_info{0, 0.0, 0.0};
};

// A JFIF density in dots per inch: units 1 are dots per inch, units 2 dots
// per centimetre; units 0 give the aspect ratio only.
double jfif_dpi(int units, unsigned density)
{
    if (units == 1)
        return density;
    if (units == 2)
        return density * 2.54;
    return 0.0;
}

// The frame header: precision, lines, samples per line, components, then
// an id, the sampling factors and a table number for each component. A
// header whose length does not match its count, with a sampling factor
// outside 1..4 or with an id used twice, describes no image a reader draws.
bool read_frame(Input &in, PDF_image *image, int marker, Segment &s)
{
    read_segment(in, s);
    if (in.at_end())
        return pdf_refused("a JPEG file cut short before its picture data");
    int components = s.length >= 8 ? s.data[5] : 0;
    if (s.length < 8 || s.length != 8 + 3 * components)
        return pdf_refused("a damaged JPEG file: its frame header is of the wrong length");
    if (components == 0)
        return pdf_refused("a damaged JPEG file: its frame header describes no image");
    bool seen[256] = {};
    for (int i = 0; i < components; ++i) {
        const unsigned char *spec = s.data + 6 + 3 * i;
        int h = spec[1] >> 4, v = spec[1] & 0x0F;
        if (h < 1 || h > 4 || v < 1 || v > 4 || seen[spec[0]])
            return pdf_refused("a damaged JPEG file: its frame header describes no image");
        seen[spec[0]] = true;
    }
    image->bpc = s.data[0];
    image->height = static_cast<unsigned int>((s.data[1] << 8) | s.data[2]);
    image->width = static_cast<unsigned int>((s.data[3] << 8) | s.data[4]);
    image->components = static_cast<unsigned int>(components);
    pdf_jpeg_layout &layout = pdf_jpeg_record_of(image)->layout;
    layout.frame_marker = marker;
    layout.component_count = components < 4 ? components : 4;
    for (int i = 0; i < layout.component_count; ++i) {
        const unsigned char *spec = s.data + 6 + 3 * i;
        layout.component[i] = {spec[0], spec[1] >> 4, spec[1] & 0x0F, spec[2]};
    }
    // Readers take progressive data behind the DCT filter from PDF 1.3 on.
    image->data_minor_version = marker == 0xC2 ? 3 : 0;
    return true;
}

// DQT: one or more tables, each a byte of precision (high nibble: 0 for
// 8-bit entries, 1 for 16-bit) and number, then 64 entries.
void note_quantization_tables(const Segment &s, pdf_jpeg_layout &layout)
{
    std::size_t n = s.kept();
    if (n < static_cast<std::size_t>(s.length - 2)) {
        layout.tables_unknown = true;
        return;
    }
    for (std::size_t at = 0; at < n;) {
        int precision = s.data[at] >> 4;
        int number = s.data[at] & 0x0F;
        std::size_t size = 1 + (precision != 0 ? 128 : 64);
        if (number > 3 || precision > 1 || at + size > n)
            return;
        layout.quant_defined |= 1u << number;
        at += size;
    }
}

// DHT: one or more tables, each a byte of class (0 DC, 1 AC) and number,
// the sixteen counts of codes by length, then the symbols.
void note_huffman_tables(const Segment &s, pdf_jpeg_layout &layout)
{
    std::size_t n = s.kept();
    if (n < static_cast<std::size_t>(s.length - 2)) {
        layout.tables_unknown = true;
        return;
    }
    for (std::size_t at = 0; at + 17 <= n;) {
        int kind = s.data[at] >> 4;
        int number = s.data[at] & 0x0F;
        std::size_t symbols = 0;
        for (int i = 0; i < 16; ++i)
            symbols += s.data[at + 1 + static_cast<std::size_t>(i)];
        if (kind > 1 || number > 3 || symbols > 256 || at + 17 + symbols > n)
            return;
        pdf_jpeg_huffman &table = kind == 0 ? layout.dc[number] : layout.ac[number];
        table.defined = true;
        std::memcpy(table.counts, s.data + at + 1, 16);
        std::memcpy(table.symbols, s.data + at + 17, symbols);
        at += 17 + symbols;
    }
}

// The first scan header: its components with their Huffman tables, the
// spectral selection and the successive approximation. False, with the
// reason, for a file to refuse. Data whose scan uses a table that the file
// does not define are abbreviated JPEG data, whose tables stand elsewhere
// (a TIFF file's JPEGTables, say): no reader can decode them. The one
// allowance is Motion JPEG's: a sequential picture may leave out Huffman
// tables 0 and 1, for which readers take the standard tables.
bool judge_first_scan(const Segment &s, pdf_jpeg_layout &layout)
{
    int count = s.kept() >= 1 ? s.data[0] : 0;
    if (count < 1 || count > 4 || s.length < 6 + 2 * count) {
        pdf_refuse("a damaged JPEG file: its first scan header is cut or contradicts itself");
        return false;
    }
    layout.scan_count = count;
    const unsigned char *end = s.data + 1 + 2 * count;
    layout.ss = end[0];
    layout.se = end[1];
    layout.ah = end[2] >> 4;
    layout.al = end[2] & 0x0F;
    bool sequential = layout.frame_marker != 0xC2;
    for (int i = 0; i < count; ++i) {
        int id = s.data[1 + 2 * i];
        int found = -1;
        for (int c = 0; c < layout.component_count && found < 0; ++c)
            if (layout.component[c].id == id)
                found = c;
        if (found < 0) {
            pdf_refuse("a damaged JPEG file: its first scan names a component that its frame "
                       "header does not have");
            return false;
        }
        layout.scan_component[i] = found;
        layout.scan_dc[i] = s.data[2 + 2 * i] >> 4;
        layout.scan_ac[i] = s.data[2 + 2 * i] & 0x0F;
        if (layout.tables_unknown)
            continue;
        int quant = layout.component[found].quant;
        if (quant > 3 || (layout.quant_defined & (1u << quant)) == 0) {
            pdf_refuse("abbreviated JPEG data: its picture uses quantization table %d, which the "
                       "file does not define (its tables are kept elsewhere, as a TIFF file "
                       "keeps them)",
                       quant);
            return false;
        }
        bool needs_dc = layout.ss == 0 && layout.ah == 0;
        bool needs_ac = layout.se > 0;
        for (int kind = 0; kind < 2; ++kind) {
            int table = kind == 0 ? layout.scan_dc[i] : layout.scan_ac[i];
            bool needed = kind == 0 ? needs_dc : needs_ac;
            const pdf_jpeg_huffman *tables = kind == 0 ? layout.dc : layout.ac;
            if (!needed || (table <= 3 && tables[table].defined) || (sequential && table <= 1))
                continue;
            pdf_refuse("abbreviated JPEG data: its picture uses Huffman table %d, which the file "
                       "does not define (its tables are kept elsewhere, as a TIFF file keeps "
                       "them)",
                       table);
            return false;
        }
    }
    return true;
}

bool describe_frame(PDF_image *image);

// Scans the markers from the start of image to the first start of scan:
// the frame header, a JFIF header's and an EXIF segment's resolution and
// orientation, an Adobe segment and the chunks of an ICC profile. Returns
// false when the file is refused: no frame header before the first scan,
// no scan at all, a second frame header or one the readers cannot draw.
bool scan_markers(Input &in, pdf_jpeg_record *record, Findings &found)
{
    PDF_image *image = &record->image;
    Segment s;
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

        case 0xDA: { // the first scan: what a reader needs has come before it
            if (!found.frame)
                return pdf_refused("a damaged JPEG file: its picture data come before its frame "
                                   "header");
            read_segment(in, s);
            record->layout.scan_data = in.position();
            if (in.at_end() || in.get() == EOF) {
                return pdf_refused("a JPEG file cut short before its picture data");
            }
            return judge_first_scan(s, record->layout);
        }

        case 0xDB: // DQT
            read_segment(in, s);
            note_quantization_tables(s, record->layout);
            continue;

        case 0xC4: // DHT
            read_segment(in, s);
            note_huffman_tables(s, record->layout);
            continue;

        case 0xDD: // DRI: the restart interval
            read_segment(in, s);
            if (s.length == 4)
                record->layout.restart_interval = (s.data[0] << 8) | s.data[1];
            continue;

        case 0xD9: // the end of image before any scan
            return pdf_refused("a JPEG file that ends before its picture data");
        case end_of_file_marker:
            // A segment's length may have said why the file ran out.
            if (PDF_image_refusal() != nullptr)
                return false;
            return pdf_refused("a JPEG file cut short before its picture data");
        case 0xDE: // the hierarchical mode's frame dimensions
        case 0xDF: // and its expansion of a reference component
            return pdf_refused("a hierarchical JPEG file, which PDF readers cannot show");

        case 0xE0: // APP0: a JFIF header gives units and densities
            read_segment(in, s);
            if (s.length >= 14 && std::memcmp(s.data, "JFIF", 4) == 0) {
                int units = s.data[7];
                unsigned x = (static_cast<unsigned>(s.data[8]) << 8) | s.data[9];
                unsigned y = (static_cast<unsigned>(s.data[10]) << 8) | s.data[11];
                found.jfif_x = jfif_dpi(units, x);
                found.jfif_y = jfif_dpi(units, y);
                found.jfif_density = found.jfif_x != 0.0;
            }
            continue;

        case 0xE1: // APP1: the first EXIF segment
            read_segment(in, s);
            if (!found.exif && s.kept() > 6 && std::memcmp(s.data, "Exif\0\0", 6) == 0) {
                found.exif = true;
                found.exif_info = pdf_read_exif(s.data + 6, s.kept() - 6);
            }
            continue;

        case 0xE2: // APP2: a chunk of an ICC profile, noted where it lies
            read_segment(in, s);
            if (s.length >= 16 && std::memcmp(s.data, "ICC_PROFILE\0", 12) == 0)
                pdf_icc_note_chunk(&record->icc, s.data[12], s.data[13], s.start + 14,
                                   s.length - 16);
            continue;

        case 0xEE: // APP14: Adobe's segment marks inverted CMYK samples
            read_segment(in, s);
            if (s.length >= 12 && std::memcmp(s.data, "Adobe", 5) == 0)
                image->adobe = 1;
            continue;

        default:
            if (is_frame_header(marker)) {
                if (found.frame)
                    return pdf_refused("a damaged JPEG file: a second frame header before its "
                                       "picture data");
                if (!drawable_frame(marker))
                    return refuse_frame(marker);
                // What the frame says is refused before any table or scan
                // is looked at: no table makes it drawable.
                if (!read_frame(in, image, marker, s) || !describe_frame(image) ||
                    pdf_picture_too_large(image->width, image->height))
                    return false;
                found.frame = true;
                continue;
            }
            read_segment(in, s);
            continue;
        }
    }
}

// ---------------------------------------------------------------------------
// The stream scan: where the image ends in the file.
// ---------------------------------------------------------------------------

enum {
    SCAN_SEARCH = 0, // looking for 0xFF: between segments, or in entropy-coded data
    SCAN_MARKER,     // after 0xFF: fill, a stuffed zero, a marker
    SCAN_LENGTH_HIGH,
    SCAN_LENGTH_LOW,
    SCAN_SEGMENT, // passing a segment's data
    SCAN_REST,    // no structure to follow: everything to the end of the file
    SCAN_DONE     // the end-of-image marker has been delivered
};

typedef unsigned char pdf_bytes16 __attribute__((vector_size(16)));

// Where in the sixteen bytes at `p` a 0xFF is followed by anything but a
// stuffed zero: those bytes all ones, the others zero. Reads p[16] too.
inline pdf_bytes16 markers_at(const unsigned char *p)
{
    pdf_bytes16 here, next;
    std::memcpy(&here, p, sizeof here);
    std::memcpy(&next, p + 1, sizeof next);
    return reinterpret_cast<pdf_bytes16>((here == 0xFF) & (next != 0));
}

// The first 0xFF in [at, end) that is not the start of a stuffed zero, or
// null. Stuffed zeros are by far the most common 0xFF bytes of entropy-coded
// data (about one in 256 bytes), so 64 bytes are compared at a time, each
// with the byte after it, and only a marker, fill or a 0xFF as the last
// byte stops the search.
const unsigned char *find_marker(const unsigned char *at, const unsigned char *end)
{
    while (end - at > 64) {
        pdf_bytes16 found =
            markers_at(at) | markers_at(at + 16) | markers_at(at + 32) | markers_at(at + 48);
        std::uint64_t halves[2];
        std::memcpy(halves, &found, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            break;
        at += 64;
    }
    for (; at < end; ++at) {
        if (*at == 0xFF && (at + 1 == end || at[1] != 0x00))
            return at;
    }
    return nullptr;
}

// Runs the scan over the next `n` bytes of the stream and returns how many
// of them belong to the image: all of them, or those up to and including
// the end-of-image marker. Markers without a length field (restart
// markers, TEM, the start of image) and stuffed zeros leave the search
// going; every other marker's segment is passed by its length, so an EXIF
// thumbnail's own end of image is never taken for the image's.
long scan_stream(pdf_jpeg_scan &scan, const unsigned char *p, long n)
{
    long i = 0;
    while (i < n) {
        switch (scan.state) {
        case SCAN_SEARCH: {
            const unsigned char *at = find_marker(p + i, p + n);
            if (at == nullptr)
                return n;
            i = at + 1 - p;
            scan.state = SCAN_MARKER;
            break;
        }
        case SCAN_MARKER: {
            int c = p[i++];
            if (c == 0xFF)
                break; // fill
            if (c == 0xD9) {
                scan.state = SCAN_DONE;
                return i;
            }
            if (c == 0xDA)
                ++scan.scans;
            scan.state =
                c == 0x00 || c == 0x01 || (c >= 0xD0 && c <= 0xD8) ? SCAN_SEARCH : SCAN_LENGTH_HIGH;
            break;
        }
        case SCAN_LENGTH_HIGH:
            scan.length = p[i++];
            scan.state = SCAN_LENGTH_LOW;
            break;
        case SCAN_LENGTH_LOW: {
            long length = (static_cast<long>(scan.length) << 8) | p[i++];
            if (length < 2) {
                scan.state = SCAN_REST;
                return n;
            }
            scan.left = length - 2;
            scan.state = scan.left > 0 ? SCAN_SEGMENT : SCAN_SEARCH;
            break;
        }
        case SCAN_SEGMENT: {
            long step = n - i < scan.left ? n - i : scan.left;
            i += step;
            scan.left -= step;
            if (scan.left == 0)
                scan.state = SCAN_SEARCH;
            break;
        }
        default:
            return n;
        }
    }
    return n;
}

// The colour space of the frame's components, and whether the DCT filter
// can carry the frame at all: eight bits per sample, a size, and one, three
// or four components.
bool describe_frame(PDF_image *image)
{
    if (image->bpc != 8)
        return pdf_refused("a %d-bit JPEG file, which PDF readers cannot show (they take 8 bits "
                           "per sample)",
                           image->bpc);
    if (image->width == 0)
        return pdf_refused("a damaged JPEG file: its frame header gives no width");
    // A height of 0 is given later, by a DNL segment after the first scan.
    if (image->height == 0)
        return pdf_refused("a JPEG file whose height follows its picture data (DNL), which PDF "
                           "readers cannot show");
    switch (image->components) {
    case 1:
        image->colorspace = PDF_DEVICE_GRAY;
        return true;
    case 3:
        image->colorspace = PDF_DEVICE_RGB;
        return true;
    case 4:
        image->colorspace = PDF_DEVICE_CMYK;
        return true;
    default:
        return pdf_refused("a JPEG file of %u colour components (PDF takes 1, 3 or 4)",
                           image->components);
    }
}

} // namespace

namespace {

// A file that ends inside its image data, as a camera or a download cut
// short leaves it: readers draw what the data hold and leave the rest
// blank, so the image is written with a warning saying what is missing. A
// file that no longer reaches its image data at all (it changed since it
// was opened) would give an image that no reader draws: the document
// fails.
bool report_cut(PDF *pdf, pdf_jpeg_record *record)
{
    const PDF_image &image = record->image;
    const char *name = image.filename != nullptr ? image.filename : "";
    long long end = image.header_offset + record->scan.copied;
    if (end <= record->layout.scan_data) {
        pdf_error(pdf, PDF_FATAL_ERROR,
                  "JPEG file %s has changed since it was opened: it now ends before its image "
                  "data",
                  name);
        return false;
    }
    pdf_jpeg_extent extent{};
    if (record->scan.scans <= 1 &&
        pdf_jpeg_cut_extent(record->layout, image.fp, image.width, image.height, &extent)) {
        long missing = extent.rows - extent.rows_present;
        if (missing == 0) {
            pdf_error(pdf, PDF_NOTE,
                      "JPEG file %s ends without its end-of-image marker; its image data are "
                      "whole",
                      name);
            return true;
        }
        pdf_error(pdf, PDF_WARNING,
                  "JPEG file %s is cut short inside its image data: %ld of its %ld rows are "
                  "missing (%ld%% of the picture)",
                  name, missing, extent.rows,
                  extent.rows > 0 ? (missing * 100 + extent.rows - 1) / extent.rows : 0);
        return true;
    }
    pdf_error(pdf, PDF_WARNING,
              "JPEG file %s is cut short inside scan %d of its image data: what that scan and "
              "any after it add to the picture is missing",
              name, record->scan.scans > 0 ? record->scan.scans : 1);
    return true;
}

} // namespace

void pdf_jpeg_read_error(PDF *pdf, pdf_jpeg_record *record)
{
    if (record->read_failed)
        return;
    record->read_failed = true;
    const char *name = record->image.filename;
    pdf_error(pdf, PDF_FATAL_ERROR, "Read error on image file %s", name != nullptr ? name : "");
}

// Opens the file, finds its start of image and reads the markers up to the
// first scan. The file stays open for the record's life; the record is
// refused (null, no message) when the DCT filter cannot carry the file
// unchanged or no reader could draw it. A file that cannot be read is
// reported.
PDF_image *PDF_open_JPEG(PDF *pdf, const char *filename)
{
    pdf_refusal_clear();
    // A document that failed takes nothing more (a null document is the
    // caller's look at a file, with nothing reported).
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    struct stat status;
    PDF_image *image = pdf_open_image_file(
        pdf, filename, "JPEG", "PDF_open_JPEG", sizeof(pdf_jpeg_record),
        offsetof(pdf_jpeg_record, input_buffer), sizeof(pdf_jpeg_record::input_buffer), &status);
    if (image == nullptr)
        return nullptr;
    pdf_jpeg_record *record = pdf_jpeg_record_of(image);

    record->stream_chunk = pdf_jpeg_stream_chunk;
    image->filter = PDF_FILTER_DCT;
    image->adobe = 0;
    image->dpi = 0.0;
    image->indexed = 0;
    image->orientation = 1;
    image->pictures = 1;
    image->src.init = pdf_jpeg_source_init;
    image->src.fill = pdf_jpeg_source_fill;
    image->src.terminate = pdf_jpeg_source_terminate;
    image->src.private_data = image;

    // Data that begin with the start of image are a JPEG file's; anything
    // before it must not be another format's signature. The first bytes
    // are read once, through the stream's buffer, and the marker scan
    // takes them from here: no second read, no seek back.
    unsigned char head[12];
    std::size_t got = pdf_read_bytes(head, sizeof head, image->fp);
    const char *other =
        got >= 2 && head[0] == 0xFF && head[1] == 0xD8 ? nullptr : other_format(head, got);
    if (other != nullptr) {
        pdf_close_image_file(pdf, image);
        return pdf_refuse("%s, not a JPEG file", other);
    }

    Input in(image->fp, head, got);
    Findings found;
    bool usable = find_start_of_image(in, image) && scan_markers(in, record, found);
    // A failing input (a bad card, a broken share) is no short file: the
    // image would be cut or skipped and the document passed off as whole.
    bool read_error = !usable && std::ferror(image->fp) != 0;
    // A profile for the image's own colour space describes its samples; any
    // other, or a damaged one, is left out and the device space stays.
    if (usable && pdf_jpeg_profile_fits(record, &read_error))
        pdf_jpeg_icc_source(record);
    if (read_error) {
        // A failing input is no fault of the file: reported, not refused.
        pdf_refusal_clear();
        if (pdf != nullptr)
            pdf_jpeg_read_error(pdf, record);
        usable = false;
    }
    if (!usable) {
        pdf_close_image_file(pdf, image);
        return nullptr;
    }
    // A small file is read in one chunk of about its size: a buffer of the
    // largest chunk would cost more to set up than the file to read.
    record->positional = S_ISREG(status.st_mode);
    if (record->positional) {
        long long rest = static_cast<long long>(status.st_size) - image->header_offset;
        long long rounded = (rest + 4095) / 4096 * 4096;
        if (rounded < pdf_jpeg_stream_chunk)
            record->stream_chunk = static_cast<long>(rounded > 4096 ? rounded : 4096);
    }

    if (found.exif_info.orientation != 0)
        image->orientation = found.exif_info.orientation;
    // The JFIF density comes first; an EXIF resolution stands in for it.
    if (found.jfif_density) {
        image->dpi = found.jfif_x;
        image->dpi_y = found.jfif_y;
    } else if (found.exif) {
        image->dpi = found.exif_info.x_resolution;
        image->dpi_y = found.exif_info.y_resolution;
    }
    return image;
}

// The file source: the file from the start-of-image marker to the
// end-of-image marker that closes the image (to the end of the file when
// there is none), in chunks of at most 512 bytes; whatever follows the
// image in the file (a phone's motion video, say) is never embedded. init
// positions the file anew, so every run streams the same bytes.
void pdf_jpeg_source_init(PDF *pdf, PDF_data_source *src)
{
    auto *image = static_cast<PDF_image *>(src->private_data);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    long chunk = image != nullptr ? pdf_jpeg_record_of(image)->stream_chunk : pdf_jpeg_chunk;
    src->buffer_start = static_cast<unsigned char *>(
        pdf_malloc_unfilled(static_cast<std::size_t>(chunk), "pdf_jpeg_source_init"));
    if (src->buffer_start == nullptr) {
        // An image without its data must not pass for a written one.
        src->buffer_length = 0;
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the read buffer for JPEG file %s",
                  image != nullptr && image->filename != nullptr ? image->filename : "");
        return;
    }
    src->buffer_length = chunk;
    if (image == nullptr)
        return;
    pdf_jpeg_record *record = pdf_jpeg_record_of(image);
    record->scan = pdf_jpeg_scan{SCAN_SEARCH, 0, 0, 0, 0, false};
    record->stream_at = image->header_offset;
    if (record->positional)
        return;
    // Each run streams the file as it is now: what the stream still holds
    // in its buffer from an earlier read is dropped (fflush on an input
    // stream discards it on POSIX systems), or a seek inside that buffer
    // would hand out bytes the file may no longer contain.
    if (image->fp != nullptr) {
        std::clearerr(image->fp);
        std::fflush(image->fp);
        std::fseek(image->fp, image->header_offset, SEEK_SET);
    }
}

int pdf_jpeg_source_fill(PDF *pdf, PDF_data_source *src)
{
    auto *image = static_cast<PDF_image *>(src->private_data);
    if (src->buffer_start == nullptr || image == nullptr || image->fp == nullptr)
        return 0;
    pdf_jpeg_record *record = pdf_jpeg_record_of(image);
    pdf_jpeg_scan &scan = record->scan;
    if (scan.end_owed && !record->read_failed) {
        scan.end_owed = false;
        src->next_byte = src->buffer_start;
        src->buffer_start[0] = 0xFF;
        src->buffer_start[1] = 0xD9;
        src->bytes_available = 2;
        return 1;
    }
    if (scan.state == SCAN_DONE || record->read_failed)
        return 0;
    src->next_byte = src->buffer_start;
    auto chunk = static_cast<std::size_t>(src->buffer_length);
    std::size_t got = 0;
    bool failed = false;
    bool at_end = false;
    if (record->positional) {
        ssize_t n;
        do
            n = pread(fileno(image->fp), src->buffer_start, chunk,
                      static_cast<off_t>(record->stream_at));
        while (n < 0 && errno == EINTR);
        failed = n < 0;
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        at_end = n == 0;
        record->stream_at += static_cast<long long>(got);
    } else {
        got = pdf_read_bytes(src->buffer_start, chunk, image->fp);
        failed = got < chunk && std::ferror(image->fp);
        at_end = got < chunk;
    }
    if (failed) {
        scan.state = SCAN_DONE;
        src->bytes_available = 0;
        pdf_jpeg_read_error(pdf, record);
        return 0;
    }
    src->bytes_available = scan_stream(scan, src->buffer_start, static_cast<long>(got));
    scan.copied += static_cast<long long>(got);
    if (at_end && scan.state != SCAN_DONE) {
        // The file ends without the end of its image: the end-of-image
        // marker it lacks closes the stream, so that readers meet the end
        // of the data where they expect it (qpdf, for one, refuses a JPEG
        // stream that just stops) and draw what the data hold.
        scan.state = SCAN_DONE;
        scan.end_owed = report_cut(pdf, record);
        if (src->bytes_available == 0 && scan.end_owed)
            return pdf_jpeg_source_fill(pdf, src);
    }
    return src->bytes_available != 0 ? 1 : 0;
}

void pdf_jpeg_source_terminate(PDF *, PDF_data_source *src)
{
    PDF_free(src->buffer_start);
    src->buffer_start = nullptr;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

namespace {

// Smaller pictures are copied as before: the padding would cost more room
// than sharing their blocks saves.
constexpr long long least_shared = 64 * 1024;

} // namespace

long long pdf_jpeg_shared_length(PDF *pdf, PDF_image *image)
{
    PDF_internal_s *state = pdf->internal;
    if (state->share_blocks == PDF_SHARING_OFF || pdf_ascii(pdf) || image == nullptr ||
        image->src.fill != pdf_jpeg_source_fill || image->fp == nullptr)
        return 0;
    pdf_jpeg_record *record = pdf_jpeg_record_of(image);
    struct stat st;
    int fd = fileno(image->fp);
    if (!record->positional || record->read_failed || fstat(fd, &st) != 0 ||
        st.st_size - image->header_offset < least_shared ||
        (state->share_blocks == PDF_SHARING_ON &&
         static_cast<unsigned long long>(st.st_dev) != state->output_device))
        return 0;

    // The scan over the file as it is now, reading only.
    constexpr std::size_t chunk = 512 * 1024;
    auto *buffer = static_cast<unsigned char *>(pdf_malloc_unfilled(chunk, "pdf_jpeg_share"));
    if (buffer == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the read buffer for JPEG file %s",
                  image->filename != nullptr ? image->filename : "");
        return -1;
    }
    pdf_jpeg_scan scan{SCAN_SEARCH, 0, 0, 0, 0, false};
    long long length = 0;
    for (;;) {
        ssize_t n = pread(fd, buffer, chunk, static_cast<off_t>(image->header_offset + length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            PDF_free(buffer);
            pdf_jpeg_read_error(pdf, record);
            return -1;
        }
        if (n == 0)
            break;
        length += scan_stream(scan, buffer, static_cast<long>(n));
        if (scan.state == SCAN_DONE)
            break;
    }
    PDF_free(buffer);
    // A file that ends inside its image is copied, not shared: the copy
    // says what is missing and closes the stream with the end of image.
    if (scan.state != SCAN_DONE)
        return 0;
    return length >= least_shared ? length : 0;
}

void pdf_jpeg_share(PDF *pdf, PDF_image *image, long long length)
{
    pdf_sink *sink = &pdf->internal->sink;
    if (!pdf_sink_copy_range(sink, fileno(image->fp), image->header_offset, length) &&
        sink->failed == 0)
        pdf_jpeg_read_error(pdf, pdf_jpeg_record_of(image));
}
