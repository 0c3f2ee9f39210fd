// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// opentype.cpp - TrueType and OpenType fonts: loading a face, its metrics, the codes of its glyphs.
#include "font_internal.h"

#include <hb-ot.h>
#include <hb.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Font descriptor flags (PDF flag bit n has the value 2^(n-1)).
constexpr long FLAG_FIXED_PITCH = 1;
constexpr long FLAG_SERIF = 2;
constexpr long FLAG_SYMBOLIC = 4;
constexpr long FLAG_ITALIC = 64;

// The licence bits of OS/2 fsType: 2 alone forbids embedding.
constexpr unsigned FSTYPE_RESTRICTED = 0x0002;

// Big-endian numbers of a table, 0 past its end.
unsigned read16(const unsigned char *data, unsigned size, unsigned at)
{
    // The last field that fits starts at size - 2: in a 4-byte table, offset 2 is read and offset
    // 3 gives 0. A missing table has size 0, so its null data pointer is not touched.
    if (at + 2 > size)
        return 0;
    return static_cast<unsigned>(data[at] << 8 | data[at + 1]);
}

// Two's complement from the unsigned reading: 0xFFFE is 65534, less 65536 gives -2. A field past
// the end is 0 here too.
int read_s16(const unsigned char *data, unsigned size, unsigned at)
{
    auto value = static_cast<int>(read16(data, size, at));
    return value >= 0x8000 ? value - 0x10000 : value;
}

std::uint32_t read32(const unsigned char *data, unsigned size, unsigned at)
{
    // Each half is bounds-checked by itself, so a table that ends between them yields the high
    // half with zeros below it.
    return static_cast<std::uint32_t>(read16(data, size, at)) << 16 | read16(data, size, at + 2);
}

// A table of the face, released when the holder goes.
struct Table {
    hb_blob_t *blob;
    // Points into the blob's own memory, so it is valid only while this holder keeps its
    // reference.
    const unsigned char *data;
    unsigned size;
    // A table the face lacks comes back as HarfBuzz's empty blob, which leaves size 0. Callers can
    // therefore read fields without asking first whether the table exists.
    Table(hb_face_t *face, hb_tag_t tag) : blob(hb_face_reference_table(face, tag))
    {
        data = reinterpret_cast<const unsigned char *>(hb_blob_get_data(blob, &size));
        if (data == nullptr)
            size = 0;
    }
    ~Table() { hb_blob_destroy(blob); }
    // A copy would give the same blob reference back twice.
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
};

// Font units in thousandths of the text size.
double thousandths(const pdf_loaded_font *f, double units)
{
    // With 2048 units per em, 1434 units come to about 700. The loader must have set upem before
    // anything here is converted.
    return units * 1000.0 / static_cast<double>(f->upem);
}

int rounded(double x)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also ends as 0.
    // The bound keeps the result well within an int.
    if (!(x > -1e9 && x < 1e9))
        return 0;
    return static_cast<int>(std::lround(x));
}

