// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// progress.h - what snapleaf says while it works: one line rewritten on a terminal, or a line per
// file.
#pragma once

#include <chrono>
#include <cstdio>

namespace snapleaf {

// How progress is shown on standard error.
enum class ProgressMode {
    quiet, // -q: nothing but the problems
    lines, // "Processing image file NAME..." before each file, as ever
    meter, // a terminal: one line, rewritten in place, and a summary at the end
};

// The mode for a run: quiet with -q, a meter when standard error is a
// terminal, else the lines.
ProgressMode progress_mode(bool quiet);

class Progress {
  public:
    Progress(ProgressMode mode, std::size_t total, FILE *to = stderr);
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // The file of number `index` (from 1) is looked at before the document
    // (meter only: "checking"), or converted.
    void checking(std::size_t index, const char *name);
    void converting(std::size_t index, const char *name);

    // Every other message goes through these two: the meter's line is
    // cleared before it and drawn again after it, so the message stands on
    // a line of its own.
    void before_message();
    void after_message();

    // Ends the meter: its line cleared and, for a completed document, the
    // summary: "Wrote NAME: P pages, S skipped, SIZE, T s." (the size when
    // it is known: `bytes` >= 0).
    void finish(bool completed, const char *output, int pages, int skipped, long long bytes);

  private:
    void draw();

    ProgressMode mode_;
    std::size_t total_;
    FILE *to_;
    std::size_t index_ = 0;
    const char *name_ = nullptr;
    bool checking_ = false;
    bool shown_ = false; // the meter's line is on the screen
    std::chrono::steady_clock::time_point start_;
};

} // namespace snapleaf
