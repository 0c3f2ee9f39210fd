// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// convert.h - the snapleaf program as routines that tests and fuzzers can call.
#pragma once

#include "getopt.h"

#include <cstddef>
#include <cstdio>

// Exit statuses of snapleaf.
enum {
    SNAPLEAF_OK = 0,          // the document was completed; or the help or version text
    SNAPLEAF_USAGE_ERROR = 1, // the command line, the output file, or no image converted
    SNAPLEAF_FAILED = 99      // no memory, or the document could not be written
};

namespace snapleaf {

// What the command line asks for. The words stay the caller's: `output`
// and `inputs` point into argv.
struct Options {
    bool ascii = false;            // -a: image data ASCII85-encoded
    bool quiet = false;            // -q: no "Processing image file" lines
    bool keep_orientation = false; // --no-auto-rotate: keep the stored orientation
    bool help = false;             // -h
    bool version = false;          // -V
    bool bad = false;              // a word the parser refused (it has said why)
    const char *output = nullptr;  // the last -o, "-" for standard output
    char *const *inputs = nullptr; // the image file names
    int input_count = 0;
};

// The table of snapleaf's options, in the order of the usage text.
extern const Option options_table[];
extern const std::size_t options_count;

// Reads the options and the image file names; prints the parser's
// messages, opens nothing.
Options parse_command_line(int argc, char *const argv[]);

// The usage text, one line per row of the table after three of heading.
void print_usage(FILE *to);

} // namespace snapleaf

// Runs snapleaf on the argument vector (argv[0] names the program in the
// option parser's messages) and returns its exit status. Its messages go to
// standard error; standard output carries the document (-o -) or the help
// and version texts only. The library's own fatal and internal errors still
// end the process under its default handler, with status 99 or 88, and the
// temporary file goes with it. May be called more than once in one process.
int snapleaf_main(int argc, char **argv);
