// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt_test.cpp - snapleaf's option parser, called in-process on argument vectors and a table.
#include "getopt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using snapleaf::OPTION_ERROR;
using snapleaf::OPTIONS_END;

// A writable argument vector, as main receives it.
class Args {
  public:
    // The vector is taken by value and moved into words_ before any pointer is taken: a short
    // string keeps its characters inside its own object, so pointers taken earlier could go stale.
    // Nothing may change words_ afterwards, and an Args is used where it was built, since copied
    // pointers_ would still refer to the first object's words.
    explicit Args(std::vector<std::string> words) : words_(std::move(words))
    {
        // By reference, so that each pointer leads into words_ itself; a loop over copies would
        // store pointers to strings that are gone after each turn.
        for (std::string &w : words_)
            pointers_.push_back(w.data());
        // main's vector ends in a null pointer at argv[argc]. argc() counts words_, not pointers_,
        // so this entry stays out of the count.
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char **argv() { return pointers_.data(); }

  private:
    // Owns the text that pointers_ and the scan's arguments refer to.
    std::vector<std::string> words_;
    std::vector<char *> pointers_;
};

// Every kind of row: short and long, short only, long only, with and
// without an argument.
const snapleaf::Option table[] = {
    {'a', "ascii", nullptr, "a flag"},
    {'o', "output", "file", "takes an argument"},
    {'x', nullptr, nullptr, "short only"},
    {'\0', "long-only", nullptr, "long only"},
    {'\0', "level", "n", "long only, takes an argument"},
};
// Names for the row numbers of the table, in its order: next_option returns the index of the row
// it matched, so "-o" gives 1, output. A row added to or moved in the table needs the same change
// here. The enum is unscoped so that its names convert to the int of Step::row.
enum { ascii, output, x_only, long_only, level };

// What one call gave: the row (or OPTION_ERROR) and the argument.
struct Step {
    int row;
    std::string arg; // "" when there was none
    bool has_arg = false;
    // Compares has_arg as well as the text, so an empty argument ("--output=") differs from no
    // argument, though arg is "" in both.
    bool operator==(const Step &) const = default;
};

// The expected steps are written with these two: flag for a row met without an argument, with for
// one that got an argument, even an empty one.
Step flag(int row) { return {row, "", false}; }
Step with(int row, std::string arg) { return {row, std::move(arg), true}; }
const Step error = {OPTION_ERROR, "", false};

// GoogleTest prints the steps of a failed comparison through this, found because it stands in the
// namespace of Step: flag(ascii) shows as {0}, with(output, "o.pdf") as {1 "o.pdf"}.
std::ostream &operator<<(std::ostream &os, const Step &s)
{
    os << "{" << s.row;
    if (s.has_arg)
        os << " \"" << s.arg << "\"";
    return os << "}";
}

// What a whole scan gave: its steps without the closing OPTIONS_END, the scan's index after it,
// and the text of its messages.
struct Parse {
    std::vector<Step> steps;
    int index;
    std::string err;
};

// Scans to the end (or a runaway parser's 20th call) and records each step
// and the messages on standard error.
Parse parse(std::vector<std::string> words, bool quiet = false)
{
    // Must outlive the scan, which keeps pointers into it.
    Args args(std::move(words));
    snapleaf::OptionScan scan{args.argc(), args.argv(), table, std::size(table)};
    scan.quiet = quiet;
    Parse p;
    testing::internal::CaptureStderr();
    // The longest case takes three steps, so the limit is met only by a parser that does not end;
    // its surplus steps then fail the comparison instead of hanging the test.
    for (int i = 0; i < 20; ++i) {
        int r = snapleaf::next_option(scan);
        if (r == OPTIONS_END)
            break;
        // The argument is copied now, because the next call may set it anew. Null means that there
        // was none, and a std::string must not be built from null.
        p.steps.push_back(
            {r, scan.argument != nullptr ? scan.argument : "", scan.argument != nullptr});
    }
    p.err = testing::internal::GetCapturedStderr();
    p.index = scan.index;
    return p;
}

// One vector and all that its scan must give. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct Case {
    const char *name;
    std::vector<std::string> words;
    std::vector<Step> steps;
    int index; // where the operands (image file names) begin
    std::string err;
};

