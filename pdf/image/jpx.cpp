// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpx.cpp - the JPEG 2000 reader: JP2 boxes and the codestream's size segment read, the file
// carried.
#include "image_internal.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// The size of the stdio buffer inside the record; PDF_open_JPX passes it to pdf_open_image_file
// together with the offset of jpx_file::input_buffer, so the two must stay in step.
constexpr std::size_t input_buffer_size = 64 * 1024;
// The most bytes one jpx_fill hands out, and the size of the block in each run.
constexpr std::size_t chunk_size = 64 * 1024;

// Header boxes are read whole, each at most this large (an ICC profile in
// a colr box is the largest there is).
constexpr std::uint64_t max_header_box = 16u * 1024 * 1024;

// Compared whole with the file's first 12 bytes, which is why the walk over the boxes in describe
// starts at offset 12.
constexpr unsigned char jp2_signature[12] = {0x00, 0x00, 0x00, 0x0C, 'j',  'P',
                                             ' ',  ' ',  0x0D, 0x0A, 0x87, 0x0A};

struct jpx_file {
    // Must stay the first member: pdf_jpx_close and PDF_open_JPX cast between the PDF_image
    // pointer and the record.
    PDF_image image;
    std::uint64_t length; // the bytes carried, from the file's start
    // Allocated by take_colour when the colour box carries an ICC profile; the record owns it
    // until pdf_jpx_close frees it.
    unsigned char *profile;
    unsigned char input_buffer[input_buffer_size];
};
// Standard layout is what makes the casts from the image to the record, and offsetof on
// input_buffer, well defined.
static_assert(std::is_standard_layout_v<jpx_file>);

// Reads n bytes as a big-endian number, n being at most 8 so that nothing is shifted out. The
// bytes 00 00 01 02 with n = 4 give 258.
std::uint64_t be(const unsigned char *p, int n)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Byte input with the file's size known, so that no box may claim more
// than the file holds.
class Input {
  public:
    Input(FILE *fp, std::uint64_t size) : fp_(fp), size_(size) {}
    bool at(std::uint64_t offset)
    {
        // An offset equal to the size passes, as an empty payload at the end of the file may lie
        // there; a read from it then simply comes up short.
        if (offset > size_)
            return false;
        pdf_rewind_input(fp_, 0);
        return fseeko(fp_, static_cast<off_t>(offset), SEEK_SET) == 0;
    }
    // Continues from where the last seek or read left the file, and counts a partial read as
    // failure. Callers rely on this to read a field in pieces.
    bool read(unsigned char *to, std::size_t n) { return pdf_read_bytes(to, n, fp_) == n; }
    std::uint64_t size() const { return size_; }
    // Tells a failing device from a file that merely ends early; both make read return false.
    bool failed() const { return std::ferror(fp_) != 0; }

  private:
    FILE *fp_;
    std::uint64_t size_;
};

// A box's header at `offset`: its type and where its payload lies. A box
// whose length is 0 runs to the end of what contains it.
struct Box {
    unsigned char type[4];
    std::uint64_t data;
    std::uint64_t end;
};

// Parses the box at `offset` inside a container that ends at `limit`. The caller must keep offset
// <= limit, since the differences are unsigned. On success the file stands at box.data, so the
// payload can be read without another seek.
bool read_box(Input &in, std::uint64_t offset, std::uint64_t limit, Box &box)
{
    unsigned char head[16];
    if (limit - offset < 8 || !in.at(offset) || !in.read(head, 8))
        return false;
    std::uint64_t length = be(head, 4);
    std::uint64_t header = 8;
    // A length of 1 means that the real length follows the type as 64 bits. At offset 100 with a
    // 64-bit length of 50, the header takes 16 bytes, data is 116 and end is 150.
    if (length == 1) {
        if (limit - offset < 16 || !in.read(head + 8, 8))
            return false;
        length = be(head + 8, 8);
        header = 16;
    } else if (length == 0) {
        length = limit - offset;
    }
    // A box at least as long as its header ends beyond its start, so loops that step to box.end
    // move forward. Comparing with what remains, not adding first, keeps a huge 64-bit length from
    // wrapping around.
    if (length < header || length > limit - offset)
        return false;
    std::memcpy(box.type, head + 4, 4);
    box.data = offset + header;
    box.end = offset + length;
    return true;
}

bool is(const Box &box, const char *type) { return std::memcmp(box.type, type, 4) == 0; }

// What the codestream's SIZ segment says: the picture's size and each
// component's depth and sampling.
struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    int depth = 0;     // the same for every component; 0 when they differ
    bool deep = false; // a component of more than 16 bits, or signed
};

