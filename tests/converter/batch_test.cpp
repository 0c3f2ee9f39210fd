// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// batch_test.cpp - the manual page's recipes for one document per folder, run as printed there.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

namespace {

using folium_test::CommandResult;
using snapleaf_test::sh;

// The lines of the example in the manual page (as man prints it) that
// begins with `first`, up to the blank line after it, without the page's
// indentation.
std::string recipe(const std::string &first)
{
    std::string page = std::string(FOLIUM_SOURCE_DIR) + "/man/snapleaf.1";
    CommandResult r =
        folium_test::run({"sh", "-c", "LC_ALL=C MANWIDTH=300 man -l \"$0\" | col -bx", page});
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t at = r.out.find("\n" + std::string(14, ' ') + first);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the manual page has no example that begins with " << first;
        return "";
    }
    std::string lines;
    for (++at; at < r.out.size();) {
        std::size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end - at);
        if (line.find_first_not_of(' ') == std::string::npos)
            break;
        lines += line.substr(std::min<std::size_t>(14, line.size())) + "\n";
        at = end + 1;
    }
    return lines;
}

// Runs a shell command where `snapleaf` is the program under test, as a
// user's shell would: not inside the make that may run the tests.
CommandResult with_snapleaf(const std::string &dir, const std::string &command)
{
    std::string bin = folium_test::snapleaf_path();
    bin = bin.substr(0, bin.rfind('/'));
    return folium_test::run(
        {"sh", "-c", "unset MAKEFLAGS MFLAGS MAKELEVEL; PATH='" + bin + "':\"$PATH\"; " + command},
        dir);
}

std::string albums(const std::vector<std::pair<std::string, int>> &folders)
{
    std::string dir = snapleaf_test::make_workspace();
    std::string make = "cd '" + dir + "' && mkdir albums";
    for (const auto &[folder, images] : folders) {
        make += " && mkdir \"albums/" + folder + "\"";
        for (int i = 0; i < images; ++i)
            make += " && convert -size " + std::to_string(8 + i) + "x6 xc:blue \"albums/" + folder +
                    "/" + std::to_string(i) + ".jpg\"";
    }
    sh(make);
    return dir;
}

// GNU parallel: one document per folder, beside it, whatever the folders'
// names hold.
TEST(ManyDocuments, TheParallelRecipe)
{
    std::string command = recipe("find albums");
    ASSERT_NE(command.find("parallel"), std::string::npos) << command;
    const std::vector<std::pair<std::string, int>> folders = {
        {"a", 1}, {"b c", 3}, {"d'e", 2}, {"-f", 1}};
    std::string dir = albums(folders);
    CommandResult r = with_snapleaf(dir, command);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const auto &[folder, images] : folders) {
        SCOPED_TRACE(folder);
        std::string pdf = dir + "/albums/" + folder + ".pdf";
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
        EXPECT_EQ(snapleaf_test::page_sizes(pdf).size(), static_cast<std::size_t>(images));
    }
}

// make -j: the same, and only the documents whose images changed are made
// again.
TEST(ManyDocuments, TheMakeRecipe)
{
    std::string makefile = recipe(".RECIPEPREFIX");
    ASSERT_FALSE(makefile.empty());
    std::string dir = albums({{"a", 2}, {"b", 1}, {"c", 3}});
    folium_test::write_file(dir + "/Makefile", makefile);
    CommandResult r = with_snapleaf(dir, "make -j4");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const auto &[folder, images] :
         std::vector<std::pair<std::string, int>>{{"a", 2}, {"b", 1}, {"c", 3}}) {
        SCOPED_TRACE(folder);
        std::string pdf = dir + "/albums/" + folder + ".pdf";
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
        EXPECT_EQ(snapleaf_test::page_sizes(pdf).size(), static_cast<std::size_t>(images));
    }
    r = with_snapleaf(dir, "make -q");
    EXPECT_EQ(r.status, 0) << "nothing to make again";
    r = with_snapleaf(dir, "touch albums/b/0.jpg; make -j4");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "snapleaf -q -o albums/b.pdf albums/b/0.jpg\n");
}

} // namespace
