// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// convert.cpp - snapleaf's command line and conversion loop: one page per image.
#include "convert.h"

#include "inputs.h"
#include "output.h"
#include "pictures.h"
#include "pool.h"
#include "progress.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace snapleaf {

using namespace std::string_view_literals;

const ImageFormat image_formats[] = {
    // ISO media files by their file type box's major brand.
    {"AVIF", {"ftypavif"sv, "ftypavis"sv}, PDF_open_HEIF, false, nullptr, false, 4},
    {"GIF", {"GIF87a"sv, "GIF89a"sv}, PDF_open_GIF, false, PDF_open_GIF_frame, true, 0},
    {"HEIC",
     {"ftypheic"sv, "ftypheix"sv, "ftypmif1"sv, "ftypmsf1"sv},
     PDF_open_HEIF,
     false,
     nullptr,
     false,
     4},
    // The JPEG reader finds a start of image after up to 768 other bytes (a
    // MacBinary header, say), as it always has: files that no signature
    // names go to it, and it refuses what is no JPEG file.
    {"JPEG", {"\xFF\xD8"sv}, PDF_open_JPEG, true, nullptr, false, 0},
    // A JP2 file's signature box, or a bare codestream's SOC and SIZ.
    {"JPEG 2000",
     {"\0\0\0\x0CjP  \r\n\x87\n"sv, "\xFF\x4F\xFF\x51"sv},
     PDF_open_JPX,
     false,
     nullptr,
     false,
     0},
    {"PNG", {"\x89PNG\r\n\x1a\n"sv}, PDF_open_PNG, false, nullptr, false, 0},
    // Classic and big TIFF, in either byte order.
    {"TIFF",
     {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv},
     PDF_open_TIFF,
     false,
     PDF_open_TIFF_page,
     false,
     0},
    // A RIFF file of the form WEBP.
    {"WebP", {"WEBP"sv}, PDF_open_WebP, false, PDF_open_WebP_frame, true, 8},
};
const std::size_t image_format_count = sizeof image_formats / sizeof image_formats[0];

const ImageFormat *format_by_signature(std::string_view head)
{
    for (std::size_t i = 0; i < image_format_count; ++i) {
        const ImageFormat &format = image_formats[i];
        std::size_t at = format.signature_offset;
        for (std::string_view signature : format.signatures) {
            if (!signature.empty() && head.size() >= at &&
                head.substr(at, signature.size()) == signature)
                return &format;
        }
    }
    return nullptr;
}

const ImageFormat &format_of(std::string_view head)
{
    const ImageFormat *signed_format = format_by_signature(head);
    if (signed_format != nullptr)
        return *signed_format;
    const ImageFormat *rest = &image_formats[0];
    for (std::size_t i = 0; i < image_format_count; ++i) {
        if (image_formats[i].takes_the_rest)
            rest = &image_formats[i];
    }
    return *rest;
}

namespace {

// Rows of options_table, by position.
enum OptionRow : int {
    row_ascii,
    row_output,
    row_from_file,
    row_null,
    row_pagesize,
    row_fit,
    row_margin,
    row_dpi,
    row_rotate,
    row_caption,
    row_labels,
    row_page_mode,
    row_page_layout,
    row_title,
    row_author,
    row_subject,
    row_keywords,
    row_strict,
    row_quiet,
    row_jobs,
    row_reflink,
    row_no_auto_rotate,
    row_all_frames,
    row_help,
    row_version,
    row_count
};

// The help and version texts are the run's whole result: a failed write
// (a full disk, a closed pipe) is no success.
int finish_standard_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "Error: cannot write to standard output: %s.\n", std::strerror(errno));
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
// Which of them were closed is kept: "-o -" then has nowhere to go.
bool open_standard_descriptors()
{
    closed_at_start = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed_at_start |= 1u << fd;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}

ImageFacts facts_of(const PDF_image &image)
{
    return ImageFacts{image.width, image.height, image.dpi, image.dpi_y, image.orientation};
}

// The reason of a skip on a line of its own, "snapleaf: NAME: REASON", then
// the line that has always said it. A name of the files that looks like an
// option and names no file was meant to come before them.
void say_skipped(Progress &progress, const Options &options, const Input &input,
                 const std::string &reason)
{
    progress.before_message();
    if (!reason.empty()) {
        bool misplaced = looks_like_an_option(input.name) && reason == std::strerror(ENOENT);
        std::fprintf(stderr, "%s: %s: %s%s\n", options.program, input.name, reason.c_str(),
                     misplaced ? " (options go before the image files)" : "");
    }
    std::fprintf(stderr, "Error: Couldn't analyze image %s - skipped.\n", input.name);
    progress.after_message();
}

// The size no document reaches: its cross-reference entries hold ten digits.
constexpr long long largest_document = 10000000000LL;

// What `image_bytes` of image data take in the document: ASCII85 makes
// four bytes five.
long long document_bytes(const Options &options, long long image_bytes)
{
    return options.ascii ? image_bytes / 4 * 5 : image_bytes;
}

// What the look at the inputs before the document found.
struct Survey {
    int usable = 0;            // inputs that a reader takes
    int skipped = 0;           // inputs that none takes
    int minor_version = 1;     // the least PDF 1.x that their pages need
    long long least_bytes = 0; // what their data take in the document at least
};

