// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// deflate_test.cpp - zlib streams made by libdeflate in segments: read back by zlib, whole and
// exactly, the same bytes however the data come.
#include "output/output_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Deflates `data`, handed in `piece` bytes at a time, into one zlib stream.
Bytes deflate_all(const Bytes &data, int level, std::size_t piece)
{
    pdf_deflater *d = pdf_deflater_new(level, "deflate_test");
    EXPECT_NE(d, nullptr);
    Bytes out;
    const unsigned char *bytes = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t n = std::min(piece, data.size() - at);
        std::size_t took = pdf_deflater_take(d, data.data() + at, n, data.size());
        EXPECT_GT(took, 0u);
        at += took;
        if (pdf_deflater_full(d)) {
            EXPECT_TRUE(pdf_deflater_seal(d, false, &bytes, &size));
            out.insert(out.end(), bytes, bytes + size);
        }
    }
    EXPECT_TRUE(pdf_deflater_seal(d, true, &bytes, &size));
    out.insert(out.end(), bytes, bytes + size);
    pdf_deflater_free(d);
    return out;
}

// Inflates a whole zlib stream; the stream must end exactly where the
// bytes do, checksum and all, as a strict reader wants.
Bytes inflate_exactly(const Bytes &stream, bool *clean)
{
    z_stream z{};
    inflateInit(&z);
    Bytes out;
    unsigned char block[65536];
    z.next_in = const_cast<unsigned char *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = block;
        z.avail_out = sizeof block;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), block, block + (sizeof block - z.avail_out));
    }
    *clean = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

// Data of several kinds: what pictures, opacity and content streams hold.
Bytes make(const std::string &kind, std::size_t size)
{
    Bytes data(size);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        if (kind == "zeros")
            data[i] = 0;
        else if (kind == "noise")
            data[i] = static_cast<unsigned char>(state >> 24);
        else if (kind == "gradient")
            data[i] = static_cast<unsigned char>((i % 3000) / 12 + ((state >> 30) & 1));
        else // text: words of a content stream
            data[i] = static_cast<unsigned char>(
                "0.5 w 10 20 m 30 40 l S (Tj) BT\n"[(i * 7 + (state >> 29)) % 32]);
    }
    // Runs break up the noise now and then, as a photograph's sky would.
    if (kind == "noise")
        for (std::size_t i = 0; i + 4000 < size; i += 70000)
            std::fill(data.begin() + static_cast<long>(i),
                      data.begin() + static_cast<long>(i) + 4000, 0x80);
    return data;
}

struct Case {
    const char *kind;
    std::size_t size;
    int level;
};

const std::size_t seg = pdf_deflate_segment;
const Case cases[] = {
    {"zeros", 0, 6},
    {"text", 1, 6},
    {"text", 5000, 1},
    {"gradient", seg - 1, 6},
    {"gradient", seg, 6},
    {"noise", seg + 1, 6},
    {"noise", 3 * seg + 17, 1},
    {"zeros", 2 * seg, 1},
    {"gradient", 2 * seg + 999, 9},
    {"text", 2 * seg + 5, 12},
    {"noise", 2 * seg + 100, 0},
};

TEST(Deflater, StreamsReadBackWholeAndEndCleanly)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.size) + " level " +
                     std::to_string(c.level));
        Bytes data = make(c.kind, c.size);
        Bytes stream = deflate_all(data, c.level, 1u << 20);
        bool clean = false;
        Bytes back = inflate_exactly(stream, &clean);
        EXPECT_TRUE(clean);
        EXPECT_TRUE(back == data);
        // Segments joined as compressed data, not stored whole.
        if (c.kind == std::string("zeros") && c.size > 0) {
            EXPECT_LT(stream.size(), c.size / 100);
        }
        if (c.kind == std::string("gradient") && c.level > 0) {
            EXPECT_LT(stream.size(), c.size / 2);
        }
    }
}

// Rows of any length make the same stream: the segments split where the
// data's length says, not where the writes did.
TEST(Deflater, BytesDoNotDependOnThePieces)
{
    Bytes data = make("gradient", 2 * seg + 4321);
    Bytes whole = deflate_all(data, 6, data.size());
    for (std::size_t piece : {std::size_t{1} << 12, std::size_t{3001}, seg + 7}) {
        SCOPED_TRACE(piece);
        EXPECT_TRUE(deflate_all(data, 6, piece) == whole);
    }
}

// A stream that fits a segment is what libdeflate makes of the whole at
// once, wrapped as zlib: other tools make the same bytes.
TEST(Deflater, OneSegmentIsLibdeflatesZlibStream)
{
    Bytes data = make("text", 100000);
    Bytes stream = deflate_all(data, 6, 4096);
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0);
    uLong adler = adler32(1, data.data(), static_cast<uInt>(data.size()));
    std::size_t n = stream.size();
    EXPECT_EQ(static_cast<uLong>(stream[n - 4]) << 24 | static_cast<uLong>(stream[n - 3]) << 16 |
                  static_cast<uLong>(stream[n - 2]) << 8 | stream[n - 1],
              adler);
}

// A deflater serves one stream after another, each as a new one would.
TEST(Deflater, ServesStreamAfterStream)
{
    Bytes first = make("noise", seg + 10);
    Bytes second = make("text", 7000);
    pdf_deflater *d = pdf_deflater_new(6, "deflate_test");
    ASSERT_NE(d, nullptr);
    const unsigned char *bytes = nullptr;
    std::size_t size = 0;
    std::size_t took = pdf_deflater_take(d, first.data(), first.size(), 0);
    EXPECT_EQ(took, seg);
    ASSERT_TRUE(pdf_deflater_seal(d, false, &bytes, &size));
    // Given up part-way: the next stream begins afresh.
    pdf_deflater_reset(d);
    ASSERT_EQ(pdf_deflater_take(d, second.data(), second.size(), 0), second.size());
    ASSERT_TRUE(pdf_deflater_seal(d, true, &bytes, &size));
    Bytes again(bytes, bytes + size);
    pdf_deflater_free(d);
    EXPECT_TRUE(again == deflate_all(second, 6, second.size()));
}

} // namespace
