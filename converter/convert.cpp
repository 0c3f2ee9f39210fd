// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// convert.cpp - snapleaf's command line and conversion loop: one page per image.
#include "convert.h"

#include "folium.h"
#include "getopt.h"

#include <cstdio>

namespace {

// The output is almost all image data copied through in chunks; a large
// stream buffer turns those into few large writes, which keeps a conversion
// close to the cost of copying the files. Only one output stream is open at
// any time (an earlier -o is closed before the next one is opened), so one
// buffer serves them all; it is static so that it outlives the stream even
// when a fatal report ends the process inside PDF_close.
constexpr std::size_t output_buffer_size = 256 * 1024;
char output_buffer[output_buffer_size];

// Each image is drawn one PDF unit per pixel, so the page has its size.
constexpr double image_scale = 1.0;

int usage()
{
    std::fputs("snapleaf - Convert ", stderr);
    std::fputs("GIF/JPEG images to PDF.\n", stderr);
    std::fputs("usage: snapleaf [options] imagefile(s)\n", stderr);
    std::fputs("Available options:\n", stderr);
    std::fputs("-a         ASCII mode (default: binary)\n", stderr);
    std::fputs("-c         print caption\n", stderr);
    std::fputs("-o <file>  output file\n", stderr);
    return SNAPLEAF_USAGE_ERROR;
}

// Ends a run before the document exists: the output stream (if any) and the
// options record are still ours to release.
int abandon(FILE *out, PDF_info *info, int status)
{
    if (out != nullptr)
        std::fclose(out);
    PDF_free(info);
    return status;
}

// One image becomes one page of its own size with a bookmark titled with the
// name as typed. The title must live until PDF_close: it is the argument text
// itself, not anything owned by the image record.
void convert_image(PDF *pdf, const char *name)
{
    std::fprintf(stderr, "Processing image file %s...\n", name);
    PDF_image *image = PDF_open_GIF(pdf, name);
    if (image == nullptr)
        image = PDF_open_JPEG(pdf, name);
    if (image == nullptr) {
        std::fprintf(stderr, "Error: Couldn't analyze image %s - skipped.\n", name);
        return;
    }
    PDF_begin_page(pdf, static_cast<double>(image->width) * image_scale,
                   static_cast<double>(image->height) * image_scale);
    PDF_add_outline(pdf, name);
    PDF_place_image(pdf, image, 0.0, 0.0, image_scale);
    PDF_close_image(pdf, image);
    PDF_end_page(pdf);
}

} // namespace

int snapleaf_main(int argc, char **argv)
{
    snapleaf::getopt_reset();

    // PDF_malloc has printed which allocation failed.
    PDF_info *info = PDF_get_info();
    if (info == nullptr)
        return SNAPLEAF_OUT_OF_MEMORY;
    info->binary_mode = 1;
    info->creator = "snapleaf";

    // Options. Each -o creates (or truncates) its file at once; a later one
    // takes over as the output and the earlier file is closed, left empty.
    // Other results of the parser (it has said why) are ignored.
    FILE *out = nullptr;
    int option = 0;
    while ((option = snapleaf::getopt(argc, argv, "ao:")) != -1) {
        if (option == 'a') {
            info->binary_mode = 0;
        } else if (option == 'o') {
            if (out != nullptr)
                std::fclose(out);
            out = std::fopen(snapleaf::optarg, "wb");
            if (out == nullptr) {
                std::fprintf(stderr, "Error: cannot open output file %s.\n", snapleaf::optarg);
                return abandon(nullptr, info, SNAPLEAF_USAGE_ERROR);
            }
            std::setvbuf(out, output_buffer, _IOFBF, output_buffer_size);
        }
    }

    // The test for image files comes first: "-o" as the last word leaves
    // neither an output file nor an image.
    if (snapleaf::optind >= argc) {
        std::fputs("Error: no image files given.\n", stderr);
        return abandon(out, info, usage());
    }
    if (out == nullptr) {
        std::fputs("Error: no output file given.\n", stderr);
        return abandon(out, info, usage());
    }

    // From PDF_open on, the document owns the stream and the options record.
    PDF *pdf = PDF_open(out, info);
    if (pdf == nullptr)
        return abandon(out, info, SNAPLEAF_OUT_OF_MEMORY);

    for (int i = snapleaf::optind; i < argc; ++i)
        convert_image(pdf, argv[i]);

    // A document without pages gets its blank page here; a failed write of
    // the file is reported (and ends the process) inside PDF_close.
    PDF_close(pdf);
    return SNAPLEAF_OK;
}
