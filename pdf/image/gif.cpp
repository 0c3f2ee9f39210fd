// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gif.cpp - the GIF reader: the first image on its logical screen, as palette indices re-deflated.
#include "gif_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gif_lib.h>

namespace {

// An interlaced image's rows come in four passes, so its indices are held
// whole before the first row can be written: at most this many bytes (a
// picture of 8192 by 8192 pixels).
constexpr std::uint64_t interlaced_limit = 64u * 1024 * 1024;

constexpr std::size_t input_buffer_size = 128 * 1024;
constexpr std::size_t chunk_size = 32 * 1024;

// What the reader keeps of an opened file. The record comes first.
struct gif_file {
    PDF_image image;
    // The first image's place on the screen, and its form.
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t width;
    std::uint32_t height;
    bool interlaced;
    // The index written where the first image does not reach, and where
    // its data cannot be decoded.
    unsigned char fill;
    unsigned char input_buffer[input_buffer_size];
};
static_assert(std::is_standard_layout_v<gif_file>);

const char *name_of(const gif_file *file)
{
    return file->image.filename != nullptr ? file->image.filename : "";
}

// giflib reads through this; a short read is the end of the file unless
// the stream says it failed.
struct gif_input {
    FILE *fp;
    bool read_error;
    bool at_end;       // a read found the end of the file
    std::size_t taken; // bytes read so far
};

int read_input(GifFileType *gif, GifByteType *to, int n)
{
    auto *in = static_cast<gif_input *>(gif->UserData);
    std::size_t want = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::size_t got = pdf_read_bytes(to, want, in->fp);
    if (got < want && std::ferror(in->fp) != 0)
        in->read_error = true;
    else if (got < want)
        in->at_end = true;
    in->taken += got;
    return static_cast<int>(got);
}

// Reads the records up to the first image's descriptor (gif->Image). The
// graphic control extension that comes last before it gives the
// transparent index (-1: none); one before a plain-text block belongs to
// that block.
bool find_first_image(GifFileType *gif, int *transparent)
{
    *transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE)
            return pdf_refused("a GIF file without an image"); // the trailer, before any image
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        // A block is its length byte, then its data: the packed fields,
        // the delay (two bytes) and the transparent index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            *transparent = (block[1] & 1) != 0 ? block[4] : -1;
        else if (code == PLAINTEXT_EXT_FUNC_CODE)
            *transparent = -1;
        while (block != nullptr)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
    }
}

int gif_fill(PDF *pdf, PDF_data_source *src);
void gif_terminate(PDF *pdf, PDF_data_source *src);

// The page is the logical screen, grown where the first image reaches
// beyond it (a viewer shows all of it). Pixels the image does not cover
// are transparent, as viewers show them: they take the image's own
// transparent index, or else an index the colour table leaves free, which
// the mask then names. Only a full table without transparency has no such
// index: the screen's background colour fills them, opaque.
void describe(gif_file *file, const GifFileType *gif, int transparent)
{
    PDF_image *image = &file->image;
    const GifImageDesc &desc = gif->Image;
    const ColorMapObject *map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    file->left = static_cast<std::uint32_t>(desc.Left);
    file->top = static_cast<std::uint32_t>(desc.Top);
    file->width = static_cast<std::uint32_t>(desc.Width);
    file->height = static_cast<std::uint32_t>(desc.Height);
    file->interlaced = desc.Interlace;
    std::uint32_t right = file->left + file->width;
    std::uint32_t bottom = file->top + file->height;
    std::uint32_t screen_width = static_cast<std::uint32_t>(gif->SWidth);
    std::uint32_t screen_height = static_cast<std::uint32_t>(gif->SHeight);
    image->width = screen_width > right ? screen_width : right;
    image->height = screen_height > bottom ? screen_height : bottom;

    // Indices past the table are drawn black; all 256 have an entry.
    int colours = map->ColorCount < 256 ? map->ColorCount : 256;
    for (int i = 0; i < colours; ++i) {
        image->palette[i][0] = map->Colors[i].Red;
        image->palette[i][1] = map->Colors[i].Green;
        image->palette[i][2] = map->Colors[i].Blue;
    }
    image->palette_size = 256;
    image->indexed = 1;
    image->bpc = 8;
    image->components = 1;
    image->colorspace = PDF_DEVICE_RGB;
    image->filter = PDF_FILTER_FLATE;

    bool uncovered =
        file->left > 0 || file->top > 0 || image->width > right || image->height > bottom;
    int key = transparent;
    if (key < 0 && uncovered && colours < 256) {
        key = colours;
        image->palette[key][0] = image->palette[key][1] = image->palette[key][2] = 255;
    }
    if (key >= 0) {
        file->fill = static_cast<unsigned char>(key);
        image->mask_count = 2;
        image->mask[0] = image->mask[1] = key;
    } else {
        file->fill = static_cast<unsigned char>(gif->SBackGroundColor & 0xFF);
    }
}

