// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// convert.h - the snapleaf program as a routine that tests and fuzzers can call.
#pragma once

// Exit statuses of snapleaf.
enum {
    SNAPLEAF_OK = 0,            // the document was completed (also when every image was skipped)
    SNAPLEAF_USAGE_ERROR = 1,   // no image file, no output file, or the output cannot be opened
    SNAPLEAF_OUT_OF_MEMORY = 99 // no memory for the options record or the document
};

// Runs snapleaf on the argument vector (argv[0] names the program in the
// option parser's messages) and returns its exit status. Everything it says
// goes to standard error. The library's own fatal and internal errors still
// end the process under its default handler, with status 99 or 88. Resets the
// option parser first, so it may be called more than once in one process.
int snapleaf_main(int argc, char **argv);
