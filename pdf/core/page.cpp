// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// page.cpp - pages, content sections, the text-object state and the resource lists.
#include "core_internal.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

extern const double PDF_A0[2] = {2380, 3368};
extern const double PDF_A1[2] = {1684, 2380};
extern const double PDF_A2[2] = {1190, 1684};
extern const double PDF_A3[2] = {842, 1190};
extern const double PDF_A4[2] = {595, 842};
extern const double PDF_A5[2] = {421, 595};
extern const double PDF_A6[2] = {297, 421};
extern const double PDF_B5[2] = {501, 709};
extern const double PDF_LETTER[2] = {612, 792};
extern const double PDF_LEGAL[2] = {612, 1008};
extern const double PDF_LEDGER[2] = {1224, 792};
extern const double PDF_11X17[2] = {792, 1224};

const char *const pdf_transition_names[8] = {"",     "Split",    "Blinds",  "Box",
                                             "Wipe", "Dissolve", "Glitter", "R"};

namespace {

// The shortest text that reads back as `x`, for messages: locale-free,
// with an exponent where that is shorter.
struct number_text {
    char text[32];
};
number_text message_number(double x)
{
    number_text n{};
    std::to_chars_result r = std::to_chars(n.text, n.text + sizeof n.text - 1, x);
    *r.ptr = '\0';
    return n;
}

// A page whose width or height is no number, or so small that its text is
// 0, has no area, and readers drop such pages: that size is refused and
// A4's taken instead. Sizes beyond pdf_number_limit are clamped; any other
// size is kept, the very small and the very large too (a page may carry
// /UserUnit, and readers accept what the format's own limits exceed).
bool bogus_page_size(double size)
{
    if (!std::isfinite(size))
        return true;
    // "0", "-0": a text of no digit but zeros.
    return std::strspn(pdf_float_general(size).text, "-0.") ==
           std::strlen(pdf_float_general(size).text);
}

} // namespace

double pdf_clamp_number(PDF *pdf, double x)
{
    if (!(std::fabs(x) > pdf_number_limit) || std::isinf(x))
        return x;
    double clamped = x < 0 ? -pdf_number_limit : pdf_number_limit;
    pdf_error(pdf, PDF_WARNING, "Number %s out of range, clamped to %s", message_number(x).text,
              message_number(clamped).text);
    return clamped;
}

void PDF_begin_page(PDF *pdf, double width, double height)
{
    if (pdf_failed(pdf))
        return;
    if (pdf->page_open != 0) {
        PDF_end_page(pdf);
        if (pdf_failed(pdf))
            return;
    }

    if (bogus_page_size(width) || bogus_page_size(height)) {
        pdf_error(pdf, PDF_WARNING, "Bogus page size");
        width = bogus_page_size(width) ? PDF_A4[0] : width;
        height = bogus_page_size(height) ? PDF_A4[1] : height;
    }
    width = pdf_clamp_number(pdf, width);
    height = pdf_clamp_number(pdf, height);

    // Pages are numbered as far as memory goes; the record's page_ids
    // mirrors the first PDF_MAX_PAGES for callers that read it.
    int page = pdf->current_page + 1;
    PDF_internal_s *state = pdf->internal;
    if (page == INT_MAX || !pdf_table_reserve(state->pages, page, "PDF_begin_page") ||
        !pdf_table_reserve(state->heights, page, "PDF_begin_page")) {
        pdf->failed = 1;
        pdf_error(pdf, PDF_FATAL_ERROR, "Too many pages in document (%d)!", page);
        return;
    }
    // The page object itself is written by PDF_end_page, under this number.
    long id = pdf_alloc_id(pdf);
    if (id == 0)
        return;
    pdf->current_page = page;
    state->pages.items[page - 1] = id;
    state->heights.items[page - 1] = height;
    if (page <= PDF_MAX_PAGES)
        pdf->page_ids[page - 1] = id;
    pdf->width = width;
    pdf->height = height;
    pdf->contents_count = 0;
    pdf->contents_state = CONTENTS_NONE;
    state->gstate_depth = 0;
    state->font_level = -1;
    pdf->page_open = 1;
    pdf_begin_contents_section(pdf);
}

