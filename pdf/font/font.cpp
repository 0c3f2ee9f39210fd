// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// font.cpp - font selection, string widths and the font dictionaries written at close.
#include "font_internal.h"

#include <cstring>

constexpr std::array<const char *, 15> pdf_base14fonts = {
    "Courier",
    "Courier-Bold",
    "Courier-Oblique",
    "Courier-BoldOblique",
    "Helvetica",
    "Helvetica-Bold",
    "Helvetica-Oblique",
    "Helvetica-BoldOblique",
    "Symbol",
    "Times-Roman",
    "Times-Bold",
    "Times-Italic",
    "Times-BoldItalic",
    "ZapfDingbats",
    nullptr,
};

bool pdf_is_base14font(const char *name)
{
    for (const char *standard : pdf_base14fonts) {
        if (standard != nullptr && std::strcmp(standard, name) == 0)
            return true;
    }
    return false;
}

namespace {

// Bytes that stand in a PDF name as they are: printable ASCII but the
// delimiters and the escape character.
bool plain_in_name(unsigned char c)
{
    if (c < 0x21 || c > 0x7E)
        return false;
    for (char delimiter : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%', '#'}) {
        if (c == static_cast<unsigned char>(delimiter))
            return false;
    }
    return true;
}

} // namespace

bool pdf_name_has_escapes(const char *name)
{
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c != '\0'; ++c) {
        if (!plain_in_name(*c))
            return true;
    }
    return false;
}

void pdf_put_name(PDF *pdf, const char *name)
{
    if (pdf_failed(pdf))
        return;
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string_view text(name);
    pdf_writer *out = pdf_out(pdf);
    pdf_write(out, "/");
    // Runs of plain bytes go out whole; each other byte as # and two digits.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (plain_in_name(c))
            continue;
        pdf_write(out, text.substr(start, i - start));
        const char escape[3] = {'#', digits[c >> 4], digits[c & 15]};
        pdf_write(out, escape, sizeof escape);
        start = i + 1;
    }
    pdf_write(out, text.substr(start));
}

// Selecting a font writes "Tf" and sets the leading to the size. With no
// page open nothing is written and no font resource is made, but the
// metrics, size and encoding are still taken, so PDF_stringwidth measures
// in the font chosen.
void PDF_set_font(PDF *pdf, const char *name, double size, int encoding)
{
    if (pdf_failed(pdf) || name == nullptr)
        return;
    bool bogus = encoding != PDF_BUILTIN && encoding != PDF_MACROMAN && encoding != PDF_WINANSI;
    if (bogus)
        encoding = PDF_BUILTIN;
    if (pdf_content_ready(pdf)) {
        PDF_resource *node = pdf_add_res_font(pdf, name, encoding);
        // Without its entry the text that follows would be set in the
        // previous font or in none: memory ran out for something needed.
        if (node == nullptr && !pdf_failed(pdf))
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the resource entry for font %s",
                      name);
        if (node != nullptr && !pdf_failed(pdf)) {
            // The font dictionaries are written at close, after the pages.
            pdf_at_close(pdf, pdf_put_fonts);
            if (pdf_name_has_escapes(name))
                pdf_need_version(pdf, 2, "a font name written with #xx escapes");
            pdf_begin_text(pdf);
            // Clamped once, so one warning tells of a size out of range.
            double written = pdf_clamp_number(pdf, size);
            pdf_printf(pdf, "%s %s Tf\n", node->name, pdf_float(written).text);
            pdf_note_font(pdf);
            PDF_set_leading(pdf, written);
        }
    }

    if (bogus)
        pdf_error(pdf, PDF_WARNING, "Bogus encoding for font %s", name);
    // A font whose metrics cannot be read is still selected (the loader
    // has said so); the record then keeps the previous font's metrics.
    pdf_read_afm(pdf, name, encoding);
    if (pdf->font != nullptr) {
        pdf->font->encoding = encoding;
        pdf->font->size = size;
    }
}

double PDF_stringwidth(PDF *pdf, const char *text)
{
    if (pdf_failed(pdf) || pdf->font == nullptr || text == nullptr)
        return 0.0;
    const PDF_font *font = pdf->font;
    double width = 0.0;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c != '\0'; ++c)
        width += font->size * static_cast<double>(font->widths[*c]) / 1000.0;
    return width;
}

