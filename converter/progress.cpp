// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// progress.cpp - what snapleaf says while it works: one line rewritten on a terminal, or a line per
// file.
#include "progress.h"

#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace snapleaf {

namespace {

// The terminal's width, 80 when it does not say.
std::size_t columns(FILE *to)
{
    winsize size{};
    if (ioctl(fileno(to), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// A name as one line of a terminal shows it: control characters (a line
// feed in a name) as '?', and no more than `room` characters, its end kept
// as the part that tells files apart ("...IMG_0042.jpg"). Characters are
// counted as UTF-8 lead bytes.
std::string fitted(const char *name, std::size_t room)
{
    std::string shown;
    for (const char *p = name; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    auto characters = [](const std::string &s, std::size_t from) {
        std::size_t n = 0;
        for (std::size_t i = from; i < s.size(); ++i)
            n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        return n;
    };
    if (characters(shown, 0) <= room)
        return shown;
    if (room <= 3)
        return std::string(room, '.');
    std::size_t from = 0;
    while (from < shown.size() && characters(shown, from) > room - 3)
        ++from;
    while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80)
        ++from;
    return "..." + shown.substr(from);
}

// A size in the units people read: bytes, then kB, MB and GB of 1000.
std::string size_text(long long bytes)
{
    char text[32];
    if (bytes < 1000)
        std::snprintf(text, sizeof text, "%lld bytes", bytes);
    else if (bytes < 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
    else if (bytes < 1000LL * 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    return text;
}

} // namespace

ProgressMode progress_mode(bool quiet)
{
    if (quiet)
        return ProgressMode::quiet;
    return isatty(STDERR_FILENO) == 1 ? ProgressMode::meter : ProgressMode::lines;
}

Progress::Progress(ProgressMode mode, std::size_t total, FILE *to)
    : mode_(mode), total_(total), to_(to), start_(std::chrono::steady_clock::now())
{
}

void Progress::checking(std::size_t index, const char *name)
{
    if (mode_ != ProgressMode::meter)
        return;
    index_ = index;
    name_ = name;
    checking_ = true;
    draw();
}

void Progress::converting(std::size_t index, const char *name)
{
    index_ = index;
    name_ = name;
    checking_ = false;
    if (mode_ == ProgressMode::lines)
        std::fprintf(to_, "Processing image file %s...\n", name);
    else if (mode_ == ProgressMode::meter)
        draw();
}

// "\r", the line, and "erase to the end of the line" (ECMA-48 EL), so a
// shorter line leaves nothing of the one before; never as wide as the
// terminal, which would wrap it onto a second line.
void Progress::draw()
{
    std::string count = std::to_string(total_);
    std::string head = std::string(checking_ ? "Checking " : "") + "[" +
                       std::string(count.size() - std::to_string(index_).size(), ' ') +
                       std::to_string(index_) + "/" + count + "] ";
    std::size_t width = columns(to_);
    std::size_t room = width > head.size() + 1 ? width - head.size() - 1 : 0;
    std::string line = head + fitted(name_ != nullptr ? name_ : "", room);
    std::fprintf(to_, "\r%s\033[K", line.c_str());
    std::fflush(to_);
    shown_ = true;
}

void Progress::before_message()
{
    if (mode_ != ProgressMode::meter || !shown_)
        return;
    std::fputs("\r\033[K", to_);
    shown_ = false;
}

void Progress::after_message()
{
    if (mode_ == ProgressMode::meter && index_ > 0)
        draw();
}

void Progress::finish(bool completed, const char *output, int pages, int skipped, long long bytes)
{
    if (mode_ != ProgressMode::meter)
        return;
    before_message();
    index_ = 0;
    if (!completed) {
        std::fflush(to_);
        return;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string where = output[0] == '-' && output[1] == '\0' ? "standard output" : output;
    std::fprintf(to_, "Wrote %s: %d page%s, %d skipped, %s%.1f s.\n", where.c_str(), pages,
                 pages == 1 ? "" : "s", skipped,
                 bytes >= 0 ? (size_text(bytes) + ", ").c_str() : "", seconds);
    std::fflush(to_);
}

} // namespace snapleaf
