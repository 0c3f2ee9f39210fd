// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inline.cpp - inline images: BI, the abbreviated dictionary, ID, the data and EI in the content
// stream.
#include "image_internal.h"

#include "../gstate/gstate_internal.h"

// Writes the image into the open content stream as BI ... ID data EI,
// inside q/Q with the matrix that scales the unit square to the image.
// The dictionary names the image's own filter, so compressed data is
// decoded as such; ASCII mode puts ASCII85 in front of it. The data pass
// their chain into the content stream's.
void PDF_place_inline_image(PDF *pdf, PDF_image *given, double x, double y, double scale)
{
    if (pdf_failed(pdf) || given == nullptr || !pdf_content_ready(pdf))
        return;
    pdf_image_view view(pdf, given);
    PDF_image *image = view.get();
    // PDF keeps JPEG 2000 data out of content streams.
    if (image->filter == PDF_FILTER_JPX) {
        pdf_error(pdf, PDF_WARNING, "JPEG 2000 image %s cannot be placed inline",
                  image->filename != nullptr ? image->filename : "");
        return;
    }
    // Checked before anything is written: a refused record leaves the
    // content stream as it was, with a warning.
    char why[200];
    if (const char *problem = pdf_image_problem(image, true, why)) {
        pdf_error(pdf, PDF_WARNING, "Inline image %s not written: %s",
                  image->filename != nullptr ? image->filename : "", problem);
        return;
    }
    int coding = pdf_ascii(pdf) ? CODING_ASCII85 : CODING_RAW;

    pdf->procset |= pdf_image_procset(image);
    pdf_end_text(pdf);
    PDF_save(pdf);
    pdf_concat(pdf, PDF_matrix{static_cast<double>(image->width) * scale, 0.0, 0.0,
                               static_cast<double>(image->height) * scale, x, y});

    pdf_puts(pdf, "BI\n");
    pdf_write_image_entries(pdf, image, true, coding, pdf_image_objects{});
    pdf_puts(pdf, "ID ");
    if (pdf_failed(pdf))
        return;
    pdf_chain data;
    pdf_chain_begin(&data, coding, pdf_out(pdf));
    pdf_pump(pdf, &image->src, data.head, &pdf->internal->sink);
    bool underrun = pdf_chain_taken(&data) == 0;
    pdf_chain_finish(&data);
    if (underrun)
        pdf_error(pdf, PDF_WARNING, "Data underrun in pdf_ASCII85Encode");
    pdf_puts(pdf, "EI\n");
    PDF_restore(pdf);
}
