// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encode_test.cpp - the memory source, the pump, the ASCII85 and hexadecimal stages and the sink.
#include "core/core_internal.h"
#include "encoded_text.h"
#include "test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using folium_test::clear_reports;
using folium_test::reports;

// The end of a chain in the tests: keeps every byte it is given.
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
static_assert(offsetof(Collector, writer) == 0);

// A source that hands out `data` in chunks of the given sizes (a 0 is an
// announced but empty chunk) and counts its callbacks.
struct ChunkedSource {
    PDF_data_source src{};
    std::string data;
    std::vector<long> sizes;
    std::size_t next_chunk = 0;
    std::size_t offset = 0;
    int inits = 0;
    int terminates = 0;
    int fills = 0;
    int fills_after_end = 0;

    ChunkedSource(std::string bytes, std::vector<long> chunk_sizes)
        : data(std::move(bytes)), sizes(std::move(chunk_sizes))
    {
        src.private_data = this;
        src.init = [](PDF *, PDF_data_source *s) { self(s)->inits++; };
        src.terminate = [](PDF *, PDF_data_source *s) { self(s)->terminates++; };
        src.fill = [](PDF *, PDF_data_source *s) {
            ChunkedSource *me = self(s);
            me->fills++;
            if (me->offset >= me->data.size() && me->next_chunk >= me->sizes.size()) {
                me->fills_after_end++;
                return 0;
            }
            long n = me->next_chunk < me->sizes.size() ? me->sizes[me->next_chunk++] : 512;
            n = std::min<long>(n, static_cast<long>(me->data.size() - me->offset));
            s->next_byte = reinterpret_cast<unsigned char *>(me->data.data() + me->offset);
            s->bytes_available = n;
            me->offset += static_cast<std::size_t>(n);
            return 1;
        };
    }
    static ChunkedSource *self(PDF_data_source *s)
    {
        return static_cast<ChunkedSource *>(s->private_data);
    }
};

// Runs a source through one stage into a collector and finishes the stage.
template <typename Stage, typename Begin>
std::string through(Begin begin, PDF_data_source *src, long long *taken = nullptr)
{
    Collector out;
    Stage stage;
    begin(&stage, &out.writer);
    pdf_pump(nullptr, src, &stage.writer, nullptr);
    if constexpr (std::is_same_v<Stage, pdf_ascii85_stage>) {
        if (taken != nullptr)
            *taken = stage.taken;
    }
    stage.writer.finish(&stage.writer);
    return out.bytes;
}

std::string ascii85(PDF_data_source *src, long long *taken = nullptr)
{
    return through<pdf_ascii85_stage>(pdf_ascii85_begin, src, taken);
}

std::string asciihex(PDF_data_source *src)
{
    return through<pdf_asciihex_stage>(pdf_asciihex_begin, src);
}

std::string ascii85(const std::string &bytes)
{
    std::string copy = bytes;
    PDF_data_source src{};
    PDF_data_source_from_buf(nullptr, &src, reinterpret_cast<unsigned char *>(copy.data()),
                             static_cast<long>(copy.size()));
    return ascii85(&src);
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string pseudo_random_bytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (char &c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>((seed >> 16) & 0xFF);
    }
    return s;
}

TEST(ASCII85, ExamplesAndGroupForms)
{
    struct Case {
        const char *what;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"three bytes", "PDF", ":ddb~>\n"},
        {"one group", "page", "E+*Bj~>\n"},
        {"zero group then one zero", std::string(5, '\0'), "z!!~>\n"},
        {"whole zero group", std::string(4, '\0'), "z~>\n"},
        {"one zero byte is digits, not z", std::string(1, '\0'), "!!~>\n"},
        {"three zero bytes are digits", std::string(3, '\0'), "!!!!~>\n"},
        {"largest group value", std::string(4, '\xFF'), "s8W-!~>\n"},
        {"zero group between others", "page" + std::string(4, '\0') + "page", "E+*BjzE+*Bj~>\n"},
        {"zeros inside a group are no z", std::string("\0\0\0\x01", 4), "!!!!\"~>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ascii85(c.input), c.expected);
        EXPECT_TRUE(reports().empty());
    }
}

