// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// font.cpp - font selection, string widths and the font dictionaries written at close.
#include "font_internal.h"

#include <hb.h>

#include <cerrno>
#include <cstring>

constexpr std::array<const char *, 15> pdf_base14fonts = {
    "Courier",
    "Courier-Bold",
    "Courier-Oblique",
    "Courier-BoldOblique",
    "Helvetica",
    "Helvetica-Bold",
    "Helvetica-Oblique",
    "Helvetica-BoldOblique",
    "Symbol",
    "Times-Roman",
    "Times-Bold",
    "Times-Italic",
    "Times-BoldItalic",
    "ZapfDingbats",
    nullptr,
};

bool pdf_is_base14font(const char *name)
{
    for (const char *standard : pdf_base14fonts) {
        if (standard != nullptr && std::strcmp(standard, name) == 0)
            return true;
    }
    return false;
}

namespace {

// The metrics of one pair of font and encoding, as pdf_read_afm left them
// in the font record. Metrics that could not be read are not kept, so a
// later selection tries (and reports) again.
struct metrics_entry {
    char *name;
    int encoding;
    PDF_font font;
    metrics_entry *next;
};

// A Type 1 program found in the font folders and embedded once, with its
// descriptor, for every encoding the font is selected in.
struct shared_descriptor {
    char *name;
    long descriptor_id;
    shared_descriptor *next;
};

// The characters found missing from a one-byte font, reported once each.
struct missing_chars {
    char *font;
    hb_set_t *chars;
    missing_chars *next;
};

} // namespace

struct pdf_font_registry {
    missing_chars *missing;
    metrics_entry *metrics;
    shared_descriptor *descriptors;
    pdf_loaded_font *loaded;
    pdf_loaded_font *current; // the loaded font selected last; null for any other
    int current_encoding;
};
static_assert(std::is_trivially_copyable_v<pdf_font_registry>);

