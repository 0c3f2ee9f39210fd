// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// document.cpp - options record, document open and close, and the closing structures.
#include "core_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char producer[] = "Folium V0.6";

// The sink's buffer: the output is mostly image data copied through in
// chunks, and a large buffer turns those into few large writes.
constexpr std::size_t output_buffer_size = 256 * 1024;

// The first failed write of the document, reported once with the
// system's words for its cause; nothing more is written after it.
void report_write_error(void *context)
{
    auto *pdf = static_cast<PDF *>(context);
    if (pdf->failed != 0)
        return;
    pdf->failed = 1;
    pdf_error(pdf, PDF_FATAL_ERROR, "Write error on PDF output file: %s",
              std::strerror(pdf->internal->sink.error != 0 ? pdf->internal->sink.error : EIO));
}

// "/Key (text)\n" for each information text that is set, as a text string
// in its 7-bit form: escapes where PDF needs them, UTF-16BE for UTF-8
// beyond ASCII.
void write_info_text(PDF *pdf, const char *key, const char *text)
{
    if (text == nullptr)
        return;
    pdf_printf(pdf, "/%s (", key);
    pdf_text_string_body(pdf_out(pdf), text);
    pdf_puts(pdf, ")\n");
}

// D:YYYYMMDDHHmmSS and the time's offset from UTC: local time, with its
// offset as +HH'mm' or -HH'mm' ("Z" where it is UTC's), so that every
// reader shows the moment it was; a time the caller gives (for files that
// must come out the same on every run) in UTC, "Z".
void write_creation_date(PDF *pdf)
{
    long long given = pdf->info->creation_time;
    std::time_t now = given != 0 ? static_cast<std::time_t>(given) : std::time(nullptr);
    std::tm when{};
    std::tm *found = given != 0 ? gmtime_r(&now, &when) : localtime_r(&now, &when);
    if (found == nullptr)
        when = std::tm{};
    char zone[16] = "Z";
    long offset = given != 0 || found == nullptr ? 0 : static_cast<long>(when.tm_gmtoff);
    // Zones lie within a day of UTC; the field has two digits of hours.
    int minutes = static_cast<int>(((offset < 0 ? -offset : offset) / 60) % (24 * 60));
    if (minutes != 0)
        std::snprintf(zone, sizeof zone, "%c%02d'%02d'", offset < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
    pdf_printf(pdf, "/CreationDate (D:%04d%02d%02d%02d%02d%02d%s)\n", when.tm_year + 1900,
               when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, zone);
}

// The header's version: what the caller asks for, at least what the
// options need, at most 1.7.
int header_minor(const PDF_info *info)
{
    int minor = info->minor_version < 1 ? 1 : info->minor_version > 7 ? 7 : info->minor_version;
    if (info->compress != 0 && minor < 2)
        minor = 2;
    return minor;
}

// /Kids lists the pages six to a line.
void write_page_tree(PDF *pdf)
{
    pdf_begin_obj(pdf, pdf->pages_id);
    pdf_printf(pdf, "<</Type /Pages\n/Count %d\n/Kids [", pdf->current_page);
    for (int i = 1; i <= pdf->current_page; ++i)
        pdf_printf(pdf, "%ld 0 R%c", pdf_page_id(pdf, i), i % 6 == 0 ? '\n' : ' ');
    pdf_puts(pdf, "]\n>>\nendobj\n");
}

// /PageMode and /PageLayout by PDF_page_mode and PDF_page_layout. Without
// a choice of the caller's the outline is shown when there is one, and no
// layout is named: the reader keeps its own.
constexpr const char *page_mode_names[] = {nullptr, "UseNone", "UseOutlines", "UseThumbs",
                                           "FullScreen"};
constexpr const char *page_layout_names[] = {nullptr, "SinglePage", "OneColumn", "TwoColumnLeft",
                                             "TwoColumnRight"};

void write_catalog(PDF *pdf, long labels_id)
{
    const PDF_internal_s *state = pdf->internal;
    pdf_begin_obj(pdf, pdf->root_id);
    pdf_printf(pdf, "<</Type /Catalog\n/OpenAction %ld 0 R\n", pdf->open_action_id);
    if (state->page_mode != PDF_PAGE_MODE_DEFAULT)
        pdf_printf(pdf, "/PageMode /%s\n", page_mode_names[state->page_mode]);
    else if (pdf->outline_count > 0)
        pdf_puts(pdf, "/PageMode /UseOutlines\n");
    if (state->page_layout != PDF_PAGE_LAYOUT_DEFAULT)
        pdf_printf(pdf, "/PageLayout /%s\n", page_layout_names[state->page_layout]);
    pdf_printf(pdf, "/Pages %ld 0 R\n", pdf->pages_id);
    if (pdf->outline_id != 0)
        pdf_printf(pdf, "/Outlines %ld 0 R\n", pdf->outline_id);
    if (labels_id != 0)
        pdf_printf(pdf, "/PageLabels %ld 0 R\n", labels_id);
    pdf_puts(pdf, ">>\nendobj\n");
}

// Every number handed out but never begun becomes an empty object, so the
// cross-reference table never points at nothing.
void write_dummies(PDF *pdf)
{
    for (long n = 1; n <= pdf->last_id && !pdf_failed(pdf); ++n) {
        if (pdf_object_offset(pdf, n) != -1)
            continue;
        pdf_error(pdf, PDF_WARNING, "Object %ld allocated but not used (dummy inserted)!", n);
        pdf_begin_obj(pdf, n);
        pdf_puts(pdf, "endobj\n");
    }
}

// Each entry is exactly 20 bytes: ten digits of offset, five of generation,
// the type letter, then a space and a line feed as its two-byte line end.
void write_xref_and_trailer(PDF *pdf)
{
    long xref_offset = static_cast<long>(pdf_offset(pdf));
    pdf_printf(pdf, "xref\n0 %ld\n0000000000 65535 f \n", pdf->last_id + 1);
    for (long n = 1; n <= pdf->last_id && !pdf_failed(pdf); ++n)
        pdf_printf(pdf, "%010lld 00000 n \n", pdf_object_offset(pdf, n));
    pdf_printf(pdf, "trailer\n<</Size %ld\n/Info %ld 0 R\n/Root %ld 0 R\n>>\n", pdf->last_id + 1,
               pdf->info_id, pdf->root_id);
    pdf_printf(pdf, "startxref\n%ld\n", xref_offset);
    pdf_puts(pdf, "%%EOF\n");
}

} // namespace

