// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_endless_test.cpp - the AFM parser on inputs that never end, and on one as long as it reads.
#include "font_test_util.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace font_test;

// A stream made as it is read: `head`, then `fill` repeated, then `tail`,
// `size` bytes in all (endless when `size` is 0), counting what it serves.
struct Source {
    std::string head;
    char fill;
    std::string tail;
    std::size_t size;
    std::size_t served = 0;
};

ssize_t read_source(void *cookie, char *to, std::size_t wanted)
{
    auto *s = static_cast<Source *>(cookie);
    std::size_t n = 0;
    for (; n < wanted && (s->size == 0 || s->served < s->size); ++n, ++s->served) {
        std::size_t from_end = s->size - s->served;
        if (s->served < s->head.size())
            to[n] = s->head[s->served];
        else if (s->size != 0 && from_end <= s->tail.size())
            to[n] = s->tail[s->tail.size() - from_end];
        else
            to[n] = s->fill;
    }
    return static_cast<ssize_t>(n);
}

int parse_source(Source &source, pdf_afm_font_info **info)
{
    FILE *fp =
        fopencookie(&source, "r", cookie_io_functions_t{read_source, nullptr, nullptr, nullptr});
    EXPECT_NE(fp, nullptr);
    if (fp == nullptr)
        return 99;
    int result = pdf_afm_parse(fp, info, LOADER_FLAGS);
    std::fclose(fp);
    return result;
}

// Metrics as long as the parser reads are still metrics; one that goes on
// past that bound ends with a parse error, after reading the bound and no
// more than a buffer beyond it, wherever it stands: among blanks, in a
// line or in one word.
TEST(AfmEndless, InputBoundedNotCut)
{
    const std::string tail = "\nStartCharMetrics 1\nC 32 ; WX 250 ; N space ;\n"
                             "EndCharMetrics\nEndFontMetrics\n";
    Source exact{"StartFontMetrics 4.1\nFontName Long\n", ' ', tail, pdf_afm_input_limit};
    pdf_afm_font_info *info = nullptr;
    EXPECT_EQ(parse_source(exact, &info), AFM_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->global_info->font_name, "Long");
    ASSERT_EQ(info->char_count, 1);
    EXPECT_EQ(info->char_metrics[0].wx, 250);
    pdf_afm_free(info);

    Source endless[] = {
        {"StartFontMetrics 4.1\nFontName Long\n", ' ', "", 0},
        {"StartFontMetrics 4.1\nComment ", 'x', "", 0},
    };
    for (Source &source : endless) {
        SCOPED_TRACE(source.head);
        info = nullptr;
        EXPECT_EQ(parse_source(source, &info), AFM_PARSE_ERROR);
        EXPECT_GE(source.served, pdf_afm_input_limit);
        EXPECT_LE(source.served, pdf_afm_input_limit + 65536);
        pdf_afm_free(info);
    }
}

// A metrics file linked to /dev/zero is no file of metrics: it is passed
// over, as the loader never reads from a device or a FIFO.
TEST(AfmEndless, MetricsFileLinkedToDevZero)
{
    std::string dir = temp_path("zero");
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink("/dev/zero", dir + "/Zero.afm");
    InFreshDir cwd("zero-cwd");
    TempDoc doc;
    doc.info()->font_path = dir.c_str();
    clear_reports();
    EXPECT_EQ(pdf_read_afm(doc.pdf(), "Zero", PDF_WINANSI), 0);
    EXPECT_EQ(messages(PDF_FATAL_ERROR), std::vector<std::string>{});
    EXPECT_EQ(messages(PDF_WARNING),
              std::vector<std::string>{"Couldn't open AFM file for font Zero"});
}

} // namespace
