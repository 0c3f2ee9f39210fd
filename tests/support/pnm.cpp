// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pnm.cpp - binary PGM and PPM pictures read and compared.
#include "pnm.h"

#include "files.h"

#include <cctype>
#include <cstdlib>

namespace folium_test {

// "P5" or "P6", then width, height and maximum value as decimal numbers
// between white space and comments, one white-space byte, and the samples.
Pixmap parse_pnm(const std::string &bytes)
{
    Pixmap p;
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return p;
    int channels = bytes[1] == '5' ? 1 : 3;
    std::size_t at = 2;
    long fields[3] = {0, 0, 0};
    for (long &field : fields) {
        // A comment is skipped up to its newline, which the next round takes as white space. One
        // with no newline sets `at` to npos, which ends the loop and fails the bounds check below.
        while (at < bytes.size() &&
               (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                at = bytes.find('\n', at);
            else
                ++at;
        }
        if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at])))
            return p;
        // The cap lets a field reach at most 9999999, so width times height times channels still
        // fits a 64-bit long.
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) &&
               field < 1000000)
            field = field * 10 + (bytes[at++] - '0');
    }
    if (at >= bytes.size() || !std::isspace(static_cast<unsigned char>(bytes[at])))
        return p;
    // Exactly one byte is skipped, because a first sample of 10 or 32 would itself look like white
    // space.
    ++at;
    auto size = static_cast<std::size_t>(fields[0] * fields[1] * channels);
    // Until here p is untouched, so every early return reports channels 0. A 2 x 3 P6 needs 2 * 3
    // * 3 = 18 sample bytes; extra bytes after them are ignored.
    if (fields[2] != 255 || fields[0] == 0 || fields[1] == 0 || at + size > bytes.size())
        return p;
    p.width = static_cast<int>(fields[0]);
    p.height = static_cast<int>(fields[1]);
    p.channels = channels;
    p.data.assign(bytes.begin() + static_cast<long>(at),
                  bytes.begin() + static_cast<long>(at + size));
    return p;
}

Pixmap read_pnm(const std::string &path) { return parse_pnm(read_file(path)); }

// Samples 10, 20 against 13, 20 give 3 / 2 = 1.5. Two unreadable pixmaps count as fully different,
// not as equal.
double mean_difference(const Pixmap &a, const Pixmap &b)
{
    if (a.channels == 0 || a.width != b.width || a.height != b.height || a.channels != b.channels ||
        a.data.empty())
        return 255.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        sum += std::abs(static_cast<int>(a.data[i]) - static_cast<int>(b.data[i]));
    return sum / static_cast<double>(a.data.size());
}

} // namespace folium_test
