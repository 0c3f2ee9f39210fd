// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// reflink_test.cpp - --reflink where the photographs' blocks cannot be shared: one note, and the
// document of a run without it.
#include "snapleaf_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using snapleaf_test::Launch;

// Into a pipe, or in ASCII mode, nothing can be shared: the run says so
// once and writes what it writes without the option.
TEST(Reflink, FallsBackWithOneNote)
{
    std::string dir = snapleaf_test::make_workspace();
    snapleaf_test::sh("cd '" + dir +
                      "' && convert -seed 2 -size 400x400 xc:gray50 +noise Random -quality 95 "
                      "big.jpg && convert -size 40x30 gradient:red-blue small.jpg");
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);
    struct Case {
        const char *what;
        std::vector<std::string> args;
        const char *why;
    };
    const Case cases[] = {
        {"into a pipe", {"-q", "-o", "-"}, "the output is no regular file"},
        {"ASCII mode",
         {"-q", "-a", "-o", "-"},
         "an ASCII document holds no image data as they are"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Launch plain;
        plain.cwd = dir;
        plain.stdout_pipe = true;
        plain.args = c.args;
        plain.args.insert(plain.args.end(), {"big.jpg", "small.jpg", "big.jpg"});
        Launch shared = plain;
        shared.args.insert(shared.args.begin(), "--reflink");
        folium_test::CommandResult without = snapleaf_test::run(plain);
        folium_test::CommandResult with = snapleaf_test::run(shared);
        EXPECT_EQ(without.status, 0) << without.err;
        EXPECT_EQ(with.status, 0) << with.err;
        EXPECT_EQ(with.err, std::string("Folium note: The document cannot share its images' "
                                        "blocks (") +
                                c.why + "): they are copied\n");
        EXPECT_TRUE(with.out == without.out);
        EXPECT_NE(with.out.find("%%EOF"), std::string::npos);
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

} // namespace
