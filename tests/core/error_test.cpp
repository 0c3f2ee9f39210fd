// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// error_test.cpp - report levels, the default handler, installed handlers and allocation.
#include "core/core_internal.h"
#include "test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using folium_test::reports;
using folium_test::TempDoc;

// A document record whose handler is the default one.
PDF *default_handler_doc(PDF_info *&info)
{
    info = PDF_get_info();
    return PDF_open(std::tmpfile(), info);
}

TEST(DefaultHandler, NotesAndWarningsPrintAndReturn)
{
    struct Case {
        int level;
        const char *line;
    };
    const Case cases[] = {
        {PDF_NOTE, "Folium note: 7 notes\n"},
        {PDF_WARNING, "Folium warning: 7 notes\n"},
    };
    PDF_info *info = nullptr;
    PDF *pdf = default_handler_doc(info);
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        pdf_error(pdf, c.level, "%d %s", 7, "notes");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    // A format that ends in a line feed leaves an empty line behind.
    testing::internal::CaptureStderr();
    pdf_error(pdf, PDF_WARNING, "Couldn't open JPEG file %s\n", "x.jpg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Folium warning: Couldn't open JPEG file x.jpg\n\n");
    PDF_close(pdf);
}

TEST(DefaultHandlerDeathTest, ErrorLevelsEndTheProgram)
{
    PDF_info *info = nullptr;
    PDF *pdf = default_handler_doc(info);
    EXPECT_EXIT(pdf_error(pdf, PDF_FATAL_ERROR, "Scale factor 0 for image %s", "a.jpg"),
                testing::ExitedWithCode(99),
                "^Folium fatal error: Scale factor 0 for image a.jpg\n$");
    EXPECT_EXIT(pdf_error(pdf, PDF_INTERNAL_ERROR, "Bad number of color components"),
                testing::ExitedWithCode(88),
                "^Folium internal error: Bad number of color components\n$");
    EXPECT_EXIT(pdf_error(pdf, 17, "odd level"), testing::ExitedWithCode(99),
                "^Folium fatal error: odd level\n$");
    EXPECT_EXIT(pdf_error(pdf, 0, "odd level"), testing::ExitedWithCode(99),
                "^Folium fatal error: odd level\n$");
    PDF_close(pdf);
}

// An installed handler gets the level, the format and the values, and the
// default prefixes never appear.
TEST(InstalledHandler, ReceivesLevelAndValues)
{
    TempDoc doc;
    testing::internal::CaptureStderr();
    pdf_error(doc.pdf(), PDF_FATAL_ERROR, "Too many objects (%ld)!", 10000L);
    pdf_error(doc.pdf(), PDF_NOTE, "%s and %c", "text", 'c');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(reports()[0].message, "Too many objects (10000)!");
    EXPECT_EQ(reports()[1].level, PDF_NOTE);
    EXPECT_EQ(reports()[1].message, "text and c");
}

TEST(Memory, BlocksAreZeroFilled)
{
    auto *pdf = static_cast<unsigned char *>(PDF_malloc(sizeof(PDF), "test"));
    ASSERT_NE(pdf, nullptr);
    for (std::size_t i = 0; i < sizeof(PDF); ++i)
        ASSERT_EQ(pdf[i], 0) << "byte " << i;
    PDF_free(pdf);
    PDF_free(nullptr);
}

// The hook makes the n-th allocation from now fail as calloc would; the
// failure prints the requesting routine and returns null, and the hook is
// spent afterwards.
TEST(Memory, FailureNamesTheCaller)
{
    pdf_malloc_fail_after(2);
    testing::internal::CaptureStderr();
    void *first = PDF_malloc(8, "first_caller");
    void *second = PDF_malloc(8, "pdf_add_res_font");
    void *third = PDF_malloc(8, "third_caller");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FOLIUM: couldn't allocate memory in pdf_add_res_font!\n");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    PDF_free(first);
    PDF_free(third);

    pdf_malloc_fail_after(1);
    pdf_malloc_fail_after(0);
    void *kept = PDF_malloc(8, "x");
    EXPECT_NE(kept, nullptr);
    PDF_free(kept);
}

TEST(Memory, GetInfoAndOpenReturnNullWhenMemoryRunsOut)
{
    pdf_malloc_fail_after(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PDF_get_info(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FOLIUM: couldn't allocate memory in PDF_get_info!\n");

    // The document record (first) and its font record (second) are both
    // taken before anything is written: the stream stays empty and the
    // caller keeps the stream and the options record.
    for (long n : {1L, 2L}) {
        SCOPED_TRACE(n);
        PDF_info *info = PDF_get_info();
        ASSERT_NE(info, nullptr);
        std::FILE *fp = std::tmpfile();
        pdf_malloc_fail_after(n);
        testing::internal::CaptureStderr();
        EXPECT_EQ(PDF_open(fp, info), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "FOLIUM: couldn't allocate memory in PDF_open!\n");
        EXPECT_EQ(std::ftell(fp), 0);
        std::fclose(fp);
        PDF_free(info);
    }
}

} // namespace
