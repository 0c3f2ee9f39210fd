// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// snapleaf_support.h - helpers of the converter's tests: workspaces, runs, reading results back.
#pragma once

#include "convert.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace snapleaf_test {

// The usage text, as the program prints it after the two "no ... given"
// errors; its rows come from the option table (see UsageText in
// command_line_test.cpp).
inline std::string usage_text()
{
    char *buffer = nullptr;
    std::size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    snapleaf::print_usage(stream);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// A fresh, empty folder for one run.
inline std::string make_workspace()
{
    std::string dir = folium_test::temp_path("ws");
    if (mkdir(dir.c_str(), 0700) != 0)
        ADD_FAILURE() << "cannot create " << dir;
    return dir;
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs a shell command (the test's own fixture generation) and fails the
// test when it does not succeed.
inline void sh(const std::string &command)
{
    folium_test::CommandResult r = folium_test::run({"sh", "-c", command});
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
}

// Runs the built snapleaf with the arguments in `cwd`.
inline folium_test::CommandResult snapleaf(const std::vector<std::string> &args,
                                           const std::string &cwd)
{
    std::vector<std::string> argv{folium_test::snapleaf_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return folium_test::run(argv, cwd);
}

// Each page's size as pdfinfo prints it ("100 x 100"); empty when pdfinfo
// cannot read the file.
inline std::vector<std::string> page_sizes(const std::string &pdf)
{
    folium_test::CommandResult r = folium_test::run({"pdfinfo", "-f", "1", "-l", "100000", pdf});
    std::vector<std::string> sizes;
    if (r.status != 0)
        return sizes;
    // Lines such as "Page    1 size: 100 x 100 pts".
    std::size_t line = 0;
    while (line < r.out.size()) {
        std::size_t end = r.out.find('\n', line);
        if (end == std::string::npos)
            end = r.out.size();
        std::string text = r.out.substr(line, end - line);
        std::size_t size = text.find(" size: ");
        std::size_t pts = text.rfind(" pts");
        if (text.rfind("Page ", 0) == 0 && size != std::string::npos && pts != std::string::npos) {
            std::size_t first = text.find_first_not_of(' ', size + 7);
            sizes.push_back(text.substr(first, pts - first));
        }
        line = end + 1;
    }
    return sizes;
}

// The outline as qpdf reads it: (page number, title) per entry, in order.
inline std::vector<std::pair<int, std::string>> outline(const std::string &pdf)
{
    folium_test::CommandResult r = folium_test::run({"qpdf", "--json", "--json-key=outlines", pdf});
    std::vector<std::pair<int, std::string>> entries;
    const std::string page_key = "\"destpageposfrom1\": ";
    const std::string title_key = "\"title\": \"";
    std::size_t at = 0;
    while ((at = r.out.find(page_key, at)) != std::string::npos) {
        at += page_key.size();
        int page = std::atoi(r.out.c_str() + at);
        at = r.out.find(title_key, at);
        if (at == std::string::npos)
            break;
        std::string title;
        for (at += title_key.size(); at < r.out.size() && r.out[at] != '"'; ++at) {
            if (r.out[at] == '\\')
                ++at; // qpdf escapes '"' and '\\' only, for the names used here
            title += r.out[at];
        }
        entries.emplace_back(page, title);
    }
    return entries;
}

} // namespace snapleaf_test
