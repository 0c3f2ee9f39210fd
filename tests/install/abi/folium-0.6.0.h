/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* folium.h - public interface of the Folium PDF writer (C99 and C++). */
#ifndef FOLIUM_H
#define FOLIUM_H

#include <stdarg.h>
#include <stdio.h>

#if defined(_WIN32) && defined(FOLIUM_SHARED)
#define FOLIUM_API __declspec(dllexport)
#elif defined(__GNUC__)
#define FOLIUM_API __attribute__((visibility("default")))
#else
#define FOLIUM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Reports and memory                                                  */
/* ------------------------------------------------------------------ */

/* Report levels passed to the error handler. The default handler prints
   notes and warnings and returns; it ends the program with status 99 for
   a fatal error and with 88 for an internal error. */
enum { PDF_NOTE = 1, PDF_WARNING = 2, PDF_FATAL_ERROR = 3, PDF_INTERNAL_ERROR = 4 };

/* An error handler receives the level, a printf-style format and its
   values. A handler that returns from PDF_FATAL_ERROR or
   PDF_INTERNAL_ERROR gets a document that stops writing where a table
   would overflow (see PDF_close); elsewhere the operation goes on. */
typedef void (*PDF_error_handler)(int level, const char *format, va_list args);

/* Returns a zero-filled block of `size` bytes, or null after printing
   "FOLIUM: couldn't allocate memory in <caller>!" on standard error.
   Release the block with PDF_free. */
FOLIUM_API void *PDF_malloc(size_t size, const char *caller);
FOLIUM_API void PDF_free(void *block);

/* ------------------------------------------------------------------ */
/* Records                                                             */
/* ------------------------------------------------------------------ */

typedef struct PDF_s PDF;
struct PDF_internal_s;

/* Options and document information. Obtain one from PDF_get_info; from
   PDF_open on it belongs to the document and PDF_close releases it.
   The texts stay the caller's and must stay valid until PDF_close; the
   five information texts are written verbatim, so a caller supplies its
   own escapes for parentheses and backslashes. */
typedef struct PDF_info_s {
    int binary_mode; /* nonzero: raw stream data; 0: ASCII85/hex streams */
    PDF_error_handler error_handler;
    const char *keywords;
    const char *subject;
    const char *title;
    const char *creator;
    const char *author;
    const char *font_path; /* where AFM and font files are looked for */
    /* Fields added later. PDF_get_info sets them to 0, which keeps the
       meaning of the fields above alone. */
    int compress;            /* nonzero: content streams and embedded font programs are
                                Flate-compressed (PDF 1.2) */
    int minor_version;       /* the header names at least PDF 1.<minor_version> (0: 1.1); the
                                library raises it to what the options above need. A
                                document that later uses a feature of a higher version
                                (see PDF_image_minor_version) gets one warning for it, as
                                the header is written first and never again */
    long long creation_time; /* nonzero: /CreationDate is this time, in seconds since
                                1970-01-01 UTC, written in UTC; 0: now, local time */
} PDF_info;

/* One outline entry (bookmark). The title is not copied. */
typedef struct PDF_outline_s {
    long obj_id;
    long parent_id;
    long prev_id;
    long next_id;
    long page_id;
    const char *title;
} PDF_outline;

/* One node of the document's font or XObject resource list. */
typedef struct PDF_resource_s {
    char name[16];   /* "/F<n>" or "/I<n>" */
    char *font_name; /* owned copy; null for XObject nodes */
    long obj_id;
    struct PDF_resource_s *next;
} PDF_resource;

/* A bounding box in AFM units. */
typedef struct AFM_bbox_s {
    int llx;
    int lly;
    int urx;
    int ury;
} AFM_bbox;

/* Encoding numbers for PDF_set_font. */
typedef enum PDF_encoding_e {
    BUILTIN = 0,
    PDFDOC = 1,
    MACROMAN = 2,
    MACEXPERT = 3,
    WINANSI = 4
} PDF_encoding;

/* The document's font record: the current selection's size and encoding
   and the metrics of the AFM file read last. */
typedef struct PDF_font_s {
    double size;
    char font_name[64];
    char weight[64];
    char encoding_scheme[64];
    double italic_angle;
    int is_fixed_pitch;
    AFM_bbox font_bbox;
    int underline_position;
    int underline_thickness;
    int cap_height;
    int ascender;
    int descender;
    int std_vw;
    int std_hw;
    int encoding; /* a PDF_encoding value */
    int widths[256];
} PDF_font;

