// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// xobject.cpp - image XObjects with their palette and length objects, drawing and closing images.
#include "image_internal.h"

#include "../gstate/gstate_internal.h"
#include "../output/output_internal.h"

#include <cstdio>

const std::array<const char *, 6> pdf_filter_names = {
    "", "LZWDecode", "RunLengthDecode", "CCITTFaxDecode", "DCTDecode", "FlateDecode"};

const std::array<const char *, 9> pdf_colorspace_names = {"DeviceGray", "DeviceRGB", "DeviceCMYK",
                                                          "CalGray",    "CalRGB",    "Lab",
                                                          "Indexed",    "Pattern",   "Separation"};

namespace {

// A hand-filled record may carry any value; outside the tables it counts as
// no filter, and as a colour space without a name.
PDF_filter image_filter(const PDF_image *image)
{
    int f = static_cast<int>(image->filter);
    return f >= 0 && static_cast<std::size_t>(f) < pdf_filter_names.size() ? image->filter : NONE;
}

const char *colorspace_name(PDF_colorspace cs)
{
    int c = static_cast<int>(cs);
    return c >= 0 && static_cast<std::size_t>(c) < pdf_colorspace_names.size()
               ? pdf_colorspace_names[static_cast<std::size_t>(c)]
               : "";
}

// The palette holds at most 256 entries; a larger count would read past it.
int palette_entries(const PDF_image *image)
{
    if (image->palette_size < 0)
        return 0;
    return image->palette_size > 256 ? 256 : image->palette_size;
}

// Ends a stream begun at pdf->stream_start and writes its length object:
// the length is measured from file positions, so it is exactly what was
// written, whatever the source delivered.
void end_stream(PDF *pdf, long length_id)
{
    long length = std::ftell(pdf->fp) - pdf->stream_start;
    pdf_puts(pdf, "endstream\n");
    pdf_puts(pdf, "endobj\n");
    pdf_begin_obj(pdf, length_id);
    pdf_printf(pdf, "%ld\n", length);
    pdf_puts(pdf, "endobj\n");
}

void begin_stream(PDF *pdf)
{
    pdf_puts(pdf, "stream\n");
    pdf->stream_start = std::ftell(pdf->fp);
}

// The palette as a stream of its own: RGB triples, raw with a closing
// newline in binary mode, ASCII85 in ASCII mode. Returns its object number.
long put_palette(PDF *pdf, PDF_image *image, bool ascii)
{
    long palette_id = pdf_begin_obj(pdf, 0);
    pdf_puts(pdf, "<<");
    if (ascii)
        pdf_puts(pdf, "/Filter [/ASCII85Decode]\n");
    long length_id = pdf_alloc_id(pdf);
    pdf_printf(pdf, "/Length %ld 0 R\n", length_id);
    pdf_puts(pdf, ">>\n");
    begin_stream(pdf);

    if (image->components != 1 && image->components != 3)
        pdf_error(pdf, PDF_FATAL_ERROR, "Bogus indexed colorspace");

    PDF_data_source src{};
    PDF_data_source_from_buf(pdf, &src, &image->palette[0][0], 3L * palette_entries(image));
    if (ascii) {
        pdf_ASCII85Encode(pdf, &src);
    } else {
        pdf_copy_source(pdf, &src);
        pdf_puts(pdf, "\n");
    }
    end_stream(pdf, length_id);
    return palette_id;
}

} // namespace

