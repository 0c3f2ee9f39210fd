// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// image_file.cpp - what the file readers share: their record, with the image file open for it.
#include "image_internal.h"

#include "png_internal.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

PDF_image *pdf_open_image_file(PDF *pdf, const char *filename, const char *kind, const char *caller,
                               std::size_t size, std::size_t buffer_offset, std::size_t buffer_size,
                               struct stat *status)
{
    const char *name = filename != nullptr ? filename : "";
    // The stdio buffer at the end of the block is written before it is read.
    auto *block = static_cast<unsigned char *>(pdf_malloc_head(size, buffer_offset, caller));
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
        pdf_refuse("a directory");
        pdf_close_image_file(pdf, image);
        return nullptr;
    }
    std::setvbuf(image->fp, reinterpret_cast<char *>(block + buffer_offset), _IOFBF, buffer_size);
    if (status != nullptr)
        *status = st;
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

bool pdf_picture_too_large(unsigned long long width, unsigned long long height)
{
    if (width <= pdf_max_image_side && height <= pdf_max_image_side &&
        width * height <= pdf_max_image_pixels)
        return false;
    pdf_refuse("a picture of %llu by %llu pixels, more than PDF readers draw (at most %llu on a "
               "side and %llu in all)",
               width, height, pdf_max_image_side, pdf_max_image_pixels);
    return true;
}

namespace {

// Each slot is written by its own reader, always with the same routine.
std::atomic<void (*)(PDF *, PDF_image *)> known_closes[READER_SLOTS];

} // namespace

void pdf_reader_known(pdf_reader_slot slot, void (*close)(PDF *pdf, PDF_image *image))
{
    known_closes[slot].store(close, std::memory_order_relaxed);
}

bool pdf_image_from_reader(const PDF_image *image)
{
    auto close = image->close;
    if (close == nullptr)
        return false;
    if (close == pdf_close_image_file || close == pdf_png_close || pdf_image_prepared(image))
        return true;
    for (const auto &known : known_closes)
        if (known.load(std::memory_order_relaxed) == close)
            return true;
    return false;
}

pdf_image_view::pdf_image_view(const PDF *pdf, PDF_image *image)
    : size_(pdf != nullptr && pdf->info != nullptr ? pdf->info->image_size : sizeof(PDF_image)),
      image_(image)
{
    if (as_it_is(image)) {
        view_ = image;
        return;
    }
    std::memcpy(&copy_, image, size_);
    view_ = &copy_;
    mask_ = copy_.soft_mask;
    if (mask_ == image) {
        copy_.soft_mask = &copy_;
    } else if (!as_it_is(mask_)) {
        std::memcpy(&mask_copy_, mask_, size_);
        copy_.soft_mask = &mask_copy_;
    }
}

pdf_image_view::~pdf_image_view()
{
    if (view_ != &copy_)
        return;
    if (copy_.soft_mask == &mask_copy_)
        std::memcpy(mask_, &mask_copy_, size_);
    copy_.soft_mask = mask_;
    std::memcpy(image_, &copy_, size_);
}

bool pdf_image_view::as_it_is(const PDF_image *image) const
{
    return image == nullptr || size_ >= sizeof(PDF_image) || size_ < pdf_image_size_0_6 ||
           pdf_image_from_reader(image);
}

namespace {

// One reason per thread, so that readers running in several threads each
// keep their own.
thread_local char refusal[512];

void set_refusal(const char *format, va_list args)
{
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::vsnprintf(refusal, sizeof refusal, format, args);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

} // namespace

std::nullptr_t pdf_refuse(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    set_refusal(format, args);
    va_end(args);
    return nullptr;
}

bool pdf_refused(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    set_refusal(format, args);
    va_end(args);
    return false;
}

void pdf_refusal_clear() { refusal[0] = '\0'; }

const char *PDF_image_refusal(void) { return refusal[0] != '\0' ? refusal : nullptr; }

unsigned char *pdf_read_whole_file(FILE *fp, std::size_t limit, const char *caller,
                                   std::size_t *size, bool *too_large, bool *read_error,
                                   bool *out_of_memory)
{
    *size = 0;
    *too_large = *read_error = *out_of_memory = false;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || st.st_size <= 0)
        return nullptr;
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        *too_large = true;
        return nullptr;
    }
    auto length = static_cast<std::size_t>(st.st_size);
    auto *data = static_cast<unsigned char *>(PDF_malloc(length, caller));
    if (data == nullptr) {
        *out_of_memory = true;
        return nullptr;
    }
    pdf_rewind_input(fp, 0);
    std::size_t got = pdf_read_bytes(data, length, fp);
    if (got < length && std::ferror(fp) != 0) {
        *read_error = true;
        PDF_free(data);
        return nullptr;
    }
    if (got == 0) {
        PDF_free(data);
        return nullptr;
    }
    *size = got;
    return data;
}