void pdf_put_fonts(PDF *pdf)
{
    int position = 0;
    for (PDF_resource *node = pdf != nullptr ? pdf->fonts : nullptr; node != nullptr;
         node = node->next) {
        if (pdf_failed(pdf))
            return;
        pdf_put_t1font(pdf, node->font_name, node->obj_id, position++, 1,
                       pdf_resource_encoding(node));
    }
}

// Each font resource is written with its own encoding.
void pdf_put_t1font(PDF *pdf, const char *name, long obj_id, int position, int embed, int encoding)
{
    if (pdf_failed(pdf) || pdf->font == nullptr || name == nullptr)
        return;
    // A standard font's dictionary names its encoding only: its metrics
    // are not needed again. Any other font's widths and descriptor come
    // from its metrics, read for this resource's encoding.
    if (!pdf_is_base14font(name) && !pdf_read_afm(pdf, name, encoding)) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't read metrics for font %s", name);
        return;
    }
    const char *encoding_name = encoding > PDF_BUILTIN && encoding <= PDF_WINANSI
                                    ? pdf_encoding_names[static_cast<std::size_t>(encoding)]
                                    : nullptr;

    // The standard fonts: a short dictionary, never a descriptor or program.
    if (pdf_is_base14font(name)) {
        pdf_begin_obj(pdf, obj_id);
        pdf_printf(pdf, "<</Type /Font\n/Subtype /Type1\n/Name /F%d\n", position);
        if (encoding_name != nullptr)
            pdf_printf(pdf, "/Encoding /%s\n", encoding_name);
        pdf_puts(pdf, "/BaseFont ");
        pdf_put_name(pdf, name);
        pdf_puts(pdf, "\n>>\nendobj\n");
        return;
    }

    // The font program is looked for before anything of the font is
    // written; without it the font keeps its widths and descriptor.
    pdf_t1data *t1 = nullptr;
    if (embed) {
        char *tried = nullptr;
        FILE *fontfile = pdf_open_font_file(pdf, name, "", &tried);
        // Memory that runs out for the name or for the reader's state costs
        // the font its program: that is no missing file, and no success.
        if (fontfile == nullptr && tried == nullptr) {
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to embed font %s", name);
        } else if (fontfile == nullptr) {
            pdf_error(pdf, PDF_WARNING, "Couldn't open font file %s", tried);
        } else {
            t1 = static_cast<pdf_t1data *>(PDF_malloc(sizeof(pdf_t1data), "pdf_put_t1font"));
            if (t1 == nullptr) {
                std::fclose(fontfile);
                pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to embed font %s", name);
            } else {
                t1->fontfile = fontfile;
            }
        }
        PDF_free(tried);
    }

    // Widths of all 256 codes, 16 to a line.
    pdf_begin_obj(pdf, obj_id);
    pdf_printf(pdf, "<</Type /Font\n/Subtype /Type1\n/Name /F%d\n", position);
    pdf_puts(pdf, "/FirstChar 0\n/LastChar 255\n/Widths [\n");
    for (int line = 0; line < 16; ++line) {
        for (int i = 0; i < 16; ++i)
            pdf_printf(pdf, " %d", pdf->font->widths[line * 16 + i]);
        pdf_puts(pdf, "\n");
    }
    pdf_puts(pdf, "]\n");
    if (encoding_name != nullptr)
        pdf_printf(pdf, "/Encoding /%s\n", encoding_name);
    pdf_puts(pdf, "/BaseFont ");
    pdf_put_name(pdf, name);
    pdf_puts(pdf, "\n");
    long descriptor_id = pdf_alloc_id(pdf);
    pdf_printf(pdf, "/FontDescriptor %ld 0 R\n>>\nendobj\n", descriptor_id);

    long fontfile_id = t1 != nullptr ? pdf_alloc_id(pdf) : 0;
    pdf_put_font_descriptor(pdf, name, descriptor_id, fontfile_id);
    if (t1 != nullptr) {
        pdf_put_font_file(pdf, fontfile_id, t1);
        std::fclose(t1->fontfile);
        PDF_free(t1);
    }
}
