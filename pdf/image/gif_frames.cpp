// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gif_frames.cpp - the frames of an animated GIF file, each composited as a viewer shows it.
#include "gif_internal.h"

#include <cstring>
#include <gif_lib.h>

namespace {

constexpr std::size_t input_buffer_size = 64 * 1024;

// GIF's disposal methods (gif_lib.h names them): what becomes of a frame's
// area before the next is drawn. Unspecified and "do not dispose" keep it.

struct frame_file {
    PDF_image image;
    PDF_image alpha;
    pdf_held held;
    int index; // the frame shown
    unsigned char input_buffer[input_buffer_size];
};
static_assert(std::is_standard_layout_v<frame_file>);

const char *name_of(const frame_file *file)
{
    return file->image.filename != nullptr ? file->image.filename : "";
}

struct gif_input {
    FILE *fp;
    bool read_error;
};

int read_input(GifFileType *gif, GifByteType *to, int n)
{
    auto *in = static_cast<gif_input *>(gif->UserData);
    std::size_t want = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::size_t got = pdf_read_bytes(to, want, in->fp);
    if (got < want && std::ferror(in->fp) != 0)
        in->read_error = true;
    return static_cast<int>(got);
}

// One frame's control: its disposal and transparent index (-1: none).
struct Control {
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = -1;
};

// Reads the records up to the next image descriptor (gif->Image); false at
// the trailer or on damage. The graphic control extension that comes last
// before it is the frame's.
bool next_frame(GifFileType *gif, Control &control)
{
    control = Control{};
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            control.disposal = (block[1] >> 2) & 7;
            control.transparent = (block[1] & 1) != 0 ? block[4] : -1;
        }
        while (block != nullptr)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
    }
}

// Passes over the image data of the frame just described.
bool skip_data(GifFileType *gif)
{
    int size = 0;
    GifByteType *block = nullptr;
    if (DGifGetCode(gif, &size, &block) == GIF_ERROR)
        return false;
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// A frame's rectangle, clipped to the canvas.
struct Rect {
    std::uint32_t left, top, width, height;
};

Rect rect_of(const GifFileType *gif, std::uint32_t canvas_width, std::uint32_t canvas_height)
{
    const GifImageDesc &d = gif->Image;
    Rect r{static_cast<std::uint32_t>(d.Left), static_cast<std::uint32_t>(d.Top),
           static_cast<std::uint32_t>(d.Width), static_cast<std::uint32_t>(d.Height)};
    if (r.left > canvas_width)
        r.left = canvas_width;
    if (r.top > canvas_height)
        r.top = canvas_height;
    if (r.width > canvas_width - r.left)
        r.width = canvas_width - r.left;
    if (r.height > canvas_height - r.top)
        r.height = canvas_height - r.top;
    return r;
}

void clear(unsigned char *canvas, std::uint32_t canvas_width, const Rect &r)
{
    for (std::uint32_t y = 0; y < r.height; ++y)
        std::memset(canvas + (static_cast<std::size_t>(r.top + y) * canvas_width + r.left) * 4, 0,
                    static_cast<std::size_t>(r.width) * 4);
}

// Draws the frame just described over the canvas: its opaque pixels in
// their colours (indices past the table black), its transparent index
// leaving the canvas as it was. False when its data stop decoding.
bool draw_frame(GifFileType *gif, const Control &control, unsigned char *canvas,
                std::uint32_t canvas_width, std::uint32_t canvas_height, unsigned char *line)
{
    const GifImageDesc &d = gif->Image;
    const ColorMapObject *map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    int colours = map != nullptr ? map->ColorCount : 0;
    Rect r = rect_of(gif, canvas_width, canvas_height);
    auto width = static_cast<std::uint32_t>(d.Width);
    auto height = static_cast<std::uint32_t>(d.Height);
    static constexpr std::uint32_t start[4] = {0, 4, 2, 1};
    static constexpr std::uint32_t step[4] = {8, 8, 4, 2};
    int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        std::uint32_t first = d.Interlace ? start[pass] : 0;
        std::uint32_t by = d.Interlace ? step[pass] : 1;
        for (std::uint32_t y = first; y < height; y += by) {
            if (DGifGetLine(gif, line, static_cast<int>(width)) == GIF_ERROR)
                return false;
            if (y >= r.height)
                continue;
            unsigned char *to =
                canvas + (static_cast<std::size_t>(r.top + y) * canvas_width + r.left) * 4;
            for (std::uint32_t x = 0; x < r.width; ++x, to += 4) {
                int i = line[x];
                if (i == control.transparent)
                    continue;
                if (i < colours) {
                    to[0] = map->Colors[i].Red;
                    to[1] = map->Colors[i].Green;
                    to[2] = map->Colors[i].Blue;
                } else {
                    to[0] = to[1] = to[2] = 0;
                }
                to[3] = 255;
            }
        }
    }
    return true;
}