const char *PDF_version(void) { return FOLIUM_VERSION_STRING; }

int PDF_version_number(void) { return FOLIUM_VERSION_NUMBER; }

namespace {

PDF_info *new_info(std::size_t image_size)
{
    auto *info = static_cast<PDF_info *>(PDF_malloc(sizeof(PDF_info), "PDF_get_info"));
    if (info == nullptr)
        return nullptr;
    info->binary_mode = 0;
    info->error_handler = pdf_default_error_handler;
    info->image_size = image_size;
    return info;
}

} // namespace

// A program whose header is newer than the library may fill fields the
// library has never heard of; one whose records have a size that no
// header of this library declared was built against something else. Both
// are refused before a record is read.
PDF_info *PDF_get_info_checked(int header_version, size_t info_size, size_t image_size)
{
    const char *problem = nullptr;
    if (header_version > FOLIUM_VERSION_NUMBER)
        problem = "a newer header than the library";
    else if (info_size != sizeof(PDF_info))
        problem = "a PDF_info record of another size";
    else if (image_size != sizeof(PDF_image))
        problem = "a PDF_image record of another size";
    if (problem != nullptr) {
        std::fprintf(stderr,
                     "Folium %s: this program was built with %s (folium.h %d.%d.%d, PDF_info "
                     "of %zu bytes, PDF_image of %zu; the library's are %zu and %zu): rebuild "
                     "it against this library's header\n",
                     FOLIUM_VERSION_STRING, problem, header_version / 10000,
                     header_version / 100 % 100, header_version % 100, info_size, image_size,
                     sizeof(PDF_info), sizeof(PDF_image));
        return nullptr;
    }
    return new_info(image_size);
}

// Programs built with the headers of 0.6 and earlier call this one.
PDF_info *(PDF_get_info)(void) { return new_info(pdf_image_size_0_6); }