// SOC (FF 4F), then SIZ (FF 51): its length, the capabilities, the
// reference grid's size and offset, the tiles', the component count and
// per component its depth (bits less one, the top bit for signed) and
// sampling. A length that disagrees with the count is damage.
bool read_size(Input &in, std::uint64_t offset, std::uint64_t limit, Size &size)
{
    // The fixed part: two markers of 2 bytes each, then 38 bytes from the length field through the
    // component count at s + 40.
    unsigned char s[42];
    if (limit - offset < sizeof s || !in.at(offset) || !in.read(s, sizeof s))
        return false;
    if (s[0] != 0xFF || s[1] != 0x4F || s[2] != 0xFF || s[3] != 0x51)
        return false;
    std::uint64_t length = be(s + 4, 2);
    std::uint64_t x = be(s + 8, 4), y = be(s + 12, 4), x0 = be(s + 16, 4), y0 = be(s + 20, 4);
    std::uint64_t tile_w = be(s + 24, 4), tile_h = be(s + 28, 4);
    // The segment length counts its own field but not the marker before it, hence the 4 added in
    // the limit check. Three components need a length of 38 + 9 = 47, so 51 bytes from the start
    // of the codestream.
    int components = static_cast<int>(be(s + 40, 2));
    if (components < 1 || components > 16384 ||
        length != 38 + 3 * static_cast<std::uint64_t>(components) || x <= x0 || y <= y0 ||
        tile_w == 0 || tile_h == 0 || limit - offset < 4 + length)
        return false;
    // The picture is the reference grid less its offset: a grid 1000 wide with an offset of 8
    // gives 992. The check x > x0 above keeps this from wrapping or giving zero.
    size.width = static_cast<std::uint32_t>(x - x0);
    size.height = static_cast<std::uint32_t>(y - y0);
    size.components = components;
    // Sixteen entries of 3 bytes fill c. Pictures with more components are still described here,
    // but the colour checks later refuse them by their count.
    int shown = components < 16 ? components : 16;
    unsigned char c[48];
    if (!in.read(c, 3 * static_cast<std::size_t>(shown)))
        return false;
    // The first component sets the depth that the others are compared with; a byte of 0x07 means 8
    // bits.
    size.depth = (c[0] & 0x7F) + 1;
    for (int i = 0; i < shown; ++i) {
        int depth = (c[3 * i] & 0x7F) + 1;
        if ((c[3 * i] & 0x80) != 0 || depth > 16)
            size.deep = true;
        // Once 0, the depth stays 0, because a component's own depth is at least 1. Depths of 8,
        // 10 and 8 therefore end as 0.
        if (depth != size.depth)
            size.depth = 0;
        if (c[3 * i + 1] == 0 || c[3 * i + 2] == 0)
            return false; // no sampling: no component
    }
    return true;
}

// What the JP2 header box says.
struct Header {
    bool image_header = false;
    std::uint32_t width = 0, height = 0;
    int components = 0;
    int method = 0; // the colr box's: 1 enumerated, 2 or 3 an ICC profile
    std::uint32_t enumerated = 0;
    std::uint64_t profile_at = 0, profile_length = 0;
    bool palette = false;
    bool opacity = false; // cdef names an opacity channel
};

