// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// command_line_test.cpp - snapleaf run as a program: options, messages, statuses, output files.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using snapleaf_test::usage_text;

// What a run leaves at an output path.
enum class Effect {
    absent,    // never created
    empty,     // created by -o, nothing written
    blank_pdf, // a complete document of one blank 100 by 100 page
};

struct Row {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::pair<std::string, Effect>> files;
};

// Every workspace holds files that no image reader accepts: a text file, a
// GIF, and text files named like options.
void fill_workspace(const std::string &dir)
{
    folium_test::write_file(dir + "/notes.txt", "not an image\n");
    folium_test::write_file(dir + "/-x.jpg", "not an image either\n");
    folium_test::write_file(dir + "/-", "nor this\n");
    snapleaf_test::sh("convert -size 8x8 xc:red '" + dir + "/pic.gif'");
}

std::string skipped(const std::string &name)
{
    return "Processing image file " + name + "...\nError: Couldn't analyze image " + name +
           " - skipped.\n";
}

const std::string empty_document = "Folium warning: Empty document!\n";

const Row rows[] = {
    {"nothing", {}, 1, "Error: no image files given.\n" + usage_text, {}},
    {"no_image_files",
     {"-o", "out.pdf"},
     1,
     "Error: no image files given.\n" + usage_text,
     {{"out.pdf", Effect::empty}}},
    {"no_output_file", {"notes.txt"}, 1, "Error: no output file given.\n" + usage_text, {}},
    {"options_end_at_the_first_image",
     {"notes.txt", "-o", "out.pdf"},
     1,
     "Error: no output file given.\n" + usage_text,
     {{"out.pdf", Effect::absent}}},
    {"o_as_the_last_word",
     {"-a", "-o"},
     1,
     "snapleaf: option requires an argument -- o\nError: no image files given.\n" + usage_text,
     {}},
    {"output_folder_is_a_file",
     {"-o", "notes.txt/out.pdf", "notes.txt"},
     1,
     "Error: cannot open output file notes.txt/out.pdf.\n",
     {}},
    {"output_folder_missing",
     {"-o", "missing/out.pdf", "notes.txt"},
     1,
     "Error: cannot open output file missing/out.pdf.\n",
     {}},
    {"unopenable_output_ends_the_run_at_once",
     {"-o", "first.pdf", "-o", "notes.txt/x.pdf"},
     1,
     "Error: cannot open output file notes.txt/x.pdf.\n",
     {{"first.pdf", Effect::empty}}},
    {"every_image_skipped",
     {"-o", "out.pdf", "notes.txt", "pic.gif"},
     0,
     skipped("notes.txt") + skipped("pic.gif") + empty_document,
     {{"out.pdf", Effect::blank_pdf}}},
    {"attached_output_name",
     {"-oout.pdf", "notes.txt"},
     0,
     skipped("notes.txt") + empty_document,
     {{"out.pdf", Effect::blank_pdf}}},
    {"ascii_mode",
     {"-a", "-o", "out.pdf", "notes.txt"},
     0,
     skipped("notes.txt") + empty_document,
     {{"out.pdf", Effect::blank_pdf}}},
    {"illegal_option_is_ignored",
     {"-c", "-o", "out.pdf", "notes.txt"},
     0,
     "snapleaf: illegal option -- c\n" + skipped("notes.txt") + empty_document,
     {{"out.pdf", Effect::blank_pdf}}},
    {"double_dash_ends_the_options",
     {"-o", "out.pdf", "--", "-x.jpg"},
     0,
     skipped("-x.jpg") + empty_document,
     {{"out.pdf", Effect::blank_pdf}}},
    {"lone_dash_is_an_image_name",
     {"-o", "out.pdf", "-", "notes.txt"},
     0,
     skipped("-") + skipped("notes.txt") + empty_document,
     {{"out.pdf", Effect::blank_pdf}}},
    {"later_output_replaces_the_earlier",
     {"-o", "first.pdf", "-o", "second.pdf", "notes.txt"},
     0,
     skipped("notes.txt") + empty_document,
     {{"first.pdf", Effect::empty}, {"second.pdf", Effect::blank_pdf}}},
    {"output_cannot_be_written",
     {"-o", "/dev/full", "notes.txt"},
     99,
     skipped("notes.txt") + empty_document +
         "Folium fatal error: Write error on PDF output file!\n",
     {}},
};

// Parameter names in failure reports, not byte dumps.
void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

class CommandLine : public testing::TestWithParam<Row> {};

TEST_P(CommandLine, StatusMessagesAndFiles)
{
    const Row &row = GetParam();
    std::string dir = snapleaf_test::make_workspace();
    fill_workspace(dir);

    folium_test::CommandResult r = snapleaf_test::snapleaf(row.args, dir);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "") << "nothing may reach standard output";

    for (const auto &[name, effect] : row.files) {
        SCOPED_TRACE(name);
        std::string path = dir + "/" + name;
        switch (effect) {
        case Effect::absent:
            EXPECT_FALSE(snapleaf_test::exists(path));
            break;
        case Effect::empty:
            ASSERT_TRUE(snapleaf_test::exists(path));
            EXPECT_EQ(folium_test::read_file(path), "");
            break;
        case Effect::blank_pdf:
            EXPECT_EQ(folium_test::qpdf_problems(path), "");
            EXPECT_EQ(snapleaf_test::page_sizes(path), std::vector<std::string>{"100 x 100"});
            EXPECT_TRUE(snapleaf_test::outline(path).empty());
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, CommandLine, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row> &param) { return param.param.name; });

TEST(CommandLineName, MessagesCarryTheNameTheProgramWasRunBy)
{
    // The parser names the program after the last '/' of argv[0], whatever
    // the file is called.
    std::string dir = snapleaf_test::make_workspace();
    std::string link = dir + "/other-name";
    ASSERT_EQ(symlink(folium_test::snapleaf_path().c_str(), link.c_str()), 0);
    folium_test::CommandResult r = folium_test::run({link, "-c", "-o"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "other-name: illegal option -- c\n"
                     "other-name: option requires an argument -- o\n"
                     "Error: no image files given.\n" +
                         usage_text);
    EXPECT_EQ(r.out, "");
}

} // namespace
