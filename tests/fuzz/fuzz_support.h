// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fuzz_support.h - what the fuzz targets share: a quiet returning handler, documents in memory,
// checks of what was written.
#pragma once

#include "core/core_internal.h"
#include "encoded_text.h"
#include "files.h"
#include "pdf_reader.h"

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
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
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

// A folder of this process's own under the temporary folder, removed when
// the process ends.
inline std::string scratch_dir() { return folium_test::private_temp_dir("folium-fuzz"); }

inline void write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FUZZ_CHECK(
        folium_test::write_file(path, std::string(reinterpret_cast<const char *>(data), size)));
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

// Checks a finished document the way a reader walks it, with the tests'
// reader: header, table, trailer, every object, every stream's /Length
// and filters. Any problem is printed, then the check fails. Returns the
// document read.
// A reader embeds a PNG file's image data as it stands, without
// inflating them: data that the file itself ends early stay so in the
// document (readers draw what there is), and with `cut_data_allowed` only
// that is no problem.
inline folium_test::PdfFile check_document(std::string_view pdf, bool cut_data_allowed = false)
{
    folium_test::PdfFile file(pdf);
    std::size_t problems = 0;
    for (const std::string &problem : file.problems()) {
        if (cut_data_allowed &&
            problem.find("/FlateDecode: the compressed data ends early") != std::string::npos)
            continue;
        std::fprintf(stderr, "document problem: %s\n", problem.c_str());
        ++problems;
    }
    FUZZ_CHECK(problems == 0);
    FUZZ_CHECK(file.version() == "1.1");
    FUZZ_CHECK(file.xref().size() <= PDF_MAX_OBJECTS);
    return file;
}

// A finished document is checked whole. One that a returning handler left
// unfinished must have had an error reported: a half-written file never
// passes for a complete one.
inline std::optional<folium_test::PdfFile> check_closed(std::string_view pdf,
                                                        bool cut_data_allowed = false)
{
    if (pdf.size() < 6 || pdf.substr(pdf.size() - 6) != "%%EOF\n") {
        FUZZ_CHECK(reports.errors > 0);
        return std::nullopt;
    }
    return check_document(pdf, cut_data_allowed);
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

// The data of every image XObject of a closed document, in object order,
// as its filters after the ASCII85 layer take it (that layer, in ASCII
// mode, must decode).
inline std::vector<std::string> image_streams(const std::optional<folium_test::PdfFile> &file,
                                              bool binary)
{
    std::vector<std::string> streams;
    FUZZ_CHECK(file.has_value());
    for (const folium_test::PdfObject &o : file->objects()) {
        const folium_test::PdfValue *subtype = file->get(o.value, "Subtype");
        if (!o.value.is(folium_test::PdfValue::stream) || subtype == nullptr ||
            !subtype->is_name("Image"))
            continue;
        if (binary) {
            streams.push_back(o.value.data);
            continue;
        }
        std::optional<std::string> text = folium_test::decode_ascii85(o.value.data);
        FUZZ_CHECK(text.has_value());
        streams.push_back(*text);
    }
    return streams;
}

// A font program in the form PDF wants: the three parts the lengths
// count, one after the other, raw or as hexadecimal digits.
inline void check_font_files(const std::optional<folium_test::PdfFile> &file, bool binary)
{
    if (!file.has_value())
        return;
    for (const folium_test::PdfObject &o : file->objects()) {
        if (!o.value.is(folium_test::PdfValue::stream) || o.value.get("Length1") == nullptr)
            continue;
        std::optional<double> v1 = file->number(o.value.get("Length1"));
        std::optional<double> v2 = file->number(o.value.get("Length2"));
        std::optional<double> v3 = file->number(o.value.get("Length3"));
        FUZZ_CHECK(v1.has_value() && v2.has_value() && v3.has_value());
        FUZZ_CHECK(*v1 >= 0 && *v2 >= 0 && *v3 >= 0);
        auto program = static_cast<size_t>(*v1 + *v2 + *v3);
        if (binary) {
            FUZZ_CHECK(o.value.get("Filter") == nullptr);
            FUZZ_CHECK(o.value.data.size() == program);
        } else {
            const folium_test::PdfValue *filter = file->get(o.value, "Filter");
            FUZZ_CHECK(filter != nullptr && filter->is_name("ASCIIHexDecode"));
            std::optional<std::string> decoded = folium_test::decode_hex(o.value.data);
            FUZZ_CHECK(decoded.has_value() && decoded->size() == program);
            FUZZ_CHECK(lines_fit(o.value.data, 64, 64));
        }
    }
}

} // namespace fuzz