// In "-photo.jpg", for example, p and h are no letters of the table and give an error each; o
// takes the rest of the word, "to.jpg", as its argument. That makes three steps, and the index is
// 2, the word after the group.
const Case cases[] = {
    {"no_arguments", {"snapleaf"}, {}, 1, ""},
    {"operand_first", {"snapleaf", "a.jpg", "-a"}, {}, 1, ""},
    {"flag", {"snapleaf", "-a", "a.jpg"}, {flag(ascii)}, 2, ""},
    {"argument_in_next_word",
     {"snapleaf", "-o", "out.pdf", "a.jpg"},
     {with(output, "out.pdf")},
     3,
     ""},
    {"argument_in_same_word", {"snapleaf", "-oout.pdf", "a.jpg"}, {with(output, "out.pdf")}, 2, ""},
    {"argument_may_begin_with_dash",
     {"snapleaf", "-o", "-a", "a.jpg"},
     {with(output, "-a")},
     3,
     ""},
    {"argument_may_be_a_lone_dash", {"snapleaf", "-o", "-", "a.jpg"}, {with(output, "-")}, 3, ""},
    {"empty_argument", {"snapleaf", "-o", "", "a.jpg"}, {with(output, "")}, 3, ""},
    {"grouped_flags_then_argument",
     {"snapleaf", "-axo", "out.pdf"},
     {flag(ascii), flag(x_only), with(output, "out.pdf")},
     3,
     ""},
    {"grouped_flag_then_attached_argument",
     {"snapleaf", "-aoout.pdf"},
     {flag(ascii), with(output, "out.pdf")},
     2,
     ""},
    {"every_option_in_order",
     {"snapleaf", "-o", "1.pdf", "--output=2.pdf", "x"},
     {with(output, "1.pdf"), with(output, "2.pdf")},
     4,
     ""},
    {"illegal_letter",
     {"snapleaf", "-c", "-a", "x"},
     {error, flag(ascii)},
     3,
     "snapleaf: illegal option -- c\n"},
    {"illegal_letter_inside_a_group_and_the_group_goes_on",
     {"snapleaf", "-photo.jpg", "a.jpg"},
     {error, error, with(output, "to.jpg")},
     2,
     "snapleaf: illegal option -- p\nsnapleaf: illegal option -- h\n"},
    {"colon_is_a_letter_like_any_other",
     {"snapleaf", "-:", "x"},
     {error},
     2,
     "snapleaf: illegal option -- :\n"},
    {"dash_inside_a_group_is_illegal",
     {"snapleaf", "-a-", "x"},
     {flag(ascii), error},
     2,
     "snapleaf: illegal option -- -\n"},
    {"missing_argument",
     {"snapleaf", "-a", "-o"},
     {flag(ascii), error},
     3,
     "snapleaf: option requires an argument -- o\n"},
    {"double_dash_ends_and_is_consumed", {"snapleaf", "--", "-a"}, {}, 2, ""},
    {"lone_dash_is_the_first_operand", {"snapleaf", "-", "-a"}, {}, 1, ""},
    {"long_flag", {"snapleaf", "--ascii", "a.jpg"}, {flag(ascii)}, 2, ""},
    {"long_argument_after_equals",
     {"snapleaf", "--output=o.pdf", "a"},
     {with(output, "o.pdf")},
     2,
     ""},
    {"long_argument_keeps_later_equals",
     {"snapleaf", "--output=a=b", "a"},
     {with(output, "a=b")},
     2,
     ""},
    {"long_argument_may_be_empty", {"snapleaf", "--output=", "a"}, {with(output, "")}, 2, ""},
    {"long_argument_in_next_word",
     {"snapleaf", "--output", "--ascii", "a"},
     {with(output, "--ascii")},
     3,
     ""},
    {"long_only_rows",
     {"snapleaf", "--long-only", "--level", "3", "x"},
     {flag(long_only), with(level, "3")},
     4,
     ""},
    {"long_missing_argument",
     {"snapleaf", "--level"},
     {error},
     2,
     "snapleaf: option '--level' requires an argument\n"},
    {"long_flag_takes_no_argument",
     {"snapleaf", "--ascii=yes", "a"},
     {error},
     2,
     "snapleaf: option '--ascii' allows no argument\n"},
    {"unknown_long_option",
     {"snapleaf", "--all", "-a"},
     {error, flag(ascii)},
     3,
     "snapleaf: illegal option '--all'\n"},
    {"unknown_long_option_with_value",
     {"snapleaf", "--colour=red"},
     {error},
     2,
     "snapleaf: illegal option '--colour=red'\n"},
    {"abbreviation_is_no_match",
     {"snapleaf", "--asc"},
     {error},
     2,
     "snapleaf: illegal option '--asc'\n"},
    {"longer_name_is_no_match",
     {"snapleaf", "--asciii"},
     {error},
     2,
     "snapleaf: illegal option '--asciii'\n"},
    {"short_only_row_has_no_long_form",
     {"snapleaf", "--x"},
     {error},
     2,
     "snapleaf: illegal option '--x'\n"},
    {"three_dashes", {"snapleaf", "---", "a"}, {error}, 2, "snapleaf: illegal option '---'\n"},
    {"name_after_last_slash",
     {"/usr/local/bin/snapleaf", "-c"},
     {error},
     2,
     "snapleaf: illegal option -- c\n"},
    {"name_of_a_relative_path",
     {"./build/other-name", "-o"},
     {error},
     2,
     "other-name: option requires an argument -- o\n"},
    {"name_without_slash",
     {"conv", "--level"},
     {error},
     2,
     "conv: option '--level' requires an argument\n"},
    {"empty_program_name", {"", "-c"}, {error}, 2, "snapleaf: illegal option -- c\n"},
};