// The PostScript name as a PDF name may hold it plainly: printable ASCII
// without delimiters, at most 63 bytes; the file's own name when the
// font has none.
void take_ps_name(pdf_loaded_font *f)
{
    // HarfBuzz cuts the name to the buffer and ends it with a null, so the loop below finds its
    // end even when a name is longer than 127 bytes.
    char name[128] = {};
    unsigned length = sizeof name;
    hb_ot_name_get_utf8(f->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    std::size_t out = 0;
    for (std::size_t i = 0; name[i] != '\0' && out < sizeof f->ps_name - 1; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        // Unfit characters of the font's own name are dropped, so "My Font" becomes "MyFont". The
        // file name below gets a '-' in their place instead.
        if (c > 0x20 && c < 0x7F && std::strchr("()<>[]{}/%#", c) == nullptr)
            f->ps_name[out++] = static_cast<char>(c);
    }
    if (out == 0) {
        const char *base = std::strrchr(f->path, '/');
        base = base != nullptr ? base + 1 : f->path;
        // Copying stops at the first dot, not the last: "Some.Sans.ttf" gives "Some". A name that
        // begins with a dot gives nothing and falls through to the "F" below.
        for (std::size_t i = 0; base[i] != '\0' && base[i] != '.' && out < sizeof f->ps_name - 1;
             ++i) {
            auto c = static_cast<unsigned char>(base[i]);
            f->ps_name[out++] = c > 0x20 && c < 0x7F && std::strchr("()<>[]{}/%#", c) == nullptr
                                    ? static_cast<char>(c)
                                    : '-';
        }
    }
    if (out == 0)
        f->ps_name[out++] = 'F';
    f->ps_name[out] = '\0';
}

// The descriptor's values from head, hhea/OS/2, post and the style.
void take_metrics(pdf_loaded_font *f)
{
    // Needs f->face, f->font and f->upem. The four signed fields from offset 36 on are xMin, yMin,
    // xMax and yMax.
    Table head(f->face, HB_TAG('h', 'e', 'a', 'd'));
    f->bbox.llx = rounded(thousandths(f, read_s16(head.data, head.size, 36)));
    f->bbox.lly = rounded(thousandths(f, read_s16(head.data, head.size, 38)));
    f->bbox.urx = rounded(thousandths(f, read_s16(head.data, head.size, 40)));
    f->bbox.ury = rounded(thousandths(f, read_s16(head.data, head.size, 42)));

    hb_position_t value = 0;
    // A font made by hb_font_create is scaled to its units per em, so these positions are plain
    // font units and thousandths applies to them directly.
    hb_ot_metrics_get_position_with_fallback(f->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER,
                                             &value);
    f->ascent = rounded(thousandths(f, value));
    hb_ot_metrics_get_position_with_fallback(f->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER,
                                             &value);
    f->descent = rounded(thousandths(f, value));
    // PDF counts the descent below the baseline as negative, so a font that gives 250 is recorded
    // as -250.
    if (f->descent > 0)
        f->descent = -f->descent;
    hb_ot_metrics_get_position_with_fallback(f->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &value);
    f->cap_height = rounded(thousandths(f, value));
    // With neither metric in the font, the vertical extent of its bounding box stands in, so this
    // has to come after bbox is filled.
    if (f->ascent == 0 && f->descent == 0) {
        f->ascent = f->bbox.ury;
        f->descent = f->bbox.lly;
    }

    Table post(f->face, HB_TAG('p', 'o', 's', 't'));
    // italicAngle is a signed 16.16 fixed-point number: 0xFFF40000 is -12.0. A missing post table
    // gives angle 0 and a font that is not fixed-pitch.
    double angle =
        static_cast<double>(static_cast<std::int32_t>(read32(post.data, post.size, 4))) / 65536.0;
    f->italic_angle = rounded(angle);
    bool fixed = read32(post.data, post.size, 12) != 0;

    // The stem width is guessed from the weight class, as the font gives
    // no stem of its own: 400 gives 95, 700 gives 169.
    Table os2(f->face, HB_TAG('O', 'S', '/', '2'));
    unsigned weight = os2.size >= 6 ? read16(os2.data, os2.size, 4) : 400;
    // Weights outside the range, 0 included, count as regular. The clamp keeps stem_v between 22
    // (weight 100) and 242 (weight 1000).
    if (weight < 100 || weight > 1000)
        weight = 400;
    f->stem_v = rounded(10 + 220 * (static_cast<double>(weight) - 50) / 900);
    // sFamilyClass 1 to 7 are the serif classes.
    unsigned family_class = os2.size >= 32 ? read16(os2.data, os2.size, 30) >> 8 : 0;
    // Only bit 0, italic, is used below.
    unsigned fs_selection = os2.size >= 64 ? read16(os2.data, os2.size, 62) : 0;

    // Always symbolic, as the codes written are glyph numbers or CIDs and not those of a standard
    // Latin character set.
    f->flags = FLAG_SYMBOLIC;
    if (fixed)
        f->flags |= FLAG_FIXED_PITCH;
    if (family_class >= 1 && family_class <= 7)
        f->flags |= FLAG_SERIF;
    // Tests the unrounded angle, so a slant of -0.4 sets the flag although italic_angle is stored
    // as 0.
    if (angle != 0 || (fs_selection & 1) != 0)
        f->flags |= FLAG_ITALIC;
}

bool has_table(hb_face_t *face, hb_tag_t tag)
{
    // A table that is present but empty counts as absent.
    Table t(face, tag);
    return t.size > 0;
}

// The header tables that readers check before anything else: head's
// magic number, units per em and offset format, hhea's count of metrics,
// maxp's version. HarfBuzz takes damaged values for defaults; a reader's
// font engine refuses the font.
bool headers_sound(hb_face_t *face, unsigned glyph_count)
{
    Table head(face, HB_TAG('h', 'e', 'a', 'd'));
    Table hhea(face, HB_TAG('h', 'h', 'e', 'a'));
    Table maxp(face, HB_TAG('m', 'a', 'x', 'p'));
    unsigned upem = read16(head.data, head.size, 18);
    unsigned loca_format = read16(head.data, head.size, 50);
    unsigned metrics = read16(hhea.data, hhea.size, 34);
    std::uint32_t version = read32(maxp.data, maxp.size, 0);
    // The size tests are needed beside the value tests: a truncated head would read its offset
    // format as 0, which is a valid value. The two maxp versions are 0.5, used with CFF outlines,
    // and 1.0, used with TrueType ones.
    return head.size >= 54 && read32(head.data, head.size, 12) == 0x5F0F3CF5 && upem >= 16 &&
           upem <= 16384 && loca_format <= 1 && hhea.size >= 36 && metrics >= 1 &&
           metrics <= glyph_count && (version == 0x00005000 || version == 0x00010000);
}

// Refuses the face with a warning; always -1.
int refuse(PDF *pdf, const char *path, const char *why)
{
    pdf_error(pdf, PDF_WARNING, "Font file %s can't be used: %s", path, why);
    return -1;
}

} // namespace

