// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_load.cpp - finds a font's AFM file and copies its metrics into the document's font record.
#include "afm_internal.h"
#include "font_internal.h"

#include <cstring>

namespace {

// An allocated text holding prefix + separator + name + suffix; null
// when memory runs out (PDF_malloc has then said so).
char *compose_name(const char *prefix, const char *separator, const char *name, const char *suffix)
{
    std::size_t lengths[] = {std::strlen(prefix), std::strlen(separator), std::strlen(name),
                             std::strlen(suffix)};
    std::size_t total = lengths[0] + lengths[1] + lengths[2] + lengths[3];
    char *text = static_cast<char *>(PDF_malloc(total + 1, "pdf_open_font_file"));
    if (text == nullptr)
        return nullptr;
    char *end = text;
    for (const char *part : {prefix, separator, name, suffix}) {
        std::size_t length = std::strlen(part);
        std::memcpy(end, part, length);
        end += length;
    }
    *end = '\0';
    return text;
}

// Opens a composed name unless it is longer than file names may be: such
// a name is refused rather than cut into the name of some other file.
FILE *open_composed(const char *composed)
{
    if (composed == nullptr || std::strlen(composed) > PDF_FILENAME_MAX)
        return nullptr;
    return std::fopen(composed, "r");
}

// Copies at most 63 characters of an AFM text into a 64-byte field of the
// font record; a text the file did not give becomes the empty text.
void copy_field(char (&field)[64], const char *text)
{
    std::size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > sizeof field - 1)
        length = sizeof field - 1;
    if (length > 0)
        std::memcpy(field, text, length);
    field[length] = '\0';
}

// Releases the parser's tree on every way out of pdf_read_afm.
struct TreeHolder {
    AFM_font_info *info = nullptr;
    TreeHolder() = default;
    TreeHolder(const TreeHolder &) = delete;
    TreeHolder &operator=(const TreeHolder &) = delete;
    ~TreeHolder() { freeStorage(info); }
};

struct NameHolder {
    char *name = nullptr;
    NameHolder() = default;
    NameHolder(const NameHolder &) = delete;
    NameHolder &operator=(const NameHolder &) = delete;
    ~NameHolder() { PDF_free(name); }
};

} // namespace

FILE *pdf_open_font_file(PDF *pdf, const char *name, const char *suffix, char **tried)
{
    *tried = compose_name("", "", name, suffix);
    FILE *fp = open_composed(*tried);
    const char *path = pdf->info != nullptr ? pdf->info->font_path : nullptr;
    if (fp == nullptr && path != nullptr && *path != '\0') {
        PDF_free(*tried);
        *tried = compose_name(path, "/", name, suffix);
        fp = open_composed(*tried);
    }
    return fp;
}

int pdf_read_afm(PDF *pdf, const char *name, int encoding)
{
    if (pdf_failed(pdf) || pdf->font == nullptr || name == nullptr)
        return 0;

    NameHolder filename;
    FILE *fp = pdf_open_font_file(pdf, name, ".afm", &filename.name);
    if (fp == nullptr) {
        pdf_error(pdf, PDF_WARNING, "Couldn't open AFM file for font %s", name);
        return 0;
    }

    // The tree is released before any report, so that a handler that ends
    // the program leaves nothing behind either.
    TreeHolder tree;
    int result = pdf_parseFile(fp, &tree.info, AFM_GLOBALS | AFM_WIDTHS | AFM_METRICS);
    std::fclose(fp);
    if (result != AFM_OK || tree.info->global_info == nullptr) {
        freeStorage(tree.info);
        tree.info = nullptr;
        pdf_error(pdf, PDF_FATAL_ERROR, "Error parsing AFM file %s", filename.name);
        return 0;
    }
    const AFM_font_info *info = tree.info;
    const AFM_global_info *g = info->global_info;
    if (info->char_metrics == nullptr) {
        freeStorage(tree.info);
        tree.info = nullptr;
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't parse char metrics in AFM file %s",
                  filename.name);
        return 0;
    }

    // A font whose scheme is exactly AdobeStandardEncoding is a text font;
    // any other scheme, or none, makes a symbol font.
    bool text_font = g->encoding_scheme != nullptr &&
                     std::strcmp(g->encoding_scheme, "AdobeStandardEncoding") == 0;
    if (encoding != BUILTIN && !text_font)
        pdf_error(pdf, PDF_WARNING, "Symbol font %s doesn't use builtin encoding", name);
    else if (encoding == BUILTIN && text_font)
        pdf_error(pdf, PDF_WARNING, "Text font %s uses builtin encoding", name);

    // Widths through the encoding's glyph names, or by the codes of the
    // file where the encoding has no vector (built-in, MacExpert).
    PDF_font *font = pdf->font;
    const pdf_glyph_vector *vector =
        encoding >= 0 && encoding < static_cast<int>(pdf_encoding.size())
            ? pdf_encoding[static_cast<std::size_t>(encoding)]
            : nullptr;
    int widths[256] = {};
    if (vector != nullptr) {
        for (std::size_t code = 0; code < 256; ++code) {
            const char *glyph = (*vector)[code];
            if (glyph == nullptr)
                continue;
            for (int i = 0; i < info->char_count; ++i) {
                const char *entry = info->char_metrics[i].name;
                if (entry != nullptr && std::strcmp(entry, glyph) == 0) {
                    widths[code] = info->char_metrics[i].wx;
                    break;
                }
            }
        }
    } else {
        for (int i = 0; i < info->char_count; ++i) {
            int code = info->char_metrics[i].code;
            if (code >= 0 && code <= 255)
                widths[code] = info->char_metrics[i].wx;
        }
    }
    std::memcpy(font->widths, widths, sizeof widths);

    copy_field(font->font_name, g->font_name);
    copy_field(font->weight, g->weight);
    copy_field(font->encoding_scheme, g->encoding_scheme);
    font->italic_angle = g->italic_angle;
    font->is_fixed_pitch = g->is_fixed_pitch;
    font->font_bbox = g->font_bbox;
    font->underline_position = g->underline_position;
    font->underline_thickness = g->underline_thickness;
    font->cap_height = g->cap_height;
    font->ascender = g->ascender;
    font->descender = g->descender;
    font->std_vw = g->std_vw;
    font->std_hw = g->std_hw;

    // Without a stem width in the file, guess one from the weight.
    if (font->std_vw == 0) {
        if (std::strcmp(font->weight, "Semibold") == 0)
            font->std_vw = 105;
        else if (std::strcmp(font->weight, "Bold") == 0)
            font->std_vw = 130;
        else
            font->std_vw = 75;
    }
    return 1;
}