namespace {

char *copy_text(const char *text, const char *caller)
{
    std::size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(PDF_malloc(size, caller));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

void release_loaded(pdf_loaded_font *f)
{
    pdf_release_opentype(f);
    pdf_bytes_release(&f->program);
    PDF_free(f->afm_path);
    PDF_free(f->path);
    PDF_free(f->name);
    PDF_free(f);
}

void release_registry(PDF *pdf)
{
    pdf_font_registry *r = pdf->internal->fonts;
    if (r == nullptr)
        return;
    for (metrics_entry *e = r->metrics; e != nullptr;) {
        metrics_entry *next = e->next;
        PDF_free(e->name);
        PDF_free(e);
        e = next;
    }
    for (missing_chars *m = r->missing; m != nullptr;) {
        missing_chars *next = m->next;
        hb_set_destroy(m->chars);
        PDF_free(m->font);
        PDF_free(m);
        m = next;
    }
    for (shared_descriptor *d = r->descriptors; d != nullptr;) {
        shared_descriptor *next = d->next;
        PDF_free(d->name);
        PDF_free(d);
        d = next;
    }
    for (pdf_loaded_font *f = r->loaded; f != nullptr;) {
        pdf_loaded_font *next = f->next;
        release_loaded(f);
        f = next;
    }
    PDF_free(r);
    pdf->internal->fonts = nullptr;
}

// The document's registry, made on first use; null when memory runs out
// (PDF_malloc has said so).
pdf_font_registry *registry(PDF *pdf)
{
    if (pdf->internal->fonts == nullptr) {
        pdf->internal->fonts = static_cast<pdf_font_registry *>(
            PDF_malloc(sizeof(pdf_font_registry), "pdf_font_registry"));
        pdf->internal->release_fonts = release_registry;
    }
    return pdf->internal->fonts;
}

metrics_entry *find_metrics(pdf_font_registry *r, const char *name, int encoding)
{
    for (metrics_entry *e = r->metrics; e != nullptr; e = e->next) {
        if (e->encoding == encoding && std::strcmp(e->name, name) == 0)
            return e;
    }
    return nullptr;
}

// Fills pdf->font with the metrics of (name, encoding): from the
// registry when they were read before, else from the metrics file (or
// the built-in metrics), which are then kept. The selection's size and
// encoding are the caller's to set. 1 on success, 0 after a report.
int take_metrics(PDF *pdf, const char *name, int encoding, const char *afm_path)
{
    pdf_font_registry *r = registry(pdf);
    if (r == nullptr)
        return afm_path != nullptr ? pdf_read_afm_file(pdf, afm_path, name, encoding)
                                   : pdf_read_afm(pdf, name, encoding);
    if (const metrics_entry *e = find_metrics(r, name, encoding)) {
        // The encoding's warning is said at every selection, as when the
        // metrics were read.
        pdf_check_encoding(pdf, name, encoding, e->font.encoding_scheme);
        double size = pdf->font->size;
        int kept_encoding = pdf->font->encoding;
        *pdf->font = e->font;
        pdf->font->size = size;
        pdf->font->encoding = kept_encoding;
        return 1;
    }
    int ok = afm_path != nullptr ? pdf_read_afm_file(pdf, afm_path, name, encoding)
                                 : pdf_read_afm(pdf, name, encoding);
    if (!ok)
        return 0;
    // Without memory for the entry the metrics are simply read again next time.
    auto *e = static_cast<metrics_entry *>(PDF_malloc(sizeof(metrics_entry), "PDF_set_font"));
    if (e == nullptr)
        return 1;
    e->name = copy_text(name, "PDF_set_font");
    if (e->name == nullptr) {
        PDF_free(e);
        return 1;
    }
    e->encoding = encoding;
    e->font = *pdf->font;
    e->next = r->metrics;
    r->metrics = e;
    return 1;
}

bool byte_encoding(int encoding)
{
    return encoding == PDF_BUILTIN || encoding == PDF_MACROMAN || encoding == PDF_WINANSI;
}

} // namespace

bool pdf_first_missing(PDF *pdf, const char *font, char32_t c)
{
    pdf_font_registry *r = registry(pdf);
    if (r == nullptr)
        return false;
    missing_chars *m = r->missing;
    while (m != nullptr && std::strcmp(m->font, font) != 0)
        m = m->next;
    if (m == nullptr) {
        m = static_cast<missing_chars *>(PDF_malloc(sizeof(missing_chars), "PDF_show"));
        if (m == nullptr)
            return false;
        m->font = copy_text(font, "PDF_show");
        m->chars = hb_set_create();
        if (m->font == nullptr || !hb_set_allocation_successful(m->chars)) {
            hb_set_destroy(m->chars);
            PDF_free(m->font);
            PDF_free(m);
            return false;
        }
        m->next = r->missing;
        r->missing = m;
    }
    if (hb_set_has(m->chars, c))
        return false;
    hb_set_add(m->chars, c);
    return true;
}

pdf_loaded_font *pdf_find_loaded_font(PDF *pdf, const char *name)
{
    if (pdf_failed(pdf) || pdf->internal->fonts == nullptr || name == nullptr)
        return nullptr;
    for (pdf_loaded_font *f = pdf->internal->fonts->loaded; f != nullptr; f = f->next) {
        if (std::strcmp(f->name, name) == 0)
            return f;
    }
    return nullptr;
}

pdf_loaded_font *pdf_current_opentype(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->internal->fonts == nullptr)
        return nullptr;
    pdf_loaded_font *f = pdf->internal->fonts->current;
    return f != nullptr && f->kind != FONT_TYPE1 ? f : nullptr;
}

int pdf_current_encoding(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->font == nullptr)
        return PDF_BUILTIN;
    return pdf->font->encoding;
}

namespace {

// "file.ttc#2": the face after the last '#', when the whole text names no
// file and the part after it is a number.
bool split_face(const char *path, char *file, std::size_t size, unsigned *index)
{
    const char *hash = std::strrchr(path, '#');
    if (hash == nullptr || hash[1] == '\0' || static_cast<std::size_t>(hash - path) >= size)
        return false;
    unsigned long value = 0;
    for (const char *c = hash + 1; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > 65535)
            return false;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
    }
    std::memcpy(file, path, static_cast<std::size_t>(hash - path));
    file[hash - path] = '\0';
    *index = static_cast<unsigned>(value);
    return true;
}

} // namespace

