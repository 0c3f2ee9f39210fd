// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt_fuzz.cpp - fuzz target: snapleaf's option parser on any argument vector and option table.
#include "fuzz_support.h"

#include "convert.h"
#include "getopt.h"

#include <cstring>

namespace {

// True when p points into (or just past the end of) one of the words.
bool inside_a_word(const char *p, const std::vector<char *> &argv)
{
    for (char *word : argv) {
        if (word != nullptr && p >= word && p <= word + std::strlen(word))
            return true;
    }
    return false;
}

// A table written as rows separated by ',': a letter ('.' for none), ':'
// when the row takes an argument, then the long name (none when empty).
// "a,o:output,.no-x" has -a, -o/--output with an argument, and --no-x.
std::vector<snapleaf::Option> table_from(const std::string &text, std::vector<std::string> &names)
{
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(',', start);
        rows.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    names.reserve(rows.size());
    std::vector<snapleaf::Option> table;
    for (const std::string &row : rows) {
        if (row.empty())
            continue;
        std::size_t at = 1;
        bool argument = at < row.size() && row[at] == ':';
        if (argument)
            ++at;
        names.push_back(row.substr(at));
        table.push_back({row[0] == '.' ? '\0' : row[0],
                         names.back().empty() ? nullptr : names.back().c_str(),
                         argument ? "arg" : nullptr, "help"});
    }
    return table;
}

} // namespace

// The first byte chooses: bit 0 lets the parser print its messages, bit 1
// takes the table from the first word instead of snapleaf's own, bit 2 runs
// snapleaf's whole command-line reading on the words as well. The rest are
// the words of the vector, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\0', start);
        words.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::vector<std::string> names;
    std::vector<snapleaf::Option> own;
    const snapleaf::Option *table = snapleaf::options_table;
    std::size_t table_size = snapleaf::options_count;
    if ((data[0] & 2) != 0) {
        own = table_from(words.front(), names);
        table = own.data();
        table_size = own.size();
        words.erase(words.begin());
        if (words.empty())
            words.push_back("snapleaf");
    }

    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    snapleaf::OptionScan scan{argc, argv.data(), table, table_size};
    scan.quiet = (data[0] & 1) == 0;

    // Every call ends the options or moves on by at least one character or
    // one word, so the scan ends within this many calls.
    size_t limit = text.size() + words.size() + 2;
    size_t calls = 0;
    for (;;) {
        FUZZ_CHECK(++calls <= limit);
        int r = snapleaf::next_option(scan);
        FUZZ_CHECK(scan.index >= 1 && (scan.index <= argc || (argc == 0 && scan.index == 1)));
        if (r == snapleaf::OPTIONS_END)
            break;
        if (r == snapleaf::OPTION_ERROR) {
            FUZZ_CHECK(scan.argument == nullptr);
            continue;
        }
        FUZZ_CHECK(r >= 0 && static_cast<std::size_t>(r) < table_size);
        if (table[r].argument != nullptr) {
            FUZZ_CHECK(scan.argument != nullptr && inside_a_word(scan.argument, argv));
        } else {
            FUZZ_CHECK(scan.argument == nullptr);
        }
    }
    // The operands are whole words: the scan never stops inside one.
    FUZZ_CHECK(*scan.place == '\0');

    if ((data[0] & 4) != 0) {
        snapleaf::Options options = snapleaf::parse_command_line(argc, argv.data());
        FUZZ_CHECK(options.input_count >= 0 && options.input_count < argc + 1);
        FUZZ_CHECK(options.output == nullptr || inside_a_word(options.output, argv));
        for (int i = 0; i < options.input_count; ++i)
            FUZZ_CHECK(inside_a_word(options.inputs[i], argv));
    }
    return 0;
}
