// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_fixtures.h - JPEG segments for the reader's tests: frame headers, EXIF and ICC segments,
// real files made by the tools, and what a written document says of its image.
#pragma once

#include "image_test_util.h"

#include <csignal>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace jpeg_test {

using namespace image_test;

// ---- Segments -------------------------------------------------------------

// One component of a frame header: id, sampling factors (horizontal in the
// high nibble), quantization table.
struct Component {
    int id;
    int sampling;
    int table;
};

// A frame header with the components given, after the quantization
// tables they name; `length` replaces the length field's value when it is
// not 0.
inline std::string frame(int code, int precision, unsigned height, unsigned width,
                         const std::vector<Component> &components, unsigned length = 0)
{
    std::string data;
    data += static_cast<char>(precision);
    data += be16(height);
    data += be16(width);
    data += static_cast<char>(components.size());
    for (const Component &c : components)
        data += std::string{static_cast<char>(c.id), static_cast<char>(c.sampling),
                            static_cast<char>(c.table)};
    std::string s = segment(code, data);
    if (length != 0)
        s.replace(2, 2, be16(length));
    std::string tables;
    unsigned defined = 0;
    for (const Component &c : components) {
        if (c.table >= 0 && c.table <= 3 && (defined & (1u << c.table)) == 0)
            tables += dqt(c.table);
        defined |= c.table >= 0 && c.table <= 3 ? 1u << c.table : 0;
    }
    return tables + (code == 0xC2 ? dht() : "") + s;
}

// A scan header for one component and the entropy-coded bytes after it.
inline std::string scan(const std::string &entropy) { return sos(entropy); }

// A comment segment of `n` bytes of data.
inline std::string comment(std::size_t n) { return segment(0xFE, std::string(n, 'c')); }

// A TIFF structure as EXIF carries it: byte order, 42, IFD0 at offset 8
// with the entries given, no next IFD, then the values that do not fit in
// an entry. An entry's value is its bytes in the file's order; up to four
// stand in the entry itself, longer ones after the IFD.
struct TiffEntry {
    unsigned tag;
    unsigned type;
    unsigned long count;
    std::string value;
};

class TiffWriter {
  public:
    explicit TiffWriter(bool little) : little_(little) {}

    std::string u16(unsigned v) const
    {
        std::string s = be16(v);
        return little_ ? std::string{s[1], s[0]} : s;
    }
    std::string u32(unsigned long v) const
    {
        std::string hi = u16(static_cast<unsigned>(v >> 16)),
                    lo = u16(static_cast<unsigned>(v & 0xFFFF));
        return little_ ? lo + hi : hi + lo;
    }
    TiffEntry shortv(unsigned tag, unsigned v) const { return {tag, 3, 1, u16(v)}; }
    TiffEntry rational(unsigned tag, unsigned long num, unsigned long den) const
    {
        return {tag, 5, 1, u32(num) + u32(den)};
    }

    std::string build(const std::vector<TiffEntry> &entries) const
    {
        std::string head = little_ ? "II" : "MM";
        head += u16(42) + u32(8);
        std::size_t data_at = 8 + 2 + 12 * entries.size() + 4;
        std::string ifd = u16(static_cast<unsigned>(entries.size())), data;
        for (const TiffEntry &e : entries) {
            ifd += u16(e.tag) + u16(e.type) + u32(e.count);
            if (e.value.size() <= 4) {
                ifd += e.value + std::string(4 - e.value.size(), '\0');
            } else {
                ifd += u32(data_at + data.size());
                data += e.value;
            }
        }
        return head + ifd + u32(0) + data;
    }

  private:
    bool little_;
};

