// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// type0.cpp - a TrueType or OpenType font written at close: Type0 and CIDFont, subset, /W,
// /ToUnicode.
#include "font_internal.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstring>

namespace {

// Holders that give HarfBuzz's objects back on every way out.
struct SubsetHolder {
    hb_subset_input_t *input = nullptr;
    hb_subset_plan_t *plan = nullptr;
    hb_face_t *face = nullptr;
    hb_blob_t *blob = nullptr;
    SubsetHolder() = default;
    SubsetHolder(const SubsetHolder &) = delete;
    SubsetHolder &operator=(const SubsetHolder &) = delete;
    ~SubsetHolder() { clear(); }
    void clear()
    {
        hb_blob_destroy(blob);
        hb_face_destroy(face);
        hb_subset_plan_destroy(plan);
        hb_subset_input_destroy(input);
        blob = nullptr;
        face = nullptr;
        plan = nullptr;
        input = nullptr;
    }
};

struct CodeHolder {
    unsigned *codes = nullptr;
    CodeHolder() = default;
    CodeHolder(const CodeHolder &) = delete;
    CodeHolder &operator=(const CodeHolder &) = delete;
    ~CodeHolder() { PDF_free(codes); }
};

// Tables a PDF reader never reads from an embedded font: the layout
// tables (the text is shaped already), the glyph names and the other
// tables of shaping and of other platforms. Leaving out GSUB also keeps
// the subset to the glyphs drawn (and their components), where HarfBuzz
// would otherwise add every glyph a substitution could reach.
constexpr hb_tag_t dropped_tables[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('m', 'o', 'r', 't'),
    HB_TAG('D', 'S', 'I', 'G'), HB_TAG('V', 'O', 'R', 'G'), HB_TAG('v', 'h', 'e', 'a'),
    HB_TAG('v', 'm', 't', 'x'), HB_TAG('h', 'd', 'm', 'x'), HB_TAG('L', 'T', 'S', 'H'),
    HB_TAG('V', 'D', 'M', 'X'), HB_TAG('P', 'C', 'L', 'T'), HB_TAG('c', 'm', 'a', 'p'),
    HB_TAG('E', 'B', 'D', 'T'), HB_TAG('E', 'B', 'L', 'C'), HB_TAG('E', 'B', 'S', 'C'),
    HB_TAG('C', 'B', 'D', 'T'), HB_TAG('C', 'B', 'L', 'C'), HB_TAG('s', 'b', 'i', 'x'),
    HB_TAG('C', 'O', 'L', 'R'), HB_TAG('C', 'P', 'A', 'L'), HB_TAG('S', 'V', 'G', ' '),
    HB_TAG('m', 'e', 't', 'a'), HB_TAG('S', 'T', 'A', 'T'), HB_TAG('f', 'v', 'a', 'r'),
    HB_TAG('g', 'v', 'a', 'r'), HB_TAG('a', 'v', 'a', 'r'), HB_TAG('H', 'V', 'A', 'R'),
    HB_TAG('M', 'V', 'A', 'R'), HB_TAG('c', 'v', 'a', 'r'),
};

// Tables a subset can also do without, when a damaged one stops it.
constexpr hb_tag_t optional_tables[] = {
    HB_TAG('n', 'a', 'm', 'e'), HB_TAG('p', 'o', 's', 't'), HB_TAG('O', 'S', '/', '2'),
    HB_TAG('c', 'v', 't', ' '), HB_TAG('f', 'p', 'g', 'm'), HB_TAG('p', 'r', 'e', 'p'),
    HB_TAG('g', 'a', 's', 'p'), HB_TAG('F', 'F', 'T', 'M'), HB_TAG('V', 'V', 'A', 'R'),
};

// One try at the subset of the glyphs drawn; subset->blob stays null
// when HarfBuzz could not make it.
void make_subset(const pdf_loaded_font *f, bool minimal, SubsetHolder *subset)
{
    subset->clear();
    subset->input = hb_subset_input_create_or_fail();
    if (subset->input == nullptr)
        return;
    hb_set_union(hb_subset_input_glyph_set(subset->input), f->used_glyphs);
    hb_set_t *drop = hb_subset_input_set(subset->input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : dropped_tables)
        hb_set_add(drop, tag);
    if (minimal) {
        for (hb_tag_t tag : optional_tables)
            hb_set_add(drop, tag);
    }
    unsigned flags = HB_SUBSET_FLAGS_NO_HINTING;
    if (f->kind == FONT_CFF_NAMES)
        flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(subset->input, flags);
    subset->plan = hb_subset_plan_create_or_fail(f->face, subset->input);
    if (subset->plan != nullptr)
        subset->face = hb_subset_plan_execute_or_fail(subset->plan);
    if (subset->face == nullptr)
        return;
    hb_blob_t *blob = f->kind == FONT_TRUETYPE
                          ? hb_face_reference_blob(subset->face)
                          : hb_face_reference_table(subset->face, HB_TAG('C', 'F', 'F', ' '));
    if (hb_blob_get_length(blob) > 0)
        subset->blob = blob;
    else
        hb_blob_destroy(blob);
}

// Six capital letters that tell this subset from other subsets of the
// font: a hash of the glyphs it holds, so the same text gives the same tag.
void subset_tag(const pdf_loaded_font *f, char tag[7])
{
    std::uint32_t hash = 2166136261u;
    hb_codepoint_t gid = HB_SET_VALUE_INVALID;
    while (hb_set_next(f->used_glyphs, &gid)) {
        hash ^= gid;
        hash *= 16777619u;
    }
    for (const char *c = f->ps_name; *c != '\0'; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 16777619u;
    }
    for (int i = 0; i < 6; ++i) {
        tag[i] = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    tag[6] = '\0';
}

// Stream data through the stream's chain.
void put_data(PDF *pdf, const void *data, std::size_t size) { pdf_write(pdf_out(pdf), data, size); }

// Font programs, maps and CMaps are always compressed: they are large,
// and nothing of them is read by eye.
int packed_coding(PDF *pdf) { return pdf_ascii(pdf) ? CODING_FLATE_ASCII85 : CODING_FLATE; }

void put_font_program(PDF *pdf, const pdf_loaded_font *f, long id, const unsigned char *data,
                      std::size_t size)
{
    int coding = packed_coding(pdf);
    bool truetype = f->kind == FONT_TRUETYPE;
    pdf_stream s;
    if (pdf_stream_begin(pdf, &s, id, coding, truetype ? 1 : 0) == 0)
        return;
    pdf_write_filters(pdf, coding, nullptr, nullptr, false, false);
    if (!truetype)
        pdf_puts(pdf, "/Subtype /CIDFontType0C\n");
    pdf_stream_data(pdf, &s);
    put_data(pdf, data, size);
    s.extra_lengths[0] = static_cast<long>(size);
    pdf_stream_end(pdf, &s);
}

// /CIDToGIDMap: the subset's glyph number of each code, two bytes each.
void put_cid_to_gid(PDF *pdf, const pdf_loaded_font *f, long id, const hb_map_t *old_to_new,
                    unsigned highest_code)
{
    int coding = packed_coding(pdf);
    pdf_stream s;
    if (pdf_stream_begin(pdf, &s, id, coding) == 0)
        return;
    pdf_write_filters(pdf, coding, nullptr, nullptr, false, false);
    pdf_stream_data(pdf, &s);
    unsigned char block[512];
    std::size_t used = 0;
    for (unsigned code = 0; code <= highest_code; ++code) {
        // Without a program the codes keep their glyph numbers.
        hb_codepoint_t gid = old_to_new != nullptr ? hb_map_get(old_to_new, code) : code;
        if (gid == HB_MAP_VALUE_INVALID || code >= f->glyph_count)
            gid = 0;
        block[used++] = static_cast<unsigned char>(gid >> 8);
        block[used++] = static_cast<unsigned char>(gid & 0xFF);
        if (used == sizeof block) {
            put_data(pdf, block, used);
            used = 0;
        }
    }
    put_data(pdf, block, used);
    pdf_stream_end(pdf, &s);
}

void put_hex4(PDF *pdf, unsigned value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    char text[4] = {digits[(value >> 12) & 15], digits[(value >> 8) & 15],
                    digits[(value >> 4) & 15], digits[value & 15]};
    put_data(pdf, text, sizeof text);
}

// The /ToUnicode CMap: each code drawn whose text is known, in blocks of
// at most 100 entries, as the CMap syntax allows.
void put_to_unicode(PDF *pdf, const pdf_loaded_font *f, long id, const unsigned *codes,
                    std::size_t count)
{
    int coding = packed_coding(pdf);
    pdf_stream s;
    if (pdf_stream_begin(pdf, &s, id, coding) == 0)
        return;
    pdf_write_filters(pdf, coding, nullptr, nullptr, false, false);
    pdf_stream_data(pdf, &s);
    pdf_puts(pdf, "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                  "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                  "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                  "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    std::size_t mapped = 0;
    for (std::size_t i = 0; i < count; ++i)
        mapped += codes[i] < f->code_count && f->text_of_code[codes[i]] != 0 ? 1 : 0;
    std::size_t i = 0;
    while (mapped > 0) {
        std::size_t block = mapped > 100 ? 100 : mapped;
        pdf_printf(pdf, "%zu beginbfchar\n", block);
        for (std::size_t written = 0; written < block; ++i) {
            std::uint32_t at = codes[i] < f->code_count ? f->text_of_code[codes[i]] : 0;
            if (at == 0)
                continue;
            const unsigned char *text = f->texts.data + at - 1;
            std::size_t units = static_cast<std::size_t>(text[0] << 8 | text[1]);
            pdf_puts(pdf, "<");
            put_hex4(pdf, codes[i]);
            pdf_puts(pdf, "> <");
            for (std::size_t u = 0; u < units; ++u)
                put_hex4(pdf, static_cast<unsigned>(text[2 + 2 * u] << 8 | text[3 + 2 * u]));
            pdf_puts(pdf, ">\n");
            ++written;
        }
        pdf_puts(pdf, "endbfchar\n");
        mapped -= block;
    }
    pdf_puts(pdf, "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    pdf_stream_end(pdf, &s);
}

// /W: runs of consecutive codes with their widths, ten to a line.
void put_widths(PDF *pdf, const pdf_loaded_font *f, const unsigned *codes, const unsigned *gids,
                std::size_t count)
{
    pdf_puts(pdf, "/W [");
    std::size_t i = 0;
    while (i < count) {
        std::size_t end = i + 1;
        while (end < count && codes[end] == codes[end - 1] + 1 && end - i < 10)
            ++end;
        pdf_printf(pdf, "\n%u [", codes[i]);
        for (std::size_t k = i; k < end; ++k)
            pdf_printf(pdf, "%s%s", k > i ? " " : "",
                       pdf_float(pdf_opentype_width(f, gids[k])).text);
        pdf_puts(pdf, "]");
        i = end;
    }
    pdf_puts(pdf, "\n]\n");
}

} // namespace

void pdf_put_type0(PDF *pdf, pdf_loaded_font *f, long obj_id)
{
    if (pdf_failed(pdf))
        return;
    hb_set_add(f->used_glyphs, 0);

    // The subset: the glyphs drawn, without hinting (readers render
    // unhinted or hint themselves). A CFF font keyed by names keeps its
    // glyph numbers, which are its codes. Where HarfBuzz cannot subset a
    // table of a damaged font, the subset is made again without the
    // tables a reader can do without; failing that, the font is written
    // without its program, which readers then replace.
    SubsetHolder subset;
    for (int attempt = 0; attempt < 2 && subset.blob == nullptr; ++attempt)
        make_subset(f, attempt == 1, &subset);
    unsigned program_size = 0;
    const char *program =
        subset.blob != nullptr ? hb_blob_get_data(subset.blob, &program_size) : nullptr;
    if (program == nullptr || program_size == 0) {
        pdf_error(pdf, PDF_WARNING,
                  "Couldn't make the subset of font %s (%s): it is written without its program",
                  f->name, f->path);
        program = nullptr;
    }

    // The codes drawn, in order, and their glyphs.
    std::size_t count = hb_set_get_population(f->used_glyphs);
    CodeHolder codes;
    codes.codes = static_cast<unsigned *>(PDF_malloc(2 * sizeof(unsigned) * count, "PDF_close"));
    if (codes.codes == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to write font %s", f->name);
        return;
    }
    unsigned *gids = codes.codes + count;
    {
        // Pairs of (code, glyph) sorted by code: a CID-keyed font's CIDs
        // need not follow its glyph numbers.
        std::size_t n = 0;
        hb_codepoint_t gid = HB_SET_VALUE_INVALID;
        while (hb_set_next(f->used_glyphs, &gid) && n < count) {
            codes.codes[n] = pdf_opentype_code(f, gid);
            gids[n] = gid;
            ++n;
        }
        count = n;
        for (std::size_t i = 1; i < count; ++i) {
            unsigned c = codes.codes[i], g = gids[i];
            std::size_t j = i;
            for (; j > 0 && codes.codes[j - 1] > c; --j) {
                codes.codes[j] = codes.codes[j - 1];
                gids[j] = gids[j - 1];
            }
            codes.codes[j] = c;
            gids[j] = g;
        }
    }

    char tag[7];
    subset_tag(f, tag);
    char base_name[80];
    std::snprintf(base_name, sizeof base_name, "%s+%s", tag, f->ps_name);
    bool truetype = f->kind == FONT_TRUETYPE;
    long cid_font_id = pdf_alloc_id(pdf);
    long descriptor_id = pdf_alloc_id(pdf);
    long program_id = program != nullptr ? pdf_alloc_id(pdf) : 0;
    long to_unicode_id = pdf_alloc_id(pdf);
    long cid_to_gid_id = truetype ? pdf_alloc_id(pdf) : 0;

    pdf_begin_obj(pdf, obj_id);
    pdf_puts(pdf, "<</Type /Font\n/Subtype /Type0\n/BaseFont ");
    pdf_put_name(pdf_out(pdf), base_name);
    pdf_printf(pdf,
               "\n/Encoding /Identity-H\n/DescendantFonts [%ld 0 R]\n/ToUnicode %ld 0 R\n>>\n"
               "endobj\n",
               cid_font_id, to_unicode_id);

    pdf_begin_obj(pdf, cid_font_id);
    pdf_printf(pdf, "<</Type /Font\n/Subtype /%s\n/BaseFont ",
               truetype ? "CIDFontType2" : "CIDFontType0");
    pdf_put_name(pdf_out(pdf), base_name);
    pdf_printf(pdf,
               "\n/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>\n"
               "/FontDescriptor %ld 0 R\n/DW 1000\n",
               descriptor_id);
    put_widths(pdf, f, codes.codes, gids, count);
    if (truetype)
        pdf_printf(pdf, "/CIDToGIDMap %ld 0 R\n", cid_to_gid_id);
    pdf_puts(pdf, ">>\nendobj\n");

    pdf_begin_obj(pdf, descriptor_id);
    pdf_puts(pdf, "<</Type /FontDescriptor\n/FontName ");
    pdf_put_name(pdf_out(pdf), base_name);
    pdf_printf(pdf,
               "\n/Flags %ld\n/FontBBox [%d %d %d %d]\n/ItalicAngle %d\n/Ascent %d\n/Descent %d\n"
               "/CapHeight %d\n/StemV %d\n",
               f->flags, f->bbox.llx, f->bbox.lly, f->bbox.urx, f->bbox.ury, f->italic_angle,
               f->ascent, f->descent, f->cap_height, f->stem_v);
    if (program != nullptr)
        pdf_printf(pdf, "/%s %ld 0 R\n", truetype ? "FontFile2" : "FontFile3", program_id);
    pdf_puts(pdf, ">>\nendobj\n");

    if (program != nullptr)
        put_font_program(pdf, f, program_id, reinterpret_cast<const unsigned char *>(program),
                         program_size);
    put_to_unicode(pdf, f, to_unicode_id, codes.codes, count);
    if (truetype)
        put_cid_to_gid(pdf, f, cid_to_gid_id,
                       program != nullptr ? hb_subset_plan_old_to_new_glyph_mapping(subset.plan)
                                          : nullptr,
                       count > 0 ? codes.codes[count - 1] : 0);
    if (!truetype && program != nullptr)
        pdf_need_version(pdf, 3, "a CFF font program");
}
