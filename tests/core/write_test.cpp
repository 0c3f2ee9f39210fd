// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// write_test.cpp - the library's formatted text: the same bytes as printf's, whichever way made.
#include "core/core_internal.h"
#include "test_support.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

// Each case's format reaches pdf_printf through the checking lambda's
// parameters, which the compilers cannot see as a literal; the cases
// themselves are literals.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif

namespace {

using folium_test::TempDoc;
using folium_test::written_by;

// Every conversion the library's own formats use, at the edges of their
// types, beside those left to vsnprintf (a width, zero padding): the text
// is the one snprintf makes of the same arguments.
TEST(Printf, SameTextAsSnprintf)
{
    TempDoc doc;
    auto check = [&](const std::string &expected, auto... args) {
        std::string got = written_by(doc, [&] { pdf_printf(doc.pdf(), args...); });
        EXPECT_EQ(got, expected);
    };
    char buf[256];
#define CASE(...)                                                                                  \
    do {                                                                                           \
        std::snprintf(buf, sizeof buf, __VA_ARGS__);                                               \
        SCOPED_TRACE(buf);                                                                         \
        check(std::string(buf), __VA_ARGS__);                                                      \
    } while (0)
    CASE("%s %s m\n", "10", "20.5");
    CASE("plain text, no conversion\n");
    CASE("%d %d %d Tr\n", 0, INT_MIN, INT_MAX);
    CASE("%ld 0 obj\n", LONG_MAX);
    CASE("%ld 0 R %lld\n", LONG_MIN, LLONG_MIN);
    CASE("%u %lu %llu\n", UINT_MAX, ULONG_MAX, ULLONG_MAX);
    CASE("%zu bytes\n", static_cast<std::size_t>(123456789));
    CASE("/F%d %c%c 100%%\n", 7, 'T', 'f');
    CASE("%s", "");
    CASE("%02d:%02d", 5, 30);
    CASE("%010ld 00000 n \n", 1234L);
    CASE("[%s %s] 0 d\n", "3", "1.5");
#undef CASE
    // Longer than the library's buffer: written whole.
    std::string long_text(5000, 'x');
    check("(" + long_text + ")", "(%s)", long_text.c_str());
}

} // namespace
