// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// image_file.cpp - what the file readers share: their record, with the image file open for it.
#include "image_internal.h"

#include <cstdio>
#include <sys/stat.h>

PDF_image *pdf_open_image_file(PDF *pdf, const char *filename, const char *kind, const char *caller,
                               std::size_t size, std::size_t buffer_offset, std::size_t buffer_size)
{
    const char *name = filename != nullptr ? filename : "";
    auto *block = static_cast<unsigned char *>(PDF_malloc(size, caller));
    if (block == nullptr) {
        // Running out of memory is no refusal of the file: a caller that
        // took the null for one would skip the image and report success.
        if (pdf != nullptr)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the image record for %s file %s",
                      kind, name);
        return nullptr;
    }
    auto *image = reinterpret_cast<PDF_image *>(block);
    image->fp = filename != nullptr ? std::fopen(filename, "r") : nullptr;
    if (image->fp == nullptr) {
        if (pdf != nullptr)
            pdf_error(pdf, PDF_WARNING, "Couldn't open %s file %s", kind, name);
        PDF_free(block);
        return nullptr;
    }
    image->filename = filename;
    image->close = pdf_close_image_file;
    // A folder opens but cannot be read: refused like any file that is not
    // of the reader's kind, not reported as a read error.
    struct stat st;
    if (fstat(fileno(image->fp), &st) != 0 || S_ISDIR(st.st_mode)) {
        pdf_close_image_file(pdf, image);
        return nullptr;
    }
    std::setvbuf(image->fp, reinterpret_cast<char *>(block + buffer_offset), _IOFBF, buffer_size);
    return image;
}

void pdf_close_image_file(PDF *, PDF_image *image)
{
    if (image == nullptr)
        return;
    if (image->fp != nullptr)
        std::fclose(image->fp);
    PDF_free(image);
}