// A content section is one content stream of the page:
//   N 0 obj
//   <</Length M 0 R
//   >>
//   stream
// Its length is an indirect object, written when the section ends, because
// the byte count is known only then. With compression the dictionary
// starts with the stream's /Filter, and the operators are deflated (and
// ASCII85-encoded in ASCII mode); without it they are written as they are.
void pdf_begin_contents_section(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->contents_state != CONTENTS_NONE || pdf->page_open == 0)
        return;
    if (pdf->contents_count >= PDF_MAX_CONTENTS) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Too many content sections on page (%ld)!",
                  static_cast<long>(pdf->contents_count));
        pdf->failed = 1;
        return;
    }
    pdf_stream &contents = pdf->internal->contents;
    int coding = pdf_compressed_coding(pdf, CODING_RAW);
    long id = pdf_stream_begin(pdf, &contents, 0, coding);
    if (id == 0)
        return;
    pdf_write_filters(pdf, coding, nullptr, nullptr, false, false);
    pdf->contents_ids[pdf->contents_count] = id;
    pdf->contents_state = CONTENTS_PAGE;
    pdf->length_id = contents.length_id;
    pdf_stream_data(pdf, &contents);
    pdf->contents_count++;
}

// The length counts every byte after "stream\n" up to the content's last
// line feed.
void pdf_end_contents_section(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->contents_state == CONTENTS_NONE)
        return;
    pdf_end_text(pdf);
    pdf->contents_state = CONTENTS_NONE;
    pdf_stream_end(pdf, &pdf->internal->contents);
}

// Text operators stand between BT and ET inside a content stream; with no
// section open (after an image object) one is opened first, and with no
// page open nothing is written.
void pdf_begin_text(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->contents_state == CONTENTS_TEXT)
        return;
    pdf_begin_contents_section(pdf);
    if (pdf_failed(pdf) || pdf->contents_state != CONTENTS_PAGE)
        return;
    pdf->procset |= PROCSET_TEXT;
    pdf->contents_state = CONTENTS_TEXT;
    pdf_puts(pdf, "BT\n");
}

void pdf_end_text(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->contents_state != CONTENTS_TEXT)
        return;
    pdf->contents_state = CONTENTS_PAGE;
    pdf_puts(pdf, "ET\n");
}

namespace {

pdf_resource_node *node_of(PDF_resource *r) { return reinterpret_cast<pdf_resource_node *>(r); }
const pdf_resource_node *node_of(const PDF_resource *r)
{
    return reinterpret_cast<const pdf_resource_node *>(r);
}

// "/F3 12 0 R" for each resource of one kind that the ending page names,
// in the order of their numbers, as the document's lists hold them;
// nothing when it names none. Only the page's own resources are looked at,
// so a page costs the same however many pages and images came before it.
void write_resource_list(PDF *pdf, pdf_resource_node **nodes, long count, const char *key,
                         char letter)
{
    if (count == 0)
        return;
    std::sort(nodes, nodes + count, [](const pdf_resource_node *a, const pdf_resource_node *b) {
        return a->position < b->position;
    });
    pdf_printf(pdf, "/%s <<", key);
    for (long i = 0; i < count; ++i)
        pdf_printf(pdf, "/%c%d %ld 0 R\n", letter, nodes[i]->position, nodes[i]->resource.obj_id);
    pdf_puts(pdf, ">>\n");
}

// The page's resources, the fonts first: they are moved to the front of
// the table, the images after them, each kind keeping its order.
void write_page_resources(PDF *pdf)
{
    PDF_internal_s *state = pdf->internal;
    pdf_resource_node **nodes = state->page_resources.items;
    long count = state->page_resource_count;
    auto fonts_end = std::stable_partition(nodes, nodes + count, [](const pdf_resource_node *n) {
        return n->resource.font_name != nullptr;
    });
    long fonts = fonts_end - nodes;
    pdf_note_steps(count);
    write_resource_list(pdf, nodes, fonts, "Font", 'F');
    write_resource_list(pdf, fonts_end, count - fonts, "XObject", 'I');
    state->page_resource_count = 0;
}

// Puts a node made by PDF_malloc at the end of a list, with the next name
// of its kind; the page it is made on names it.
void link_node(PDF *pdf, pdf_resource_node *node, PDF_resource **list, PDF_resource **tail,
               int *count, char letter)
{
    node->position = *count;
    std::snprintf(node->resource.name, sizeof node->resource.name, "/%c%d", letter, *count);
    ++*count;
    if (*tail != nullptr)
        (*tail)->next = &node->resource;
    else
        *list = &node->resource;
    *tail = &node->resource;
    pdf_use_resource(pdf, &node->resource);
}

} // namespace

