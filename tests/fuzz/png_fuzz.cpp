// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// png_fuzz.cpp - fuzz target: the PNG reader on any file, then the image written in both modes and
// read back.
#include "fuzz_support.h"

#include "folium.h"
#include "inflate.h"

namespace {

// Reports of the current input: only a failure to decode the image data
// may be an error, and then the streams may end early.
int decode_failures = 0;
int other_errors = 0;

void handler(int level, const char *format, va_list args)
{
    if (level < PDF_FATAL_ERROR) {
        fuzz::quiet_handler(level, format, args);
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (std::string_view(text).rfind("Couldn't decode PNG file ", 0) == 0)
        ++decode_failures;
    else
        ++other_errors;
}

std::uint32_t be32(std::string_view s, size_t at)
{
    auto b = [&](size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
    };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The data of the first run of IDAT chunks, walked without the reader's
// code; what a carried image's stream must hold.
std::string idat_data(std::string_view file)
{
    std::string data;
    size_t at = 8;
    bool seen = false;
    while (at + 8 <= file.size()) {
        std::uint32_t length = be32(file, at);
        bool idat = file.substr(at + 4, 4) == "IDAT";
        if (seen && !idat)
            break;
        if (idat) {
            seen = true;
            data.append(file.substr(at + 8, length));
        }
        at += 12 + static_cast<size_t>(length);
    }
    return data;
}

struct Written {
    unsigned width;
    unsigned height;
    int bpc;
    unsigned components;
    bool carried;
    bool soft_mask;
    int soft_mask_bpc;
};

// What the reader promises of every image it accepts.
void check_image(const PDF_image *image)
{
    // No larger than readers draw.
    FUZZ_CHECK(image->width > 0 && image->width <= 65536);
    FUZZ_CHECK(image->height > 0 && image->height <= 65536);
    FUZZ_CHECK(static_cast<unsigned long long>(image->width) * image->height <= 1ULL << 31);
    FUZZ_CHECK(image->filter == PDF_FILTER_FLATE);
    FUZZ_CHECK(
        (image->components == 1 && image->colorspace == PDF_DEVICE_GRAY) ||
        (image->components == 3 && image->colorspace == PDF_DEVICE_RGB) ||
        (image->components == 1 && image->colorspace == PDF_DEVICE_RGB && image->indexed != 0));
    int b = image->bpc;
    FUZZ_CHECK(b == 1 || b == 2 || b == 4 || b == 8 || b == 16);
    if (image->indexed != 0)
        FUZZ_CHECK(b <= 8 && image->palette_size == 1 << b);
    FUZZ_CHECK(image->parms.predictor == 15 &&
               image->parms.columns == static_cast<int>(image->width) &&
               image->parms.colors == static_cast<int>(image->components) &&
               image->parms.bits_per_component == b);
    FUZZ_CHECK(image->mask_count == 0 ||
               image->mask_count == 2 * static_cast<int>(image->components));
    for (int i = 0; i < image->mask_count; ++i)
        FUZZ_CHECK(image->mask[i] >= 0 && image->mask[i] < 1 << b);
    if (image->soft_mask != nullptr) {
        const PDF_image *mask = image->soft_mask;
        FUZZ_CHECK(image->mask_count == 0);
        FUZZ_CHECK(mask->width == image->width && mask->height == image->height);
        FUZZ_CHECK(mask->components == 1 && mask->colorspace == PDF_DEVICE_GRAY &&
                   mask->filter == PDF_FILTER_FLATE);
        FUZZ_CHECK(mask->bpc == 8 || mask->bpc == 16);
        FUZZ_CHECK(mask->soft_mask == nullptr && mask->indexed == 0);
    }
    FUZZ_CHECK(image->icc.fill == nullptr || image->icc_components == 1 ||
               image->icc_components == 3);
}

// An image stream: a complete zlib stream of `height` predictor rows, each
// with a filter type of PNG's five, and nothing more. A file whose header
// allows it to be carried gives the IDAT data as they are, or, when they go
// on after the rows, the rows decoded.
void check_stream(std::string_view data, const Written &w, bool mask, const std::string &idat)
{
    if (w.carried && !mask)
        FUZZ_CHECK(data == idat || folium_test::inflate_whole(data).has_value());
    bool complete = false;
    std::string rows = folium_test::inflate_all(data, &complete);
    FUZZ_CHECK(complete);
    int bpc = mask ? w.soft_mask_bpc : w.bpc;
    unsigned components = mask ? 1 : w.components;
    size_t row =
        (static_cast<size_t>(w.width) * components * static_cast<unsigned>(bpc) + 7) / 8 + 1;
    FUZZ_CHECK(rows.size() == row * w.height);
    for (size_t at = 0; at < rows.size(); at += row)
        FUZZ_CHECK(static_cast<unsigned char>(rows[at]) <= 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/image.png";
    fuzz::write_file(path, data, size);
    std::string_view file(reinterpret_cast<const char *>(data), size);
    std::string idat = idat_data(file);

    for (bool binary : {true, false}) {
        fuzz::MemDoc doc(binary);
        doc.pdf()->info->error_handler = handler;
        decode_failures = 0;
        other_errors = 0;
        PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
        Written w{};
        bool written = false;
        if (image != nullptr) {
            check_image(image);
            int colour_type = static_cast<unsigned char>(file[25]);
            w = Written{image->width,
                        image->height,
                        image->bpc,
                        image->components,
                        file[28] == 0 && (colour_type & 4) == 0,
                        image->soft_mask != nullptr,
                        image->soft_mask != nullptr ? image->soft_mask->bpc : 0};
            // Large pictures are sound too, but take longer than a fuzzer
            // should wait; what their header says is checked above.
            written = static_cast<unsigned long long>(image->width) * image->height <= 1u << 22;
            if (written) {
                PDF_begin_page(doc.pdf(), image->width, image->height);
                PDF_place_image(doc.pdf(), image, 0.0, 0.0, 1.0);
                if (image->indexed == 0)
                    PDF_place_inline_image(doc.pdf(), image, 0.0, 0.0, 0.5);
                PDF_end_page(doc.pdf());
            }
            PDF_close_image(doc.pdf(), image);
        }
        std::string_view pdf = doc.close();
        FUZZ_CHECK(other_errors == 0);
        // Data that fail to decode give the document up where they fail.
        if (decode_failures > 0) {
            FUZZ_CHECK(pdf.find("%%EOF") == std::string_view::npos);
            continue;
        }
        std::optional<folium_test::PdfFile> closed = fuzz::check_closed(pdf, true);
        FUZZ_CHECK(fuzz::reports.errors == 0);
        if (!written)
            continue;
        std::vector<std::string> images = fuzz::image_streams(closed, binary);
        FUZZ_CHECK(images.size() == (w.soft_mask ? 2u : 1u));
        for (std::size_t i = 0; i < images.size(); ++i)
            check_stream(images[i], w, w.soft_mask && i == 0, idat);
    }
    return 0;
}
