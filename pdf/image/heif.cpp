// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// heif.cpp - the HEIF reader (HEIC and AVIF): the primary image, decoded by libheif.
#include "image_internal.h"

#include <cstring>
#include <dlfcn.h>
#include <libheif/heif.h>
#include <sys/stat.h>

namespace {

// ---------------------------------------------------------------------------
// libheif, loaded when the first HEIF file is opened: with it come the
// HEVC and AV1 codecs, whose loading would cost every run of a program
// several milliseconds, HEIF files or none.
// ---------------------------------------------------------------------------

struct Api {
    // decltype takes each pointer's type from heif.h without referring to the symbol itself, so
    // the table needs nothing of libheif at link time, and a call through it is still checked
    // against the real signature.
    decltype(&::heif_context_alloc) context_alloc;
    decltype(&::heif_context_free) context_free;
    decltype(&::heif_context_set_maximum_image_size_limit) context_set_maximum_image_size_limit;
    decltype(&::heif_context_get_primary_image_handle) context_get_primary_image_handle;
    decltype(&::heif_context_read_from_reader) context_read_from_reader;
    decltype(&::heif_decode_image) decode_image;
    decltype(&::heif_decoding_options_alloc) decoding_options_alloc;
    decltype(&::heif_decoding_options_free) decoding_options_free;
    decltype(&::heif_image_get_bits_per_pixel_range) image_get_bits_per_pixel_range;
    decltype(&::heif_image_get_height) image_get_height;
    decltype(&::heif_image_get_plane_readonly) image_get_plane_readonly;
    decltype(&::heif_image_get_width) image_get_width;
    decltype(&::heif_image_handle_get_color_profile_type) image_handle_get_color_profile_type;
    decltype(&::heif_image_handle_get_height) image_handle_get_height;
    decltype(&::heif_image_handle_get_ispe_height) image_handle_get_ispe_height;
    decltype(&::heif_image_handle_get_ispe_width) image_handle_get_ispe_width;
    decltype(&::heif_image_handle_get_luma_bits_per_pixel) image_handle_get_luma_bits_per_pixel;
    decltype(&::heif_image_handle_get_raw_color_profile) image_handle_get_raw_color_profile;
    decltype(&::heif_image_handle_get_raw_color_profile_size)
        image_handle_get_raw_color_profile_size;
    decltype(&::heif_image_handle_get_width) image_handle_get_width;
    decltype(&::heif_image_handle_has_alpha_channel) image_handle_has_alpha_channel;
    decltype(&::heif_image_handle_is_premultiplied_alpha) image_handle_is_premultiplied_alpha;
    decltype(&::heif_image_handle_release) image_handle_release;
    decltype(&::heif_image_release) image_release;
};

// The library's routines, or null when it cannot be loaded.
const Api *api()
{
    // The lambda runs once, on the first call, and its result stays for the life of the process. A
    // failed load is remembered too: later calls return the same null without trying again.
    static const Api *loaded = [] {
        static Api api{};
        // RTLD_NOW binds the library's own undefined symbols here, so a broken installation shows
        // as a null handle and not as a failure in the middle of a decode. The handle is not
        // closed, since the table's pointers lead into the library.
        void *library = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return static_cast<const Api *>(nullptr);
        bool ok = true;
        auto take = [library](auto &to, const char *name) {
            void *symbol = dlsym(library, name);
            // dlsym returns an object pointer. Copying its bytes into the function pointer avoids
            // a cast between the two kinds, and relies on both having the same size, as POSIX
            // systems have it.
            std::memcpy(&to, &symbol, sizeof symbol);
            return symbol != nullptr;
        };
        // The first symbol not found makes ok false and skips the remaining lookups. The table is
        // then withheld as a whole, so callers test api() for null once and need not test the
        // single pointers.
        ok = ok && take(api.context_alloc, "heif_context_alloc");
        ok = ok && take(api.context_free, "heif_context_free");
        ok = ok && take(api.context_set_maximum_image_size_limit,
                        "heif_context_set_maximum_image_size_limit");
        ok = ok &&
             take(api.context_get_primary_image_handle, "heif_context_get_primary_image_handle");
        ok = ok && take(api.context_read_from_reader, "heif_context_read_from_reader");
        ok = ok && take(api.decode_image, "heif_decode_image");
        ok = ok && take(api.decoding_options_alloc, "heif_decoding_options_alloc");
        ok = ok && take(api.decoding_options_free, "heif_decoding_options_free");
        ok = ok && take(api.image_get_bits_per_pixel_range, "heif_image_get_bits_per_pixel_range");
        ok = ok && take(api.image_get_height, "heif_image_get_height");
        ok = ok && take(api.image_get_plane_readonly, "heif_image_get_plane_readonly");
        ok = ok && take(api.image_get_width, "heif_image_get_width");
        ok = ok && take(api.image_handle_get_color_profile_type,
                        "heif_image_handle_get_color_profile_type");
        ok = ok && take(api.image_handle_get_height, "heif_image_handle_get_height");
        ok = ok && take(api.image_handle_get_ispe_height, "heif_image_handle_get_ispe_height");
        ok = ok && take(api.image_handle_get_ispe_width, "heif_image_handle_get_ispe_width");
        ok = ok && take(api.image_handle_get_luma_bits_per_pixel,
                        "heif_image_handle_get_luma_bits_per_pixel");
        ok = ok && take(api.image_handle_get_raw_color_profile,
                        "heif_image_handle_get_raw_color_profile");
        ok = ok && take(api.image_handle_get_raw_color_profile_size,
                        "heif_image_handle_get_raw_color_profile_size");
        ok = ok && take(api.image_handle_get_width, "heif_image_handle_get_width");
        ok = ok && take(api.image_handle_has_alpha_channel, "heif_image_handle_has_alpha_channel");
        ok = ok && take(api.image_handle_is_premultiplied_alpha,
                        "heif_image_handle_is_premultiplied_alpha");
        ok = ok && take(api.image_handle_release, "heif_image_handle_release");
        ok = ok && take(api.image_release, "heif_image_release");
        return ok ? static_cast<const Api *>(&api) : nullptr;
    }();
    return loaded;
}

constexpr std::size_t input_buffer_size = 64 * 1024;

// The largest width or height libheif is let decode, of the picture or of
// any image it is made of: HEVC's own limit, wide enough for a phone's
// panorama (whose pixels the held limit then counts).
constexpr int max_side = 16384;

// The 'meta' box is read whole to find the primary image's rotation and
// mirroring; a larger one is not looked into (libheif then applies them).
constexpr std::uint64_t max_meta = 16u * 1024 * 1024;

// The record of an open HEIF file. image must stay the first member, because the same address is
// used as a PDF_image by callers and cast back to heif_file here. pdf_heif_close tests context,
// handle and profile for null, so these must be null until describe sets them.
struct heif_file {
    PDF_image image;
    PDF_image alpha;
    pdf_held held;
    heif_context *context;
    heif_image_handle *handle;
    bool transformed; // libheif applies the file's transformations; else the record's orientation
    int bits;         // the decoded samples' depth: 8, or the file's above it
    bool premultiplied;
    // Allocated in describe and freed in pdf_heif_close, also when the profile turned out not to
    // be used.
    unsigned char *profile;
    // Set by read_bytes and not reset afterwards. seek_to clears the stream's own error flag, so
    // this is what still tells a failed read from a damaged file once libheif returns.
    bool read_error;
    unsigned char input_buffer[input_buffer_size];
};
// offsetof and the casts between PDF_image and heif_file depend on this layout.
static_assert(std::is_standard_layout_v<heif_file>);

// Gives an empty string for a missing name, so that the messages' %s does not receive null.
const char *name_of(const heif_file *file)
{
    return file->image.filename != nullptr ? file->image.filename : "";
}

// ---------------------------------------------------------------------------
// libheif's input: the record's own stream.
// ---------------------------------------------------------------------------

int64_t get_position(void *data)
{
    auto *file = static_cast<heif_file *>(data);
    return static_cast<int64_t>(ftello(file->image.fp));
}

// Returns 0 when all size bytes were read and -1 otherwise. A short read at the end of the file is
// a failure for libheif but not a read error; that flag is set only when the stream reports one.
int read_bytes(void *to, size_t size, void *data)
{
    auto *file = static_cast<heif_file *>(data);
    std::size_t got = pdf_read_bytes(to, size, file->image.fp);
    if (got < size && std::ferror(file->image.fp) != 0)
        file->read_error = true;
    return got == size ? 0 : -1;
}

int seek_to(int64_t position, void *data)
{
    auto *file = static_cast<heif_file *>(data);
    // Drops the error flag an earlier read may have left, so that the next short read is judged by
    // itself. read_error keeps the earlier failure.
    std::clearerr(file->image.fp);
    return position >= 0 && fseeko(file->image.fp, static_cast<off_t>(position), SEEK_SET) == 0
               ? 0
               : -1;
}

// The file is there in full, so there is nothing to wait for: the answer comes at once from its
// size. Asking for exactly st_size bytes counts as reached, and a failing fstat is answered as if
// the file ended too soon.
heif_reader_grow_status wait_for_size(int64_t size, void *data)
{
    auto *file = static_cast<heif_file *>(data);
    struct stat st;
    if (fstat(fileno(file->image.fp), &st) != 0 || size > st.st_size)
        return heif_reader_grow_status_size_beyond_eof;
    return heif_reader_grow_status_size_reached;
}

// The fields are given by position: the version of the reader interface, then the four callbacks.
// Their data argument is the heif_file that describe passes to context_read_from_reader.
const heif_reader reader = {1, get_position, read_bytes, seek_to, wait_for_size};

// ---------------------------------------------------------------------------
// The primary image's transformations, from the boxes.
// ---------------------------------------------------------------------------

std::uint64_t be(const unsigned char *p, int n)
{
    // Big-endian: the bytes 01 02 give 0x0102, 258. The caller makes sure that n bytes are there,
    // and n may be 8 at most, or the leading bytes are shifted out.
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// A box within [p, end): its type, and its payload after the header.
struct Box {
    // The three pointers lead into the buffer being parsed, which must outlive the Box. The type
    // is four bytes with no terminator, hence the memcmp in is().
    const unsigned char *type;
    const unsigned char *data;
    const unsigned char *end;
};

// Takes the box at p and moves p to the one after it; on false p stays where it was. A size of 1
// means that the real size follows in 8 more bytes, and 0 that the box runs to end. A box of size
// 20 with the plain header has its payload from p + 8 to p + 20.
bool next_box(const unsigned char *&p, const unsigned char *end, Box &box)
{
    if (end - p < 8)
        return false;
    std::uint64_t size = be(p, 4);
    std::size_t header = 8;
    if (size == 1) {
        if (end - p < 16)
            return false;
        size = be(p + 8, 8);
        header = 16;
    } else if (size == 0) {
        size = static_cast<std::uint64_t>(end - p);
    }
    // A size below the header's would put data beyond box.end, and one past the enclosing end
    // would let callers read outside the buffer. As size is at least 8 from here on, each
    // successful call moves p forward and the callers' loops end.
    if (size < header || size > static_cast<std::uint64_t>(end - p))
        return false;
    box.type = p + 4;
    box.data = p + header;
    box.end = p + size;
    p = box.end;
    return true;
}

bool is(const Box &box, const char *type) { return std::memcmp(box.type, type, 4) == 0; }

// The operations in the order the file lists them: irot's turn
// counter-clockwise by 90 degrees times its angle, imir's mirror (axis 0
// top to bottom, 1 left to right), and whether a clean aperture crops.
struct Transforms {
    int ops[8];
    int count = 0;
    bool crop = false;
    bool known = false; // the boxes were read
};
// The turns are consecutive, so that OP_TURN1 + angle - 1 names the right one. 0 is left free to
// mean no operation in the table of orientation_of.
enum { OP_TURN1 = 1, OP_TURN2, OP_TURN3, OP_MIRROR_TOP_BOTTOM, OP_MIRROR_LEFT_RIGHT };

// Collects the primary item's number (pitm), the list of properties (ipco) and the table that ties
// items to properties (ipma), then goes through the primary item's entry. The boxes may come in
// either order, so nothing is resolved until the walk is over. Returning early leaves known false,
// and describe then has libheif apply the transformations.
Transforms read_transforms(const unsigned char *meta, std::size_t size)
{
    Transforms t;
    const unsigned char *end = meta + size;
    if (size < 4)
        return t;
    const unsigned char *p = meta + 4; // the full box's version and flags
    std::uint64_t primary = 0;
    bool have_primary = false;
    const unsigned char *ipco = nullptr, *ipco_end = nullptr;
    const unsigned char *ipma = nullptr, *ipma_end = nullptr;
    Box box;
    while (next_box(p, end, box)) {
        // Four bytes of version and flags come first, then the item number: 2 bytes in version 0,
        // which makes 6, and 4 bytes in later versions, which makes 8.
        if (is(box, "pitm") && box.end - box.data >= 6) {
            int version = box.data[0];
            if (version == 0) {
                primary = be(box.data + 4, 2);
                have_primary = true;
            } else if (box.end - box.data >= 8) {
                primary = be(box.data + 4, 4);
                have_primary = true;
            }
        } else if (is(box, "iprp")) {
            const unsigned char *q = box.data;
            Box inner;
            while (next_box(q, box.end, inner)) {
                if (is(inner, "ipco")) {
                    ipco = inner.data;
                    ipco_end = inner.end;
                } else if (is(inner, "ipma") && ipma == nullptr) {
                    ipma = inner.data;
                    ipma_end = inner.end;
                }
            }
        }
    }
    // The 8 bytes are ipma's version and flags and its count of entries, both read below without a
    // further check.
    if (!have_primary || ipco == nullptr || ipma == nullptr || ipma_end - ipma < 8)
        return t;
    // The properties, by their index from 1.
    const unsigned char *properties[256] = {};
    const unsigned char *property_ends[256] = {};
    const unsigned char *types[256] = {};
    int count = 0;
    const unsigned char *q = ipco;
    // Slot 0 stays empty because an association with index 0 names no property. The limit of 255
    // keeps count inside the arrays of 256.
    while (count < 255 && next_box(q, ipco_end, box)) {
        ++count;
        properties[count] = box.data;
        property_ends[count] = box.end;
        types[count] = box.type;
    }
    int version = ipma[0];
    // The lowest flag bit selects associations of two bytes in place of one.
    bool wide = (ipma[3] & 1) != 0;
    std::uint64_t entries = be(ipma + 4, 4);
    const unsigned char *r = ipma + 8;
    for (std::uint64_t e = 0; e < entries; ++e) {
        int id_size = version < 1 ? 2 : 4;
        // Room for the item number and the byte that counts its associations. entries comes from
        // the file and may be far too large; this check ends the loop when the box runs out.
        if (ipma_end - r < id_size + 1)
            return t;
        std::uint64_t item = be(r, id_size);
        int associations = r[id_size];
        r += id_size + 1;
        int each = wide ? 2 : 1;
        if (ipma_end - r < associations * each)
            return t;
        if (item == primary) {
            for (int a = 0; a < associations; ++a) {
                // The top bit marks the property as essential and is masked off: the single byte
                // 0x83 gives index 3. The check that follows passes over index 0 and indices
                // beyond the properties collected.
                std::uint64_t index = be(r + a * each, each) & (wide ? 0x7FFF : 0x7F);
                if (index == 0 || index > static_cast<std::uint64_t>(count))
                    continue;
                const Box property{types[index], properties[index], property_ends[index]};
                bool has_byte = property.end > property.data;
                if (is(property, "irot") && has_byte) {
                    // The angle is in the two lowest bits. Angle 3 is stored as OP_TURN3 (1 + 3 -
                    // 1), and angle 0 turns nothing and is not stored.
                    int angle = property.data[0] & 3;
                    if (angle != 0 && t.count < 8)
                        t.ops[t.count++] = OP_TURN1 + angle - 1;
                } else if (is(property, "imir") && has_byte) {
                    if (t.count < 8)
                        t.ops[t.count++] = (property.data[0] & 1) != 0 ? OP_MIRROR_LEFT_RIGHT
                                                                       : OP_MIRROR_TOP_BOTTOM;
                } else if (is(property, "clap")) {
                    // A crop has no counterpart among the EXIF orientations, so it is only noted,
                    // and describe leaves the whole job to libheif.
                    t.crop = true;
                }
            }
            t.known = true;
            return t;
        }
        r += associations * each;
    }
    t.known = true; // the primary image has no properties listed
    return t;
}

// A small picture of distinct labels, to find the EXIF orientation that
// does what the operations do.
struct Grid {
    // The array has room for both shapes in use, 2 by 3 and 3 by 2. Only the cells within rows and
    // columns count.
    int rows, columns;
    int cell[3][3];
};

Grid turned_counter_clockwise(const Grid &g)
{
    // Rows and columns change places, and the last column becomes the first row: 012/345 turns
    // into 25/14/03.
    Grid out{g.columns, g.rows, {}};
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.columns; ++c)
            out.cell[r][c] = g.cell[c][g.columns - 1 - r];
    return out;
}

Grid mirrored(const Grid &g, bool left_right)
{
    // From 012/345, left_right gives 210/543, and the other mirror gives 345/012.
    Grid out = g;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c)
            out.cell[r][c] = left_right ? g.cell[r][g.columns - 1 - c] : g.cell[g.rows - 1 - r][c];
    return out;
}

