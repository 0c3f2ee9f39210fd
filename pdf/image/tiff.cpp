// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// tiff.cpp - the TIFF reader: its pages by their directories, and how each page's data are carried.
#include "tiff_internal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The largest side of a tile taken (a page's is pdf_max_image_side).
constexpr std::uint32_t max_side = 1000000;

// libtiff allocates for the counts a directory states; no single block of
// this reader's files needs more.
constexpr tmsize_t max_single_allocation = 256 * 1024 * 1024;

// The directories the page walk follows at most: more pages than any
// document holds, and a bound on a chain that loops.
constexpr int max_directories = 10000;

// A band of rows held decoded (a strip of every plane, a row of tiles) is
// at most this large.
constexpr std::uint64_t max_band = 256u * 1024 * 1024;

// JPEG strips joined into one stream: at most this many, each with a
// header of at most this many bytes.
constexpr std::uint32_t max_jpeg_strips = 1000000;
constexpr std::size_t max_jpeg_header = 64 * 1024;

// ---------------------------------------------------------------------------
// libtiff's input: the record's own stream.
// ---------------------------------------------------------------------------

// Reads of the file at an offset, without the stream's buffer: libtiff and
// the page walk read small pieces all over the file, for each of which a
// buffered stream would read its whole buffer anew. Returns the bytes read;
// `failed` is set when the system reports an error.
std::size_t read_at_offset(int fd, void *to, std::size_t n, std::uint64_t offset, bool *failed)
{
    std::size_t done = 0;
    while (done < n) {
        if (offset + done > static_cast<std::uint64_t>(INT64_MAX))
            break;
        ssize_t got = pread(fd, static_cast<unsigned char *>(to) + done, n - done,
                            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *failed = true;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

tmsize_t read_proc(thandle_t handle, void *to, tmsize_t size)
{
    auto *file = static_cast<pdf_tiff_file *>(handle);
    if (size <= 0)
        return 0;
    auto n = static_cast<std::size_t>(size);
    if (n <= sizeof file->ahead) {
        bool inside = file->position >= file->ahead_at &&
                      file->position - file->ahead_at + n <= file->ahead_length;
        if (!inside) {
            file->ahead_at = file->position;
            file->ahead_length =
                read_at_offset(fileno(file->image.fp), file->ahead, sizeof file->ahead,
                               file->position, &file->read_error);
        }
        std::size_t from = static_cast<std::size_t>(file->position - file->ahead_at);
        std::size_t got = from < file->ahead_length ? file->ahead_length - from : 0;
        got = got < n ? got : n;
        std::memcpy(to, file->ahead + from, got);
        file->position += got;
        return static_cast<tmsize_t>(got);
    }
    std::size_t got =
        read_at_offset(fileno(file->image.fp), to, n, file->position, &file->read_error);
    file->position += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t write_proc(thandle_t, void *, tmsize_t) { return 0; }

toff_t seek_proc(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<pdf_tiff_file *>(handle);
    std::uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
    if (offset > static_cast<toff_t>(INT64_MAX) - base)
        return static_cast<toff_t>(-1);
    file->position = base + offset;
    return file->position;
}

int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t handle) { return static_cast<pdf_tiff_file *>(handle)->size; }

int map_proc(thandle_t, void **, toff_t *) { return 0; }
void unmap_proc(thandle_t, void *, toff_t) {}

// libtiff's messages stay with the record: an error marks the data
// damaged, a warning says nothing the reader acts on.
int on_error(TIFF *, void *data, const char *, const char *, va_list)
{
    static_cast<pdf_tiff_file *>(data)->damaged = true;
    return 1;
}

int on_warning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// ---------------------------------------------------------------------------
// The page walk: which directories are pages.
// ---------------------------------------------------------------------------

// Reads the chain of directories from the file's header, without libtiff:
// only each directory's entry count, its NewSubfileType or SubfileType
// and the offset of the next. A reduced-resolution copy (a thumbnail) or a
// transparency mask is no page. Returns the number of directories read and
// notes in `pages` how many are pages; the directory of page `wanted` goes
// to `directory` (-1 when there is none).
struct Walk {
    int directories = 0;
    int pages = 0;
    int directory = -1;
    std::uint64_t offset = 0; // of that directory
    bool out_of_memory = false;
    bool read_error = false;
};

// The directory offsets of the file walked last in this thread, with
// whether each is a page: the pages of one file are opened one after the
// other, and each open would walk the chain again.
struct WalkCache {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec changed;
    int directories;
    std::uint64_t offsets[1024];
    bool page[1024];
};
thread_local WalkCache walked{};

Walk walk_directories(FILE *fp, int wanted)
{
    Walk walk;
    int fd = fileno(fp);
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    bool error = false;
    if (known && walked.directories > 0 && walked.device == st.st_dev &&
        walked.inode == st.st_ino && walked.size == st.st_size &&
        walked.changed.tv_sec == st.st_mtim.tv_sec &&
        walked.changed.tv_nsec == st.st_mtim.tv_nsec) {
        int first_reduced = -1;
        for (int i = 0; i < walked.directories; ++i) {
            if (!walked.page[i]) {
                if (first_reduced < 0)
                    first_reduced = i;
                continue;
            }
            if (walk.pages == wanted) {
                walk.directory = i;
                walk.offset = walked.offsets[i];
            }
            ++walk.pages;
        }
        walk.directories = walked.directories;
        if (walk.pages == 0 && first_reduced >= 0) {
            walk.pages = 1;
            if (wanted == 0) {
                walk.directory = first_reduced;
                walk.offset = walked.offsets[first_reduced];
            }
        }
        return walk;
    }
    unsigned char head[16] = {};
    if (read_at_offset(fd, head, 16, 0, &error) < 8)
        return walk;
    bool little = head[0] == 'I';
    auto number = [little](const unsigned char *p, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(p[little ? i : n - 1 - i]) << (8 * i);
        return v;
    };
    bool big = number(head + 2, 2) == 43;
    std::uint64_t next = big ? number(head + 8, 8) : number(head + 4, 4);
    int count_size = big ? 8 : 2;
    std::size_t entry_size = big ? 20 : 12;
    int offset_size = big ? 8 : 4;

    // The offsets seen, to stop at a chain that loops back.
    std::uint64_t seen[256];
    bool seen_page[256];
    std::uint64_t *visited = seen;
    bool *pages = seen_page;
    int capacity = 256;
    int first_reduced = -1;
    std::uint64_t first_reduced_offset = 0;
    unsigned char block[4096];
    while (next != 0 && walk.directories < max_directories && !error) {
        bool again = false;
        for (int i = 0; i < walk.directories && !again; ++i)
            again = visited[i] == next;
        if (again)
            break;
        if (walk.directories == capacity) {
            auto size = static_cast<std::size_t>(capacity);
            auto *more = static_cast<unsigned char *>(
                PDF_malloc((sizeof(std::uint64_t) + 1) * 2 * size, "pdf_tiff_walk"));
            if (more == nullptr) {
                walk.out_of_memory = true;
                break;
            }
            auto *more_offsets = reinterpret_cast<std::uint64_t *>(more);
            auto *more_pages = reinterpret_cast<bool *>(more + sizeof(std::uint64_t) * 2 * size);
            std::memcpy(more_offsets, visited, sizeof(std::uint64_t) * size);
            std::memcpy(more_pages, pages, size);
            if (visited != seen)
                PDF_free(visited);
            visited = more_offsets;
            pages = more_pages;
            capacity *= 2;
        }
        unsigned char count[8];
        if (read_at_offset(fd, count, static_cast<std::size_t>(count_size), next, &error) !=
            static_cast<std::size_t>(count_size))
            break;
        std::uint64_t entries = number(count, count_size);
        if (entries == 0 || entries > 65535)
            break;
        // The entries and the next directory's offset, a block at a time.
        bool page = true;
        std::uint64_t at = next + static_cast<std::uint64_t>(count_size);
        std::uint64_t left = entries * entry_size + static_cast<std::uint64_t>(offset_size);
        std::uint64_t link = 0;
        bool whole = true;
        while (left > 0 && whole) {
            std::size_t want = left < sizeof block / entry_size * entry_size
                                   ? static_cast<std::size_t>(left)
                                   : sizeof block / entry_size * entry_size;
            if (read_at_offset(fd, block, want, at, &error) != want) {
                whole = false;
                break;
            }
            std::size_t entry_bytes =
                left == want ? want - static_cast<std::size_t>(offset_size) : want;
            for (std::size_t e = 0; e + entry_size <= entry_bytes; e += entry_size) {
                std::uint64_t tag = number(block + e, 2);
                std::uint64_t type = number(block + e + 2, 2);
                std::size_t value_at = e + (big ? 12 : 8);
                std::uint64_t value = type == 3   ? number(block + value_at, 2)
                                      : type == 4 ? number(block + value_at, 4)
                                                  : 0;
                // NewSubfileType: bit 0 a reduced image, bit 2 a mask; the
                // old SubfileType: 2 a reduced image.
                if ((tag == 254 && (value & 5) != 0) || (tag == 255 && value == 2))
                    page = false;
            }
            if (left == want)
                link = number(block + want - static_cast<std::size_t>(offset_size), offset_size);
            at += want;
            left -= want;
        }
        if (!whole && left > static_cast<std::uint64_t>(offset_size))
            break; // the file ends among the entries
        visited[walk.directories] = next;
        pages[walk.directories] = page;
        if (page) {
            if (walk.pages == wanted) {
                walk.directory = walk.directories;
                walk.offset = next;
            }
            ++walk.pages;
        } else if (first_reduced < 0) {
            first_reduced = walk.directories;
            first_reduced_offset = next;
        }
        ++walk.directories;
        next = whole ? link : 0;
    }
    walk.read_error = error;
    if (known && !error && !walk.out_of_memory && walk.directories > 0 &&
        walk.directories <= static_cast<int>(sizeof walked.offsets / sizeof walked.offsets[0])) {
        walked.device = st.st_dev;
        walked.inode = st.st_ino;
        walked.size = st.st_size;
        walked.changed = st.st_mtim;
        walked.directories = walk.directories;
        std::memcpy(walked.offsets, visited,
                    sizeof(std::uint64_t) * static_cast<std::size_t>(walk.directories));
        std::memcpy(walked.page, pages, static_cast<std::size_t>(walk.directories));
    }
    if (visited != seen)
        PDF_free(visited);
    // A file of reduced images only still shows its first.
    if (walk.pages == 0 && first_reduced >= 0) {
        walk.pages = 1;
        if (wanted == 0) {
            walk.directory = first_reduced;
            walk.offset = first_reduced_offset;
        }
    }
    return walk;
}

// ---------------------------------------------------------------------------
// The page's form.
// ---------------------------------------------------------------------------

std::uint16_t field16(TIFF *tif, ttag_t tag, std::uint16_t otherwise)
{
    std::uint16_t v = 0;
    return TIFFGetField(tif, tag, &v) == 1 ? v : otherwise;
}

bool big_endian_host()
{
    const std::uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

// The colormap as PDF's palette: 16 bits per entry, or 8 for the writers
// that store 8-bit values in the 16-bit table (every entry below 256).
void take_colormap(pdf_tiff_file *file)
{
    PDF_image *image = &file->image;
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    int entries = 1 << file->bits;
    image->indexed = 1;
    image->palette_size = entries;
    if (TIFFGetField(file->tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1 || r == nullptr)
        return; // black: libtiff's decoding would give none either
    bool eight_bit = true;
    for (int i = 0; i < entries; ++i) {
        if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256)
            eight_bit = false;
    }
    for (int i = 0; i < entries; ++i) {
        const std::uint16_t rgb[3] = {r[i], g[i], b[i]};
        for (int c = 0; c < 3; ++c)
            image->palette[i][c] =
                static_cast<unsigned char>(eight_bit ? rgb[c] : (rgb[c] + 128u) / 257u);
    }
}

// The strip's byte count and offset, checked against the file: a strip
// that reaches past its end cannot be carried.
bool whole_strip(pdf_tiff_file *file, std::uint32_t strip, std::uint64_t file_size,
                 std::uint64_t *offset, std::uint64_t *length)
{
    int err = 0;
    *offset = TIFFGetStrileOffsetWithErr(file->tif, strip, &err);
    if (err != 0)
        return false;
    *length = TIFFGetStrileByteCountWithErr(file->tif, strip, &err);
    return err == 0 && *length > 0 && *offset < file_size && *length <= file_size - *offset;
}

// ---- JPEG strips ------------------------------------------------------------

// What one strip's JPEG header holds.
struct JpegHeader {
    std::size_t length = 0;   // from its start to the end of its scan header
    std::size_t frame_at = 0; // where the frame header's marker stands
    unsigned lines = 0;
    unsigned columns = 0;
    int components = 0;
    unsigned char sampling[4] = {};
    int hmax = 1;
    int vmax = 1;
    int scan_components = 0;
    bool restart = false; // a DRI segment
    // The tables the frame and the scan use, and those the header defines:
    // bit n of `quantization` for table n, of `huffman` for class * 4 + n.
    unsigned used_quantization = 0;
    unsigned used_huffman = 0;
    unsigned defined_quantization = 0;
    unsigned defined_huffman = 0;
};

// Notes the tables that a DQT or DHT segment's data (`n` bytes) define.
void note_tables(int marker, const unsigned char *d, std::size_t n, JpegHeader &h)
{
    std::size_t at = 0;
    while (at < n) {
        if (marker == 0xDB) {
            std::size_t size = (d[at] >> 4) != 0 ? 128 : 64;
            h.defined_quantization |= 1u << (d[at] & 3);
            at += 1 + size;
        } else {
            if (n - at < 17)
                return;
            std::size_t symbols = 0;
            for (int i = 1; i <= 16; ++i)
                symbols += d[at + static_cast<std::size_t>(i)];
            h.defined_huffman |= 1u << (((d[at] >> 4) & 1) * 4 + (d[at] & 3));
            at += 17 + symbols;
        }
    }
}

// The tables of a JPEGTables tag: a start of image, DQT and DHT segments,
// an end of image.
void note_table_segments(const unsigned char *p, std::size_t n, JpegHeader &h)
{
    std::size_t at = 2;
    while (at + 4 <= n && p[at] == 0xFF) {
        int marker = p[at + 1];
        std::size_t length = (static_cast<std::size_t>(p[at + 2]) << 8) | p[at + 3];
        if (length < 2 || at + 2 + length > n)
            return;
        if (marker == 0xDB || marker == 0xC4)
            note_tables(marker, p + at + 4, length - 2, h);
        at += 2 + length;
    }
}

// Walks the segments of the header at `p` (n bytes), which must begin
// with a start of image: up to and including the scan header.
bool parse_jpeg_header(const unsigned char *p, std::size_t n, JpegHeader &h)
{
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    std::size_t at = 2;
    bool frame = false;
    while (at + 4 <= n) {
        if (p[at] != 0xFF)
            return false;
        int marker = p[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        std::size_t length = (static_cast<std::size_t>(p[at + 2]) << 8) | p[at + 3];
        if (length < 2 || at + 2 + length > n)
            return false;
        const unsigned char *s = p + at + 4;
        if (marker == 0xC0 || marker == 0xC1) {
            if (frame || length < 8 || s[0] != 8)
                return false;
            h.frame_at = at;
            h.lines = (static_cast<unsigned>(s[1]) << 8) | s[2];
            h.columns = (static_cast<unsigned>(s[3]) << 8) | s[4];
            h.components = s[5];
            if (h.components < 1 || h.components > 4 ||
                length != 8 + 3 * static_cast<std::size_t>(h.components))
                return false;
            for (int c = 0; c < h.components; ++c) {
                h.sampling[c] = s[6 + 3 * c + 1];
                h.used_quantization |= 1u << (s[6 + 3 * c + 2] & 3);
                int hs = h.sampling[c] >> 4, vs = h.sampling[c] & 15;
                if (hs < 1 || hs > 4 || vs < 1 || vs > 4)
                    return false;
                h.hmax = hs > h.hmax ? hs : h.hmax;
                h.vmax = vs > h.vmax ? vs : h.vmax;
            }
            frame = true;
        } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                   marker != 0xCC) {
            return false; // progressive, lossless, arithmetic: not joined, not carried
        } else if (marker == 0xDD) {
            h.restart = true;
        } else if (marker == 0xDB || marker == 0xC4) {
            note_tables(marker, s, length - 2, h);
        } else if (marker == 0xDA) {
            if (!frame || length < 3)
                return false;
            h.scan_components = s[0];
            if (length < 6 + 2 * static_cast<std::size_t>(h.scan_components))
                return false;
            for (int c = 0; c < h.scan_components; ++c) {
                unsigned tables = s[1 + 2 * c + 1];
                h.used_huffman |= 1u << (tables >> 4 & 3);  // DC: class 0
                h.used_huffman |= 1u << (4 + (tables & 3)); // AC: class 1
            }
            h.length = at + 2 + length;
            return true;
        } else if (marker == 0xD9) {
            return false;
        }
        at += 2 + length;
    }
    return false;
}

bool read_at(FILE *fp, std::uint64_t offset, unsigned char *to, std::size_t n)
{
    bool failed = false;
    return read_at_offset(fileno(fp), to, n, offset, &failed) == n;
}

enum class Plan { carried, decoded, out_of_memory };

// The JPEG strips of the page joined into one stream, when they can be:
// each a baseline frame of the page's width and its strip's rows, alike
// in components and sampling, with one interleaved scan, no restart
// interval of its own (with more than one strip) and strips a whole number
// of MCU rows high, ending with the end of image. Anything else is
// decoded.
Plan plan_jpeg(pdf_tiff_file *file, std::uint64_t file_size)
{
    TIFF *tif = file->tif;
    std::uint32_t strips = TIFFNumberOfStrips(tif);
    if (file->tiled || strips == 0 || strips > max_jpeg_strips || file->bits != 8 ||
        file->colours != file->samples)
        return Plan::decoded;
    std::uint32_t rows = file->rows_per_strip < file->height ? file->rows_per_strip : file->height;
    std::uint32_t tables_length = 0;
    unsigned char *tables = nullptr;
    if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tables_length, &tables) != 1)
        tables_length = 0;
    if (tables_length != 0 &&
        (tables_length < 4 || tables[0] != 0xFF || tables[1] != 0xD8 ||
         tables[tables_length - 2] != 0xFF || tables[tables_length - 1] != 0xD9))
        return Plan::decoded;

    auto *data = static_cast<std::uint64_t *>(
        PDF_malloc(sizeof(std::uint64_t) * 2 * strips, "pdf_tiff_plan_jpeg"));
    auto *buffer = static_cast<unsigned char *>(PDF_malloc(max_jpeg_header, "pdf_tiff_plan_jpeg"));
    auto *window = static_cast<pdf_tiff_window *>(pdf_malloc_head(
        sizeof(pdf_tiff_window), offsetof(pdf_tiff_window, data), "pdf_tiff_plan_jpeg"));
    if (data == nullptr || buffer == nullptr || window == nullptr) {
        PDF_free(data);
        PDF_free(buffer);
        PDF_free(window);
        return Plan::out_of_memory;
    }
    window->fd = fileno(file->image.fp);
    // A piece of the file, from the window where it fits.
    auto read_at = [window](FILE *, std::uint64_t at, unsigned char *to, std::size_t n) {
        bool failed = false;
        if (pdf_tiff_window_read(window, at, to, n, &failed))
            return true;
        return !failed && read_at_offset(window->fd, to, n, at, &failed) == n;
    };
    FILE *fp = file->image.fp;
    JpegHeader first;
    bool joinable = true;
    // The first strip's header, to which the others are held.
    unsigned char first_header[4096];
    for (std::uint32_t s = 0; s < strips && joinable; ++s) {
        std::uint64_t offset = 0, length = 0;
        if (!whole_strip(file, s, file_size, &offset, &length) || length < 8) {
            joinable = false;
            break;
        }
        // A strip's header (its tables, frame and scan) is read in a first
        // piece that holds it as libtiff writes it, or whole when it is not.
        std::size_t whole =
            length < max_jpeg_header ? static_cast<std::size_t>(length) : max_jpeg_header;
        std::size_t want = whole < 2048 ? whole : 2048;
        JpegHeader h;
        unsigned char end[2];
        if (read_at(fp, offset, buffer, want) && !parse_jpeg_header(buffer, want, h) &&
            want < whole) {
            want = whole;
            h = JpegHeader{};
        }
        if (!read_at(fp, offset, buffer, want) || !parse_jpeg_header(buffer, want, h) ||
            !read_at(fp, offset + length - 2, end, 2) || end[0] != 0xFF || end[1] != 0xD9 ||
            h.length + 2 > length) {
            joinable = false;
            break;
        }
        std::uint32_t strip_rows = s + 1 < strips ? rows : file->height - rows * (strips - 1);
        if (s == 0) {
            first = h;
            // Every table the frame and scan use is defined, by the tag or
            // the strip itself; the tag's count first.
            if (tables_length != 0)
                note_table_segments(tables, tables_length, first);
            if ((first.used_quantization & ~first.defined_quantization) != 0 ||
                (first.used_huffman & ~first.defined_huffman) != 0) {
                joinable = false;
                break;
            }
            std::memcpy(first_header, buffer, h.length < sizeof first_header ? h.length : 0);
            // The frame the DCT filter decodes: the page's columns, its
            // samples, and at least the strip's rows.
            joinable = h.columns == file->width && h.components == file->samples &&
                       h.lines >= (strips == 1 ? file->height : strip_rows) &&
                       (strips == 1 || (h.scan_components == h.components && !h.restart));
            if (joinable && strips == 1 && h.lines != file->height)
                joinable = false;
            if (joinable) {
                // The header: start of image, the tables, the first
                // strip's segments after its start of image.
                std::size_t adobe =
                    file->photometric == PHOTOMETRIC_RGB && !file->ycbcr_jpeg ? 16 : 0;
                std::size_t dri = strips > 1 ? 6 : 0;
                std::size_t table_bytes = tables_length >= 4 ? tables_length - 4 : 0;
                file->jpeg.header_length = 2 + adobe + table_bytes + (h.length - 2) + dri;
                file->jpeg.header = static_cast<unsigned char *>(
                    PDF_malloc(file->jpeg.header_length, "pdf_tiff_plan_jpeg"));
                if (file->jpeg.header == nullptr) {
                    PDF_free(data);
                    PDF_free(buffer);
                    PDF_free(window);
                    return Plan::out_of_memory;
                }
                unsigned char *out = file->jpeg.header;
                *out++ = 0xFF;
                *out++ = 0xD8;
                if (adobe != 0) {
                    // An Adobe segment with transform 0: the samples are
                    // RGB as they stand, not YCbCr to be converted.
                    static const unsigned char segment[16] = {0xFF, 0xEE, 0x00, 0x0E, 'A',  'd',
                                                              'o',  'b',  'e',  0x00, 0x64, 0x00,
                                                              0x00, 0x00, 0x00, 0x00};
                    std::memcpy(out, segment, sizeof segment);
                    out += sizeof segment;
                }
                if (table_bytes != 0) {
                    std::memcpy(out, tables + 2, table_bytes);
                    out += table_bytes;
                }
                // The segments up to the scan header, the restart interval
                // before it: one interval per strip.
                std::size_t sos_at = h.length;
                // Find where the scan header begins: walk again.
                std::size_t at = 2;
                while (at < h.length) {
                    std::size_t seg =
                        2 + ((static_cast<std::size_t>(buffer[at + 2]) << 8) | buffer[at + 3]);
                    if (buffer[at + 1] == 0xDA) {
                        sos_at = at;
                        break;
                    }
                    at += seg;
                }
                std::memcpy(out, buffer + 2, sos_at - 2);
                if (strips > 1) {
                    // The frame's height is the page's.
                    unsigned char *frame = out + (h.frame_at - 2);
                    frame[5] = static_cast<unsigned char>(file->height >> 8);
                    frame[6] = static_cast<unsigned char>(file->height);
                }
                out += sos_at - 2;
                if (strips > 1) {
                    int hmax = h.scan_components == 1 ? 1 : h.hmax;
                    int vmax = h.scan_components == 1 ? 1 : h.vmax;
                    std::uint64_t across = (file->width + 8u * static_cast<unsigned>(hmax) - 1) /
                                           (8u * static_cast<unsigned>(hmax));
                    std::uint64_t mcu_rows = rows / (8u * static_cast<unsigned>(vmax));
                    std::uint64_t interval = across * mcu_rows;
                    if (rows % (8u * static_cast<unsigned>(vmax)) != 0 || interval == 0 ||
                        interval > 65535) {
                        joinable = false;
                    } else {
                        const unsigned char segment[6] = {0xFF,
                                                          0xDD,
                                                          0x00,
                                                          0x04,
                                                          static_cast<unsigned char>(interval >> 8),
                                                          static_cast<unsigned char>(interval)};
                        std::memcpy(out, segment, sizeof segment);
                        out += sizeof segment;
                    }
                }
                if (joinable) {
                    std::memcpy(out, buffer + sos_at, h.length - sos_at);
                    out += h.length - sos_at;
                }
            }
        } else {
            // The other strips' headers must be the first one's (their
            // tables and scan are then the joined stream's), but for the
            // frame's rows.
            joinable = h.length == first.length && h.frame_at == first.frame_at &&
                       h.length <= sizeof first_header && h.lines >= strip_rows;
            for (std::size_t i = 0; joinable && i < h.length; ++i) {
                bool height = i == h.frame_at + 5 || i == h.frame_at + 6;
                if (!height && buffer[i] != first_header[i])
                    joinable = false;
            }
        }
        data[2 * s] = offset + h.length;
        data[2 * s + 1] = length - h.length - 2;
    }
    PDF_free(buffer);
    PDF_free(window);
    if (!joinable) {
        PDF_free(data);
        PDF_free(file->jpeg.header);
        file->jpeg.header = nullptr;
        return Plan::decoded;
    }
    file->jpeg.strips = strips;
    file->jpeg.data = data;
    return Plan::carried;
}

// ---- the carrying decision ---------------------------------------------------

// Whether a strip of LZW or Deflate data decodes whole to at least
// `expected` bytes, read from the file in pieces: data that a reader
// would stop in are decoded here instead, and drawn as far as they go.
// LZW is followed by its codes and the lengths of their strings alone,
// as TIFF writes it: 9 to 12 bits, most significant first, the width
// growing one code early.
bool decodes_whole(FILE *fp, std::uint64_t offset, std::uint64_t length, bool lzw,
                   std::uint64_t expected, bool *no_memory, std::uint64_t *used)
{
    *used = length;
    std::uint64_t fed = 0;
    pdf_rewind_input(fp, 0);
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        fseeko(fp, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    unsigned char in[16384];
    std::uint64_t produced = 0;
    bool ended = false;
    z_stream z{};
    unsigned char *out = nullptr;
    // LZW: the strings' lengths by code.
    std::uint16_t *lengths = nullptr;
    if (lzw) {
        lengths = static_cast<std::uint16_t *>(
            PDF_malloc(4096 * sizeof(std::uint16_t), "pdf_tiff_check"));
        if (lengths == nullptr) {
            *no_memory = true;
            return false;
        }
    } else {
        out = static_cast<unsigned char *>(PDF_malloc(65536, "pdf_tiff_check"));
        z.zalloc = pdf_zalloc;
        z.zfree = pdf_zfree;
        z.opaque = const_cast<char *>("pdf_tiff_check");
        if (out == nullptr || inflateInit(&z) != Z_OK) {
            PDF_free(out);
            *no_memory = true;
            return false;
        }
    }
    unsigned next = 258, width = 9;
    int previous = -1;
    std::uint32_t bits = 0;
    int have = 0;
    bool broken = false;
    while (length > 0 && !ended && !broken) {
        std::size_t want = length < sizeof in ? static_cast<std::size_t>(length) : sizeof in;
        std::size_t got = pdf_read_bytes(in, want, fp);
        if (got < want)
            broken = true;
        length -= got;
        if (!lzw) {
            z.next_in = in;
            z.avail_in = static_cast<uInt>(got);
            fed += got;
            while (z.avail_in > 0 && !ended) {
                z.next_out = out;
                z.avail_out = 65536;
                int status = inflate(&z, Z_NO_FLUSH);
                produced += 65536 - z.avail_out;
                if (status == Z_STREAM_END) {
                    ended = true;
                    // Bytes after the zlib stream (a strip's padding) are
                    // not carried: readers would take them for more data.
                    *used = fed - z.avail_in;
                } else if (status != Z_OK) {
                    *no_memory = status == Z_MEM_ERROR;
                    broken = true;
                    break;
                }
            }
            continue;
        }
        for (std::size_t i = 0; i < got && !ended && !broken; ++i) {
            bits = (bits << 8) | in[i];
            have += 8;
            while (have >= static_cast<int>(width) && !ended) {
                unsigned code = (bits >> (have - static_cast<int>(width))) & ((1u << width) - 1);
                have -= static_cast<int>(width);
                if (code == 256) { // clear
                    next = 258;
                    width = 9;
                    previous = -1;
                    continue;
                }
                if (code == 257) { // end of information
                    ended = true;
                    break;
                }
                unsigned string;
                if (code < 256) {
                    string = 1;
                } else if (code < next) {
                    string = lengths[code];
                } else if (code == next && previous >= 0) {
                    string = (previous < 256 ? 1u : lengths[previous]) + 1u;
                } else {
                    broken = true;
                    break;
                }
                produced += string;
                if (previous >= 0 && next < 4096) {
                    lengths[next] =
                        static_cast<std::uint16_t>((previous < 256 ? 1u : lengths[previous]) + 1u);
                    ++next;
                }
                previous = static_cast<int>(code);
                if (next + 1 >= (1u << width) && width < 12)
                    ++width;
            }
        }
    }
    if (lzw)
        PDF_free(lengths);
    else {
        inflateEnd(&z);
        PDF_free(out);
    }
    // A Deflate stream must end; an LZW one may simply stop with its data.
    return !broken && (ended || lzw) && produced >= expected;
}

// One strip of CCITT, LZW or Deflate data that PDF's filter reads as it is.
bool plan_carry(pdf_tiff_file *file, std::uint64_t file_size, bool *no_memory)
{
    TIFF *tif = file->tif;
    PDF_image *image = &file->image;
    if (file->tiled || TIFFNumberOfStrips(tif) != 1 || file->colours != file->samples)
        return false;
    std::uint64_t offset = 0, length = 0;
    if (!whole_strip(file, 0, file_size, &offset, &length))
        return false;
    std::uint16_t fill = field16(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    unsigned char start[2] = {0, 0};
    if (length >= 2 && !read_at(image->fp, offset, start, 2))
        return false;

    switch (file->compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: {
        if (file->bits != 1 || file->samples != 1 ||
            (file->photometric != PHOTOMETRIC_MINISWHITE &&
             file->photometric != PHOTOMETRIC_MINISBLACK))
            return false;
        PDF_ccitt_parms &c = image->ccitt;
        if (file->compression == COMPRESSION_CCITTFAX4) {
            std::uint32_t options = 0;
            TIFFGetField(tif, TIFFTAG_GROUP4OPTIONS, &options);
            if ((options & GROUP4OPT_UNCOMPRESSED) != 0)
                return false;
            c.k = -1;
        } else if (file->compression == COMPRESSION_CCITTFAX3) {
            std::uint32_t options = 0;
            TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options);
            bool two_d = (options & GROUP3OPT_2DENCODING) != 0;
            bool fill_bits = (options & GROUP3OPT_FILLBITS) != 0;
            // Fill bits before each end of line put a one-dimensional row
            // on a byte boundary; a two-dimensional one begins a bit after
            // it, which no parameter says.
            if ((options & GROUP3OPT_UNCOMPRESSED) != 0 || (two_d && fill_bits))
                return false;
            c.k = two_d ? 4 : 0;
            c.encoded_byte_align = fill_bits ? 1 : 0;
            // Group 3 rows in TIFF each begin with an end of line.
            c.end_of_line = 1;
        } else {
            // Modified Huffman: one-dimensional rows, each beginning on a
            // byte boundary, without ends of line.
            c.k = 0;
            c.encoded_byte_align = 1;
        }
        // The decoder's "white" runs are the file's 0 samples: black ones
        // where 0 is black.
        c.black_is_1 = file->photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0;
        image->inverted = 0;
        image->filter = PDF_FILTER_CCITT;
        image->bpc = 1;
        image->components = 1;
        image->colorspace = PDF_DEVICE_GRAY;
        image->parms.columns = static_cast<int>(file->width);
        file->reverse_bits = fill == FILLORDER_LSB2MSB;
        break;
    }
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: {
        // Bits in the order PDF reads them, samples as PDF lays them out,
        // 16-bit ones big-endian.
        if (fill != FILLORDER_MSB2LSB || (file->planar != PLANARCONFIG_CONTIG && file->samples > 1))
            return false;
        if (file->bits == 16 && !TIFFIsBigEndian(tif))
            return false;
        // Horizontal differencing is carried for 8-bit samples only:
        // poppler undoes it wrongly for 16-bit ones.
        std::uint16_t predictor = field16(tif, TIFFTAG_PREDICTOR, PREDICTOR_NONE);
        if (predictor != PREDICTOR_NONE && (predictor != PREDICTOR_HORIZONTAL || file->bits != 8))
            return false;
        if (file->compression == COMPRESSION_LZW) {
            // Data of the old, bit-reversed LZW variant start with a zero
            // byte and an odd one.
            if (length < 2 || (start[0] == 0 && (start[1] & 1) != 0))
                return false;
            image->filter = PDF_FILTER_LZW;
            image->parms.early_change = 1;
        } else {
            // A zlib header: method 8, the check bits right.
            if (length < 2 || (start[0] & 0x0F) != 8 || ((start[0] << 8) | start[1]) % 31 != 0)
                return false;
            image->filter = PDF_FILTER_FLATE;
        }
        if (predictor == PREDICTOR_HORIZONTAL) {
            image->parms.predictor = 2;
            image->parms.colors = file->samples;
            image->parms.bits_per_component = file->bits;
            image->parms.columns = static_cast<int>(file->width);
        }
        break;
    }
    default:
        return false;
    }
    if (image->filter == PDF_FILTER_LZW || image->filter == PDF_FILTER_FLATE) {
        std::uint64_t expected =
            (static_cast<std::uint64_t>(file->width) * file->samples * file->bits + 7) / 8 *
            file->height;
        std::uint64_t used = length;
        if (!decodes_whole(image->fp, offset, length, image->filter == PDF_FILTER_LZW, expected,
                           no_memory, &used)) {
            // Decoded instead, as far as the data go.
            image->filter = PDF_FILTER_NONE;
            image->parms = PDF_decode_parms{};
            return false;
        }
        length = used;
    }
    file->data_offset = offset;
    file->data_length = length;
    return true;
}

// The colour space and samples of a page PDF can show as its samples
// stand: grey (either way round), palette, RGB and CMYK. False when the
// page needs libtiff's RGBA conversion, or cannot be shown (a reason is
// then set).
bool native_form(pdf_tiff_file *file, bool *refused)
{
    PDF_image *image = &file->image;
    TIFF *tif = file->tif;
    *refused = false;
    int colours = 0;
    switch (file->photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        colours = 1;
        image->colorspace = PDF_DEVICE_GRAY;
        image->inverted = file->photometric == PHOTOMETRIC_MINISWHITE ? 1 : 0;
        break;
    case PHOTOMETRIC_PALETTE:
        if (file->bits > 8) {
            *refused = true;
            pdf_refuse(
                "a TIFF file that has a palette of %u-bit indices, more than PDF's 256 colours",
                file->bits);
            return false;
        }
        colours = 1;
        image->colorspace = PDF_DEVICE_RGB;
        take_colormap(file);
        break;
    case PHOTOMETRIC_RGB:
        colours = 3;
        image->colorspace = PDF_DEVICE_RGB;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (field16(tif, TIFFTAG_INKSET, INKSET_CMYK) != INKSET_CMYK || file->samples < 4) {
            *refused = true;
            pdf_refuse("a TIFF file that holds separations of inks other than CMYK");
            return false;
        }
        colours = 4;
        image->colorspace = PDF_DEVICE_CMYK;
        break;
    default:
        return false;
    }
    if (file->samples < colours) {
        *refused = true;
        pdf_refuse("a TIFF file that has %u samples per pixel, too few for its colour space",
                   file->samples);
        return false;
    }
    file->colours = static_cast<std::uint16_t>(colours);
    image->components = static_cast<unsigned>(colours);
    image->bpc = file->bits;
    return true;
}

// The first extra sample, when it is an alpha channel.
void take_alpha(pdf_tiff_file *file)
{
    file->alpha_sample = -1;
    std::uint16_t count = 0;
    std::uint16_t *kinds = nullptr;
    if (file->samples <= file->colours ||
        TIFFGetField(file->tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count == 0 ||
        kinds == nullptr)
        return;
    if (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA) {
        file->alpha_sample = file->colours;
        file->associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
}

void set_soft_mask(pdf_tiff_file *file, int bits)
{
    PDF_image *alpha = &file->alpha;
    alpha->filename = file->image.filename;
    alpha->width = file->width;
    alpha->height = file->height;
    alpha->bpc = bits;
    alpha->components = 1;
    alpha->colorspace = PDF_DEVICE_GRAY;
    alpha->filter = PDF_FILTER_FLATE;
    alpha->src.init = pdf_tiff_decode_init;
    alpha->src.fill = pdf_tiff_decode_fill;
    alpha->src.terminate = pdf_tiff_source_terminate;
    alpha->src.private_data = file;
    alpha->parms = PDF_decode_parms{15, 1, bits, static_cast<int>(file->width), 0};
    file->image.soft_mask = alpha;
}

// The resolution in dots per inch, by the unit the file names (none: an
// aspect ratio only, which gives no size).
void take_resolution(pdf_tiff_file *file)
{
    float x = 0, y = 0;
    std::uint16_t unit = field16(file->tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    double factor = unit == RESUNIT_INCH ? 1.0 : unit == RESUNIT_CENTIMETER ? 2.54 : 0.0;
    if (TIFFGetField(file->tif, TIFFTAG_XRESOLUTION, &x) == 1 && x > 0 && x < 1e7)
        file->image.dpi = x * factor;
    if (TIFFGetField(file->tif, TIFFTAG_YRESOLUTION, &y) == 1 && y > 0 && y < 1e7)
        file->image.dpi_y = y * factor;
}

// An ICC profile for the samples' colour space (the palette's, for a
// palette) stands for it; libtiff holds the profile while the directory is
// current, which it stays for the record's life.
void take_profile(pdf_tiff_file *file)
{
    std::uint32_t length = 0;
    unsigned char *profile = nullptr;
    PDF_image *image = &file->image;
    int components = image->indexed != 0 ? 3 : static_cast<int>(image->components);
    if (TIFFGetField(file->tif, TIFFTAG_ICCPROFILE, &length, &profile) != 1 || profile == nullptr ||
        length > 0x7FFFFFFF || pdf_icc_components(profile, length, length) != components)
        return;
    PDF_data_source_from_buf(nullptr, &image->icc, profile, static_cast<long>(length));
    image->icc_components = components;
}

enum class Open { accepted, refused, read_error, out_of_memory };

Open describe(pdf_tiff_file *file, std::uint64_t file_size)
{
    TIFF *tif = file->tif;
    PDF_image *image = &file->image;
    std::uint32_t width = 0, height = 0;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0)
        return Open::refused;
    if (pdf_picture_too_large(width, height))
        return Open::refused;
    file->width = width;
    file->height = height;
    file->bits = field16(tif, TIFFTAG_BITSPERSAMPLE, 1);
    file->samples = field16(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    file->planar = field16(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    file->compression = field16(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    file->tiled = TIFFIsTiled(tif) != 0;
    std::uint16_t photometric = 0;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
        photometric = file->samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // libtiff turns JPEG data of YCbCr samples into RGB rows; carried, the
    // DCT filter does the same.
    if (file->compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR &&
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1) {
        file->ycbcr_jpeg = true;
        photometric = PHOTOMETRIC_RGB;
    }
    file->photometric = photometric;
    std::uint16_t format = field16(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) {
        pdf_refuse("a TIFF file that holds %s samples, which PDF has no form for",
                   format == SAMPLEFORMAT_IEEEFP ? "floating-point" : "signed");
        return Open::refused;
    }
    if (file->bits != 1 && file->bits != 2 && file->bits != 4 && file->bits != 8 &&
        file->bits != 16) {
        pdf_refuse("a TIFF file that has samples of %u bits; PDF takes 1, 2, 4, 8 or 16",
                   file->bits);
        return Open::refused;
    }
    if (file->samples == 0 || file->samples > 16 ||
        (file->planar != PLANARCONFIG_CONTIG && file->planar != PLANARCONFIG_SEPARATE))
        return Open::refused;
    if (!TIFFIsCODECConfigured(file->compression)) {
        pdf_refuse("a TIFF file that uses compression %u, which this reader cannot decode",
                   file->compression);
        return Open::refused;
    }
    std::uint32_t rows = 0;
    file->rows_per_strip = TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows) == 1 ? rows : height;
    if (file->rows_per_strip == 0)
        file->rows_per_strip = height;
    if (file->tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &file->tile_width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &file->tile_height);
        if (file->tile_width == 0 || file->tile_height == 0 || file->tile_width > max_side ||
            file->tile_height > max_side)
            return Open::refused;
    }

    std::uint16_t orientation = field16(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    image->orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    take_resolution(file);
    image->width = width;
    image->height = height;

    bool refused = false;
    bool native = native_form(file, &refused);
    if (refused)
        return Open::refused;
    if (native) {
        take_alpha(file);
        if (file->compression == COMPRESSION_JPEG && file->alpha_sample < 0 &&
            (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
             photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED) &&
            file->samples == file->colours) {
            Plan plan = plan_jpeg(file, file_size);
            if (plan == Plan::out_of_memory)
                return Open::out_of_memory;
            if (plan == Plan::carried) {
                file->mode = TIFF_CARRY_JPEG;
                image->filter = PDF_FILTER_DCT;
                image->bpc = 8;
            }
        } else if (file->alpha_sample < 0) {
            bool no_memory = false;
            if (plan_carry(file, file_size, &no_memory))
                file->mode = TIFF_CARRY;
            if (no_memory)
                return Open::out_of_memory;
        }
        if (file->mode == TIFF_DECODE) {
            image->filter = PDF_FILTER_FLATE;
            // Palette indices and bilevel samples gain nothing from a
            // predictor; photographs' neighbouring rows are alike.
            image->parms =
                PDF_decode_parms{15, file->colours, file->bits, static_cast<int>(width), 0};
            file->swap16 = file->bits == 16 && !big_endian_host();
            if (file->alpha_sample >= 0)
                set_soft_mask(file, file->bits);
        }
    } else {
        // Colour spaces libtiff turns into RGB: YCbCr, CIE L*a*b* and the
        // like, old-style JPEG.
        char why[1024];
        if (TIFFRGBAImageOK(tif, why) != 1) {
            pdf_refuse("a TIFF file that has samples PDF cannot show (%s)", why);
            return Open::refused;
        }
        file->mode = TIFF_DECODE_RGBA;
        file->colours = 3;
        image->colorspace = PDF_DEVICE_RGB;
        image->components = 3;
        image->bpc = 8;
        image->filter = PDF_FILTER_FLATE;
        image->parms = PDF_decode_parms{15, 3, 8, static_cast<int>(width), 0};
        std::uint16_t count = 0;
        std::uint16_t *kinds = nullptr;
        if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) == 1 && count > 0 &&
            kinds != nullptr &&
            (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA)) {
            file->alpha_sample = 3;
            set_soft_mask(file, 8);
        }
    }
    take_profile(file);
    // Uncompressed and PackBits data hold at most a known number of
    // samples per byte: a page that claims far more than its strips can
    // hold (a few bytes that say a million by a million pixels) is refused
    // rather than drawn as an ocean of blank rows.
    if (file->compression == COMPRESSION_NONE || file->compression == COMPRESSION_PACKBITS) {
        std::uint64_t stored = 0;
        std::uint32_t strips = TIFFNumberOfStrips(tif);
        if (strips > height)
            strips = height; // a strip holds at least a row
        for (std::uint32_t s = 0; s < strips && stored < file_size; ++s) {
            int err = 0;
            std::uint64_t count = TIFFGetStrileByteCountWithErr(tif, s, &err);
            stored += err == 0 && count < file_size ? count : file_size;
        }
        if (stored > file_size)
            stored = file_size;
        std::uint64_t needed =
            (static_cast<std::uint64_t>(width) * file->samples * file->bits + 7) / 8 * height;
        std::uint64_t ratio = file->compression == COMPRESSION_PACKBITS ? 64 : 1;
        if (stored * ratio < needed / 2) {
            pdf_refuse("a TIFF file that claims %u by %u pixels, far more than its data hold",
                       width, height);
            return Open::refused;
        }
    }
    // Pages read by bands (tiles, planes apart, the RGBA conversion) hold
    // one band decoded; one band of a whole large page is refused.
    std::uint64_t band = pdf_tiff_band_bytes(file);
    if (file->mode != TIFF_CARRY && file->mode != TIFF_CARRY_JPEG && band > max_band) {
        pdf_refuse(
            "a TIFF file that keeps its samples in blocks of %llu MB, more than the %llu MB this "
            "reader holds decoded",
            static_cast<unsigned long long>((band + (1 << 20) - 1) >> 20),
            static_cast<unsigned long long>(max_band >> 20));
        return Open::refused;
    }

    if (file->mode == TIFF_CARRY || file->mode == TIFF_CARRY_JPEG) {
        image->src.init = pdf_tiff_carry_init;
        image->src.fill = pdf_tiff_carry_fill;
    } else {
        image->src.init = pdf_tiff_decode_init;
        image->src.fill = pdf_tiff_decode_fill;
    }
    image->src.terminate = pdf_tiff_source_terminate;
    image->src.private_data = file;
    return Open::accepted;
}

} // namespace

void pdf_tiff_close(PDF *pdf, PDF_image *image)
{
    if (image == nullptr)
        return;
    auto *file = reinterpret_cast<pdf_tiff_file *>(image);
    if (file->tif != nullptr)
        TIFFClose(file->tif);
    PDF_free(file->jpeg.header);
    PDF_free(file->jpeg.data);
    pdf_close_image_file(pdf, image);
}

namespace {

bool tiff_signature(const unsigned char *h)
{
    return (h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
           (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43));
}

} // namespace

// Opens page `index` (0 for the first) of the file: walks its directories,
// opens it with libtiff there and decides how the page's samples are
// carried. The file stays open for the record's life.
PDF_image *PDF_open_TIFF_page(PDF *pdf, const char *filename, int index)
{
    pdf_reader_known(READER_TIFF, pdf_tiff_close);
    pdf_refusal_clear();
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    const char *name = filename != nullptr ? filename : "";
    PDF_image *image =
        pdf_open_image_file(pdf, filename, "TIFF", "PDF_open_TIFF", sizeof(pdf_tiff_file),
                            offsetof(pdf_tiff_file, input_buffer), pdf_tiff_input_buffer);
    if (image == nullptr)
        return nullptr;
    auto *file = reinterpret_cast<pdf_tiff_file *>(image);
    image->close = pdf_tiff_close;
    file->mode = TIFF_DECODE;
    file->alpha_sample = -1;

    Open result = Open::refused;
    unsigned char head[4];
    FILE *fp = image->fp;
    struct stat st;
    std::uint64_t file_size =
        fstat(fileno(fp), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (pdf_read_bytes(head, 4, fp) == 4 && tiff_signature(head)) {
        file->size = file_size;
        Walk walk = walk_directories(fp, index < 0 ? 0 : index);
        if (walk.read_error)
            file->read_error = true;
        if (walk.out_of_memory) {
            result = Open::out_of_memory;
        } else if (index < 0 || walk.directory < 0) {
            if (walk.pages > 0 && index >= walk.pages)
                pdf_refuse("a TIFF file that has %d pages, no page %d", walk.pages, index + 1);
        } else {
            image->pictures = walk.pages;
            TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
            if (options == nullptr) {
                result = Open::out_of_memory;
            } else {
                TIFFOpenOptionsSetMaxSingleMemAlloc(options, max_single_allocation);
                TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, file);
                TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, file);
                std::rewind(fp);
                // The header alone, then the page's own directory: no
                // other directory is read.
                file->tif = TIFFClientOpenExt(name, "rmOh", file, read_proc, write_proc, seek_proc,
                                              close_proc, size_proc, map_proc, unmap_proc, options);
                TIFFOpenOptionsFree(options);
                if (file->tif != nullptr && TIFFSetSubDirectory(file->tif, walk.offset) == 1)
                    result = describe(file, file_size);
            }
        }
    }
    if (result == Open::refused && (file->read_error || std::ferror(fp) != 0))
        result = Open::read_error;
    if (result != Open::accepted) {
        if (pdf != nullptr && result == Open::read_error)
            pdf_error(pdf, PDF_FATAL_ERROR, "Read error on TIFF file %s", name);
        if (pdf != nullptr && result == Open::out_of_memory)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for TIFF file %s", name);
        pdf_tiff_close(pdf, image);
        return nullptr;
    }
    file->damaged = false;
    return image;
}

PDF_image *PDF_open_TIFF(PDF *pdf, const char *filename)
{
    return PDF_open_TIFF_page(pdf, filename, 0);
}
