// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// links.cpp - link annotations: a rectangle of a page that leads to a URI or to another page.
#include "core_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Takes the link onto the open page: its number now, so the page's /Annots
// can name it when the page ends; the annotation itself is written at
// close, when the page it leads to has its number and height.
int add_link(PDF *pdf, const char *caller, double x, double y, double width, double height,
             int target, const char *uri)
{
    PDF_internal_s *state = pdf->internal;
    if (pdf->page_open == 0) {
        pdf_error(pdf, PDF_WARNING, "Link without an open page ignored");
        return -1;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
        pdf_error(pdf, PDF_WARNING, "Bogus link rectangle ignored");
        return -1;
    }
    long n = state->link_count;
    if (!pdf_table_reserve(state->links, n + 1, caller)) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the link of page %d", pdf->current_page);
        return -1;
    }
    char *copy = nullptr;
    if (uri != nullptr) {
        std::size_t size = std::strlen(uri) + 1;
        copy = static_cast<char *>(PDF_malloc(size, caller));
        if (copy == nullptr) {
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the link of page %d",
                      pdf->current_page);
            return -1;
        }
        std::memcpy(copy, uri, size);
    }
    long id = pdf_alloc_id(pdf);
    if (id == 0) {
        PDF_free(copy);
        return -1;
    }
    pdf_link &link = state->links.items[n];
    link.id = id;
    link.page = pdf->current_page;
    link.target = target;
    // PDF wants the lower-left corner first, whatever the sign of the size.
    link.rect[0] = pdf_clamp_number(pdf, std::min(x, x + width));
    link.rect[1] = pdf_clamp_number(pdf, std::min(y, y + height));
    link.rect[2] = pdf_clamp_number(pdf, std::max(x, x + width));
    link.rect[3] = pdf_clamp_number(pdf, std::max(y, y + height));
    link.border = state->link_border;
    link.uri = copy;
    state->link_count = n + 1;
    return 0;
}

} // namespace

int PDF_add_uri_link(PDF *pdf, double x, double y, double width, double height, const char *uri)
{
    if (pdf_failed(pdf))
        return -1;
    if (uri == nullptr) {
        pdf_error(pdf, PDF_WARNING, "Link without a URI ignored");
        return -1;
    }
    return add_link(pdf, "PDF_add_uri_link", x, y, width, height, 0, uri);
}

int PDF_add_page_link(PDF *pdf, double x, double y, double width, double height, int page)
{
    if (pdf_failed(pdf))
        return -1;
    if (page < 1) {
        pdf_error(pdf, PDF_WARNING, "Link to page %d ignored: pages count from 1", page);
        return -1;
    }
    return add_link(pdf, "PDF_add_page_link", x, y, width, height, page, nullptr);
}

int PDF_set_link_border(PDF *pdf, double width)
{
    if (pdf_failed(pdf))
        return -1;
    if (!(width >= 0) || !std::isfinite(width)) {
        pdf_error(pdf, PDF_WARNING, "Bogus link border width");
        return -1;
    }
    pdf->internal->link_border = pdf_clamp_number(pdf, width);
    return 0;
}

// The links of the ending page are the last ones added.
void pdf_write_page_annots(PDF *pdf)
{
    const PDF_internal_s *state = pdf->internal;
    long first = state->link_count;
    while (first > 0 && state->links.items[first - 1].page == pdf->current_page)
        --first;
    if (first == state->link_count)
        return;
    pdf_puts(pdf, "/Annots [");
    for (long i = first; i < state->link_count; ++i)
        pdf_printf(pdf, "%ld 0 R%c", state->links.items[i].id,
                   (i - first) % 6 == 5 || i + 1 == state->link_count ? '\n' : ' ');
    pdf_puts(pdf, "]\n");
}

// Each link, as viewers draw none of it: /Border [0 0 w] gives no border
// for w = 0 (without /Border readers draw one of 1 point). A link to a
// page leads to its top left at the viewer's zoom, as a bookmark does. A
// link to a page the document never got is left out, said to be: its page
// names it already, so its object is null, which readers pass over (a
// link annotation that leads nowhere crashes some).
void pdf_write_links(PDF *pdf)
{
    const PDF_internal_s *state = pdf->internal;
    int lost = 0;
    for (long i = 0; i < state->link_count && !pdf_failed(pdf); ++i) {
        const pdf_link &link = state->links.items[i];
        pdf_begin_obj(pdf, link.id);
        if (link.uri == nullptr && link.target > pdf->current_page) {
            ++lost;
            pdf_puts(pdf, "null\nendobj\n");
            continue;
        }
        pdf_printf(pdf, "<</Type /Annot /Subtype /Link\n/Rect [%s %s %s %s]\n",
                   pdf_float(link.rect[0]).text, pdf_float(link.rect[1]).text,
                   pdf_float(link.rect[2]).text, pdf_float(link.rect[3]).text);
        pdf_printf(pdf, "/Border [0 0 %s]\n", pdf_float(link.border).text);
        if (link.uri != nullptr) {
            pdf_puts(pdf, "/A <</S /URI /URI ");
            pdf_byte_string(pdf_out(pdf), link.uri);
            pdf_puts(pdf, ">>\n");
        } else {
            double top = state->heights.items[link.target - 1];
            pdf_printf(pdf, "/Dest [%ld 0 R /XYZ 0 %s 0]\n", pdf_page_id(pdf, link.target),
                       pdf_float_general(top).text);
        }
        pdf_puts(pdf, ">>\nendobj\n");
    }
    if (lost > 0)
        pdf_error(pdf, PDF_WARNING,
                  "%d link(s) to pages beyond the document's last page (%d) left out", lost,
                  pdf->current_page);
}

void pdf_release_links(PDF *pdf)
{
    PDF_internal_s *state = pdf->internal;
    for (long i = 0; i < state->link_count; ++i)
        PDF_free(state->links.items[i].uri);
    state->link_count = 0;
    pdf_table_release(state->links);
}
