// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt.cpp - snapleaf's own option parser.
#include "getopt.h"

#include <cstdio>
#include <cstring>

namespace snapleaf {

int optind = 1;
int opterr = 1;
int optopt = 0;
char *optarg = nullptr;

namespace {

// Scan position inside the current argument; the empty text means "start on
// the argument at optind". It points into argv, or at this literal.
const char *place = "";

// The name the messages carry: argv[0] after its last '/'.
const char *program_name(const char *argv0)
{
    const char *slash = std::strrchr(argv0, '/');
    return slash != nullptr ? slash + 1 : argv0;
}

} // namespace

void getopt_reset()
{
    optind = 1;
    opterr = 1;
    optopt = 0;
    optarg = nullptr;
    place = "";
}

int getopt(int argc, char *const argv[], const char *optstring)
{
    // Between words: take the next one if it is an option word. "--" (and
    // any word that begins with it) ends the options and is consumed; a lone
    // "-" stays on its '-', which ends the options below without consuming it.
    if (*place == '\0') {
        if (optind >= argc || argv[optind][0] != '-') {
            place = "";
            return -1;
        }
        place = argv[optind];
        if (place[1] != '\0' && *++place == '-') {
            ++optind;
            place = "";
            return -1;
        }
    }

    // As an unsigned byte the character can never be taken for the end (-1).
    optopt = static_cast<unsigned char>(*place++);
    const char *letter = optopt == ':' ? nullptr : std::strchr(optstring, optopt);
    if (letter == nullptr) {
        if (optopt == '-')
            return -1;
        if (*place == '\0')
            ++optind;
        if (opterr != 0)
            std::fprintf(stderr, "%s: illegal option -- %c\n", program_name(argv[0]), optopt);
        return '?';
    }

    if (letter[1] != ':') {
        optarg = nullptr;
        if (*place == '\0')
            ++optind;
        return optopt;
    }

    // The option takes an argument: the rest of this word, or the next word.
    // argv's texts are the caller's writable strings, so optarg may point
    // into them.
    if (*place != '\0') {
        optarg = const_cast<char *>(place);
    } else {
        ++optind;
        if (optind >= argc) {
            place = "";
            if (opterr != 0)
                std::fprintf(stderr, "%s: option requires an argument -- %c\n",
                             program_name(argv[0]), optopt);
            return '?';
        }
        optarg = argv[optind];
    }
    ++optind;
    place = "";
    return optopt;
}

} // namespace snapleaf
