// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// manual_test.cpp - snapleaf's manual page against the program: synopsis, options and messages.
#include "convert.h"
#include "snapleaf_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The page as man shows it, one line per line, wide enough that no line of
// the synopsis or of an option's tag is broken.
std::vector<std::string> rendered_page()
{
    std::string page = std::string(FOLIUM_SOURCE_DIR) + "/man/snapleaf.1";
    folium_test::CommandResult r =
        folium_test::run({"sh", "-c", "LC_ALL=C MANWIDTH=400 man -l \"$0\" | col -bx", page});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.out.size();) {
        std::size_t end = r.out.find('\n', at);
        if (end == std::string::npos)
            end = r.out.size();
        lines.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The lines of one section, without its heading.
std::vector<std::string> section(const std::vector<std::string> &lines, const std::string &name)
{
    std::vector<std::string> body;
    bool inside = false;
    for (const std::string &line : lines) {
        bool heading = !line.empty() && line[0] != ' ';
        if (heading)
            inside = line == name;
        else if (inside && !line.empty())
            body.push_back(line);
    }
    return body;
}

// The row of the table that a form names: "-p", "--pagesize"; -1 for none.
int row_of(const std::string &form)
{
    for (std::size_t i = 0; i < snapleaf::options_count; ++i) {
        const snapleaf::Option &o = snapleaf::options_table[i];
        if ((form.size() == 2 && form[0] == '-' && o.letter != '\0' && form[1] == o.letter) ||
            (o.name != nullptr && form == std::string("--") + o.name))
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line + " ") {
        if (c == ' ' || c == '[' || c == ']') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// Every option of the table stands in the synopsis, with the argument's
// name of the table, and nothing else does: a flag alone or in the group
// of flags, an option with an argument as "-p size" or "--fit=mode".
TEST(ManualPage, SynopsisNamesEveryOption)
{
    std::vector<std::string> synopsis = section(rendered_page(), "SYNOPSIS");
    ASSERT_EQ(synopsis.size(), 2u);
    std::multiset<int> named;
    for (const std::string &line : synopsis) {
        std::vector<std::string> words = words_of(line);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words[0], "snapleaf");
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string &word = words[i];
            SCOPED_TRACE(word);
            if (word[0] != '-' || word == "-")
                continue;
            std::size_t equals = word.find('=');
            if (word.compare(0, 2, "--") == 0) {
                int row = row_of(word.substr(0, equals));
                ASSERT_GE(row, 0);
                named.insert(row);
                const char *argument = snapleaf::options_table[row].argument;
                EXPECT_EQ(equals == std::string::npos ? "" : word.substr(equals + 1),
                          argument != nullptr ? argument : "");
                continue;
            }
            // Letters: a group of flags, or one letter and its argument.
            for (std::size_t k = 1; k < word.size(); ++k) {
                int row = row_of(std::string("-") + word[k]);
                ASSERT_GE(row, 0);
                named.insert(row);
                const char *argument = snapleaf::options_table[row].argument;
                if (argument != nullptr) {
                    EXPECT_EQ(word.size(), 2u) << "no argument in a group";
                    ASSERT_LT(i + 1, words.size());
                    EXPECT_EQ(words[i + 1], argument);
                }
            }
        }
    }
    for (std::size_t i = 0; i < snapleaf::options_count; ++i)
        EXPECT_EQ(named.count(static_cast<int>(i)), 1u) << snapleaf::options_table[i].name;
}

// The OPTIONS section has one tag line per row, in the table's order, each
// naming all of the row's forms and its argument: "-a, --ascii",
// "-o file, --output=file", "--fit=mode".
TEST(ManualPage, OptionsSectionFollowsTheTable)
{
    std::vector<std::string> tags;
    for (const std::string &line : section(rendered_page(), "OPTIONS")) {
        if (line.compare(0, 8, "       -") == 0)
            tags.push_back(line.substr(7));
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < snapleaf::options_count; ++i) {
        const snapleaf::Option &o = snapleaf::options_table[i];
        std::string tag;
        if (o.letter != '\0') {
            tag = std::string("-") + o.letter;
            if (o.argument != nullptr)
                tag += std::string(" ") + o.argument;
            if (o.name != nullptr)
                tag += ", ";
        }
        if (o.name != nullptr) {
            tag += std::string("--") + o.name;
            if (o.argument != nullptr)
                tag += std::string("=") + o.argument;
        }
        expected.push_back(tag);
    }
    EXPECT_EQ(tags, expected);
}

// The words of a roff request's arguments: quoted strings or bare words,
// with the escapes the page uses turned into their characters.
std::vector<std::string> roff_arguments(const std::string &line)
{
    std::vector<std::string> words;
    std::size_t at = line.find(' ');
    while (at != std::string::npos && at < line.size()) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        std::size_t end;
        std::string word;
        if (line[at] == '"') {
            end = line.find('"', at + 1);
            word = line.substr(at + 1, end - at - 1);
            end = end == std::string::npos ? end : end + 1;
        } else {
            end = line.find(' ', at);
            word = line.substr(at, end - at);
        }
        for (const auto &[escape, character] : std::vector<std::pair<std::string, std::string>>{
                 {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\e", "\\"}, {"\\&", ""}}) {
            for (std::size_t p = word.find(escape); p != std::string::npos;
                 p = word.find(escape, p + character.size()))
                word.replace(p, escape.size(), character);
        }
        words.push_back(word);
        at = end;
    }
    return words;
}

std::string regex_quoted(const std::string &text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// What the DIAGNOSTICS section says snapleaf prints: a pattern for each
// entry's tag (its italic words stand for any text), and each line of the
// usage text shown after it.
std::vector<std::regex> documented_messages()
{
    std::vector<std::regex> messages;
    std::string page = folium_test::read_file(std::string(FOLIUM_SOURCE_DIR) + "/man/snapleaf.1");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < page.size();) {
        std::size_t end = page.find('\n', at);
        lines.push_back(page.substr(at, end - at));
        at = end == std::string::npos ? page.size() : end + 1;
    }
    bool inside = false, usage = false, tag = false;
    for (const std::string &line : lines) {
        if (line.compare(0, 4, ".SH ") == 0)
            inside = line == ".SH DIAGNOSTICS";
        if (!inside)
            continue;
        if (line == ".nf" || line == ".fi") {
            usage = line == ".nf";
        } else if (usage && line[0] != '.') {
            std::string text = roff_arguments("x " + std::string(1, '"') + line + '"')[0];
            messages.emplace_back(regex_quoted(text));
        } else if (line == ".TP" || line == ".TQ") {
            tag = true;
        } else if (tag) {
            tag = false;
            std::string request = line.substr(0, line.find(' '));
            std::vector<std::string> words = roff_arguments(line);
            // .BI and .IB alternate bold and italic: the italic words are
            // placeholders; .B and .BR are literal throughout.
            std::string pattern;
            for (std::size_t i = 0; i < words.size(); ++i) {
                bool italic = (request == ".BI" && i % 2 == 1) ||
                              (request == ".IB" && i % 2 == 0) || request == ".I";
                pattern += italic ? std::string(".+") : regex_quoted(words[i]);
                if (request == ".B" && i + 1 < words.size())
                    pattern += " ";
            }
            messages.emplace_back(pattern);
        }
    }
    return messages;
}

// Every line snapleaf prints on standard error, in runs that meet the
// usual problems, is one the manual page describes: no message the page
// lacks, and none printed otherwise than it says (no empty line after a
// warning, say).
TEST(ManualPage, DiagnosticsAreWhatSnapleafPrints)
{
    std::vector<std::regex> documented = documented_messages();
    ASSERT_GT(documented.size(), 20u);
    std::string dir = snapleaf_test::make_workspace();
    snapleaf_test::sh("cd '" + dir +
                      "' && convert -size 8x6 xc:blue pic.jpg && echo text >notes.txt");
    const std::vector<std::vector<std::string>> runs = {
        {"-o", "out.pdf", "nosuch.jpg", "pic.jpg"},
        {"-o", "out.pdf", "notes.txt"},
        {"-o", "pic.jpg", "pic.jpg"},
        {"-o", "out.pdf", "/proc/self/mem", "pic.jpg"},
        {"-p", "a44", "-o", "out.pdf", "pic.jpg"},
        {"-o", "missing/out.pdf", "pic.jpg"},
        {"pic.jpg"},
    };
    for (const std::vector<std::string> &args : runs) {
        folium_test::CommandResult r = snapleaf_test::snapleaf(args, dir);
        SCOPED_TRACE(r.err);
        EXPECT_NE(r.err, "");
        for (std::size_t at = 0; at < r.err.size();) {
            std::size_t end = r.err.find('\n', at);
            std::string line = r.err.substr(at, end - at);
            at = end == std::string::npos ? r.err.size() : end + 1;
            bool known = false;
            for (const std::regex &message : documented)
                known = known || std::regex_match(line, message);
            EXPECT_TRUE(known) << "not in the manual page: \"" << line << "\"";
        }
    }
}

} // namespace
