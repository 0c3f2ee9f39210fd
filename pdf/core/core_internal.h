// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// core_internal.h - document core routines shared across the library (never installed).
#pragma once

#include "folium.h"

#include "../output/output_internal.h"

#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<PDF> && std::is_standard_layout_v<PDF>);
static_assert(std::is_trivially_copyable_v<PDF_info> && std::is_standard_layout_v<PDF_info>);
static_assert(std::is_trivially_copyable_v<PDF_outline> && std::is_standard_layout_v<PDF_outline>);
static_assert(std::is_trivially_copyable_v<PDF_resource> &&
              std::is_standard_layout_v<PDF_resource>);
static_assert(std::is_trivially_copyable_v<PDF_font> && std::is_standard_layout_v<PDF_font>);
static_assert(std::is_trivially_copyable_v<PDF_image> && std::is_standard_layout_v<PDF_image>);

// The size of PDF_image in the header of 0.6 (on LP64 systems), what a
// program built with it fills by hand and hands to the image routines.
constexpr std::size_t pdf_image_size_0_6 = sizeof(void *) == 8 ? 1088 : sizeof(PDF_image);
static_assert(sizeof(PDF_image) >= pdf_image_size_0_6);

// Content states of the one open content stream.
enum { CONTENTS_NONE = 0, CONTENTS_PAGE = 1, CONTENTS_TEXT = 2 };

// Procedure-set bits, written into /ProcSet in this order.
enum { PROCSET_IMAGEB = 1, PROCSET_IMAGEC = 2, PROCSET_TEXT = 8 };

