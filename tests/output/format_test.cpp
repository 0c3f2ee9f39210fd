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
#include <random>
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
        EXPECT_STREQ(pdf_float(c.x).text, c.text);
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
        EXPECT_STREQ(pdf_float(c.x).text, c.text);
    }

    char expected[400];
    std::snprintf(expected, sizeof expected, "%1.0f", -std::numeric_limits<double>::max());
    EXPECT_STREQ(pdf_float(-std::numeric_limits<double>::max()).text, expected);
    EXPECT_EQ(std::strlen(expected), 310u);
}

// The number syntax as the library wrote it with printf, before it had
// std::to_chars: the reference the new text must match byte for byte.
std::string printf_reference(double x)
{
    if (!std::isfinite(x) || std::fabs(x) < 0.00001)
        return "0";
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.4g", x);
    if (std::strchr(buf, 'e') == nullptr)
        return buf;
    std::snprintf(buf, sizeof buf, std::fabs(x) < 1.0 ? "%1.5f" : "%1.0f", x);
    return buf;
}

// The /MediaBox syntax as it was: "%g", else whole above a million and the
// short syntax below.
std::string printf_general_reference(double x)
{
    if (!std::isfinite(x))
        return printf_reference(x);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%g", x);
    if (std::strchr(buf, 'e') == nullptr)
        return buf;
    if (std::fabs(x) >= 1e6) {
        std::snprintf(buf, sizeof buf, "%.0f", x);
        return buf;
    }
    return printf_reference(x);
}

// Hundreds of thousands of values over every magnitude the syntax treats
// differently, with halves and round numbers where rounding ties: the
// text is the one printf gave.
TEST(PdfFloat, SameTextAsPrintfForRandomValues)
{
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> exponent(-8.0, 24.0);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_int_distribution<int> places(0, 9);
    std::uniform_int_distribution<long> whole(-100000, 100000);
    for (int i = 0; i < 400000; ++i) {
        double x = 0;
        switch (kind(random)) {
        case 0:
            x = std::pow(10.0, exponent(random));
            break;
        case 1:
            x = -std::pow(10.0, exponent(random));
            break;
        case 2:
            x = static_cast<double>(whole(random)) / 2.0;
            break;
        case 3:
            x = static_cast<double>(whole(random)) * std::pow(10.0, std::floor(exponent(random)));
            break;
        default:
            // Ties in decimal, 0.12345 or 1234.5: their binary values lie
            // a little above or below.
            x = (static_cast<double>(whole(random)) + 0.5) / std::pow(10.0, places(random));
            break;
        }
        ASSERT_EQ(pdf_float(x).text, printf_reference(x)) << x;
        ASSERT_EQ(pdf_float_general(x).text, printf_general_reference(x)) << x;
    }
}

// Results are values: any number of them may be held at once.
TEST(PdfFloat, ResultsAreValues)
{
    pdf_number held[8];
    for (int i = 0; i < 8; ++i)
        held[i] = pdf_float(10 + i + 0.5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(held[i].text, std::to_string(10 + i) + ".5");
}

// The end of a chain that keeps what it is given.
struct Collector {
    pdf_writer writer{};
    std::string bytes;
    Collector()
    {
        writer.write = [](pdf_writer *self, const unsigned char *data, std::size_t n) {
            reinterpret_cast<Collector *>(self)->bytes.append(reinterpret_cast<const char *>(data),
                                                              n);
        };
        writer.finish = [](pdf_writer *) {};
    }
};

class QuoteString : public ::testing::Test {
  protected:
    std::string quote(const char *text, bool binary)
    {
        Collector out;
        pdf_quote_string(&out.writer, text, !binary);
        return out.bytes;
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

    // A long literal of escapes crosses the writer's blocks intact.
    std::string expected = "(";
    for (int i = 0; i < 2000; ++i)
        expected += "\\(";
    EXPECT_EQ(quote(std::string(2000, '(').c_str(), true), expected + ")");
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

    EXPECT_STREQ(pdf_float(3.14159265).text, "3.142");
    EXPECT_STREQ(pdf_float(0.0000567).text, "0.00006");
    EXPECT_STREQ(pdf_float_general(841.89).text, "841.89");
    EXPECT_STREQ(pdf_float_general(1234567.5).text, "1234568");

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

namespace {

// The verbatim texts of the information dictionary, made safe: escapes for
// the syntax, UTF-16BE for what lies beyond ASCII, all 7-bit.
TEST(TextString, BodiesForVerbatimTexts)
{
    struct Case {
        const char *text;
        const char *body;
    };
    const Case cases[] = {
        {"Holiday 2026", "Holiday 2026"},
        {"", ""},
        {"a (b) \\ c", "a \\(b\\) \\\\ c"},
        {"tab\there", "tab\\011here"},
        {"\xC3\xA9", "\\376\\377\\000\\351"},
        {"\xE2\x82\xAC(", "\\376\\377 \\254\\000\\("},
        {"\xC3", "\\303"},                   // cut short: not UTF-8, taken byte for byte
        {"\xC0\xAF", "\\300\\257"},          // an overlong form is no character
        {"\xED\xA0\x80", "\\355\\240\\200"}, // nor is a surrogate
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        char *made = PDF_make_text_string(c.text);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made, c.body);
        PDF_free(made);
    }
}

} // namespace
