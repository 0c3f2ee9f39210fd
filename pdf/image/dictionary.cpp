// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// dictionary.cpp - the one image dictionary writer, for XObjects and inline images alike.
#include "image_internal.h"

#include <cstdarg>
#include <cstdio>

const std::array<const char *, 7> pdf_filter_names = {
    "", "LZWDecode", "RunLengthDecode", "CCITTFaxDecode", "DCTDecode", "FlateDecode", "JPXDecode"};

const std::array<const char *, 9> pdf_colorspace_names = {"DeviceGray", "DeviceRGB", "DeviceCMYK",
                                                          "CalGray",    "CalRGB",    "Lab",
                                                          "Indexed",    "Pattern",   "Separation"};

namespace {

// The inline forms, by the same positions. Inline images have no form for
// the colour spaces that need an object of their own, nor for JPEG 2000
// (which PDF keeps out of content streams).
constexpr std::array<const char *, 7> inline_filter_names = {"",    "LZW", "RL",   "CCF",
                                                             "DCT", "Fl",  nullptr};
constexpr std::array<const char *, 9> inline_colorspace_names = {
    "G", "RGB", "CMYK", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The keys both forms write, in their order.
enum { KEY_WIDTH, KEY_HEIGHT, KEY_BITS, KEY_COLORSPACE, KEY_DECODE };
struct key_names {
    const char *full;
    const char *abbreviated;
};
constexpr key_names keys[] = {{"Width", "W"},
                              {"Height", "H"},
                              {"BitsPerComponent", "BPC"},
                              {"ColorSpace", "CS"},
                              {"Decode", "D"}};

const char *key(int which, bool inline_form)
{
    return inline_form ? keys[which].abbreviated : keys[which].full;
}

// A hand-filled record may carry any value; outside the table it counts as
// no filter.
PDF_filter image_filter(const PDF_image *image)
{
    int f = static_cast<int>(image->filter);
    return f >= 0 && static_cast<std::size_t>(f) < pdf_filter_names.size() ? image->filter
                                                                           : PDF_FILTER_NONE;
}

// The palette holds at most 256 entries; a larger count would read past it.
int palette_entries(const PDF_image *image)
{
    if (image->palette_size < 0)
        return 0;
    return image->palette_size > 256 ? 256 : image->palette_size;
}

void write_colorspace(PDF *pdf, const PDF_image *image, bool inline_form,
                      const pdf_image_objects &objects)
{
    int c = static_cast<int>(image->colorspace);
    bool known = c >= 0 && static_cast<std::size_t>(c) < pdf_colorspace_names.size();
    std::size_t at = known ? static_cast<std::size_t>(c) : 0;
    pdf_printf(pdf, "/%s ", key(KEY_COLORSPACE, inline_form));
    if (inline_form) {
        if (known && inline_colorspace_names[at] != nullptr)
            pdf_printf(pdf, "/%s\n", inline_colorspace_names[at]);
        return;
    }
    // An ICC profile stands for the device space (of the palette's
    // entries, for a palette image).
    char icc[48] = "";
    if (objects.icc != 0)
        std::snprintf(icc, sizeof icc, "[/ICCBased %ld 0 R]", objects.icc);
    if (image->indexed != 0) {
        // Palette entries are RGB triples whatever the base space says.
        pdf_printf(pdf, "[/Indexed %s %d %ld 0 R ]\n", objects.icc != 0 ? icc : "/DeviceRGB",
                   palette_entries(image) - 1, objects.palette);
    } else if (objects.icc != 0) {
        pdf_printf(pdf, "%s\n", icc);
    } else {
        pdf_printf(pdf, "/%s\n", known ? pdf_colorspace_names[at] : "");
    }
}

// The parameters of the image's own filter as a dictionary; false when it
// has none to write.
bool decode_parms(const PDF_image *image, PDF_filter filter, char (&text)[160])
{
    const PDF_decode_parms &p = image->parms;
    if (filter == PDF_FILTER_CCITT) {
        // /Columns defaults to 1728, the width of a fax page: any other
        // width must be named, or readers decode the rows at the wrong
        // length. A fax-wide record without parameters writes none, as it
        // always has.
        const PDF_ccitt_parms &c = image->ccitt;
        unsigned columns = p.columns > 0 ? static_cast<unsigned>(p.columns) : image->width;
        if (columns == 1728 && c.k == 0 && c.black_is_1 == 0 && c.encoded_byte_align == 0 &&
            c.end_of_line == 0)
            return false;
        std::snprintf(text, sizeof text, "<</K %d /Columns %u /Rows %u%s%s%s>>", c.k, columns,
                      image->height, c.black_is_1 != 0 ? " /BlackIs1 true" : "",
                      c.encoded_byte_align != 0 ? " /EncodedByteAlign true" : "",
                      c.end_of_line != 0 ? " /EndOfLine true" : "");
        return true;
    }
    if (filter != PDF_FILTER_LZW && (filter != PDF_FILTER_FLATE || p.predictor <= 1))
        return false;
    int n = std::snprintf(text, sizeof text, "<<");
    if (p.predictor > 1) {
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "/Predictor %d",
                           p.predictor);
        const std::pair<const char *, int> entries[] = {{"Colors", p.colors},
                                                        {"BitsPerComponent", p.bits_per_component},
                                                        {"Columns", p.columns}};
        for (const auto &[name, value] : entries) {
            if (value > 0)
                n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " /%s %d",
                                   name, value);
        }
    }
    if (filter == PDF_FILTER_LZW)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%s/EarlyChange %d",
                           p.predictor > 1 ? " " : "", p.early_change);
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ">>");
    return true;
}

} // namespace