/* A transformation matrix, the operands of "cm" and "Tm". */
typedef struct PDF_matrix_s {
    double a;
    double b;
    double c;
    double d;
    double e;
    double f;
} PDF_matrix;

/* A pull-style source of stream data. Its contract with every consumer:
     - init(pdf, src) is called once, before the first fill;
     - fill(pdf, src) is called whenever the current chunk is used up,
       until it returns 0. A non-zero return means it set next_byte and
       bytes_available afresh; a source that feeds the ASCII85 encoder
       delivers at least one byte with every non-zero return;
     - terminate(pdf, src) is called once after the last fill, on every
       path, and releases what init acquired.
   The source owns buffer_start when init allocated it. */
typedef struct PDF_data_source_s PDF_data_source;
struct PDF_data_source_s {
    unsigned char *next_byte;
    long bytes_available;
    void (*init)(PDF *pdf, PDF_data_source *src);
    int (*fill)(PDF *pdf, PDF_data_source *src);
    void (*terminate)(PDF *pdf, PDF_data_source *src);
    unsigned char *buffer_start;
    long buffer_length;
    void *private_data;
};

/* Compression of image data; positions in pdf_filter_names. */
typedef enum PDF_filter_e {
    NONE = 0,
    LZW = 1,
    RUNLENGTH = 2,
    CCITT = 3,
    DCT = 4,
    FLATE = 5
} PDF_filter;

/* Colour spaces; positions in pdf_colorspace_names. */
typedef enum PDF_colorspace_e {
    DEVICE_GRAY = 0,
    DEVICE_RGB = 1,
    DEVICE_CMYK = 2,
    CAL_GRAY = 3,
    CAL_RGB = 4,
    LAB = 5,
    INDEXED = 6,
    PATTERN = 7,
    SEPARATION = 8
} PDF_colorspace;

/* Parameters of an image's own filter, written as its /DecodeParms.
   A zero-filled record writes none for Flate and /EarlyChange 0 for LZW. */
typedef struct PDF_decode_parms_s {
    int predictor;          /* Flate and LZW: /Predictor, when above 1 (PNG: 10 to 15) */
    int colors;             /* with a predictor: /Colors, when above 0 */
    int bits_per_component; /* with a predictor: /BitsPerComponent, when above 0 */
    int columns;            /* with a predictor: /Columns, when above 0 */
    int early_change;       /* LZW: /EarlyChange, always written for LZW */
} PDF_decode_parms;

/* An opened image. Made by a reader (PDF_open_JPEG) or filled by hand,
   released by PDF_close_image. `filename` is not copied. A record filled
   by hand starts zero-filled, so that the fields at its end keep their
   meaning of "none". */
typedef struct PDF_image_s PDF_image;
struct PDF_image_s {
    FILE *fp;
    const char *filename;
    unsigned int width;
    unsigned int height;
    int bpc;
    unsigned int components;
    PDF_filter filter;
    PDF_colorspace colorspace;
    int indexed;
    int palette_size;
    unsigned char palette[256][3];
    int adobe;
    long header_offset;
    double dpi;
    int number;
    PDF_data_source src;
    void (*close)(PDF *pdf, PDF_image *image);
    /* Decode parameters of `filter` (see PDF_decode_parms). */
    PDF_decode_parms parms;
    /* A soft mask: a DeviceGray image of the same width and height whose
       samples are the opacity, written as the image's /SMask (PDF 1.4);
       null for none. PDF_put_image writes it first, as an XObject of its
       own that no page names. */
    PDF_image *soft_mask;
    /* A colour-key mask: `mask_count` values (0: none; else a minimum and
       a maximum per colour component, or one pair of palette indices),
       written as /Mask [..] (PDF 1.3). Samples within the ranges are not
       painted. */
    int mask_count;
    int mask[8];
    /* The document this record was last put into, set by PDF_put_image:
       PDF_execute_image draws only an image put into its own document. */
    PDF *put_document;
    /* The orientation the file states (EXIF: 1 upright, 2 mirrored, 3 turned
       by 180 degrees, 4 mirrored top to bottom, 5 mirrored along the
       diagonal, 6 to be turned 90 degrees clockwise, 7 mirrored along the
       other diagonal, 8 to be turned 90 degrees counter-clockwise); 0 or 1
       when it says nothing. Informational: the library draws what it is
       asked to draw, and a caller applies the orientation. */
    int orientation;
    /* Vertical resolution in dots per inch, 0 when the file gives none
       (`dpi` is the horizontal one). Informational. */
    double dpi_y;
    /* An ICC profile describing the samples' colour space (for a palette
       image, the palette's), written as an /ICCBased colour space (PDF 1.3)
       with the device space of `icc_components` components as /Alternate.
       Written when icc.fill is set; the source follows the data source
       contract and delivers the profile's bytes. */
    PDF_data_source icc;
    int icc_components;
    /* The least minor version of PDF 1.x the image's data need beyond
       what its fields show (a progressive JPEG: 3); 0 for none. */
    int data_minor_version;
};

