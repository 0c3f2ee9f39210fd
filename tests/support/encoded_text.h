// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encoded_text.h - the encoders' output read back in the exact form they write it.
#pragma once

#include "pdf_reader.h"

#include <optional>
#include <string>
#include <string_view>

namespace folium_test {

// ASCII85 as the encoder writes it: the reader's decoding, and besides no
// white space but line feeds and "~>\n" at the very end.
inline std::optional<std::string> decode_ascii85(std::string_view text)
{
    if (text.size() < 3 || text.substr(text.size() - 3) != "~>\n" ||
        text.find('~') != text.size() - 3)
        return std::nullopt;
    for (char c : text) {
        if (c != '\n' && (c <= ' ' || c > '~'))
            return std::nullopt;
    }
    std::string problem;
    return decode_ascii85_data(text, problem);
}

// Hexadecimal digits as the encoder writes them: upper case, line feeds
// between lines and ">\n" at the very end.
inline std::optional<std::string> decode_hex(std::string_view text)
{
    if (text.size() < 2 || text.substr(text.size() - 2) != ">\n" ||
        text.find('>') != text.size() - 2)
        return std::nullopt;
    for (char c : text.substr(0, text.size() - 2)) {
        if (c != '\n' && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'F'))
            return std::nullopt;
    }
    // An odd number of digits is padded by readers, never written.
    std::size_t digits = 0;
    for (char c : text)
        digits += c != '\n' && c != '>' ? 1 : 0;
    if (digits % 2 != 0)
        return std::nullopt;
    std::string problem;
    return decode_ascii_hex(text, problem);
}

} // namespace folium_test
