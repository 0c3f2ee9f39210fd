// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_load.cpp - a font's metrics, from its AFM file or built in, copied into the font record.
#include "afm_internal.h"
#include "base14_metrics.h"
#include "font_internal.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An allocated text holding prefix + separator + name + suffix; null
// when memory runs out (PDF_malloc has then said so).
char *compose_name(const char *prefix, const char *separator, const char *name, const char *suffix)
{
    std::size_t lengths[] = {std::strlen(prefix), std::strlen(separator), std::strlen(name),
                             std::strlen(suffix)};
    std::size_t total = lengths[0] + lengths[1] + lengths[2] + lengths[3];
    char *text = static_cast<char *>(PDF_malloc(total + 1, "pdf_open_font_file"));
    if (text == nullptr)
        return nullptr;
    char *end = text;
    for (const char *part : {prefix, separator, name, suffix}) {
        std::size_t length = std::strlen(part);
        std::memcpy(end, part, length);
        end += length;
    }
    *end = '\0';
    return text;
}

// Opens a composed name unless it is longer than file names may be: such
// a name is refused rather than cut into the name of some other file.
FILE *open_composed(const char *composed)
{
    if (composed == nullptr || std::strlen(composed) > pdf_filename_max)
        return nullptr;
    return pdf_open_regular(composed);
}

// Where fonts are looked for when the caller names no folder.
constexpr const char *default_font_path = "./fonts";

// Copies at most 63 characters of an AFM text into a 64-byte field of the
// font record; a text the file did not give becomes the empty text.
void copy_field(char (&field)[64], const char *text)
{
    std::size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > sizeof field - 1)
        length = sizeof field - 1;
    if (length > 0)
        std::memcpy(field, text, length);
    field[length] = '\0';
}

// Releases the parser's tree on every way out of pdf_read_afm.
struct TreeHolder {
    pdf_afm_font_info *info = nullptr;
    TreeHolder() = default;
    TreeHolder(const TreeHolder &) = delete;
    TreeHolder &operator=(const TreeHolder &) = delete;
    ~TreeHolder() { pdf_afm_free(info); }
};

struct NameHolder {
    char *name = nullptr;
    NameHolder() = default;
    NameHolder(const NameHolder &) = delete;
    NameHolder &operator=(const NameHolder &) = delete;
    ~NameHolder() { PDF_free(name); }
};

} // namespace

// The descriptor is opened without waiting (a FIFO would wait for a
// writer) and kept only for a regular file; it then reads as usual.
FILE *pdf_open_regular(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *fp = ::fdopen(fd, "r");
    if (fp == nullptr)
        ::close(fd);
    return fp;
}

// A font whose scheme is exactly AdobeStandardEncoding is a text font;
// any other scheme, or none, makes a symbol font.
void pdf_check_encoding(PDF *pdf, const char *name, int encoding, const char *scheme)
{
    bool text_font = scheme != nullptr && std::strcmp(scheme, "AdobeStandardEncoding") == 0;
    if (encoding != PDF_BUILTIN && !text_font)
        pdf_error(pdf, PDF_WARNING, "Symbol font %s doesn't use builtin encoding", name);
    else if (encoding == PDF_BUILTIN && text_font)
        pdf_error(pdf, PDF_WARNING, "Text font %s uses builtin encoding", name);
}

FILE *pdf_open_font_file(PDF *pdf, const char *name, const char *suffix, char **tried)
{
    *tried = compose_name("", "", name, suffix);
    FILE *fp = open_composed(*tried);
    const char *path = pdf->info != nullptr ? pdf->info->font_path : nullptr;
    if (path == nullptr)
        path = default_font_path;
    if (fp == nullptr && path != nullptr && *path != '\0') {
        PDF_free(*tried);
        *tried = compose_name(path, "/", name, suffix);
        fp = open_composed(*tried);
    }
    return fp;
}

