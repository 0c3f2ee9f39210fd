// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// unicode.cpp - UTF-8 decoding and the characters of the one-byte encodings.
#include "font_internal.h"

#include <utility>

namespace {

// The WinAnsi codes from 128 to 159 and the characters they stand for.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> winansi_extra = {{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

// MacRoman's codes from 128 up; 0 where the PDF encoding has no glyph
// (the Mac's mathematical symbols and its logo).
constexpr std::array<char16_t, 128> macroman_high = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0,      0x00C6, 0x00D8,
    0,      0x00B1, 0,      0,      0x00A5, 0x00B5, 0,      0,      0,      0,      0,      0x00AA,
    0x00BA, 0,      0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0,      0x0192, 0,      0,      0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0,      0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0,      0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

} // namespace

char32_t pdf_next_utf8(const unsigned char *&p, const unsigned char *end, bool *bad)
{
    unsigned char lead = *p;
    int more = lead < 0x80                    ? 0
               : lead >= 0xC2 && lead <= 0xDF ? 1
               : lead >= 0xE0 && lead <= 0xEF ? 2
               : lead >= 0xF0 && lead <= 0xF4 ? 3
                                              : -1;
    if (more < 0 || end - p <= more) {
        ++p;
        *bad = true;
        return 0xFFFD;
    }
    char32_t c = more == 0 ? lead : lead & (0x3Fu >> more);
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0u) != 0x80u) {
            ++p;
            *bad = true;
            return 0xFFFD;
        }
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    constexpr char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++p;
        *bad = true;
        return 0xFFFD;
    }
    p += more + 1;
    return c;
}

unsigned char pdf_winansi_code(char32_t c)
{
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (const auto &[character, code] : winansi_extra) {
        if (character == c)
            return code;
    }
    return 0;
}

// Codes below 32 stand for themselves (control characters carry no glyph
// in these encodings, but a caller's newline or tab is still a newline or
// a tab); the built-in encoding is read as Latin-1.
char32_t pdf_encoding_char(int encoding, unsigned char code)
{
    if (code < 0x80)
        return code == 0x7F ? 0 : code;
    if (encoding == PDF_MACROMAN)
        return macroman_high[code - 0x80];
    if (encoding == PDF_WINANSI) {
        for (const auto &[character, byte] : winansi_extra) {
            if (byte == code)
                return character;
        }
        return code >= 0xA0 ? code : 0;
    }
    return code;
}
