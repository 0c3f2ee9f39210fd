// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// type1_file.cpp - Type 1 fonts loaded whole: binary PFB segments, the .t1 and .pfa forms, the
// metrics beside them.
#include "afm_internal.h"
#include "font_internal.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

namespace {

// Larger Type 1 programs do not exist; a larger file is no font.
constexpr long type1_size_limit = 16L * 1024 * 1024;

struct FileHolder {
    FILE *fp = nullptr;
    FileHolder() = default;
    FileHolder(const FileHolder &) = delete;
    FileHolder &operator=(const FileHolder &) = delete;
    ~FileHolder()
    {
        if (fp != nullptr)
            std::fclose(fp);
    }
};

struct BytesHolder {
    pdf_bytes bytes{};
    BytesHolder() = default;
    BytesHolder(const BytesHolder &) = delete;
    BytesHolder &operator=(const BytesHolder &) = delete;
    ~BytesHolder() { pdf_bytes_release(&bytes); }
};

// The whole file; false with errno set, or with *too_large.
bool read_whole(FILE *fp, pdf_bytes *out, bool *too_large)
{
    unsigned char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, fp)) > 0) {
        if (out->size + got > static_cast<std::size_t>(type1_size_limit)) {
            *too_large = true;
            return false;
        }
        if (!pdf_bytes_append(out, block, got)) {
            errno = ENOMEM;
            return false;
        }
    }
    return std::ferror(fp) == 0;
}