int PDF_load_font(PDF *pdf, const char *name, const char *path)
{
    if (pdf_failed(pdf))
        return -1;
    if (name == nullptr || *name == '\0' || path == nullptr || *path == '\0') {
        pdf_error(pdf, PDF_WARNING, "PDF_load_font needs a font name and a file");
        return -1;
    }
    if (pdf_find_loaded_font(pdf, name) != nullptr) {
        pdf_error(pdf, PDF_WARNING, "A font named %s is loaded already", name);
        return -1;
    }
    pdf_font_registry *r = registry(pdf);
    auto *f = static_cast<pdf_loaded_font *>(PDF_malloc(sizeof(pdf_loaded_font), "PDF_load_font"));
    if (r == nullptr || f == nullptr) {
        PDF_free(f);
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to load font %s", name);
        return -1;
    }
    f->name = copy_text(name, "PDF_load_font");
    f->path = copy_text(path, "PDF_load_font");
    if (f->name == nullptr || f->path == nullptr) {
        release_loaded(f);
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to load font %s", name);
        return -1;
    }

    // A file of the whole name comes first; "name#N" names face N of it.
    unsigned index = 0;
    FILE *fp = pdf_open_regular(path);
    if (fp == nullptr && split_face(path, f->path, std::strlen(path) + 1, &index))
        fp = pdf_open_regular(f->path);
    if (fp == nullptr) {
        pdf_error(pdf, PDF_WARNING, "Couldn't open font file %s: %s", path, std::strerror(errno));
        release_loaded(f);
        return -1;
    }
    unsigned char head[4] = {};
    std::size_t got = std::fread(head, 1, sizeof head, fp);
    std::fclose(fp);

    int status = -1;
    bool sfnt =
        got == 4 && (std::memcmp(head, "\0\1\0\0", 4) == 0 || std::memcmp(head, "true", 4) == 0 ||
                     std::memcmp(head, "OTTO", 4) == 0 || std::memcmp(head, "ttcf", 4) == 0);
    bool type1 =
        got >= 2 && ((head[0] == 0x80 && head[1] == 1) || (head[0] == '%' && head[1] == '!'));
    if (sfnt)
        status = pdf_load_opentype(pdf, f, f->path, index);
    else if (type1 && index == 0)
        status = pdf_load_type1(pdf, f, f->path);
    else
        pdf_error(pdf, PDF_WARNING,
                  "Font file %s is no TrueType, OpenType or Type 1 font this library reads", path);
    if (status != 0 || pdf_failed(pdf)) {
        release_loaded(f);
        return -1;
    }
    f->next = r->loaded;
    r->loaded = f;
    return 0;
}

// Selecting a font writes "Tf" and sets the leading to the size (times the
// leading factor). With no page open nothing is written and no font
// resource is made, but the metrics, size and encoding are still taken,
// so PDF_stringwidth measures in the font chosen.
void PDF_set_font(PDF *pdf, const char *name, double size, int encoding)
{
    if (pdf_failed(pdf) || name == nullptr)
        return;
    bool bogus = !byte_encoding(encoding) && encoding != PDF_UTF8;
    if (bogus)
        encoding = PDF_BUILTIN;
    pdf_loaded_font *loaded = pdf_find_loaded_font(pdf, name);
    bool opentype = loaded != nullptr && loaded->kind != FONT_TYPE1;
    // A one-byte font shows UTF-8 text through WinAnsi; a TrueType or
    // OpenType font is one resource whatever the encoding of the text.
    int resource_encoding = opentype ? PDF_UTF8 : encoding == PDF_UTF8 ? PDF_WINANSI : encoding;
    int metrics_encoding = encoding == PDF_UTF8 ? PDF_WINANSI : encoding;
    if (pdf_content_ready(pdf)) {
        PDF_resource *node = pdf_add_res_font(pdf, name, resource_encoding);
        // Without its entry the text that follows would be set in the
        // previous font or in none: memory ran out for something needed.
        if (node == nullptr && !pdf_failed(pdf))
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the resource entry for font %s",
                      name);
        if (node != nullptr && !pdf_failed(pdf)) {
            // The font dictionaries are written at close, after the pages.
            pdf_at_close(pdf, pdf_put_fonts);
            if (pdf_name_has_escapes(name))
                pdf_need_version(pdf, 2, "a font name written with #xx escapes");
            if (opentype)
                pdf_need_version(pdf, 2, "a Type 0 font");
            pdf_begin_text(pdf);
            // Clamped once, so one warning tells of a size out of range.
            double written = pdf_clamp_number(pdf, size);
            pdf_printf(pdf, "%s %s Tf\n", node->name, pdf_float(written).text);
            pdf_note_font(pdf);
            double factor = pdf->internal->leading_factor;
            PDF_set_leading(pdf, factor > 0 ? written * factor : written);
        }
    }

    if (bogus)
        pdf_error(pdf, PDF_WARNING, "Bogus encoding for font %s", name);
    // A font whose metrics cannot be read is still selected (the loader
    // has said so); the record then keeps the previous font's metrics.
    if (pdf_failed(pdf) || pdf->font == nullptr)
        return;
    if (opentype)
        pdf_opentype_record(pdf, loaded);
    else
        take_metrics(pdf, name, metrics_encoding, loaded != nullptr ? loaded->afm_path : nullptr);
    pdf->font->encoding = encoding;
    pdf->font->size = size;
    if (pdf_font_registry *r = pdf->internal->fonts) {
        r->current = loaded;
        r->current_encoding = encoding;
    }
}