/* Capacities of the document record. */
#define PDF_MAX_OBJECTS 10000
#define PDF_MAX_PAGES 1000
#define PDF_MAX_OUTLINES 1000
#define PDF_MAX_CONTENTS 512

/* The document record, made by PDF_open and released by PDF_close. */
struct PDF_s {
    FILE *fp;
    PDF_info *info;
    long last_id;
    long root_id;
    long info_id;
    long pages_id;
    long outline_id;
    long open_action_id;
    long xref[PDF_MAX_OBJECTS];
    long page_ids[PDF_MAX_PAGES]; /* entry p-1 holds page p */
    int font_res_count;
    int xobject_res_count;
    int image_count;
    int outline_open_count;
    int outline_count;
    PDF_outline outlines[PDF_MAX_OUTLINES];
    long res_id;
    long length_id;
    long contents_ids[PDF_MAX_CONTENTS];
    int contents_count;
    int contents_state;
    int transition;
    double duration;
    int procset;
    PDF_resource *fonts;
    PDF_resource *xobjects;
    int current_page;
    long stream_start; /* offset of the open stream's data (kept for callers; not used) */
    double height;
    double width;
    PDF_font *font;
    int out_column; /* no longer used: each stream's encoder counts its own lines */
    int page_open;  /* nonzero between PDF_begin_page and PDF_end_page */
    int failed;     /* set when a returning handler met a full table, or a write failed */
    struct PDF_internal_s *internal; /* the library's own state: callers leave it alone */
};

/* ------------------------------------------------------------------ */
/* Document                                                            */
/* ------------------------------------------------------------------ */

/* A new options record with the defaults (binary_mode 0, the default
   error handler, font_path "./fonts"), or null when memory runs out. */
FOLIUM_API PDF_info *PDF_get_info(void);

/* Starts a document on `fp`, any stream opened for writing: a file, a
   pipe or a socket. The library counts the bytes it writes itself, so the
   stream need not be seekable; a file whose position can be read counts
   from that position. Writes the header and the information dictionary.
   The document owns `fp` and `info` from here on. Returns null when
   `info` is null or memory runs out. A null `fp` is reported as
   "Problem with PDF output file!" at PDF_FATAL_ERROR; the first failed
   write as "Write error on PDF output file!", once, at PDF_FATAL_ERROR,
   after which the document writes nothing more. */
FOLIUM_API PDF *PDF_open(FILE *fp, PDF_info *info);

/* Ends an open page, writes the closing structures (a blank page first
   when there is none), closes the stream and releases the document with
   its PDF_info. A failed write is reported at PDF_FATAL_ERROR. */
FOLIUM_API void PDF_close(PDF *pdf);

/* Pages: begin_page ends an open page first; end_page without an open
   page does nothing. Sizes are in PDF units. A width or height that is
   NaN, infinite or too small to be written (its text would be 0: below
   0.00001 in magnitude) gives a page that readers drop: it is refused
   with the warning "Bogus page size" and A4's width (595) or height (842)
   is taken instead. A size beyond 2147483647 is clamped to it with a
   warning. Any other size is written as given: small pages (of an image
   of a few pixels) and pages beyond the 14400 units that older readers
   display are both kept. */
FOLIUM_API void PDF_begin_page(PDF *pdf, double width, double height);
FOLIUM_API void PDF_end_page(PDF *pdf);

/* Transition (0 none, 1 Split, 2 Blinds, 3 Box, 4 Wipe, 5 Dissolve,
   6 Glitter, 7 R) and display duration in seconds, for every page ended
   from now on. A duration beyond 2147483647 is clamped to it with a
   warning. */
