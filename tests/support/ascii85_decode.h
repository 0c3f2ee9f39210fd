// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// ascii85_decode.h - an independent ASCII85 decoder, header-only so the fuzz targets can use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folium_test {

// ASCII85 as PDF readers decode it: 'z' for four zero bytes, groups of five
// digits, a short last group, "~>" at the end; line feeds are ignored.
inline std::optional<std::string> decode_ascii85(std::string_view text)
{
    std::string out;
    unsigned int digits[5];
    int n = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n')
            continue;
        if (c == '~')
            break;
        if (c == 'z' && n == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u')
            return std::nullopt;
        digits[n++] = static_cast<unsigned int>(c - '!');
        if (n == 5) {
            unsigned long long v = 0;
            for (unsigned int d : digits)
                v = v * 85 + d;
            if (v > 0xFFFFFFFFull)
                return std::nullopt;
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(static_cast<char>((v >> s) & 0xFF));
            n = 0;
        }
    }
    if (text.substr(i, 3) != "~>\n" || i + 3 != text.size())
        return std::nullopt;
    if (n == 1)
        return std::nullopt;
    if (n > 1) {
        for (int k = n; k < 5; ++k)
            digits[k] = 84;
        unsigned long long v = 0;
        for (unsigned int d : digits)
            v = v * 85 + d;
        for (int b = 0; b < n - 1; ++b)
            out.push_back(static_cast<char>((v >> (24 - 8 * b)) & 0xFF));
    }
    return out;
}

} // namespace folium_test
