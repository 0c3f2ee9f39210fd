// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fuzz_support.h - what the fuzz targets share: a quiet returning handler, documents in memory, checks of what was written.
#pragma once

#include "ascii85_decode.h"
#include "core/core_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdint.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// Every target reports a broken rule through this, so a fault is a crash
// that libFuzzer (and the seed replay) records, with the rule named.
#define FUZZ_CHECK(cond)                                                                          \
    do {                                                                                          \
        if (!(cond)) {                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);   \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

namespace fuzz {

// Reports of the current input, by level. The handler returns from every
// level, so the library's own handling of a returning handler is what runs.
struct ReportCounts {
    int notes = 0;
    int warnings = 0;
    int errors = 0; // fatal and internal
};
inline ReportCounts reports;

inline void quiet_handler(int level, const char *, va_list)
{
    if (level == PDF_NOTE)
        ++reports.notes;
    else if (level == PDF_WARNING)
        ++reports.warnings;
    else
        ++reports.errors;
}

// A file of this process's own under the temporary folder, removed when
// the process ends.
inline std::string scratch_dir()
{
    static std::string dir = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/folium-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string made(name.data());
        std::atexit([] {
            std::string command = "rm -rf '" + made + "'";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "could not remove %s\n", made.c_str());
        });
        return made;
    }();
    return dir;
}

inline void write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(fp != nullptr);
    if (size > 0)
        FUZZ_CHECK(std::fwrite(data, 1, size, fp) == size);
    FUZZ_CHECK(std::fclose(fp) == 0);
}

// A document written into memory. close() ends it and keeps the bytes.
class MemDoc {
  public:
    explicit MemDoc(bool binary_mode, const char *font_path = nullptr)
    {
        reports = ReportCounts{};
        fp_ = open_memstream(&buffer_, &size_);
        FUZZ_CHECK(fp_ != nullptr);
        PDF_info *info = PDF_get_info();
        FUZZ_CHECK(info != nullptr);
        info->binary_mode = binary_mode ? 1 : 0;
        info->error_handler = quiet_handler;
        if (font_path != nullptr)
            info->font_path = font_path;
        pdf_ = PDF_open(fp_, info);
        FUZZ_CHECK(pdf_ != nullptr);
    }
    ~MemDoc()
    {
        if (pdf_ != nullptr)
            close();
        std::free(buffer_);
    }
    MemDoc(const MemDoc &) = delete;
    MemDoc &operator=(const MemDoc &) = delete;

    PDF *pdf() const { return pdf_; }

    // The bytes written so far.
    std::string_view so_far()
    {
        std::fflush(fp_);
        return {buffer_, size_};
    }

    std::string_view close()
    {
        PDF_close(pdf_);
        pdf_ = nullptr;
        return {buffer_, size_};
    }

  private:
    char *buffer_ = nullptr;
    size_t size_ = 0;
    FILE *fp_ = nullptr;
    PDF *pdf_ = nullptr;
};

// One stream of a finished document: its dictionary and its data.
struct Stream {
    long id;
    std::string_view dict;
    std::string_view data;
};

inline std::optional<long> number_at(std::string_view text, size_t at)
{
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return value;
}

// Checks a finished document the way a reader walks it: startxref points
// at the table, every entry is 20 bytes and points at its own "N 0 obj"
// line, and every stream's /Length object holds exactly the number of bytes
// between "stream\n" and "endstream". Returns the streams.
inline std::vector<Stream> check_document(std::string_view pdf)
{
    FUZZ_CHECK(pdf.substr(0, 9) == "%PDF-1.1\n");
    FUZZ_CHECK(pdf.size() >= 6 && pdf.substr(pdf.size() - 6) == "%%EOF\n");
    size_t sx = pdf.rfind("\nstartxref\n");
    FUZZ_CHECK(sx != std::string_view::npos);
    std::optional<long> xref = number_at(pdf, sx + 11);
    FUZZ_CHECK(xref.has_value() && *xref > 0 && static_cast<size_t>(*xref) < pdf.size());
    size_t at = static_cast<size_t>(*xref);
    FUZZ_CHECK(pdf.substr(at, 7) == "xref\n0 ");
    std::optional<long> count = number_at(pdf, at + 7);
    FUZZ_CHECK(count.has_value() && *count >= 1 && *count <= PDF_MAX_OBJECTS);
    at = pdf.find('\n', at + 7) + 1;
    FUZZ_CHECK(pdf.substr(at, 20) == "0000000000 65535 f \n");

    std::vector<long> offsets(static_cast<size_t>(*count), 0);
    for (long n = 1; n < *count; ++n) {
        std::string_view entry = pdf.substr(at + 20 * static_cast<size_t>(n), 20);
        FUZZ_CHECK(entry.size() == 20 && entry.substr(10) == " 00000 n \n");
        long offset = *number_at(entry, 0);
        FUZZ_CHECK(offset > 0 && static_cast<size_t>(offset) < static_cast<size_t>(*xref));
        std::string header = std::to_string(n) + " 0 obj\n";
        FUZZ_CHECK(pdf.substr(static_cast<size_t>(offset), header.size()) == header);
        offsets[static_cast<size_t>(n)] = offset;
    }

    std::vector<Stream> streams;
    for (long n = 1; n < *count; ++n) {
        size_t start = static_cast<size_t>(offsets[static_cast<size_t>(n)]);
        size_t dict_end = pdf.find(">>\nstream\n", start);
        size_t obj_end = pdf.find("endobj\n", start);
        FUZZ_CHECK(obj_end != std::string_view::npos);
        if (dict_end == std::string_view::npos || dict_end > obj_end)
            continue;
        std::string_view dict = pdf.substr(start, dict_end + 3 - start);
        size_t key = dict.find("/Length ");
        FUZZ_CHECK(key != std::string_view::npos);
        std::optional<long> length_id = number_at(dict, key + 8);
        FUZZ_CHECK(length_id.has_value() && *length_id > 0 && *length_id < *count);
        std::string_view length_obj =
            pdf.substr(static_cast<size_t>(offsets[static_cast<size_t>(*length_id)]));
        size_t value_at = length_obj.find('\n') + 1;
        std::optional<long> length = number_at(length_obj, value_at);
        FUZZ_CHECK(length.has_value());
        FUZZ_CHECK(length_obj.substr(value_at + std::to_string(*length).size(), 8) ==
                   "\nendobj\n");
        size_t data_at = dict_end + 10;
        FUZZ_CHECK(data_at + static_cast<size_t>(*length) <= pdf.size());
        FUZZ_CHECK(pdf.substr(data_at + static_cast<size_t>(*length), 17) ==
                   "endstream\nendobj\n");
        streams.push_back({n, dict, pdf.substr(data_at, static_cast<size_t>(*length))});
    }
    return streams;
}

