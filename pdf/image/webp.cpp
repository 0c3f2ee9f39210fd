// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// webp.cpp - the WebP reader: a still picture or one frame of an animation, decoded by libwebp.
#include "image_internal.h"

#include <cstring>
#include <webp/decode.h>
#include <webp/demux.h>

namespace {

// A WebP file is read whole to be decoded; a larger one is refused.
constexpr std::size_t max_file = 256u * 1024 * 1024;

// Passed with the buffer's offset to pdf_open_image_file, so the array in webp_file and this count
// must stay the same size.
constexpr std::size_t input_buffer_size = 16 * 1024;

// The image must stay the first member: the open and close functions cast between PDF_image and
// webp_file pointers, which is valid only for the first member of a standard-layout type.
struct webp_file {
    PDF_image image;
    PDF_image alpha;
    pdf_held held;
    // Counted from 0, while the refusal message counts from 1.
    int index;     // the frame
    bool animated; // frames composited on a canvas
    // This record's own copy of the ICC profile, which image.icc is set up from; pdf_webp_close
    // frees it.
    unsigned char *profile;
    unsigned char input_buffer[input_buffer_size];
};
static_assert(std::is_standard_layout_v<webp_file>);

const char *name_of(const webp_file *file)
{
    return file->image.filename != nullptr ? file->image.filename : "";
}

// The file, read whole again, with each failure reported.
unsigned char *read_file(PDF *pdf, webp_file *file, std::size_t *size)
{
    bool too_large = false, read_error = false, out_of_memory = false;
    unsigned char *data = pdf_read_whole_file(file->image.fp, max_file, "pdf_webp_decode", size,
                                              &too_large, &read_error, &out_of_memory);
    if (data != nullptr)
        return data;
    // The open call already read this file under the same max_file, so a null result with neither
    // flag set means the file is different now, for example grown past the limit. That gives a
    // warning, not a fatal error.
    if (read_error)
        pdf_error(pdf, PDF_FATAL_ERROR, "Read error on WebP file %s", name_of(file));
    else if (out_of_memory)
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for WebP file %s", name_of(file));
    else
        pdf_error(pdf, PDF_WARNING,
                  "WebP file %s has changed since it was opened: it is left blank", name_of(file));
    return nullptr;
}

void warn_damaged(PDF *pdf, const webp_file *file)
{
    pdf_error(pdf, PDF_WARNING,
              "WebP file %s is damaged or cut short: only what could be decoded is drawn",
              name_of(file));
}

// A still picture, decoded incrementally so that a file cut short still
// gives the rows before the cut.
bool decode_still(PDF *pdf, webp_file *file, const unsigned char *data, std::size_t size)
{
    pdf_held *held = &file->held;
    // Rows are packed without padding: a picture 100 pixels wide with 3 channels has a stride of
    // 300 bytes, and 50 such rows take 15000.
    std::size_t stride =
        static_cast<std::size_t>(file->image.width) * static_cast<std::size_t>(held->channels);
    std::size_t bytes = stride * file->image.height;
    // The decoder writes straight into held->pixels and does not own it, so deleting the decoder
    // later leaves the pixels in place. The width limit in describe keeps the stride within an
    // int.
    WebPIDecoder *decoder = WebPINewRGB(held->channels == 4 ? MODE_RGBA : MODE_RGB, held->pixels,
                                        bytes, static_cast<int>(stride));
    if (decoder == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for WebP file %s", name_of(file));
        return false;
    }
    // All the bytes go in at once, so any status but OK, including the one that asks for more
    // data, means the picture is incomplete.
    VP8StatusCode status = WebPIAppend(decoder, data, size);
    int rows = 0;
    if (status != VP8_STATUS_OK) {
        int width = 0, height = 0, row_stride = 0;
        if (WebPIDecGetRGB(decoder, &rows, &width, &height, &row_stride) == nullptr)
            rows = 0;
        // A row count outside the picture would start the fill below at a wrong offset, so it is
        // taken as no rows at all.
        if (rows < 0 || static_cast<std::uint32_t>(rows) > file->image.height)
            rows = 0;
        // What did not decode shows white and, with an alpha channel,
        // transparent.
        std::size_t done = static_cast<std::size_t>(rows) * stride;
        // With 4 channels, width 10 and height 5, two decoded rows give done = 80 and bytes = 200:
        // bytes 80 to 82 become 0xFF and byte 83, an alpha byte, becomes 0. The stride is then a
        // multiple of 4, so i % 4 finds alpha in every row.
        for (std::size_t i = done; i < bytes; ++i)
            held->pixels[i] =
                held->channels == 4 && i % 4 == 3 ? 0 : static_cast<unsigned char>(0xFF);
        warn_damaged(pdf, file);
    }
    WebPIDelete(decoder);
    // A damaged picture still counts as decoded, because the whole buffer has been filled by now.
    return true;
}

// Frame `index` of an animation as a viewer shows it: libwebp composites
// the frames up to it on the canvas, with their blending and disposal.
bool decode_frame(PDF *pdf, webp_file *file, const unsigned char *data, std::size_t size)
{
    pdf_held *held = &file->held;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return false;
    // Four bytes per pixel, matching the 4 channels that describe sets for every animation.
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // This only points at the caller's bytes, which must stay unchanged until the animation
    // decoder is deleted; decode frees them after this function returns.
    WebPData whole{data, size};
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&whole, &options);
    WebPAnimInfo info;
    // The pixel buffer was sized from the dimensions found at opening, and the file has been read
    // again since. A canvas of another size must be rejected, or the copy below could run past the
    // buffer.
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info) ||
        info.canvas_width != file->image.width || info.canvas_height != file->image.height) {
        if (decoder != nullptr)
            WebPAnimDecoderDelete(decoder);
        warn_damaged(pdf, file);
        return false;
    }
    std::size_t bytes = static_cast<std::size_t>(info.canvas_width) * info.canvas_height * 4;
    // Before any frame, a transparent canvas.
    std::memset(held->pixels, 0, bytes);
    bool complete = true;
    // Frames build on one another, so decoding starts at frame 0 even when a later one is wanted:
    // index 2 takes three calls, and only the third canvas is copied.
    for (int k = 0; k <= file->index; ++k) {
        std::uint8_t *canvas = nullptr;
        int timestamp = 0;
        // The canvas belongs to the decoder and is valid only until the next call or the deletion.
        // If a frame fails, no earlier one is shown instead: the pixels stay transparent.
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
            complete = false;
            break;
        }
        if (k == file->index)
            std::memcpy(held->pixels, canvas, bytes);
    }
    WebPAnimDecoderDelete(decoder);
    if (!complete)
        warn_damaged(pdf, file);
    return true;
}