// What an image's data take in the document at least, as far as the file
// tells before its data are read: a JPEG file's bytes from its start of
// image on, when the file ends with its end-of-image marker (what follows
// an image, a phone's video, stays out of the document, and where the
// image ends in such a file is not known yet); a PNG file's, when it has
// no soft mask (its data are carried, or decoded and compressed alike). A
// GIF file's data are decoded and compressed anew: nothing is known. The
// file's size is the one the look at the inputs found a moment before.
// Whether a JPEG file ends with its marker is asked only when the answer
// matters (ends_with_image): `unsure` then takes its bytes, not the result.
long long least_bytes(const Input &input, const PDF_image *image, long long *unsure)
{
    const ImageFormat &format = *input.format;
    struct stat st = input.status;
    *unsure = 0;
    if (!input.looked && (image->fp == nullptr || fstat(fileno(image->fp), &st) != 0))
        return 0;
    if (image->fp == nullptr || !S_ISREG(st.st_mode))
        return 0;
    if (std::strcmp(format.name, "PNG") == 0)
        return image->soft_mask == nullptr ? st.st_size : 0;
    if (std::strcmp(format.name, "JPEG") != 0 || st.st_size < image->header_offset + 2)
        return 0;
    *unsure = st.st_size - image->header_offset;
    return 0;
}

// Whether the JPEG file at `path` still ends with an end-of-image marker.
bool ends_with_image(const char *path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    unsigned char end[2];
    bool ends = fstat(fd, &st) == 0 && st.st_size >= 2 && pread(fd, end, 2, st.st_size - 2) == 2 &&
                end[0] == 0xFF && end[1] == 0xD9;
    close(fd);
    return ends;
}

// What one picture's page needs of the PDF version.
int minor_version_of(const LayoutOptions &layout, const PDF_image &image)
{
    int minor = PDF_image_minor_version(&image);
    // A caption never takes a page past the size that needs a user unit.
    if (lay_out(layout, facts_of(image), 0).user_unit > 1)
        minor = std::max(minor, 6);
    return minor;
}

// The survey's records that the conversion takes instead of opening the
// files again: those of the readers that hold little more than their file
// (JPEG, TIFF, JPEG 2000, and PNG, whose open inflates the whole picture to
// check it; the others hold the file's bytes or its decoded samples), the
// first of them up to a bound of records, which also stays well inside the
// descriptors a process may have (with several workers surveying, about
// the first: whichever record comes when the bound is reached is closed).
class KeptRecords {
  public:
    explicit KeptRecords(InputSet &set) : set_(set)
    {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            left_ = std::min<long>(left_, static_cast<long>(limit.rlim_cur / 4));
    }
    KeptRecords(const KeptRecords &) = delete;
    KeptRecords &operator=(const KeptRecords &) = delete;
    // Whatever the conversion did not take is closed on every way out.
    ~KeptRecords()
    {
        for (Input &input : set_.items)
            for (PDF_image *&record : input.kept) {
                PDF_close_image(nullptr, record);
                record = nullptr;
            }
    }
    // Keeps page k's record, or closes it. Any thread may keep the records
    // of its own input.
    void keep(Input &input, int k, PDF_image *record)
    {
        const ImageFormat &format = *input.format;
        bool small = format.open == PDF_open_JPEG || format.open == PDF_open_TIFF ||
                     format.open == PDF_open_JPX || format.open == PDF_open_PNG;
        if (small && left_.fetch_sub(1, std::memory_order_relaxed) > 0) {
            try {
                input.kept.resize(static_cast<std::size_t>(input.pages), nullptr);
            } catch (...) {
                PDF_close_image(nullptr, record);
                throw;
            }
            input.kept[static_cast<std::size_t>(k)] = record;
            return;
        }
        PDF_close_image(nullptr, record);
    }

  private:
    InputSet &set_;
    std::atomic<long> left_ = 512;
};

// Page k's record as the survey kept it, now the caller's; null when none was.
PDF_image *take_kept(Input &input, int k)
{
    if (static_cast<std::size_t>(k) >= input.kept.size())
        return nullptr;
    PDF_image *record = input.kept[static_cast<std::size_t>(k)];
    input.kept[static_cast<std::size_t>(k)] = nullptr;
    return record;
}

// What the survey found of one input: what its pages need of the PDF
// version and what its data take at least.
struct Surveyed {
    bool usable = false;
    bool out_of_memory = false;
    int minor_version = 1;
    long long least_bytes = 0;
    long long unsure_bytes = 0; // see least_bytes
};

// Opens one input with the readers, without a document (they then report
// nothing), and keeps or closes its records. The input keeps the format
// whose reader took it, so the conversion need not read its first bytes
// again, or the reason why none did. Touches nothing but the input and what
// it found, so inputs may be looked at in several threads at once.
void survey_one(const Options &options, Input &input, KeptRecords &kept, Surveyed &found)
{
    if (!input.reason.empty()) // a stream that is no image
        return;
    const ImageFormat *rest = &format_of("");
    // Most inputs are JPEG files that begin with their start of image:
    // the JPEG reader takes them without a first look at their bytes,
    // which would cost an open of its own, and what it takes is what the
    // first look would have given it. A JPEG stream found further in may
    // follow another format's signature, and a file the reader refuses
    // has its reason found: both take the first look, which the JPEG
    // reader is not asked again after. Until it is kept, the record is
    // closed on every way out.
    std::unique_ptr<PDF_image, void (*)(PDF_image *)> image(
        rest->open(nullptr, input.path),
        [](PDF_image *record) { PDF_close_image(nullptr, record); });
    bool rest_refused = image == nullptr;
    FirstLook look;
    if (image != nullptr && image->header_offset == 0) {
        input.format = rest;
    } else {
        look = first_look(input.path);
        if (image != nullptr && look.format != rest)
            image.reset();
        if (image == nullptr && look.format != nullptr && !(rest_refused && look.format == rest))
            image.reset(look.format->open(nullptr, input.path));
    }
    if (image == nullptr) {
        input.reason = look.format == nullptr
                           ? look.reason
                           : refusal_reason(look, PDF_image_refusal(), input.ask_again);
        return;
    }
    if (input.format == nullptr)
        input.format = look.format;
    found.usable = true;
    input.pictures = image->pictures > 1 ? image->pictures : 1;
    input.pages = pages_of(*input.format, *image, options.all_frames);
    found.minor_version = minor_version_of(options.layout, *image);
    found.least_bytes = least_bytes(input, image.get(), &found.unsure_bytes);
    input.decoded.assign(static_cast<std::size_t>(input.pages), false);
    input.decoded[0] = PDF_image_decodes(image.get()) != 0;
    kept.keep(input, 0, image.release());
    // Every later page counts: one of them may need more.
    for (int k = 1; k < input.pages; ++k) {
        PDF_image *picture = open_picture(*input.format, nullptr, input.path, k, input.pages);
        if (picture == nullptr)
            continue;
        input.decoded[static_cast<std::size_t>(k)] = PDF_image_decodes(picture) != 0;
        found.minor_version =
            std::max(found.minor_version, minor_version_of(options.layout, *picture));
        kept.keep(input, k, picture);
    }
}

