/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* text_demo.c - a page of text in a standard font and a page in an embedded Type 1 font. */
#include "folium.h"

#include <stdio.h>
#include <string.h>

/* The fonts the demo uses. The folder given on the command line (or
   ./fonts) must hold:
     Helvetica.afm        metrics of the standard font (for example from
                          python3-matplotlib's mpl-data/fonts/pdfcorefonts)
     P052-Roman.afm       metrics of an URW font (fonts-urw-base35)
     P052-Roman           its program in ASCII form:
                          t1disasm P052-Roman.t1 | t1asm -a, with the
                          hexadecimal lines in upper case
   examples/make-font-folder.sh fills such a folder from those packages. */
static const char *const standard_font = "Helvetica";
static const char *const embedded_font = "P052-Roman";

static int readable(const char *folder, const char *name, const char *suffix)
{
    char path[1024];
    FILE *fp;
    if (snprintf(path, sizeof path, "%s/%s%s", folder, name, suffix) >= (int)sizeof path)
        return 0;
    fp = fopen(path, "r");
    if (fp == NULL) {
        fprintf(stderr, "text_demo: cannot read %s\n", path);
        return 0;
    }
    fclose(fp);
    return 1;
}

/* A line centred on the page, measured in the current font. */
static void centred(PDF *pdf, const char *text, double page_width, double y)
{
    PDF_show_xy(pdf, text, (page_width - PDF_stringwidth(pdf, text)) / 2, y);
}

static void standard_page(PDF *pdf)
{
    const double width = PDF_A5[0], height = PDF_A5[1];
    PDF_begin_page(pdf, width, height);
    PDF_set_font(pdf, standard_font, 20, PDF_WINANSI);
    centred(pdf, "Folium text demo", width, height - 60);

    PDF_set_font(pdf, standard_font, 11, PDF_WINANSI);
    PDF_set_leading(pdf, 15);
    PDF_set_text_pos(pdf, 40, height - 110);
    PDF_show(pdf, "This page uses Helvetica, one of the 14 standard");
    PDF_continue_text(pdf, "fonts: the file holds only its metrics and name.");
    PDF_continue_text(pdf, "WinAnsi characters: caf\xE9, na\xEFve, \x95 a bullet.");
    PDF_set_word_spacing(pdf, 6);
    PDF_continue_text(pdf, "Word spacing of six units.");
    PDF_set_word_spacing(pdf, 0);
    PDF_set_char_spacing(pdf, 2);
    PDF_continue_text(pdf, "Character spacing of two.");
    PDF_set_char_spacing(pdf, 0);
    PDF_set_horiz_scaling(pdf, 150);
    PDF_continue_text(pdf, "Horizontal scaling at 150 percent.");
    PDF_set_horiz_scaling(pdf, 100);
    PDF_set_text_rendering(pdf, 1);
    PDF_continue_text(pdf, "Outlined text (rendering mode 1).");
    PDF_set_text_rendering(pdf, 0);
    PDF_show(pdf, " Back to fill, then ");
    PDF_set_text_rise(pdf, 4);
    PDF_show(pdf, "raised");
    PDF_set_text_rise(pdf, 0);
    PDF_show(pdf, ".");

    {
        PDF_matrix slanted = {1, 0, 0.3, 1, 40, 120};
        PDF_set_font(pdf, standard_font, 14, PDF_WINANSI);
        PDF_set_text_matrix(pdf, slanted);
        PDF_show(pdf, "A slanted text matrix");
    }
    PDF_end_page(pdf);
}

static void embedded_page(PDF *pdf)
{
    const double width = PDF_A5[0], height = PDF_A5[1];
    PDF_begin_page(pdf, width, height);
    PDF_set_font(pdf, embedded_font, 20, PDF_WINANSI);
    centred(pdf, "An embedded Type 1 font", width, height - 60);
    PDF_set_font(pdf, embedded_font, 12, PDF_WINANSI);
    PDF_set_text_pos(pdf, 40, height - 110);
    PDF_show(pdf, "P052 Roman from the URW base 35 fonts,");
    PDF_continue_text(pdf, "embedded with its widths and font descriptor.");
    PDF_continue_text(pdf, "\xC0 la carte: \xE6sthetic Stra\xDF"
                           "e \x97 \x93quoted\x94.");
    PDF_end_page(pdf);
}

int main(int argc, char **argv)
{
    const char *output;
    PDF_info *info;
    FILE *fp;
    PDF *pdf;

    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        fprintf(stderr, "usage: text_demo OUTPUT.pdf [FONT-FOLDER]\n");
        return 1;
    }
    output = argv[1];
    info = PDF_get_info();
    if (info == NULL)
        return 1;
    /* The folder named, else the one the library looks in by default. */
    info->font_path = argc == 3 ? argv[2] : "./fonts";

    /* Missing fonts would only show at close; say so before writing. */
    if (!readable(info->font_path, standard_font, ".afm") ||
        !readable(info->font_path, embedded_font, ".afm") ||
        !readable(info->font_path, embedded_font, "")) {
        fprintf(stderr, "text_demo: run examples/make-font-folder.sh FOLDER first\n");
        PDF_free(info);
        return 1;
    }

    fp = fopen(output, "w");
    if (fp == NULL) {
        perror(output);
        PDF_free(info);
        return 1;
    }
    info->binary_mode = 1;
    info->creator = "text_demo";
    info->title = "Folium text demo";
    pdf = PDF_open(fp, info);
    if (pdf == NULL) {
        fclose(fp);
        remove(output);
        return 1;
    }
    standard_page(pdf);
    embedded_page(pdf);
    PDF_close(pdf); /* write errors end the program with status 99 */
    printf("wrote %s\n", output);
    return 0;
}
