// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// files.h - whole files read and written, and a temporary folder of its own; no gtest.
#pragma once

#include <string>

namespace folium_test {

// A fresh folder of this process's own under $TMPDIR (or /tmp), named
// `prefix` and six random characters, made on the first call for that
// prefix and removed with its contents when the process that made it
// ends (not when a forked child ends). Aborts when it cannot be made: no
// test can run without it.
std::string private_temp_dir(const std::string &prefix);

// The whole file; empty when it cannot be read.
std::string read_file(const std::string &path);
// Replaces the file's contents; false when that failed.
bool write_file(const std::string &path, const std::string &bytes);

} // namespace folium_test
