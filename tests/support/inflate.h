// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inflate.h - a zlib stream inflated whole, header-only so the fuzz targets can use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <zlib.h>

namespace folium_test {

// The bytes of the zlib stream `data`; `complete` tells whether it ended
// properly (Z_STREAM_END) with nothing after it, rather than being cut,
// damaged or followed by more.
inline std::string inflate_all(std::string_view data, bool *complete = nullptr)
{
    z_stream z{};
    std::string out;
    if (inflateInit(&z) != Z_OK) {
        if (complete != nullptr)
            *complete = false;
        return out;
    }
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    if (complete != nullptr)
        *complete = status == Z_STREAM_END && z.avail_in == 0;
    return out;
}

// The bytes of `data` when it is one whole zlib stream and nothing more.
inline std::optional<std::string> inflate_whole(std::string_view data)
{
    bool complete = false;
    std::string out = inflate_all(data, &complete);
    if (!complete)
        return std::nullopt;
    return out;
}

} // namespace folium_test