int PDF_set_leading_factor(PDF *pdf, double factor)
{
    if (pdf_failed(pdf))
        return -1;
    if (!(factor > 0) || factor > 100) {
        pdf_error(pdf, PDF_WARNING, "Bogus leading factor %g (it must be above 0 and at most 100)",
                  factor);
        return -1;
    }
    pdf->internal->leading_factor = factor;
    return 0;
}

double pdf_leading_factor(const PDF *pdf)
{
    double factor = pdf->internal->leading_factor;
    return factor > 0 ? factor : 1.0;
}

void pdf_put_fonts(PDF *pdf)
{
    int position = 0;
    for (PDF_resource *node = pdf != nullptr ? pdf->fonts : nullptr; node != nullptr;
         node = node->next) {
        if (pdf_failed(pdf))
            return;
        int encoding = pdf_resource_encoding(node);
        pdf_loaded_font *loaded = pdf_find_loaded_font(pdf, node->font_name);
        if (loaded != nullptr && loaded->kind != FONT_TYPE1)
            pdf_put_type0(pdf, loaded, node->obj_id);
        else
            pdf_put_t1font(pdf, node->font_name, node->obj_id, position, 1, encoding);
        ++position;
    }
}

namespace {

// The descriptor already written for the Type 1 font `name`, or 0.
long shared_descriptor_of(PDF *pdf, const char *name)
{
    if (pdf_loaded_font *loaded = pdf_find_loaded_font(pdf, name))
        return loaded->descriptor_id;
    pdf_font_registry *r = pdf->internal->fonts;
    for (shared_descriptor *d = r != nullptr ? r->descriptors : nullptr; d != nullptr;
         d = d->next) {
        if (std::strcmp(d->name, name) == 0)
            return d->descriptor_id;
    }
    return 0;
}

// Remembers the descriptor of `name` for its other encodings; without
// memory for that, each encoding merely writes its own.
void share_descriptor(PDF *pdf, const char *name, long descriptor_id)
{
    if (pdf_loaded_font *loaded = pdf_find_loaded_font(pdf, name)) {
        loaded->descriptor_id = descriptor_id;
        return;
    }
    pdf_font_registry *r = registry(pdf);
    if (r == nullptr)
        return;
    auto *d =
        static_cast<shared_descriptor *>(PDF_malloc(sizeof(shared_descriptor), "pdf_put_fonts"));
    if (d == nullptr)
        return;
    d->name = copy_text(name, "pdf_put_fonts");
    if (d->name == nullptr) {
        PDF_free(d);
        return;
    }
    d->descriptor_id = descriptor_id;
    d->next = r->descriptors;
    r->descriptors = d;
}

} // namespace