// Whether a reader's open reads more than a file's first bytes: PNG's
// inflates the whole picture to check it, TIFF's reads the directories.
// Another thread gains nothing on a JPEG file's open: handing the record
// over to the writer costs about what the open does (its memory moves to
// the writer's processor), and the records waiting ahead take room.
bool opens_slowly(const ImageFormat &format)
{
    return format.open == PDF_open_PNG || format.open == PDF_open_TIFF;
}

// The workers for the pictures that are decoded and compressed on the way
// into the document (PNG with alpha, GIF, TIFF pages that are not carried,
// WebP, HEIF, an animation's frames), which they open and prepare, and for
// the pictures of slow opens whose records the survey did not keep, which
// they open again ahead of the writer: when more than one thread is asked
// for (or the machine has more than one processor) and two or more such
// pictures come. The survey hands them over as it finds them, so that the
// workers begin while it looks at the files after; their spill files go
// beside the output.
class PoolFeed {
  public:
    PoolFeed(const Options &options, InputSet &set, int spill_folder)
        : set_(set), jobs_(options.jobs > 0 ? options.jobs : default_jobs()),
          spill_folder_(spill_folder)
    {
    }

    // The pictures of input i that are the pool's, once the survey has it.
    void found(std::size_t i)
    {
        if (jobs_ <= 1)
            return;
        Input &input = set_.items[i];
        for (int k = 0; k < input.pages && input.format != nullptr; ++k) {
            bool decoded = input.decoded[static_cast<std::size_t>(k)];
            bool kept = static_cast<std::size_t>(k) < input.kept.size() &&
                        input.kept[static_cast<std::size_t>(k)] != nullptr;
            if (!decoded && (kept || !opens_slowly(*input.format)))
                continue;
            if (pool_ == nullptr && !held_) {
                // One picture gains nothing from a thread.
                held_ = true;
                held_input_ = i;
                held_picture_ = k;
                continue;
            }
            if (pool_ == nullptr) {
                pool_ = std::make_unique<Pool>(jobs_, spill_folder_);
                give(held_input_, held_picture_);
            }
            give(i, k);
        }
    }

    // The pool, told that every picture has come; null when there is none.
    std::unique_ptr<Pool> done()
    {
        if (pool_ != nullptr)
            pool_->added_all();
        return std::move(pool_);
    }

  private:
    void give(std::size_t i, int k)
    {
        Input &input = set_.items[i];
        pool_->add(PoolInput{static_cast<int>(i), k, input.pages, input.path,
                             picture_label(input.name, k, input.pages), input.format,
                             take_kept(input, k), input.decoded[static_cast<std::size_t>(k)]});
    }

    InputSet &set_;
    int jobs_;
    int spill_folder_;
    bool held_ = false; // the first picture of the pool, until a second comes
    std::size_t held_input_ = 0;
    int held_picture_ = 0;
    std::unique_ptr<Pool> pool_;
};

// Surveys every input: whether any page will come, and which PDF version
// the header must name, are known before a byte is written. With more than
// one job the inputs may be looked at by worker threads (when looking
// takes long enough to gain from them), and are taken in order, so that the
// survey finds what one thread would. A file can still change before the
// conversion reads it, which copes with that on its own (the library warns
// of a feature beyond the header's version).
Survey survey_inputs(const Options &options, InputSet &set, Progress &progress, KeptRecords &kept,
                     PoolFeed &feed)
{
    Survey survey;
    if (options.labels)
        survey.minor_version = 3; // page labels
    std::size_t count = set.items.size();
    std::vector<Surveyed> found(count);
    long long unsure = 0;
    auto look = [&](std::size_t i) {
        try {
            survey_one(options, set.items[i], kept, found[i]);
        } catch (const std::bad_alloc &) {
            found[i].out_of_memory = true;
        }
    };
    int jobs = options.jobs > 0 ? options.jobs : default_jobs();
    std::unique_ptr<Ahead> ahead;
    // What a look leaves for the survey is small (the records beyond the
    // kept ones are closed by the worker): the workers may run to the end
    // without waiting for it.
    if (jobs > 1 && count > 1)
        ahead = std::make_unique<Ahead>(count, jobs, count, look);
    std::size_t ready = 0; // the inputs before it have been looked at
    for (std::size_t i = 0; i < count; ++i) {
        Input &input = set.items[i];
        if (ahead == nullptr) {
            progress.checking(i + 1, input.name);
            look(i);
        } else {
            if (i >= ready)
                ready = ahead->wait(i);
            progress.checking(i + 1, input.name);
        }
        const Surveyed &one = found[i];
        if (one.out_of_memory)
            throw std::bad_alloc();
        if (!one.usable) {
            ++survey.skipped;
            continue;
        }
        ++survey.usable;
        survey.minor_version = std::max(survey.minor_version, one.minor_version);
        survey.least_bytes += one.least_bytes;
        unsure += one.unsure_bytes;
        feed.found(i);
    }
    // Only a total that may reach the limit has its JPEG files' ends looked
    // at (a read at the end of each): the bound is then what it would be had
    // every end been looked at.
    if (document_bytes(options, survey.least_bytes + unsure) >= largest_document) {
        for (std::size_t i = 0; i < count; ++i)
            if (found[i].unsure_bytes > 0 && ends_with_image(set.items[i].path))
                survey.least_bytes += found[i].unsure_bytes;
    }
    return survey;
}

