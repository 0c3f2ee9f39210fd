// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// labels.cpp - page labels: the names a viewer's page box shows, as ranges of the catalog's
// number tree.
#include "core_internal.h"

#include <climits>
#include <cstring>

namespace {

// /S of each style, by PDF_label_style; the style without numbers has none.
constexpr const char *style_names[] = {nullptr, "D", "R", "r", "A", "a"};

char *copy_of(const char *text, const char *caller)
{
    std::size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(PDF_malloc(size, caller));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

} // namespace

// Ranges are kept in the order of their pages, as the number tree wants
// them. A caller labels pages in order, so the place is found from the
// end; a range for a page that has one already takes its place.
int PDF_add_page_label(PDF *pdf, int page, int style, const char *prefix, int first)
{
    if (pdf_failed(pdf))
        return -1;
    if (page < 1) {
        pdf_error(pdf, PDF_WARNING, "Page label for page %d ignored: pages count from 1", page);
        return -1;
    }
    if (style < PDF_LABEL_NONE || style > PDF_LABEL_LETTERS_LOWER) {
        pdf_error(pdf, PDF_WARNING, "Bogus page label style %d", style);
        return -1;
    }
    if (first < 1) {
        pdf_error(pdf, PDF_WARNING, "Page label numbers start at 1 or more, not %d", first);
        return -1;
    }
    PDF_internal_s *state = pdf->internal;
    char *copy = nullptr;
    if (prefix != nullptr && *prefix != '\0') {
        copy = copy_of(prefix, "PDF_add_page_label");
        if (copy == nullptr) {
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the page label of page %d", page);
            return -1;
        }
    }
    int n = state->label_count;
    int at = n;
    while (at > 0 && state->labels.items[at - 1].page > page)
        --at;
    bool replaces = at > 0 && state->labels.items[at - 1].page == page;
    if (replaces) {
        pdf_page_label &old = state->labels.items[at - 1];
        PDF_free(old.prefix);
        old = pdf_page_label{page, style, first, copy};
        return 0;
    }
    if (n == INT_MAX || !pdf_table_reserve(state->labels, n + 1, "PDF_add_page_label")) {
        PDF_free(copy);
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the page label of page %d", page);
        return -1;
    }
    std::memmove(state->labels.items + at + 1, state->labels.items + at,
                 sizeof(pdf_page_label) * static_cast<std::size_t>(n - at));
    state->labels.items[at] = pdf_page_label{page, style, first, copy};
    state->label_count = n + 1;
    pdf_need_version(pdf, 3, "page labels");
    return 0;
}

// <</Nums [0 <</S /D>> 4 <</P (cover)>> ...]>>: each range by the index of
// its first page (from 0). The tree must give page 1 a label: without a
// range of its own there, the pages before the first range are numbered
// as viewers number them anyway (1, 2, 3). A range that starts beyond the
// last page names no page and is left out.
long pdf_write_page_labels(PDF *pdf)
{
    PDF_internal_s *state = pdf->internal;
    if (pdf_failed(pdf) || state->label_count == 0)
        return 0;
    int pages = pdf->current_page;
    int beyond = 0;
    for (int i = 0; i < state->label_count; ++i) {
        if (state->labels.items[i].page > pages)
            ++beyond;
    }
    if (beyond > 0)
        pdf_error(pdf, PDF_WARNING,
                  "%d page label range(s) beyond the document's last page (%d) left out", beyond,
                  pages);
    if (beyond == state->label_count)
        return 0;

    long id = pdf_begin_obj(pdf, 0);
    if (id == 0)
        return 0;
    pdf_puts(pdf, "<</Nums [");
    if (state->labels.items[0].page != 1)
        pdf_puts(pdf, "0 <</S /D>>\n");
    for (int i = 0; i < state->label_count && !pdf_failed(pdf); ++i) {
        const pdf_page_label &range = state->labels.items[i];
        if (range.page > pages)
            break;
        pdf_printf(pdf, "%d <<", range.page - 1);
        const char *name = style_names[range.style];
        if (name != nullptr)
            pdf_printf(pdf, "/S /%s", name);
        if (range.prefix != nullptr) {
            pdf_puts(pdf, name != nullptr ? " /P " : "/P ");
            pdf_text_string(pdf_out(pdf), range.prefix, pdf_ascii(pdf));
        }
        if (range.first != 1)
            pdf_printf(pdf, " /St %d", range.first);
        pdf_puts(pdf, ">>\n");
    }
    pdf_puts(pdf, "]>>\nendobj\n");
    return id;
}

void pdf_release_page_labels(PDF *pdf)
{
    PDF_internal_s *state = pdf->internal;
    for (int i = 0; i < state->label_count; ++i)
        PDF_free(state->labels.items[i].prefix);
    state->label_count = 0;
    pdf_table_release(state->labels);
}