int hex_digit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool white(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The three parts PDF wants: the clear text up to and including the line
// end after "eexec", the encrypted part in binary, and the trailer (the
// zeros and "cleartomark").
struct Parts {
    pdf_bytes program;
    long length1;
    long length2;
    long length3;
};

// PFB: segments of type 1 (ASCII) and 2 (binary), each with a 6-byte
// header (0x80, the type, the length in 4 bytes little-endian), the file
// ended by type 3. The ASCII before the first binary segment is the clear
// text, the ASCII after the binary ones the trailer.
const char *split_pfb(const pdf_bytes &file, Parts *parts)
{
    pdf_bytes clear{}, binary{}, trailer{};
    std::size_t at = 0;
    const char *problem = nullptr;
    while (problem == nullptr) {
        if (at + 2 > file.size || file.data[at] != 0x80) {
            problem = "a PFB segment header is damaged";
            break;
        }
        unsigned type = file.data[at + 1];
        if (type == 3)
            break;
        if (at + 6 > file.size || (type != 1 && type != 2)) {
            problem = "a PFB segment header is damaged";
            break;
        }
        std::size_t length = static_cast<std::size_t>(file.data[at + 2]) |
                             static_cast<std::size_t>(file.data[at + 3]) << 8 |
                             static_cast<std::size_t>(file.data[at + 4]) << 16 |
                             static_cast<std::size_t>(file.data[at + 5]) << 24;
        at += 6;
        if (length > file.size - at) {
            problem = "a PFB segment runs past the end of the file";
            break;
        }
        pdf_bytes *to = type == 2 ? &binary : binary.size == 0 ? &clear : &trailer;
        if (type == 1 && binary.size > 0)
            to = &trailer;
        if (!pdf_bytes_append(to, file.data + at, length))
            problem = "no memory";
        at += length;
        if (at == file.size)
            break; // some files end without the type 3 segment
    }
    if (problem == nullptr && (clear.size == 0 || binary.size < 4))
        problem = "it lacks its clear text or its encrypted part";
    if (problem == nullptr) {
        parts->length1 = static_cast<long>(clear.size);
        parts->length2 = static_cast<long>(binary.size);
        parts->length3 = static_cast<long>(trailer.size);
        if (!pdf_bytes_append(&parts->program, clear.data, clear.size) ||
            !pdf_bytes_append(&parts->program, binary.data, binary.size) ||
            !pdf_bytes_append(&parts->program, trailer.data, trailer.size))
            problem = "no memory";
    }
    pdf_bytes_release(&clear);
    pdf_bytes_release(&binary);
    pdf_bytes_release(&trailer);
    return problem;
}

// The ASCII forms: .pfa with the encrypted part in hexadecimal digits,
// .t1 with it in binary. The clear text ends with the line end after
// "eexec"; the trailer begins with the zeros before the last
// "cleartomark".
const char *split_ascii(const pdf_bytes &file, Parts *parts)
{
    const unsigned char *data = file.data;
    std::size_t size = file.size;
    static constexpr char eexec[] = "eexec";
    std::size_t clear_end = 0;
    for (std::size_t i = 0; i + 5 <= size; ++i) {
        if (std::memcmp(data + i, eexec, 5) == 0) {
            clear_end = i + 5;
            break;
        }
    }
    if (clear_end == 0)
        return "it has no encrypted part (no eexec)";
    while (clear_end < size && (data[clear_end] == ' ' || data[clear_end] == '\t'))
        ++clear_end;
    if (clear_end < size && data[clear_end] == '\r')
        ++clear_end;
    if (clear_end < size && data[clear_end] == '\n')
        ++clear_end;

    std::size_t trailer = size;
    static constexpr char mark[] = "cleartomark";
    for (std::size_t i = size >= 11 ? size - 11 + 1 : 0; i-- > clear_end;) {
        if (std::memcmp(data + i, mark, 11) == 0) {
            trailer = i;
            break;
        }
    }
    if (trailer < size) {
        std::size_t mark_at = trailer;
        while (trailer > clear_end && (data[trailer - 1] == '0' || white(data[trailer - 1])))
            --trailer;
        while (trailer < mark_at && white(data[trailer]))
            ++trailer;
    }

    bool hex = clear_end + 4 <= trailer;
    for (std::size_t i = clear_end; hex && i < clear_end + 4; ++i)
        hex = hex_digit(data[i]) >= 0;
    pdf_bytes binary{};
    const char *problem = nullptr;
    if (hex) {
        int high = -1;
        for (std::size_t i = clear_end; i < trailer && problem == nullptr; ++i) {
            if (white(data[i]))
                continue;
            int digit = hex_digit(data[i]);
            if (digit < 0) {
                problem = "its encrypted part holds a character that is no hexadecimal digit";
                break;
            }
            if (high < 0) {
                high = digit;
                continue;
            }
            auto byte = static_cast<unsigned char>(high << 4 | digit);
            high = -1;
            if (!pdf_bytes_append(&binary, &byte, 1))
                problem = "no memory";
        }
    } else if (!pdf_bytes_append(&binary, data + clear_end, trailer - clear_end)) {
        problem = "no memory";
    }
    if (problem == nullptr && binary.size < 4)
        problem = "its encrypted part is empty";
    if (problem == nullptr) {
        parts->length1 = static_cast<long>(clear_end);
        parts->length2 = static_cast<long>(binary.size);
        parts->length3 = static_cast<long>(size - trailer);
        if (!pdf_bytes_append(&parts->program, data, clear_end) ||
            !pdf_bytes_append(&parts->program, binary.data, binary.size) ||
            !pdf_bytes_append(&parts->program, data + trailer, size - trailer))
            problem = "no memory";
    }
    pdf_bytes_release(&binary);
    return problem;
}

// The metrics file beside the program: its name with .afm for the
// extension .pfb, .pfa or .t1 (of either case), or .afm added.
char *afm_beside(const char *path)
{
    std::size_t length = std::strlen(path);
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    std::size_t stem = length;
    if (dot != nullptr && (slash == nullptr || dot > slash) &&
        (strcasecmp(dot, ".pfb") == 0 || strcasecmp(dot, ".pfa") == 0 ||
         strcasecmp(dot, ".t1") == 0))
        stem = static_cast<std::size_t>(dot - path);
    auto *afm = static_cast<char *>(PDF_malloc(stem + 5, "PDF_load_font"));
    if (afm == nullptr)
        return nullptr;
    std::memcpy(afm, path, stem);
    std::memcpy(afm + stem, ".afm", 5);
    return afm;
}

} // namespace

