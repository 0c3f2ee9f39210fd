// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// command_line_test.cpp - snapleaf run as a program: options, messages, statuses, output files.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace {

const std::string usage_text = snapleaf_test::usage_text();

struct Row {
    const char *name;
    std::vector<std::string> args;
    int status;
    std::string err;
    // Files a run leaves: the page sizes of the document each one holds;
    // none for a file that must not exist.
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
};

const std::vector<std::string> absent;
const std::vector<std::string> one_page = {"8 x 6"};

// Every workspace holds an image (pic.jpg, and the same named like an
// option), files that no image reader accepts (a text file, a GIF, a text
// file named "-") and a folder.
void fill_workspace(const std::string &dir)
{
    folium_test::write_file(dir + "/notes.txt", "not an image\n");
    folium_test::write_file(dir + "/-", "nor this\n");
    snapleaf_test::sh("cd '" + dir +
                      "' && convert -size 8x8 xc:red pic.gif && convert -size 8x6 xc:blue "
                      "pic.jpg && cp pic.jpg ./-x.jpg && mkdir folder");
}

std::string skipped(const std::string &name)
{
    return "Processing image file " + name + "...\nError: Couldn't analyze image " + name +
           " - skipped.\n";
}

const std::string pic = "Processing image file pic.jpg...\n";
const std::string nothing = "Error: no image could be converted.\n";

