// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt.cpp - snapleaf's own option parser, driven by a table of options.
#include "getopt.h"

#include <cstdio>
#include <cstring>

namespace snapleaf {

namespace {

int find_letter(const OptionScan &scan, unsigned char letter)
{
    for (std::size_t i = 0; i < scan.table_size; ++i) {
        if (scan.table[i].letter != '\0' &&
            static_cast<unsigned char>(scan.table[i].letter) == letter)
            return static_cast<int>(i);
    }
    return OPTION_ERROR;
}

// A long name matches only in full: an abbreviation that is unique today
// would change its meaning when an option is added.
int find_name(const OptionScan &scan, const char *name, std::size_t length)
{
    for (std::size_t i = 0; i < scan.table_size; ++i) {
        const char *n = scan.table[i].name;
        if (n != nullptr && std::strlen(n) == length && std::strncmp(n, name, length) == 0)
            return static_cast<int>(i);
    }
    return OPTION_ERROR;
}

// "--name", "--name=value" or "--name value"; scan.index is on the word.
int long_option(OptionScan &scan)
{
    const char *word = scan.argv[scan.index++];
    const char *name = word + 2;
    const char *equals = std::strchr(name, '=');
    std::size_t length =
        equals != nullptr ? static_cast<std::size_t>(equals - name) : std::strlen(name);
    int found = find_name(scan, name, length);
    const char *program = program_name(scan.argc, scan.argv);
    if (found == OPTION_ERROR) {
        if (!scan.quiet)
            std::fprintf(stderr, "%s: illegal option '%s'\n", program, word);
        return OPTION_ERROR;
    }

    const Option &option = scan.table[found];
    if (option.argument == nullptr) {
        if (equals != nullptr) {
            if (!scan.quiet)
                std::fprintf(stderr, "%s: option '--%s' allows no argument\n", program,
                             option.name);
            return OPTION_ERROR;
        }
        return found;
    }
    // argv's texts are the caller's writable strings; the argument points
    // into them and lives as long as they do.
    if (equals != nullptr) {
        scan.argument = equals + 1;
    } else if (scan.index < scan.argc) {
        scan.argument = scan.argv[scan.index++];
    } else {
        if (!scan.quiet)
            std::fprintf(stderr, "%s: option '--%s' requires an argument\n", program, option.name);
        return OPTION_ERROR;
    }
    return found;
}

} // namespace

const char *program_name(int argc, char *const argv[])
{
    // A program may be started with an empty vector.
    if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0')
        return "snapleaf";
    const char *slash = std::strrchr(argv[0], '/');
    return slash != nullptr ? slash + 1 : argv[0];
}

OptionWord option_word(const OptionScan &scan, const Option &option)
{
    OptionWord word{};
    if (option.name != nullptr && (scan.long_form || option.letter == '\0'))
        std::snprintf(word.text, sizeof word.text, "--%s", option.name);
    else if (option.letter != '\0')
        std::snprintf(word.text, sizeof word.text, "-%c", option.letter);
    return word;
}

int next_option(OptionScan &scan)
{
    scan.argument = nullptr;
    scan.long_form = false;

    // Between words: the next one is an option word, "--", or an operand.
    if (*scan.place == '\0') {
        if (scan.index >= scan.argc)
            return OPTIONS_END;
        const char *word = scan.argv[scan.index];
        if (word[0] != '-' || word[1] == '\0')
            return OPTIONS_END;
        if (word[1] == '-') {
            if (word[2] == '\0') {
                ++scan.index;
                return OPTIONS_END;
            }
            scan.long_form = true;
            return long_option(scan);
        }
        scan.place = word + 1;
    }

    // A letter of a group. As an unsigned byte it is never taken for a
    // result code, and '\0' cannot occur inside a word.
    auto letter = static_cast<unsigned char>(*scan.place++);
    bool word_done = *scan.place == '\0';
    const char *program = program_name(scan.argc, scan.argv);
    int found = find_letter(scan, letter);
    if (found == OPTION_ERROR) {
        if (word_done)
            ++scan.index;
        if (!scan.quiet)
            std::fprintf(stderr, "%s: illegal option -- %c\n", program, letter);
        return OPTION_ERROR;
    }
    if (scan.table[found].argument == nullptr) {
        if (word_done)
            ++scan.index;
        return found;
    }

    // The option takes an argument: the rest of this word, or the next word.
    const char *rest = scan.place;
    scan.place = "";
    ++scan.index;
    if (*rest != '\0') {
        scan.argument = rest;
    } else if (scan.index < scan.argc) {
        scan.argument = scan.argv[scan.index++];
    } else {
        if (!scan.quiet)
            std::fprintf(stderr, "%s: option requires an argument -- %c\n", program, letter);
        return OPTION_ERROR;
    }
    return found;
}

} // namespace snapleaf
