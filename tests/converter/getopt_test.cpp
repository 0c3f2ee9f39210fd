// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt_test.cpp - snapleaf's option parser, called in-process on argument vectors.
#include "getopt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A writable argument vector, as main receives it.
class Args {
  public:
    explicit Args(std::vector<std::string> words) : words_(std::move(words))
    {
        for (std::string &w : words_)
            pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char **argv() { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char *> pointers_;
};

// What one getopt call gave: its result, and optarg for an option with one.
struct Step {
    int result;
    std::string arg; // "" when optarg was null
    bool operator==(const Step &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Step &s)
{
    return os << "{" << s.result << " '" << static_cast<char>(s.result) << "', \"" << s.arg
              << "\"}";
}

// Parses with "ao:" until -1 (or a runaway parser's 20th call) and records
// each step; messages are captured from standard error.
struct Parse {
    std::vector<Step> steps;
    int optind;
    std::string err;
};

Parse parse(std::vector<std::string> words, int opterr = 1)
{
    Args args(std::move(words));
    snapleaf::getopt_reset();
    snapleaf::opterr = opterr;
    Parse p;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; ++i) {
        int r = snapleaf::getopt(args.argc(), args.argv(), "ao:");
        if (r == -1)
            break;
        p.steps.push_back({r, snapleaf::optarg != nullptr ? snapleaf::optarg : ""});
    }
    p.err = testing::internal::GetCapturedStderr();
    p.optind = snapleaf::optind;
    return p;
}

struct Case {
    const char *name;
    std::vector<std::string> words;
    std::vector<Step> steps;
    int optind; // where the operands (image file names) begin
    std::string err;
};

const Case cases[] = {
    {"no_arguments", {"snapleaf"}, {}, 1, ""},
    {"operand_first", {"snapleaf", "a.jpg", "-a"}, {}, 1, ""},
    {"flag", {"snapleaf", "-a", "a.jpg"}, {{'a', ""}}, 2, ""},
    {"argument_in_next_word", {"snapleaf", "-o", "out.pdf", "a.jpg"}, {{'o', "out.pdf"}}, 3, ""},
    {"argument_in_same_word", {"snapleaf", "-oout.pdf", "a.jpg"}, {{'o', "out.pdf"}}, 2, ""},
    {"argument_may_begin_with_dash", {"snapleaf", "-o", "-a", "a.jpg"}, {{'o', "-a"}}, 3, ""},
    {"empty_argument", {"snapleaf", "-o", "", "a.jpg"}, {{'o', ""}}, 3, ""},
    {"grouped_flag_then_argument",
     {"snapleaf", "-ao", "out.pdf"},
     {{'a', ""}, {'o', "out.pdf"}},
     3,
     ""},
    {"grouped_flag_then_attached_argument",
     {"snapleaf", "-aoout.pdf"},
     {{'a', ""}, {'o', "out.pdf"}},
     2,
     ""},
    {"later_option_wins_in_order",
     {"snapleaf", "-o", "1.pdf", "-o2.pdf", "x"},
     {{'o', "1.pdf"}, {'o', "2.pdf"}},
     4,
     ""},
    {"illegal_option",
     {"snapleaf", "-c", "-a", "x"},
     {{'?', ""}, {'a', ""}},
     3,
     "snapleaf: illegal option -- c\n"},
    {"illegal_option_inside_a_group",
     {"snapleaf", "-ca", "x"},
     {{'?', ""}, {'a', ""}},
     2,
     "snapleaf: illegal option -- c\n"},
    {"colon_is_never_an_option",
     {"snapleaf", "-:", "x"},
     {{'?', ""}},
     2,
     "snapleaf: illegal option -- :\n"},
    {"missing_argument",
     {"snapleaf", "-a", "-o"},
     {{'a', ""}, {'?', ""}},
     3,
     "snapleaf: option requires an argument -- o\n"},
    {"double_dash_ends_and_is_consumed", {"snapleaf", "--", "-a"}, {}, 2, ""},
    {"word_beginning_with_double_dash_is_consumed",
     {"snapleaf", "-a", "--all", "-x.jpg"},
     {{'a', ""}},
     3,
     ""},
    {"lone_dash_is_the_first_operand", {"snapleaf", "-", "-a"}, {}, 1, ""},
    {"dash_inside_a_group_ends_the_options", {"snapleaf", "-a-", "x"}, {{'a', ""}}, 1, ""},
    {"name_after_last_slash",
     {"/usr/local/bin/snapleaf", "-x"},
     {{'?', ""}},
     2,
     "snapleaf: illegal option -- x\n"},
    {"name_of_a_relative_path",
     {"./build/other-name", "-o"},
     {{'?', ""}},
     2,
     "other-name: option requires an argument -- o\n"},
    {"name_without_slash", {"conv", "-x"}, {{'?', ""}}, 2, "conv: illegal option -- x\n"},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class GetoptCase : public testing::TestWithParam<Case> {};

TEST_P(GetoptCase, StepsOperandsAndMessages)
{
    const Case &c = GetParam();
    Parse p = parse(c.words);
    EXPECT_EQ(p.steps, c.steps);
    EXPECT_EQ(p.optind, c.optind);
    EXPECT_EQ(p.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Getopt, GetoptCase, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &param) {
                             return param.param.name;
                         });

TEST(Getopt, OptoptNamesTheCharacterLastExamined)
{
    Args args({"snapleaf", "-c", "-o"});
    snapleaf::getopt_reset();
    snapleaf::opterr = 0;
    EXPECT_EQ(snapleaf::getopt(args.argc(), args.argv(), "ao:"), '?');
    EXPECT_EQ(snapleaf::optopt, 'c');
    EXPECT_EQ(snapleaf::getopt(args.argc(), args.argv(), "ao:"), '?');
    EXPECT_EQ(snapleaf::optopt, 'o');
    EXPECT_EQ(snapleaf::getopt(args.argc(), args.argv(), "ao:"), -1);
}

TEST(Getopt, OpterrZeroSilencesBothMessagesOnly)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Parse p = parse(c.words, 0);
        EXPECT_EQ(p.steps, c.steps);
        EXPECT_EQ(p.optind, c.optind);
        EXPECT_EQ(p.err, "");
    }
}

TEST(Getopt, ResetRestoresTheInitialState)
{
    // Stop in the middle of "-ac": without a reset the next vector would be
    // scanned from the old word's 'c'.
    Args first({"snapleaf", "-ac", "-ofirst.pdf"});
    snapleaf::getopt_reset();
    ASSERT_EQ(snapleaf::getopt(first.argc(), first.argv(), "ao:"), 'a');
    snapleaf::opterr = 0;

    snapleaf::getopt_reset();
    EXPECT_EQ(snapleaf::optind, 1);
    EXPECT_EQ(snapleaf::opterr, 1);
    EXPECT_EQ(snapleaf::optarg, nullptr);
    Args second({"snapleaf", "-o", "out.pdf", "a.jpg"});
    EXPECT_EQ(snapleaf::getopt(second.argc(), second.argv(), "ao:"), 'o');
    EXPECT_STREQ(snapleaf::optarg, "out.pdf");
    EXPECT_EQ(snapleaf::getopt(second.argc(), second.argv(), "ao:"), -1);
    EXPECT_EQ(snapleaf::optind, 3);
}

TEST(Getopt, OptionByteOutsideAsciiIsIllegal)
{
    // Through a signed char the byte 0xFF would read as -1, the end marker.
    Args args({"snapleaf", "-\xff", "-a"});
    snapleaf::getopt_reset();
    snapleaf::opterr = 0;
    EXPECT_EQ(snapleaf::getopt(args.argc(), args.argv(), "ao:"), '?');
    EXPECT_EQ(snapleaf::optopt, 0xff);
    EXPECT_EQ(snapleaf::getopt(args.argc(), args.argv(), "ao:"), 'a');
}

} // namespace