// Installed by describe as held.decode. The pixels stay in held on success and on failure alike,
// while the file's bytes are freed here once decoded.
bool decode(PDF *pdf, pdf_held *held)
{
    auto *file = static_cast<webp_file *>(held->reader);
    held->pixels = static_cast<unsigned char *>(
        PDF_malloc(static_cast<std::size_t>(
                       pdf_held_bytes(file->image.width, file->image.height, held->channels, 1)),
                   "pdf_webp_decode"));
    if (held->pixels == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for WebP file %s", name_of(file));
        return false;
    }
    std::size_t size = 0;
    unsigned char *data = read_file(pdf, file, &size);
    if (data == nullptr)
        return false;
    bool ok =
        file->animated ? decode_frame(pdf, file, data, size) : decode_still(pdf, file, data, size);
    PDF_free(data);
    return ok;
}

// The two error results are reported through pdf_error by PDF_open_WebP_frame when there is a
// document; a refusal leaves its reason, if any, with pdf_refuse.
enum class Open { accepted, refused, read_error, out_of_memory };

// What the file's chunks say: the canvas, the frames, alpha, a profile.
Open describe(webp_file *file, const unsigned char *data, std::size_t size)
{
    PDF_image *image = &file->image;
    WebPData whole{data, size};
    WebPDemuxer *demux = WebPDemux(&whole);
    if (demux == nullptr) {
        pdf_refuse("a WebP file that is damaged: its chunks cannot be read");
        return Open::refused;
    }
    std::uint32_t width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
    std::uint32_t height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    std::uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
    std::uint32_t frames = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
    file->animated = (flags & ANIMATION_FLAG) != 0;
    // An animation is given alpha whatever its flags say, since its canvas starts transparent and
    // is decoded as RGBA.
    bool alpha = file->animated || (flags & ALPHA_FLAG) != 0;
    Open result = Open::accepted;
    int channels = alpha ? 4 : 3;
    if (!file->animated) {
        // A still picture's own header says whether it has alpha.
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
            pdf_refuse("a WebP file that is damaged: its picture's header cannot be read");
            result = Open::refused;
        } else {
            alpha = features.has_alpha != 0;
            channels = alpha ? 4 : 3;
            // With one frame, any index above 0 is refused further down.
            frames = 1;
        }
    }
    std::uint64_t held = pdf_held_bytes(width, height, channels, 1);
    // The reason has already been recorded; the empty branch keeps the later tests from replacing
    // it.
    if (result != Open::accepted) {
    } else if (width == 0 || height == 0 || frames == 0 || width > 1000000 || height > 1000000) {
        pdf_refuse("a WebP file that holds no picture");
        result = Open::refused;
    } else if (held > pdf_held_limit) {
        // The size needed is rounded up and the limit down, so the first figure is always the
        // larger: 1,200,000,000 bytes print as 1145 MB.
        pdf_refuse("a WebP file that is %u by %u pixels: decoding it takes %llu MB, more than the "
                   "%llu MB this reader holds",
                   width, height, static_cast<unsigned long long>((held + (1 << 20) - 1) >> 20),
                   static_cast<unsigned long long>(pdf_held_limit >> 20));
        result = Open::refused;
    } else if (file->index >= static_cast<int>(frames)) {
        pdf_refuse("a WebP file that has %u frames, no frame %d", frames, file->index + 1);
        result = Open::refused;
    }
    if (result == Open::accepted) {
        image->width = width;
        image->height = height;
        image->pictures = static_cast<int>(frames);
        image->orientation = 1;
        pdf_held_describe(&file->held, image, alpha ? &file->alpha : nullptr, 3, 8);
        // Nothing is decoded yet; decode gets back to this record through held.reader.
        file->held.decode = decode;
        file->held.reader = file;
        // An ICC profile of RGB samples stands for their colour space.
        WebPChunkIterator chunk;
        if ((flags & ICCP_FLAG) != 0 && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
            std::size_t length = chunk.chunk.size;
            // The length bound keeps the cast to long in range where long has 32 bits. A profile
            // without exactly 3 components is passed over and the picture opens without it.
            if (length <= 0x7FFFFFFF &&
                pdf_icc_components(chunk.chunk.bytes, length, length) == 3) {
                // The chunk points into the file's bytes, which the caller frees as soon as
                // describe returns, so the profile needs its own copy.
                file->profile = static_cast<unsigned char *>(PDF_malloc(length, "PDF_open_WebP"));
                if (file->profile == nullptr) {
                    result = Open::out_of_memory;
                } else {
                    std::memcpy(file->profile, chunk.chunk.bytes, length);
                    PDF_data_source_from_buf(nullptr, &image->icc, file->profile,
                                             static_cast<long>(length));
                    image->icc_components = 3;
                }
            }
            // Released only after a successful lookup, and before the demuxer it came from is
            // deleted.
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    WebPDemuxDelete(demux);
    return result;
}

} // namespace