FOLIUM_API void PDF_set_transition(PDF *pdf, int transition);
FOLIUM_API void PDF_set_duration(PDF *pdf, double duration);

/* The size of the user space unit, in multiples of 1/72 inch, for every
   page ended from now on, written as the page's /UserUnit (PDF 1.6): a page
   larger than the 14400 units some readers draw keeps its physical size
   with smaller numbers. 1 (the default) writes nothing; a value below 1,
   or that is no number, is refused with the warning "Bogus user unit". */
FOLIUM_API void PDF_set_user_unit(PDF *pdf, double unit);

/* Adds a bookmark to the page most recently begun. The title is not
   copied and must stay valid until PDF_close. A title that is valid UTF-8
   with characters beyond ASCII is written as a PDF text string in UTF-16BE
   (with the byte-order mark), so every reader shows it; any other title is
   written byte for byte, as PDFDocEncoding. */
FOLIUM_API void PDF_add_outline(PDF *pdf, const char *title);

/* The information texts of PDF_info are written verbatim between
   parentheses. This makes such a text from `text` in UTF-8: parentheses
   and backslashes escaped, control characters as octal escapes, and
   characters beyond ASCII as UTF-16BE with the byte-order mark (a text
   that is not valid UTF-8 is taken byte for byte), all in 7-bit ASCII, so
   it reads back exactly in every reader. The result comes from
   PDF_malloc; the caller releases it with PDF_free after PDF_close. Null
   when memory runs out. */
FOLIUM_API char *PDF_make_text_string(const char *text);

/* Standard page sizes, width then height in points. */
FOLIUM_API extern const double a0[2];
FOLIUM_API extern const double a1[2];
FOLIUM_API extern const double a2[2];
FOLIUM_API extern const double a3[2];
FOLIUM_API extern const double a4[2];
FOLIUM_API extern const double a5[2];
FOLIUM_API extern const double a6[2];
FOLIUM_API extern const double b5[2];
FOLIUM_API extern const double letter[2];
FOLIUM_API extern const double legal[2];
FOLIUM_API extern const double ledger[2];
FOLIUM_API extern const double p11x17[2];

/* ------------------------------------------------------------------ */
/* Graphics state (write into the open page's content stream)          */
/* ------------------------------------------------------------------ */

/* Each writes one operator; with no page open, nothing. A number whose
   magnitude exceeds 2147483647 is clamped to it with the warning "Number
   <x> out of range, clamped to <limit>", here and in every other content
   operator (paths, text), since readers refuse larger integers. */

FOLIUM_API void PDF_save(PDF *pdf);
FOLIUM_API void PDF_restore(PDF *pdf);
FOLIUM_API void PDF_translate(PDF *pdf, double tx, double ty);
FOLIUM_API void PDF_scale(PDF *pdf, double sx, double sy);
FOLIUM_API void PDF_rotate(PDF *pdf, double phi);
FOLIUM_API void PDF_setdash(PDF *pdf, double b, double w);
FOLIUM_API void PDF_setpolydash(PDF *pdf, const double *darray, int length);
FOLIUM_API void PDF_setflat(PDF *pdf, double flatness);
FOLIUM_API void PDF_setlinejoin(PDF *pdf, unsigned char join);
FOLIUM_API void PDF_setlinecap(PDF *pdf, unsigned char cap);
FOLIUM_API void PDF_setmiterlimit(PDF *pdf, double miter);
FOLIUM_API void PDF_setlinewidth(PDF *pdf, double width);

/* ------------------------------------------------------------------ */
/* Paths and painting (write into the open page's content stream)      */
/* ------------------------------------------------------------------ */

/* A path is built from a start point and segments, then painted, which
   ends it. Each routine writes one operator on a line of its own, after
   closing an open text object ("ET"); with no page open it writes
   nothing. Nothing of the path is kept: painting without a path, or a
   segment without a start point, is written as asked. Coordinates are in
   the current user space. Numbers whose magnitude exceeds 2147483647 are
   clamped to it with a warning, as in every content operator, since
   readers refuse larger integers. */

/* "x y m": begins a new subpath at (x, y). */
FOLIUM_API void PDF_moveto(PDF *pdf, double x, double y);
/* "x y l": a straight segment to (x, y). */
FOLIUM_API void PDF_lineto(PDF *pdf, double x, double y);
/* "x1 y1 x2 y2 x3 y3 c": a cubic Bezier segment to (x3, y3) with the
   control points (x1, y1) and (x2, y2). */