inline std::string exif_segment(const std::string &tiff)
{
    return segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// An APP2 segment with chunk `sequence` of `count` of an ICC profile.
inline std::string icc_chunk(int sequence, int count, const std::string &bytes)
{
    return segment(0xE2, std::string("ICC_PROFILE\0", 12) + static_cast<char>(sequence) +
                             static_cast<char>(count) + bytes);
}

// The profile split into chunks of at most `size` bytes, in their order.
inline std::vector<std::string> icc_chunks(const std::string &profile, std::size_t size)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < profile.size(); at += size)
        parts.push_back(profile.substr(at, size));
    std::vector<std::string> segments;
    for (std::size_t i = 0; i < parts.size(); ++i)
        segments.push_back(
            icc_chunk(static_cast<int>(i + 1), static_cast<int>(parts.size()), parts[i]));
    return segments;
}

// ---- Real files --------------------------------------------------------------

// Profiles that Ghostscript installs.
inline std::string ghostscript_profile(const std::string &name)
{
    return "/usr/share/color/icc/ghostscript/" + name;
}

// The segments of a JPEG file up to its first scan: (offset, size) of each
// marker segment, the marker and its length field included.
struct Part {
    std::size_t offset;
    std::size_t size;
    int marker;
};

inline std::vector<Part> segments_of(const std::string &jpeg)
{
    std::vector<Part> parts;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        int code = static_cast<unsigned char>(jpeg[at + 1]);
        std::size_t length =
            static_cast<std::size_t>(static_cast<unsigned char>(jpeg[at + 2])) * 256 +
            static_cast<unsigned char>(jpeg[at + 3]);
        parts.push_back({at, length + 2, code});
        if (code == 0xDA)
            break;
        at += length + 2;
    }
    return parts;
}

// The file with segment `code` moved to stand right before the segment
// `before` (the first of each).
inline std::string move_segment(const std::string &jpeg, int code, int before)
{
    std::optional<Part> moved, target;
    for (const Part &p : segments_of(jpeg)) {
        if (p.marker == code && !moved)
            moved = p;
        if (p.marker == before && !target)
            target = p;
    }
    if (!moved || !target)
        return "";
    std::string bytes = jpeg.substr(moved->offset, moved->size);
    std::string rest = jpeg;
    rest.erase(moved->offset, moved->size);
    std::size_t at = target->offset > moved->offset ? target->offset - moved->size : target->offset;
    return rest.insert(at, bytes);
}

// Runs a command that must succeed.
inline void must_run(const std::vector<std::string> &args)
{
    folium_test::CommandResult r = folium_test::run(args);
    ASSERT_EQ(r.status, 0) << args[0] << ": " << r.err;
}

// ---- What the document says of its image ----------------------------------------

// The first image XObject of a document: its dictionary and data, and the
// colour space with the profile's stream where there is one.
struct WrittenImage {
    bool found = false;
    std::string data;       // through its filters but the DCT filter: the JPEG bytes
    long length = -1;       // what its /Length says
    std::string colorspace; // "DeviceRGB", or "ICCBased" for an ICC-based space
    std::string alternate;  // the profile's /Alternate
    long n = 0;             // the profile's /N
    std::string profile;    // the profile's bytes
    bool decode = false;    // a /Decode array is present
};

inline WrittenImage written_image(const std::string &pdf)
{
    WrittenImage w;
    folium_test::PdfFile file(pdf);
    for (const folium_test::PdfObject &o : file.objects()) {
        const folium_test::PdfValue *subtype = file.get(o.value, "Subtype");
        if (!o.value.is(folium_test::PdfValue::stream) || subtype == nullptr ||
            !subtype->is_name("Image") || file.get(o.value, "SMask") != nullptr)
            continue;
        w.found = true;
        w.data = o.decoded.value_or("");
        std::optional<double> length = file.number(o.value.get("Length"));
        w.length = length ? static_cast<long>(*length) : -1;
        w.decode = o.value.get("Decode") != nullptr;
        const folium_test::PdfValue *cs = file.get(o.value, "ColorSpace");
        if (cs != nullptr && cs->is(folium_test::PdfValue::name)) {
            w.colorspace = cs->text;
        } else if (cs != nullptr && cs->is(folium_test::PdfValue::array) && cs->items.size() == 2 &&
                   cs->items[0].is_name("ICCBased")) {
            w.colorspace = "ICCBased";
            const folium_test::PdfValue &profile = file.resolve(cs->items[1]);
            const folium_test::PdfValue *alternate = file.get(profile, "Alternate");
            w.alternate = alternate != nullptr ? alternate->text : "";
            std::optional<double> n = file.number(profile.get("N"));
            w.n = n ? static_cast<long>(*n) : 0;
            const folium_test::PdfObject *object = file.find(cs->items[1].number);
            w.profile = object != nullptr ? object->decoded.value_or("") : "";
        }
        break;
    }
    return w;
}