// Walks the boxes inside jp2h and fills h, skipping types it does not know. Only an image header
// box is required; a missing colour box leaves method at 0, which take_colour refuses.
bool read_header(Input &in, const Box &jp2h, Header &h)
{
    Box box;
    // Stepping by box.end, not by the bytes read, lets each branch read as little of its payload
    // as it needs, and makes `continue` move on to the next box.
    for (std::uint64_t at = jp2h.data; at < jp2h.end; at = box.end) {
        if (!read_box(in, at, jp2h.end, box))
            return false;
        std::uint64_t length = box.end - box.data;
        unsigned char d[16];
        if (is(box, "ihdr")) {
            // A second image header counts as damage, so a later one cannot replace the size
            // already taken.
            if (length != 14 || h.image_header || !in.read(d, 14))
                return false;
            h.image_header = true;
            // The box stores the height before the width.
            h.height = static_cast<std::uint32_t>(be(d, 4));
            h.width = static_cast<std::uint32_t>(be(d + 4, 4));
            h.components = static_cast<int>(be(d + 8, 2));
            if (d[11] != 7) // the compression type: JPEG 2000
                return false;
        } else if (is(box, "colr")) {
            // The first colour box is the one to use.
            if (h.method != 0)
                continue;
            // Three bytes come before the colour data, and only the first, the method, is used. An
            // enumerated space adds a 4-byte number, so that box is exactly 7 bytes long.
            if (length < 3 || !in.read(d, 3))
                return false;
            h.method = d[0];
            if (h.method == 1) {
                if (length != 7 || !in.read(d + 3, 4))
                    return false;
                h.enumerated = static_cast<std::uint32_t>(be(d + 3, 4));
            } else if (h.method == 2 || h.method == 3) {
                // Only the profile's place is noted; take_colour reads it later, once the picture
                // itself has been accepted.
                h.profile_at = box.data + 3;
                h.profile_length = length - 3;
            }
        } else if (is(box, "pclr")) {
            h.palette = true;
        } else if (is(box, "cdef")) {
            if (length < 2 || length > max_header_box || !in.read(d, 2))
                return false;
            std::uint64_t n = be(d, 2);
            // The count must account for the whole box: three channels need 2 + 18 = 20 bytes.
            if (length != 2 + 6 * n)
                return false;
            for (std::uint64_t i = 0; i < n; ++i) {
                if (!in.read(d, 6))
                    return false;
                // Each entry holds channel, type and association, 2 bytes each. Types 1 and 2 are
                // opacity, plain and premultiplied.
                std::uint64_t type = be(d + 2, 2);
                if (type == 1 || type == 2)
                    h.opacity = true;
            }
        }
    }
    return h.image_header;
}

// Only read_error and out_of_memory become errors on the PDF; refused just makes PDF_open_JPX
// return null, with the reason given through pdf_refuse where there is one.
enum class Open { accepted, refused, read_error, out_of_memory };

const char *name_of(const jpx_file *file)
{
    // The result goes to a %s in error messages, so a null name becomes an empty string.
    return file->image.filename != nullptr ? file->image.filename : "";
}

// The colour space by the JP2 header's colour box ('colr'): sRGB and
// greyscale as PDF's device spaces, sYCC as the data's own (the decoder
// turns it into RGB), an ICC profile as /ICCBased.
Open take_colour(jpx_file *file, Input &in, const Header &h, const Size &size)
{
    // Runs only for JP2 files, after describe has set the size and depth. Palette and opacity are
    // ruled out first because they change what the component count means.
    PDF_image *image = &file->image;
    if (h.palette) {
        pdf_refuse("a JPEG 2000 file that holds palette indices, which this reader does not carry");
        return Open::refused;
    }
    if (h.opacity) {
        pdf_refuse(
            "a JPEG 2000 file that has an opacity channel, which this reader does not carry");
        return Open::refused;
    }
    int components = size.components;
    if (h.method == 1) {
        switch (h.enumerated) {
        case 16: // sRGB
        case 18: // sYCC
            // Leaving the switch leads to the message about the component count below, not to the
            // one about an unknown colour space.
            if (components != 3)
                break;
            image->colorspace = PDF_DEVICE_RGB;
            image->own_colour_space = h.enumerated == 18 ? 1 : 0;
            return Open::accepted;
        case 17: // greyscale
            if (components != 1)
                break;
            image->colorspace = PDF_DEVICE_GRAY;
            return Open::accepted;
        default:
            pdf_refuse("a JPEG 2000 file that names colour space %u, which PDF cannot show",
                       h.enumerated);
            return Open::refused;
        }
        pdf_refuse("a JPEG 2000 file that has %d components, not those of its colour space",
                   components);
        return Open::refused;
    }
    if (h.method == 2 || h.method == 3) {
        if (components != 1 && components != 3 && components != 4) {
            pdf_refuse("a JPEG 2000 file that has %d components, which no ICC profile PDF takes "
                       "describes",
                       components);
            return Open::refused;
        }
        std::uint64_t length = h.profile_length;
        // 128 bytes is the fixed ICC header. The upper bound also limits the allocation that
        // follows, since the length comes from the file.
        if (length < 128 || length > max_header_box) {
            pdf_refuse("a JPEG 2000 file that has a damaged ICC profile");
            return Open::refused;
        }
        // From here on a refusal need not free the profile: PDF_open_JPX closes the image on each
        // failure, and that frees it.
        file->profile = static_cast<unsigned char *>(
            PDF_malloc(static_cast<std::size_t>(length), "PDF_open_JPX"));
        if (file->profile == nullptr)
            return Open::out_of_memory;
        if (!in.at(h.profile_at) || !in.read(file->profile, static_cast<std::size_t>(length)))
            return in.failed() ? Open::read_error : Open::refused;
        // The whole profile is in memory, so the bytes at hand and the profile's size are the same
        // number. The component count its header implies must equal the picture's.
        if (pdf_icc_components(file->profile, static_cast<std::size_t>(length),
                               static_cast<std::size_t>(length)) != components) {
            pdf_refuse(
                "a JPEG 2000 file that has an ICC profile that does not fit its %d components",
                components);
            return Open::refused;
        }
        image->colorspace = components == 1   ? PDF_DEVICE_GRAY
                            : components == 3 ? PDF_DEVICE_RGB
                                              : PDF_DEVICE_CMYK;
        PDF_data_source_from_buf(nullptr, &image->icc, file->profile, static_cast<long>(length));
        image->icc_components = components;
        return Open::accepted;
    }
    pdf_refuse("a JPEG 2000 file whose colour box names no colour space PDF can show");
    return Open::refused;
}