bool same(const Grid &a, const Grid &b)
{
    if (a.rows != b.rows || a.columns != b.columns)
        return false;
    for (int r = 0; r < a.rows; ++r)
        for (int c = 0; c < a.columns; ++c)
            if (a.cell[r][c] != b.cell[r][c])
                return false;
    return true;
}

// The turns fall through from case to case, so OP_TURN3 makes three quarter turns, OP_TURN2 two
// and OP_TURN1 one. The default is OP_MIRROR_LEFT_RIGHT.
Grid apply(Grid g, int op)
{
    switch (op) {
    case OP_TURN3:
        g = turned_counter_clockwise(g);
        [[fallthrough]];
    case OP_TURN2:
        g = turned_counter_clockwise(g);
        [[fallthrough]];
    case OP_TURN1:
        return turned_counter_clockwise(g);
    case OP_MIRROR_TOP_BOTTOM:
        return mirrored(g, false);
    default:
        return mirrored(g, true);
    }
}

// The EXIF orientation (1 to 8) that shows the stored picture as the
// operations do.
int orientation_of(const Transforms &t)
{
    // The sides differ and so do all six labels, so each of the eight orientations gives a grid of
    // its own and a match below is unambiguous.
    const Grid start{2, 3, {{0, 1, 2}, {3, 4, 5}, {}}};
    Grid shown = start;
    // The order must be the file's, since a turn followed by a mirror is not the same as the
    // mirror followed by the turn.
    for (int i = 0; i < t.count; ++i)
        shown = apply(shown, t.ops[i]);
    // What each orientation asks of the stored picture, as operations.
    const int asks[9][3] = {{},
                            {0},
                            {OP_MIRROR_LEFT_RIGHT},
                            {OP_TURN2},
                            {OP_MIRROR_TOP_BOTTOM},
                            {OP_TURN3, OP_MIRROR_LEFT_RIGHT}, // turned clockwise, then mirrored
                            {OP_TURN3},
                            {OP_TURN3, OP_MIRROR_TOP_BOTTOM},
                            {OP_TURN1}};
    // Tries each orientation on a fresh grid. A turn by 90 degrees and then a left-to-right mirror
    // show 52/41/30; orientation 7 turns the start to 30/41/52 and mirrors it top to bottom into
    // the same grid, so the result is 7.
    for (int o = 1; o <= 8; ++o) {
        Grid g = start;
        for (int op : asks[o])
            if (op != 0)
                g = apply(g, op);
        if (same(g, shown))
            return o;
    }
    // Quarter turns and mirrors can only combine into the eight arrangements tried above, so the
    // loop finds a match before this line.
    return 1;
}