// The page object, then its resource dictionary, which names the fonts and
// images that this page uses.
void PDF_end_page(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->page_open == 0)
        return;
    pdf_end_contents_section(pdf);
    pdf->page_open = 0;

    pdf_begin_obj(pdf, pdf_page_id(pdf, pdf->current_page));
    pdf_printf(pdf, "<</Type /Page\n/Parent %ld 0 R\n", pdf->pages_id);
    pdf->res_id = pdf_alloc_id(pdf);
    pdf_printf(pdf, "/Resources %ld 0 R\n", pdf->res_id);

    pdf_printf(pdf, "/MediaBox [0 0 %s %s]\n", pdf_float_general(pdf->width).text,
               pdf_float_general(pdf->height).text);
    if (pdf->duration > 0)
        pdf_printf(pdf, "/Dur %s\n", pdf_float(pdf->duration).text);
    if (pdf->transition != 0)
        pdf_printf(pdf, "/Trans <</S /%s>>\n", pdf_transition_names[pdf->transition]);
    if (pdf->internal->user_unit > 1) {
        pdf_need_version(pdf, 6, "a user unit");
        pdf_printf(pdf, "/UserUnit %s\n", pdf_float(pdf->internal->user_unit).text);
    }

    pdf_write_page_annots(pdf);
    pdf_puts(pdf, "/Contents [");
    for (int i = 0; i < pdf->contents_count; ++i)
        pdf_printf(pdf, "%ld 0 R ", pdf->contents_ids[i]);
    pdf_puts(pdf, "]\n>>\nendobj\n");

    pdf_begin_obj(pdf, pdf->res_id);
    pdf_puts(pdf, "<</ProcSet [/PDF");
    if ((pdf->procset & PROCSET_IMAGEB) != 0)
        pdf_puts(pdf, " /ImageB");
    if ((pdf->procset & PROCSET_IMAGEC) != 0)
        pdf_puts(pdf, " /ImageC");
    if ((pdf->procset & PROCSET_TEXT) != 0)
        pdf_puts(pdf, " /Text");
    pdf_puts(pdf, "]\n");
    write_page_resources(pdf);
    pdf_puts(pdf, ">>\nendobj\n");
}

// A resource made or drawn while no page is open belongs to the next page
// begun, as it did when every page named every resource. Each resource
// joins the page's table once, when the page first names it.
void pdf_use_resource(PDF *pdf, PDF_resource *r)
{
    if (r == nullptr || pdf_failed(pdf))
        return;
    pdf_resource_node *node = node_of(r);
    int page = pdf->current_page + (pdf->page_open != 0 ? 0 : 1);
    if (node->used_page == page)
        return;
    PDF_internal_s *state = pdf->internal;
    long n = state->page_resource_count;
    if (!pdf_table_reserve(state->page_resources, n + 1, "pdf_use_resource")) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the resource list of page %d", page);
        return;
    }
    node->used_page = page;
    state->page_resources.items[n] = node;
    state->page_resource_count = n + 1;
}

