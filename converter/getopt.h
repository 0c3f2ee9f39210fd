// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt.h - snapleaf's own option parser, driven by a table of options.
#pragma once

#include <cstddef>

namespace snapleaf {

// One option of a program. The parser, the usage text and the tests all read
// the same table, so an option exists everywhere or nowhere.
struct Option {
    char letter;          // short form ("-a"), or '\0' for a long option only
    const char *name;     // long form without its dashes ("ascii"), or null
    const char *argument; // the argument's name in the usage text, or null for a flag
    const char *help;     // what the usage text says of it; null: the row before's help names it
};

// The scan of one argument vector. Start one with the vector and the table;
// nothing else is global, so vectors can be parsed one after another (or
// side by side) in one process.
struct OptionScan {
    int argc;
    char *const *argv;
    const Option *table;
    std::size_t table_size;
    bool quiet = false;             // true: the parser prints no messages
    int index = 1;                  // the next word to look at; the operands start here at the end
    const char *place = "";         // the rest of a word of grouped short options
    const char *argument = nullptr; // the argument of the option returned last, or null
    bool long_form = false;         // the option returned last was written "--name"
};

// Results of next_option besides a table index.
enum : int {
    OPTIONS_END = -1, // no more options: the operands begin at scan.index
    OPTION_ERROR = -2 // a word the table does not allow (the parser has said why)
};

// Returns the table index of the next option, OPTIONS_END or OPTION_ERROR.
// The options end at the first word that does not begin with '-', at a lone
// "-" (the first operand), and after "--" (consumed). A word "-abc" groups
// short options; one that takes an argument takes the rest of its word
// ("-ofile") or the next word. A word "--name" is a long option, its argument
// after '=' ("--name=value") or in the next word. A long name must match in
// full. Messages go to standard error, prefixed by the part of argv[0] after
// its last '/':
//   "%s: illegal option -- %c"                 a letter not in the table
//   "%s: illegal option '%s'"                  a long option not in the table
//   "%s: option requires an argument -- %c"    short option, no word left
//   "%s: option '--%s' requires an argument"   long option, no word left
//   "%s: option '--%s' allows no argument"     "--flag=value"
// Parsing may go on after an error; the scan always moves forward.
int next_option(OptionScan &scan);

// The name the parser's messages carry for this vector.
const char *program_name(int argc, char *const argv[]);

// The option returned last as it was written, without its argument: "-p"
// or "--pagesize", for messages about its value. Empty for a row of
// neither form.
struct OptionWord {
    char text[64];
};
OptionWord option_word(const OptionScan &scan, const Option &option);

} // namespace snapleaf
