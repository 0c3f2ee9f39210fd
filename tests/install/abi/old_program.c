/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* old_program.c - a program as it was written for release 0.6, built with that release's header.
 *
 *   old_program OUTPUT.pdf PHOTO.jpg
 *
 * It uses the short names of 0.6 (a4, WINANSI, DCT, DEVICE_GRAY, NONE), a
 * JPEG the library opens and a grey ramp in a PDF_image it fills itself. The
 * record is exactly as large as 0.6's PDF_image, on the heap, so that a
 * library that reads past it is caught by valgrind. Prints the photograph's
 * size and filter, and the ramp's samples go out as they were given. */
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { RAMP_WIDTH = 32, RAMP_HEIGHT = 8 };

int main(int argc, char **argv)
{
    static unsigned char samples[RAMP_WIDTH * RAMP_HEIGHT];
    PDF_info *info;
    PDF_image *ramp;
    PDF_image *photo;
    FILE *fp;
    PDF *pdf;
    int row, col;

    if (argc != 3) {
        fprintf(stderr, "usage: old_program output.pdf photo.jpg\n");
        return 2;
    }
    for (row = 0; row < RAMP_HEIGHT; ++row)
        for (col = 0; col < RAMP_WIDTH; ++col)
            samples[row * RAMP_WIDTH + col] = (unsigned char)(col * 255 / (RAMP_WIDTH - 1));

    info = PDF_get_info();
    fp = fopen(argv[1], "wb");
    if (info == NULL || fp == NULL)
        return 1;
    info->title = "Written by a 0.6 program";
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return 1;

    PDF_begin_page(pdf, a4[0], a4[1]);
    PDF_add_outline(pdf, "Old program");
    PDF_set_font(pdf, "Helvetica", 14.0, WINANSI);
    PDF_show_xy(pdf, "Written by a 0.6 program", 72.0, a4[1] - 72.0);

    ramp = malloc(sizeof *ramp);
    if (ramp == NULL)
        return 1;
    memset(ramp, 0, sizeof *ramp);
    ramp->filename = "ramp";
    ramp->width = RAMP_WIDTH;
    ramp->height = RAMP_HEIGHT;
    ramp->bpc = 8;
    ramp->components = 1;
    ramp->filter = NONE;
    ramp->colorspace = DEVICE_GRAY;
    PDF_data_source_from_buf(pdf, &ramp->src, samples, (long)sizeof samples);
    PDF_place_image(pdf, ramp, 72.0, 500.0, 8.0);
    PDF_execute_image(pdf, ramp, 72.0, 400.0, 4.0);
    PDF_place_inline_image(pdf, ramp, 72.0, 300.0, 2.0);

    photo = PDF_open_JPEG(pdf, argv[2]);
    if (photo == NULL)
        return 1;
    printf("%ux%u %s\n", photo->width, photo->height, photo->filter == DCT ? "DCT" : "other");
    PDF_place_image(pdf, photo, 72.0, 100.0, 1.0);
    PDF_close_image(pdf, photo);

    PDF_close(pdf);
    free(ramp);
    return 0;
}
