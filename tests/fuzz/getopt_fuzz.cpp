// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt_fuzz.cpp - fuzz target: snapleaf's option parser on any argument vector and option string.
#include "fuzz_support.h"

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

} // namespace

// The first byte chooses: bit 0 lets the parser print its messages, bit 1
// takes the option string from the first word instead of snapleaf's own.
// The rest are the words of the vector, separated by NUL bytes.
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
    std::string optstring = "ao:";
    if ((data[0] & 2) != 0) {
        optstring = words.front();
        words.erase(words.begin());
        if (words.empty())
            words.push_back("snapleaf");
    }

    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    snapleaf::getopt_reset();
    snapleaf::opterr = data[0] & 1;

    // Every call either ends the options or moves on by at least one
    // character or one word, so the scan ends within this many calls.
    size_t limit = text.size() + words.size() + 2;
    size_t calls = 0;
    for (;;) {
        FUZZ_CHECK(++calls <= limit);
        int r = snapleaf::getopt(argc, argv.data(), optstring.c_str());
        FUZZ_CHECK(snapleaf::optind >= 1 && snapleaf::optind <= argc);
        if (r == -1)
            break;
        if (r == '?')
            continue;
        FUZZ_CHECK(r != ':' && r > 0 && r < 256);
        const char *entry = std::strchr(optstring.c_str(), r);
        FUZZ_CHECK(entry != nullptr);
        if (entry[1] == ':') {
            FUZZ_CHECK(snapleaf::optarg != nullptr && inside_a_word(snapleaf::optarg, argv));
        } else {
            FUZZ_CHECK(snapleaf::optarg == nullptr);
        }
    }
    snapleaf::getopt_reset();
    return 0;
}