// Draws the image into its box on the page, upright. An orientation is a
// turn and a mirror of the stored picture, written as a translation to the
// box's corner where the stored picture's lower-left corner lands, the
// mirror and the turn (each operator acts on what the later ones made, so
// the picture is turned first); the image's own matrix, last, maps its
// pixels onto the stored picture's size.
void draw_upright(PDF *pdf, PDF_image *image, const PageLayout &page, double x, double y,
                  double scale_x, double scale_y)
{
    if (page.orientation == 1 && scale_x == scale_y) {
        PDF_execute_image(pdf, image, x, y, scale_x);
        return;
    }

    // The stored picture's size on the page.
    double w = image->width * scale_x;
    double h = image->height * scale_y;
    struct Turn {
        double dx, dy; // the corner, in w and h: stored (0, 0) lands at (x + dx, y + dy)
        double rotate; // degrees, counter-clockwise
        double mirror_x, mirror_y;
    };
    const std::array<Turn, 8> turns = {{
        {0, 0, 0, 1, 1},   // 1: as stored
        {w, 0, 0, -1, 1},  // 2: mirrored left to right
        {w, h, 0, -1, -1}, // 3: turned by 180 degrees
        {0, h, 0, 1, -1},  // 4: mirrored top to bottom
        {h, w, 90, 1, -1}, // 5: mirrored along the diagonal from the top left
        {0, w, -90, 1, 1}, // 6: turned clockwise
        {0, 0, 90, -1, 1}, // 7: mirrored along the other diagonal
        {h, 0, 90, 1, 1},  // 8: turned counter-clockwise
    }};
    const Turn &turn = turns[static_cast<std::size_t>(page.orientation - 1)];
    PDF_save(pdf);
    PDF_translate(pdf, x + turn.dx, y + turn.dy);
    if (turn.mirror_x != 1 || turn.mirror_y != 1)
        PDF_scale(pdf, turn.mirror_x, turn.mirror_y);
    PDF_rotate(pdf, turn.rotate);
    if (scale_y != scale_x)
        PDF_scale(pdf, 1, scale_y / scale_x);
    PDF_execute_image(pdf, image, 0, 0, scale_x);
    PDF_restore(pdf);
}

// The image at its place on the page, within its clip when it has one.
void draw_image(PDF *pdf, PDF_image *image, const PageLayout &page, bool put)
{
    double unit = page.user_unit;
    double x = page.image.x / unit;
    double y = page.image.y / unit;
    double scale_x = page.scale_x / unit;
    double scale_y = page.scale_y / unit;
    if (put)
        PDF_put_image(pdf, image);
    // A filling image shows only within the margins and above the caption.
    bool clipped = page.clip.width > 0;
    if (clipped) {
        PDF_save(pdf);
        PDF_rect(pdf, page.clip.x / unit, page.clip.y / unit, page.clip.width / unit,
                 page.clip.height / unit);
        PDF_clip(pdf);
        PDF_endpath(pdf);
    }
    draw_upright(pdf, image, page, x, y, scale_x, scale_y);
    if (clipped)
        PDF_restore(pdf);
}

// The operand that would have named the output had it come before the
// images ("-o", "-oFILE", "--output", "--output=FILE"), when it has a value.
const char *misplaced_output(const Options &options)
{
    static char shown[PATH_MAX + 16];
    for (int i = 0; i < options.input_count; ++i) {
        const char *word = options.inputs[i];
        bool next = i + 1 < options.input_count;
        if ((std::strcmp(word, "-o") == 0 || std::strcmp(word, "--output") == 0) && next) {
            std::snprintf(shown, sizeof shown, "%s %s", word, options.inputs[i + 1]);
            return shown;
        }
        if ((std::strncmp(word, "-o", 2) == 0 && word[2] != '\0' && word[2] != '-') ||
            std::strncmp(word, "--output=", 9) == 0)
            return word;
    }
    return nullptr;
}

int nothing_converted()
{
    std::fputs("Error: no image could be converted.\n", stderr);
    return SNAPLEAF_USAGE_ERROR;
}

// The library's reports, as its default handler prints them, but without
// ending the process: the run decides its own status once the document is
// closed, and gives up the temporary file itself. The worst level heard
// stays in `worst`; --strict counts the warnings.
struct Reports {
    int worst = 0;
    int warnings = 0;
    Progress *progress = nullptr;
    bool silenced = false; // the document is being given up: nothing more is said
};

extern "C" void report(PDF *, int level, const char *message, void *data)
{
    const char *prefix = level == PDF_NOTE             ? "Folium note: "
                         : level == PDF_WARNING        ? "Folium warning: "
                         : level == PDF_INTERNAL_ERROR ? "Folium internal error: "
                                                       : "Folium fatal error: ";
    auto *reports = static_cast<Reports *>(data);
    if (reports->silenced)
        return;
    reports->progress->before_message();
    std::fprintf(stderr, "%s%s\n", prefix, message);
    reports->progress->after_message();
    reports->worst = std::max(reports->worst, level);
    reports->warnings += level == PDF_WARNING ? 1 : 0;
}

// The document from PDF_open to PDF_close. An exception that leaves the
// conversion (a std::bad_alloc of the converter's strings and vectors,
// caught in snapleaf_main, which discards the output) closes it on the
// way, its reports silenced, so that none of its memory stays behind.
class OpenDocument {
  public:
    OpenDocument(PDF *pdf, Reports &reports) : pdf_(pdf), reports_(reports) {}
    ~OpenDocument()
    {
        if (pdf_ != nullptr) {
            reports_.silenced = true;
            PDF_close(pdf_);
        }
    }
    OpenDocument(const OpenDocument &) = delete;
    OpenDocument &operator=(const OpenDocument &) = delete;
    PDF *get() const { return pdf_; }
    int close() { return PDF_close(std::exchange(pdf_, nullptr)); }