void pdf_release_opentype(pdf_loaded_font *f)
{
    // HarfBuzz's destroy calls accept null, so a font whose loading stopped halfway can be
    // released too, provided the fields not yet reached are null. Font, face and blob are
    // reference-counted, so their order here is free.
    hb_font_destroy(f->font);
    hb_face_destroy(f->face);
    hb_blob_destroy(f->blob);
    hb_set_destroy(f->used_glyphs);
    hb_set_destroy(f->warned);
    f->font = nullptr;
    f->face = nullptr;
    f->blob = nullptr;
    f->used_glyphs = nullptr;
    f->warned = nullptr;
    PDF_free(f->cid_of_gid);
    PDF_free(f->text_of_code);
    f->cid_of_gid = nullptr;
    f->text_of_code = nullptr;
    pdf_bytes_release(&f->texts);
}

// HarfBuzz reads the file through a mapping of it, so a font costs what
// its file holds and is never copied; its tables are checked by
// HarfBuzz's own sanitizer, which turns a damaged table into an empty one.
int pdf_load_opentype(PDF *pdf, pdf_loaded_font *f, const char *path, unsigned index)
{
    // Returns 0 on success and -1 after reporting an error. On failure, whatever was already made
    // stays in f, for pdf_release_opentype to give back.
    f->blob = hb_blob_create_from_file_or_fail(path);
    if (f->blob == nullptr) {
        pdf_error(pdf, PDF_WARNING, "Couldn't read font file %s: %s", path, std::strerror(errno));
        return -1;
    }
    unsigned faces = hb_face_count(f->blob);
    if (faces == 0)
        return refuse(pdf, path, "it holds no font that can be read");
    // Font numbers start at 0: a collection of four takes 0 to 3, a plain font file only 0.
    if (index >= faces) {
        pdf_error(pdf, PDF_WARNING, "Font file %s holds %u font%s: there is no font number %u",
                  path, faces, faces == 1 ? "" : "s", index);
        return -1;
    }
    f->face_index = index;
    f->face = hb_face_create(f->blob, index);
    // Read before the header check, which compares hhea's count of metrics with it.
    f->glyph_count = hb_face_get_glyph_count(f->face);
    f->upem = hb_face_get_upem(f->face);
    if (f->glyph_count == 0)
        return refuse(pdf, path, "it has no glyphs");
    if (!has_table(f->face, HB_TAG('h', 'e', 'a', 'd')) ||
        !has_table(f->face, HB_TAG('h', 'h', 'e', 'a')) ||
        !has_table(f->face, HB_TAG('h', 'm', 't', 'x')))
        return refuse(pdf, path, "its head, hhea or hmtx table is missing or damaged");
    if (!headers_sound(f->face, f->glyph_count))
        return refuse(pdf, path, "its head, hhea or maxp table is damaged");
    if (!has_table(f->face, HB_TAG('c', 'm', 'a', 'p')))
        return refuse(pdf, path, "it has no character map (cmap table)");
    f->used_glyphs = hb_set_create();
    f->warned = hb_set_create();
    hb_set_t *unicodes = hb_set_create();
    hb_face_collect_unicodes(f->face, unicodes);
    bool mapped = !hb_set_is_empty(unicodes);
    // hb_set_create does not return null when memory runs out but an inert set, so failure has to
    // be asked for. This is settled before mapped is used, as a failed collection would otherwise
    // pass for a cmap without characters.
    bool sets = hb_set_allocation_successful(f->used_glyphs) &&
                hb_set_allocation_successful(f->warned) && hb_set_allocation_successful(unicodes);
    hb_set_destroy(unicodes);
    if (!sets) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to load font %s", path);
        return -1;
    }
    if (!mapped)
        return refuse(pdf, path, "its character map (cmap table) maps no character");

    {
        Table os2(f->face, HB_TAG('O', 'S', '/', '2'));
        // Only the low four bits are compared, and as a whole: 0x0002 is refused, while 0x0006 or
        // 0x0102 & 0x000F differ in that the first passes and the second is refused. Without an
        // OS/2 table the value reads as 0 and the font is accepted.
        if ((read16(os2.data, os2.size, 8) & 0x000F) == FSTYPE_RESTRICTED)
            return refuse(pdf, path, "its licence forbids embedding it (OS/2 fsType 2)");
    }

    bool glyf = has_table(f->face, HB_TAG('g', 'l', 'y', 'f')) &&
                has_table(f->face, HB_TAG('l', 'o', 'c', 'a'));
    Table cff(f->face, HB_TAG('C', 'F', 'F', ' '));
    // TrueType outlines win when a font has both kinds, and their codes are simply the glyph
    // numbers.
    if (glyf) {
        f->kind = FONT_TRUETYPE;
        f->code_count = f->glyph_count;
    } else if (cff.size > 0) {
        bool cid_keyed = false;
        bool damaged = false;
        f->cid_of_gid = pdf_cff_cids(cff.data, cff.size, f->glyph_count, &cid_keyed, &damaged);
        // Damage is tested first; after it, a null array for a CID-keyed font can only be a failed
        // allocation, which is fatal and not a mere warning.
        if (damaged)
            return refuse(pdf, path, "its CFF table is damaged");
        if (cid_keyed && f->cid_of_gid == nullptr) {
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to load font %s", path);
            return -1;
        }
        f->kind = cid_keyed ? FONT_CFF_CID : FONT_CFF_NAMES;
        f->code_count = f->glyph_count;
        if (cid_keyed) {
            // Codes are CIDs here and may have gaps: three glyphs with CIDs 0, 5 and 900 need a
            // code_count of 901, so that every CID is a valid index into text_of_code.
            unsigned highest = 0;
            for (unsigned g = 0; g < f->glyph_count; ++g)
                highest = f->cid_of_gid[g] > highest ? f->cid_of_gid[g] : highest;
            f->code_count = highest + 1;
        }
    } else if (has_table(f->face, HB_TAG('C', 'F', 'F', '2'))) {
        return refuse(pdf, path, "its outlines are CFF2, which PDF cannot embed");
    } else {
        return refuse(pdf, path, "it has no outlines (glyf or CFF table)");
    }

    f->text_of_code = static_cast<std::uint32_t *>(
        PDF_malloc(sizeof(std::uint32_t) * f->code_count, "PDF_load_font"));
    if (f->text_of_code == nullptr) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory to load font %s", path);
        return -1;
    }
    // The font must exist before take_metrics, which asks it for ascender, descender and cap
    // height.
    f->font = hb_font_create(f->face);
    take_ps_name(f);
    take_metrics(f);
    return 0;
}