// Also called directly when opening fails, so it must cope with a record that describe filled only
// in part or not at all. The record is not touched after pdf_close_image_file.
void pdf_webp_close(PDF *pdf, PDF_image *image)
{
    if (image == nullptr)
        return;
    auto *file = reinterpret_cast<webp_file *>(image);
    pdf_held_release(&file->held);
    PDF_free(file->profile);
    pdf_close_image_file(pdf, image);
}

// Opens frame `index` of the file (0 for a still picture). The file is
// read whole to learn its form and again, once, when the picture is first
// written; the decoded picture is held from then until the record closes.
PDF_image *PDF_open_WebP_frame(PDF *pdf, const char *filename, int index)
{
    pdf_reader_known(READER_WEBP, pdf_webp_close);
    // Clears the reason left by an earlier open, so that one is not mistaken for this call's.
    pdf_refusal_clear();
    if (pdf != nullptr && pdf_failed(pdf))
        return nullptr;
    const char *name = filename != nullptr ? filename : "";
    PDF_image *image =
        pdf_open_image_file(pdf, filename, "WebP", "PDF_open_WebP", sizeof(webp_file),
                            offsetof(webp_file, input_buffer), input_buffer_size);
    if (image == nullptr)
        return nullptr;
    auto *file = reinterpret_cast<webp_file *>(image);
    image->close = pdf_webp_close;
    file->index = index;

    Open result = Open::refused;
    // Bytes 0 to 3 must be RIFF and bytes 8 to 11 WEBP; the four between them are not checked
    // here.
    unsigned char head[12];
    FILE *fp = image->fp;
    if (pdf_read_bytes(head, sizeof head, fp) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WEBP", 4) == 0 && index >= 0) {
        std::size_t size = 0;
        bool too_large = false, read_error = false, out_of_memory = false;
        unsigned char *data = pdf_read_whole_file(fp, max_file, "PDF_open_WebP", &size, &too_large,
                                                  &read_error, &out_of_memory);
        if (data != nullptr) {
            result = describe(file, data, size);
            PDF_free(data);
        } else if (read_error) {
            result = Open::read_error;
        } else if (out_of_memory) {
            result = Open::out_of_memory;
        } else if (too_large) {
            pdf_refuse("a WebP file that is larger than the %zu MB this reader takes",
                       max_file >> 20);
        }
    } else if (std::ferror(fp) != 0) {
        // Tells a failed read from a file that is merely short or of another kind, which stays
        // refused.
        result = Open::read_error;
    }
    if (result != Open::accepted) {
        // Without a document there is nowhere to report, and the caller just gets null.
        if (pdf != nullptr && result == Open::read_error)
            pdf_error(pdf, PDF_FATAL_ERROR, "Read error on WebP file %s", name);
        if (pdf != nullptr && result == Open::out_of_memory)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for WebP file %s", name);
        pdf_webp_close(pdf, image);
        return nullptr;
    }
    return image;
}

// For an animation this gives the first frame, placed on its canvas.
PDF_image *PDF_open_WebP(PDF *pdf, const char *filename)
{
    return PDF_open_WebP_frame(pdf, filename, 0);
}
