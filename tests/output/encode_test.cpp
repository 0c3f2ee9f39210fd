// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encode_test.cpp - the memory source, the byte writer, the ASCII85 and hexadecimal encoders, the
// raw copy.
#include "encoded_text.h"
#include "output/output_internal.h"
#include "test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using folium_test::clear_reports;
using folium_test::reports;

// A bare document record writing into a temporary stream, enough for the
// encoders: they only need the stream, out_column and the error handler.
class Output {
  public:
    explicit Output(FILE *fp = std::tmpfile())
    {
        clear_reports();
        info_ = PDF_get_info();
        folium_test::record_reports(info_);
        pdf_ = static_cast<PDF *>(PDF_malloc(sizeof(PDF), "test"));
        pdf_->fp = fp;
        pdf_->info = info_;
    }
    ~Output()
    {
        std::fclose(pdf_->fp);
        PDF_free(info_);
        PDF_free(pdf_);
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    PDF *pdf() const { return pdf_; }

    // Everything written so far.
    std::string text() const
    {
        std::fflush(pdf_->fp);
        long size = std::ftell(pdf_->fp);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::rewind(pdf_->fp);
        std::size_t got = std::fread(bytes.data(), 1, bytes.size(), pdf_->fp);
        bytes.resize(got);
        std::fseek(pdf_->fp, 0, SEEK_END);
        return bytes;
    }

  private:
    PDF_info *info_ = nullptr;
    PDF *pdf_ = nullptr;
};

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
    int fills_after_end = 0;

    ChunkedSource(std::string bytes, std::vector<long> chunk_sizes)
        : data(std::move(bytes)), sizes(std::move(chunk_sizes))
    {
        src.private_data = this;
        src.init = [](PDF *, PDF_data_source *s) { self(s)->inits++; };
        src.terminate = [](PDF *, PDF_data_source *s) { self(s)->terminates++; };
        src.fill = [](PDF *, PDF_data_source *s) {
            ChunkedSource *me = self(s);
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

std::string ascii85(const std::string &bytes)
{
    Output out;
    std::string copy = bytes;
    PDF_data_source src{};
    PDF_data_source_from_buf(out.pdf(), &src, reinterpret_cast<unsigned char *>(copy.data()),
                             static_cast<long>(copy.size()));
    pdf_ASCII85Encode(out.pdf(), &src);
    return out.text();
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
        Output out;
        ChunkedSource chunks(data, sizes);
        pdf_ASCII85Encode(out.pdf(), &chunks.src);
        EXPECT_EQ(out.text(), whole);
        EXPECT_EQ(chunks.inits, 1);
        EXPECT_EQ(chunks.terminates, 1);
        EXPECT_EQ(chunks.fills_after_end, 1);
        EXPECT_TRUE(reports().empty());
    }
}

TEST(ASCII85, EmptySourceWarnsAndWritesOnlyTheMark)
{
    // A block of length 0, and a source whose only chunk is empty: neither
    // gives a byte, and nothing beyond the chunk is read.
    Output out;
    PDF_data_source src{};
    unsigned char block[1] = {0x41};
    PDF_data_source_from_buf(out.pdf(), &src, block, 0);
    pdf_ASCII85Encode(out.pdf(), &src);
    EXPECT_EQ(out.text(), "~>\n");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "Data underrun in pdf_ASCII85Encode");

    Output out2;
    ChunkedSource empty_chunk("", {0});
    pdf_ASCII85Encode(out2.pdf(), &empty_chunk.src);
    EXPECT_EQ(out2.text(), "~>\n");
    EXPECT_EQ(empty_chunk.terminates, 1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message, "Data underrun in pdf_ASCII85Encode");
}

TEST(ASCII85, ColumnIsCountedPerStream)
{
    Output out;
    out.pdf()->out_column = 40;
    unsigned char data[4] = {'p', 'a', 'g', 'e'};
    PDF_data_source src{};
    PDF_data_source_from_buf(out.pdf(), &src, data, 4);
    pdf_ASCII85Encode(out.pdf(), &src);
    EXPECT_EQ(out.text(), "E+*Bj~>\n");
    EXPECT_EQ(out.pdf()->out_column, 5);
}

TEST(Outbyte, BreaksLinesAfter64Characters)
{
    Output out;
    for (int i = 0; i < 130; ++i)
        pdf_outbyte(out.pdf(), static_cast<unsigned char>('a' + i % 26));
    std::vector<std::string> lines = lines_of(out.text());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 64u);
    EXPECT_EQ(lines[1].size(), 64u);
    EXPECT_EQ(lines[2], "yz");
    EXPECT_EQ(out.pdf()->out_column, 2);
}

// Every stream writer reports a failed write as a fatal error, once, and
// still runs its source to the end.
TEST(WriteErrors, ReportedAtFatalLevel)
{
    auto full = [] {
        FILE *fp = std::fopen("/dev/full", "w");
        std::setvbuf(fp, nullptr, _IONBF, 0);
        return fp;
    };
    std::string data = pseudo_random_bytes(5000, 3);
    struct Case {
        const char *message;
        void (*encode)(PDF *, PDF_data_source *);
    };
    const Case cases[] = {
        {"Write error in pdf_outbyte()", pdf_ASCII85Encode},
        {"Write error in pdf_ASCIIHexEncode()", pdf_ASCIIHexEncode},
        {"Write error in pdf_copy_source()", pdf_copy_source},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Output out(full());
        ChunkedSource chunks(data, {});
        c.encode(out.pdf(), &chunks.src);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
        EXPECT_EQ(reports()[0].message, c.message);
        EXPECT_EQ(chunks.terminates, 1);
    }

    Output out(full());
    pdf_outbyte(out.pdf(), 'x');
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message, "Write error in pdf_outbyte()");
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
        Output out;
        ChunkedSource chunks(c.input, c.chunks);
        pdf_ASCIIHexEncode(out.pdf(), &chunks.src);
        EXPECT_EQ(out.text(), c.expected);
        EXPECT_EQ(chunks.inits, 1);
        EXPECT_EQ(chunks.terminates, 1);
        EXPECT_TRUE(reports().empty());
    }
}

TEST(MemorySource, DeliversItsBlockOnce)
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

    // Spent: a second run gives nothing until the source is set up again.
    src.init(nullptr, &src);
    EXPECT_EQ(src.fill(nullptr, &src), 0);
    PDF_data_source_from_buf(nullptr, &src, block.data(), 768);
    EXPECT_EQ(src.fill(nullptr, &src), 1);

    PDF_data_source empty{};
    PDF_data_source_from_buf(nullptr, &empty, block.data(), 0);
    EXPECT_EQ(empty.fill(nullptr, &empty), 0);
}

TEST(RawCopy, CopiesEveryChunkUnchanged)
{
    std::string data = pseudo_random_bytes(2000, 11);
    Output out;
    ChunkedSource chunks(data, {1, 0, 600, 0, 3});
    pdf_copy_source(out.pdf(), &chunks.src);
    EXPECT_EQ(out.text(), data);
    EXPECT_EQ(chunks.inits, 1);
    EXPECT_EQ(chunks.terminates, 1);
    EXPECT_TRUE(reports().empty());
}

} // namespace