FOLIUM_API void PDF_curveto(PDF *pdf, double x1, double y1, double x2, double y2, double x3,
                            double y3);
/* "x y width height re": a closed rectangular subpath with a corner at
   (x, y). */
FOLIUM_API void PDF_rect(PDF *pdf, double x, double y, double width, double height);
/* "h": closes the current subpath with a straight segment to its start. */
FOLIUM_API void PDF_closepath(PDF *pdf);

/* Painting: "S" strokes the path, "s" closes and strokes it, "f" fills it
   (nonzero winding rule), "f*" fills it by the even-odd rule, "B" fills
   and strokes it, "b" closes, fills and strokes it, "n" ends it unpainted. */
FOLIUM_API void PDF_stroke(PDF *pdf);
FOLIUM_API void PDF_closepath_stroke(PDF *pdf);
FOLIUM_API void PDF_fill(PDF *pdf);
FOLIUM_API void PDF_eofill(PDF *pdf);
FOLIUM_API void PDF_fill_stroke(PDF *pdf);
FOLIUM_API void PDF_closepath_fill_stroke(PDF *pdf);
FOLIUM_API void PDF_endpath(PDF *pdf);

/* Clipping: "W" (nonzero rule) and "W*" (even-odd rule) make the current
   path the clipping path of what follows, intersected with the one in
   force. PDF wants a painting operator or PDF_endpath right after them;
   the clip takes effect when the path ends. Wrap it in PDF_save and
   PDF_restore to lift it again. */
FOLIUM_API void PDF_clip(PDF *pdf);
FOLIUM_API void PDF_eoclip(PDF *pdf);

/* ------------------------------------------------------------------ */
/* Colour (writes into the open page's content stream)                 */
/* ------------------------------------------------------------------ */

/* The colour of what is filled (text included) and of what is stroked, in
   the device spaces: grey "g"/"G", RGB "rg"/"RG", CMYK "k"/"K". Each
   component runs from 0 to 1 (grey: 0 black, 1 white); a value outside
   that range, or NaN, is clamped (NaN to 0) with the warning "Colour value
   <v> out of range, clamped to <c>". The routines without _fill or _stroke
   set both, the fill line first. Colour may change inside a text object,
   so an open one stays open; with no page open nothing is written. */
FOLIUM_API void PDF_setgray_fill(PDF *pdf, double g);
FOLIUM_API void PDF_setgray_stroke(PDF *pdf, double g);
FOLIUM_API void PDF_setgray(PDF *pdf, double g);
FOLIUM_API void PDF_setrgbcolor_fill(PDF *pdf, double r, double g, double b);
FOLIUM_API void PDF_setrgbcolor_stroke(PDF *pdf, double r, double g, double b);
FOLIUM_API void PDF_setrgbcolor(PDF *pdf, double r, double g, double b);
FOLIUM_API void PDF_setcmykcolor_fill(PDF *pdf, double c, double m, double y, double k);
FOLIUM_API void PDF_setcmykcolor_stroke(PDF *pdf, double c, double m, double y, double k);
FOLIUM_API void PDF_setcmykcolor(PDF *pdf, double c, double m, double y, double k);

/* ------------------------------------------------------------------ */
/* Data sources                                                        */
/* ------------------------------------------------------------------ */

/* Turns `src` into a source that delivers the `length` bytes at `buf`
   once. The block is neither copied nor freed. */
FOLIUM_API void PDF_data_source_from_buf(PDF *pdf, PDF_data_source *src, unsigned char *buf,
                                         long length);

/* ------------------------------------------------------------------ */
/* Images                                                              */
/* ------------------------------------------------------------------ */

/* Opens a baseline, extended sequential or progressive 8-bit JPEG with
   1, 3 or 4 components; null when the file cannot be opened (with a
   warning), cannot be read (a fatal error) or is refused (silently). Its
   stream ends with the image's end-of-image marker. The name is not
   copied. */