// Errors and memory (error.cpp, memory.cpp).
void pdf_error(PDF *pdf, int level, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void pdf_default_error_handler(int level, const char *format, va_list args);

// pdf_malloc_unfilled and pdf_malloc_head (PDF_malloc without the
// zero-filling) are declared with the output layer, which uses them too.

// Test builds only: make the n-th PDF_malloc call from now fail (0: never).
#ifdef FOLIUM_TEST_HOOKS
void pdf_malloc_fail_after(long n);
#endif

// The document looked at `n` entries of a list or table it holds, to find
// one. Nothing in the library's own build; the tests' allocator counts the
// entries (and its calls), so that a test can hold a document's cost to
// the shape of what it holds: a page costs the same however many came
// before it.
void pdf_note_steps(long n);
#ifdef FOLIUM_TEST_HOOKS
struct pdf_work_count {
    long long steps;
    long long allocations;
};
pdf_work_count pdf_work_done();
#endif

// ---------------------------------------------------------------------------
// Streams. A stream's data pass a chain chosen once, when the stream
// begins: raw, or through the ASCII85 or the ASCIIHex stage, or deflated
// (and then, in the 7-bit form, ASCII85-encoded), into the sink.
// ---------------------------------------------------------------------------

enum pdf_coding {
    CODING_RAW = 0,
    CODING_ASCII85 = 1,
    CODING_ASCIIHEX = 2,
    CODING_FLATE = 3,
    CODING_FLATE_ASCII85 = 4, // deflated, then ASCII85: [/ASCII85Decode /FlateDecode]
};

// Flate, with the ASCII85 stage behind it for the 7-bit form.
struct pdf_flate_chain {
    pdf_flate_stage stage;
    pdf_ascii85_stage ascii85;
};

struct pdf_chain {
    int coding;
    pdf_writer *head; // where the stream's data go in
    union {
        pdf_ascii85_stage ascii85;
        pdf_asciihex_stage asciihex;
        pdf_flate_chain flate;
    };
};

// A stream object: "N 0 obj\n<<" + the caller's entries + /Filter and
// /DecodeParms + "/Length L 0 R\n" (and /Length1.. for font programs) +
// ">>\nstream\n" + data + "endstream\nendobj\n", then the length objects
// with the counted sizes, in the order of their numbers.
struct pdf_stream {
    long id;
    long length_id;
    int extra_length_count; // /Length1, /Length2, ... written after /Length
    long extra_length_ids[3];
    long extra_lengths[3]; // the caller's values, written at the end
    long long data_start;
    pdf_chain chain;
};

// Begins object `id` (0: a new number) as a stream whose data go through
// `coding`, and hands out the number of its /Length at once. The caller
// then writes its own dictionary entries. Returns the object's number
// (0 when the document has failed).
long pdf_stream_begin(PDF *pdf, pdf_stream *s, long id, int coding, int extra_lengths = 0);

// Writes the /Filter entry (and /DecodeParms where `parms` is given) for a
// stream that passes its coding after `own` (the data's own compression,
// as a filter name; null for none). Filters stand outermost first. One
// filter is written as a bare name unless `as_array`; with two, the
// parameters stand second behind a null. `abbreviated` gives the inline
// image forms (/F, /DP, /A85).
void pdf_write_filters(PDF *pdf, int coding, const char *own, const char *parms, bool as_array,
                       bool abbreviated);

// The name of a coding's decoding filter ("ASCII85Decode", or "A85" when
// abbreviated); null for the raw coding.
const char *pdf_coding_filter(int coding, bool abbreviated);

// Ends the dictionary ("/Length..", ">>\nstream\n"); from here on every
// byte the document writes goes into the stream, through its chain. With
// an `alignment`, spaces before ">>" make the data begin at a multiple of
// it in the file.
void pdf_stream_data(PDF *pdf, pdf_stream *s, long alignment = 0);

// Runs a data source into the open stream.
void pdf_stream_copy(PDF *pdf, pdf_stream *s, PDF_data_source *src);

// Finishes the chain, writes "endstream" and "endobj" and the length
// objects. The stream's own /Length is the byte count between "stream\n"
// and "endstream" as the sink counted it. On a failed document it only
// gives back what the chain holds.
void pdf_stream_end(PDF *pdf, pdf_stream *s);

// The coding of content streams and font programs: Flate-compressed when
// the options ask for it, in the 7-bit form in ASCII mode; otherwise
// `plain`.
int pdf_compressed_coding(PDF *pdf, int plain);

// A chain on its own (inline images write their data into the content
// stream through one): begin it over `next`, write into chain->head,
// finish it. A Flate chain takes memory: it needs the document, to which
// running out of it is reported (fatal), and pdf_chain_finish gives the
// memory back, as pdf_chain_release does on a path that does not finish.
void pdf_chain_begin(pdf_chain *chain, int coding, pdf_writer *next, PDF *pdf = nullptr);
void pdf_chain_finish(pdf_chain *chain);
void pdf_chain_release(pdf_chain *chain);
// The number of bytes an ASCII85 chain took: 0 means its source gave none.
long long pdf_chain_taken(const pdf_chain *chain);

// ---------------------------------------------------------------------------
// The document's own state, behind PDF's `internal`.
// ---------------------------------------------------------------------------

// A table of the document that grows by doubling, in memory from
// PDF_malloc: memory follows what the document holds, a few dozen bytes a
// page, and no count is capped below what the file format can address.
template <typename T> struct pdf_table {
    T *items;
    long capacity;
};

// Makes room for entries 0 to n - 1; false (after the allocator's message)
// when memory runs out, the table then as it was.
template <typename T> bool pdf_table_reserve(pdf_table<T> &table, long n, const char *caller)
{
    if (n <= table.capacity)
        return true;
    long capacity = table.capacity > 0 ? table.capacity : 64;
    while (capacity < n)
        capacity *= 2;
    auto *items =
        static_cast<T *>(PDF_malloc(sizeof(T) * static_cast<std::size_t>(capacity), caller));
    if (items == nullptr)
        return false;
    if (table.items != nullptr)
        std::memcpy(items, table.items, sizeof(T) * static_cast<std::size_t>(table.capacity));
    PDF_free(table.items);
    table.items = items;
    table.capacity = capacity;
    return true;
}

template <typename T> void pdf_table_release(pdf_table<T> &table)
{
    PDF_free(table.items);
    table.items = nullptr;
    table.capacity = 0;
}

// A range of page labels (labels.cpp): from page `page` (from 1) up to the
// next range, the prefix (a copy from PDF_malloc, or null) followed by the
// page's number in `style` (a PDF_label_style), counting from `first`.
struct pdf_page_label {
    int page;
    int style;
    int first;
    char *prefix;
};

// A link annotation (links.cpp) on page `page`: its rectangle in default
// user space (lower left, upper right), its border's width, and where it
// leads: a URI (a copy from PDF_malloc) or, when `uri` is null, the top of
// page `target`.
struct pdf_link {
    long id;
    int page;
    int target;
    double rect[4];
    double border;
    char *uri;
};

// Writers the font and image parts register for close time; the core calls
// them after the last page, in order of registration, before the page tree.
typedef void (*pdf_close_writer)(PDF *pdf);
constexpr int pdf_max_close_writers = 4;

struct PDF_internal_s {
    pdf_sink sink;
    pdf_writer *out;     // where text goes: the sink, or the open stream's chain
    pdf_stream contents; // the open content section
    pdf_close_writer close_writers[pdf_max_close_writers];
    int close_writer_count;
    pdf_table<long long> offsets; // by object number: where it begins, -1 before
    pdf_table<long> pages;        // by page number - 1: the page's object number
    pdf_table<double> heights;    // by page number - 1: the page's height
    pdf_table<PDF_outline> outlines;
    PDF_resource *fonts_tail; // the last nodes of the two resource lists
    PDF_resource *xobjects_tail;
    // The resources the open page names (the next page's, between pages),
    // in the order they were first named there: the page's resource
    // dictionary comes from these, not from the document's lists.
    pdf_table<struct pdf_resource_node *> page_resources;
    long page_resource_count;
    pdf_table<PDF_resource *> xobject_index; // by position: the node of /I<position>
    pdf_deflater *flate_spare;               // the deflater between compressed streams (see flate)
    int share_blocks;                 // PDF_SHARING_OFF, PDF_SHARING_ON or PDF_SHARING_ALWAYS
    unsigned long long output_device; // the output's file system, when sharing
    double user_unit;                 // /UserUnit of the pages ended from now on; 0 or 1: none
    // The font in effect on the open page: Tf sets it in the graphics
    // state, which q saves and Q restores, and each page begins without.
    // gstate_depth counts the q's not yet restored; font_level is the
    // least depth at which a font is in effect, -1 for none.
    long gstate_depth;
    long font_level;
    int header_minor;          // the header says PDF 1.<header_minor>
    unsigned version_warnings; // bit n: "needs PDF 1.n" has been said
    // The font part's own state (font.cpp): fonts loaded and metrics read,
    // released by release_fonts when the document goes.
    struct pdf_font_registry *fonts;
    void (*release_fonts)(PDF *pdf);
    double leading_factor;            // the leading is the font size times this; 0: 1
    double text_rise;                 // the rise last set by PDF_set_text_rise
    pdf_table<pdf_page_label> labels; // by page, ascending
    int label_count;
    pdf_table<pdf_link> links; // in the order they were added, so by page
    long link_count;
    double link_border; // the border of links added from now on (0: none)
    int page_mode;      // a PDF_page_mode
    int page_layout;    // a PDF_page_layout
};
static_assert(std::is_trivially_copyable_v<PDF_internal_s>);

// A feature (`what`) of PDF 1.<minor> goes into the document: one warning
// per version when the header, written first, names an earlier one.
void pdf_need_version(PDF *pdf, int minor, const char *what);

// Registers `writer` for close time once; registering it again does nothing.
void pdf_at_close(PDF *pdf, pdf_close_writer writer);

// Where the document's text goes now.
inline pdf_writer *pdf_out(PDF *pdf) { return pdf->internal->out; }

// The document's mode: ASCII writes every stream in a 7-bit form.
inline bool pdf_ascii(const PDF *pdf) { return pdf->info->binary_mode == 0; }

// The offset of the next byte the document writes.
inline long long pdf_offset(const PDF *pdf) { return pdf->internal->sink.offset; }

// Hands what the sink holds to the stream (tests read files mid-way).
void pdf_flush(PDF *pdf);

// Objects (object.cpp). pdf_alloc_id returns 0 when memory for the table
// runs out and the handler returned; pdf_begin_obj then writes nothing.
// An object that would begin at or past 10^10 bytes, which no entry of
// the cross-reference table can hold, is a fatal error.
long pdf_alloc_id(PDF *pdf);
long pdf_begin_obj(PDF *pdf, long id);
// Where object n begins (-1 while it has not begun).
inline long long pdf_object_offset(const PDF *pdf, long n)
{
    return pdf->internal->offsets.items[n];
}
// The object number of page p (from 1).
inline long pdf_page_id(const PDF *pdf, int p) { return pdf->internal->pages.items[p - 1]; }

// Writes formatted text into the document; numbers must already be text
// (pdf_float) so the caller's locale never shows. Does nothing once the
// document has failed.
void pdf_printf(PDF *pdf, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void pdf_puts(PDF *pdf, const char *text);

// True when nothing more may be written to the document.
inline bool pdf_failed(const PDF *pdf) { return pdf == nullptr || pdf->failed != 0; }

// True when content operators may be written now: a page is open and a
// content section is (or has just been) opened for them.
bool pdf_content_ready(PDF *pdf);

// Numbers that readers refuse. Integers beyond 32 bits are rejected by
// some readers outright (qpdf past 64 bits, others sooner), and
// pdf_float writes every large number as an integer: no number the
// library writes into a content stream or a page dictionary goes beyond
// this magnitude.
constexpr double pdf_number_limit = 2147483647.0;

// `x` held within +-pdf_number_limit; a number beyond it is reported
// ("Number <x> out of range, clamped to <limit>") and clamped. NaN and the
// infinities pass unchanged (pdf_float writes them as 0).
double pdf_clamp_number(PDF *pdf, double x);

// pdf_float of the clamped number: the text of an operand.
inline pdf_number pdf_operand(PDF *pdf, double x) { return pdf_float(pdf_clamp_number(pdf, x)); }

// A Tf has been written into the open page's content: text may be shown.
inline void pdf_note_font(PDF *pdf)
{
    PDF_internal_s *state = pdf->internal;
    if (state->font_level < 0 || state->gstate_depth < state->font_level)
        state->font_level = state->gstate_depth;
}

// Pages, content sections and resources (page.cpp).
void pdf_begin_contents_section(PDF *pdf);
void pdf_end_contents_section(PDF *pdf);
void pdf_begin_text(PDF *pdf);
void pdf_end_text(PDF *pdf);
// Resources. A node as the library allocates it: the public record first,
// then what the library keeps of it. A font resource is the pair (font,
// encoding); each page names the resources made or used while it was open.
struct pdf_resource_node {
    PDF_resource resource;
    int encoding;  // fonts: the encoding this resource is written with
    int used_page; // the page that names it last
    int position;  // its number: /F<position>, /I<position>
};
static_assert(std::is_standard_layout_v<pdf_resource_node>);
PDF_resource *pdf_add_res_font(PDF *pdf, const char *name, int encoding);
PDF_resource *pdf_add_res_xobject(PDF *pdf, long obj_id);
int pdf_resource_encoding(const PDF_resource *r);
// The current page names `r` (the next page, when none is open).
void pdf_use_resource(PDF *pdf, PDF_resource *r);
// The XObject resource of image number `number`; null when there is none.
PDF_resource *pdf_xobject_resource(PDF *pdf, int number);
extern const char *const pdf_transition_names[8];

// Outlines (outline.cpp).
void pdf_write_outlines(PDF *pdf);

// Page labels (labels.cpp): the number tree, as an object of its own,
// when the document has labels; returns its number (0: none).
long pdf_write_page_labels(PDF *pdf);
void pdf_release_page_labels(PDF *pdf);

// Links (links.cpp). PDF_end_page writes "/Annots [...]" for the links of
// the ending page (nothing when it has none); PDF_close writes the
// annotations, once every page's height and number are known.
void pdf_write_page_annots(PDF *pdf);
void pdf_write_links(PDF *pdf);
void pdf_release_links(PDF *pdf);

// Last step of PDF_close (document.cpp).
void pdf_finalize(PDF *pdf);
