// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// xobject.cpp - image XObjects with their palette, soft-mask and length objects, drawing and
// closing images.
#include "image_internal.h"

#include "../gstate/gstate_internal.h"

#include <cmath>

namespace {

int palette_bytes(const PDF_image *image)
{
    int entries = image->palette_size < 0     ? 0
                  : image->palette_size > 256 ? 256
                                              : image->palette_size;
    return 3 * entries;
}

// The palette as a stream of its own: RGB triples, raw with a closing
// newline in binary mode, ASCII85 in ASCII mode. Returns its object number.
long put_palette(PDF *pdf, PDF_image *image, int coding)
{
    pdf_stream palette;
    long palette_id = pdf_stream_begin(pdf, &palette, 0, coding);
    pdf_write_filters(pdf, coding, nullptr, nullptr, true, false);
    pdf_stream_data(pdf, &palette);

    PDF_data_source src{};
    PDF_data_source_from_buf(pdf, &src, &image->palette[0][0], palette_bytes(image));
    pdf_stream_copy(pdf, &palette, &src);
    if (coding == CODING_RAW)
        pdf_puts(pdf, "\n");
    pdf_stream_end(pdf, &palette);
    return palette_id;
}

// The ICC profile as a stream of its own, its device space as the
// alternate for readers without colour management. Returns its number, 0
// when the component count has no device space (the profile is left out).
long put_icc_profile(PDF *pdf, PDF_image *image, int coding)
{
    const char *alternate = pdf_device_space(image->icc_components);
    if (alternate == nullptr)
        return 0;
    pdf_stream profile;
    long id = pdf_stream_begin(pdf, &profile, 0, coding);
    pdf_printf(pdf, "/N %d\n/Alternate /%s\n", image->icc_components, alternate);
    pdf_write_filters(pdf, coding, nullptr, nullptr, true, false);
    pdf_stream_data(pdf, &profile);
    pdf_stream_copy(pdf, &profile, &image->icc);
    pdf_stream_end(pdf, &profile);
    return id;
}

// One image stream: its profile and palette first when it has them, then
// the image object with its dictionary and data, then its length. A
// resource gets the next /I name; a soft mask is named by its image only.
long put_xobject(PDF *pdf, PDF_image *image, long smask_id, bool resource)
{
    int coding = pdf_ascii(pdf) ? CODING_ASCII85 : CODING_RAW;
    pdf_image_objects objects{0, smask_id, 0};
    if (image->icc.fill != nullptr)
        objects.icc = put_icc_profile(pdf, image, coding);
    if (image->indexed != 0)
        objects.palette = put_palette(pdf, image, coding);

    // A resource is listed before anything of its object is written:
    // without its entry no page could name the image, and every later
    // image would be drawn under its predecessor's name, so the document
    // cannot be completed.
    long id = pdf_alloc_id(pdf);
    if (id == 0)
        return 0;
    if (resource) {
        int listed = pdf->xobject_res_count;
        pdf_add_res_xobject(pdf, id);
        if (!pdf_failed(pdf) && pdf->xobject_res_count == listed) {
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the resource entry for image %s",
                      image->filename != nullptr ? image->filename : "");
            pdf->failed = 1;
            return 0;
        }
    }
    pdf_stream xobject;
    if (pdf_stream_begin(pdf, &xobject, id, coding) == 0)
        return 0;
    pdf_puts(pdf, "/Type /XObject\n/Subtype /Image\n");
    if (resource) {
        image->number = pdf->image_count++;
        image->put_document = pdf;
        pdf_printf(pdf, "/Name /I%d\n", image->number);
    }
    pdf_write_image_entries(pdf, image, false, coding, objects);
    // A photograph whose blocks the document may share is copied by the
    // kernel, from an offset that is a multiple of the block size.
    long long shared = resource && coding == CODING_RAW ? pdf_jpeg_shared_length(pdf, image) : 0;
    if (shared > 0) {
        pdf_stream_data(pdf, &xobject, pdf_share_alignment);
        if (!pdf_failed(pdf))
            pdf_jpeg_share(pdf, image, shared);
    } else {
        pdf_stream_data(pdf, &xobject);
        pdf_stream_copy(pdf, &xobject, &image->src);
    }
    pdf_stream_end(pdf, &xobject);
    return id;
}

} // namespace