const Row rows[] = {
    {"nothing", {}, 1, "Error: no image files given.\n" + usage_text, {}},
    {"no_image_files",
     {"-o", "out.pdf"},
     1,
     "Error: no image files given.\n" + usage_text,
     {{"out.pdf", absent}}},
    {"no_output_file", {"pic.jpg"}, 1, "Error: no output file given.\n" + usage_text, {}},
    {"options_end_at_the_first_image",
     {"pic.jpg", "-o", "out.pdf"},
     1,
     "Error: no output file given.\n" + usage_text,
     {{"out.pdf", absent}}},
    {"o_as_the_last_word",
     {"-a", "-o"},
     1,
     "snapleaf: option requires an argument -- o\nError: no image files given.\n" + usage_text,
     {}},
    {"output_folder_is_a_file",
     {"-o", "notes.txt/out.pdf", "pic.jpg"},
     1,
     "Error: cannot open output file notes.txt/out.pdf.\n",
     {}},
    {"output_folder_missing",
     {"-o", "missing/out.pdf", "pic.jpg"},
     1,
     "Error: cannot open output file missing/out.pdf.\n",
     {}},
    {"output_is_a_folder",
     {"-o", "folder", "pic.jpg"},
     1,
     "Error: cannot open output file folder.\n",
     {}},
    {"output_names_a_folder",
     {"-o", "new/", "pic.jpg"},
     1,
     "Error: cannot open output file new/.\n",
     {{"new", absent}}},
    {"empty_output_name", {"-o", "", "pic.jpg"}, 1, "Error: cannot open output file .\n", {}},
    {"only_the_last_output_is_opened",
     {"-o", "first.pdf", "-o", "notes.txt/x.pdf", "pic.jpg"},
     1,
     "Error: cannot open output file notes.txt/x.pdf.\n",
     {{"first.pdf", absent}}},
    {"every_image_skipped",
     {"-o", "out.pdf", "notes.txt", "pic.gif", "folder"},
     1,
     skipped("notes.txt") + skipped("pic.gif") + skipped("folder") + nothing,
     {{"out.pdf", absent}}},
    {"skipped_among_good_ones",
     {"-o", "out.pdf", "notes.txt", "pic.jpg", "pic.gif"},
     0,
     skipped("notes.txt") + pic + skipped("pic.gif"),
     {{"out.pdf", one_page}}},
    {"attached_output_name", {"-oout.pdf", "pic.jpg"}, 0, pic, {{"out.pdf", one_page}}},
    {"ascii_mode", {"-a", "-o", "out.pdf", "pic.jpg"}, 0, pic, {{"out.pdf", one_page}}},
    {"long_options", {"--ascii", "--output=out.pdf", "pic.jpg"}, 0, pic, {{"out.pdf", one_page}}},
    {"long_option_argument_in_the_next_word",
     {"--output", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", one_page}}},
    {"illegal_option_is_an_error",
     {"-c", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: illegal option -- c\n" + usage_text,
     {{"out.pdf", absent}}},
    {"illegal_long_option_is_an_error",
     {"--caption", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: illegal option '--caption'\n" + usage_text,
     {{"out.pdf", absent}}},
    {"long_flag_with_a_value_is_an_error",
     {"--ascii=no", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: option '--ascii' allows no argument\n" + usage_text,
     {{"out.pdf", absent}}},
    {"every_illegal_option_is_reported",
     {"-o", "out.pdf", "-photo.jpg", "-x", "pic.jpg"},
     1,
     "snapleaf: illegal option -- p\nsnapleaf: illegal option -- x\n" + usage_text,
     {{"out.pdf", absent}, {"to.jpg", absent}}},
    {"quiet_keeps_errors_and_warnings",
     {"-q", "-o", "out.pdf", "notes.txt", "pic.jpg"},
     0,
     "Error: Couldn't analyze image notes.txt - skipped.\n",
     {{"out.pdf", one_page}}},
    {"no_auto_rotate_is_taken",
     {"--no-auto-rotate", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", one_page}}},
    {"help_after_a_bad_word_is_an_error",
     {"-h", "-c", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: illegal option -- c\n" + usage_text,
     {{"out.pdf", absent}}},
    {"double_dash_ends_the_options",
     {"-o", "out.pdf", "--", "-x.jpg"},
     0,
     "Processing image file -x.jpg...\n",
     {{"out.pdf", one_page}}},
    {"lone_dash_is_an_image_name",
     {"-o", "out.pdf", "-", "pic.jpg"},
     0,
     skipped("-") + pic,
     {{"out.pdf", one_page}}},
    {"later_output_replaces_the_earlier",
     {"-o", "first.pdf", "-o", "second.pdf", "pic.jpg"},
     0,
     pic,
     {{"first.pdf", absent}, {"second.pdf", one_page}}},
    {"output_cannot_be_written",
     {"-o", "/dev/full", "pic.jpg"},
     99,
     pic + "Folium fatal error: Write error on PDF output file!\n",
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
    std::vector<std::string> before = snapleaf_test::listing(dir);

    folium_test::CommandResult r = snapleaf_test::snapleaf(row.args, dir);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "") << "nothing may reach standard output";

    std::vector<std::string> expected = before;
    for (const auto &[name, pages] : row.files) {
        SCOPED_TRACE(name);
        std::string path = dir + "/" + name;
        if (pages.empty()) {
            EXPECT_FALSE(snapleaf_test::exists(path));
            continue;
        }
        expected.push_back(name);
        EXPECT_EQ(folium_test::qpdf_problems(path), "");
        EXPECT_EQ(snapleaf_test::page_sizes(path), pages);
    }
    // Nothing else appears: no temporary file, no other output.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(snapleaf_test::listing(dir), expected);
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

namespace {

// The project's version, from the top of the build description.
std::string project_version()
{
    std::string cmake = folium_test::read_file(std::string(FOLIUM_SOURCE_DIR) + "/CMakeLists.txt");
    const std::string key = "project(Folium VERSION ";
    std::size_t at = cmake.find(key);
    if (at == std::string::npos)
        return "(no version in CMakeLists.txt)";
    at += key.size();
    return cmake.substr(at, cmake.find(' ', at) - at);
}

// -h and -V answer on standard output, with status 0 and nothing else: no
// check of images or output, nothing written.
struct InfoRow {
    const char *name;
    std::vector<std::string> args;
    std::string out;
};

TEST(HelpAndVersion, TextOnStandardOutputAndNothingElse)
{
    const std::string version = "snapleaf " + project_version() + "\n";
    const InfoRow info_rows[] = {
        {"short_help", {"-h"}, usage_text},
        {"long_help", {"--help"}, usage_text},
        {"short_version", {"-V"}, version},
        {"long_version", {"--version"}, version},
        {"help_wins_over_version", {"-Vh"}, usage_text},
        {"help_with_a_whole_run", {"-o", "out.pdf", "-h", "notes.txt"}, usage_text},
        {"version_with_a_whole_run", {"--version", "-o", "out.pdf", "notes.txt"}, version},
    };
    for (const InfoRow &row : info_rows) {
        SCOPED_TRACE(row.name);
        std::string dir = snapleaf_test::make_workspace();
        folium_test::write_file(dir + "/notes.txt", "not an image\n");
        folium_test::CommandResult r = snapleaf_test::snapleaf(row.args, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(snapleaf_test::exists(dir + "/out.pdf"));
    }
}

// A writable argument vector for the in-process reading of the command line.
std::vector<char *> argv_of(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// The usage text and the parser both come from the option table: three
// lines of heading, then one line per row, each naming the row's short and
// long form and its argument, and every form named there is one the
// command line takes.
TEST(UsageText, OneLinePerRowOfTheOptionTable)
{
    std::string text = snapleaf_test::usage_text();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the last line ends with a line feed";
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 3 + snapleaf::options_count);
    EXPECT_EQ(lines[0], "snapleaf - Convert GIF/JPEG images to PDF.");
    EXPECT_EQ(lines[1], "usage: snapleaf [options] imagefile(s)");
    EXPECT_EQ(lines[2], "Available options:");

    std::size_t help_column = std::string::npos;
    for (std::size_t i = 0; i < snapleaf::options_count; ++i) {
        const snapleaf::Option &row = snapleaf::options_table[i];
        const std::string &line = lines[3 + i];
        SCOPED_TRACE(line);
        std::string forms;
        if (row.letter != '\0')
            forms = std::string("-") + row.letter + (row.name != nullptr ? ", " : "");
        if (row.name != nullptr)
            forms += std::string("--") + row.name;
        if (row.argument != nullptr)
            forms += std::string(" <") + row.argument + ">";
        EXPECT_EQ(line.rfind(forms + "  ", 0), 0u);
        ASSERT_GE(line.size(), std::strlen(row.help));
        std::size_t column = line.size() - std::strlen(row.help);
        EXPECT_EQ(line.substr(column), row.help);
        // The help texts stand in one column.
        if (help_column == std::string::npos)
            help_column = column;
        EXPECT_EQ(column, help_column);

        // Each form of the row is an option of the command line: followed by
        // an argument where the row takes one, it leaves the image alone.
        std::vector<std::string> spellings;
        if (row.letter != '\0')
            spellings.push_back(std::string("-") + row.letter);
        if (row.name != nullptr)
            spellings.push_back(std::string("--") + row.name);
        for (const std::string &spelling : spellings) {
            SCOPED_TRACE(spelling);
            std::vector<std::string> words{"snapleaf", spelling};
            if (row.argument != nullptr)
                words.push_back("value");
            words.push_back("a.jpg");
            std::vector<char *> argv = argv_of(words);
            testing::internal::CaptureStderr();
            snapleaf::Options options =
                snapleaf::parse_command_line(static_cast<int>(words.size()), argv.data());
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_FALSE(options.bad);
            ASSERT_EQ(options.input_count, 1);
            EXPECT_STREQ(options.inputs[0], "a.jpg");
        }
    }
}

} // namespace
