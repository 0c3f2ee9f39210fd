/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* standard_fonts.c - two standard fonts in two encodings on one page, with no metrics file. */
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>

/* Writes OUTPUT with "Café" in Helvetica (WinAnsi) and "abg" in Symbol (its
   own encoding, where those letters are alpha, beta and gamma), and prints
   the width of "Hello" in Helvetica at 20 points. */
int main(int argc, char **argv)
{
    PDF_info *info;
    PDF *pdf;
    FILE *fp;

    if (argc != 2) {
        fprintf(stderr, "usage: standard_fonts output.pdf\n");
        return EXIT_FAILURE;
    }
    info = PDF_get_info();
    fp = fopen(argv[1], "wb");
    if (info == NULL || fp == NULL)
        return EXIT_FAILURE;
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return EXIT_FAILURE;
    PDF_begin_page(pdf, 300, 200);
    PDF_set_font(pdf, "Helvetica", 20.0, PDF_WINANSI);
    printf("%.2f\n", PDF_stringwidth(pdf, "Hello"));
    PDF_show_xy(pdf, "Caf\xe9", 20.0, 150.0);
    PDF_set_font(pdf, "Symbol", 20.0, PDF_BUILTIN);
    PDF_show_xy(pdf, "abg", 20.0, 100.0);
    PDF_close(pdf);
    return EXIT_SUCCESS;
}
