/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* short_names.c - a program written for earlier releases, with their short names, still builds. */
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>

/* Writes OUTPUT: an A4 page with a grey ramp and a line of text, every
   name as earlier releases spelt it. */
int main(int argc, char **argv)
{
    static unsigned char ramp[4] = {0, 85, 170, 255};
    PDF_image image = {0};
    AFM_bbox box = {0, 0, 0, 0};
    PDF_info *info;
    PDF *pdf;
    FILE *fp;

    if (argc != 2) {
        fprintf(stderr, "usage: short_names output.pdf\n");
        return EXIT_FAILURE;
    }
    info = PDF_get_info();
    fp = fopen(argv[1], "wb");
    if (info == NULL || fp == NULL)
        return EXIT_FAILURE;
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return EXIT_FAILURE;
    PDF_begin_page(pdf, a4[0], a4[1]);
    PDF_set_font(pdf, "Times-Roman", 12.0, WINANSI);
    PDF_show_xy(pdf, "Short names", 72.0, a4[1] - letter[1] + 720.0);
    image.width = 4;
    image.height = 1;
    image.bpc = 8;
    image.components = 1;
    image.filter = NONE;
    image.colorspace = DEVICE_GRAY;
    PDF_data_source_from_buf(pdf, &image.src, ramp, (long)sizeof ramp);
    PDF_place_image(pdf, &image, 72.0, 600.0, 50.0);
    printf("%d %d %d\n", box.urx, (int)DCT, (int)DEVICE_RGB);
    return PDF_close(pdf) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