// Writes the image XObject: an optional soft mask and palette stream, the
// image stream with its dictionary, and one length object after each
// stream. Object numbers follow one another: palette N, its length N+1,
// then the image and its length; without a palette the image is N and its
// length N+1.
void PDF_put_image(PDF *pdf, PDF_image *given)
{
    if (pdf_failed(pdf) || given == nullptr)
        return;
    pdf_image_view view(pdf, given);
    PDF_image *image = view.get();
    // A record that cannot be written is the caller's mistake: the call is
    // refused with a warning, and the document goes on without the image.
    char why[200];
    if (const char *problem = pdf_image_problem(image, false, why)) {
        pdf_error(pdf, PDF_WARNING, "Image %s not written: %s",
                  image->filename != nullptr ? image->filename : "", problem);
        return;
    }

    pdf_need_version(pdf, PDF_image_minor_version(image), "an image");

    // An object cannot stand inside the page's content stream.
    pdf_end_contents_section(pdf);

    long smask_id = 0;
    if (image->soft_mask != nullptr && image->soft_mask != image)
        smask_id = put_xobject(pdf, image->soft_mask, 0, false);
    put_xobject(pdf, image, smask_id, true);
}

// Draws the image last put for this record: the unit square scaled to
// width*scale by height*scale at (x, y), inside q/Q, in a content section
// of its own (PDF_put_image has closed the previous one).
void PDF_execute_image(PDF *pdf, PDF_image *given, double x, double y, double scale)
{
    if (pdf_failed(pdf) || given == nullptr)
        return;
    pdf_image_view view(pdf, given);
    const PDF_image *image = view.get();
    const char *name = image->filename != nullptr ? image->filename : "";
    // A scale of 0 (or no number) draws the image nowhere, in a matrix
    // that some readers refuse: the call is refused instead.
    if (scale == 0.0 || !std::isfinite(scale)) {
        pdf_error(pdf, PDF_WARNING, "Scale factor %s for image %s: nothing drawn",
                  scale == 0.0 ? "0" : "that is no number", name);
        return;
    }
    // Its number means nothing in another document, or before it is put.
    if (image->put_document != pdf) {
        pdf_error(pdf, PDF_WARNING, "Image %s was not put", name);
        return;
    }
    if (!pdf_content_ready(pdf))
        return;

    // The page that draws the image names it among its resources.
    pdf_use_resource(pdf, pdf_xobject_resource(pdf, image->number));
    pdf->procset |= pdf_image_procset(image);
    pdf_end_text(pdf);
    PDF_save(pdf);
    pdf_concat(pdf, PDF_matrix{static_cast<double>(image->width) * scale, 0.0, 0.0,
                               static_cast<double>(image->height) * scale, x, y});
    pdf_printf(pdf, "/I%d Do\n", image->number);
    PDF_restore(pdf);
}

// An image that PDF_put_image refused is not drawn either; its warning
// has said why.
void PDF_place_image(PDF *pdf, PDF_image *image, double x, double y, double scale)
{
    if (pdf_failed(pdf) || image == nullptr)
        return;
    PDF *before = image->put_document;
    image->put_document = nullptr;
    PDF_put_image(pdf, image);
    if (image->put_document != pdf) {
        image->put_document = before;
        return;
    }
    PDF_execute_image(pdf, image, x, y, scale);
}

// Closing releases the reader's resources even in a failed document, so
// nothing leaks.
void PDF_close_image(PDF *pdf, PDF_image *image)
{
    if (image != nullptr && image->close != nullptr)
        image->close(pdf, image);
}