namespace {

// The components the samples of a device space have; 0 for another space.
unsigned device_components(PDF_colorspace space)
{
    switch (space) {
    case PDF_DEVICE_GRAY:
        return 1;
    case PDF_DEVICE_RGB:
        return 3;
    case PDF_DEVICE_CMYK:
        return 4;
    default:
        return 0;
    }
}

const char *describe(char (&why)[200], const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

const char *describe(char (&why)[200], const char *format, ...)
{
    va_list args;
    va_start(args, format);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::vsnprintf(why, sizeof why, format, args);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    va_end(args);
    return why;
}

} // namespace

const char *pdf_image_problem(const PDF_image *image, bool inline_form, char (&why)[200])
{
    if (image->src.fill == nullptr)
        return "it has no data source";
    if (image->width == 0 || image->height == 0)
        return describe(why, "it has no pixels (%u by %u)", image->width, image->height);
    if (image->width > pdf_max_image_side || image->height > pdf_max_image_side ||
        static_cast<unsigned long long>(image->width) * image->height > pdf_max_image_pixels)
        return describe(why,
                        "it is %u by %u pixels, more than PDF readers draw (at most %llu on a "
                        "side and %llu in all)",
                        image->width, image->height, pdf_max_image_side, pdf_max_image_pixels);
    // JPEG 2000 data state their own depth (12 bits, say, or one for each
    // component), which the dictionary then leaves to them.
    int bpc = image->bpc;
    bool own_depth = image->filter == PDF_FILTER_JPX;
    if (!own_depth && bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
        return describe(why,
                        "it has %d bits per component, which PDF does not know (1, 2, 4, 8 "
                        "or 16)",
                        bpc);
    unsigned needed = device_components(image->colorspace);
    if (needed == 0) {
        int space = static_cast<int>(image->colorspace);
        char named[32];
        if (space >= 0 && static_cast<std::size_t>(space) < pdf_colorspace_names.size())
            std::snprintf(named, sizeof named, "/%s",
                          pdf_colorspace_names[static_cast<std::size_t>(space)]);
        else
            std::snprintf(named, sizeof named, "number %d", space);
        return describe(why,
                        "its colour space %s is none that the library writes for an image (a "
                        "device space, its palette marked by `indexed`)",
                        named);
    }
    if (image->indexed != 0) {
        // A palette's entries are RGB triples; its samples are indices.
        if (inline_form)
            return "an inline image cannot have a palette";
        if (image->components != 1 && image->components != 3)
            return describe(why, "its palette image has %u colour components (1 expected)",
                            image->components);
        if (bpc > 8)
            return describe(why, "its palette indices have %d bits (8 at most)", bpc);
        if (image->palette_size < 1)
            return "its palette is empty";
    } else if (image->components != needed) {
        return describe(why, "it has %u colour components, but /%s has %u", image->components,
                        pdf_colorspace_names[static_cast<std::size_t>(image->colorspace)], needed);
    }
    int values = 2 * static_cast<int>(image->indexed != 0 ? 1 : image->components);
    if (!inline_form && image->mask_count != 0 && image->mask_count != values)
        return describe(why, "its colour-key mask has %d values (%d expected)", image->mask_count,
                        values);
    const PDF_image *mask = image->soft_mask;
    if (!inline_form && mask != nullptr && mask != image) {
        char inner[200];
        const char *problem = nullptr;
        if (mask->colorspace != PDF_DEVICE_GRAY || mask->components != 1 || mask->indexed != 0)
            problem = "it is not one DeviceGray component";
        else
            problem = pdf_image_problem(mask, false, inner);
        if (problem != nullptr)
            return describe(why, "its soft mask cannot be written: %s", problem);
    }
    return nullptr;
}

const char *pdf_device_space(int components)
{
    switch (components) {
    case 1:
        return "DeviceGray";
    case 3:
        return "DeviceRGB";
    case 4:
        return "DeviceCMYK";
    default:
        return nullptr;
    }
}

int PDF_image_minor_version(const PDF_image *image)
{
    if (image == nullptr)
        return 1;
    int minor = 1;
    auto need = [&minor](bool when, int version) {
        if (when && version > minor)
            minor = version;
    };
    need(image->filter == PDF_FILTER_FLATE, 2);
    need(image->icc.fill != nullptr, 3);
    need(image->mask_count > 0, 3);
    need(image->soft_mask != nullptr, 4);
    need(image->bpc == 16, 5);
    need(image->filter == PDF_FILTER_JPX, 5);
    need(true, image->data_minor_version);
    if (image->soft_mask != nullptr && image->soft_mask != image)
        need(true, PDF_image_minor_version(image->soft_mask));
    return minor;
}

int pdf_image_procset(const PDF_image *image)
{
    return image->components == 3 || image->indexed != 0 ? PROCSET_IMAGEC : PROCSET_IMAGEB;
}

void pdf_write_image_entries(PDF *pdf, const PDF_image *image, bool inline_form, int coding,
                             const pdf_image_objects &objects)
{
    pdf_printf(pdf, "/%s %u\n", key(KEY_WIDTH, inline_form), image->width);
    pdf_printf(pdf, "/%s %u\n", key(KEY_HEIGHT, inline_form), image->height);
    // JPEG 2000 data state their own depth, which may be none that the key
    // takes (12 bits, or a depth per component): it is written only when
    // it is one that PDF knows.
    int bpc = image->bpc;
    bool jpx = image->filter == PDF_FILTER_JPX;
    if (!jpx || bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16)
        pdf_printf(pdf, "/%s %d\n", key(KEY_BITS, inline_form), bpc);
    if (image->own_colour_space == 0 || inline_form)
        write_colorspace(pdf, image, inline_form, objects);

    // Adobe's programs store CMYK JPEG samples inverted; the Decode array
    // turns them back, or every reader shows a colour negative. A grey
    // image whose 0 is white is turned the same way.
    if ((image->components == 4 && image->adobe != 0) || image->inverted != 0) {
        unsigned n = image->components >= 1 && image->components <= 4 ? image->components : 1;
        pdf_printf(pdf, "/%s [", key(KEY_DECODE, inline_form));
        for (unsigned i = 0; i < n; ++i)
            pdf_printf(pdf, "%s1 0", i > 0 ? " " : "");
        pdf_puts(pdf, "]\n");
    }

    if (!inline_form && objects.soft_mask != 0)
        pdf_printf(pdf, "/SMask %ld 0 R\n", objects.soft_mask);
    if (!inline_form && image->mask_count > 0) {
        int count = image->mask_count > 8 ? 8 : image->mask_count;
        pdf_puts(pdf, "/Mask [");
        for (int i = 0; i < count; ++i)
            pdf_printf(pdf, "%s%d", i > 0 ? " " : "", image->mask[i]);
        pdf_puts(pdf, "]\n");
    }

    PDF_filter filter = image_filter(image);
    std::size_t f = static_cast<std::size_t>(filter);
    char parms[160];
    bool has_parms = decode_parms(image, filter, parms);
    pdf_write_filters(pdf, coding, inline_form ? inline_filter_names[f] : pdf_filter_names[f],
                      has_parms ? parms : nullptr, !inline_form, inline_form);
}