// The records are allocated before anything is written, so a null result
// leaves the stream untouched and fp and info still the caller's.
PDF *PDF_open(FILE *fp, PDF_info *info)
{
    if (info == nullptr)
        return nullptr;
    auto *pdf = static_cast<PDF *>(PDF_malloc(sizeof(PDF), "PDF_open"));
    if (pdf == nullptr)
        return nullptr;
    pdf->font = static_cast<PDF_font *>(PDF_malloc(sizeof(PDF_font), "PDF_open"));
    pdf->internal = static_cast<PDF_internal_s *>(PDF_malloc(sizeof(PDF_internal_s), "PDF_open"));
    if (pdf->font == nullptr || pdf->internal == nullptr ||
        !pdf_sink_open(&pdf->internal->sink, fp, 0, output_buffer_size)) {
        if (pdf->internal != nullptr)
            pdf_sink_release(&pdf->internal->sink);
        PDF_free(pdf->internal);
        PDF_free(pdf->font);
        PDF_free(pdf);
        return nullptr;
    }
    pdf->fp = fp;
    pdf->info = info;
    pdf->internal->sink.on_error = report_write_error;
    pdf->internal->sink.context = pdf;
    pdf->internal->out = &pdf->internal->sink.writer;

    // Without any stream nothing can be written, and the document stays
    // failed should the handler return. Offsets are counted from the
    // first byte the document writes, so any stream will do otherwise.
    if (fp == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Problem with PDF output file!");
        pdf->failed = 1;
        return pdf;
    }

    // The comment line of four bytes above 127 tells transfer programs the
    // file is binary.
    pdf->internal->header_minor = header_minor(info);
    pdf_printf(pdf, "%%PDF-1.%d\n%%\xE2\xE3\xCF\xD3\n", pdf->internal->header_minor);

    pdf->info_id = pdf_begin_obj(pdf, 0);
    pdf_puts(pdf, "<<");
    write_info_text(pdf, "Keywords", info->keywords);
    write_info_text(pdf, "Subject", info->subject);
    write_info_text(pdf, "Title", info->title);
    write_info_text(pdf, "Creator", info->creator);
    write_info_text(pdf, "Author", info->author);
    write_creation_date(pdf);
    pdf_printf(pdf, "/Producer (%s)\n>>\nendobj\n", producer);

    pdf->current_page = 0;
    pdf->outline_id = 0;
    pdf->pages_id = pdf_alloc_id(pdf);
    pdf->root_id = pdf_alloc_id(pdf);
    pdf->outline_open_count = 0;
    pdf->image_count = 0;
    pdf->outline_count = 0;
    return pdf;
}

int PDF_close(PDF *pdf)
{
    if (pdf == nullptr)
        return -1;
    // A failed document only gives back its stream and memory: its file is
    // left unfinished, as when the default handler ends the program.
    if (pdf_failed(pdf)) {
        pdf_finalize(pdf);
        return -1;
    }

    if (pdf->page_open != 0)
        PDF_end_page(pdf);
    if (pdf->current_page == 0) {
        PDF_begin_page(pdf, 100, 100);
        PDF_end_page(pdf);
        if (!pdf_failed(pdf))
            pdf_error(pdf, PDF_WARNING, "Empty document!");
    }

    // The document opens on page 1, fitted to the window.
    pdf->open_action_id = pdf_begin_obj(pdf, 0);
    pdf_printf(pdf, "[ %ld 0 R /Fit ]\nendobj\n", pdf_page_id(pdf, 1));

    // The fonts, and whatever else the other parts keep for the end.
    for (int i = 0; i < pdf->internal->close_writer_count && !pdf_failed(pdf); ++i)
        pdf->internal->close_writers[i](pdf);
    pdf_write_links(pdf);
    write_page_tree(pdf);
    long labels_id = pdf_write_page_labels(pdf);
    write_catalog(pdf, labels_id);
    if (!pdf_failed(pdf))
        pdf_write_outlines(pdf);
    write_dummies(pdf);
    if (pdf_failed(pdf)) {
        pdf_finalize(pdf);
        return -1;
    }
    write_xref_and_trailer(pdf);

    // The last bytes leave the sink here; a full disk may show itself only
    // in fclose, when the stream's own buffer goes out. Either is the one
    // report of the document.
    bool written = pdf_sink_flush(&pdf->internal->sink);
    int closed = std::fclose(pdf->fp);
    pdf->fp = nullptr;
    if (written && closed != 0) {
        pdf->internal->sink.error = errno;
        report_write_error(pdf);
    }
    int status = PDF_status(pdf);
    pdf_finalize(pdf);
    return status;
}