// Recognises the form, finds the codestream and fills in the image's fields. It never closes the
// file or raises an error itself; PDF_open_JPX does both according to the result.
Open describe(jpx_file *file, Input &in)
{
    PDF_image *image = &file->image;
    unsigned char head[12];
    // A file too short for this, or one without the signature, is refused without a message of its
    // own.
    if (!in.at(0) || !in.read(head, sizeof head))
        return Open::refused;
    Size size;
    Header h;
    bool raw = head[0] == 0xFF && head[1] == 0x4F;
    if (raw) {
        // A bare codestream: grey or RGB by its component count.
        if (!read_size(in, 0, in.size(), size)) {
            pdf_refuse("a JPEG 2000 codestream that is damaged: its size segment cannot be read");
            return Open::refused;
        }
        file->length = in.size();
    } else {
        if (std::memcmp(head, jp2_signature, sizeof jp2_signature) != 0)
            return Open::refused;
        Box box;
        bool have_header = false, have_codestream = false;
        // Ends at the first codestream box, so later boxes are neither checked nor carried.
        for (std::uint64_t at = 12; at < in.size() && !have_codestream; at = box.end) {
            if (!read_box(in, at, in.size(), box)) {
                pdf_refuse("a JPEG 2000 file that is damaged: a box's length is wrong");
                return Open::refused;
            }
            // Only the first header box is read; a further one falls through and is skipped.
            if (is(box, "jp2h") && !have_header) {
                if (!read_header(in, box, h)) {
                    pdf_refuse("a JPEG 2000 file that is damaged: its header box cannot be read");
                    return Open::refused;
                }
                have_header = true;
            } else if (is(box, "jp2c")) {
                // The header box has to come before the codestream. Passing box.end as the limit
                // keeps the size segment from running into the next box.
                if (!have_header || !read_size(in, box.data, box.end, size)) {
                    pdf_refuse("a JPEG 2000 file that is damaged: its codestream cannot be read");
                    return Open::refused;
                }
                have_codestream = true;
                file->length = box.end;
            }
        }
        if (!have_codestream) {
            pdf_refuse("a JPEG 2000 file that holds no codestream");
            return Open::refused;
        }
        // The size is stated twice in a JP2 file. Here both copies must agree, so the values taken
        // from the codestream below hold for the header too.
        if (h.width != size.width || h.height != size.height || h.components != size.components) {
            pdf_refuse("a JPEG 2000 file that is damaged: its header and codestream disagree");
            return Open::refused;
        }
    }
    if (size.deep) {
        pdf_refuse("a JPEG 2000 file that has signed or deeper than 16-bit components");
        return Open::refused;
    }
    if (pdf_picture_too_large(size.width, size.height))
        return Open::refused;
    image->width = size.width;
    image->height = size.height;
    image->components = static_cast<unsigned>(size.components);
    // This is 0 when the components differ in depth.
    image->bpc = size.depth;
    image->filter = PDF_FILTER_JPX;
    image->orientation = 1;
    image->pictures = 1;
    if (raw) {
        if (size.components == 1) {
            image->colorspace = PDF_DEVICE_GRAY;
        } else if (size.components == 3) {
            image->colorspace = PDF_DEVICE_RGB;
        } else {
            pdf_refuse("a JPEG 2000 codestream that has %d components and no colour space that "
                       "says what they are",
                       size.components);
            return Open::refused;
        }
        return Open::accepted;
    }
    return take_colour(file, in, h, size);
}

// The carried bytes: the file from its start to the codestream's end.
struct run {
    // The state of one pass over the file. It lives in the source's buffer_start from jpx_init to
    // jpx_terminate, so each pass starts with fresh counters.
    jpx_file *file;
    std::uint64_t left;
    unsigned char data[chunk_size];
};

