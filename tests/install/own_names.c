/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* own_names.c - a program with its own NONE, LZW, letter and a4 beside folium.h, short names off.
 */
#define FOLIUM_NO_SHORT_NAMES
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>

/* Names earlier releases took for themselves: an enumeration and two
   variables of the program's own, one of them visible to the linker. */
enum compression { NONE, LZW, DEFLATE };
static const double letter[2] = {8.5, 11.0};
double a4 = 4.0;

/* Writes OUTPUT: a Letter page with a grey ramp and a line of text, and
   prints the program's own values. */
int main(int argc, char **argv)
{
    static unsigned char ramp[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                     136, 153, 170, 187, 204, 221, 238, 255};
    enum compression mine = LZW;
    PDF_image image = {0};
    PDF_info *info;
    PDF *pdf;
    FILE *fp;

    if (argc != 2) {
        fprintf(stderr, "usage: own_names output.pdf\n");
        return EXIT_FAILURE;
    }
    info = PDF_get_info();
    fp = fopen(argv[1], "wb");
    if (info == NULL || fp == NULL)
        return EXIT_FAILURE;
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return EXIT_FAILURE;
    PDF_begin_page(pdf, PDF_LETTER[0], PDF_LETTER[1]);
    PDF_set_font(pdf, "Helvetica", 12.0, PDF_WINANSI);
    PDF_show_xy(pdf, "Own names", 72.0, 720.0);
    image.width = 16;
    image.height = 1;
    image.bpc = 8;
    image.components = 1;
    image.filter = PDF_FILTER_NONE;
    image.colorspace = PDF_DEVICE_GRAY;
    PDF_data_source_from_buf(pdf, &image.src, ramp, (long)sizeof ramp);
    PDF_place_image(pdf, &image, 72.0, 600.0, 20.0);
    printf("%d %g %g %g\n", (int)mine, letter[0], letter[1], a4);
    return PDF_close(pdf) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