TEST(ASCII85, LinesOf64Characters)
{
    // The last line holds 63 digits and the end mark, 65 characters, both
    // from whole groups (51 groups: 255 digits) and from a final partial
    // group (25 groups and one byte: 125 + 2 digits).
    struct Case {
        std::size_t bytes;
        std::size_t lines;
    };
    for (Case c : {Case{204, 4}, Case{101, 2}}) {
        SCOPED_TRACE(c.bytes);
        std::string input(c.bytes, 'x');
        std::string out = ascii85(input);
        std::vector<std::string> lines = lines_of(out);
        ASSERT_EQ(lines.size(), c.lines);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), 64u);
        EXPECT_EQ(lines.back().size(), 65u);
        EXPECT_EQ(lines.back().substr(63), "~>");
        EXPECT_EQ(folium_test::decode_ascii85(out), input);
    }

    // An encoded length that is a multiple of 64 ends with a newline and
    // then the mark on a line of its own.
    std::string exact = ascii85(std::string(256, 'x'));
    EXPECT_EQ(exact.size(), 320u + 5u + 3u);
    EXPECT_EQ(exact.substr(exact.size() - 4), "\n~>\n");
    for (const std::string &line : lines_of(exact.substr(0, exact.size() - 3)))
        EXPECT_EQ(line.size(), 64u);

    // 'z' counts as one character of the line.
    std::string zeros = ascii85(std::string(4 * 65, '\0'));
    EXPECT_EQ(zeros, std::string(64, 'z') + "\nz~>\n");
}

TEST(ASCII85, ChunkBoundariesDoNotChangeTheOutput)
{
    std::string data = pseudo_random_bytes(3000, 7);
    data.replace(100, 8, std::string(8, '\0'));
    std::string whole = ascii85(data);
    EXPECT_EQ(folium_test::decode_ascii85(whole), data);

    const std::vector<std::vector<long>> splits = {
        {1, 1, 1, 1, 1, 1, 1}, {3, 5, 7, 0, 2, 9}, {511, 1, 0, 0, 4}, {2999}};
    for (const std::vector<long> &sizes : splits) {
        SCOPED_TRACE(sizes.size());
        ChunkedSource chunks(data, sizes);
        EXPECT_EQ(ascii85(&chunks.src), whole);
        EXPECT_EQ(chunks.inits, 1);
        EXPECT_EQ(chunks.terminates, 1);
        EXPECT_EQ(chunks.fills_after_end, 1);
    }
}

// A block of length 0, and a source whose only chunk is empty: neither
// gives a byte, nothing beyond the chunk is read, and the stage says it
// took nothing (the stream writer warns then).
TEST(ASCII85, EmptySourceWritesOnlyTheMark)
{
    PDF_data_source src{};
    unsigned char block[1] = {0x41};
    PDF_data_source_from_buf(nullptr, &src, block, 0);
    long long taken = -1;
    EXPECT_EQ(ascii85(&src, &taken), "~>\n");
    EXPECT_EQ(taken, 0);

    ChunkedSource empty_chunk("", {0});
    EXPECT_EQ(ascii85(&empty_chunk.src, &taken), "~>\n");
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(empty_chunk.terminates, 1);
}

// Each stream counts its lines from its own start: a stage that finished
// one stream begins the next at column 0.
TEST(ASCII85, ColumnIsCountedPerStream)
{
    Collector out;
    pdf_ascii85_stage stage;
    pdf_ascii85_begin(&stage, &out.writer);
    std::string first(40 * 4, 'x');
    pdf_write(&stage.writer, first.data(), first.size());
    stage.writer.finish(&stage.writer);
    out.bytes.clear();
    pdf_write(&stage.writer, "page", 4);
    stage.writer.finish(&stage.writer);
    EXPECT_EQ(out.bytes, "E+*Bj~>\n");
}

// The sink counts every byte it accepts, buffered or not, and hands them
// over in order whatever the sizes of the writes (small ones gathered,
// blocks of half the buffer or more passed on with what was buffered) and
// of its buffer, into a stream on a descriptor and into one without.
TEST(Sink, CountsAndKeepsOrderAtAnyBufferSize)
{
    std::string data = pseudo_random_bytes(220000, 5);
    for (bool descriptor : {true, false}) {
        for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{7},
                                     std::size_t{4096}, std::size_t{256 * 1024}}) {
            SCOPED_TRACE(std::to_string(capacity) + (descriptor ? " file" : " memory"));
            char *memory = nullptr;
            std::size_t memory_size = 0;
            FILE *fp = descriptor ? std::tmpfile() : open_memstream(&memory, &memory_size);
            ASSERT_NE(fp, nullptr);
            pdf_sink sink;
            ASSERT_TRUE(pdf_sink_open(&sink, fp, 100, capacity));
            std::size_t at = 0;
            for (std::size_t step : {1u, 3u, 5000u, 0u, 9u, 14987u, 130000u, 70000u}) {
                pdf_write(&sink.writer, data.data() + at, step);
                at += step;
                EXPECT_EQ(sink.offset, 100 + static_cast<long long>(at));
            }
            ASSERT_EQ(at, data.size());
            EXPECT_TRUE(pdf_sink_flush(&sink));
            pdf_sink_release(&sink);
            std::string back;
            if (descriptor) {
                std::rewind(fp);
                back.resize(data.size() + 1);
                back.resize(std::fread(back.data(), 1, back.size(), fp));
                std::fclose(fp);
            } else {
                std::fclose(fp);
                back.assign(memory, memory_size);
                std::free(memory);
            }
            EXPECT_EQ(back, data);
        }
    }
}

