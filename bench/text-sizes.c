/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* text-sizes.c - two text pages by Folium and by cairo's PDF surface, and their sizes. */
#include <folium.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <stdio.h>
#include <string.h>

/* Writes a short Chinese page and a page of 60 Latin lines, each once with Folium and once with
   cairo at the same sizes and places, then prints the files' sizes and their ratio. Folium is
   given a font file and cairo a family name, so each pair of macros must stand for the same face,
   or the sizes compare different fonts. */
#define CJK_FILE "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc#0"
#define CJK_FAMILY "Noto Sans CJK JP"
#define LATIN_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#define LATIN_FAMILY "DejaVu Sans"

static const char latin[] = "The quick brown fox jumps over the lazy dog, 0123456789 (ÀÉÎÕÜ).";

/* Seeks to the end and takes the position as the size in bytes; -1 means that the file could not
   be opened. */
static long file_size(const char *path)
{
    long size;
    FILE *fp = fopen(path, "rb");
    if (fp == NULL)
        return -1;
    fseek(fp, 0, SEEK_END);
    size = ftell(fp);
    fclose(fp);
    return size;
}

/* Returns 0 only when the font loaded and PDF_close succeeded, which main tests before it measures
   the file. */
static int folium_page(const char *path, int cjk)
{
    PDF_info *info = PDF_get_info();
    FILE *fp = fopen(path, "wb");
    PDF *pdf;
    int i;
    if (info == NULL || fp == NULL)
        return -1;
    info->binary_mode = 1;
    info->compress = 1;
    info->minor_version = 4;
    pdf = PDF_open(fp, info);
    if (PDF_load_font(pdf, "F", cjk ? CJK_FILE : LATIN_FILE) != 0)
        return -1;
    PDF_begin_page(pdf, PDF_A4[0], PDF_A4[1]);
    /* The strings in this source are UTF-8, the accented letters of the Latin line included. */
    PDF_set_font(pdf, "F", cjk ? 24 : 10, PDF_UTF8);
    if (cjk)
        PDF_show_xy(pdf, "中文", 100, 700);
    else
        for (i = 0; i < 60; i++)
            PDF_show_xy(pdf, latin, 40, 800 - 12.0 * i);
    return PDF_close(pdf);
}

static int cairo_page(const char *path, int cjk)
{
    cairo_surface_t *surface = cairo_pdf_surface_create(path, 595, 842);
    cairo_t *cr = cairo_create(surface);
    int i;
    /* cairo reports no error for a family that is not installed but draws with a substitute. */
    cairo_select_font_face(cr, cjk ? CJK_FAMILY : LATIN_FAMILY, CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, cjk ? 24 : 10);
    if (cjk) {
        cairo_move_to(cr, 100, 842 - 700);
        cairo_show_text(cr, "中文");
    } else {
        for (i = 0; i < 60; i++) {
            cairo_move_to(cr, 40, 842 - (800 - 12.0 * i));
            cairo_show_text(cr, latin);
        }
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    /* The loop counter is reused for the result, since the status has to be read before the
       surface goes. */
    i = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? 0 : -1;
    cairo_surface_destroy(surface);
    return i;
}

/* text-sizes FOLDER: writes the four documents there and prints their sizes. */
int main(int argc, char **argv)
{
    const char *names[2] = {"cjk", "latin"};
    int k;
    if (argc != 2) {
        fprintf(stderr, "usage: text-sizes FOLDER\n");
        return 2;
    }
    printf("%-6s %10s %10s %7s\n", "page", "folium", "cairo", "ratio");
    for (k = 0; k < 2; k++) {
        char a[1024], b[1024];
        snprintf(a, sizeof a, "%s/folium-%s.pdf", argv[1], names[k]);
        snprintf(b, sizeof b, "%s/cairo-%s.pdf", argv[1], names[k]);
        /* k == 0 selects the Chinese page, so "cjk" must stay first in names. A failure ends the
           run at once, leaving the files written so far. */
        if (folium_page(a, k == 0) != 0 || cairo_page(b, k == 0) != 0) {
            fprintf(stderr, "text-sizes: %s failed\n", names[k]);
            return 1;
        }
        /* Both files are closed by now, so their sizes are final. A ratio below 1 means that
           Folium's is the smaller. */
        printf("%-6s %10ld %10ld %7.2f\n", names[k], file_size(a), file_size(b),
               (double)file_size(a) / (double)file_size(b));
    }
    return 0;
}
