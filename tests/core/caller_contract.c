/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* caller_contract.c - what a C program may count on when something goes wrong, fault by fault.
 *
 *   caller_contract FOLDER
 *
 * Each fault kind of the table is provoked in a document of its own with a
 * returning report handler, which records the level, the message, the
 * document and the user pointer it receives. A warning leaves a document
 * that completes (PDF_close 0, qpdf finds it clean); a fatal or internal
 * error fails it: PDF_status is -1 from then on, every later call does
 * nothing and reports nothing, the file is left unfinished and PDF_close
 * returns -1. The program goes on after each, and a document opened after
 * them all is complete. Run under valgrind, nothing may leak. */
#define _POSIX_C_SOURCE 200809L
#include "folium.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

enum { MAX_REPORTS = 8, RAMP_SIDE = 600 };

struct report {
    PDF *pdf;
    int level;
    char message[512];
    void *data;
};

struct reports {
    int count;
    struct report entry[MAX_REPORTS];
};

/* The handler: the user pointer is the record to fill. */
static void record(PDF *pdf, int level, const char *message, void *data)
{
    struct reports *to = data;
    if (to->count < MAX_REPORTS) {
        struct report *r = &to->entry[to->count];
        r->pdf = pdf;
        r->level = level;
        snprintf(r->message, sizeof r->message, "%s", message);
        r->data = data;
    }
    to->count++;
}

static const char *folder;
static unsigned char ramp_samples[RAMP_SIDE * RAMP_SIDE];
static int failures;

static void fail(const char *fault, const char *what)
{
    printf("FAIL: %s: %s\n", fault, what);
    failures++;
}

/* A grey image filled by hand, `side` samples square. */
static void fill_ramp(PDF *pdf, PDF_image *image, int side)
{
    memset(image, 0, sizeof *image);
    image->filename = "ramp";
    image->width = (unsigned int)side;
    image->height = (unsigned int)side;
    image->bpc = 8;
    image->components = 1;
    image->filter = PDF_FILTER_NONE;
    image->colorspace = PDF_DEVICE_GRAY;
    PDF_data_source_from_buf(pdf, &image->src, ramp_samples, (long)side * side);
}

/* The faults. */

static void unknown_font(PDF *pdf)
{
    PDF_set_font(pdf, "Helvetica-bold", 12.0, PDF_WINANSI);
    PDF_show_xy(pdf, "Hello", 72.0, 72.0);
}

static void unreadable_image(PDF *pdf)
{
    /* Opens, but reading from its start fails (EIO): a failing input. */
    if (PDF_open_JPEG(pdf, "/proc/self/mem") != NULL)
        fail("unreadable image", "PDF_open_JPEG returned an image");
}

static void missing_image(PDF *pdf)
{
    char path[1024];
    snprintf(path, sizeof path, "%s/missing.png", folder);
    if (PDF_open_PNG(pdf, path) != NULL)
        fail("missing image", "PDF_open_PNG returned an image");
    PDF_set_font(pdf, "Helvetica", 12.0, PDF_WINANSI);
    PDF_show_xy(pdf, "No image here", 72.0, 72.0);
}

static void write_error_midway(PDF *pdf)
{
    /* More than the output buffer holds, so the write fails here. */
    PDF_image ramp;
    fill_ramp(pdf, &ramp, RAMP_SIDE);
    PDF_place_image(pdf, &ramp, 0.0, 0.0, 0.5);
}

static void write_error_at_close(PDF *pdf)
{
    PDF_set_font(pdf, "Helvetica", 12.0, PDF_WINANSI);
    PDF_show_xy(pdf, "A short page", 72.0, 72.0);
}

static void bad_arguments(PDF *pdf)
{
    PDF_begin_page(pdf, NAN, 842.0);
    PDF_set_user_unit(pdf, -2.0);
    PDF_set_text_rendering(pdf, 9);
    PDF_set_font(pdf, "Helvetica", 12.0, PDF_WINANSI);
    PDF_show_xy(pdf, "Still written", 72.0, 72.0);
}

static void zero_scale(PDF *pdf)
{
    PDF_image ramp;
    fill_ramp(pdf, &ramp, 4);
    PDF_place_image(pdf, &ramp, 72.0, 72.0, 0.0);
}

static void bogus_colour_space(PDF *pdf)
{
    PDF_image ramp;
    fill_ramp(pdf, &ramp, 4);
    ramp.colorspace = PDF_LAB;
    PDF_place_image(pdf, &ramp, 72.0, 72.0, 1.0);
}

