/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* hello.c - writes one A4 page with a heading, a line of text and a JPEG photograph. */
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    PDF_info *info;
    PDF_image *photo;
    PDF *pdf;
    FILE *fp;
    double top;
    int status = EXIT_SUCCESS;

    if (argc != 4) {
        fprintf(stderr, "usage: hello output.pdf photo.jpg font-directory\n");
        return EXIT_FAILURE;
    }

    /* The options: a title for the document and the folder that holds the
       metrics (Helvetica.afm, ...) of the fonts used below. */
    info = PDF_get_info();
    if (info == NULL)
        return EXIT_FAILURE;
    info->title = "Hello from Folium";
    info->creator = "hello";
    info->font_path = argv[3];
    info->binary_mode = 1;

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
    PDF_begin_page(pdf, a4[0], a4[1]);
    PDF_add_outline(pdf, "Hello");
    top = a4[1] - 72.0;
    PDF_set_font(pdf, "Helvetica-Bold", 24.0, WINANSI);
    PDF_show_xy(pdf, "Hello from Folium", 72.0, top);
    PDF_set_font(pdf, "Helvetica", 12.0, WINANSI);
    PDF_show_xy(pdf, "A photograph, two points per pixel:", 72.0, top - 30.0);

    /* The JPEG data go into the file unchanged; the image may be closed as
       soon as it has been placed. */
    photo = PDF_open_JPEG(pdf, argv[2]);
    if (photo != NULL) {
        PDF_place_image(pdf, photo, 72.0, top - 50.0 - 2.0 * photo->height, 2.0);
        PDF_close_image(pdf, photo);
    } else {
        fprintf(stderr, "hello: %s is not a JPEG file Folium can embed\n", argv[2]);
        status = EXIT_FAILURE;
    }

    PDF_end_page(pdf);
    PDF_close(pdf);
    return status;
}