double pdf_opentype_width(const pdf_loaded_font *f, unsigned gid)
{
    // The advance in thousandths, left unrounded for /W; pdf_opentype_record rounds it for its
    // table.
    return thousandths(f, hb_font_get_glyph_h_advance(f->font, gid));
}

unsigned pdf_opentype_code(const pdf_loaded_font *f, unsigned gid)
{
    // Fonts with a CID array translate the glyph number, and one out of range becomes code 0. For
    // the others, code and glyph number are the same.
    if (f->cid_of_gid != nullptr)
        return gid < f->glyph_count ? f->cid_of_gid[gid] : 0;
    return gid;
}

void pdf_opentype_record(PDF *pdf, const pdf_loaded_font *f)
{
    PDF_font *font = pdf->font;
    // Size and encoding outlive the reset below; everything else in the record is the new font's,
    // or zero.
    double size = font->size;
    int encoding = font->encoding;
    *font = PDF_font{};
    font->size = size;
    font->encoding = encoding;
    // Copies the full width of font_name, so ps_name must be at least as large.
    std::memcpy(font->font_name, f->ps_name, sizeof font->font_name);
    std::memcpy(font->encoding_scheme, "FontSpecific", sizeof "FontSpecific");
    font->italic_angle = f->italic_angle;
    font->is_fixed_pitch = (f->flags & FLAG_FIXED_PITCH) != 0;
    font->font_bbox = f->bbox;
    font->cap_height = f->cap_height;
    font->ascender = f->ascent;
    font->descender = f->descent;
    font->std_vw = f->stem_v;
    hb_position_t value = 0;
    // Asked without a fallback, unlike the metrics at loading: a font that has no underline values
    // leaves the fields 0.
    if (hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &value))
        font->underline_position = rounded(thousandths(f, value));
    if (hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &value))
        font->underline_thickness = rounded(thousandths(f, value));
    // Each c is looked up as a Unicode character, so the table covers U+0000 to U+00FF. Characters
    // the font doesn't map keep width 0.
    for (unsigned c = 0; c < 256; ++c) {
        hb_codepoint_t gid = 0;
        if (hb_font_get_nominal_glyph(f->font, c, &gid))
            font->widths[c] = rounded(pdf_opentype_width(f, gid));
    }
}

