// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// convert.cpp - snapleaf's command line and conversion loop: one page per image.
#include "convert.h"

#include "folium.h"
#include "output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace snapleaf {

namespace {

// Rows of options_table, by position.
enum OptionRow : int {
    row_ascii,
    row_output,
    row_quiet,
    row_no_auto_rotate,
    row_help,
    row_version
};

// Each image is drawn one PDF unit per pixel, so the page has its size.
constexpr double image_scale = 1.0;

// The help and version texts are the run's whole result: a failed write
// (a full disk, a closed pipe) is no success.
int finish_standard_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("Error: cannot write to standard output.\n", stderr);
        return SNAPLEAF_USAGE_ERROR;
    }
    return SNAPLEAF_OK;
}

int usage_error()
{
    print_usage(stderr);
    return SNAPLEAF_USAGE_ERROR;
}

// Standard input, output and error must be open before anything else is:
// a descriptor left free would be handed to the output file, and the
// progress messages would go into the document.
bool open_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

// The image that the readers make of a file, or null when neither takes it.
PDF_image *open_image(PDF *pdf, const char *name)
{
    PDF_image *image = PDF_open_GIF(pdf, name);
    if (image == nullptr)
        image = PDF_open_JPEG(pdf, name);
    return image;
}

void say_skipped(const char *name)
{
    std::fprintf(stderr, "Error: Couldn't analyze image %s - skipped.\n", name);
}

// Opens every input with the readers, without a document (they then report
// nothing), and closes it again: whether any page will come is known before
// a byte is written. A file can still change before the conversion reads
// it, which copes with that on its own.
int count_usable_inputs(const Options &options)
{
    int usable = 0;
    for (int i = 0; i < options.input_count; ++i) {
        PDF_image *image = open_image(nullptr, options.inputs[i]);
        if (image != nullptr) {
            ++usable;
            PDF_close_image(nullptr, image);
        }
    }
    return usable;
}

// One image becomes one page of its own size with a bookmark titled with the
// name as typed. The title must live until PDF_close: it is the argument text
// itself, not anything owned by the image record. Returns whether a page was
// made.
bool convert_image(PDF *pdf, const char *name, bool quiet)
{
    if (!quiet)
        std::fprintf(stderr, "Processing image file %s...\n", name);
    PDF_image *image = open_image(pdf, name);
    if (image == nullptr) {
        say_skipped(name);
        return false;
    }
    PDF_begin_page(pdf, static_cast<double>(image->width) * image_scale,
                   static_cast<double>(image->height) * image_scale);
    PDF_add_outline(pdf, name);
    PDF_place_image(pdf, image, 0.0, 0.0, image_scale);
    PDF_close_image(pdf, image);
    PDF_end_page(pdf);
    return true;
}

int nothing_converted()
{
    std::fputs("Error: no image could be converted.\n", stderr);
    return SNAPLEAF_USAGE_ERROR;
}

// Writes the document of every input to the prepared output and puts it in
// place. On every way out that is not a success the output is given up, so a
// file that stood at the target stays as it was.
int convert(const Options &options, Output &out)
{
    if (count_usable_inputs(options) == 0) {
        output_discard(out);
        for (int i = 0; i < options.input_count; ++i) {
            if (!options.quiet)
                std::fprintf(stderr, "Processing image file %s...\n", options.inputs[i]);
            say_skipped(options.inputs[i]);
        }
        return nothing_converted();
    }

    // PDF_malloc has printed which allocation failed.
    PDF_info *info = PDF_get_info();
    if (info == nullptr) {
        output_discard(out);
        return SNAPLEAF_FAILED;
    }
    info->binary_mode = options.ascii ? 0 : 1;
    info->creator = "snapleaf";

    // From PDF_open on, the document owns the stream and the options record.
    PDF *pdf = PDF_open(out.fp, info);
    if (pdf == nullptr) {
        output_discard(out);
        PDF_free(info);
        return SNAPLEAF_FAILED;
    }
    out.fp = nullptr;
    int pages = 0;
    for (int i = 0; i < options.input_count; ++i)
        pages += convert_image(pdf, options.inputs[i], options.quiet) ? 1 : 0;

    // A failed write of the file is reported (and ends the process, the
    // temporary file with it) inside PDF_close.
    PDF_close(pdf);
    if (pages == 0) {
        // Every file that looked usable was refused when it was read.
        output_discard(out);
        return nothing_converted();
    }
    if (!output_commit(out)) {
        std::fprintf(stderr, "Error: cannot write output file %s (%s).\n", options.output,
                     std::strerror(errno));
        return SNAPLEAF_FAILED;
    }
    return SNAPLEAF_OK;
}

} // namespace

