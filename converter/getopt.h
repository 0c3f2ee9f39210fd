// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt.h - snapleaf's own option parser, kept apart from the C library's.
#pragma once

// The parser's state lives in this namespace so that it never clashes with
// the getopt, optind, opterr, optopt and optarg that <unistd.h> declares.
namespace snapleaf {

extern int optind;   // index of the next argument to scan (starts at 1)
extern int opterr;   // 0 silences the parser's messages
extern int optopt;   // the option character examined last
extern char *optarg; // argument of the last option that takes one, or null

// Returns the next option character of argv, '?' for a character that is not
// in optstring (or is ':') or whose argument is missing, and -1 at the end of
// the options: at the first word that does not begin with '-', after a word
// that begins with "--" (consumed), or at a lone "-" (left as the first
// operand). A letter followed by ':' in optstring takes an argument, from the
// rest of the word or from the next word. Messages go to standard error,
// prefixed by the part of argv[0] after its last '/'.
int getopt(int argc, char *const argv[], const char *optstring);

// Puts the parser back into its initial state (optind 1, opterr 1, no scan
// position), so that another argument vector can be parsed in the same
// process: tests and fuzzers.
void getopt_reset();

} // namespace snapleaf
