// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// text_support.h - helpers of the text tests: the installed fonts, readers' views of a document.
#pragma once

#include "test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace text_test {

using namespace folium_test;

// Fonts of Debian's fonts-dejavu-core, fonts-noto-core, fonts-noto-cjk and
// fonts-urw-base35, used where they lie.
inline const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string NOTO_DIR = "/usr/share/fonts/truetype/noto/";
inline const std::string ARABIC = NOTO_DIR + "NotoSansArabic-Regular.ttf";
inline const std::string HEBREW = NOTO_DIR + "NotoSansHebrew-Regular.ttf";
inline const std::string DEVANAGARI = NOTO_DIR + "NotoSansDevanagari-Regular.ttf";
inline const std::string CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline const std::string URW_OTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
inline const std::string URW_T1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// What pdftotext reads from the document, as lines (the page's form feed
// and the empty lines left out). Poppler marks right-to-left runs with
// embedding controls (U+202A to U+202E); those are its own, and dropped.
inline std::vector<std::string> text_lines(const std::string &path)
{
    CommandResult r = run({"pdftotext", "-enc", "UTF-8", path, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text;
    for (std::size_t i = 0; i < r.out.size(); ++i) {
        if (r.out.compare(i, 2, "\xE2\x80") == 0 && i + 2 < r.out.size()) {
            auto c = static_cast<unsigned char>(r.out[i + 2]);
            if (c >= 0xAA && c <= 0xAE) {
                i += 2;
                continue;
            }
        }
        text += r.out[i] == '\f' ? '\n' : r.out[i];
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// pdffonts' line for each font of the document.
inline std::vector<std::string> font_lines(const std::string &path)
{
    CommandResult r = run({"pdffonts", path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::size_t start = 0, line = 0;
    while (start < r.out.size()) {
        std::size_t end = r.out.find('\n', start);
        if (end == std::string::npos)
            end = r.out.size();
        if (line++ >= 2)
            lines.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Problems the readers find: qpdf's check, mupdf's and poppler's renders.
inline std::string reader_problems(const std::string &path)
{
    std::string problems = qpdf_problems(path);
    CommandResult mu = run({"mutool", "draw", "-q", "-r", "20", "-o", temp_path("mu%d.png"), path});
    if (mu.status != 0 || mu.err.find("error") != std::string::npos)
        problems += "mutool: " + mu.err;
    CommandResult pop = run({"pdftoppm", "-r", "20", "-png", path, temp_path("pop")});
    if (pop.status != 0 || !pop.err.empty())
        problems += "pdftoppm: " + pop.err;
    return problems;
}

// Messages of the recorded reports at one level.
inline std::vector<std::string> messages(int level)
{
    std::vector<std::string> out;
    for (const Report &r : reports())
        if (r.level == level)
            out.push_back(r.message);
    return out;
}

inline std::string read_bytes(const std::string &path)
{
    std::string bytes;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return bytes;
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, fp)) > 0)
        bytes.append(block, got);
    std::fclose(fp);
    return bytes;
}

inline void write_bytes(const std::string &path, const std::string &bytes)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), fp), bytes.size());
    std::fclose(fp);
}

// How often `what` occurs in `text`.
inline std::size_t occurrences(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace text_test
