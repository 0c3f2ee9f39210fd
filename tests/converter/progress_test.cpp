// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// progress_test.cpp - what snapleaf shows on a terminal (a pseudo-terminal of script(1)).
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using folium_test::CommandResult;
using snapleaf_test::sh;

// Runs the shell command on a pseudo-terminal, as a terminal's user would,
// and returns what reached it ($SNAPLEAF is the program).
CommandResult on_a_terminal(const std::string &dir, const std::string &command)
{
    return folium_test::run({"script", "-qec",
                             "export SNAPLEAF='" + folium_test::snapleaf_path() + "'; " + command,
                             "/dev/null"},
                            dir);
}

// The seconds and the size of a summary, which vary from run to run.
std::string steady(const std::string &line)
{
    std::string s = std::regex_replace(line, std::regex("[0-9]+\\.[0-9] s\\.$"), "T s.");
    return std::regex_replace(s, std::regex("[0-9.]+ (bytes|kB|MB), "), "SIZE, ");
}

std::string workspace()
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 8x6 xc:blue a.jpg && convert -size 6x4 xc:red b.png && echo text > "
       "notes.txt");
    return dir;
}

// The count goes up to the total on one line, each file's name after it;
// a skipped file's reason stands above it, and the line ends as the
// summary of what was written. None of the lines of a pipe appears.
TEST(ProgressOnATerminal, CountNameAndSummary)
{
    std::string dir = workspace();
    CommandResult r = on_a_terminal(dir, "\"$SNAPLEAF\" -o out.pdf a.jpg notes.txt b.png");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char *shown :
         {"\rChecking [1/3] a.jpg\033[K", "\rChecking [3/3] b.png\033[K", "\r[1/3] a.jpg\033[K",
          "\r[2/3] notes.txt\033[K", "\r[3/3] b.png\033[K"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
    EXPECT_EQ(r.out.find("Processing image file"), std::string::npos);
    std::vector<std::string> lines = snapleaf_test::screen(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "snapleaf: notes.txt: a text file, not an image format snapleaf reads (" +
                            snapleaf_test::format_names() + ")");
    EXPECT_EQ(lines[1], "Error: Couldn't analyze image notes.txt - skipped.");
    EXPECT_EQ(steady(lines[2]), "Wrote out.pdf: 2 pages, 1 skipped, SIZE, T s.");
    EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");

    // The size is the file's.
    std::string size = std::to_string(folium_test::read_file(dir + "/out.pdf").size());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[2], m, std::regex("([0-9.]+) (bytes|kB)")));
    double shown = std::stod(m[1]) * (m[2] == "kB" ? 1000 : 1);
    EXPECT_NEAR(shown, std::stod(size), m[2] == "kB" ? 50 : 0);
}

// -q: nothing but the problems. A run that fails says why and gives no
// summary. A warning stands on a line of its own.
TEST(ProgressOnATerminal, QuietFailedAndWarned)
{
    std::string dir = workspace();
    sh("cd '" + dir +
       "' && convert -size 40x30 gradient:red-blue cut.gif && size=$(stat -c %s cut.gif) && "
       "head -c $((size - 40)) cut.gif > c && mv c cut.gif");
    struct Case {
        const char *command;
        int status;
        std::vector<std::string> lines;
    };
    const std::string warning = "Folium warning: GIF file cut.gif is damaged or cut short: only "
                                "what could be decoded is drawn";
    const Case cases[] = {
        {"\"$SNAPLEAF\" -q -o out.pdf a.jpg b.png", 0, {}},
        {"\"$SNAPLEAF\" -q -o out.pdf cut.gif", 0, {warning}},
        {"\"$SNAPLEAF\" -o out.pdf cut.gif a.jpg",
         0,
         {warning, "Wrote out.pdf: 2 pages, 0 skipped, SIZE, T s."}},
        {"\"$SNAPLEAF\" -o none.pdf notes.txt",
         1,
         {"snapleaf: notes.txt: a text file, not an image format snapleaf reads (" +
              snapleaf_test::format_names() + ")",
          "Error: Couldn't analyze image notes.txt - skipped.",
          "Error: no image could be converted."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        CommandResult r = on_a_terminal(dir, c.command);
        EXPECT_EQ(r.status, c.status);
        std::vector<std::string> lines = snapleaf_test::screen(r.out);
        for (std::string &line : lines)
            line = steady(line);
        EXPECT_EQ(lines, c.lines) << r.out;
    }
    EXPECT_FALSE(snapleaf_test::exists(dir + "/none.pdf"));
}

// With -o - on a terminal, the progress goes to the terminal and the
// document alone to standard output.
TEST(ProgressOnATerminal, StandardOutputCarriesTheDocumentAlone)
{
    std::string dir = workspace();
    CommandResult r = on_a_terminal(dir, "\"$SNAPLEAF\" -o - a.jpg b.png > out.pdf");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines = snapleaf_test::screen(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(steady(lines[0]), "Wrote standard output: 2 pages, 0 skipped, T s.");
    std::string pdf = folium_test::read_file(dir + "/out.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
    EXPECT_EQ(snapleaf_test::page_sizes(dir + "/out.pdf").size(), 2u);
}

// The line never wraps: a name too long for the terminal is shown by its
// end; control characters in a name (a line feed) show as '?'.
TEST(ProgressOnATerminal, LongNamesFitTheTerminal)
{
    std::string dir = workspace();
    std::string name = std::string(60, 'n') + "-IMG_0042.jpg";
    sh("cd '" + dir + "' && cp a.jpg '" + name + "' && cp a.jpg \"$(printf 'new\\nline.jpg')\"");
    CommandResult r = on_a_terminal(dir, "stty cols 40; \"$SNAPLEAF\" -o out.pdf '" + name +
                                             "' \"$(printf 'new\\nline.jpg')\"");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\r[1/2] ..." + name.substr(name.size() - 30) + "\033[K"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\r[2/2] new?line.jpg\033[K"), std::string::npos) << r.out;
    std::size_t at = 0;
    while ((at = r.out.find('\r', at)) != std::string::npos) {
        std::size_t end = r.out.find_first_of("\r\033\n", at + 1);
        EXPECT_LT(end - at - 1, 40u) << r.out.substr(at + 1, end - at - 1);
        ++at;
    }
}

} // namespace
