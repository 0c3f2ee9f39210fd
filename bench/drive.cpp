// drive.cpp - stand-in for the converter's loop, for benchmarking the library on its own.
//
// drive [-a] [-b bytes] -o out.pdf image...   (-b: setvbuf size for the output stream)
#include "folium.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Images that neither reader opens are skipped without changing the exit status, which stays 0
// even when no page was made.
int main(int argc, char **argv)
{
    PDF_info *info = PDF_get_info();
    if (info == nullptr)
        return 99;
    info->binary_mode = 1;
    info->creator = "drive";
    const char *out = nullptr;
    long buffer = 0;
    int i = 1;
    // An option with a value moves i once more, so the loop stops on the first image: "-b 4096 -o
    // x.pdf a.gif" leaves i at 5.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "-a") == 0)
            info->binary_mode = 0;
        else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "-b") == 0 && i + 1 < argc)
            buffer = std::atol(argv[++i]);
    }
    if (out == nullptr || i == argc) {
        std::fprintf(stderr, "usage: drive [-a] [-b bytes] -o out.pdf image...\n");
        return 1;
    }
    FILE *fp = std::fopen(out, "w");
    if (fp == nullptr)
        return 1;
    // setvbuf must precede any other use of the stream, hence its place before PDF_open; 0 or a
    // non-number keeps the default buffer.
    if (buffer > 0)
        std::setvbuf(fp, nullptr, _IOFBF, static_cast<size_t>(buffer));
    PDF *pdf = PDF_open(fp, info);
    if (pdf == nullptr)
        return 99;
    for (; i < argc; ++i) {
        std::fprintf(stderr, "Processing image file %s...\n", argv[i]);
        PDF_image *image = PDF_open_GIF(pdf, argv[i]);
        if (image == nullptr)
            image = PDF_open_JPEG(pdf, argv[i]);
        if (image == nullptr) {
            std::fprintf(stderr, "Error: Couldn't analyze image %s - skipped.\n", argv[i]);
            continue;
        }
        // One pixel becomes one unit, so a 640x480 image at scale 1.0 exactly fills its page.
        PDF_begin_page(pdf, image->width * 1.0, image->height * 1.0);
        PDF_add_outline(pdf, image->filename);
        PDF_place_image(pdf, image, 0.0, 0.0, 1.0);
        PDF_close_image(pdf, image);
        PDF_end_page(pdf);
    }
    // The document has owned fp and info since PDF_open, so neither is released here.
    PDF_close(pdf);
    return 0;
}
