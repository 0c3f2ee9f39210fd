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
// option), files that no image reader accepts (a text file, a GIF cut off
// in its header, a text file named "-") and a folder.
void fill_workspace(const std::string &dir)
{
    folium_test::write_file(dir + "/notes.txt", "not an image\n");
    folium_test::write_file(dir + "/-", "nor this\n");
    folium_test::write_file(dir + "/pic.gif", "GIF89a\x08");
    snapleaf_test::sh(
        "cd '" + dir +
        "' && convert -size 8x6 xc:blue pic.jpg && cp pic.jpg ./-x.jpg && mkdir folder");
}

// A skipped file's lines: its reason, then the line that has always said it.
std::string skipped(const std::string &name, const std::string &reason)
{
    return "Processing image file " + name + "...\nsnapleaf: " + name + ": " + reason +
           "\nError: Couldn't analyze image " + name + " - skipped.\n";
}

const std::string text_file =
    "a text file, not an image format snapleaf reads (" + snapleaf_test::format_names() + ")";
const std::string cut_gif = "a GIF file cut short before its first image";

const std::string pic = "Processing image file pic.jpg...\n";
const std::string nothing = "Error: no image could be converted.\n";

// What the values of the layout options may be, as their messages say.
const std::string page_sizes =
    "a0 to a6, b5, letter, legal, ledger, 11x17, or WIDTHxHEIGHT[pt|mm|cm|in]";
const std::string lengths =
    "one to four lengths from 0 up, separated by commas, each with pt, mm, cm or in after it";
const std::string resolutions = "auto, or a number from 1 to 1000000";
const std::string fits = "into, fill or shrink";
std::string refused(const std::string &value, const std::string &option, const std::string &takes)
{
    return "snapleaf: invalid argument '" + value + "' for " + option + " (" + takes + ")\n";
}

