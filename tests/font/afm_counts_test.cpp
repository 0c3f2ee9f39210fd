// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_counts_test.cpp - counts in an AFM file that the file itself cannot hold.
#include "font_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace font_test;

// A section count larger than the bytes that follow it cannot be right:
// the parse is an error, but no more entries are made than the file could
// hold, so a few bytes never make the parser ask for gigabytes (and take
// seconds to walk them). What the file does hold is still read.
TEST(AfmCounts, CountsBeyondTheFileAreErrorsWithoutHugeArrays)
{
    const std::string text = "StartFontMetrics 4.1\n"
                             "StartCharMetrics 2000000000\n"
                             "C 32 ; WX 250 ; N space ;\n"
                             "EndCharMetrics\n"
                             "StartKernPairs 1000000000\nKPX A V -80\nEndKernPairs\n"
                             "StartComposites 450000000\n"
                             "CC Aacute 300000000 ; PCC A 0 0 ;\n"
                             "EndComposites\n"
                             "EndFontMetrics\n";
    const int size = static_cast<int>(text.size());
    Parsed p;
    parse_text(p, text, ALL_SECTIONS);
    EXPECT_EQ(p.result, AFM_PARSE_ERROR);
    ASSERT_NE(p.info, nullptr);
    EXPECT_LE(p.info->char_count, size);
    EXPECT_LE(p.info->kern_pair_count, size);
    EXPECT_LE(p.info->composite_count, size);
    ASSERT_NE(p.info->char_metrics, nullptr);
    EXPECT_EQ(p.info->char_metrics[0].code, 32);
    EXPECT_EQ(p.info->char_metrics[0].wx, 250);
    ASSERT_NE(p.info->kern_pairs, nullptr);
    EXPECT_EQ(p.info->kern_pairs[0].x_amount, -80);
    ASSERT_NE(p.info->composites, nullptr);
    EXPECT_LE(p.info->composites[0].part_count, size);
    ASSERT_NE(p.info->composites[0].parts, nullptr);
    EXPECT_STREQ(p.info->composites[0].parts[0].name, "A");

    // Counts the file can hold are taken as they stand.
    Parsed exact;
    parse_text(exact,
               "StartFontMetrics 4.1\nStartCharMetrics 1\nC 32 ; WX 250 ; N space ;\n"
               "EndCharMetrics\nEndFontMetrics\n",
               ALL_SECTIONS);
    EXPECT_EQ(exact.result, AFM_OK);
    EXPECT_EQ(exact.info->char_count, 1);
}

} // namespace
