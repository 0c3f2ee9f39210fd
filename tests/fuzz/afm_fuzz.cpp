// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_fuzz.cpp - fuzz target: the AFM parser on any bytes, with every combination of its flags.
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include "font/afm_internal.h"

namespace {

volatile size_t sink;

// Touches every text of the tree: each must be terminated inside its own
// block, which the address sanitizer checks as strlen walks it.
size_t text_length(const char *text) { return text != nullptr ? std::strlen(text) : 0; }

void walk_tree(const pdf_afm_font_info *info, int flags, int result)
{
    size_t seen = 0;
    const pdf_afm_global_info *g = info->global_info;
    FUZZ_CHECK((g != nullptr) == ((flags & AFM_GLOBALS) != 0) || result == AFM_STORAGE_PROBLEM);
    if (g != nullptr) {
        size_t total = text_length(g->afm_version) + text_length(g->font_name) +
                       text_length(g->full_name) + text_length(g->family_name) +
                       text_length(g->weight) + text_length(g->version) + text_length(g->notice) +
                       text_length(g->encoding_scheme);
        FUZZ_CHECK(total < 16 * pdf_afm_token_buffer_size);
        FUZZ_CHECK(g->is_fixed_pitch == 0 || g->is_fixed_pitch == 1);
    }
    if (info->char_widths != nullptr) {
        FUZZ_CHECK((flags & AFM_WIDTHS) != 0 && (flags & AFM_METRICS) == 0);
        for (int c = 0; c < 256; ++c)
            seen += static_cast<size_t>(info->char_widths[c] != 0);
    }
    if (info->char_metrics != nullptr) {
        FUZZ_CHECK((flags & AFM_METRICS) != 0);
        for (int i = 0; i < info->char_count; ++i) {
            const pdf_afm_char_metrics &m = info->char_metrics[i];
            seen += text_length(m.name);
            for (const pdf_afm_ligature *l = m.ligatures; l != nullptr; l = l->next)
                seen += text_length(l->successor) + text_length(l->ligature);
        }
    }
    if (info->kern_pairs != nullptr) {
        FUZZ_CHECK((flags & AFM_PAIR_KERNING) != 0);
        for (int i = 0; i < info->kern_pair_count; ++i)
            seen += text_length(info->kern_pairs[i].name1) + text_length(info->kern_pairs[i].name2);
    }
    if (info->track_kerns != nullptr) {
        FUZZ_CHECK((flags & AFM_TRACK_KERNING) != 0);
        for (int i = 0; i < info->track_kern_count; ++i)
            seen += static_cast<size_t>(info->track_kerns[i].degree != 0);
    }
    if (info->composites != nullptr) {
        FUZZ_CHECK((flags & AFM_COMPOSITES) != 0);
        for (int i = 0; i < info->composite_count; ++i) {
            const pdf_afm_composite &c = info->composites[i];
            seen += text_length(c.name);
            for (int j = 0; c.parts != nullptr && j < c.part_count; ++j)
                seen += text_length(c.parts[j].name);
        }
    }
    sink = seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input is parsed from a file in memory, as the loader parses a
    // metrics file: the parser bounds its counts by what the file holds.
    int fd = memfd_create("afm", 0);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size));
    for (int flags = 0; flags < 64; ++flags) {
        FILE *fp = fdopen(dup(fd), "r");
        FUZZ_CHECK(fp != nullptr);
        std::rewind(fp);
        pdf_afm_font_info *info = nullptr;
        int result = pdf_afm_parse(fp, &info, flags);
        std::fclose(fp);
        FUZZ_CHECK(result == AFM_OK || result == AFM_PARSE_ERROR || result == AFM_EARLY_EOF ||
                   result == AFM_STORAGE_PROBLEM);
        FUZZ_CHECK(info != nullptr || result == AFM_STORAGE_PROBLEM);
        if (info != nullptr)
            walk_tree(info, flags, result);
        pdf_afm_free(info);
    }
    close(fd);
    return 0;
}