// The top-level 'meta' box, read from the file; null when there is none
// that can be read, or memory runs out (`no_memory` set).
unsigned char *read_meta(FILE *fp, std::size_t *size, bool *no_memory)
{
    // libheif has moved this stream, so the walk starts again from the beginning. On success the
    // buffer belongs to the caller, who frees it with PDF_free.
    pdf_rewind_input(fp, 0);
    std::uint64_t at = 0;
    // The limit keeps a file made of a great many tiny boxes from being walked to its end.
    for (int boxes = 0; boxes < 64; ++boxes) {
        unsigned char head[16];
        if (fseeko(fp, static_cast<off_t>(at), SEEK_SET) != 0 || pdf_read_bytes(head, 8, fp) != 8)
            return nullptr;
        std::uint64_t length = be(head, 4);
        std::uint64_t header = 8;
        if (length == 1) {
            if (pdf_read_bytes(head + 8, 8, fp) != 8)
                return nullptr;
            length = be(head + 8, 8);
            header = 16;
        }
        // This also stops at a length of 0, a box that runs to the end of the file. The caller
        // then gets null and libheif applies the transformations.
        if (length < header)
            return nullptr;
        if (std::memcmp(head + 4, "meta", 4) == 0) {
            std::uint64_t payload = length - header;
            if (payload > max_meta)
                return nullptr;
            // At least one byte is asked for, so that null can only mean that memory ran out.
            auto *data = static_cast<unsigned char *>(
                PDF_malloc(static_cast<std::size_t>(payload > 0 ? payload : 1), "PDF_open_HEIF"));
            if (data == nullptr) {
                *no_memory = true;
                return nullptr;
            }
            // The stream stands right after the header, 8 or 16 bytes into the box, so the payload
            // can be read without seeking.
            if (pdf_read_bytes(data, static_cast<std::size_t>(payload), fp) != payload) {
                PDF_free(data);
                return nullptr;
            }
            *size = static_cast<std::size_t>(payload);
            return data;
        }
        // Keeps at within what a signed 64-bit file offset can hold, so the sum cannot overflow.
        if (length > static_cast<std::uint64_t>(INT64_MAX) - at)
            return nullptr;
        at += length;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Decoding.
// ---------------------------------------------------------------------------

bool decode(PDF *pdf, pdf_held *held)
{
    // Called through held->decode, with reader set by describe. held->pixels is assigned only
    // after the decoded picture has passed its checks. Failed reads and allocations are fatal
    // errors; a picture that cannot be decoded gets a warning and stays blank.
    auto *file = static_cast<heif_file *>(held->reader);
    const char *name = name_of(file);
    bool alpha = held->alpha != nullptr;
    // For deeper files the samples are asked for as two bytes, high byte first, which is the order
    // PDF wants for 16 bits.
    heif_chroma chroma =
        file->bits > 8
            ? (alpha ? heif_chroma_interleaved_RRGGBBAA_BE : heif_chroma_interleaved_RRGGBB_BE)
            : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_decoding_options *options = api()->decoding_options_alloc();
    if (options == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for HEIF file %s", name);
        return false;
    }
    // When the record's orientation carries the turns, libheif must leave them out, or they would
    // be applied twice.
    options->ignore_transformations = file->transformed ? 0 : 1;
    heif_image *picture = nullptr;
    heif_error error =
        api()->decode_image(file->handle, &picture, heif_colorspace_RGB, chroma, options);
    api()->decoding_options_free(options);
    // read_error is looked at first, because a failed read comes back from libheif as an error of
    // some other kind.
    if (error.code != heif_error_Ok || picture == nullptr) {
        if (file->read_error)
            pdf_error(pdf, PDF_FATAL_ERROR, "Read error on HEIF file %s", name);
        else if (error.code == heif_error_Memory_allocation_error &&
                 error.subcode != heif_suberror_Security_limit_exceeded)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for HEIF file %s", name);
        else
            pdf_error(pdf, PDF_WARNING, "HEIF file %s could not be decoded (%s): it is left blank",
                      name, error.message != nullptr ? error.message : "");
        if (picture != nullptr)
            api()->image_release(picture);
        return false;
    }
    int stride = 0;
    const std::uint8_t *plane =
        api()->image_get_plane_readonly(picture, heif_channel_interleaved, &stride);
    std::size_t width = file->image.width;
    std::size_t height = file->image.height;
    // The bytes of one packed row: 100 pixels of 4 channels with 2 bytes each make 800.
    std::size_t row = width * static_cast<std::size_t>(held->channels * held->sample_bytes);
    // The record's size was settled at open from what the file declares. The loops below read
    // height rows of row bytes, so a plane that is smaller or of another size must be turned away
    // here.
    if (plane == nullptr || stride < 0 || static_cast<std::size_t>(stride) < row ||
        api()->image_get_width(picture, heif_channel_interleaved) != static_cast<int>(width) ||
        api()->image_get_height(picture, heif_channel_interleaved) != static_cast<int>(height)) {
        pdf_error(pdf, PDF_WARNING, "HEIF file %s could not be decoded: it is left blank", name);
        api()->image_release(picture);
        return false;
    }
    held->pixels = static_cast<unsigned char *>(PDF_malloc(row * height, "pdf_heif_decode"));
    if (held->pixels == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for HEIF file %s", name);
        api()->image_release(picture);
        return false;
    }
    int depth = api()->image_get_bits_per_pixel_range(picture, heif_channel_interleaved);
    // The largest value at the decoded depth: 1023 for 10 bits, 4095 for 12. For other depths it
    // is 65535, which leaves the samples unchanged.
    unsigned top = depth > 8 && depth < 16 ? (1u << depth) - 1u : 65535u;
    for (std::size_t y = 0; y < height; ++y) {
        // libheif may pad its rows, so the source advances by stride and the packed copy by row.
        const std::uint8_t *from = plane + y * static_cast<std::size_t>(stride);
        unsigned char *to = held->pixels + y * row;
        if (held->sample_bytes == 1) {
            std::memcpy(to, from, row);
        } else {
            // Samples of 10 or 12 bits, stretched over PDF's 16.
            for (std::size_t i = 0; i + 1 < row; i += 2) {
                unsigned v = (static_cast<unsigned>(from[i]) << 8) | from[i + 1];
                // Rounds to the nearest: 512 of 1023 becomes (512 * 65535 + 511) / 1023 = 32800.
                // Values at or above top give 65535, so the product is formed only for v below
                // 32767 and fits in 32 bits.
                v = v >= top ? 65535u : (v * 65535u + top / 2) / top;
                to[i] = static_cast<unsigned char>(v >> 8);
                to[i + 1] = static_cast<unsigned char>(v);
            }
        }
    }
    api()->image_release(picture);
    // Colours premultiplied by the alpha, as a soft mask wants them not.
    if (alpha && file->premultiplied && held->sample_bytes == 1) {
        // Divides the alpha back out of each colour: 64 at alpha 128 becomes (64 * 255 + 64) / 128
        // = 128. Alpha 0 would divide by zero and 255 changes nothing, so both are skipped. A
        // colour not below its alpha becomes 255, which keeps the result within a byte.
        for (std::size_t i = 0; i < width * height; ++i) {
            unsigned char *px = held->pixels + 4 * i;
            unsigned a = px[3];
            for (int c = 0; c < 3 && a != 0 && a != 255; ++c)
                px[c] = static_cast<unsigned char>(px[c] >= a ? 255 : (px[c] * 255u + a / 2) / a);
        }
    }
    return true;
}

// How describe ended. PDF_open_HEIF returns the record only for accepted; it raises a fatal error
// for read_error and out_of_memory, and for refused none, the reason having gone to pdf_refuse
// where there is one.
enum class Open { accepted, refused, read_error, out_of_memory };

// Fills the record from the file's structure without decoding the picture. What it acquires is
// stored in file at once, so the early returns free nothing: PDF_open_HEIF closes the record after
// any result but accepted. It may be called only once api() is known not to be null.
Open describe(heif_file *file)
{
    PDF_image *image = &file->image;
    FILE *fp = image->fp;
    file->context = api()->context_alloc();
    if (file->context == nullptr)
        return Open::out_of_memory;
    // No side of any image in the file (a grid's tiles included) beyond
    // what this reader holds decoded: a damaged file that claims more has
    // libheif allocate and clear gigabytes before it fails.
    api()->context_set_maximum_image_size_limit(file->context, max_side);
    // The check for the file type box has already consumed 12 bytes.
    pdf_rewind_input(fp, 0);
    heif_error error = api()->context_read_from_reader(file->context, &reader, file, nullptr);
    if (error.code == heif_error_Ok)
        error = api()->context_get_primary_image_handle(file->context, &file->handle);
    if (error.code != heif_error_Ok) {
        if (file->read_error)
            return Open::read_error;
        // libheif says "memory" too of a file that claims more than the
        // limit it was given: that file is refused.
        if (error.code == heif_error_Memory_allocation_error &&
            error.subcode != heif_suberror_Security_limit_exceeded)
            return Open::out_of_memory;
        if (error.code == heif_error_Unsupported_filetype)
            pdf_refuse("an ISO media file that holds no HEIF image");
        else
            pdf_refuse("a HEIF file that cannot be read (%s)",
                       error.message != nullptr ? error.message : "");
        return Open::refused;
    }
    heif_image_handle *handle = file->handle;

    // The stored picture with the file's rotation and mirroring as the
    // record's orientation, so that a caller may keep it as stored; a
    // clean aperture (a crop) has libheif apply everything.
    std::size_t meta_size = 0;
    bool no_memory = false;
    unsigned char *meta = read_meta(fp, &meta_size, &no_memory);
    if (no_memory)
        return Open::out_of_memory;
    // Without a readable meta box the default Transforms has known false, which makes
    // file->transformed true below.
    Transforms t = meta != nullptr ? read_transforms(meta, meta_size) : Transforms{};
    PDF_free(meta);
    // The ispe size is that of the picture as stored; the plain width and height are those after
    // libheif's transformations. Comparing the two tests what was read from the boxes.
    int ispe_width = api()->image_handle_get_ispe_width(handle);
    int ispe_height = api()->image_handle_get_ispe_height(handle);
    int width = api()->image_handle_get_width(handle);
    int height = api()->image_handle_get_height(handle);
    int orientation = t.known ? orientation_of(t) : 1;
    // Orientations 5 to 8 include a quarter turn and exchange the sides.
    bool turned = orientation >= 5;
    // A stored picture of 4000 by 3000 with orientation 6 must be reported as 3000 by 4000. If the
    // sizes do not fit the orientation found, the boxes are not relied on and libheif does the
    // work.
    file->transformed = !t.known || t.crop || ispe_width <= 0 || ispe_height <= 0 ||
                        (turned ? ispe_height != width || ispe_width != height
                                : ispe_width != width || ispe_height != height);
    // The record's size and orientation must go together: the stored size with the file's
    // orientation, or the transformed size with orientation 1. Mixing them would turn the picture
    // twice or give decode the wrong dimensions.
    if (!file->transformed) {
        width = ispe_width;
        height = ispe_height;
    } else {
        orientation = 1;
    }
    if (width <= 0 || height <= 0) {
        pdf_refuse("a HEIF file that holds no picture");
        return Open::refused;
    }
    bool alpha = api()->image_handle_has_alpha_channel(handle) != 0;
    int luma = api()->image_handle_get_luma_bits_per_pixel(handle);
    // 10 and 12 bits are both held as 16, which decode stretches them to. A depth of 8 or less, or
    // a negative one, gives 8.
    file->bits = luma > 8 ? 16 : 8;
    file->premultiplied = api()->image_handle_is_premultiplied_alpha(handle) != 0;
    int channels = alpha ? 4 : 3;
    std::uint64_t held =
        pdf_held_bytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                       channels, file->bits / 8);
    // Checked before decoding, so an oversized picture is refused at open. The message rounds the
    // size up to whole megabytes, so that it does not show the limit itself for a picture just
    // over it.
    if (held > pdf_held_limit) {
        pdf_refuse("a HEIF file that is %d by %d pixels: decoding it takes %llu MB, more than the "
                   "%llu MB this reader holds",
                   width, height, static_cast<unsigned long long>((held + (1 << 20) - 1) >> 20),
                   static_cast<unsigned long long>(pdf_held_limit >> 20));
        return Open::refused;
    }
    image->width = static_cast<unsigned>(width);
    image->height = static_cast<unsigned>(height);
    image->orientation = orientation;
    image->pictures = 1;
    pdf_held_describe(&file->held, image, alpha ? &file->alpha : nullptr, 3, file->bits);
    file->held.decode = decode;
    file->held.reader = file;

    // An ICC profile of RGB stands for the samples' colour space.
    heif_color_profile_type profile = api()->image_handle_get_color_profile_type(handle);
    // These two types carry the bytes of an ICC profile; other kinds of colour description are
    // left aside.
    if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
        std::size_t length = api()->image_handle_get_raw_color_profile_size(handle);
        // An ICC header alone takes 128 bytes. The upper bound keeps the length within a long of
        // 32 bits.
        if (length >= 128 && length <= 0x7FFFFFFF) {
            file->profile = static_cast<unsigned char *>(PDF_malloc(length, "PDF_open_HEIF"));
            if (file->profile == nullptr)
                return Open::out_of_memory;
            // The samples are decoded as RGB, so a profile with another number of components
            // cannot describe them. It is then ignored, and the picture is still accepted.
            if (api()->image_handle_get_raw_color_profile(handle, file->profile).code ==
                    heif_error_Ok &&
                pdf_icc_components(file->profile, length, length) == 3) {
                PDF_data_source_from_buf(nullptr, &image->icc, file->profile,
                                         static_cast<long>(length));
                image->icc_components = 3;
            }
        }
    }
    return Open::accepted;
}

} // namespace