void jpx_init(PDF *pdf, PDF_data_source *src)
{
    auto *file = static_cast<jpx_file *>(src->private_data);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    auto *r = static_cast<run *>(PDF_malloc(sizeof(run), "pdf_jpx_init"));
    // The block holds the counters as well as the data, and jpx_fill casts this pointer back to a
    // run. The bytes handed out are r->data, not the start of the buffer.
    src->buffer_start = reinterpret_cast<unsigned char *>(r);
    src->buffer_length = r != nullptr ? static_cast<long>(sizeof(run)) : 0;
    // With buffer_start null, a later jpx_fill reports the end of the data at once.
    if (r == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for JPEG 2000 file %s",
                  name_of(file));
        return;
    }
    r->file = file;
    r->left = file->length;
    // Opening left the file somewhere inside its headers, and an earlier pass may have left it at
    // the end, while the carried bytes begin at offset 0.
    pdf_rewind_input(file->image.fp, 0);
}

int jpx_fill(PDF *pdf, PDF_data_source *src)
{
    auto *r = reinterpret_cast<run *>(src->buffer_start);
    if (r == nullptr || r->left == 0)
        return 0;
    // The last fill asks only for what is left: a length of 150000 is delivered as 65536, 65536
    // and 18928 bytes.
    std::size_t want =
        r->left < sizeof r->data ? static_cast<std::size_t>(r->left) : sizeof r->data;
    std::size_t got = pdf_read_bytes(r->data, want, r->file->image.fp);
    // A short read ends the stream by setting left to 0, so the next fill returns 0 without
    // touching the file again. The bytes that did arrive are still delivered below.
    r->left = got < want ? 0 : r->left - got;
    if (got < want && std::ferror(r->file->image.fp) != 0)
        pdf_error(pdf, PDF_FATAL_ERROR, "Read error on JPEG 2000 file %s", name_of(r->file));
    if (got == 0)
        return 0;
    src->next_byte = r->data;
    src->bytes_available = static_cast<long>(got);
    return 1;
}

void jpx_terminate(PDF *, PDF_data_source *src)
{
    PDF_free(src->buffer_start);
    src->buffer_start = nullptr;
    src->buffer_length = 0;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

} // namespace

void pdf_jpx_close(PDF *pdf, PDF_image *image)
{
    if (image == nullptr)
        return;
    // The profile's pointer is kept in the record, so it must be used before the image is handed
    // to pdf_close_image_file.
    PDF_free(reinterpret_cast<jpx_file *>(image)->profile);
    pdf_close_image_file(pdf, image);
}

// Opens a JP2 file or a bare JPEG 2000 codestream. Nothing is decoded:
// the header boxes and the codestream's size segment give the form, and
// the file's bytes are the image stream.
PDF_image *PDF_open_JPX(PDF *pdf, const char *filename)
{
    pdf_reader_known(READER_JPX, pdf_jpx_close);
    // Done before the first return, so a refusal reason found after this call does not stem from
    // an earlier one.
    pdf_refusal_clear();
    // A null pdf is allowed: the file is still opened and checked, but failures are then not
    // raised as errors here.
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    const char *name = filename != nullptr ? filename : "";
    // Asks for room for the whole jpx_file, not just a PDF_image; the cast below depends on that.
    PDF_image *image =
        pdf_open_image_file(pdf, filename, "JPEG 2000", "PDF_open_JPX", sizeof(jpx_file),
                            offsetof(jpx_file, input_buffer), input_buffer_size);
    if (image == nullptr)
        return nullptr;
    auto *file = reinterpret_cast<jpx_file *>(image);
    image->close = pdf_jpx_close;
    struct stat st;
    // If fstat fails the size is 0; no box or size segment fits in that, so the file is refused.
    std::uint64_t size =
        fstat(fileno(image->fp), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    Input in(image->fp, size);
    Open result = describe(file, in);
    // The parsing helpers return plain false for a short read and a failed one alike; the stream's
    // error flag separates them here, while the file is still open.
    if (result == Open::refused && in.failed())
        result = Open::read_error;
    if (result != Open::accepted) {
        if (pdf != nullptr && result == Open::read_error)
            pdf_error(pdf, PDF_FATAL_ERROR, "Read error on JPEG 2000 file %s", name);
        if (pdf != nullptr && result == Open::out_of_memory)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for JPEG 2000 file %s", name);
        pdf_jpx_close(pdf, image);
        return nullptr;
    }
    // The source is set up only for an accepted image. jpx_init casts private_data back to
    // jpx_file, so it must point to the record.
    image->src.init = jpx_init;
    image->src.fill = jpx_fill;
    image->src.terminate = jpx_terminate;
    image->src.private_data = file;
    return image;
}
