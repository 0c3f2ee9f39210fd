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

/* The version of this header. A program may test FOLIUM_VERSION_NUMBER
   (major * 10000 + minor * 100 + patch) at compile time and PDF_version()
   for the library it runs with. */
#define FOLIUM_VERSION_MAJOR 0
#define FOLIUM_VERSION_MINOR 7
#define FOLIUM_VERSION_PATCH 0
#define FOLIUM_VERSION_STRING "0.7.0"
#define FOLIUM_VERSION_NUMBER                                                                      \
    (FOLIUM_VERSION_MAJOR * 10000 + FOLIUM_VERSION_MINOR * 100 + FOLIUM_VERSION_PATCH)

/* Names. Every routine, type, constant and page size of this header starts
   with PDF_ (the header's own macros with FOLIUM_). The short names of
   earlier releases (WINANSI, DCT, NONE, a4, letter, ...) are kept for the
   programs that use them; a program that defines FOLIUM_NO_SHORT_NAMES
   before it includes this header sees the prefixed names only, and may use
   the short ones for its own purposes. */

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Versions                                                            */
/* ------------------------------------------------------------------ */

/* The version of the library the program runs with, "0.7.0". */
FOLIUM_API const char *PDF_version(void);
/* The same as a number, as FOLIUM_VERSION_NUMBER counts. */
FOLIUM_API int PDF_version_number(void);

/* ------------------------------------------------------------------ */
/* Reports and memory                                                  */
/* ------------------------------------------------------------------ */

/* Report levels passed to the error handlers. */
enum { PDF_NOTE = 1, PDF_WARNING = 2, PDF_FATAL_ERROR = 3, PDF_INTERNAL_ERROR = 4 };

typedef struct PDF_s PDF;

/* A report handler (see PDF_info's report_handler) receives the document
   (null for a report made before a document exists), the level, the
   message (complete, without a line end) and the caller's report_data. */
typedef void (*PDF_report_handler)(PDF *pdf, int level, const char *message, void *data);

/* The older form: the level, a printf-style format and its values. */
typedef void (*PDF_error_handler)(int level, const char *format, va_list args);

/* What a report does. A note or a warning says something about the
   document, which goes on. A fatal error (no memory, a failed write, a
   file that cannot be read, a font that cannot be found) or an internal
   error fails the document: from then on every routine that takes it does
   nothing (the ones with a result return null, -1 or 0), PDF_status
   returns -1, and PDF_close releases everything and returns -1. That holds
   whatever the handler does after it returns: a handler that returns is
   honoured for every level, and the library itself never ends the
   program.

   The default handler (PDF_get_info installs it) prints every report on
   standard error, prefixed "Folium note: ", "Folium warning: ", "Folium
   fatal error: " or "Folium internal error: ", and ends the program with
   status 99 after a fatal error and 88 after an internal one, as earlier
   releases did. A program that installs a handler of its own decides for
   itself. */

/* Returns a zero-filled block of `size` bytes, or null after printing
   "FOLIUM: couldn't allocate memory in <caller>!" on standard error.
   Release the block with PDF_free. */
FOLIUM_API void *PDF_malloc(size_t size, const char *caller);
FOLIUM_API void PDF_free(void *block);

/* ------------------------------------------------------------------ */
/* Records                                                             */
/* ------------------------------------------------------------------ */

struct PDF_internal_s;

/* Options and document information. Obtain one from PDF_get_info; from
   PDF_open on it belongs to the document and PDF_close releases it.
   The texts stay the caller's and must stay valid until PDF_close. The
   five information texts are written as PDF text strings, as bookmark
   titles are: any text as it is, parentheses and backslashes included;
   valid UTF-8 beyond ASCII as UTF-16BE, so every reader shows it. */