int PDF_set_page_mode(PDF *pdf, int mode)
{
    if (pdf_failed(pdf))
        return -1;
    if (mode < PDF_PAGE_MODE_DEFAULT || mode > PDF_PAGE_MODE_FULLSCREEN) {
        pdf_error(pdf, PDF_WARNING, "Bogus page mode %d", mode);
        return -1;
    }
    pdf->internal->page_mode = mode;
    return 0;
}

int PDF_set_page_layout(PDF *pdf, int layout)
{
    if (pdf_failed(pdf))
        return -1;
    if (layout < PDF_PAGE_LAYOUT_DEFAULT || layout > PDF_PAGE_LAYOUT_TWO_COLUMN_RIGHT) {
        pdf_error(pdf, PDF_WARNING, "Bogus page layout %d", layout);
        return -1;
    }
    pdf->internal->page_layout = layout;
    return 0;
}

void pdf_need_version(PDF *pdf, int minor, const char *what)
{
    PDF_internal_s *state = pdf->internal;
    if (pdf_failed(pdf) || minor <= state->header_minor || minor > 31)
        return;
    unsigned bit = 1u << minor;
    if ((state->version_warnings & bit) != 0)
        return;
    state->version_warnings |= bit;
    pdf_error(pdf, PDF_WARNING,
              "The document holds %s, which needs PDF 1.%d, but its header says PDF 1.%d "
              "(raise minor_version before PDF_open)",
              what, minor, state->header_minor);
}

void pdf_at_close(PDF *pdf, pdf_close_writer writer)
{
    PDF_internal_s *state = pdf->internal;
    for (int i = 0; i < state->close_writer_count; ++i) {
        if (state->close_writers[i] == writer)
            return;
    }
    if (state->close_writer_count < pdf_max_close_writers)
        state->close_writers[state->close_writer_count++] = writer;
}

// Closes the stream (unless PDF_close has), then releases the resource
// lists, the font record, the options record and the document itself.
void pdf_finalize(PDF *pdf)
{
    if (pdf == nullptr)
        return;
    // What a failed document wrote before it stopped still reaches the
    // file, as a plain stream would have given it at fclose.
    if (pdf->fp != nullptr) {
        if (pdf->internal != nullptr)
            pdf_sink_flush(&pdf->internal->sink);
        std::fclose(pdf->fp);
    }
    if (pdf->internal != nullptr && pdf->internal->release_fonts != nullptr)
        pdf->internal->release_fonts(pdf);
    if (pdf->internal != nullptr) {
        // A content stream left open by a failure still holds its chain's
        // memory (the deflater's, when compressing).
        pdf_chain_release(&pdf->internal->contents.chain);
        pdf_flate_spare_end(&pdf->internal->flate_spare);
        pdf_sink_release(&pdf->internal->sink);
        pdf_table_release(pdf->internal->offsets);
        pdf_table_release(pdf->internal->pages);
        pdf_table_release(pdf->internal->heights);
        pdf_table_release(pdf->internal->outlines);
        pdf_table_release(pdf->internal->page_resources);
        pdf_table_release(pdf->internal->xobject_index);
        pdf_release_page_labels(pdf);
        pdf_release_links(pdf);
    }
    PDF_free(pdf->internal);
    PDF_resource *lists[] = {pdf->fonts, pdf->xobjects};
    for (PDF_resource *list : lists) {
        while (list != nullptr) {
            PDF_resource *next = list->next;
            PDF_free(list->font_name);
            PDF_free(list);
            list = next;
        }
    }
    PDF_free(pdf->font);
    PDF_free(pdf->info);
    PDF_free(pdf);
}