// A failed write is told once, whatever the buffer size and the chain in
// front of the sink; after it the pump asks for no more chunks, and the
// source is still terminated.
TEST(Sink, FirstErrorToldOnceAndThePumpStops)
{
    std::string data = pseudo_random_bytes(300000, 3);
    for (int coding : {0, 1, 2}) {
        for (std::size_t capacity : {std::size_t{0}, std::size_t{64}, std::size_t{256 * 1024}}) {
            SCOPED_TRACE(std::to_string(coding) + " " + std::to_string(capacity));
            FILE *fp = std::fopen("/dev/full", "w");
            ASSERT_NE(fp, nullptr);
            std::setvbuf(fp, nullptr, _IONBF, 0);
            pdf_sink sink;
            ASSERT_TRUE(pdf_sink_open(&sink, fp, 0, capacity));
            int told = 0;
            sink.context = &told;
            sink.on_error = [](void *context) { ++*static_cast<int *>(context); };

            pdf_ascii85_stage a85;
            pdf_asciihex_stage hex;
            pdf_ascii85_begin(&a85, &sink.writer);
            pdf_asciihex_begin(&hex, &sink.writer);
            pdf_writer *head = coding == 0 ? &sink.writer : coding == 1 ? &a85.writer : &hex.writer;
            ChunkedSource chunks(data, {});
            pdf_pump(nullptr, &chunks.src, head, &sink);
            head->finish(head);
            pdf_sink_flush(&sink);
            pdf_sink_release(&sink);
            std::fclose(fp);
            EXPECT_EQ(told, 1);
            EXPECT_EQ(sink.failed, 1);
            EXPECT_LT(chunks.fills, static_cast<int>(data.size() / 512));
            EXPECT_EQ(chunks.terminates, 1);
        }
    }
}

TEST(ASCIIHex, DigitsLinesAndEnd)
{
    struct Case {
        const char *what;
        std::string input;
        std::vector<long> chunks;
        std::string expected;
    };
    std::string line(64, '\0');
    for (std::size_t i = 0; i < 32; ++i) {
        line[2 * i] = "0123456789ABCDEF"[(i * 8) >> 4];
        line[2 * i + 1] = "0123456789ABCDEF"[(i * 8) & 15];
    }
    std::string ramp;
    for (int i = 0; i < 32; ++i)
        ramp += static_cast<char>(i * 8);
    const Case cases[] = {
        {"upper case, high nibble first", "\x01\xAB\xff", {}, "01ABFF>\n"},
        {"empty source", "", {}, ">\n"},
        {"32 bytes make one line", ramp, {}, line + "\n>\n"},
        {"the column carries across chunks", ramp + "\x10", {5, 0, 20, 7, 1}, line + "\n10>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChunkedSource chunks(c.input, c.chunks);
        EXPECT_EQ(asciihex(&chunks.src), c.expected);
        EXPECT_EQ(chunks.inits, 1);
        EXPECT_EQ(chunks.terminates, 1);
    }
}

// The block is delivered once per run of the source: init starts it over,
// so an image filled by hand is written whole at every placement.
TEST(MemorySource, DeliversItsBlockOncePerRun)
{
    std::vector<unsigned char> block(768, 0x5A);
    PDF_data_source src{};
    src.next_byte = block.data() + 3; // left over from an earlier use
    src.bytes_available = 9;
    PDF_data_source_from_buf(nullptr, &src, block.data(), 768);
    EXPECT_EQ(src.next_byte, nullptr);
    EXPECT_EQ(src.bytes_available, 0);
    EXPECT_EQ(src.buffer_start, block.data());
    EXPECT_EQ(src.buffer_length, 768);

    src.init(nullptr, &src);
    ASSERT_EQ(src.fill(nullptr, &src), 1);
    EXPECT_EQ(src.next_byte, block.data());
    EXPECT_EQ(src.bytes_available, 768);
    EXPECT_EQ(src.fill(nullptr, &src), 0);
    src.terminate(nullptr, &src);

    // Spent for this run; the next run delivers the block again.
    EXPECT_EQ(src.fill(nullptr, &src), 0);
    src.init(nullptr, &src);
    ASSERT_EQ(src.fill(nullptr, &src), 1);
    EXPECT_EQ(src.bytes_available, 768);
    EXPECT_EQ(src.fill(nullptr, &src), 0);

    PDF_data_source empty{};
    PDF_data_source_from_buf(nullptr, &empty, block.data(), 0);
    EXPECT_EQ(empty.fill(nullptr, &empty), 0);
}

TEST(Pump, CopiesEveryChunkUnchanged)
{
    std::string data = pseudo_random_bytes(2000, 11);
    Collector out;
    ChunkedSource chunks(data, {1, 0, 600, 0, 3});
    EXPECT_EQ(pdf_pump(nullptr, &chunks.src, &out.writer, nullptr), 2000);
    EXPECT_EQ(out.bytes, data);
    EXPECT_EQ(chunks.inits, 1);
    EXPECT_EQ(chunks.terminates, 1);
}

} // namespace