const Row rows[] = {
    {"nothing", {}, 1, "Error: no image files given.\n" + usage_text, {}},
    {"no_image_files",
     {"-o", "out.pdf"},
     1,
     "Error: no image files given.\n" + usage_text,
     {{"out.pdf", absent}}},
    {"no_output_file", {"pic.jpg"}, 1, "Error: no output file given.\n" + usage_text, {}},
    // The words after the first image are images, but what was meant is
    // said, without the usage text.
    {"options_end_at_the_first_image",
     {"pic.jpg", "-o", "out.pdf"},
     1,
     "Error: no output file given: options go before the image files, and '-o out.pdf' comes "
     "after them.\n",
     {{"out.pdf", absent}}},
    {"output_option_attached_after_the_images",
     {"pic.jpg", "pic.gif", "--output=out.pdf"},
     1,
     "Error: no output file given: options go before the image files, and '--output=out.pdf' "
     "comes after them.\n",
     {{"out.pdf", absent}}},
    {"an_option_after_the_images_names_no_file",
     {"-o", "out.pdf", "pic.jpg", "-q"},
     0,
     pic + "Processing image file -q...\nsnapleaf: -q: No such file or directory (options go "
           "before the image files)\nError: Couldn't analyze image -q - skipped.\n",
     {{"out.pdf", one_page}}},
    {"o_as_the_last_word",
     {"-a", "-o"},
     1,
     "snapleaf: option requires an argument -- o\nError: no image files given.\n" + usage_text,
     {}},
    {"output_folder_is_a_file",
     {"-o", "notes.txt/out.pdf", "pic.jpg"},
     1,
     "Error: cannot open output file notes.txt/out.pdf: Not a directory.\n",
     {}},
    {"output_folder_missing",
     {"-o", "missing/out.pdf", "pic.jpg"},
     1,
     "Error: cannot open output file missing/out.pdf: No such file or directory.\n",
     {}},
    {"output_is_a_folder",
     {"-o", "folder", "pic.jpg"},
     1,
     "Error: cannot open output file folder: Is a directory.\n",
     {}},
    {"output_names_a_folder",
     {"-o", "new/", "pic.jpg"},
     1,
     "Error: cannot open output file new/: Is a directory.\n",
     {{"new", absent}}},
    {"empty_output_name",
     {"-o", "", "pic.jpg"},
     1,
     "Error: cannot open output file : No such file or directory.\n",
     {}},
    {"only_the_last_output_is_opened",
     {"-o", "first.pdf", "-o", "notes.txt/x.pdf", "pic.jpg"},
     1,
     "Error: cannot open output file notes.txt/x.pdf: Not a directory.\n",
     {{"first.pdf", absent}}},
    {"every_image_skipped",
     {"-o", "out.pdf", "notes.txt", "pic.gif", "folder"},
     1,
     skipped("notes.txt", text_file) + skipped("pic.gif", cut_gif) +
         skipped("folder", "Is a directory") + nothing,
     {{"out.pdf", absent}}},
    {"skipped_among_good_ones",
     {"-o", "out.pdf", "notes.txt", "pic.jpg", "pic.gif"},
     0,
     skipped("notes.txt", text_file) + pic + skipped("pic.gif", cut_gif),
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
     {"-y", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: illegal option -- y\n" + usage_text,
     {{"out.pdf", absent}}},
    {"illegal_long_option_is_an_error",
     {"--colour", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: illegal option '--colour'\n" + usage_text,
     {{"out.pdf", absent}}},
    {"long_flag_with_a_value_is_an_error",
     {"--ascii=no", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: option '--ascii' allows no argument\n" + usage_text,
     {{"out.pdf", absent}}},
    {"every_illegal_option_is_reported",
     {"-o", "out.pdf", "-photo.jpg", "-x", "pic.jpg"},
     1,
     "snapleaf: invalid argument 'hoto.jpg' for -p (" + page_sizes +
         ")\nsnapleaf: illegal option -- x\n" + usage_text,
     {{"out.pdf", absent}, {"to.jpg", absent}}},
    {"quiet_keeps_errors_and_warnings",
     {"-q", "-o", "out.pdf", "notes.txt", "pic.jpg"},
     0,
     "snapleaf: notes.txt: " + text_file + "\nError: Couldn't analyze image notes.txt - skipped.\n",
     {{"out.pdf", one_page}}},
    {"no_auto_rotate_is_taken",
     {"--no-auto-rotate", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", one_page}}},
    {"help_after_a_bad_word_is_an_error",
     {"-h", "-y", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: illegal option -- y\n" + usage_text,
     {{"out.pdf", absent}}},
    {"double_dash_ends_the_options",
     {"-o", "out.pdf", "--", "-x.jpg"},
     0,
     "Processing image file -x.jpg...\n",
     {{"out.pdf", one_page}}},
    // A lone "-" is a picture on standard input (here empty); the file of
    // that name is "./-".
    {"lone_dash_is_standard_input",
     {"-o", "out.pdf", "-", "pic.jpg", "./-"},
     0,
     skipped("-", "an empty stream") + pic + skipped("./-", text_file),
     {{"out.pdf", one_page}}},
    {"later_output_replaces_the_earlier",
     {"-o", "first.pdf", "-o", "second.pdf", "pic.jpg"},
     0,
     pic,
     {{"first.pdf", absent}, {"second.pdf", one_page}}},
    {"output_cannot_be_written",
     {"-o", "/dev/full", "pic.jpg"},
     99,
     pic + "Folium fatal error: Write error on PDF output file: No space left on device\n",
     {}},

    // Values of the layout options: each refusal names the option as it
    // was written and the value, and nothing is written.
    {"unknown_page_size",
     {"-p", "a44", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("a44", "-p", page_sizes) + usage_text,
     {{"out.pdf", absent}}},
    {"page_size_without_a_height",
     {"--pagesize=210mm", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("210mm", "--pagesize", page_sizes) + usage_text,
     {{"out.pdf", absent}}},
    {"page_size_of_no_width",
     {"--pagesize", "0x297mm", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("0x297mm", "--pagesize", page_sizes) + usage_text,
     {{"out.pdf", absent}}},
    {"page_size_with_an_unknown_unit",
     {"-p8.5x11ft", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("8.5x11ft", "-p", page_sizes) + usage_text,
     {{"out.pdf", absent}}},
    {"negative_margin",
     {"-m", "-3", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("-3", "-m", lengths) + usage_text,
     {{"out.pdf", absent}}},
    {"margin_in_exponent_form",
     {"--margin=1e2", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("1e2", "--margin", lengths) + usage_text,
     {{"out.pdf", absent}}},
    {"resolution_of_zero",
     {"-r", "0", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("0", "-r", resolutions) + usage_text,
     {{"out.pdf", absent}}},
    {"resolution_that_is_no_number",
     {"--dpi=nan", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("nan", "--dpi", resolutions) + usage_text,
     {{"out.pdf", absent}}},
    {"unknown_fit",
     {"-p", "a4", "--fit=zoom", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("zoom", "--fit", fits) + usage_text,
     {{"out.pdf", absent}}},
    {"every_bad_value_is_reported",
     {"-p", "a44", "-m", "-3", "-r", "0", "--fit=zoom", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("a44", "-p", page_sizes) + refused("-3", "-m", lengths) +
         refused("0", "-r", resolutions) + refused("zoom", "--fit", fits) + usage_text,
     {{"out.pdf", absent}}},
    {"five_margins",
     {"-m", "1,2,3,4,5", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("1,2,3,4,5", "-m", lengths) + usage_text,
     {{"out.pdf", absent}}},
    {"a_margin_left_out",
     {"--margin=1cm,,2cm", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("1cm,,2cm", "--margin", lengths) + usage_text,
     {{"out.pdf", absent}}},
    {"unknown_rotation",
     {"--rotate=45", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("45", "--rotate", "0, 90, 180 or 270") + usage_text,
     {{"out.pdf", absent}}},
    {"unknown_page_mode",
     {"--page-mode", "outline", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("outline", "--page-mode", "outlines, none, thumbs or fullscreen") + usage_text,
     {{"out.pdf", absent}}},
    {"unknown_page_layout",
     {"--page-layout=two-column", "-o", "out.pdf", "pic.jpg"},
     1,
     refused("two-column", "--page-layout",
             "single, one-column, two-column-left or two-column-right") +
         usage_text,
     {{"out.pdf", absent}}},
    {"bad_value_without_images",
     {"-p", "a44"},
     1,
     refused("a44", "-p", page_sizes) + "Error: no image files given.\n" + usage_text,
     {}},
    // Values that are good alone but not together.
    {"fit_without_a_page_size",
     {"--fit=shrink", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: option '--fit' needs a page size (-p)\n" + usage_text,
     {{"out.pdf", absent}}},
    {"margin_leaves_no_room",
     {"-p", "a6", "-m", "2.1in", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: a margin of '2.1in' leaves no room for the image on pages of 'a6'\n" + usage_text,
     {{"out.pdf", absent}}},
    {"margin_leaves_no_room_for_the_caption",
     {"-c", "-p", "100x100", "-m", "45", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: a margin of '45' leaves no room for the image and its caption on pages of "
     "'100x100'\n" +
         usage_text,
     {{"out.pdf", absent}}},
    {"nul_separated_names_without_a_list",
     {"-0", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: option '-0' needs a list (--from-file)\n" + usage_text,
     {{"out.pdf", absent}}},
    {"one_margin_of_four_leaves_no_room",
     {"-p", "a6", "-m", "0,0,0,300", "-o", "out.pdf", "pic.jpg"},
     1,
     "snapleaf: a margin of '0,0,0,300' leaves no room for the image on pages of 'a6'\n" +
         usage_text,
     {{"out.pdf", absent}}},
    // Margins in CSS order grow a page of the image's size by each side's;
    // a turn after the orientation stands the 8 by 6 picture upright.
    {"four_margins",
     {"-m", "10,20,30,40", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"68 x 46"}}}},
    {"two_margins",
     {"-m", "1in,0", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"8 x 150"}}}},
    {"three_margins",
     {"-m", "1,2,3", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"12 x 10"}}}},
    {"rotated_a_quarter",
     {"--rotate", "90", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"6 x 8"}}}},
    {"rotated_on_paper",
     {"--rotate=270", "-p", "a4", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"595 x 842"}}}},
    // The edge cases that are taken: the last margin that leaves room, a
    // paper name in capitals, a named size turned for a wide image.
    {"margin_that_just_leaves_room",
     {"-c", "-p", "100x100", "-m", "41.9", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"100 x 100"}}}},
    {"paper_name_in_capitals",
     {"-p", "A4", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"842 x 595"}}}},
    {"eleven_by_seventeen_is_a_paper_name",
     {"--pagesize=11x17", "-o", "out.pdf", "pic.jpg"},
     0,
     pic,
     {{"out.pdf", {"1224 x 792"}}}},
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
    folium_test::CommandResult r = folium_test::run({link, "-y", "-o"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "other-name: illegal option -- y\n"
                     "other-name: option requires an argument -- o\n"
                     "Error: no image files given.\n" +
                         usage_text);
    EXPECT_EQ(r.out, "");
}

} // namespace

namespace {

// The project's version: the header's, from which the build takes it.
std::string project_version() { return FOLIUM_VERSION_STRING; }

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

// A value that an option with an argument takes, and what it needs before
// it; any text for the others.
struct Sample {
    std::vector<std::string> before;
    std::string value;
};
Sample sample_argument(const char *name)
{
    const std::string option = name != nullptr ? name : "";
    if (option == "pagesize")
        return {{}, "a4"};
    if (option == "fit")
        return {{"-p", "a4"}, "shrink"};
    if (option == "margin")
        return {{}, "1cm,2mm"};
    if (option == "dpi")
        return {{}, "300"};
    if (option == "jobs")
        return {{}, "4"};
    if (option == "rotate")
        return {{}, "180"};
    if (option == "page-mode")
        return {{}, "thumbs"};
    if (option == "page-layout")
        return {{}, "one-column"};
    if (option == "null")
        return {{"--from-file", "list"}, ""};
    return {{}, "value"};
}

// The usage text and the parser both come from the option table: two
// lines of heading, then one line per row with help of its own, each
// naming the row's short and long form and its argument (a row without
// help is named in the help of the row before), and every form of every
// row is one the command line takes. It fits on one screen of 80 by 24.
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
    std::size_t rows_with_help = 0;
    for (std::size_t i = 0; i < snapleaf::options_count; ++i)
        rows_with_help += snapleaf::options_table[i].help != nullptr ? 1 : 0;
    ASSERT_EQ(lines.size(), 2 + rows_with_help);
    EXPECT_LE(lines.size(), 24u);
    for (const std::string &line : lines)
        EXPECT_LE(line.size(), 80u) << line;
    // The first line names every format that has a reader, in the table's
    // order, which is that of their names.
    std::string formats;
    for (std::size_t i = 0; i < snapleaf::image_format_count; ++i) {
        std::string name = snapleaf::image_formats[i].name;
        if (i > 0) {
            EXPECT_LT(std::string(snapleaf::image_formats[i - 1].name), name);
            formats += "/";
        }
        formats += name;
    }
    EXPECT_EQ(formats, "AVIF/GIF/HEIC/JPEG/JPEG 2000/PNG/TIFF/WebP");
    EXPECT_EQ(lines[0], "snapleaf - Convert " + formats + " images to PDF.");
    EXPECT_EQ(lines[1], "usage: snapleaf [options] -o file imagefile(s) (the options come first)");

    std::size_t help_column = std::string::npos;
    std::size_t at_line = 1;
    for (std::size_t i = 0; i < snapleaf::options_count; ++i) {
        const snapleaf::Option &row = snapleaf::options_table[i];
        if (row.help != nullptr)
            ++at_line;
        const std::string &line = lines[at_line];
        SCOPED_TRACE(line);
        if (row.help == nullptr) {
            ASSERT_NE(row.name, nullptr);
            EXPECT_NE(line.find(std::string("--") + row.name), std::string::npos);
        } else {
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
        }

        // Each form of the row is an option of the command line: followed by
        // an argument where the row takes one, it leaves the image alone.
        std::vector<std::string> spellings;
        if (row.letter != '\0')
            spellings.push_back(std::string("-") + row.letter);
        if (row.name != nullptr)
            spellings.push_back(std::string("--") + row.name);
        for (const std::string &spelling : spellings) {
            SCOPED_TRACE(spelling);
            std::vector<std::string> words{"snapleaf"};
            Sample sample = sample_argument(row.name);
            words.insert(words.end(), sample.before.begin(), sample.before.end());
            words.push_back(spelling);
            if (row.argument != nullptr)
                words.push_back(sample.value);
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