// Writes the image XObject: an optional palette stream, the image stream
// with its dictionary, and one length object after each stream. Object
// numbers follow one another: palette N, its length N+1, then the image
// and its length; without a palette the image is N and its length N+1.
void PDF_put_image(PDF *pdf, PDF_image *image)
{
    if (pdf_failed(pdf) || image == nullptr)
        return;
    bool ascii = pdf->info->binary_mode == 0;
    PDF_filter filter = image_filter(image);

    if (image->colorspace != DEVICE_GRAY && image->colorspace != DEVICE_RGB &&
        image->colorspace != DEVICE_CMYK)
        pdf_error(pdf, PDF_INTERNAL_ERROR, "Bad number of color components");

    // An object cannot stand inside the page's content stream.
    pdf_end_contents_section(pdf);

    long palette_id = 0;
    if (image->indexed != 0)
        palette_id = put_palette(pdf, image, ascii);

    long id = pdf_begin_obj(pdf, 0);
    int listed = pdf->xobject_res_count;
    pdf_add_res_xobject(pdf, id);
    if (!pdf_failed(pdf) && pdf->xobject_res_count == listed) {
        // Without its resource entry no page can name the image, and every
        // later image would be drawn under its predecessor's name: the
        // document cannot be completed.
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the resource entry for image %s",
                  image->filename != nullptr ? image->filename : "");
        pdf->failed = 1;
        return;
    }
    long length_id = pdf_alloc_id(pdf);
    if (pdf_failed(pdf))
        return;

    pdf_puts(pdf, "<<");
    image->number = pdf->image_count++;
    pdf_puts(pdf, "/Type /XObject\n");
    pdf_puts(pdf, "/Subtype /Image\n");
    pdf_printf(pdf, "/Name /I%d\n", image->number);
    pdf_printf(pdf, "/Width %u\n", image->width);
    pdf_printf(pdf, "/Height %u\n", image->height);
    pdf_printf(pdf, "/BitsPerComponent %d\n", image->bpc);
    pdf_puts(pdf, "/ColorSpace ");
    if (image->indexed != 0) {
        // Palette entries are RGB triples whatever the base space says.
        pdf_puts(pdf, "[/Indexed ");
        pdf_printf(pdf, "/%s %d %ld 0 R ]\n", "DeviceRGB", palette_entries(image) - 1, palette_id);
    } else {
        pdf_printf(pdf, "/%s\n", colorspace_name(image->colorspace));
    }

    // Adobe's programs store CMYK JPEG samples inverted; the Decode array
    // turns them back, or every reader shows a colour negative.
    if (image->components == 4 && image->adobe != 0)
        pdf_puts(pdf, "/Decode [1 0 1 0 1 0 1 0]\n");

    // Filters are applied in array order when reading, so ASCII85 comes
    // first; LZW's parameters then need a placeholder for that stage.
    if (ascii || filter != NONE) {
        pdf_puts(pdf, "/Filter [");
        if (ascii)
            pdf_puts(pdf, "/ASCII85Decode ");
        if (filter != NONE)
            pdf_printf(pdf, "/%s", pdf_filter_names[static_cast<std::size_t>(filter)]);
        pdf_puts(pdf, "]\n");
    }
    if (filter == LZW)
        pdf_puts(pdf, ascii ? "/DecodeParms [ null <</EarlyChange 0>>]\n"
                            : "/DecodeParms <</EarlyChange 0>>\n");

    pdf_printf(pdf, "/Length %ld 0 R\n", length_id);
    pdf_puts(pdf, ">>\n");
    begin_stream(pdf);
    if (ascii)
        pdf_ASCII85Encode(pdf, &image->src);
    else
        pdf_copy_source(pdf, &image->src);
    end_stream(pdf, length_id);
}

// Draws the image last put for this record: the unit square scaled to
// width*scale by height*scale at (x, y), inside q/Q, in a content section
// of its own (PDF_put_image has closed the previous one).
void PDF_execute_image(PDF *pdf, PDF_image *image, double x, double y, double scale)
{
    if (pdf_failed(pdf) || image == nullptr)
        return;
    if (scale == 0.0) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Scale factor 0 for image %s",
                  image->filename != nullptr ? image->filename : "");
        return;
    }
    if (!pdf_content_ready(pdf))
        return;

    pdf->procset |= image->components == 3 || image->indexed != 0 ? PROCSET_IMAGEC : PROCSET_IMAGEB;
    pdf_end_text(pdf);
    PDF_save(pdf);
    pdf_concat(pdf, PDF_matrix{static_cast<double>(image->width) * scale, 0.0, 0.0,
                               static_cast<double>(image->height) * scale, x, y});
    pdf_printf(pdf, "/I%d Do\n", image->number);
    PDF_restore(pdf);
}

void PDF_place_image(PDF *pdf, PDF_image *image, double x, double y, double scale)
{
    PDF_put_image(pdf, image);
    PDF_execute_image(pdf, image, x, y, scale);
}

// Closing releases the reader's resources even in a failed document, so
// nothing leaks.
void PDF_close_image(PDF *pdf, PDF_image *image)
{
    if (image != nullptr && image->close != nullptr)
        image->close(pdf, image);
}