// Keeps GoogleTest from printing a case as raw bytes in its reports.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ParserCase : public testing::TestWithParam<Case> {};

TEST_P(ParserCase, StepsOperandsAndMessages)
{
    const Case &c = GetParam();
    Parse p = parse(c.words);
    EXPECT_EQ(p.steps, c.steps);
    EXPECT_EQ(p.index, c.index);
    EXPECT_EQ(p.err, c.err);

    // Quiet, the parser takes the same steps and says nothing.
    Parse q = parse(c.words, true);
    // The errors must still be returned as steps: quiet silences only their messages.
    EXPECT_EQ(q.steps, c.steps);
    EXPECT_EQ(q.index, c.index);
    EXPECT_EQ(q.err, "");
}

INSTANTIATE_TEST_SUITE_P(Parser, ParserCase, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &param) {
                             return param.param.name;
                         });

TEST(Parser, ArgumentPointsIntoTheWords)
{
    // The argument is the caller's text, not a copy: it stays valid as long
    // as argv does, as the outline titles need.
    Args args({"snapleaf", "-oout.pdf", "--output=x.pdf", "--level", "2"});
    snapleaf::OptionScan scan{args.argc(), args.argv(), table, std::size(table)};
    ASSERT_EQ(snapleaf::next_option(scan), output);
    // "-oout.pdf": the argument begins after the two characters "-o". Pointers are compared here,
    // not texts, so a copy with the same text would fail.
    EXPECT_EQ(scan.argument, args.argv()[1] + 2);
    ASSERT_EQ(snapleaf::next_option(scan), output);
    // "--output=" has nine characters, so the value begins at offset 9.
    EXPECT_EQ(scan.argument, args.argv()[2] + 9);
    ASSERT_EQ(snapleaf::next_option(scan), level);
    EXPECT_EQ(scan.argument, args.argv()[4]);
    EXPECT_EQ(snapleaf::next_option(scan), OPTIONS_END);
    // The end clears the argument: the "2" of the last option must not linger.
    EXPECT_EQ(scan.argument, nullptr);
}

TEST(Parser, ByteOutsideAsciiIsAnIllegalLetter)
{
    // Through a signed char the byte 0xFF would read as -1, the end of the
    // options; the message carries the byte as it is.
    Args args({"snapleaf", "-\xff", "-a"});
    snapleaf::OptionScan scan{args.argc(), args.argv(), table, std::size(table)};
    testing::internal::CaptureStderr();
    EXPECT_EQ(snapleaf::next_option(scan), OPTION_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "snapleaf: illegal option -- \xff\n");
    // The error used up its word, and the scan goes on with the next.
    EXPECT_EQ(snapleaf::next_option(scan), ascii);
}

TEST(Parser, EmptyVector)
{
    // A program may be started without even argv[0].
    char *argv[] = {nullptr};
    // With a count of 0, a parser that steps over the program's name is already past the end. It
    // has to notice that without reading argv[1], which this array does not have.
    snapleaf::OptionScan scan{0, argv, table, std::size(table)};
    EXPECT_EQ(snapleaf::next_option(scan), OPTIONS_END);
    // The same fallback name as for an empty argv[0] in the case empty_program_name.
    EXPECT_STREQ(snapleaf::program_name(0, argv), "snapleaf");
}

} // namespace