// Ties a code to its UTF-16 text for /ToUnicode. True means the code now stands for exactly this
// text, whether stored just now or earlier; a code never changes its text once it has one.
bool pdf_opentype_map(PDF *pdf, pdf_loaded_font *f, unsigned code, const std::uint16_t *text,
                      std::size_t units)
{
    if (code >= f->code_count || units == 0 || units > 512)
        return false;
    // An entry is the record's offset in texts plus 1, which leaves 0 to mean no text. A record is
    // a big-endian unit count followed by the units: "A" stored first is 00 01 00 41 with entry 1,
    // and the next record gets entry 5. put_to_unicode reads the same layout.
    std::uint32_t at = f->text_of_code[code];
    if (at != 0) {
        const unsigned char *kept = f->texts.data + at - 1;
        std::size_t kept_units = static_cast<std::size_t>(kept[0] << 8 | kept[1]);
        if (kept_units != units)
            return false;
        for (std::size_t i = 0; i < units; ++i) {
            if ((kept[2 + 2 * i] << 8 | kept[3 + 2 * i]) != text[i])
                return false;
        }
        return true;
    }
    // The texts of a font stay well below 4 GB: a code holds at most 512
    // units, and there are at most 65536 codes.
    std::size_t offset = f->texts.size;
    unsigned char length[2] = {static_cast<unsigned char>(units >> 8),
                               static_cast<unsigned char>(units & 0xFF)};
    bool stored = pdf_bytes_append(&f->texts, length, 2);
    for (std::size_t i = 0; stored && i < units; ++i) {
        unsigned char unit[2] = {static_cast<unsigned char>(text[i] >> 8),
                                 static_cast<unsigned char>(text[i] & 0xFF)};
        stored = pdf_bytes_append(&f->texts, unit, 2);
    }
    if (!stored) {
        // Drops the half-written record; the code's entry is still 0, so nothing refers to it.
        f->texts.size = offset;
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for the text of font %s",
                  f->name);
        return false;
    }
    // Set only once the whole record is stored, so an entry never leads to an incomplete text.
    f->text_of_code[code] = static_cast<std::uint32_t>(offset + 1);
    return true;
}

bool pdf_bytes_append(pdf_bytes *b, const void *data, std::size_t size)
{
    // Nothing to add succeeds at once, even with a null data pointer.
    if (size == 0)
        return true;
    if (b->size + size > b->capacity) {
        // Doubling keeps repeated small appends cheap: adding 500 bytes to 200 held in 256 goes
        // through 512 to 1024.
        std::size_t capacity = b->capacity > 0 ? b->capacity : 256;
        while (capacity < b->size + size)
            capacity *= 2;
        auto *grown = static_cast<unsigned char *>(PDF_malloc(capacity, "pdf_bytes_append"));
        // The old buffer is still untouched here, so a failed append loses nothing already held.
        if (grown == nullptr)
            return false;
        if (b->size > 0)
            std::memcpy(grown, b->data, b->size);
        // The old buffer goes before data is copied, so data must not point into b itself.
        PDF_free(b->data);
        b->data = grown;
        b->capacity = capacity;
    }
    std::memcpy(b->data + b->size, data, size);
    b->size += size;
    return true;
}

void pdf_bytes_release(pdf_bytes *b)
{
    // The reset to an empty buffer lets b be appended to again, starting from 256 bytes.
    PDF_free(b->data);
    *b = pdf_bytes{};
}