int pdf_resource_encoding(const PDF_resource *r) { return node_of(r)->encoding; }

// Returns the node of the pair (font, encoding), made on first use; null
// when the document has failed or memory runs out (after the allocation
// message).
PDF_resource *pdf_add_res_font(PDF *pdf, const char *name, int encoding)
{
    if (pdf_failed(pdf) || name == nullptr)
        return nullptr;
    long looked_at = 0;
    for (PDF_resource *r = pdf->fonts; r != nullptr; r = r->next) {
        ++looked_at;
        if (std::strcmp(r->font_name, name) == 0 && node_of(r)->encoding == encoding) {
            pdf_note_steps(looked_at);
            pdf_use_resource(pdf, r);
            return r;
        }
    }
    pdf_note_steps(looked_at);

    // Nothing is linked or numbered until every part has been had.
    auto *node =
        static_cast<pdf_resource_node *>(PDF_malloc(sizeof(pdf_resource_node), "pdf_add_res_font"));
    if (node == nullptr)
        return nullptr;
    std::size_t size = std::strlen(name) + 1;
    node->resource.font_name = static_cast<char *>(PDF_malloc(size, "pdf_add_res_font"));
    if (node->resource.font_name == nullptr) {
        PDF_free(node);
        return nullptr;
    }
    std::memcpy(node->resource.font_name, name, size);
    node->resource.obj_id = pdf_alloc_id(pdf);
    if (node->resource.obj_id == 0) {
        PDF_free(node->resource.font_name);
        PDF_free(node);
        return nullptr;
    }
    node->encoding = encoding;
    link_node(pdf, node, &pdf->fonts, &pdf->internal->fonts_tail, &pdf->font_res_count, 'F');
    return &node->resource;
}

// Each image node is found by its number from a table, so drawing an image
// put long before costs no walk of the list.
PDF_resource *pdf_add_res_xobject(PDF *pdf, long obj_id)
{
    if (pdf_failed(pdf))
        return nullptr;
    PDF_internal_s *state = pdf->internal;
    if (!pdf_table_reserve(state->xobject_index, pdf->xobject_res_count + 1L,
                           "pdf_add_res_xobject"))
        return nullptr;
    auto *node = static_cast<pdf_resource_node *>(
        PDF_malloc(sizeof(pdf_resource_node), "pdf_add_res_xobject"));
    if (node == nullptr)
        return nullptr;
    node->resource.obj_id = obj_id;
    state->xobject_index.items[pdf->xobject_res_count] = &node->resource;
    link_node(pdf, node, &pdf->xobjects, &state->xobjects_tail, &pdf->xobject_res_count, 'I');
    return &node->resource;
}

PDF_resource *pdf_xobject_resource(PDF *pdf, int number)
{
    if (number < 0 || number >= pdf->xobject_res_count)
        return nullptr;
    pdf_note_steps(1);
    return pdf->internal->xobject_index.items[number];
}

void PDF_set_transition(PDF *pdf, int transition)
{
    if (pdf_failed(pdf))
        return;
    if (transition < 0 || transition > 7) {
        pdf_error(pdf, PDF_WARNING, "Illegal page transition value");
        return;
    }
    pdf->transition = transition;
}

void PDF_set_user_unit(PDF *pdf, double unit)
{
    if (pdf_failed(pdf))
        return;
    if (!(unit >= 1) || !std::isfinite(unit)) {
        pdf_error(pdf, PDF_WARNING, "Bogus user unit");
        return;
    }
    pdf->internal->user_unit = unit;
}

void PDF_set_duration(PDF *pdf, double duration)
{
    if (pdf_failed(pdf))
        return;
    pdf->duration = pdf_clamp_number(pdf, duration);
}
