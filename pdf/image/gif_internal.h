// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gif_internal.h - what the GIF reader's first image and its frames share (never installed).
#pragma once

#include "image_internal.h"

#include <cstdint>
#include <gif_lib.h>

// Counts the frames of a GIF file from the one just described (`counted`
// so far), passing over their data; `right` and `bottom`, when given, grow
// to the frames' extent. Stops at the trailer or where the file is damaged.
int pdf_gif_count_frames(GifFileType *gif, int counted, std::uint32_t *right,
                         std::uint32_t *bottom);