const Option options_table[] = {
    {'a', "ascii", nullptr, "ASCII mode (default: binary)"},
    {'o', "output", "file", "output file (- for standard output)"},
    {'q', "quiet", nullptr, "no progress messages"},
    {'\0', "no-auto-rotate", nullptr, "keep the stored orientation"},
    {'h', "help", nullptr, "print this text and exit"},
    {'V', "version", nullptr, "print the version and exit"},
};
const std::size_t options_count = sizeof options_table / sizeof options_table[0];

Options parse_command_line(int argc, char *const argv[])
{
    Options options;
    OptionScan scan{argc, argv, options_table, options_count};
    for (;;) {
        int row = next_option(scan);
        if (row == OPTIONS_END)
            break;
        switch (row) {
        case row_ascii:
            options.ascii = true;
            break;
        case row_output:
            // The last -o names the output; nothing is opened yet.
            options.output = scan.argument;
            break;
        case row_quiet:
            options.quiet = true;
            break;
        case row_no_auto_rotate:
            // Recorded for the readers; no reader turns an image yet.
            options.keep_orientation = true;
            break;
        case row_help:
            options.help = true;
            break;
        case row_version:
            options.version = true;
            break;
        default:
            options.bad = true;
            break;
        }
    }
    options.inputs = argv + scan.index;
    options.input_count = scan.index < argc ? argc - scan.index : 0;
    return options;
}

void print_usage(FILE *to)
{
    std::fputs("snapleaf - Convert GIF/JPEG images to PDF.\n"
               "usage: snapleaf [options] imagefile(s)\n"
               "Available options:\n",
               to);

    // "-a, --ascii", "-x" or "--long", and the argument, in a column as
    // wide as the widest of them, then the help line. No line begins with
    // a space, so the text can be quoted in an indented block.
    char forms[options_count][64];
    int width = 0;
    for (std::size_t i = 0; i < options_count; ++i) {
        const Option &o = options_table[i];
        char letter[8] = "";
        if (o.letter != '\0')
            std::snprintf(letter, sizeof letter, "-%c%s", o.letter, o.name != nullptr ? ", " : "");
        int n = std::snprintf(
            forms[i], sizeof forms[i], "%s%s%s%s%s%s", letter, o.name != nullptr ? "--" : "",
            o.name != nullptr ? o.name : "", o.argument != nullptr ? " <" : "",
            o.argument != nullptr ? o.argument : "", o.argument != nullptr ? ">" : "");
        if (n > width)
            width = n;
    }
    for (std::size_t i = 0; i < options_count; ++i)
        std::fprintf(to, "%-*s  %s\n", width, forms[i], options_table[i].help);
}

} // namespace snapleaf

int snapleaf_main(int argc, char **argv)
{
    using namespace snapleaf;
    if (!open_standard_descriptors()) {
        std::fputs("Error: cannot open /dev/null.\n", stderr);
        return SNAPLEAF_FAILED;
    }
    Options options = parse_command_line(argc, argv);

    // Every word is checked before anything is opened: an option the table
    // does not know (a file named "-photo.jpg" among the inputs, for one)
    // ends the run here, with nothing written. The test for image files
    // comes first: "-o" as the last word leaves neither an output file nor
    // an image.
    if (!options.bad && (options.help || options.version)) {
        if (options.help)
            print_usage(stdout);
        else
            std::fputs("snapleaf " FOLIUM_VERSION "\n", stdout);
        return finish_standard_output();
    }
    if (options.input_count == 0) {
        std::fputs("Error: no image files given.\n", stderr);
        return usage_error();
    }
    if (options.output == nullptr) {
        std::fputs("Error: no output file given.\n", stderr);
        return usage_error();
    }
    if (options.bad)
        return usage_error();

    Output out;
    switch (output_open(out, options.output, options.inputs, options.input_count)) {
    case OutputCheck::ready:
        break;
    case OutputCheck::is_an_input:
        std::fprintf(stderr, "Error: output file %s is also an input file.\n", options.output);
        return SNAPLEAF_USAGE_ERROR;
    case OutputCheck::cannot_open:
        std::fprintf(stderr, "Error: cannot open output file %s.\n", options.output);
        return SNAPLEAF_USAGE_ERROR;
    }
    return convert(options, out);
}