int pdf_read_type1_program(PDF *pdf, const char *path, pdf_bytes *program, long lengths[3])
{
    FileHolder file;
    file.fp = pdf_open_regular(path);
    if (file.fp == nullptr) {
        pdf_error(pdf, PDF_WARNING, "Couldn't open font file %s: %s", path, std::strerror(errno));
        return -1;
    }
    BytesHolder whole;
    bool too_large = false;
    if (!read_whole(file.fp, &whole.bytes, &too_large)) {
        if (errno == ENOMEM && !too_large) {
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to read font file %s", path);
        } else if (too_large) {
            pdf_error(pdf, PDF_WARNING, "Font file %s is larger than a Type 1 font can be", path);
        } else {
            pdf_error(pdf, PDF_WARNING, "Couldn't read font file %s: %s", path,
                      std::strerror(errno));
        }
        return -1;
    }
    Parts parts{};
    const unsigned char *data = whole.bytes.data;
    const char *problem = nullptr;
    if (whole.bytes.size >= 2 && data[0] == 0x80)
        problem = split_pfb(whole.bytes, &parts);
    else if (whole.bytes.size >= 2 && data[0] == '%' && data[1] == '!')
        problem = split_ascii(whole.bytes, &parts);
    else
        problem = "it is no Type 1 font (PFB, PFA or .t1)";
    if (problem != nullptr) {
        pdf_bytes_release(&parts.program);
        if (std::strcmp(problem, "no memory") == 0)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to read font file %s", path);
        else
            pdf_error(pdf, PDF_WARNING, "Font file %s can't be used: %s", path, problem);
        return -1;
    }
    *program = parts.program;
    lengths[0] = parts.length1;
    lengths[1] = parts.length2;
    lengths[2] = parts.length3;
    return 0;
}

int pdf_load_type1(PDF *pdf, pdf_loaded_font *f, const char *path)
{
    f->kind = FONT_TYPE1;
    f->afm_path = afm_beside(path);
    if (f->afm_path == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to load font %s", path);
        return -1;
    }
    // The metrics are checked now, so that a selection cannot fail on them.
    {
        FileHolder afm;
        afm.fp = pdf_open_regular(f->afm_path);
        if (afm.fp == nullptr) {
            pdf_error(pdf, PDF_WARNING, "Couldn't open the metrics %s of font file %s: %s",
                      f->afm_path, path, std::strerror(errno));
            return -1;
        }
        pdf_afm_font_info *info = nullptr;
        int result = pdf_afm_parse(afm.fp, &info, AFM_GLOBALS | AFM_WIDTHS | AFM_METRICS);
        bool usable = result == AFM_OK && info != nullptr && info->global_info != nullptr &&
                      info->char_metrics != nullptr;
        pdf_afm_free(info);
        if (!usable) {
            pdf_error(pdf, PDF_WARNING, "The metrics %s of font file %s can't be read", f->afm_path,
                      path);
            return -1;
        }
    }
    long lengths[3] = {};
    if (pdf_read_type1_program(pdf, path, &f->program, lengths) != 0)
        return -1;
    f->length1 = lengths[0];
    f->length2 = lengths[1];
    f->length3 = lengths[2];
    return 0;
}

// The program's stream holds the three parts, /Length1 to /Length3 their
// sizes, in the document's coding as a Type 1 program found in a font
// folder is written.
void pdf_put_type1_program(PDF *pdf, const pdf_bytes &program, const long lengths[3],
                           long fontfile_id)
{
    int coding = pdf_compressed_coding(pdf, pdf_ascii(pdf) ? CODING_ASCIIHEX : CODING_RAW);
    pdf_stream file;
    if (pdf_stream_begin(pdf, &file, fontfile_id, coding, 3) == 0)
        return;
    pdf_write_filters(pdf, coding, nullptr, nullptr, false, false);
    pdf_stream_data(pdf, &file);
    pdf_write(pdf_out(pdf), program.data, program.size);
    for (int i = 0; i < 3; ++i)
        file.extra_lengths[i] = lengths[i];
    pdf_stream_end(pdf, &file);
}
