/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* scripts.c - one page per script in installed fonts, shaped, or shown a character at a time. */
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each sample: the font file, the family fontconfig knows it by, the text. */
static const char *const samples[][3] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans",
     "Café naïve, office — Zażółć gęślą"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", "Ελληνικά και Русский"},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc#0", "Noto Sans CJK JP",
     "中文 日本語のテキスト"},
    {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "Noto Sans Arabic",
     "مرحبا بالعالم"},
    {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", "Noto Sans Hebrew", "שלום עולם"},
    {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", "Noto Sans Devanagari",
     "नमस्ते दुनिया क्षत्रिय"},
};
#define SAMPLE_COUNT (sizeof samples / sizeof samples[0])

/* scripts OUTPUT.pdf       one page per sample, each line shaped whole
   scripts OUTPUT.pdf split the same, each character shown on its own: no
                            joining, no reordering, as a text stack that
                            does not shape would draw it
   scripts --list           the samples, one "family<TAB>text" a line */
int main(int argc, char **argv)
{
    PDF_info *info;
    PDF *pdf;
    FILE *fp;
    size_t i;
    int split;

    if (argc == 2 && strcmp(argv[1], "--list") == 0) {
        for (i = 0; i < SAMPLE_COUNT; i++)
            printf("%s\t%s\n", samples[i][1], samples[i][2]);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: scripts OUTPUT.pdf [split] | scripts --list\n");
        return 2;
    }
    split = argc == 3 && strcmp(argv[2], "split") == 0;
    info = PDF_get_info();
    if (info == NULL)
        return 1;
    info->minor_version = 4; /* Type 0 fonts, CFF programs */
    fp = fopen(argv[1], "wb");
    if (fp == NULL) {
        perror(argv[1]);
        PDF_free(info);
        return 1;
    }
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return 1;
    for (i = 0; i < SAMPLE_COUNT; i++) {
        char name[16];
        snprintf(name, sizeof name, "F%u", (unsigned)i);
        if (PDF_load_font(pdf, name, samples[i][0]) != 0)
            break;
        PDF_begin_page(pdf, 500, 60);
        PDF_set_font(pdf, name, 24, PDF_UTF8);
        PDF_set_text_pos(pdf, 10, 20);
        if (!split) {
            PDF_show(pdf, samples[i][2]);
        } else {
            const char *p = samples[i][2];
            while (*p != '\0') {
                char one[8] = {0};
                size_t n = 1;
                while (n < sizeof one - 1 && (p[n] & 0xC0) == 0x80)
                    n++;
                memcpy(one, p, n);
                PDF_show(pdf, one);
                p += n;
            }
        }
        PDF_end_page(pdf);
    }
    return PDF_close(pdf) == 0 && i == SAMPLE_COUNT ? 0 : 1;
}