// Why giflib stopped at the file, when that is the file's own damage:
// what is no GIF (too short to hold the signature, too), a file that ends
// early, and giflib's words for the rest.
void refuse_for(int error, const gif_input &in)
{
    const char *words = GifErrorString(error);
    if (error == D_GIF_ERR_NOT_GIF_FILE || (in.at_end && in.taken < 6))
        pdf_refuse("not a GIF file");
    else if (in.at_end)
        pdf_refuse("a GIF file cut short before its first image");
    else
        pdf_refuse("a damaged GIF file (%s)", words != nullptr ? words : "unknown error");
}

// What went wrong in giflib: no memory and read errors are reported at
// PDF_FATAL_ERROR; anything else is the file's own damage.
bool report_failure(PDF *pdf, const gif_file *file, int error, const gif_input &in)
{
    if (pdf == nullptr)
        return error == D_GIF_ERR_NOT_ENOUGH_MEM || in.read_error;
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for GIF file %s", name_of(file));
        return true;
    }
    if (in.read_error) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Read error on GIF file %s", name_of(file));
        return true;
    }
    return false;
}

} // namespace

// Opens the file and reads its records up to the first image. The file
// stays open for the record's life. Null without a message for a file that
// is no GIF or is refused; a warning for one that cannot be opened, or
// whose interlaced image is larger than this reader holds; fatal reports
// for a read error or no memory. `pdf` may be null: nothing is reported.
PDF_image *PDF_open_GIF(PDF *pdf, const char *filename)
{
    pdf_refusal_clear();
    // A document that failed takes nothing more (a null document is the
    // caller's look at a file, with nothing reported).
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    const char *name = filename != nullptr ? filename : "";
    PDF_image *image = pdf_open_image_file(pdf, filename, "GIF", "PDF_open_GIF", sizeof(gif_file),
                                           offsetof(gif_file, input_buffer), input_buffer_size);
    if (image == nullptr)
        return nullptr;
    auto *file = reinterpret_cast<gif_file *>(image);

    gif_input in{image->fp, false, false, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&in, read_input, &error);
    bool usable = gif != nullptr;
    int transparent = -1;
    if (usable) {
        usable = find_first_image(gif, &transparent);
        if (!usable)
            error = gif->Error;
    }
    if (!usable && PDF_image_refusal() == nullptr)
        refuse_for(error, in);
    if (usable && (gif->Image.Width <= 0 || gif->Image.Height <= 0))
        usable = pdf_refused("a damaged GIF file: its first image has no size");
    if (usable && gif->Image.ColorMap == nullptr && gif->SColorMap == nullptr)
        usable = pdf_refused("a GIF file without a colour table for its first image");
    if (usable) {
        describe(file, gif, transparent);
        // The page is as large as the logical screen, which a few bytes can
        // make 65535 pixels square around an image of one pixel.
        if (pdf_picture_too_large(image->width, image->height)) {
            DGifCloseFile(gif, &error);
            pdf_close_image_file(pdf, image);
            return nullptr;
        }
        // The frames after it, counted for the caller.
        image->pictures = pdf_gif_count_frames(gif, 1, nullptr, nullptr);
    }
    int close_error = 0;
    if (gif != nullptr)
        DGifCloseFile(gif, &close_error);
    if (!usable) {
        // A failing input and a lack of memory are no faults of the file.
        if (error == D_GIF_ERR_NOT_ENOUGH_MEM || in.read_error)
            pdf_refusal_clear();
        report_failure(pdf, file, error, in);
        pdf_close_image_file(pdf, image);
        return nullptr;
    }

    std::uint64_t held = static_cast<std::uint64_t>(file->width) * file->height;
    if (file->interlaced && held > interlaced_limit) {
        unsigned long long megabytes = (held + (1 << 20) - 1) >> 20;
        unsigned long long limit = interlaced_limit >> 20;
        pdf_refuse("an interlaced GIF image of %u by %u pixels: decoding it takes %llu MB, more "
                   "than the %llu MB this reader holds",
                   file->width, file->height, megabytes, limit);
        if (pdf != nullptr)
            pdf_error(pdf, PDF_WARNING,
                      "GIF file %s is interlaced and %u by %u pixels: decoding it takes %llu MB, "
                      "more than the %llu MB this reader holds",
                      name, file->width, file->height, megabytes, limit);
        pdf_close_image_file(pdf, image);
        return nullptr;
    }

    image->src.init = pdf_gif_init;
    image->src.fill = gif_fill;
    image->src.terminate = gif_terminate;
    image->src.private_data = file;
    return image;
}

