// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// caption.h - a file name as the WinAnsi text of a caption in a standard font.
#pragma once

#include <cstddef>

namespace snapleaf {

// The caption of a file name in UTF-8 as WinAnsi text for a standard font:
// what WinAnsi has of it, '?' for the rest and for control characters. A
// name that is not valid UTF-8 is taken byte for byte. Writes at most
// size - 1 bytes and a NUL.
void caption_text(const char *name, char *out, std::size_t size);

} // namespace snapleaf
