// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// caption.cpp - a file name as the WinAnsi text of a caption in a standard font.
#include "caption.h"

#include <array>
#include <utility>

namespace snapleaf {

namespace {

// The WinAnsi codes from 128 to 159 and the characters they stand for.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> winansi_extra = {{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

unsigned char winansi_code(char32_t c)
{
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (const auto &[character, code] : winansi_extra) {
        if (character == c)
            return code;
    }
    return '?';
}

// A byte of a name that is no UTF-8, taken as the WinAnsi code it is.
unsigned char winansi_byte(unsigned char b)
{
    if ((b >= 0x20 && b < 0x7F) || b >= 0xA0)
        return b;
    for (const auto &extra : winansi_extra) {
        if (extra.second == b)
            return b;
    }
    return '?';
}

// The next character of well-formed UTF-8 at `p`, moving p past it; false
// at a byte that does not start one (overlong forms, surrogates and values
// past U+10FFFF included).
bool next_utf8(const unsigned char *&p, char32_t &c)
{
    unsigned char lead = *p;
    int more = lead < 0x80                    ? 0
               : lead >= 0xC2 && lead <= 0xDF ? 1
               : lead >= 0xE0 && lead <= 0xEF ? 2
               : lead >= 0xF0 && lead <= 0xF4 ? 3
                                              : -1;
    if (more < 0)
        return false;
    c = more == 0 ? lead : lead & (0x3Fu >> more);
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0u) != 0x80u)
            return false;
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    constexpr char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    p += more + 1;
    return true;
}

bool valid_utf8(const char *text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    char32_t c = 0;
    while (*p != '\0') {
        if (!next_utf8(p, c))
            return false;
    }
    return true;
}

} // namespace

void caption_text(const char *name, char *out, std::size_t size)
{
    if (size == 0)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(name);
    bool utf8 = valid_utf8(name);
    std::size_t used = 0;
    while (*p != '\0' && used + 1 < size) {
        char32_t c = 0;
        if (utf8 && next_utf8(p, c))
            out[used++] = static_cast<char>(winansi_code(c));
        else
            out[used++] = static_cast<char>(winansi_byte(*p++));
    }
    out[used] = '\0';
}

} // namespace snapleaf