/* Calls that would each report something, or write, in a live document. */
static void after_the_fault(PDF *pdf, const char *fault)
{
    PDF_image ramp;
    PDF_set_font(pdf, "No-such-font", 12.0, PDF_WINANSI);
    PDF_show_xy(pdf, "after", 72.0, 72.0);
    if (PDF_stringwidth(pdf, "after") != 0.0)
        fail(fault, "PDF_stringwidth of a failed document is not 0");
    if (PDF_open_JPEG(pdf, "/no/such/photo.jpg") != NULL)
        fail(fault, "PDF_open_JPEG of a failed document returned an image");
    fill_ramp(pdf, &ramp, 4);
    PDF_place_image(pdf, &ramp, 72.0, 72.0, 0.0);
    PDF_begin_page(pdf, NAN, NAN);
    PDF_set_user_unit(pdf, -1.0);
    PDF_add_outline(pdf, "after");
    PDF_end_page(pdf);
}

enum fails { NEVER, AT_THE_FAULT, AT_CLOSE };

struct fault {
    const char *name;
    void (*provoke)(PDF *pdf);
    const char *output; /* null: a file in the folder */
    enum fails fails;
    struct {
        int level;
        const char *message; /* "%s": the folder */
    } expected[4];
};

static const struct fault faults[] = {
    {"unknown font",
     unknown_font,
     NULL,
     AT_CLOSE,
     {{PDF_WARNING, "Couldn't open AFM file for font Helvetica-bold"},
      {PDF_WARNING, "Couldn't open AFM file for font Helvetica-bold"},
      {PDF_FATAL_ERROR, "Couldn't read metrics for font Helvetica-bold"}}},
    {"unreadable image",
     unreadable_image,
     NULL,
     AT_THE_FAULT,
     {{PDF_FATAL_ERROR, "Read error on image file /proc/self/mem"}}},
    {"missing image",
     missing_image,
     NULL,
     NEVER,
     {{PDF_WARNING, "Couldn't open PNG file %s/missing.png"}}},
    {"write error midway",
     write_error_midway,
     "/dev/full",
     AT_THE_FAULT,
     {{PDF_FATAL_ERROR, "Write error on PDF output file: No space left on device"}}},
    {"write error at close",
     write_error_at_close,
     "/dev/full",
     AT_CLOSE,
     {{PDF_FATAL_ERROR, "Write error on PDF output file: No space left on device"}}},
    {"bad arguments",
     bad_arguments,
     NULL,
     NEVER,
     {{PDF_WARNING, "Bogus page size"},
      {PDF_WARNING, "Bogus user unit"},
      {PDF_WARNING, "Bogus text rendering mode"}}},
    /* Mistakes in a call's arguments refuse that call alone. */
    {"zero scale",
     zero_scale,
     NULL,
     NEVER,
     {{PDF_WARNING, "Scale factor 0 for image ramp: nothing drawn"}}},
    {"bogus colour space",
     bogus_colour_space,
     NULL,
     NEVER,
     {{PDF_WARNING, "Image ramp not written: its colour space /Lab is none that the library "
                    "writes for an image (a device space, its palette marked by `indexed`)"}}},
};

/* Whether qpdf finds the file complete and clean. */
static int qpdf_clean(const char *path)
{
    char command[1200];
    snprintf(command, sizeof command, "qpdf --check '%s' >/dev/null 2>&1", path);
    return system(command) == 0;
}

/* Whether the file ends as a complete PDF does. */
static int finished(const char *path)
{
    char tail[7] = {0};
    FILE *fp = fopen(path, "rb");
    int whole;
    if (fp == NULL)
        return 0;
    whole =
        fseek(fp, -6L, SEEK_END) == 0 && fread(tail, 1, 6, fp) == 6 && strcmp(tail, "%%EOF\n") == 0;
    fclose(fp);
    return whole;
}

static void check_reports(const struct fault *f, const struct reports *got, PDF *pdf)
{
    int i, expected = 0;
    char message[1200], what[2048];
    while (expected < 4 && f->expected[expected].message != NULL)
        expected++;
    if (got->count != expected) {
        snprintf(what, sizeof what, "%d reports instead of %d (the first: %s)", got->count,
                 expected, got->count > 0 ? got->entry[0].message : "none");
        fail(f->name, what);
        return;
    }
    for (i = 0; i < expected; ++i) {
        const struct report *r = &got->entry[i];
        snprintf(message, sizeof message, f->expected[i].message, folder);
        if (r->level != f->expected[i].level || strcmp(r->message, message) != 0) {
            snprintf(what, sizeof what, "report %d is level %d \"%s\", not level %d \"%s\"", i + 1,
                     r->level, r->message, f->expected[i].level, message);
            fail(f->name, what);
        }
        if (r->data != got)
            fail(f->name, "the handler did not receive the user pointer");
        if (r->pdf != pdf)
            fail(f->name, "the handler did not receive the document");
    }
}