typedef struct PDF_info_s {
    int binary_mode; /* nonzero: raw stream data; 0: ASCII85/hex streams */
    PDF_error_handler error_handler;
    const char *keywords;
    const char *subject;
    const char *title;
    const char *creator;
    const char *author;
    const char *font_path; /* where AFM and font files are looked for, after the
                              current folder. Null (the default): a standard font
                              uses the metrics built into the library and no file at
                              all, any other font is looked for in the current folder
                              and then in ./fonts. Set: every font, a standard one
                              too, is looked for in the current folder and then here,
                              and a standard font's metrics file found so replaces
                              the built-in metrics */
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
                                1970-01-01 UTC, written in UTC ("Z"); 0: now, in local
                                time with its offset from UTC (+01'00') */
    /* Reports (see "What a report does"). A report_handler, when set, takes
       every report in place of error_handler, with report_data. */
    PDF_report_handler report_handler;
    void *report_data;
    /* Set by PDF_get_info: the size of PDF_image in the program's header.
       The library reads a PDF_image the program filled itself no further
       (later fields count as zero). Leave it alone. */
    size_t image_size;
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
typedef struct PDF_bbox_s {
    int llx;
    int lly;
    int urx;
    int ury;
} PDF_bbox;
#ifndef FOLIUM_NO_SHORT_NAMES
typedef PDF_bbox AFM_bbox;
#endif

/* Encoding numbers for PDF_set_font. */
typedef enum PDF_encoding_e {
    PDF_BUILTIN = 0,
    PDF_PDFDOC = 1,
    PDF_MACROMAN = 2,
    PDF_MACEXPERT = 3,
    PDF_WINANSI = 4,
    /* Text in UTF-8: in a font loaded by PDF_load_font every character the
       font has; in a standard or Type 1 font the characters of WinAnsi
       (the font is written with WinAnsiEncoding). */
    PDF_UTF8 = 5
#ifndef FOLIUM_NO_SHORT_NAMES
    ,
    BUILTIN = PDF_BUILTIN,
    PDFDOC = PDF_PDFDOC,
    MACROMAN = PDF_MACROMAN,
    MACEXPERT = PDF_MACEXPERT,
    WINANSI = PDF_WINANSI
#endif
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
    PDF_bbox font_bbox;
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

/* Compression of image data. */
typedef enum PDF_filter_e {
    PDF_FILTER_NONE = 0,
    PDF_FILTER_LZW = 1,
    PDF_FILTER_RUNLENGTH = 2,
    PDF_FILTER_CCITT = 3,
    PDF_FILTER_DCT = 4,
    PDF_FILTER_FLATE = 5,
    PDF_FILTER_JPX = 6 /* JPEG 2000 (PDF 1.5); inline images cannot carry it */
#ifndef FOLIUM_NO_SHORT_NAMES
    ,
    NONE = PDF_FILTER_NONE,
    LZW = PDF_FILTER_LZW,
    RUNLENGTH = PDF_FILTER_RUNLENGTH,
    CCITT = PDF_FILTER_CCITT,
    DCT = PDF_FILTER_DCT,
    FLATE = PDF_FILTER_FLATE
#endif
} PDF_filter;

/* Colour spaces. */
typedef enum PDF_colorspace_e {
    PDF_DEVICE_GRAY = 0,
    PDF_DEVICE_RGB = 1,
    PDF_DEVICE_CMYK = 2,
    PDF_CAL_GRAY = 3,
    PDF_CAL_RGB = 4,
    PDF_LAB = 5,
    PDF_INDEXED = 6,
    PDF_PATTERN = 7,
    PDF_SEPARATION = 8
#ifndef FOLIUM_NO_SHORT_NAMES
    ,
    DEVICE_GRAY = PDF_DEVICE_GRAY,
    DEVICE_RGB = PDF_DEVICE_RGB,
    DEVICE_CMYK = PDF_DEVICE_CMYK,
    CAL_GRAY = PDF_CAL_GRAY,
    CAL_RGB = PDF_CAL_RGB,
    LAB = PDF_LAB,
    INDEXED = PDF_INDEXED,
    PATTERN = PDF_PATTERN,
    SEPARATION = PDF_SEPARATION
#endif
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

/* Parameters of CCITT fax data (PDF_FILTER_CCITT), written as its
   /DecodeParms together with /Columns (parms.columns, or the width when 0)
   and /Rows (the height). */
typedef struct PDF_ccitt_parms_s {
    int k;                  /* /K: below 0 Group 4, 0 Group 3 one-dimensional, above 0 mixed */
    int black_is_1;         /* /BlackIs1: decoded 1 bits are black */
    int encoded_byte_align; /* /EncodedByteAlign: each coded row begins on a byte boundary */
    int end_of_line;        /* /EndOfLine: each coded row begins with an end-of-line code */
} PDF_ccitt_parms;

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
    /* How many pictures the file holds: the pages of a TIFF file, the
       frames of an animated GIF or WebP file; readers set 1 for a file of
       one picture. Informational (0 in a record filled by hand). */
    int pictures;
    /* Nonzero: the samples are written with a /Decode array that inverts
       every component (a grey image whose 0 is white, say). */
    int inverted;
    /* The parameters of CCITT fax data (see PDF_ccitt_parms). */
    PDF_ccitt_parms ccitt;
    /* Nonzero: the data name their own colour space (a JPEG 2000 file's
       colour box, say), so the dictionary names none and readers
       take the data's; `colorspace` and `components` still say how many
       components a reader draws. */
    int own_colour_space;
};

/* Sizes of the document record's tables. A document numbers objects,
   pages and bookmarks as far as memory goes; the tables xref, page_ids
   and outlines hold the first PDF_MAX_OBJECTS, PDF_MAX_PAGES and
   PDF_MAX_OUTLINES of them, for callers that read the record. A page
   holds at most PDF_MAX_CONTENTS content sections (each image drawn
   opens one): the next is a fatal error. */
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
    int failed;     /* set once the document has failed (see "What a report does") */
    struct PDF_internal_s *internal; /* the library's own state: callers leave it alone */
};

/* ------------------------------------------------------------------ */
/* Document                                                            */
/* ------------------------------------------------------------------ */

/* A new options record with the defaults (binary_mode 0, the default
   error handler, font_path null), or null when memory runs out.

   PDF_get_info() hands the library the version of this header and the
   sizes of its records, so that a library older than the header, or one
   whose records differ from the program's, refuses to work for it (null,
   with a message on standard error that names both versions) instead of
   reading past the end of a record. A shared library serves programs
   built with an earlier header (0.6 on) with that header's records. */
FOLIUM_API PDF_info *PDF_get_info_checked(int header_version, size_t info_size, size_t image_size);
FOLIUM_API PDF_info *PDF_get_info(void);
#define PDF_get_info()                                                                             \
    PDF_get_info_checked(FOLIUM_VERSION_NUMBER, sizeof(PDF_info), sizeof(PDF_image))

/* Starts a document on `fp`, any stream opened for writing: a file, a
   pipe or a socket. The library counts the bytes it writes itself, so the
   stream need not be seekable; a file whose position can be read counts
   from that position. Writes the header and the information dictionary.
   The document owns `fp` and `info` from here on. Returns null when
   `info` is null or memory runs out. A null `fp` is reported as
   "Problem with PDF output file!" at PDF_FATAL_ERROR; the first failed
   write as "Write error on PDF output file: " and the system's text of
   its cause ("No space left on device"), once, at PDF_FATAL_ERROR, after
   which the document writes nothing more. */
FOLIUM_API PDF *PDF_open(FILE *fp, PDF_info *info);

/* Ends an open page, writes the closing structures (a blank page first
   when there is none), closes the stream and releases the document with
   its PDF_info. Returns 0 when the document is complete; -1 when it had
   failed before (its file is left unfinished) or fails now (a failed
   write is reported at PDF_FATAL_ERROR). Everything is released either
   way; a null document gives -1. */
FOLIUM_API int PDF_close(PDF *pdf);

/* 0 while the document can still be completed; -1 once it has failed (see
   "What a report does"), and for a null document. */
FOLIUM_API int PDF_status(const PDF *pdf);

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
   written byte for byte, as PDFDocEncoding. Control characters (a file
   name may hold them) read back as themselves: TAB, LF and CR, which
   PDFDocEncoding has, as escapes; any other makes the title UTF-16BE (a
   title that is not UTF-8 then keeps its other bytes as PDFDocEncoding
   reads them). The information texts follow the same rule. */
FOLIUM_API void PDF_add_outline(PDF *pdf, const char *title);

/* ------------------------------------------------------------------ */
/* Page labels, links and viewer preferences                           */
/* ------------------------------------------------------------------ */

/* How the pages of a label range are numbered (PDF_add_page_label). */
typedef enum PDF_label_style_e {
    PDF_LABEL_NONE = 0,          /* no number: the prefix alone */
    PDF_LABEL_DECIMAL = 1,       /* 1, 2, 3 */
    PDF_LABEL_ROMAN_UPPER = 2,   /* I, II, III */
    PDF_LABEL_ROMAN_LOWER = 3,   /* i, ii, iii */
    PDF_LABEL_LETTERS_UPPER = 4, /* A to Z, then AA to ZZ, ... */
    PDF_LABEL_LETTERS_LOWER = 5  /* a to z, then aa to zz, ... */
} PDF_label_style;

/* Starts a range of page labels, the names a viewer shows for pages in
   its page box: page `page` (from 1) and those after it, up to the next
   range, are labelled `prefix` (null or "" for none) followed by their
   number in `style`, counting from `first` (1 or more) at `page`. A range
   may be started before or after its page is begun; a second range at the
   same page replaces the first. Pages before the first range are numbered
   1, 2, 3, as readers number pages anyway. The prefix is copied; valid
   UTF-8 beyond ASCII is written in UTF-16BE, as bookmark titles are.
   Written as the catalog's /PageLabels (PDF 1.3: a document whose header
   names less gets the version warning); a range that starts beyond the
   document's last page is left out with a warning at PDF_close. Returns 0,
   or -1 with a warning for a page below 1, an unknown style or a first
   number below 1 (a fatal error when memory runs out). */
FOLIUM_API int PDF_add_page_label(PDF *pdf, int page, int style, const char *prefix, int first);

/* Links: a rectangle of the open page, its lower-left corner at (x, y) in
   the page's own coordinates (those of PDF_begin_page's size, whatever the
   current transformation), that leads to `uri` or to the top of page
   `page` (from 1; it may be a page not yet begun) at the viewer's zoom.
   Each is written as a link annotation, with the border of
   PDF_set_link_border (none by default), the URI byte for byte (it should
   be ASCII, as URIs are). A link to a page the document never gets is left
   out, with a warning at PDF_close. Return 0, or -1 with a warning when
   no page is open, the rectangle is not finite, the URI is null or the
   page below 1 (a fatal error when memory runs out). */
FOLIUM_API int PDF_add_uri_link(PDF *pdf, double x, double y, double width, double height,
                                const char *uri);
FOLIUM_API int PDF_add_page_link(PDF *pdf, double x, double y, double width, double height,
                                 int page);
/* The width in points of the border drawn around the links added from now
   on; 0, the default, draws none. Returns 0, or -1 with a warning for a
   negative width or one that is not finite. */
FOLIUM_API int PDF_set_link_border(PDF *pdf, double width);

/* What a viewer shows beside the pages when it opens the document
   (/PageMode). */
typedef enum PDF_page_mode_e {
    PDF_PAGE_MODE_DEFAULT = 0,   /* the bookmarks when there are any; else nothing is written */
    PDF_PAGE_MODE_NONE = 1,      /* neither bookmarks nor thumbnails */
    PDF_PAGE_MODE_OUTLINES = 2,  /* the bookmarks */
    PDF_PAGE_MODE_THUMBS = 3,    /* page thumbnails */
    PDF_PAGE_MODE_FULLSCREEN = 4 /* the pages alone, on the whole screen */
} PDF_page_mode;

/* How a viewer lays out the pages when it opens the document
   (/PageLayout). */
typedef enum PDF_page_layout_e {
    PDF_PAGE_LAYOUT_DEFAULT = 0,         /* nothing is written: the viewer's own choice */
    PDF_PAGE_LAYOUT_SINGLE = 1,          /* one page at a time */
    PDF_PAGE_LAYOUT_ONE_COLUMN = 2,      /* the pages in one column */
    PDF_PAGE_LAYOUT_TWO_COLUMN_LEFT = 3, /* two columns, odd pages on the left */
    PDF_PAGE_LAYOUT_TWO_COLUMN_RIGHT = 4 /* two columns, odd pages on the right */
} PDF_page_layout;

/* The page mode and page layout written into the catalog at PDF_close;
   may be called at any time before it, the last call counting. Return 0,
   or -1 with a warning for a value the enumeration does not have. */
FOLIUM_API int PDF_set_page_mode(PDF *pdf, int mode);
FOLIUM_API int PDF_set_page_layout(PDF *pdf, int layout);

/* The body of a PDF text string (what stands between its parentheses)
   for `text` in UTF-8, as the library writes the information texts:
   parentheses and backslashes escaped, control characters as octal
   escapes, and characters beyond ASCII, or control characters that
   PDFDocEncoding lacks, as UTF-16BE with the byte-order mark (a text that
   is not valid UTF-8 is taken byte for byte), all in
   7-bit ASCII, so it reads back exactly in every reader. The information
   texts need no such treatment: the library escapes them itself, and a
   text made by this routine and set as one reads back with its escapes.
   The result comes from PDF_malloc; the caller releases it with PDF_free.
   Null when memory runs out. */
FOLIUM_API char *PDF_make_text_string(const char *text);

/* Standard page sizes, width then height in points:
   PDF_begin_page(pdf, PDF_A4[0], PDF_A4[1]). */
FOLIUM_API extern const double PDF_A0[2];
FOLIUM_API extern const double PDF_A1[2];
FOLIUM_API extern const double PDF_A2[2];
FOLIUM_API extern const double PDF_A3[2];
FOLIUM_API extern const double PDF_A4[2];
FOLIUM_API extern const double PDF_A5[2];
FOLIUM_API extern const double PDF_A6[2];
FOLIUM_API extern const double PDF_B5[2];
FOLIUM_API extern const double PDF_LETTER[2];
FOLIUM_API extern const double PDF_LEGAL[2];
FOLIUM_API extern const double PDF_LEDGER[2];
FOLIUM_API extern const double PDF_11X17[2];

#ifndef FOLIUM_NO_SHORT_NAMES
/* The short names, as copies in the program's own objects: the library
   exports no symbol of these names, so a program's own `letter` links
   once it defines FOLIUM_NO_SHORT_NAMES. A program uses few of them. */
#if defined(__GNUC__)
#define FOLIUM_SHORT_NAME __attribute__((unused))
#else
#define FOLIUM_SHORT_NAME
#endif
FOLIUM_SHORT_NAME static const double a0[2] = {2380, 3368};
FOLIUM_SHORT_NAME static const double a1[2] = {1684, 2380};
FOLIUM_SHORT_NAME static const double a2[2] = {1190, 1684};
FOLIUM_SHORT_NAME static const double a3[2] = {842, 1190};
FOLIUM_SHORT_NAME static const double a4[2] = {595, 842};
FOLIUM_SHORT_NAME static const double a5[2] = {421, 595};
FOLIUM_SHORT_NAME static const double a6[2] = {297, 421};
FOLIUM_SHORT_NAME static const double b5[2] = {501, 709};
FOLIUM_SHORT_NAME static const double letter[2] = {612, 792};
FOLIUM_SHORT_NAME static const double legal[2] = {612, 1008};
FOLIUM_SHORT_NAME static const double ledger[2] = {1224, 792};
FOLIUM_SHORT_NAME static const double p11x17[2] = {792, 1224};
#endif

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

/* The readers below take no picture larger than PDF readers draw: at
   most 65536 pixels wide or high and 2^31 pixels in all (mupdf draws no
   wider or higher image, Ghostscript none of 2^32 pixels, and poppler
   takes minutes for one of that size). A larger one is refused before
   anything of it is read, with PDF_image_refusal saying so. */

/* Opens a baseline, extended sequential or progressive 8-bit JPEG with
   1, 3 or 4 components; null when the file cannot be opened (with a
   warning), cannot be read (a fatal error) or is refused (silently). A
   file that begins as a PDF, TIFF, PNG, GIF, RIFF or ISO media file is
   refused, whatever JPEG data it holds, and so are abbreviated data (a
   scan using tables the file does not define; a sequential file may leave
   out Huffman tables 0 and 1, for which readers take the standard ones).
   Its stream ends with the image's end-of-image marker. A file that ends
   inside its image data when the image is written gets a warning naming
   the rows of the picture that are missing (a note when only the
   end-of-image marker is), and its stream the end-of-image marker the file
   lacks, so that readers meet a proper end; one that by then ends before
   its image data
   (it changed since it was opened) fails the document. The name is not
   copied. */
FOLIUM_API PDF_image *PDF_open_JPEG(PDF *pdf, const char *filename);
/* Opens a PNG file of any kind PNG defines. Without alpha and
   interlacing, the samples are carried unchanged: the IDAT data behind
   /FlateDecode with PNG predictors (a palette as /Indexed, tRNS as a
   colour-key mask or, for a palette with partial opacity, a soft mask).
   An alpha channel becomes a soft mask and the colour samples are decoded
   and re-deflated, as are those of an Adam7-interlaced image, which is
   held whole while it is written (up to 64 MB of samples). An iCCP profile
   of the image's colour space becomes /ICCBased. The image data are
   inflated while the file is opened (into a small buffer, nothing held)
   and must be one complete zlib stream of whole rows, each with a filter
   type from 0 to 4; data that go on after the rows or after the stream
   are decoded rather than carried. The file is read again whenever the
   image is written; data that no longer match what was checked then (the
   file changed) fail the document. Null when the file cannot be opened
   (with a warning), is too large an interlaced image (with a warning), or
   is no PNG or is damaged in its header chunks or image data (silently,
   with the reason in PDF_image_refusal); running out of memory or a read
   error is reported at PDF_FATAL_ERROR. `pdf` may be null: nothing is
   then reported. The name is not copied. */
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

/* Opens frame `index` (0 for the first) of a GIF file as a viewer shows it
   at that frame: the frames before it composited on a transparent canvas
   with their disposal (kept, cleared to transparent, or the canvas before
   them restored), each frame's transparent index leaving what is under
   it. The canvas is the logical screen, grown to hold every frame, so all
   frames of a file are of one size; its colours are written as RGB with a
   soft mask (PDF 1.4), decoded when the image is first written and held
   (at most 512 MB) until PDF_close_image. PDF_open_GIF's `pictures` tells
   how many frames there are. Reports and `pdf` as for PDF_open_GIF; a
   frame past the last is refused. */
FOLIUM_API PDF_image *PDF_open_GIF_frame(PDF *pdf, const char *filename, int index);

/* Opens page `index` (0 for the first) of a TIFF file; PDF_open_TIFF opens
   the first. The pages are the file's images in the order of its
   directories, reduced-resolution copies (thumbnails) and transparency
   masks left out; `pictures` tells how many there are. Data that a PDF
   filter reads as they stand are carried unchanged from a single strip:
   CCITT Group 3 and Group 4 (/CCITTFaxDecode), LZW and Deflate with or
   without the horizontal predictor (/LZWDecode, /FlateDecode), and JPEG
   (/DCTDecode: the strips joined into one stream, with restart markers,
   where they are whole rows of blocks). Everything else is decoded by
   libtiff, a strip or a row of tiles at a time, and re-deflated: 1, 2, 4,
   8 and 16 bits per sample, grey, palette, RGB, CMYK, and through
   libtiff's RGB conversion YCbCr, CIE L*a*b* and old-style JPEG; an alpha
   sample becomes a soft mask. An ICC profile of the samples' colour space
   becomes /ICCBased. `orientation` is the file's, `dpi` and `dpi_y` its
   resolution (0 without an absolute unit). Reports and `pdf` as for
   PDF_open_PNG: null without a message for a file that is no TIFF or is
   refused (PDF_image_refusal says why), such as floating-point samples,
   a page index past the last page, or a page that would be decoded in
   blocks of more than 256 MB; a warning when the file cannot be opened; a
   warning when the image is written and its data cannot all be decoded
   (what could be is drawn). The file is read again whenever the image is
   written. The name is not copied. */
FOLIUM_API PDF_image *PDF_open_TIFF(PDF *pdf, const char *filename);
FOLIUM_API PDF_image *PDF_open_TIFF_page(PDF *pdf, const char *filename, int index);

/* Opens frame `index` (0 for the first) of a WebP file; PDF_open_WebP opens
   the first, which is the picture of a still file. PDF has no filter for
   WebP's codecs, so the picture is decoded by libwebp and re-deflated:
   the samples are the decoder's exactly, and the document is larger than
   the file. A frame of an animation is composited as a viewer shows it
   at that frame, on a transparent canvas; `pictures` tells how many frames
   there are. An alpha channel (and every animation's canvas) becomes a
   soft mask; an ICC profile of RGB becomes /ICCBased. The file is read
   whole when it is opened (at most 256 MB) and again when the image is
   first written; the decoded picture (at most 512 MB, four bytes a pixel
   with alpha, else three) is held from then until PDF_close_image.
   Reports and `pdf` as for PDF_open_PNG: null without a message for a file
   that is no WebP or is refused (too large, damaged headers, a frame past
   the last; PDF_image_refusal says why); a warning when the file cannot be
   opened; a warning when the image is written and its data cannot all be
   decoded (what could be is drawn). The name is not copied. */
FOLIUM_API PDF_image *PDF_open_WebP(PDF *pdf, const char *filename);
FOLIUM_API PDF_image *PDF_open_WebP_frame(PDF *pdf, const char *filename, int index);

/* Opens the primary image of a HEIF file: HEIC (HEVC) and AVIF (AV1), as
   libheif decodes them. The picture is decoded and re-deflated, 8 bits per
   sample, or 16 for deeper files (PDF 1.5), exactly the decoder's samples;
   an alpha channel becomes a soft mask, an ICC profile of RGB /ICCBased.
   The record holds the stored picture, and `orientation` says how the
   file's rotation and mirroring (irot, imir) turn it upright, as EXIF's
   would; a file that crops (clap) is given upright and cropped, with
   orientation 1. The file's structure is read at open, the picture decoded
   when it is first written and held (at most 512 MB, and no image of the
   file wider or taller than 16384 pixels) until PDF_close_image. libheif
   is loaded when the first HEIF file is opened; without it the file is
   refused. Reports and `pdf` as for PDF_open_WebP. */
FOLIUM_API PDF_image *PDF_open_HEIF(PDF *pdf, const char *filename);

/* Opens a JPEG 2000 file: a JP2 file or a bare codestream, carried
   unchanged behind /JPXDecode (PDF 1.5) from its start to the end of its
   codestream. Nothing is decoded: the size, the components and their depth
   come from the JP2 header box and the codestream's size segment, the
   colour space from the JP2 colour box ('colr'): sRGB and greyscale as
   DeviceRGB and DeviceGray, sYCC as the data's own (`own_colour_space`),
   an ICC profile as /ICCBased; a bare codestream of one or three
   components is grey or RGB. Refused (null, PDF_image_refusal says why):
   headers that cannot be read or contradict the codestream, boxes whose
   lengths are wrong, other colour spaces, palettes, opacity channels,
   signed or deeper than 16-bit components. Reports and `pdf` as for
   PDF_open_PNG; the name is not copied. */
FOLIUM_API PDF_image *PDF_open_JPX(PDF *pdf, const char *filename);

/* Why the last open of a reader (PDF_open_JPEG, PDF_open_PNG, PDF_open_GIF,
   PDF_open_TIFF and the others above) of the calling thread refused its file, in words for the
   file's user (what the file is, what of it PDF cannot carry, where it is damaged), such as "not a
   PNG file", "a 12-bit JPEG file, which PDF readers cannot show (they
   take 8 bits per sample)" or "a PNG file cut short in its image data";
   null when that open returned an image, or failed for a reason that is
   no fault of the file and that it reported itself (a file that cannot be
   opened or read, no memory). A refusal the open also reports as a
   warning (an interlaced image too large to decode) has its reason too.
   The text stays valid until the calling thread's next open. */
FOLIUM_API const char *PDF_image_refusal(void);

/* Writes the image as an XObject (closing the open content section). A
   record that cannot be written as it is (no data source, no pixels, more
   than the readers' limit above, a bit depth other than 1, 2, 4, 8 or 16,
   a colour space other than the device spaces, components that disagree
   with it, a palette without entries or of indices above 8 bits, a
   colour-key mask of the wrong length, a soft mask that is no single
   DeviceGray component) is refused with the warning "Image <name> not
   written: <why>", and nothing is written. */
FOLIUM_API void PDF_put_image(PDF *pdf, PDF_image *image);
/* Draws the image last put, lower-left corner at (x, y), each pixel
   `scale` units wide. A scale of 0, or one that is no number, draws
   nothing, with a warning. */
FOLIUM_API void PDF_execute_image(PDF *pdf, PDF_image *image, double x, double y, double scale);
/* PDF_put_image, then PDF_execute_image (not when the put was refused). */
FOLIUM_API void PDF_place_image(PDF *pdf, PDF_image *image, double x, double y, double scale);
/* Writes the image inline into the open content stream; a record that
   cannot be written is refused as by PDF_put_image, and so is a palette
   image, which has no inline form. */
FOLIUM_API void PDF_place_inline_image(PDF *pdf, PDF_image *image, double x, double y,
                                       double scale);
/* Calls the image's close routine; the record is gone afterwards. */
FOLIUM_API void PDF_close_image(PDF *pdf, PDF_image *image);
/* The least minor version of PDF 1.x that writing `image` needs: 1, or
   more for Flate data (2), an ICC profile or a colour-key mask (3), a soft
   mask (4), 16 bits per component or JPEG 2000 data (5), or what its data need
   (data_minor_version). A caller that knows its images before it opens
   the document sets PDF_info's minor_version to the highest of these. */
FOLIUM_API int PDF_image_minor_version(const PDF_image *image);

/* Images prepared ahead, in threads of the program's own. A program that
   converts many images may decode and compress them in other threads
   while one thread writes the document:
     - the readers (PDF_open_JPEG, PDF_open_PNG, PDF_open_GIF and its
       frames, PDF_open_TIFF and its pages, PDF_open_WebP and its frames,
       PDF_open_HEIF, PDF_open_JPX) with a null document may run in any
       thread, each on a file of its own (each thread keeps its own
       PDF_image_refusal);
     - PDF_prepare_image may run in any thread on a record so opened, while
       no other thread uses that record;
     - the record then passes to the thread that writes the document, by
       whatever hands it over safely (a mutex, a queue), and is put, drawn
       and closed there.
   Everything that takes a PDF * is for one thread at a time per document;
   the library starts no thread of its own.

   PDF_prepare_image decodes and compresses now the streams that
   PDF_put_image would decode and compress (the samples and the opacity of
   a PNG file with alpha, interlacing or a palette's partial opacity, a
   GIF's indices, a TIFF page that is decoded, the pictures of WebP, HEIF
   and GIF frames, whose decoded pixels are then let go) and keeps them
   with the record, so that PDF_put_image
   copies them; the bytes written are the same either way. Streams carried
   as they are (a JPEG's, a PNG's IDAT data, an ICC profile) are left to
   PDF_put_image, which reads them from the file as before. Up to
   `memory_limit` bytes of each prepared stream are held in memory (0: no
   limit); beyond it, with `spill_fd` a descriptor open for writing and
   reading (-1: none), the rest goes to the end of that file and is read
   back from it when the image is put, so the caller keeps the file open
   until PDF_close_image. One spill file may serve the records that one
   thread prepares. What the decoding reports (damaged data, a read error,
   no memory) is kept and reported to the document when the image is put,
   as if it were decoded then. Returns 0 when the record is prepared, or
   has nothing to prepare (a record filled by hand has none); -1 for a null
   record, or when memory for the preparation runs out before it begins
   (after the allocator's message): the record is then as it was, and
   PDF_put_image decodes it itself. PDF_close_image releases what was
   prepared. */
FOLIUM_API int PDF_prepare_image(PDF_image *image, size_t memory_limit, int spill_fd);

/* Whether PDF_prepare_image has work on `image`: 1 when PDF_put_image would
   decode and compress one of its streams, 0 when every stream is carried
   from the file as it is (a JPEG, a TIFF page of CCITT data), for a record
   filled by hand, one already prepared, or null. A program that prepares
   images in threads hands them only the ones that gain from it. */
FOLIUM_API int PDF_image_decodes(const PDF_image *image);

/* Sharing the pictures' blocks. On a file system that shares blocks
   between files (btrfs; xfs made with reflink), a JPEG image's data can be
   copied into the document by the kernel (copy_file_range) so that the
   document and the photograph share their blocks: the album then takes
   next to no room of its own, and writing it next to no time. For that
   the data must begin at a multiple of 4096 bytes in the document, so
   spaces are written before the end of the image's dictionary: the
   document is no longer byte for byte the one written without sharing,
   though every reader sees the same. Modes: PDF_SHARING_OFF (the
   default); PDF_SHARING_ON, when the output is a regular file on such a
   file system and the document is in binary mode; PDF_SHARING_ALWAYS,
   the layout and the kernel's copy on any regular file in binary mode
   (for file systems this library does not know). From then on, each JPEG
   image of a reader's record whose data take 64 KB or more and whose file
   lies on the output's file system (for PDF_SHARING_ON) is written so;
   the data are still read once, to find the image's end. Returns 0; -1
   with a note saying why when sharing is not possible (the output is no
   regular file, the document is in ASCII mode, or, for PDF_SHARING_ON,
   its file system shares no blocks), and the images are copied as
   before. */
enum { PDF_SHARING_OFF = 0, PDF_SHARING_ON = 1, PDF_SHARING_ALWAYS = 2 };
FOLIUM_API int PDF_set_block_sharing(PDF *pdf, int mode);

/* ------------------------------------------------------------------ */
/* Text and fonts                                                      */
/* ------------------------------------------------------------------ */

/* Registers the font file at `path` under `name`, which PDF_set_font
   then selects; the name is the caller's own (it may shadow a standard
   font's). The file is read where it lies, and must stay in place until
   PDF_close, which embeds what was drawn of it:
     - TrueType (.ttf) and OpenType (.otf, TrueType or CFF outlines), and a
       font of a collection (.ttc, .otc) as "file.ttc#N", N counting from
       0 (a file of the whole name, '#' included, comes first). It is
       written as a Type 0 font (Identity-H) whose descendant is a
       CIDFontType2 (TrueType outlines) or a CIDFontType0 with a
       CIDFontType0C program (CFF outlines, PDF 1.3), the program subset to
       the glyphs drawn, with /W, a descriptor of the font's own metrics
       and /ToUnicode (and /ActualText where a cluster's glyphs cannot give
       back its text), so text copied from the page is the text shown.
       Text is shaped by HarfBuzz (kerning, ligatures, Arabic joining,
       Indic reordering, marks) and runs of either direction are ordered
       by the Unicode bidirectional algorithm (FriBidi), each PDF_show
       being a paragraph of its own.
     - Type 1 as binary PFB, as .t1 (binary encrypted part) or as .pfa
       (hexadecimal), with its metrics beside it: the file's name with
       .afm for its extension (or .afm added). Embedded whole, once
       whatever the encodings it is selected in.
   0 on success; -1 with a warning that says why: a file that cannot be
   opened, is no such font, is damaged (a table missing or unreadable),
   has no glyphs or no character map, a face number beyond the
   collection's, a licence that forbids embedding (OS/2 fsType 2), a
   missing or unreadable metrics file, a name already loaded. */
FOLIUM_API int PDF_load_font(PDF *pdf, const char *name, const char *path);

/* Selects a font for the text that follows: one loaded by PDF_load_font,
   a standard font (whose metrics are built in), or one whose AFM file
   (and, to embed it, its program: a file of the font's name, or that name
   with .pfa, .pfb or .t1) lies in the current directory or font_path.
   Each pair of font and encoding is a font resource of its own, written
   with that encoding; a loaded TrueType or OpenType font is one resource
   for every encoding, and a Type 1 font's program and descriptor are
   written once for all its encodings. The metrics of each pair are read
   once per document. The name is written as a PDF name: white space,
   delimiters, '#' and bytes outside printable ASCII as #xx escapes (PDF
   1.2 syntax: a PDF 1.1 document gets one warning for them). Type 1
   programs in a font folder are read in their ASCII form, lines of any
   length (lower-case hexadecimal digits are reported once per font file),
   or as PFB or .t1 files.

   With PDF_UTF8, PDF_show, PDF_show_xy, PDF_continue_text, PDF_stringwidth
   and PDF_text_box take UTF-8 text. In a loaded TrueType or OpenType font
   a character the font lacks is drawn as the font's .notdef, with one
   warning per font and character; in any other font text is shown
   through WinAnsi, and a character WinAnsi lacks is shown as '?' with one
   warning per font and character (a symbol font has no WinAnsi
   characters: it warns as it does for PDF_WINANSI). Bytes that are not
   UTF-8 are shown as U+FFFD (or '?'), with a warning. A loaded TrueType or
   OpenType font takes one-byte text too: PDF_WINANSI and PDF_MACROMAN
   codes stand for their characters, PDF_BUILTIN codes for Latin-1. */
FOLIUM_API void PDF_set_font(PDF *pdf, const char *name, double size, int encoding);
/* Width of `text` in the current font and size, in user-space units; in
   a loaded TrueType or OpenType font the width of the shaped text. */
FOLIUM_API double PDF_stringwidth(PDF *pdf, const char *text);

/* The leading PDF_set_font sets, and the distance between the lines of a
   text box, is the font size times `factor` (1 until set; 1.2 is usual
   for paragraphs). Applies from the next PDF_set_font on. 0, or -1 with
   a warning for a factor that is not above 0 or is above 100. */
FOLIUM_API int PDF_set_leading_factor(PDF *pdf, double factor);

/* Alignments of PDF_text_box. */
enum { PDF_ALIGN_LEFT = 0, PDF_ALIGN_RIGHT = 1, PDF_ALIGN_CENTER = 2, PDF_ALIGN_JUSTIFY = 3 };

/* Sets `text` in the current font, size and encoding into the box whose
   lower-left corner is (x, y), `width` wide and `height` high, from its
   top: the first baseline lies the font's ascent below the top, each
   next one the leading (size times the leading factor) lower, and a line
   is set while its descent stays inside the box. Lines break where
   Unicode's line breaking allows (libunibreak: at spaces, after hyphens,
   between ideographs, ...; in one-byte text at spaces) and always at a
   newline; a word wider than the box breaks between its characters. Each
   line is aligned to the left or right edge, centred, or justified (the
   space between words widened; the last line of a paragraph is set to
   the left). Returns how many bytes of `text` were placed, the spaces
   and newline after the last line included, so that a caller goes on in
   the next box with text + n; 0 for an empty text, or when not even one
   line fits (with a warning); -1 with a warning when no font is selected
   or the box or alignment is bogus. Writes nothing with no page open,
   but counts the same. */
FOLIUM_API int PDF_text_box(PDF *pdf, const char *text, double x, double y, double width,
                            double height, int align);

FOLIUM_API void PDF_set_leading(PDF *pdf, double leading);
FOLIUM_API void PDF_set_text_rise(PDF *pdf, double rise);
FOLIUM_API void PDF_set_horiz_scaling(PDF *pdf, double scaling);
FOLIUM_API void PDF_set_char_spacing(PDF *pdf, double spacing);
FOLIUM_API void PDF_set_word_spacing(PDF *pdf, double spacing);
FOLIUM_API void PDF_set_text_rendering(PDF *pdf, unsigned char mode);
FOLIUM_API void PDF_set_text_matrix(PDF *pdf, PDF_matrix m);
FOLIUM_API void PDF_set_text_pos(PDF *pdf, double x, double y);
/* The three that show text need a font in effect on the page: one
   selected with PDF_set_font since the page began, and not given back by
   the PDF_restore of an earlier PDF_save. Without one the text is refused
   with a warning and nothing is written, since readers refuse a page that
   shows text in no font. */
FOLIUM_API void PDF_show(PDF *pdf, const char *text);
FOLIUM_API void PDF_continue_text(PDF *pdf, const char *text);
FOLIUM_API void PDF_show_xy(PDF *pdf, const char *text, double x, double y);

#ifdef __cplusplus
}
#endif

#endif /* FOLIUM_H */
