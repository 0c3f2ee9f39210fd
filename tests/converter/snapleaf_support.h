// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// snapleaf_support.h - helpers of the converter's tests: workspaces, runs, reading results back.
#pragma once

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace snapleaf_test {

// The usage text, printed after the two "no ... given" errors.
inline const std::string usage_text = "snapleaf - Convert GIF/JPEG images to PDF.\n"
                                      "usage: snapleaf [options] imagefile(s)\n"
                                      "Available options:\n"
                                      "-a         ASCII mode (default: binary)\n"
                                      "-c         print caption\n"
                                      "-o <file>  output file\n";

// A fresh, empty folder for one run.
inline std::string make_workspace() { return folium_test::temp_folder("ws"); }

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

using folium_test::page_sizes;

// The outline as qpdf reads it: (page number, title) per entry, in order.
inline std::vector<std::pair<int, std::string>> outline(const std::string &pdf)
{
    return folium_test::qpdf_outline(pdf);
}

} // namespace snapleaf_test
