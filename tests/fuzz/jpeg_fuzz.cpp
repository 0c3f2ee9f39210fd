// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_fuzz.cpp - fuzz target: the JPEG reader on any file, its image written in both modes.
#include "fuzz_support.h"

#include "folium.h"

#include <cmath>
#include <cstring>

namespace {

// Where the image that starts at `start` ends: just past the end-of-image
// marker that closes it, found by walking the file's marker structure
// (segments by their lengths; stuffed zeros, restart markers and fill
// bytes passed over); the end of the file when no such marker comes.
// `closed` tells which.
size_t image_end(std::string_view f, size_t start, bool *closed)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(f[i]); };
    *closed = false;
    size_t i = start;
    while (i < f.size()) {
        if (byte(i) != 0xFF) {
            ++i;
            continue;
        }
        size_t code = i + 1;
        while (code < f.size() && byte(code) == 0xFF)
            ++code;
        if (code >= f.size())
            return f.size();
        unsigned c = byte(code);
        if (c == 0xD9) {
            *closed = true;
            return code + 1;
        }
        if (c == 0x00 || c == 0x01 || (c >= 0xD0 && c <= 0xD8)) {
            i = code + 1;
            continue;
        }
        if (code + 2 >= f.size())
            return f.size();
        size_t length = (static_cast<size_t>(byte(code + 1)) << 8) | byte(code + 2);
        if (length < 2)
            return f.size();
        i = code + 1 + length;
    }
    return f.size();
}

// The image's bytes as the document carries them: the file's, from its
// start of image to its end, and the end-of-image marker that a file
// ending inside its image lacks.
std::string image_bytes(std::string_view f, size_t start)
{
    bool closed = false;
    size_t end = image_end(f, start, &closed);
    std::string bytes(f.substr(start, end - start));
    if (!closed)
        bytes += "\xFF\xD9";
    return bytes;
}

// The image's own bytes as the document carries them: from the start of
// image to its end, raw in binary mode, ASCII85 otherwise; an ICC profile,
// where there is one, for the image's components and whole by its header.
void check_image_stream(const std::optional<folium_test::PdfFile> &file, std::string_view expected,
                        bool binary, unsigned components)
{
    FUZZ_CHECK(file.has_value());
    int images = 0;
    for (const folium_test::PdfObject &o : file->objects()) {
        const folium_test::PdfValue *subtype = file->get(o.value, "Subtype");
        if (!o.value.is(folium_test::PdfValue::stream) || subtype == nullptr ||
            !subtype->is_name("Image"))
            continue;
        ++images;
        if (binary) {
            FUZZ_CHECK(o.value.data == expected);
        } else {
            std::optional<std::string> decoded = folium_test::decode_ascii85(o.value.data);
            FUZZ_CHECK(decoded.has_value() && *decoded == expected);
            FUZZ_CHECK(fuzz::lines_fit(o.value.data, 64, 65));
        }
        // Through its filters the stream is the JPEG file from its start of image.
        FUZZ_CHECK(o.decoded.has_value() && *o.decoded == expected);

        const folium_test::PdfValue *space = file->get(o.value, "ColorSpace");
        FUZZ_CHECK(space != nullptr);
        if (!space->is(folium_test::PdfValue::array))
            continue;
        FUZZ_CHECK(space->items.size() == 2 && space->items[0].is_name("ICCBased"));
        const folium_test::PdfObject *profile = file->find(space->items[1].number);
        FUZZ_CHECK(profile != nullptr && profile->decoded.has_value());
        const std::string &bytes = *profile->decoded;
        std::optional<double> n = file->number(profile->value.get("N"));
        FUZZ_CHECK(n.has_value() && *n == components);
        const char *spaces[] = {"", "GRAY", "", "RGB ", "CMYK"};
        FUZZ_CHECK(bytes.size() >= 128 &&
                   std::memcmp(bytes.data() + 16, spaces[components], 4) == 0);
        FUZZ_CHECK(std::memcmp(bytes.data() + 36, "acsp", 4) == 0);
        size_t stated = (static_cast<size_t>(static_cast<unsigned char>(bytes[0])) << 24) |
                        (static_cast<size_t>(static_cast<unsigned char>(bytes[1])) << 16) |
                        (static_cast<size_t>(static_cast<unsigned char>(bytes[2])) << 8) |
                        static_cast<unsigned char>(bytes[3]);
        FUZZ_CHECK(stated == bytes.size());
    }
    FUZZ_CHECK(images == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/image.jpg";
    fuzz::write_file(path, data, size);
    std::string_view file(reinterpret_cast<const char *>(data), size);

    for (bool binary : {true, false}) {
        fuzz::MemDoc doc(binary);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        long offset = -1;
        unsigned components = 0;
        if (image != nullptr) {
            // What the reader promises of every image it accepts.
            FUZZ_CHECK(image->width > 0 && image->width <= 65535);
            FUZZ_CHECK(image->height > 0 && image->height <= 65535);
            FUZZ_CHECK(static_cast<unsigned long long>(image->width) * image->height <= 1ULL << 31);
            FUZZ_CHECK(image->bpc == 8 && image->filter == PDF_FILTER_DCT && image->indexed == 0);
            FUZZ_CHECK((image->components == 1 && image->colorspace == PDF_DEVICE_GRAY) ||
                       (image->components == 3 && image->colorspace == PDF_DEVICE_RGB) ||
                       (image->components == 4 && image->colorspace == PDF_DEVICE_CMYK));
            FUZZ_CHECK(image->header_offset >= 0 && image->header_offset <= 768);
            FUZZ_CHECK(static_cast<size_t>(image->header_offset) + 2 <= size);
            FUZZ_CHECK(file.substr(static_cast<size_t>(image->header_offset), 2) == "\xFF\xD8");
            FUZZ_CHECK(std::isfinite(image->dpi) && image->dpi >= 0.0);
            FUZZ_CHECK(std::isfinite(image->dpi_y) && image->dpi_y >= 0.0);
            FUZZ_CHECK(image->orientation >= 1 && image->orientation <= 8);
            FUZZ_CHECK(image->data_minor_version == 0 || image->data_minor_version == 3);
            FUZZ_CHECK(image->icc.fill == nullptr ||
                       image->icc_components == static_cast<int>(image->components));
            offset = image->header_offset;
            components = image->components;

            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0.0, 0.0, 1.0);
            PDF_place_inline_image(doc.pdf(), image, 0.0, 0.0, 0.5);
            PDF_close_image(doc.pdf(), image);
            PDF_end_page(doc.pdf());
        }
        std::optional<folium_test::PdfFile> written = fuzz::check_closed(doc.close());
        FUZZ_CHECK(fuzz::reports.errors == 0);
        if (offset >= 0) {
            auto start = static_cast<size_t>(offset);
            check_image_stream(written, image_bytes(file, start), binary, components);
        }
    }
    return 0;
}
