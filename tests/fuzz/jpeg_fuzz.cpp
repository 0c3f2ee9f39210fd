// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_fuzz.cpp - fuzz target: the JPEG reader on any file, then the image written as XObject and inline in both modes.
#include "fuzz_support.h"

#include "folium.h"

namespace {

// The image's own bytes as the document carries them: from the start of
// image to the end of the file, raw in binary mode, ASCII85 otherwise.
void check_image_stream(const std::optional<folium_test::PdfFile> &file, std::string_view expected,
                        bool binary)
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
        if (image != nullptr) {
            // What the reader promises of every image it accepts.
            FUZZ_CHECK(image->width > 0 && image->width <= 65535);
            FUZZ_CHECK(image->height > 0 && image->height <= 65535);
            FUZZ_CHECK(image->bpc == 8 && image->filter == DCT && image->indexed == 0);
            FUZZ_CHECK((image->components == 1 && image->colorspace == DEVICE_GRAY) ||
                       (image->components == 3 && image->colorspace == DEVICE_RGB) ||
                       (image->components == 4 && image->colorspace == DEVICE_CMYK));
            FUZZ_CHECK(image->header_offset >= 0 && image->header_offset <= 768);
            FUZZ_CHECK(static_cast<size_t>(image->header_offset) + 2 <= size);
            FUZZ_CHECK(file.substr(static_cast<size_t>(image->header_offset), 2) == "\xFF\xD8");
            FUZZ_CHECK(image->dpi >= 0.0);
            offset = image->header_offset;

            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0.0, 0.0, 1.0);
            PDF_place_inline_image(doc.pdf(), image, 0.0, 0.0, 0.5);
            PDF_close_image(doc.pdf(), image);
            PDF_end_page(doc.pdf());
        }
        std::optional<folium_test::PdfFile> written = fuzz::check_closed(doc.close());
        FUZZ_CHECK(fuzz::reports.errors == 0);
        if (offset >= 0)
            check_image_stream(written, file.substr(static_cast<size_t>(offset)), binary);
    }
    return 0;
}