bool decode(PDF *pdf, pdf_held *held)
{
    auto *file = static_cast<frame_file *>(held->reader);
    const char *name = name_of(file);
    std::uint32_t width = file->image.width;
    std::uint32_t height = file->image.height;
    std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    held->pixels = static_cast<unsigned char *>(PDF_malloc(bytes, "pdf_gif_frame_decode"));
    if (held->pixels == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for GIF file %s", name);
        return false;
    }
    // Before the first frame, a transparent canvas, as viewers show it.
    std::memset(held->pixels, 0, bytes);
    FILE *fp = file->image.fp;
    pdf_rewind_input(fp, 0);
    gif_input in{fp, false};
    int error = 0;
    GifFileType *gif = DGifOpen(&in, read_input, &error);
    unsigned char *saved = nullptr;
    unsigned char *line = static_cast<unsigned char *>(PDF_malloc(65536, "pdf_gif_frame_decode"));
    bool ok = gif != nullptr && line != nullptr;
    bool no_memory = line == nullptr || error == D_GIF_ERR_NOT_ENOUGH_MEM;
    Rect before{0, 0, 0, 0};
    int before_disposal = DISPOSAL_UNSPECIFIED;
    for (int k = 0; ok && k <= file->index; ++k) {
        Control control;
        if (!next_frame(gif, control)) {
            ok = false;
            break;
        }
        // What the frame before leaves: its area cleared, or the canvas as
        // it was before it.
        if (before_disposal == DISPOSE_BACKGROUND)
            clear(held->pixels, width, before);
        else if (before_disposal == DISPOSE_PREVIOUS && saved != nullptr)
            std::memcpy(held->pixels, saved, bytes);
        Rect r = rect_of(gif, width, height);
        if (control.disposal == DISPOSE_PREVIOUS && k < file->index) {
            if (saved == nullptr)
                saved = static_cast<unsigned char *>(PDF_malloc(bytes, "pdf_gif_frame_decode"));
            if (saved == nullptr) {
                no_memory = true;
                ok = false;
                break;
            }
            std::memcpy(saved, held->pixels, bytes);
        }
        if (!draw_frame(gif, control, held->pixels, width, height, line))
            ok = false;
        before = r;
        before_disposal = control.disposal;
    }
    if (gif != nullptr && gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM)
        no_memory = true;
    if (gif != nullptr)
        DGifCloseFile(gif, &error);
    PDF_free(saved);
    PDF_free(line);
    if (no_memory) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for GIF file %s", name);
        return false;
    }
    if (in.read_error) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Read error on GIF file %s", name);
        return false;
    }
    if (!ok)
        pdf_error(pdf, PDF_WARNING,
                  "GIF file %s is damaged or cut short: only what could be decoded is drawn", name);
    return true;
}

} // namespace

int pdf_gif_count_frames(GifFileType *gif, int counted, std::uint32_t *right, std::uint32_t *bottom)
{
    // The frame just described, then every one after it.
    for (;;) {
        const GifImageDesc &d = gif->Image;
        std::uint32_t r = static_cast<std::uint32_t>(d.Left) + static_cast<std::uint32_t>(d.Width);
        std::uint32_t b = static_cast<std::uint32_t>(d.Top) + static_cast<std::uint32_t>(d.Height);
        if (right != nullptr && r > *right)
            *right = r;
        if (bottom != nullptr && b > *bottom)
            *bottom = b;
        Control control;
        if (!skip_data(gif) || !next_frame(gif, control))
            return counted;
        ++counted;
    }
}

void pdf_gif_frame_close(PDF *pdf, PDF_image *image)
{
    if (image == nullptr)
        return;
    pdf_held_release(&reinterpret_cast<frame_file *>(image)->held);
    pdf_close_image_file(pdf, image);
}

// Opens frame `index` of a GIF file: the file's frames are counted, and
// the canvas is the logical screen grown to hold every frame, the same for
// all of them. The frames up to `index` are composited when the image is
// first written, and the canvas is held until the record closes.
PDF_image *PDF_open_GIF_frame(PDF *pdf, const char *filename, int index)
{
    pdf_reader_known(READER_GIF_FRAMES, pdf_gif_frame_close);
    pdf_refusal_clear();
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    const char *name = filename != nullptr ? filename : "";
    PDF_image *image = pdf_open_image_file(pdf, filename, "GIF", "PDF_open_GIF", sizeof(frame_file),
                                           offsetof(frame_file, input_buffer), input_buffer_size);
    if (image == nullptr)
        return nullptr;
    auto *file = reinterpret_cast<frame_file *>(image);
    image->close = pdf_gif_frame_close;
    file->index = index;

    gif_input in{image->fp, false};
    int error = 0;
    GifFileType *gif = DGifOpen(&in, read_input, &error);
    Control control;
    int frames = 0;
    std::uint32_t width = 0, height = 0;
    if (gif != nullptr && next_frame(gif, control)) {
        width = static_cast<std::uint32_t>(gif->SWidth);
        height = static_cast<std::uint32_t>(gif->SHeight);
        frames = pdf_gif_count_frames(gif, 1, &width, &height);
    }
    if (gif != nullptr && gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM)
        error = D_GIF_ERR_NOT_ENOUGH_MEM;
    int close_error = 0;
    if (gif != nullptr)
        DGifCloseFile(gif, &close_error);
    bool refused = frames == 0 || index < 0 || index >= frames || width == 0 || height == 0;
    std::uint64_t held = pdf_held_bytes(width, height, 4, 1);
    if (!refused && held > pdf_held_limit) {
        pdf_refuse("a GIF file that is %u by %u pixels: compositing its frames takes %llu MB, more "
                   "than the %llu MB this reader holds",
                   width, height, static_cast<unsigned long long>((held + (1 << 20) - 1) >> 20),
                   static_cast<unsigned long long>(pdf_held_limit >> 20));
        refused = true;
    } else if (frames > 0 && index >= frames) {
        pdf_refuse("a GIF file that has %d frames, no frame %d", frames, index + 1);
    }
    if (refused) {
        if (pdf != nullptr && error == D_GIF_ERR_NOT_ENOUGH_MEM)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for GIF file %s", name);
        else if (pdf != nullptr && in.read_error)
            pdf_error(pdf, PDF_FATAL_ERROR, "Read error on GIF file %s", name);
        pdf_gif_frame_close(pdf, image);
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->pictures = frames;
    image->orientation = 1;
    pdf_held_describe(&file->held, image, &file->alpha, 3, 8);
    file->held.decode = decode;
    file->held.reader = file;
    return image;
}