// Also closes a record that describe left half filled, hence the tests for null. A handle or
// context exists only if api() gave a table, so the calls through it need no check. The record's
// own closing comes last, since the fields before it are read from that record.
void pdf_heif_close(PDF *pdf, PDF_image *image)
{
    if (image == nullptr)
        return;
    auto *file = reinterpret_cast<heif_file *>(image);
    pdf_held_release(&file->held);
    if (file->handle != nullptr)
        api()->image_handle_release(file->handle);
    if (file->context != nullptr)
        api()->context_free(file->context);
    PDF_free(file->profile);
    pdf_close_image_file(pdf, image);
}

// Opens the primary image of a HEIF file (HEIC or AVIF). libheif reads the
// file's structure at open and decodes the picture when it is first
// written; the decoded picture is held from then until the record closes.
PDF_image *PDF_open_HEIF(PDF *pdf, const char *filename)
{
    pdf_reader_known(READER_HEIF, pdf_heif_close);
    pdf_refusal_clear();
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    const char *name = filename != nullptr ? filename : "";
    PDF_image *image =
        pdf_open_image_file(pdf, filename, "HEIF", "PDF_open_HEIF", sizeof(heif_file),
                            offsetof(heif_file, input_buffer), input_buffer_size);
    if (image == nullptr)
        return nullptr;
    auto *file = reinterpret_cast<heif_file *>(image);
    // Set before anything of libheif's is acquired, so that closing the record also releases what
    // describe adds to it.
    image->close = pdf_heif_close;

    Open result = Open::refused;
    // The box's size, its type at offset 4 and the first brand, 4 bytes each.
    unsigned char head[12];
    FILE *fp = image->fp;
    // ISO media files begin with their file type box.
    bool iso_media = pdf_read_bytes(head, sizeof head, fp) == sizeof head &&
                     std::memcmp(head + 4, "ftyp", 4) == 0;
    // api() is reached only for a file that begins like ISO media, so other files do not cause
    // libheif to be loaded.
    if (iso_media && api() == nullptr)
        pdf_refuse("a HEIF file, which cannot be read here: libheif.so.1 cannot be loaded");
    else if (iso_media)
        result = describe(file);
    else if (std::ferror(fp) != 0)
        result = Open::read_error;
    // A failed read can make the file look unfit, so the read error takes precedence over the
    // refusal.
    if (result == Open::refused && file->read_error)
        result = Open::read_error;
    if (result != Open::accepted) {
        if (pdf != nullptr && result == Open::read_error)
            pdf_error(pdf, PDF_FATAL_ERROR, "Read error on HEIF file %s", name);
        if (pdf != nullptr && result == Open::out_of_memory)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for HEIF file %s", name);
        pdf_heif_close(pdf, image);
        return nullptr;
    }
    return image;
}
