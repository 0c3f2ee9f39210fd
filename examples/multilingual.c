/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* multilingual.c - a one-page report in four scripts: a title, paragraphs, a table with rules, a
 * page number. */
#include <folium.h>

#include <stdio.h>

/* Fonts of Debian's fonts-dejavu-core, fonts-noto-core and fonts-noto-cjk. */
static const char *const fonts[][2] = {
    {"Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Sans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"Arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"},
    {"Devanagari", "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"},
    {"CJK", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc#2"},
};

/* One paragraph per script, each in its font. */
static const char *const paragraphs[][2] = {
    {"Sans", "Folium writes text in any language its fonts cover: this report sets Latin, "
             "Greek and Cyrillic (Ελληνικά, Русский) in DejaVu Sans, and the paragraphs "
             "below in Noto fonts, each shaped, subset and searchable."},
    {"Arabic", "تكتب هذه المكتبة النصوص العربية من اليمين إلى اليسار، وتصل الحروف بعضها ببعض "
               "كما يكتبها الناس."},
    {"Devanagari", "यह पुस्तकालय हिंदी के संयुक्ताक्षर और मात्राएँ सही क्रम में लिखता है, ताकि पाठ "
                   "पढ़ा और खोजा जा सके।"},
    {"CJK", "本报告的中文段落没有空格，行在汉字之间断开。日本語の文も同じように折り返されます。"},
};

/* The table: a language and its greeting. */
static const char *const rows[][3] = {
    {"Language", "Sans-Bold", "Greeting"}, {"Polish", "Sans", "Dzień dobry"},
    {"Greek", "Sans", "Καλημέρα"},         {"Arabic", "Arabic", "مرحبا"},
    {"Hindi", "Devanagari", "नमस्ते"},       {"Chinese", "CJK", "你好"},
};

int main(int argc, char **argv)
{
    const double width = PDF_A4[0], height = PDF_A4[1], margin = 56;
    double y = height - margin;
    double box_height[sizeof paragraphs / sizeof paragraphs[0]];
    PDF_info *info;
    FILE *fp;
    PDF *pdf;
    size_t i;

    if (argc != 2) {
        fprintf(stderr, "usage: multilingual OUTPUT.pdf\n");
        return 2;
    }
    info = PDF_get_info();
    if (info == NULL)
        return 1;
    info->minor_version = 4; /* Type 0 fonts and CFF programs need PDF 1.3 */
    info->compress = 1;
    info->title = "A report in four scripts";
    fp = fopen(argv[1], "wb");
    if (fp == NULL) {
        perror(argv[1]);
        PDF_free(info);
        return 1;
    }
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return 1;
    /* A font that cannot be loaded has been reported; the report is not written. */
    for (i = 0; i < sizeof fonts / sizeof fonts[0]; i++) {
        if (PDF_load_font(pdf, fonts[i][0], fonts[i][1]) != 0) {
            PDF_close(pdf);
            return 1;
        }
    }

    /* The paragraphs' boxes are measured before the page is begun: with no
       page open a text box writes nothing and says how much it would take.
       A box of n lines is the font's ascent and descent high, and n - 1
       leadings more. */
    PDF_set_leading_factor(pdf, 1.35);
    for (i = 0; i < sizeof paragraphs / sizeof paragraphs[0]; i++) {
        const char *text = paragraphs[i][1];
        int placed;
        PDF_set_font(pdf, paragraphs[i][0], 11, PDF_UTF8);
        box_height[i] = (pdf->font->ascender - pdf->font->descender) * 11 / 1000.0;
        while ((placed = PDF_text_box(pdf, text, margin, 0, width - 2 * margin, box_height[i],
                                      PDF_ALIGN_JUSTIFY)) >= 0 &&
               text[placed] != '\0' && box_height[i] < height)
            box_height[i] += 11 * 1.35;
    }

    PDF_begin_page(pdf, width, height);
    PDF_set_font(pdf, "Sans-Bold", 20, PDF_UTF8);
    PDF_show_xy(pdf, info->title, margin, y - 20);
    PDF_setlinewidth(pdf, 1);
    PDF_moveto(pdf, margin, y - 28);
    PDF_lineto(pdf, width - margin, y - 28);
    PDF_stroke(pdf);
    y -= 44;

    /* The Arabic paragraph is set against the right edge, where it begins. */
    for (i = 0; i < sizeof paragraphs / sizeof paragraphs[0]; i++) {
        PDF_set_font(pdf, paragraphs[i][0], 11, PDF_UTF8);
        PDF_text_box(pdf, paragraphs[i][1], margin, y - box_height[i], width - 2 * margin,
                     box_height[i], i == 1 ? PDF_ALIGN_RIGHT : PDF_ALIGN_JUSTIFY);
        y -= box_height[i] + 10;
    }

    /* The table, a rule under each row. */
    y -= 10;
    PDF_setlinewidth(pdf, 0.5);
    for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        PDF_set_font(pdf, i == 0 ? "Sans-Bold" : "Sans", 11, PDF_UTF8);
        PDF_show_xy(pdf, rows[i][0], margin + 6, y);
        PDF_set_font(pdf, i == 0 ? "Sans-Bold" : rows[i][1], 11, PDF_UTF8);
        PDF_show_xy(pdf, rows[i][2], margin + 160, y);
        PDF_moveto(pdf, margin, y - 6);
        PDF_lineto(pdf, margin + 320, y - 6);
        PDF_stroke(pdf);
        y -= 22;
    }

    PDF_set_font(pdf, "Sans", 9, PDF_UTF8);
    PDF_show_xy(pdf, "Page 1 of 1", width - margin - PDF_stringwidth(pdf, "Page 1 of 1"), 30);
    PDF_end_page(pdf);
    return PDF_close(pdf) == 0 ? 0 : 1;
}
