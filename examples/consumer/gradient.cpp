// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gradient.cpp - draws a grey ramp made in memory, turned and captioned, from C++.
#include <folium.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The document closes itself, whatever way main is left.
struct Closer {
    void operator()(PDF *pdf) const { PDF_close(pdf); }
};
using Document = std::unique_ptr<PDF, Closer>;

Document open_document(const char *path, const char *font_path)
{
    PDF_info *info = PDF_get_info();
    if (info == nullptr)
        return nullptr;
    info->creator = "gradient";
    info->font_path = font_path;
    std::FILE *fp = std::fopen(path, "wb");
    if (fp == nullptr) {
        std::perror(path);
        PDF_free(info);
        return nullptr;
    }
    PDF *pdf = PDF_open(fp, info);
    if (pdf == nullptr) {
        std::fclose(fp);
        PDF_free(info);
    }
    return Document(pdf);
}

// Writes `caption` centred on the line at height y of a page `width` wide.
void centre(PDF *pdf, const char *caption, double width, double y)
{
    PDF_show_xy(pdf, caption, (width - PDF_stringwidth(pdf, caption)) / 2.0, y);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gradient output.pdf font-directory\n");
        return 1;
    }
    Document doc = open_document(argv[1], argv[2]);
    if (!doc)
        return 1;
    PDF *pdf = doc.get();

    // A 64 by 16 ramp of grey samples, black to white, written uncompressed.
    constexpr unsigned width = 64, height = 16;
    std::vector<unsigned char> samples(width * height);
    for (unsigned row = 0; row < height; ++row)
        for (unsigned col = 0; col < width; ++col)
            samples[row * width + col] = static_cast<unsigned char>(col * 255 / (width - 1));

    PDF_image ramp{};
    ramp.filename = "ramp";
    ramp.width = width;
    ramp.height = height;
    ramp.bpc = 8;
    ramp.components = 1;
    ramp.filter = PDF_FILTER_NONE;
    ramp.colorspace = PDF_DEVICE_GRAY;
    PDF_data_source_from_buf(pdf, &ramp.src, samples.data(), static_cast<long>(samples.size()));

    PDF_begin_page(pdf, PDF_LETTER[0], PDF_LETTER[1]);
    PDF_add_outline(pdf, "Ramp");
    PDF_set_font(pdf, "Times-Roman", 18.0, PDF_WINANSI);
    centre(pdf, "A grey ramp, turned by 30 degrees", PDF_LETTER[0], PDF_LETTER[1] - 72.0);

    // Turn the ramp about its lower-left corner; four points per sample.
    PDF_save(pdf);
    PDF_translate(pdf, 200.0, 400.0);
    PDF_rotate(pdf, 30.0);
    PDF_place_image(pdf, &ramp, 0.0, 0.0, 4.0);
    PDF_restore(pdf);
    PDF_end_page(pdf);
    return 0;
}