// Each font resource is written with its own encoding. A Type 1 font
// selected in several encodings has a dictionary of widths for each, and
// one descriptor and one embedded program for all of them.
void pdf_put_t1font(PDF *pdf, const char *name, long obj_id, int position, int embed, int encoding)
{
    if (pdf_failed(pdf) || pdf->font == nullptr || name == nullptr)
        return;
    pdf_loaded_font *loaded = pdf_find_loaded_font(pdf, name);
    bool standard = loaded == nullptr && pdf_is_base14font(name);
    // A standard font's dictionary names its encoding only: its metrics
    // are not needed again. Any other font's widths and descriptor come
    // from its metrics, read for this resource's encoding.
    if (!standard &&
        !take_metrics(pdf, name, encoding, loaded != nullptr ? loaded->afm_path : nullptr)) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't read metrics for font %s", name);
        return;
    }
    const char *encoding_name = encoding > PDF_BUILTIN && encoding <= PDF_WINANSI
                                    ? pdf_encoding_names[static_cast<std::size_t>(encoding)]
                                    : nullptr;
    // A loaded font goes by the name its metrics give it.
    const char *base_name =
        loaded != nullptr && pdf->font->font_name[0] != '\0' ? pdf->font->font_name : name;

    // The standard fonts: a short dictionary, never a descriptor or program.
    if (standard) {
        pdf_begin_obj(pdf, obj_id);
        pdf_printf(pdf, "<</Type /Font\n/Subtype /Type1\n/Name /F%d\n", position);
        if (encoding_name != nullptr)
            pdf_printf(pdf, "/Encoding /%s\n", encoding_name);
        pdf_puts(pdf, "/BaseFont ");
        pdf_put_name(pdf_out(pdf), name);
        pdf_puts(pdf, "\n>>\nendobj\n");
        return;
    }

    // The font program is looked for before anything of the font is
    // written; without it the font keeps its widths and descriptor. A
    // program embedded for another encoding already serves this one.
    long shared = shared_descriptor_of(pdf, name);
    pdf_t1data *t1 = nullptr;
    pdf_bytes whole{};
    long lengths[3] = {};
    bool read_whole = false;
    if (embed && shared == 0 && loaded == nullptr) {
        char *tried = nullptr;
        FILE *fontfile = pdf_open_font_file(pdf, name, "", &tried);
        // A program without the ASCII file of the font's own name may lie
        // beside it as a PFB, PFA or .t1 file, read whole.
        bool reported = false;
        for (const char *suffix : {".pfb", ".pfa", ".t1"}) {
            if (fontfile != nullptr || tried == nullptr || pdf_failed(pdf))
                break;
            char *other = nullptr;
            FILE *found = pdf_open_font_file(pdf, name, suffix, &other);
            if (found != nullptr) {
                std::fclose(found);
                read_whole = pdf_read_type1_program(pdf, other, &whole, lengths) == 0;
                reported = !read_whole;
            }
            PDF_free(other);
            if (found != nullptr)
                break;
        }
        if (reported && !pdf_failed(pdf))
            pdf_error(pdf, PDF_WARNING, "Font %s is written without its program", name);
        if (read_whole || reported || pdf_failed(pdf)) {
            // The program was read whole, or could not be.
            if (fontfile != nullptr)
                std::fclose(fontfile);
        } else if (fontfile == nullptr && tried == nullptr) {
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to embed font %s", name);
        } else if (fontfile == nullptr) {
            pdf_error(pdf, PDF_WARNING, "Couldn't open font file %s", tried);
        } else {
            t1 = static_cast<pdf_t1data *>(PDF_malloc(sizeof(pdf_t1data), "pdf_put_t1font"));
            if (t1 == nullptr) {
                std::fclose(fontfile);
                pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to embed font %s", name);
            } else {
                t1->fontfile = fontfile;
            }
        }
        PDF_free(tried);
    }

    // Widths of all 256 codes, 16 to a line.
    pdf_begin_obj(pdf, obj_id);
    pdf_printf(pdf, "<</Type /Font\n/Subtype /Type1\n/Name /F%d\n", position);
    pdf_puts(pdf, "/FirstChar 0\n/LastChar 255\n/Widths [\n");
    for (int line = 0; line < 16; ++line) {
        for (int i = 0; i < 16; ++i)
            pdf_printf(pdf, " %d", pdf->font->widths[line * 16 + i]);
        pdf_puts(pdf, "\n");
    }
    pdf_puts(pdf, "]\n");
    if (encoding_name != nullptr)
        pdf_printf(pdf, "/Encoding /%s\n", encoding_name);
    pdf_puts(pdf, "/BaseFont ");
    pdf_put_name(pdf_out(pdf), base_name);
    pdf_puts(pdf, "\n");
    long descriptor_id = shared != 0 ? shared : pdf_alloc_id(pdf);
    pdf_printf(pdf, "/FontDescriptor %ld 0 R\n>>\nendobj\n", descriptor_id);
    if (shared != 0)
        return;

    bool program = t1 != nullptr || read_whole || (embed && loaded != nullptr);
    long fontfile_id = program ? pdf_alloc_id(pdf) : 0;
    pdf_put_font_descriptor(pdf, base_name, descriptor_id, fontfile_id);
    if (t1 != nullptr) {
        pdf_put_font_file(pdf, fontfile_id, t1);
        std::fclose(t1->fontfile);
        PDF_free(t1);
    } else if (read_whole) {
        pdf_put_type1_program(pdf, whole, lengths, fontfile_id);
        pdf_bytes_release(&whole);
    } else if (program) {
        long kept[3] = {loaded->length1, loaded->length2, loaded->length3};
        pdf_put_type1_program(pdf, loaded->program, kept, fontfile_id);
    }
    // Only a descriptor with its program is shared: a font whose program
    // was missing tries again for its next encoding, and says so again.
    if (fontfile_id != 0 || loaded != nullptr)
        share_descriptor(pdf, name, descriptor_id);
}