namespace {

// The characters of a parse and of a built-in font, seen alike by
// fill_record: how many there are, and each one's name, code and width.
struct ParsedChars {
    const pdf_afm_font_info *info;
    int count() const { return info->char_count; }
    const char *name(int i) const { return info->char_metrics[i].name; }
    int code(int i) const { return info->char_metrics[i].code; }
    int wx(int i) const { return info->char_metrics[i].wx; }
};

struct BuiltinChars {
    const pdf_base14_font *font;
    int count() const { return font->char_count; }
    const char *name(int i) const { return pdf_base14_glyph_name(font->chars[i]); }
    int code(int i) const { return font->chars[i].code; }
    int wx(int i) const { return font->chars[i].wx; }
};

// The built-in metrics of a font whose name is exactly that of a standard
// font; null for any other name.
const pdf_base14_font *builtin_metrics(const char *name)
{
    for (const pdf_base14_font &font : pdf_base14_metrics) {
        if (std::strcmp(font.globals->font_name, name) == 0)
            return &font;
    }
    return nullptr;
}

// Checks the encoding against the font's kind and fills the font record
// from global values and characters, the same way for a metrics file and
// for the built-in metrics.
template <typename Chars>
int fill_record(PDF *pdf, const char *name, int encoding, const pdf_afm_global_info &g,
                const Chars &chars)
{
    pdf_check_encoding(pdf, name, encoding, g.encoding_scheme);

    // Widths through the encoding's glyph names, or by the codes of the
    // metrics where the encoding has no vector (built-in, MacExpert).
    PDF_font *font = pdf->font;
    const pdf_glyph_vector *vector =
        encoding >= 0 && encoding < static_cast<int>(pdf_encoding.size())
            ? pdf_encoding[static_cast<std::size_t>(encoding)]
            : nullptr;
    int widths[256] = {};
    if (vector != nullptr) {
        for (std::size_t code = 0; code < 256; ++code) {
            const char *glyph = (*vector)[code];
            if (glyph == nullptr)
                continue;
            for (int i = 0; i < chars.count(); ++i) {
                const char *entry = chars.name(i);
                if (entry != nullptr && std::strcmp(entry, glyph) == 0) {
                    widths[code] = chars.wx(i);
                    break;
                }
            }
        }
    } else {
        for (int i = 0; i < chars.count(); ++i) {
            int code = chars.code(i);
            if (code >= 0 && code <= 255)
                widths[code] = chars.wx(i);
        }
    }
    std::memcpy(font->widths, widths, sizeof widths);

    copy_field(font->font_name, g.font_name);
    copy_field(font->weight, g.weight);
    copy_field(font->encoding_scheme, g.encoding_scheme);
    font->italic_angle = g.italic_angle;
    font->is_fixed_pitch = g.is_fixed_pitch;
    font->font_bbox = g.font_bbox;
    font->underline_position = g.underline_position;
    font->underline_thickness = g.underline_thickness;
    font->cap_height = g.cap_height;
    font->ascender = g.ascender;
    font->descender = g.descender;
    font->std_vw = g.std_vw;
    font->std_hw = g.std_hw;

    // Without a stem width in the metrics, guess one from the weight.
    if (font->std_vw == 0) {
        if (std::strcmp(font->weight, "Semibold") == 0)
            font->std_vw = 105;
        else if (std::strcmp(font->weight, "Bold") == 0)
            font->std_vw = 130;
        else
            font->std_vw = 75;
    }
    return 1;
}

} // namespace

namespace {

int read_afm_stream(PDF *pdf, FILE *fp, const char *filename, const char *name, int encoding);

} // namespace

int pdf_read_afm(PDF *pdf, const char *name, int encoding)
{
    if (pdf_failed(pdf) || pdf->font == nullptr || name == nullptr)
        return 0;

    // A standard font's metrics are built in, and no file of the current
    // folder stands in for them unless the caller named a font folder:
    // then a metrics file found where files are looked for comes first
    // (its user may have better metrics).
    const pdf_base14_font *builtin = builtin_metrics(name);
    bool path_set = pdf->info != nullptr && pdf->info->font_path != nullptr;
    if (builtin != nullptr && !path_set)
        return fill_record(pdf, name, encoding, *builtin->globals, BuiltinChars{builtin});
    NameHolder filename;
    FILE *fp = pdf_open_font_file(pdf, name, ".afm", &filename.name);
    if (fp == nullptr) {
        if (builtin != nullptr)
            return fill_record(pdf, name, encoding, *builtin->globals, BuiltinChars{builtin});
        pdf_error(pdf, PDF_WARNING, "Couldn't open AFM file for font %s", name);
        return 0;
    }
    return read_afm_stream(pdf, fp, filename.name, name, encoding);
}

int pdf_read_afm_file(PDF *pdf, const char *path, const char *name, int encoding)
{
    if (pdf_failed(pdf) || pdf->font == nullptr || name == nullptr || path == nullptr)
        return 0;
    FILE *fp = pdf_open_regular(path);
    if (fp == nullptr) {
        pdf_error(pdf, PDF_WARNING, "Couldn't open AFM file %s for font %s", path, name);
        return 0;
    }
    return read_afm_stream(pdf, fp, path, name, encoding);
}

namespace {

// Parses the metrics file open on `fp` (closing it) into the font record.
int read_afm_stream(PDF *pdf, FILE *fp, const char *filename, const char *name, int encoding)
{
    // The tree is released before any report, so that a handler that ends
    // the program leaves nothing behind either.
    TreeHolder tree;
    int result = pdf_afm_parse(fp, &tree.info, AFM_GLOBALS | AFM_WIDTHS | AFM_METRICS);
    std::fclose(fp);
    if (result != AFM_OK || tree.info->global_info == nullptr) {
        pdf_afm_free(tree.info);
        tree.info = nullptr;
        pdf_error(pdf, PDF_FATAL_ERROR, "Error parsing AFM file %s", filename);
        return 0;
    }
    if (tree.info->char_metrics == nullptr) {
        pdf_afm_free(tree.info);
        tree.info = nullptr;
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't parse char metrics in AFM file %s", filename);
        return 0;
    }
    return fill_record(pdf, name, encoding, *tree.info->global_info, ParsedChars{tree.info});
}

} // namespace