static void run_fault(const struct fault *f, int number)
{
    char path[1024];
    struct reports got;
    PDF_info *info;
    PDF *pdf;
    int before, status, closed;
    memset(&got, 0, sizeof got);
    if (f->output != NULL)
        snprintf(path, sizeof path, "%s", f->output);
    else
        snprintf(path, sizeof path, "%s/fault-%d.pdf", folder, number);

    info = PDF_get_info();
    if (info == NULL) {
        fail(f->name, "PDF_get_info");
        return;
    }
    info->report_handler = record;
    info->report_data = &got;
    info->binary_mode = 1;
    pdf = PDF_open(fopen(path, "wb"), info);
    if (pdf == NULL) {
        fail(f->name, "PDF_open");
        PDF_free(info);
        return;
    }
    PDF_begin_page(pdf, PDF_A5[0], PDF_A5[1]);
    f->provoke(pdf);
    status = PDF_status(pdf);
    if (status != (f->fails == AT_THE_FAULT ? -1 : 0))
        fail(f->name, "PDF_status after the fault");
    if (f->fails == AT_THE_FAULT) {
        before = got.count;
        after_the_fault(pdf, f->name);
        if (got.count != before)
            fail(f->name, "a failed document reported more");
        if (PDF_status(pdf) != -1)
            fail(f->name, "the document came back from its failure");
    }
    closed = PDF_close(pdf);
    if (closed != (f->fails == NEVER ? 0 : -1))
        fail(f->name, "PDF_close's result");
    check_reports(f, &got, pdf);
    if (f->output == NULL) {
        if (f->fails == NEVER && !qpdf_clean(path))
            fail(f->name, "qpdf --check finds the document damaged");
        if (f->fails != NEVER && finished(path))
            fail(f->name, "a failed document was finished");
    }
    printf("%s: %s, PDF_close %d\n", f->name, f->fails == NEVER ? "completed" : "failed", closed);
}

/* After all those, a document like any other. */
static void later_document(void)
{
    char path[1024];
    struct reports got;
    PDF_info *info = PDF_get_info();
    PDF_image ramp;
    PDF *pdf;
    memset(&got, 0, sizeof got);
    snprintf(path, sizeof path, "%s/later.pdf", folder);
    if (info == NULL) {
        fail("later document", "PDF_get_info");
        return;
    }
    info->report_handler = record;
    info->report_data = &got;
    info->title = "After the faults";
    pdf = PDF_open(fopen(path, "wb"), info);
    if (pdf == NULL) {
        fail("later document", "PDF_open");
        PDF_free(info);
        return;
    }
    PDF_begin_page(pdf, PDF_A4[0], PDF_A4[1]);
    PDF_add_outline(pdf, "Later");
    PDF_set_font(pdf, "Helvetica", 18.0, PDF_WINANSI);
    PDF_show_xy(pdf, "Written after the faults", 72.0, 770.0);
    fill_ramp(pdf, &ramp, 16);
    PDF_place_image(pdf, &ramp, 72.0, 600.0, 8.0);
    if (PDF_status(pdf) != 0)
        fail("later document", "PDF_status");
    if (PDF_close(pdf) != 0)
        fail("later document", "PDF_close's result");
    if (got.count != 0)
        fail("later document", got.entry[0].message);
    if (!qpdf_clean(path))
        fail("later document", "qpdf --check finds it damaged");
    printf("later document: completed\n");
}

int main(int argc, char **argv)
{
    struct stat st;
    size_t i;
    if (argc != 2) {
        fprintf(stderr, "usage: caller_contract folder\n");
        return 2;
    }
    folder = argv[1];
    if ((mkdir(folder, 0777) != 0 && errno != EEXIST) || stat(folder, &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "caller_contract: %s is no folder\n", folder);
        return 2;
    }
    for (i = 0; i < sizeof ramp_samples; ++i)
        ramp_samples[i] = (unsigned char)(i % RAMP_SIDE * 255 / (RAMP_SIDE - 1));
    for (i = 0; i < sizeof faults / sizeof faults[0]; ++i)
        run_fault(&faults[i], (int)i);
    later_document();
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