namespace {

// ---------------------------------------------------------------------------
// The source: the rows of the page, top to bottom, each a row of indices,
// deflated. Each run reads the file anew from its signature.
// ---------------------------------------------------------------------------

struct gif_run {
    gif_file *file;
    PDF *pdf;
    gif_input in;
    GifFileType *gif;
    pdf_flate_rows *flate;
    unsigned char *row;     // one row of the page
    unsigned char *picture; // an interlaced image's indices, row by row
    std::uint32_t y;        // the next row of the page
    int open_error;         // DGifOpen's error, when it failed
    bool decoding;          // the image data decode so far
};

// The data stop decoding: what is decoded stays and the rest takes the
// fill index (transparent where the image has a key, else the background).
// No memory and read errors end the document's hope of a whole image and
// are fatal; damage of the file's own is a warning.
void stop_decoding(gif_run *run)
{
    run->decoding = false;
    int error = run->gif != nullptr ? run->gif->Error : run->open_error;
    if (!report_failure(run->pdf, run->file, error, run->in))
        pdf_error(run->pdf, PDF_WARNING,
                  "GIF file %s is damaged or cut short: only what could be decoded is drawn",
                  name_of(run->file));
}

// The rows of an interlaced image come every 8th from 0, every 8th from
// 4, every 4th from 2 and every 2nd from 1.
void decode_interlaced(gif_run *run)
{
    static constexpr std::uint32_t start[4] = {0, 4, 2, 1};
    static constexpr std::uint32_t step[4] = {8, 8, 4, 2};
    gif_file *file = run->file;
    for (int pass = 0; pass < 4 && run->decoding; ++pass)
        for (std::uint32_t y = start[pass]; y < file->height && run->decoding; y += step[pass])
            if (DGifGetLine(run->gif, run->picture + static_cast<std::size_t>(y) * file->width,
                            static_cast<int>(file->width)) == GIF_ERROR)
                stop_decoding(run);
}

bool next_row(void *context, const unsigned char **row, std::size_t *length)
{
    auto *run = static_cast<gif_run *>(context);
    gif_file *file = run->file;
    if (run->y >= file->image.height)
        return false;
    std::size_t width = file->image.width;
    std::memset(run->row, file->fill, width);
    if (run->y >= file->top && run->y - file->top < file->height) {
        unsigned char *at = run->row + file->left;
        if (run->picture != nullptr) {
            std::memcpy(at,
                        run->picture + static_cast<std::size_t>(run->y - file->top) * file->width,
                        file->width);
        } else if (run->decoding &&
                   DGifGetLine(run->gif, at, static_cast<int>(file->width)) == GIF_ERROR) {
            stop_decoding(run);
        }
    }
    ++run->y;
    *row = run->row;
    *length = width;
    return true;
}

} // namespace

void pdf_gif_init(PDF *pdf, PDF_data_source *src)
{
    auto *file = static_cast<gif_file *>(src->private_data);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    auto *run = static_cast<gif_run *>(PDF_malloc(sizeof(gif_run), "gif_init"));
    src->buffer_start = reinterpret_cast<unsigned char *>(run);
    src->buffer_length = run != nullptr ? static_cast<long>(sizeof(gif_run)) : 0;
    if (run == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for GIF file %s", name_of(file));
        return;
    }
    run->file = file;
    run->pdf = pdf;
    run->flate = pdf_flate_rows_begin(FLATE_THOROUGH, chunk_size, "gif_init");
    run->row = static_cast<unsigned char *>(PDF_malloc(file->image.width, "gif_init"));
    if (file->interlaced)
        run->picture = static_cast<unsigned char *>(
            PDF_malloc(static_cast<std::size_t>(file->width) * file->height, "gif_init"));
    if (run->flate == nullptr || run->row == nullptr ||
        (file->interlaced && run->picture == nullptr)) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for GIF file %s", name_of(file));
        pdf_flate_rows_end(run->flate);
        run->flate = nullptr;
        return;
    }

    // The file as it is now, from its signature.
    FILE *fp = file->image.fp;
    pdf_rewind_input(fp, 0);
    run->in = gif_input{fp, false, false, 0};
    run->gif = DGifOpen(&run->in, read_input, &run->open_error);
    int transparent = -1;
    run->decoding = run->gif != nullptr && find_first_image(run->gif, &transparent);
    // The file must still hold the image scanned at open.
    if (run->decoding) {
        const GifImageDesc &desc = run->gif->Image;
        run->decoding = static_cast<std::uint32_t>(desc.Left) == file->left &&
                        static_cast<std::uint32_t>(desc.Top) == file->top &&
                        static_cast<std::uint32_t>(desc.Width) == file->width &&
                        static_cast<std::uint32_t>(desc.Height) == file->height &&
                        desc.Interlace == file->interlaced;
    }
    if (!run->decoding)
        stop_decoding(run);
    if (run->picture != nullptr) {
        std::memset(run->picture, file->fill, static_cast<std::size_t>(file->width) * file->height);
        if (run->decoding)
            decode_interlaced(run);
    }
}

namespace {

int gif_fill(PDF *pdf, PDF_data_source *src)
{
    auto *run = reinterpret_cast<gif_run *>(src->buffer_start);
    if (run == nullptr || run->flate == nullptr)
        return 0;
    return pdf_flate_fill(pdf, run->flate, src, next_row, run);
}

void gif_terminate(PDF *, PDF_data_source *src)
{
    auto *run = reinterpret_cast<gif_run *>(src->buffer_start);
    if (run != nullptr) {
        int error = 0;
        if (run->gif != nullptr)
            DGifCloseFile(run->gif, &error);
        pdf_flate_rows_end(run->flate);
        PDF_free(run->row);
        PDF_free(run->picture);
        PDF_free(run);
    }
    src->buffer_start = nullptr;
    src->buffer_length = 0;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

} // namespace