  private:
    PDF *pdf_;
    Reports &reports_;
};

// A picture's record until it is closed, however the page ends.
struct OpenPicture {
    PDF *pdf;
    PDF_image *image;
    ~OpenPicture() { PDF_close_image(pdf, image); }
};

// --strict: the run fails with status 1 and writes nothing, and says why
// ("1 image file was skipped", "2 warnings were given").
int strictly_failed(int count, const char *one, const char *more)
{
    std::fprintf(stderr, "Error: %d %s; with --strict nothing is written.\n", count,
                 count == 1 ? one : more);
    return SNAPLEAF_USAGE_ERROR;
}

constexpr const char *skipped_one = "image file was skipped";
constexpr const char *skipped_more = "image files were skipped";

// The size of the document where it is a file of its own (replaced or
// made), -1 where it is not known (a pipe, a device, standard output).
long long written_size(bool own_file, const char *target)
{
    struct stat st;
    if (own_file && stat(target, &st) == 0)
        return st.st_size;
    return -1;
}

// A document that failed ends the run: status 88 for the library's
// internal errors, as before, 99 for every other.
int failed_status(const Reports &reports)
{
    return reports.worst == PDF_INTERNAL_ERROR ? SNAPLEAF_INTERNAL_ERROR : SNAPLEAF_FAILED;
}

// Writes the document of every input to the prepared output and puts it in
// place. On every way out that is not a success the output is given up, so a
// file that stood at the target stays as it was.
int convert(const Options &options, InputSet &set, Output &out, long long creation_time)
{
    Progress progress(progress_mode(options.quiet), set.items.size());
    KeptRecords kept(set);
    PoolFeed feed(options, set, out.folder);
    Survey survey = survey_inputs(options, set, progress, kept, feed);
    std::unique_ptr<Pool> pool = feed.done();

    // With --strict every skip is said before anything is written, and
    // nothing is.
    if (options.strict && survey.skipped > 0) {
        output_discard(out);
        progress.finish(false, options.output, 0, 0, -1);
        for (const Input &input : set.items) {
            if (!input.reason.empty())
                say_skipped(progress, options, input, input.reason);
        }
        return strictly_failed(survey.skipped, skipped_one, skipped_more);
    }
    if (survey.usable == 0) {
        output_discard(out);
        for (std::size_t i = 0; i < set.items.size(); ++i) {
            progress.converting(i + 1, set.items[i].name);
            say_skipped(progress, options, set.items[i], set.items[i].reason);
        }
        progress.finish(false, options.output, 0, 0, -1);
        return nothing_converted();
    }
    // A cross-reference entry holds ten digits of offset: a document that
    // reaches 10^10 bytes cannot be completed. What the survey knows of the
    // images' sizes says so before anything is written (ASCII85 makes four
    // bytes five).
    long long least = document_bytes(options, survey.least_bytes);
    if (least >= largest_document) {
        output_discard(out);
        progress.finish(false, options.output, 0, 0, -1);
        std::fprintf(stderr,
                     "Error: the images would take at least %lld bytes, more than the %lld "
                     "bytes a PDF file can hold; convert them into several documents.\n",
                     least, largest_document);
        return SNAPLEAF_USAGE_ERROR;
    }

    // The bookmarks of pages of files with several must stay until
    // PDF_close; the progress line's name until the next. Both are made
    // before the options record, which nothing frees until PDF_open owns it.
    std::deque<std::string> labels;
    std::string shown;
    // PDF_malloc has printed which allocation failed.
    PDF_info *info = PDF_get_info();
    if (info == nullptr) {
        output_discard(out);
        return SNAPLEAF_FAILED;
    }
    Reports reports;
    reports.progress = &progress;
    info->report_handler = report;
    info->report_data = &reports;
    info->binary_mode = options.ascii ? 0 : 1;
    info->creator = "snapleaf";
    info->title = options.title;
    info->author = options.author;
    info->subject = options.subject;
    info->keywords = options.keywords;
    info->minor_version = survey.minor_version;
    info->creation_time = creation_time;

    // From PDF_open on, the document owns the stream and the options record.
    PDF *pdf = PDF_open(out.fp, info);
    if (pdf == nullptr) {
        output_discard(out);
        PDF_free(info);
        return SNAPLEAF_FAILED;
    }
    out.fp = nullptr;
    OpenDocument document(pdf, reports);
    // Where the blocks cannot be shared the library says so once, and the
    // photographs are copied as without the option.
    if (options.reflink)
        PDF_set_block_sharing(pdf, PDF_SHARING_ON);
    // Without these options the catalog says what it always has.
    if (options.page_mode != PDF_PAGE_MODE_DEFAULT)
        PDF_set_page_mode(pdf, options.page_mode);
    if (options.page_layout != PDF_PAGE_LAYOUT_DEFAULT)
        PDF_set_page_layout(pdf, options.page_layout);
    int pages = 0;
    int skipped = 0;
    for (std::size_t i = 0; i < set.items.size() && PDF_status(pdf) == 0; ++i) {
        Input &input = set.items[i];
        shown = input.name;
        if (input.format != nullptr)
            shown += frames_left_out(*input.format, input.pictures, input.pages);
        progress.converting(i + 1, shown.c_str());
        int count = input.format != nullptr && input.pages > 1 ? input.pages : 1;
        for (int k = 0; k < count && PDF_status(pdf) == 0; ++k) {
            Input page = input;
            if (count > 1) {
                labels.push_back(picture_label(input.name, k, count));
                page.name = labels.back().c_str();
            }
            // A picture the workers prepared; one they could not open is
            // opened again here, with the document, which says why.
            PDF_image *image = pool != nullptr && pool->handles(static_cast<int>(i), k)
                                   ? pool->take(static_cast<int>(i), k)
                                   : nullptr;
            if (image == nullptr)
                image = take_kept(input, k);
            if (image == nullptr && input.format != nullptr) {
                image = open_picture(*input.format, pdf, input.path, k, count);
            } else if (image == nullptr && input.ask_again) {
                // Refused for a reason no one gave: the reader, asked with
                // the document, reports it (a read error, no memory); a
                // file that cannot be looked at goes to the reader of the
                // rest, which says why.
                const ImageFormat *format = first_look(input.path).format;
                image = (format != nullptr ? *format : format_of("")).open(pdf, input.path);
            }
            if (image == nullptr) {
                // A file that changed since the survey has the reader's reason.
                const char *refusal = input.format != nullptr ? PDF_image_refusal() : nullptr;
                if (PDF_status(pdf) == 0)
                    say_skipped(progress, options, page,
                                refusal != nullptr ? refusal : input.reason);
                ++skipped;
                continue;
            }
            OpenPicture picture{pdf, image};
            // Messages about the image name it as the user did, not its spool.
            image->filename = page.name;
            put_page(pdf, image, page.name, options.layout, options.labels,
                     input.format != nullptr && puts_image_first(*input.format));
            ++pages;
        }
    }

    // Every record the pool handed over is closed: its threads and files go.
    pool.reset();

    // A failed write of the file is reported inside PDF_close; whatever
    // failed the document, the temporary file goes and the old one stays.
    if (document.close() != 0) {
        output_discard(out);
        progress.finish(false, options.output, pages, skipped, -1);
        return failed_status(reports);
    }
    if (pages == 0) {
        // Every file that looked usable was refused when it was read.
        output_discard(out);
        progress.finish(false, options.output, pages, skipped, -1);
        return nothing_converted();
    }
    // A page left out or drawn in part (a file that changed meanwhile, a
    // damaged image) fails a strict run as a skipped file does.
    if (options.strict && (skipped > 0 || reports.warnings > 0)) {
        output_discard(out);
        progress.finish(false, options.output, pages, skipped, -1);
        return skipped > 0
                   ? strictly_failed(skipped, skipped_one, skipped_more)
                   : strictly_failed(reports.warnings, "warning was given", "warnings were given");
    }
    bool own_file = out.kind == OutputKind::replace || out.kind == OutputKind::in_place;
    Commit committed = output_commit(out);
    if (committed == Commit::done) {
        progress.finish(true, options.output, pages, skipped,
                        written_size(own_file, options.output));
        return SNAPLEAF_OK;
    }
    progress.finish(false, options.output, pages, skipped, -1);
    switch (committed) {
    case Commit::done:
        break;
    case Commit::failed:
        std::fprintf(stderr, "Error: cannot write output file %s (%s).\n", options.output,
                     std::strerror(errno));
        break;
    case Commit::damaged:
        std::fprintf(stderr,
                     "Error: cannot write output file %s (%s); it was being written in place "
                     "and may be damaged.\n",
                     options.output, std::strerror(errno));
        break;
    case Commit::unsynced:
        std::fprintf(stderr,
                     "Error: output file %s was written, but its folder cannot be flushed to "
                     "disk (%s): a crash may still lose it.\n",
                     options.output, std::strerror(errno));
        break;
    }
    return SNAPLEAF_FAILED;
}

