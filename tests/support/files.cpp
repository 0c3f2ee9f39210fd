// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// files.cpp - whole files read and written, and a process's own temporary folder.
#include "files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace folium_test {

namespace {

// The folders made, with the process that made them: a child forked by a
// death test or a fault test ends through exit() as well, and must leave
// its parent's folders alone.
struct Made {
    std::map<std::string, std::string> dirs;
    pid_t owner = getpid();
};

Made &made()
{
    static Made m;
    return m;
}

void remove_made()
{
    if (made().owner != getpid())
        return;
    for (const auto &entry : made().dirs) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.second, ignored);
    }
}

} // namespace

std::string private_temp_dir(const std::string &prefix)
{
    auto found = made().dirs.find(prefix);
    if (found != made().dirs.end())
        return found->second;
    const char *base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::abort();
    }
    if (made().dirs.empty()) {
        made().owner = getpid();
        std::atexit(remove_made);
    }
    return made().dirs[prefix] = name.data();
}

std::string read_file(const std::string &path)
{
    std::string bytes;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return bytes;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0)
        bytes.append(buffer, n);
    std::fclose(fp);
    return bytes;
}

bool write_file(const std::string &path, const std::string &bytes)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    return std::fclose(fp) == 0 && ok;
}

} // namespace folium_test