namespace {

// The ASCII85 form written the plain way, one character at a time as the
// format describes it: the reference for the stage's fast paths.
std::string reference_ascii85(const std::string &data)
{
    std::string out;
    int column = 0;
    auto put = [&](char c) {
        out += c;
        if (++column == 64) {
            out += '\n';
            column = 0;
        }
    };
    auto digits = [&](unsigned int value, int count) {
        const unsigned int powers[] = {52200625u, 614125u, 7225u, 85u, 1u};
        for (int i = 0; i < count; ++i) {
            unsigned int digit = value / powers[i];
            put(static_cast<char>(digit + 33));
            value -= digit * powers[i];
        }
    };
    std::size_t i = 0;
    for (; i + 4 <= data.size(); i += 4) {
        unsigned int value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            value = (value << 8) | static_cast<unsigned char>(data[i + k]);
        if (value == 0)
            put('z');
        else
            digits(value, 5);
    }
    if (i < data.size()) {
        unsigned int value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            value =
                (value << 8) | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0u);
        digits(value, static_cast<int>(data.size() - i) + 1);
    }
    return out + "~>\n";
}

std::string reference_hex(const std::string &data)
{
    std::string out;
    int column = 0;
    for (char ch : data) {
        auto c = static_cast<unsigned char>(ch);
        out += "0123456789ABCDEF"[c >> 4];
        out += "0123456789ABCDEF"[c & 15];
        column += 2;
        if (column >= 64) {
            out += '\n';
            column = 0;
        }
    }
    return out + ">\n";
}

// Random data of every length up to a few thousand bytes, with runs of
// zeros at every alignment and chunks split at every offset: the stages
// write exactly what the plain encoders write.
void expect_plain_encoders_output()
{
    std::string noise = pseudo_random_bytes(5000, 17);
    for (std::size_t length = 0; length <= 3000; ++length) {
        std::string data = noise.substr(0, length);
        // A run of zeros that moves through every alignment and length.
        if (length >= 16)
            data.replace(length % 13, 4 + length % 9, 4 + length % 9, '\0');
        std::vector<long> chunks;
        if (length > 0) {
            long first = static_cast<long>(length % 600);
            chunks = {first, 0, static_cast<long>(1 + length % 7)};
        }
        SCOPED_TRACE(length);
        ChunkedSource a(data, chunks);
        ASSERT_EQ(ascii85(&a.src), reference_ascii85(data));
        ChunkedSource h(data, chunks);
        ASSERT_EQ(asciihex(&h.src), reference_hex(data));
    }
    // Every split of one source into two chunks.
    std::string data = noise.substr(0, 700);
    data.replace(301, 11, 11, '\0');
    std::string whole = reference_ascii85(data);
    for (long at = 0; at <= 700; ++at) {
        ChunkedSource split(data, {at, 700 - at});
        ASSERT_EQ(ascii85(&split.src), whole) << at;
    }
    // Group values at the edges of the digits' ranges, whole lines of them.
    const unsigned int edges[] = {1u,          84u,         85u,         7224u,       7225u,
                                  614124u,     614125u,     52200624u,   52200625u,   0x7fffffffu,
                                  0x80000000u, 4294967295u, 4294967294u, 4228250624u, 4228250625u};
    std::string lines;
    for (int copy = 0; copy < 20; ++copy)
        for (unsigned int value : edges)
            for (int shift = 24; shift >= 0; shift -= 8)
                lines += static_cast<char>((value + static_cast<unsigned int>(copy)) >> shift);
    ChunkedSource e(lines, {});
    EXPECT_EQ(ascii85(&e.src), reference_ascii85(lines));
}

TEST(Stages, SameAsThePlainEncoders)
{
    bool vector = pdf_ascii85_vector;
    SCOPED_TRACE(vector ? "vector unit" : "plain");
    expect_plain_encoders_output();
    if (vector) {
        // The plain way of computing whole lines, which machines without
        // the vector unit take.
        pdf_ascii85_vector = false;
        SCOPED_TRACE("plain");
        expect_plain_encoders_output();
        pdf_ascii85_vector = true;
    }
}

} // namespace
