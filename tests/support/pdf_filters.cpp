// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pdf_filters.cpp - the reader's filters: ASCIIHex, ASCII85, Flate with PNG predictors, DCT.
#include "pdf_reader.h"

#include <zlib.h>

#include <cstdlib>

namespace folium_test {

namespace {

// Decoded data beyond this is refused: no stream the tests make comes
// near it, and a damaged one must not take all the memory there is.
constexpr std::size_t max_decoded = std::size_t{1} << 28;

// The six bytes PDF counts as white space, NUL among them. std::isspace would leave out NUL and
// take the vertical tab.
bool is_white(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// True for empty text as well, so data that stop right at their end mark pass. The decoders call
// it on what follows the end mark: a trailing line end is accepted, a stray byte is not.
bool only_white(std::string_view text)
{
    for (char c : text) {
        if (!is_white(c))
            return false;
    }
    return true;
}

// An integer entry of the /DecodeParms dictionary, or its default.
bool parm(const PdfValue *parms, std::string_view key, long long fallback, long long low,
          long long high, long long &out, std::string &problem)
{
    // No dictionary and a dictionary without the key are treated alike: both take the fallback.
    const PdfValue *v = parms != nullptr ? parms->get(key) : nullptr;
    if (v == nullptr) {
        out = fallback;
        return true;
    }
    // References are not followed here: a value of kind reference fails the integer test and is
    // reported like any wrong type, so `parms` has to hold its numbers directly. `out` keeps its
    // earlier value on failure.
    if (!v->is(PdfValue::integer) || v->number < low || v->number > high) {
        problem = "/DecodeParms /" + std::string(key) + " is not an integer from " +
                  std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = v->number;
    return true;
}

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c. Ties go to
// a, then b, then c, the order PNG encoders use too, so turning a <= into < would decode other
// bytes. With a = 10, b = 20 and c = 15 the estimate is 15, the distances are 5, 5 and 0, and c is
// returned.
int paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// PNG predictors (10 to 15 alike: each row names its own filter): rows of
// one filter-type byte and the row's bytes, undone against the row above
// and the pixel to the left.
std::optional<std::string> unpredict_png(const std::string &data, long long colors, long long bpc,
                                         long long columns, std::string &problem)
{
    // decode_flate has limited colors to 32, bpc to 16 and columns to 2^20, so the products here
    // stay at or below 2^29.
    auto bits = static_cast<std::size_t>(colors * bpc);
    std::size_t pixel = (bits + 7) / 8; // bytes to the "left" pixel, at least 1
    // Rows are padded to whole bytes. With 3 colors of 8 bits and 4 columns, pixel is 3 and row
    // 12, so a stored row takes 13 bytes; with 1 color of 1 bit and 10 columns, pixel is 1 and row
    // 2.
    std::size_t row = (bits * static_cast<std::size_t>(columns) + 7) / 8;
    // This check lets the loop below read a full row at each step without further bounds tests.
    // Empty data pass and give an empty result.
    if (data.size() % (row + 1) != 0) {
        problem = "predicted data of " + std::to_string(data.size()) +
                  " bytes is not whole rows of " + std::to_string(row + 1);
        return std::nullopt;
    }
    std::string out;
    out.reserve(data.size());
    // The row above the first one counts as zeros, as PNG defines it.
    std::string previous(row, '\0');
    std::string current(row, '\0');
    for (std::size_t at = 0; at < data.size(); at += row + 1) {
        auto type = static_cast<unsigned char>(data[at]);
        if (type > 4) {
            problem = "PNG filter type " + std::to_string(type) + " in row " +
                      std::to_string(at / (row + 1));
            return std::nullopt;
        }
        for (std::size_t i = 0; i < row; ++i) {
            // The bytes go through unsigned char because a plain char may be signed, and negative
            // values would spoil the average and Paeth arithmetic.
            int x = static_cast<unsigned char>(data[at + 1 + i]);
            // The left neighbour comes from `current`, already undone, so a row must be rebuilt
            // from left to right. In the first pixel a and c are 0.
            int a = i >= pixel ? static_cast<unsigned char>(current[i - pixel]) : 0;
            int b = static_cast<unsigned char>(previous[i]);
            int c = i >= pixel ? static_cast<unsigned char>(previous[i - pixel]) : 0;
            // The average is taken in int, so a + b keeps its ninth bit: 200 and 100 give 150.
            int predicted = type == 0   ? 0
                            : type == 1 ? a
                            : type == 2 ? b
                            : type == 3 ? (a + b) / 2
                                        : paeth(a, b, c);
            // The sum wraps modulo 256: x = 250 with a prediction of 10 gives 4.
            current[i] = static_cast<char>((x + predicted) & 0xFF);
        }
        out += current;
        // Swapping keeps both buffers at row size. What is left in `current` is stale, but each
        // byte is overwritten before it is read as a left neighbour.
        previous.swap(current);
    }
    return out;
}

} // namespace

// Digits and white space up to ">"; an odd last digit counts as followed
// by 0; after ">" only white space.
std::optional<std::string> decode_ascii_hex(std::string_view data, std::string &problem)
{
    std::string out;
    // The pending first digit of a pair, or -1 when there is none; 0 is a digit and could not
    // serve as the mark.
    int high = -1;
    for (std::size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (c == '>') {
            // "4>" gives the byte 0x40.
            if (high >= 0)
                out += static_cast<char>(high * 16);
            if (!only_white(data.substr(i + 1))) {
                problem = "data after the end mark '>'";
                return std::nullopt;
            }
            return out;
        }
        if (is_white(c))
            continue;
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (v < 0) {
            problem = "byte " + std::to_string(static_cast<unsigned char>(c)) + " at " +
                      std::to_string(i) + " is no hexadecimal digit";
            return std::nullopt;
        }
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    // Reached when the data run out before '>'; the bytes decoded so far are dropped, even if
    // every digit had its partner.
    problem = "no end mark '>'";
    return std::nullopt;
}

// Groups of five digits from '!' to 'u' for four bytes, 'z' for four
// zero bytes between groups, a short last group of two to four digits for
// one to three bytes, "~>" at the end; white space anywhere is ignored.
std::optional<std::string> decode_ascii85_data(std::string_view data, std::string &problem)
{
    std::string out;
    // Wider than 32 bits because five digits reach 85^5 - 1 = 4437053124; the range is checked
    // once the group is full.
    unsigned long long group = 0;
    int digits = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (is_white(c))
            continue;
        if (c == '~') {
            if (i + 1 >= data.size() || data[i + 1] != '>') {
                problem = "'~' not followed by '>'";
                return std::nullopt;
            }
            if (!only_white(data.substr(i + 2))) {
                problem = "data after the end mark \"~>\"";
                return std::nullopt;
            }
            // One digit holds less than eight bits, so it cannot stand for a byte.
            if (digits == 1) {
                problem = "a last group of one digit";
                return std::nullopt;
            }
            if (digits > 1) {
                // Padding with the highest digit, 84, makes up for the low digits the encoder cut
                // off. "5l" has the digits 20 and 75; padded it is 1090685999, whose top byte is
                // 65, 'A'. Padded with zeros the top byte would be 64.
                for (int k = digits; k < 5; ++k)
                    group = group * 85 + 84;
                if (group > 0xFFFFFFFFull) {
                    problem = "a last group beyond 32 bits";
                    return std::nullopt;
                }
                // n digits yield n - 1 bytes, taken from the top of the group.
                for (int b = 0; b < digits - 1; ++b)
                    out += static_cast<char>((group >> (24 - 8 * b)) & 0xFF);
            }
            return out;
        }
        // Inside a group a 'z' falls through to the range test below and is refused, since it lies
        // beyond 'u'.
        if (c == 'z' && digits == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') {
            problem = "byte " + std::to_string(static_cast<unsigned char>(c)) + " at " +
                      std::to_string(i) + " is no ASCII85 digit";
            return std::nullopt;
        }
        group = group * 85 + static_cast<unsigned long long>(c - '!');
        if (++digits == 5) {
            if (group > 0xFFFFFFFFull) {
                problem = "a group beyond 32 bits at " + std::to_string(i);
                return std::nullopt;
            }
            for (int s = 24; s >= 0; s -= 8)
                out += static_cast<char>((group >> s) & 0xFF);
            group = 0;
            digits = 0;
        }
    }
    problem = "no end mark \"~>\"";
    return std::nullopt;
}

// A zlib stream (header, deflate data, Adler-32 check), then the predictor
// of /DecodeParms, if any. Only white space may follow the zlib stream.
std::optional<std::string> decode_flate(std::string_view data, const PdfValue *parms,
                                        std::string &problem)
{
    long long predictor = 1;
    long long colors = 1;
    long long bpc = 8;
    long long columns = 1;
    // The checks stop at the first fault, so `problem` names that one. They run even when no
    // predictor is used, and their ranges bound the row sizes computed later.
    if (!parm(parms, "Predictor", 1, 1, 15, predictor, problem) ||
        !parm(parms, "Colors", 1, 1, 32, colors, problem) ||
        !parm(parms, "BitsPerComponent", 8, 1, 16, bpc, problem) ||
        !parm(parms, "Columns", 1, 1, 1 << 20, columns, problem))
        return std::nullopt;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) {
        problem = "/DecodeParms /BitsPerComponent " + std::to_string(bpc);
        return std::nullopt;
    }
    // This refuses 3 to 9: 1 stands for no predictor, 2 for TIFF's and 10 to 15 for PNG's.
    if (predictor != 1 && predictor != 2 && predictor < 10) {
        problem = "/Predictor " + std::to_string(predictor) + " is not read";
        return std::nullopt;
    }
    // The loop that undoes predictor 2 works on whole bytes, so narrower samples are refused
    // before anything is inflated.
    if (predictor == 2 && bpc != 8 && bpc != 16) {
        problem = "/Predictor 2 with /BitsPerComponent " + std::to_string(bpc) + " is not read";
        return std::nullopt;
    }

    // The zeroed fields make zlib use its own allocator. Once inflateInit has succeeded, each way
    // out must pass inflateEnd, or the state leaks.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        problem = "zlib cannot start";
        return std::nullopt;
    }
    std::string out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    // Each round gives zlib an empty buffer and appends what it filled. When the input is cut,
    // inflate returns Z_BUF_ERROR once it can get no further, and that ends the loop.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        // Tested after each append, so `out` passes the limit by one buffer at most.
        if (out.size() > max_decoded) {
            inflateEnd(&z);
            problem = "more than " + std::to_string(max_decoded) + " bytes decoded";
            return std::nullopt;
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    std::size_t rest = z.avail_in;
    const char *message = z.msg;
    inflateEnd(&z);
    // Z_BUF_ERROR means the input ran out, which tells a cut stream from a damaged one: a wrong
    // Adler-32 check, for example, comes back as Z_DATA_ERROR.
    if (status != Z_STREAM_END) {
        problem = status == Z_BUF_ERROR || status == Z_OK
                      ? std::string("the compressed data ends early")
                      : "zlib: " + std::string(message != nullptr ? message : "error");
        return std::nullopt;
    }
    // `rest` counts the input bytes zlib did not consume, so the tail starts that far from the
    // end.
    if (!only_white(data.substr(data.size() - rest))) {
        problem = "data after the end of the compressed stream";
        return std::nullopt;
    }
    if (predictor >= 10)
        return unpredict_png(out, colors, bpc, columns, problem);
    if (predictor == 2) {
        // TIFF's horizontal differencing: each sample less the one of the
        // pixel before, in its own width; a partial last row is left as it is.
        std::size_t bytes = static_cast<std::size_t>(bpc / 8);
        std::size_t pixel = static_cast<std::size_t>(colors) * bytes;
        std::size_t row = static_cast<std::size_t>(columns) * pixel;
        for (std::size_t at = 0; at + row <= out.size(); at += row) {
            // Starts at the second pixel, as the first has no left neighbour. Going left to right,
            // `left` is already restored: samples 10, 5, 5 of one color become 10, 15, 20.
            for (std::size_t i = pixel; i < row; i += bytes) {
                auto *p = reinterpret_cast<unsigned char *>(&out[at + i]);
                const unsigned char *left = p - pixel;
                if (bytes == 1) {
                    p[0] = static_cast<unsigned char>(p[0] + left[0]);
                } else {
                    // 16-bit samples are big-endian, and the carry must cross from the low byte to
                    // the high one: 0x00FF plus 0x0001 gives 0x0100. The casts drop anything above
                    // 16 bits.
                    unsigned v =
                        ((unsigned{p[0]} << 8) | p[1]) + ((unsigned{left[0]} << 8) | left[1]);
                    p[0] = static_cast<unsigned char>(v >> 8);
                    p[1] = static_cast<unsigned char>(v);
                }
            }
        }
    }
    return out;
}

// Applies one filter per call, so a chain is the caller's to walk. `parms` matters to FlateDecode
// alone.
std::optional<std::string> decode_filter(std::string_view filter, std::string_view data,
                                         const PdfValue *parms, std::string &problem)
{
    if (filter == "ASCIIHexDecode")
        return decode_ascii_hex(data, problem);
    if (filter == "ASCII85Decode")
        return decode_ascii85_data(data, problem);
    if (filter == "FlateDecode")
        return decode_flate(data, parms, problem);
    // Image codecs: their data pass as they stand.
    if (filter == "DCTDecode" || filter == "CCITTFaxDecode" || filter == "JPXDecode" ||
        filter == "LZWDecode")
        return std::string(data);
    problem = "filter not read";
    return std::nullopt;
}

// An odd byte count or an unpaired surrogate gives nullopt, and empty text an empty string. A byte
// order mark left in place would be encoded like any other character.
std::optional<std::string> utf16be_to_utf8(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned long unit = static_cast<unsigned long>(static_cast<unsigned char>(text[i])) << 8 |
                             static_cast<unsigned char>(text[i + 1]);
        unsigned long code = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= text.size())
                return std::nullopt;
            unsigned long low = static_cast<unsigned long>(static_cast<unsigned char>(text[i + 2]))
                                    << 8 |
                                static_cast<unsigned char>(text[i + 3]);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            // Together with the loop's own step this moves past both units of the pair.
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        // The code's range sets the length: U+0041 takes one byte, U+00E9 two (C3 A9), U+20AC
        // three (E2 82 AC) and U+1F600 four (F0 9F 98 80).
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

} // namespace folium_test