// More threads than this buy nothing on any machine of today.
constexpr int max_jobs = 1024;

// The latest time whose year /CreationDate can hold in four digits
// (9999-12-31 23:59:59 UTC).
constexpr long long latest_creation_time = 253402300799;

enum class DateSource { none, given, unusable };

// SOURCE_DATE_EPOCH, when set to a whole number of seconds since 1970,
// is the creation date: two runs on the same files then give the same
// bytes. Set but empty counts as not set.
DateSource source_date(long long &seconds)
{
    const char *text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0')
        return DateSource::none;
    const char *end = text + std::strlen(text);
    std::from_chars_result r = std::from_chars(text, end, seconds);
    if (*text < '0' || *text > '9' || r.ec != std::errc() || r.ptr != end || seconds < 0 ||
        seconds > latest_creation_time)
        return DateSource::unusable;
    return DateSource::given;
}

// The words of --page-mode and --page-layout.
struct Choice {
    std::string_view word;
    int value;
};
constexpr Choice page_modes[] = {
    {"outlines", PDF_PAGE_MODE_OUTLINES},
    {"none", PDF_PAGE_MODE_NONE},
    {"thumbs", PDF_PAGE_MODE_THUMBS},
    {"fullscreen", PDF_PAGE_MODE_FULLSCREEN},
};
constexpr Choice page_layouts[] = {
    {"single", PDF_PAGE_LAYOUT_SINGLE},
    {"one-column", PDF_PAGE_LAYOUT_ONE_COLUMN},
    {"two-column-left", PDF_PAGE_LAYOUT_TWO_COLUMN_LEFT},
    {"two-column-right", PDF_PAGE_LAYOUT_TWO_COLUMN_RIGHT},
};

template <std::size_t N>
bool parse_choice(std::string_view text, const Choice (&choices)[N], int &value)
{
    for (const Choice &choice : choices) {
        if (text == choice.word) {
            value = choice.value;
            return true;
        }
    }
    return false;
}

// A value that the option's row does not take: the option as written, the
// value, and what it takes.
void refuse_value(const OptionScan &scan, int row, const char *takes)
{
    std::fprintf(stderr, "%s: invalid argument '%s' for %s (%s)\n",
                 program_name(scan.argc, scan.argv), scan.argument,
                 option_word(scan, options_table[row]).text, takes);
}

} // namespace