// A one-page document of the image at its size, in binary or ASCII mode,
// with the header the image needs; its bytes. `before_put` may change the
// record first.
template <typename Change>
std::string document_of(const std::string &jpeg_path, bool binary, Change before_put,
                        const std::string &keep_as = "")
{
    PDF_image *probe = PDF_open_JPEG(nullptr, jpeg_path.c_str());
    int minor = probe != nullptr ? PDF_image_minor_version(probe) : 0;
    PDF_close_image(nullptr, probe);
    folium_test::TempDoc doc(binary, true, keep_as.empty() ? "doc.pdf" : keep_as.c_str(), minor);
    PDF_image *image = PDF_open_JPEG(doc.pdf(), jpeg_path.c_str());
    if (image == nullptr)
        return "";
    before_put(image);
    PDF_begin_page(doc.pdf(), image->width, image->height);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_close_image(doc.pdf(), image);
    PDF_end_page(doc.pdf());
    return doc.close();
}

inline std::string document_of(const std::string &jpeg_path, bool binary = true,
                               const std::string &keep_as = "")
{
    return document_of(
        jpeg_path, binary, [](PDF_image *) {}, keep_as);
}

// Renders page 1 with Ghostscript, colour-managed, at 72 dpi as RGB.
inline folium_test::Pixmap render_ghostscript(const std::string &pdf_path)
{
    std::string out = folium_test::temp_path("gs.ppm");
    folium_test::run({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r72",
                      "-o", out, pdf_path});
    return folium_test::read_pnm(out);
}

// ---- Read errors ---------------------------------------------------------------

// A file that reads well while it is opened and fails afterwards: the
// argument list of a child process, as /proc shows it, holds a JPEG (each
// zero byte ends one argument); once the child is gone and reaped, every
// read of the open file fails (ESRCH).
class VanishingFile {
  public:
    explicit VanishingFile(const std::string &jpeg)
    {
        std::vector<std::string> words = {"/bin/sh", "-c", "read line"};
        std::size_t start = 0;
        for (std::size_t at = 0; at <= jpeg.size(); ++at) {
            if (at == jpeg.size() || jpeg[at] == '\0') {
                words.push_back(jpeg.substr(start, at - start));
                start = at + 1;
            }
        }
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        input_ = fds[1];
        path_ = "/proc/" + std::to_string(pid_) + "/cmdline";
        // Where the JPEG starts: after "/bin/sh", "-c" and "read line".
        offset_ = 8 + 3 + 10;
        // The parent goes on once the child has begun its new program, a
        // moment before the kernel shows the new arguments: wait for them.
        std::string expected = std::string("/bin/sh\0-c\0read line\0", 21) + jpeg + '\0';
        for (int i = 0; i < 5000 && folium_test::read_file(path_) != expected; ++i)
            usleep(1000);
    }
    ~VanishingFile()
    {
        end();
        if (input_ >= 0)
            close(input_);
    }
    VanishingFile(const VanishingFile &) = delete;
    VanishingFile &operator=(const VanishingFile &) = delete;

    const std::string &path() const { return path_; }
    long offset() const { return offset_; }

    // Ends and reaps the child: from now on the file fails every read.
    void end()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::string path_;
    long offset_ = 0;
};

} // namespace jpeg_test