// A finished document is checked whole. One that a returning handler left
// unfinished must have had an error reported: a half-written file never
// passes for a complete one.
inline std::vector<Stream> check_closed(std::string_view pdf)
{
    if (pdf.size() < 6 || pdf.substr(pdf.size() - 6) != "%%EOF\n") {
        FUZZ_CHECK(reports.errors > 0);
        return {};
    }
    return check_document(pdf);
}

// Lines of encoded output: at most 64 characters, one more on the last
// line, which carries the end mark.
inline bool lines_fit(std::string_view text, size_t limit, size_t last_limit)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        bool last = end + 1 >= text.size();
        if (end - start > (last ? last_limit : limit))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace fuzz

namespace fuzz {

// The value of object `id`, when it holds a single integer.
inline std::optional<long> object_value(std::string_view pdf, long id)
{
    std::string header = "\n" + std::to_string(id) + " 0 obj\n";
    size_t at = pdf.rfind(header);
    if (at == std::string_view::npos)
        return std::nullopt;
    return number_at(pdf, at + header.size());
}

// The number after `key` in a dictionary (for "/Length1 12 0 R": 12).
inline std::optional<long> number_after(std::string_view dict, std::string_view key)
{
    size_t at = dict.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    return number_at(dict, at + key.size());
}

// Hexadecimal digits as the ASCIIHex filter reads them, up to ">".
inline std::optional<std::string> decode_hex(std::string_view text)
{
    std::string out;
    int high = -1;
    size_t i = 0;
    for (; i < text.size() && text[i] != '>'; ++i) {
        char c = text[i];
        if (c == '\n')
            continue;
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0)
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0 || text.substr(i) != ">\n")
        return std::nullopt;
    return out;
}

// A font program in the form PDF wants: the three parts the lengths
// count, one after the other, raw or as hexadecimal digits.
inline void check_font_files(std::string_view pdf, const std::vector<Stream> &streams,
                      bool binary)
{
    for (const Stream &s : streams) {
        std::optional<long> l1 = number_after(s.dict, "/Length1 ");
        if (!l1.has_value())
            continue;
        std::optional<long> v1 = object_value(pdf, *l1);
        std::optional<long> v2 = object_value(pdf, *number_after(s.dict, "/Length2 "));
        std::optional<long> v3 = object_value(pdf, *number_after(s.dict, "/Length3 "));
        FUZZ_CHECK(v1.has_value() && v2.has_value() && v3.has_value());
        FUZZ_CHECK(*v1 >= 0 && *v2 >= 0 && *v3 >= 0);
        size_t program = static_cast<size_t>(*v1 + *v2 + *v3);
        if (binary) {
            FUZZ_CHECK(s.dict.find("/Filter") == std::string_view::npos);
            FUZZ_CHECK(s.data.size() == program);
        } else {
            FUZZ_CHECK(s.dict.find("/Filter /ASCIIHexDecode\n") != std::string_view::npos);
            std::optional<std::string> decoded = decode_hex(s.data);
            FUZZ_CHECK(decoded.has_value() && decoded->size() == program);
            FUZZ_CHECK(lines_fit(s.data, 64, 64));
        }
    }
}

} // namespace fuzz