const Option options_table[] = {
    {'a', "ascii", nullptr, "ASCII mode (default: binary)"},
    {'o', "output", "file", "output file (- for standard output)"},
    {'\0', "from-file", "list", "read image file names from list (- for standard input)"},
    {'0', "null", nullptr, "with --from-file: names end in NUL, not in newline"},
    {'p', "pagesize", "size", "page size: a0-a6, b5, letter, legal, ledger, 11x17, WxH"},
    {'\0', "fit", "mode", "with -p: into (default), fill or shrink"},
    {'m', "margin", "length", "margins: 1 to 4 lengths as in CSS, in pt, mm, cm or in"},
    {'r', "dpi", "dpi", "pixels per inch, or auto: each file's own (default: 72)"},
    {'\0', "rotate", "degrees", "turn every page by 90, 180 or 270 degrees clockwise"},
    {'c', "caption", nullptr, "print each file's name under its image"},
    {'\0', "labels", nullptr, "name each page by its file in the viewer's page box"},
    {'\0', "page-mode", "mode", "open with outlines (default), none, thumbs or fullscreen"},
    {'\0', "page-layout", "name", "single, one-column, two-column-left, two-column-right"},
    {'\0', "title", "text", "document title (--author, --subject, --keywords alike)"},
    {'\0', "author", "text", nullptr},
    {'\0', "subject", "text", nullptr},
    {'\0', "keywords", "text", nullptr},
    {'\0', "strict", nullptr, "fail, writing nothing, when any file is skipped"},
    {'q', "quiet", nullptr, "no progress messages"},
    {'j', "jobs", "n", "threads that decode pictures (default: one per processor)"},
    {'\0', "reflink", nullptr, "share the photos' blocks where the file system can"},
    {'\0', "no-auto-rotate", nullptr, "keep the stored orientation"},
    {'\0', "all-frames", nullptr, "every frame of an animated GIF or WebP, each a page"},
    {'h', "help", nullptr, "print this text and exit"},
    {'V', "version", nullptr, "print the version and exit"},
};
const std::size_t options_count = sizeof options_table / sizeof options_table[0];
static_assert(sizeof options_table / sizeof options_table[0] == row_count);

Options parse_command_line(int argc, char *const argv[])
{
    Options options;
    LayoutOptions &layout = options.layout;
    OptionScan scan{argc, argv, options_table, options_count};
    options.program = program_name(argc, argv);
    const char *page_word = nullptr;
    const char *margin_word = nullptr;
    bool page_given = false;
    bool fit_given = false;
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
        case row_from_file:
            options.lists.push_back(scan.argument);
            break;
        case row_null:
            options.null_separated = true;
            break;
        case row_pagesize:
            page_given = true;
            if (parse_page_size(scan.argument, layout.page)) {
                layout.paged = true;
                page_word = scan.argument;
            } else {
                refuse_value(scan, row,
                             "a0 to a6, b5, letter, legal, ledger, 11x17, or "
                             "WIDTHxHEIGHT[pt|mm|cm|in]");
                options.bad = true;
            }
            break;
        case row_fit:
            fit_given = true;
            if (!parse_fit(scan.argument, layout.fit)) {
                refuse_value(scan, row, "into, fill or shrink");
                options.bad = true;
            }
            break;
        case row_margin:
            if (parse_margins(scan.argument, layout.margin)) {
                margin_word = scan.argument;
            } else {
                refuse_value(scan, row,
                             "one to four lengths from 0 up, separated by commas, each with pt, "
                             "mm, cm or in after it");
                options.bad = true;
            }
            break;
        case row_dpi:
            if (!parse_dpi(scan.argument, layout.dpi)) {
                refuse_value(scan, row, "auto, or a number from 1 to 1000000");
                options.bad = true;
            }
            break;
        case row_rotate:
            if (!parse_rotation(scan.argument, layout.quarter_turns)) {
                refuse_value(scan, row, "0, 90, 180 or 270");
                options.bad = true;
            }
            break;
        case row_caption:
            layout.caption = true;
            break;
        case row_labels:
            options.labels = true;
            break;
        case row_page_mode:
            if (!parse_choice(scan.argument, page_modes, options.page_mode)) {
                refuse_value(scan, row, "outlines, none, thumbs or fullscreen");
                options.bad = true;
            }
            break;
        case row_page_layout:
            if (!parse_choice(scan.argument, page_layouts, options.page_layout)) {
                refuse_value(scan, row, "single, one-column, two-column-left or two-column-right");
                options.bad = true;
            }
            break;
        case row_title:
            options.title = scan.argument;
            break;
        case row_author:
            options.author = scan.argument;
            break;
        case row_subject:
            options.subject = scan.argument;
            break;
        case row_keywords:
            options.keywords = scan.argument;
            break;
        case row_strict:
            options.strict = true;
            break;
        case row_quiet:
            options.quiet = true;
            break;
        case row_jobs: {
            const char *end = scan.argument + std::strlen(scan.argument);
            int jobs = 0;
            std::from_chars_result r = std::from_chars(scan.argument, end, jobs);
            if (r.ec != std::errc() || r.ptr != end || jobs < 1 || jobs > max_jobs) {
                refuse_value(scan, row, "a number from 1 to 1024");
                options.bad = true;
            } else {
                options.jobs = jobs;
            }
            break;
        }
        case row_reflink:
            options.reflink = true;
            break;
        case row_no_auto_rotate:
            layout.keep_orientation = true;
            break;
        case row_all_frames:
            options.all_frames = true;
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

    // Values that are good alone but not together.
    const char *program = program_name(argc, argv);
    if (fit_given && !page_given) {
        std::fprintf(stderr, "%s: option '--fit' needs a page size (-p)\n", program);
        options.bad = true;
    }
    if (options.null_separated && options.lists.empty()) {
        std::fprintf(stderr, "%s: option '-0' needs a list (--from-file)\n", program);
        options.bad = true;
    }
    if (!leaves_room(layout)) {
        std::fprintf(stderr,
                     "%s: a margin of '%s' leaves no room for the image%s on pages of '%s'\n",
                     program, margin_word != nullptr ? margin_word : "0",
                     layout.caption ? " and its caption" : "", page_word);
        options.bad = true;
    }
    return options;
}

