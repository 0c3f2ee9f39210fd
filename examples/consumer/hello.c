/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* hello.c - one A4 page: a heading and its rule, a coloured box and a JPEG photograph. */
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    const char *heading = "Hello from Folium";
    PDF_info *info;
    PDF_image *photo;
    PDF *pdf;
    FILE *fp;
    double top;
    int status = EXIT_SUCCESS;

    if (argc != 3) {
        fprintf(stderr, "usage: hello output.pdf photo.jpg\n");
        return EXIT_FAILURE;
    }

    /* The options: a title for the document, raw image data, and the page
       content Flate-compressed. */
    info = PDF_get_info();
    if (info == NULL)
        return EXIT_FAILURE;
    info->title = "Hello from Folium";
    info->creator = "hello";
    info->binary_mode = 1;
    info->compress = 1;

    /* From PDF_open on, the document owns the stream and the options. */
    fp = fopen(argv[1], "wb");
    if (fp == NULL) {
        perror(argv[1]);
        PDF_free(info);
        return EXIT_FAILURE;
    }
    pdf = PDF_open(fp, info);
    if (pdf == NULL) {
        fclose(fp);
        PDF_free(info);
        return EXIT_FAILURE;
    }

    /* Coordinates are in points (1/72 inch) from the lower-left corner. */
    PDF_begin_page(pdf, PDF_A4[0], PDF_A4[1]);
    PDF_add_outline(pdf, "Hello");
    top = PDF_A4[1] - 72.0;
    PDF_set_font(pdf, "Helvetica-Bold", 24.0, PDF_WINANSI);
    PDF_show_xy(pdf, heading, 72.0, top);

    /* A rule under the heading, as long as the heading is wide. */
    PDF_setlinewidth(pdf, 1.5);
    PDF_moveto(pdf, 72.0, top - 8.0);
    PDF_lineto(pdf, 72.0 + PDF_stringwidth(pdf, heading), top - 8.0);
    PDF_stroke(pdf);

    /* A box filled in light blue and outlined in dark blue, with a line of
       text in it: text is filled too, so the fill colour goes back to
       black first. */
    PDF_setrgbcolor_fill(pdf, 0.85, 0.9, 1.0);
    PDF_setrgbcolor_stroke(pdf, 0.1, 0.2, 0.6);
    PDF_rect(pdf, 72.0, top - 60.0, PDF_A4[0] - 144.0, 32.0);
    PDF_fill_stroke(pdf);
    PDF_setgray_fill(pdf, 0.0);
    PDF_set_font(pdf, "Helvetica", 12.0, PDF_WINANSI);
    PDF_show_xy(pdf, "A photograph, two points per pixel:", 84.0, top - 48.0);

    /* The JPEG data go into the file unchanged; the image may be closed as
       soon as it has been placed. */
    photo = PDF_open_JPEG(pdf, argv[2]);
    if (photo != NULL) {
        PDF_place_image(pdf, photo, 72.0, top - 76.0 - 2.0 * photo->height, 2.0);
        PDF_close_image(pdf, photo);
    } else {
        fprintf(stderr, "hello: %s is not a JPEG file Folium can embed\n", argv[2]);
        status = EXIT_FAILURE;
    }

    /* PDF_close says whether the document is complete. */
    PDF_end_page(pdf);
    if (PDF_close(pdf) != 0) {
        fprintf(stderr, "hello: %s is incomplete\n", argv[1]);
        status = EXIT_FAILURE;
    }
    return status;
}
