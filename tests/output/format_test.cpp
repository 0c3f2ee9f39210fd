// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// format_test.cpp - real numbers and string literals as the library writes them.
#include "output/output_internal.h"
#include "test_support.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

struct FloatCase {
    double x;
    const char *text;
};

TEST(PdfFloat, SampleTable)
{
    const double deg = 3.141592653589793 / 180.0;
    const FloatCase cases[] = {
        {0, "0"},
        {-0.0000099, "0"},
        {0.00001, "0.00001"},
        {0.000016, "0.00002"},
        {-0.0000567, "-0.00006"},
        {0.0000999, "0.00010"},
        {0.0001, "0.0001"},
        {0.00012346, "0.0001235"},
        {0.5, "0.5"},
        {std::cos(30 * deg), "0.866"},
        {-std::sin(45 * deg), "-0.7071"},
        {std::cos(90 * deg), "0"},
        {1.0, "1"},
        {-2.0, "-2"},
        {3.14159265, "3.142"},
        {100.26, "100.3"},
        {595.2756, "595.3"},
        {612.0, "612"},
        {999.96, "1000"},
        {1234.5678, "1235"},
        {9999.4, "9999"},
        {9999.6, "10000"},
        {12345.678, "12346"},
        {-12345.678, "-12346"},
        {1000000, "1000000"},
    };
    for (const FloatCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(pdf_float(c.x), c.text);
    }
}

// Values the short text cannot show: never an exponent, never "-0", never
// "nan" or "inf" (PDF reads none of them), never a cut-off text.
TEST(PdfFloat, EdgeValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const FloatCase cases[] = {
        {-0.0, "0"},
        {0.0000099, "0"},
        {-0.00001, "-0.00001"},
        {1e20, "100000000000000000000"},
        {-1e18, "-1000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {inf, "0"},
        {-inf, "0"},
    };
    for (const FloatCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(pdf_float(c.x), c.text);
    }

    char expected[400];
    std::snprintf(expected, sizeof expected, "%1.0f", -std::numeric_limits<double>::max());
    EXPECT_STREQ(pdf_float(-std::numeric_limits<double>::max()), expected);
    EXPECT_EQ(std::strlen(expected), 310u);
}

// Six results may be held at once; the seventh call reuses the first
// buffer, and a call that returns "0" still takes its turn.
TEST(PdfFloat, RingOfSix)
{
    const char *first = pdf_float(1.5);
    const char *held[5];
    for (int i = 0; i < 5; ++i)
        held[i] = pdf_float(10 + i);
    EXPECT_STREQ(first, "1.5");
    const char *seventh = pdf_float(7.25);
    EXPECT_STREQ(first, "7.25");
    EXPECT_EQ(first, seventh);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(held[i], std::to_string(10 + i).c_str());

    const char *a = pdf_float(2.5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(pdf_float(0), "0");
    pdf_float(3.5);
    EXPECT_STREQ(a, "3.5");
}

// A bare document record on a temporary stream is enough for the literal
// writer: it reads only the stream and the binary_mode option.
class QuoteString : public ::testing::Test {
  protected:
    std::string quote(const char *text, bool binary)
    {
        PDF_info info{};
        info.binary_mode = binary ? 1 : 0;
        auto *pdf = static_cast<PDF *>(PDF_malloc(sizeof(PDF), "test"));
        pdf->info = &info;
        pdf->fp = std::tmpfile();
        pdf_quote_string(pdf, text);
        std::string out(static_cast<std::size_t>(std::ftell(pdf->fp)), '\0');
        std::rewind(pdf->fp);
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), pdf->fp), out.size());
        std::fclose(pdf->fp);
        PDF_free(pdf);
        return out;
    }
};

TEST_F(QuoteString, BothModes)
{
    struct Case {
        const char *text;
        const char *ascii;
        const char *binary;
    };
    const Case cases[] = {
        {"", "()", "()"},
        {"photo.jpg", "(photo.jpg)", "(photo.jpg)"},
        {"a\tb", "(a    b)", "(a    b)"},
        {"(x) \\ ((", "(\\(x\\) \\\\ \\(\\()", "(\\(x\\) \\\\ \\(\\()"},
        {"\n\xc8", "(\\012\\310)", "(\n\xc8)"},
        {"\xe9t\xe9", "(\\351t\\351)", "(\xe9t\xe9)"},
        {"\x1f\x7f", "(\\037\x7f)", "(\x1f\x7f)"},
        {"\x80(", "(\\200\\()", "(\x80\\()"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ascii);
        EXPECT_EQ(quote(c.text, false), c.ascii);
        EXPECT_EQ(quote(c.text, true), c.binary);
    }
}

// Under a locale whose decimal point is a comma, printf would write 3,142;
// the library's numbers keep the point, in its formatter and in whole files.
TEST(NumbersInCommaLocale, KeepThePoint)
{
    struct RestoreC {
        ~RestoreC() { std::setlocale(LC_ALL, "C"); }
    } restore;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char probe[32];
    std::snprintf(probe, sizeof probe, "%g", 2.5);
    EXPECT_STREQ(probe, "2,5") << "the locale does not use a comma";

    EXPECT_STREQ(pdf_float(3.14159265), "3.142");
    EXPECT_STREQ(pdf_float(0.0000567), "0.00006");
    char buf[64];
    pdf_format_double(buf, sizeof buf, "%g", 841.89);
    EXPECT_STREQ(buf, "841.89");
    pdf_format_double(buf, sizeof buf, "%1.5f", -0.25);
    EXPECT_STREQ(buf, "-0.25000");

    std::string bytes;
    std::string path;
    {
        folium_test::TempDoc doc;
        path = doc.path();
        PDF_set_duration(doc.pdf(), 1.5);
        PDF_begin_page(doc.pdf(), 595.5, 841.89);
        PDF_rotate(doc.pdf(), 30);
        PDF_setlinewidth(doc.pdf(), 0.25);
        bytes = doc.close();
    }

    EXPECT_NE(bytes.find("/MediaBox [0 0 595.5 841.89]\n/Dur 1.5\n"), std::string::npos);
    EXPECT_NE(bytes.find("0.866 0.5 -0.5 0.866 0 0 cm\n0.25 w\n"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(path), "");
}

} // namespace