void print_usage(FILE *to)
{
    std::fputs("snapleaf - Convert ", to);
    for (std::size_t i = 0; i < image_format_count; ++i)
        std::fprintf(to, "%s%s", i > 0 ? "/" : "", image_formats[i].name);
    std::fputs(" images to PDF.\n"
               "usage: snapleaf [options] -o file imagefile(s) (the options come first)\n",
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
        if (n > width && o.help != nullptr)
            width = n;
    }
    // A row without help of its own is named in the help of the row before.
    for (std::size_t i = 0; i < options_count; ++i) {
        if (options_table[i].help != nullptr)
            std::fprintf(to, "%-*s  %s\n", width, forms[i], options_table[i].help);
    }
}

void put_page(PDF *pdf, PDF_image *image, const char *name, const LayoutOptions &layout, bool label,
              bool image_first)
{
    // The caption is measured before the page begins, as a page without
    // -p may widen for it: the font's metrics are read without a page open.
    std::array<char, PATH_MAX> caption;
    caption[0] = '\0';
    double caption_width = 0;
    if (layout.caption) {
        caption_text(name, caption.data(), caption.size());
        PDF_set_font(pdf, caption_font, caption_font_size, PDF_WINANSI);
        caption_width = PDF_stringwidth(pdf, caption.data());
    }
    PageLayout page = lay_out(layout, facts_of(*image), caption_width);

    // Every number on a page with a user unit counts in that unit.
    double unit = page.user_unit;
    PDF_set_user_unit(pdf, unit);
    if (image_first)
        PDF_put_image(pdf, image);
    PDF_begin_page(pdf, page.width / unit, page.height / unit);
    PDF_add_outline(pdf, name);
    // The name alone, without a number: the label the viewer's page box shows.
    if (label)
        PDF_add_page_label(pdf, pdf->current_page, PDF_LABEL_NONE, name, 1);
    draw_image(pdf, image, page, !image_first);
    if (layout.caption) {
        PDF_set_font(pdf, caption_font, page.caption_size / unit, PDF_WINANSI);
        PDF_show_xy(pdf, caption.data(), page.caption_x / unit, page.caption_y / unit);
    }
    PDF_end_page(pdf);
}

} // namespace snapleaf

namespace snapleaf {
namespace {

int run_snapleaf(int argc, char **argv, Output &out)
{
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
    if (options.input_count == 0 && options.lists.empty()) {
        std::fputs("Error: no image files given.\n", stderr);
        return usage_error();
    }
    if (options.output == nullptr) {
        // "snapleaf *.jpg -o album.pdf": the words after the images are
        // images too (a file named "-o" in a glob must not become an
        // option), but what was meant is plain.
        const char *misplaced = misplaced_output(options);
        if (misplaced != nullptr) {
            std::fprintf(stderr,
                         "Error: no output file given: options go before the image files, and "
                         "'%s' comes after them.\n",
                         misplaced);
            return SNAPLEAF_USAGE_ERROR;
        }
        std::fputs("Error: no output file given.\n", stderr);
        return usage_error();
    }
    if (options.bad)
        return usage_error();

    long long creation_time = 0;
    switch (source_date(creation_time)) {
    case DateSource::none:
        break;
    case DateSource::given:
        // The library reads 0 as "now": 1970's first second cannot be asked for.
        if (creation_time == 0)
            std::fputs("Warning: SOURCE_DATE_EPOCH=0 cannot be written; the document carries the "
                       "time of the run.\n",
                       stderr);
        break;
    case DateSource::unusable:
        std::fprintf(stderr,
                     "Error: SOURCE_DATE_EPOCH is not a number of seconds since 1970 up to %lld: "
                     "'%s'.\n",
                     latest_creation_time, std::getenv("SOURCE_DATE_EPOCH"));
        return SNAPLEAF_USAGE_ERROR;
    }

    InputSet inputs;
    if (!gather_inputs(options, inputs))
        return SNAPLEAF_USAGE_ERROR;
    if (inputs.items.empty()) {
        std::fputs("Error: no image files given: the lists hold no names.\n", stderr);
        return SNAPLEAF_USAGE_ERROR;
    }

    switch (output_open(out, options.output,
                        look_at_inputs(inputs, options.jobs > 0 ? options.jobs : default_jobs()))) {
    case OutputCheck::ready:
        break;
    case OutputCheck::is_an_input:
        std::fprintf(stderr, "Error: output file %s is also an input file.\n", options.output);
        return SNAPLEAF_USAGE_ERROR;
    case OutputCheck::cannot_open:
        std::fprintf(stderr, "Error: cannot open output file %s: %s.\n", options.output,
                     std::strerror(errno));
        return SNAPLEAF_USAGE_ERROR;
    case OutputCheck::output_closed:
        std::fputs("Error: standard output is closed: the document has nowhere to go.\n", stderr);
        return SNAPLEAF_USAGE_ERROR;
    case OutputCheck::no_scratch_file:
        std::fprintf(stderr,
                     "Error: cannot open output file %s: it can only be written in place, and "
                     "no scratch file for the document can be made in %s (%s).\n",
                     options.output, scratch_folder(), std::strerror(errno));
        return SNAPLEAF_USAGE_ERROR;
    }
    // A picture from a stream is read once, before the survey reads it.
    if (!spool_streams(inputs)) {
        output_discard(out);
        return SNAPLEAF_FAILED;
    }
    return convert(options, inputs, out, creation_time);
}

} // namespace
} // namespace snapleaf

// Memory that runs out in the converter's own allocations (a std::bad_alloc
// from its strings and vectors, wherever in the run) ends the run like
// memory the library cannot get: the new file goes, the file that stood at
// the output stays, and the status is 99.
int snapleaf_main(int argc, char **argv)
{
    snapleaf::Output out;
    try {
        return snapleaf::run_snapleaf(argc, argv, out);
    } catch (const std::bad_alloc &) {
        snapleaf::output_discard(out);
        std::fputs("Error: out of memory.\n", stderr);
        return SNAPLEAF_FAILED;
    }
}