FOLIUM_API PDF_image *PDF_open_JPEG(PDF *pdf, const char *filename);
/* Opens a PNG file of any kind PNG defines. Without alpha and
   interlacing, the samples are carried unchanged: the IDAT data behind
   /FlateDecode with PNG predictors (a palette as /Indexed, tRNS as a
   colour-key mask or, for a palette with partial opacity, a soft mask).
   An alpha channel becomes a soft mask and the colour samples are decoded
   and re-deflated, as are those of an Adam7-interlaced image, which is
   held whole while it is written (up to 64 MB of samples). An iCCP profile
   of the image's colour space becomes /ICCBased. The file is read again
   whenever the image is written. Null when the file cannot be opened
   (with a warning), is too large an interlaced image (with a warning), or
   is no PNG or is damaged in its header chunks or image data (silently);
   running out of memory or a read error is reported at PDF_FATAL_ERROR.
   `pdf` may be null: nothing is then reported. The name is not copied. */
FOLIUM_API PDF_image *PDF_open_PNG(PDF *pdf, const char *filename);
/* Opens the first image of a GIF file (the one a viewer shows first) on
   the file's logical screen, which gives the image's size: its colour
   table (local, else global) as /Indexed, its indices decompressed and
   re-deflated, a transparent index as a colour-key mask, and what the
   image does not cover transparent. An interlaced image's indices are
   held while it is written (up to 64 MB). What cannot be decoded is left
   out (transparent, or the background colour where the image has no
   transparent index), with a warning when the image is written. Reports
   and `pdf` as for PDF_open_PNG. */
FOLIUM_API PDF_image *PDF_open_GIF(PDF *pdf, const char *filename);

/* Writes the image as an XObject (closing the open content section). */
FOLIUM_API void PDF_put_image(PDF *pdf, PDF_image *image);
/* Draws the image last put, lower-left corner at (x, y), each pixel
   `scale` units wide. */
FOLIUM_API void PDF_execute_image(PDF *pdf, PDF_image *image, double x, double y, double scale);
/* PDF_put_image, then PDF_execute_image. */
FOLIUM_API void PDF_place_image(PDF *pdf, PDF_image *image, double x, double y, double scale);
/* Writes the image inline into the open content stream. */
FOLIUM_API void PDF_place_inline_image(PDF *pdf, PDF_image *image, double x, double y,
                                       double scale);
/* Calls the image's close routine; the record is gone afterwards. */
FOLIUM_API void PDF_close_image(PDF *pdf, PDF_image *image);
/* The least minor version of PDF 1.x that writing `image` needs: 1, or
   more for Flate data (2), an ICC profile or a colour-key mask (3), a soft
   mask (4), 16 bits per component (5), or what its data need
   (data_minor_version). A caller that knows its images before it opens
   the document sets PDF_info's minor_version to the highest of these. */
FOLIUM_API int PDF_image_minor_version(const PDF_image *image);

/* ------------------------------------------------------------------ */
/* Text and fonts                                                      */
/* ------------------------------------------------------------------ */

/* Selects a font (a standard font name, whose metrics are built in, or
   one whose AFM file lies in the current directory or font_path) for the
   text that follows. Each pair of font and encoding is a font resource of
   its own, written with that encoding. The name is written as a PDF name:
   white space, delimiters, '#' and bytes outside printable ASCII as #xx
   escapes (PDF 1.2 syntax: a PDF 1.1 document gets one warning for them).
   Type 1 programs are read in their ASCII form, lines of any length;
   lower-case hexadecimal digits are reported once per font file. */
FOLIUM_API void PDF_set_font(PDF *pdf, const char *name, double size, int encoding);
/* Width of `text` in the current font and size, in user-space units. */
FOLIUM_API double PDF_stringwidth(PDF *pdf, const char *text);

FOLIUM_API void PDF_set_leading(PDF *pdf, double leading);
FOLIUM_API void PDF_set_text_rise(PDF *pdf, double rise);
FOLIUM_API void PDF_set_horiz_scaling(PDF *pdf, double scaling);
FOLIUM_API void PDF_set_char_spacing(PDF *pdf, double spacing);
FOLIUM_API void PDF_set_word_spacing(PDF *pdf, double spacing);
FOLIUM_API void PDF_set_text_rendering(PDF *pdf, unsigned char mode);
FOLIUM_API void PDF_set_text_matrix(PDF *pdf, PDF_matrix m);
FOLIUM_API void PDF_set_text_pos(PDF *pdf, double x, double y);
FOLIUM_API void PDF_show(PDF *pdf, const char *text);
FOLIUM_API void PDF_continue_text(PDF *pdf, const char *text);
FOLIUM_API void PDF_show_xy(PDF *pdf, const char *text, double x, double y);

#ifdef __cplusplus
}
#endif

#endif /* FOLIUM_H */
