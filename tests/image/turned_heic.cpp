// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// turned_heic.cpp - a fixture maker of the HEIF tests: a HEIC file whose stored picture an EXIF
// orientation turns upright, written by libheif's encoder with its irot and imir boxes.
//
//   turned_heic IN.ppm OUT.heic ORIENTATION
#include "pnm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libheif/heif.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: turned_heic IN.ppm OUT.heic ORIENTATION\n", stderr);
        return 2;
    }
    folium_test::Pixmap picture = folium_test::read_pnm(argv[1]);
    if (picture.channels != 3)
        return 1;
    heif_image *image = nullptr;
    if (heif_image_create(picture.width, picture.height, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
                .code != heif_error_Ok ||
        heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8)
                .code != heif_error_Ok)
        return 1;
    int stride = 0;
    std::uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    auto row = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(plane + y * stride, picture.data.data() + static_cast<std::size_t>(y) * row,
                    row);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code !=
        heif_error_Ok)
        return 1;
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(std::atoi(argv[3]));
    bool ok = heif_context_encode_image(context, image, encoder, options, nullptr).code ==
                  heif_error_Ok &&
              heif_context_write_to_file(context, argv[2]).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return ok ? 0 : 1;
}
