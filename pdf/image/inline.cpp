// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inline.cpp - inline images: BI, the abbreviated dictionary, ID, the data and EI in the content
// stream.
#include "image_internal.h"

#include "../gstate/gstate_internal.h"
#include "../output/output_internal.h"

namespace {

// Inline abbreviations of the image filters, by PDF_filter value.
constexpr std::array<const char *, 6> inline_filter_names = {"", "LZW", "RL", "CCF", "DCT", "Fl"};

// The inline colour space with the component count it needs.
void put_colorspace(PDF *pdf, const PDF_image *image)
{
    const char *name = nullptr;
    unsigned int needed = 0;
    const char *mismatch = nullptr;
    switch (image->colorspace) {
    case DEVICE_GRAY:
        name = "/G\n";
        needed = 1;
        mismatch = "Invalid number of color components for /DeviceGray!";
        break;
    case DEVICE_RGB:
        name = "/RGB\n";
        needed = 3;
        mismatch = "Invalid number of color components for /DeviceRGB!";
        break;
    case DEVICE_CMYK:
        name = "/CMYK\n";
        needed = 4;
        mismatch = "Invalid number of color components for /DeviceCMYK!";
        break;
    case INDEXED:
        pdf_error(pdf, PDF_FATAL_ERROR, "Indexed color space for inline images NYI!");
        return;
    default:
        pdf_error(pdf, PDF_FATAL_ERROR, "Unknown color space for inline images!");
        return;
    }
    if (image->components != needed)
        pdf_error(pdf, PDF_FATAL_ERROR, "%s", mismatch);
    pdf_puts(pdf, name);
}

} // namespace

// Writes the image into the open content stream as BI ... ID data EI,
// inside q/Q with the matrix that scales the unit square to the image.
// The dictionary names the image's own filter, so compressed data is
// decoded as such; ASCII mode puts ASCII85 in front of it.
void PDF_place_inline_image(PDF *pdf, PDF_image *image, double x, double y, double scale)
{
    if (pdf_failed(pdf) || image == nullptr || !pdf_content_ready(pdf))
        return;
    bool ascii = pdf->info->binary_mode == 0;
    int f = static_cast<int>(image->filter);
    PDF_filter filter =
        f >= 0 && static_cast<std::size_t>(f) < inline_filter_names.size() ? image->filter : NONE;

    pdf->procset |= image->colorspace == DEVICE_GRAY ? PROCSET_IMAGEB : PROCSET_IMAGEC;
    pdf_end_text(pdf);
    PDF_save(pdf);
    pdf_concat(pdf, PDF_matrix{static_cast<double>(image->width) * scale, 0.0, 0.0,
                               static_cast<double>(image->height) * scale, x, y});

    pdf_puts(pdf, "BI\n");
    pdf_printf(pdf, "/W %u\n", image->width);
    pdf_printf(pdf, "/H %u\n", image->height);
    pdf_printf(pdf, "/BPC %d\n", image->bpc);
    pdf_puts(pdf, "/CS ");
    put_colorspace(pdf, image);
    if (image->components == 4 && image->adobe != 0)
        pdf_puts(pdf, "/D [1 0 1 0 1 0 1 0]\n");

    const char *name = inline_filter_names[static_cast<std::size_t>(filter)];
    if (ascii && filter != NONE)
        pdf_printf(pdf, "/F [/A85 /%s]\n", name);
    else if (ascii)
        pdf_puts(pdf, "/F /A85\n");
    else if (filter != NONE)
        pdf_printf(pdf, "/F /%s\n", name);
    if (filter == LZW)
        pdf_puts(pdf, ascii ? "/DP [null <</EarlyChange 0>>]\n" : "/DP <</EarlyChange 0>>\n");

    pdf_puts(pdf, "ID ");
    if (ascii)
        pdf_ASCII85Encode(pdf, &image->src);
    else
        pdf_copy_source(pdf, &image->src);
    pdf_puts(pdf, "EI\n");
    PDF_restore(pdf);
}
