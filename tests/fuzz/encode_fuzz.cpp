// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encode_fuzz.cpp - fuzz target: the ASCII85, hexadecimal and Flate encoders and the raw copy on
// memory sources and chunked sources.
#include "fuzz_support.h"

#include "core/core_internal.h"
#include "inflate.h"

namespace {

// A source that hands out the data in chunks whose sizes come from the
// input, empty chunks included (which only the ASCII85 encoder must not
// be given). Never two empty chunks in a row, so the source always ends.
struct Chunked {
    const uint8_t *sizes;
    size_t size_count;
    size_t next_size;
    unsigned char *data;
    long length;
    long at;
    bool allow_empty;
    bool last_empty;
    int inits;
    int terminates;
};

void chunked_init(PDF *, PDF_data_source *src)
{
    static_cast<Chunked *>(src->private_data)->inits++;
}

int chunked_fill(PDF *, PDF_data_source *src)
{
    auto *c = static_cast<Chunked *>(src->private_data);
    if (c->at >= c->length)
        return 0;
    long n = c->size_count > 0 ? c->sizes[c->next_size++ % c->size_count] : 1;
    if (n == 0 && (!c->allow_empty || c->last_empty))
        n = 1;
    c->last_empty = n == 0;
    if (n > c->length - c->at)
        n = c->length - c->at;
    src->next_byte = c->data + c->at;
    src->bytes_available = n;
    c->at += n;
    return 1;
}

void chunked_terminate(PDF *, PDF_data_source *src)
{
    static_cast<Chunked *>(src->private_data)->terminates++;
}

enum class Encoder { ascii85, hex, flate, flate_ascii85, copy };

int coding_of(Encoder encoder)
{
    switch (encoder) {
    case Encoder::ascii85:
        return CODING_ASCII85;
    case Encoder::hex:
        return CODING_ASCIIHEX;
    case Encoder::flate:
        return CODING_FLATE;
    case Encoder::flate_ascii85:
        return CODING_FLATE_ASCII85;
    default:
        return CODING_RAW;
    }
}

// The end of the chain: keeps what the stage hands on.
struct Collected {
    pdf_writer writer{};
    std::string bytes;
};

void collect(pdf_writer *self, const unsigned char *data, size_t n)
{
    reinterpret_cast<Collected *>(self)->bytes.append(reinterpret_cast<const char *>(data), n);
}

void no_finish(pdf_writer *) {}

// Runs `src` through the encoder's chain and returns what it wrote.
std::string encode(Encoder encoder, PDF_data_source *src)
{
    Collected out;
    out.writer.write = collect;
    out.writer.finish = no_finish;
    pdf_chain chain;
    pdf_chain_begin(&chain, coding_of(encoder), &out.writer);
    pdf_pump(nullptr, src, chain.head, nullptr);
    pdf_chain_finish(&chain);
    return out.bytes;
}

void check_round_trip(Encoder encoder, const std::string &out, std::string_view expected)
{
    if (encoder == Encoder::ascii85) {
        std::optional<std::string> decoded = folium_test::decode_ascii85(out);
        FUZZ_CHECK(decoded.has_value() && *decoded == expected);
        FUZZ_CHECK(fuzz::lines_fit(out, 64, 65));
        FUZZ_CHECK(!expected.empty() || out == "~>\n");
    } else if (encoder == Encoder::hex) {
        std::optional<std::string> decoded = folium_test::decode_hex(out);
        FUZZ_CHECK(decoded.has_value() && *decoded == expected);
        FUZZ_CHECK(fuzz::lines_fit(out, 64, 64));
    } else if (encoder == Encoder::flate) {
        std::optional<std::string> decoded = folium_test::inflate_whole(out);
        FUZZ_CHECK(decoded.has_value() && *decoded == expected);
    } else if (encoder == Encoder::flate_ascii85) {
        std::optional<std::string> digits = folium_test::decode_ascii85(out);
        FUZZ_CHECK(digits.has_value() && fuzz::lines_fit(out, 64, 65));
        std::optional<std::string> decoded = folium_test::inflate_whole(*digits);
        FUZZ_CHECK(decoded.has_value() && *decoded == expected);
    } else {
        FUZZ_CHECK(out == expected);
    }
}

} // namespace

// The first byte says how many of the following bytes are chunk sizes;
// the rest is the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    size_t size_count = data[0] % 16;
    if (size_count > size - 1)
        size_count = size - 1;
    const uint8_t *sizes = data + 1;
    std::string payload(reinterpret_cast<const char *>(data + 1 + size_count),
                        size - 1 - size_count);
    auto *bytes = reinterpret_cast<unsigned char *>(payload.data());
    long length = static_cast<long>(payload.size());

    for (Encoder encoder :
         {Encoder::ascii85, Encoder::hex, Encoder::flate, Encoder::flate_ascii85, Encoder::copy}) {
        // The whole block in one chunk, delivered once.
        PDF_data_source src{};
        PDF_data_source_from_buf(nullptr, &src, bytes, length);
        check_round_trip(encoder, encode(encoder, &src), payload);
        FUZZ_CHECK(src.fill(nullptr, &src) == 0);

        Chunked chunked{sizes, size_count, 0, bytes, length, 0, encoder != Encoder::ascii85,
                        false, 0,          0};
        PDF_data_source csrc{};
        csrc.init = chunked_init;
        csrc.fill = chunked_fill;
        csrc.terminate = chunked_terminate;
        csrc.private_data = &chunked;
        check_round_trip(encoder, encode(encoder, &csrc), payload);
        FUZZ_CHECK(chunked.inits == 1 && chunked.terminates == 1);
    }

    // Whole lines computed by the vector unit and the plain way agree.
    if (pdf_ascii85_vector) {
        PDF_data_source src{};
        PDF_data_source_from_buf(nullptr, &src, bytes, length);
        std::string vector = encode(Encoder::ascii85, &src);
        pdf_ascii85_vector = false;
        PDF_data_source_from_buf(nullptr, &src, bytes, length);
        std::string plain = encode(Encoder::ascii85, &src);
        pdf_ascii85_vector = true;
        FUZZ_CHECK(vector == plain);
    }
    return 0;
}
