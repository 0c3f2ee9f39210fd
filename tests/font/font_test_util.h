// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// font_test_util.h - helpers of the font tests: parsing AFM text, reports, folders.
#pragma once

#include "font/afm_internal.h"
#include "font/font_internal.h"
#include "test_support.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace font_test {

using namespace folium_test;

// Parses `text` as an AFM file; the tree is released with the holder.
struct Parsed {
    int result = 99;
    pdf_afm_font_info *info = nullptr;
    Parsed() = default;
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    ~Parsed() { pdf_afm_free(info); }
    const pdf_afm_global_info &g() const { return *info->global_info; }
};

// The text is parsed from a file, as the loader parses metrics files: the
// parser bounds its counts by what the file holds.
inline void parse_text(Parsed &out, const std::string &text, int flags)
{
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), fp), text.size());
    std::rewind(fp);
    out.result = pdf_afm_parse(fp, &out.info, flags);
    std::fclose(fp);
}

constexpr int ALL_SECTIONS =
    AFM_GLOBALS | AFM_METRICS | AFM_PAIR_KERNING | AFM_TRACK_KERNING | AFM_COMPOSITES;
constexpr int LOADER_FLAGS = AFM_GLOBALS | AFM_WIDTHS | AFM_METRICS;

// A small AFM file: `globals` lines, then a character-metrics section of
// the given lines (counted), then `rest` and EndFontMetrics.
inline std::string afm(const std::string &globals, const std::vector<std::string> &chars,
                       const std::string &rest = "")
{
    std::string text = "StartFontMetrics 4.1\n" + globals;
    text += "StartCharMetrics " + std::to_string(chars.size()) + "\n";
    for (const std::string &c : chars)
        text += c + "\n";
    text += "EndCharMetrics\n" + rest + "EndFontMetrics\n";
    return text;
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

// A fresh folder that is the current directory while the guard lives.
class InFreshDir {
  public:
    explicit InFreshDir(const std::string &name) : dir_(temp_folder(name))
    {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~InFreshDir() { std::filesystem::current_path(old_); }
    InFreshDir(const InFreshDir &) = delete;
    InFreshDir &operator=(const InFreshDir &) = delete;
    const std::string &path() const { return dir_; }

  private:
    std::string dir_;
    std::filesystem::path old_;
};

} // namespace font_test
