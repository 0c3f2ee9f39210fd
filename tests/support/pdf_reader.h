// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pdf_reader.h - a small, strict reader of the PDF files the project writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The reader takes a classic file: header, objects, one cross-reference
// table (no object streams, no updates appended), trailer. It parses the
// syntax rather than matching the writer's layout, so it judges any file
// of that kind, and it says what is wrong instead of stopping: every fault
// becomes one line of problems(). It uses neither gtest nor exceptions, so
// the fuzz targets link it as well as the unit tests.

namespace folium_test {

struct PdfEntry;

// One value, parsed. References are kept as written; PdfFile::resolve
// follows them.
struct PdfValue {
    enum Kind { null, boolean, integer, real, name, string, array, dictionary, reference, stream };

    Kind kind = null;
    bool flag = false;             // boolean
    long long number = 0;          // integer; reference: the object number
    long generation = 0;           // reference
    double real_number = 0;        // real
    std::string text;              // name (no slash, #xx decoded); string (escapes decoded)
    bool hex = false;              // a string written as <...>
    std::vector<PdfValue> items;   // array
    std::vector<PdfEntry> entries; // dictionary, and a stream's dictionary, in file order
    std::string data;              // stream: the raw bytes that /Length counts
    std::size_t data_offset = 0;   // stream: where those bytes start in the file

    bool is(Kind k) const { return kind == k; }
    bool is_name(std::string_view n) const;
    // Integers and reals alike.
    std::optional<double> as_number() const;
    // The entry of a dictionary or stream; null when absent or not a dictionary.
    const PdfValue *get(std::string_view key) const;
};

struct PdfEntry {
    std::string key; // without the slash
    PdfValue value;
};

// One entry of the cross-reference table.
struct PdfXrefEntry {
    long number = 0;
    long generation = 0;
    long offset = 0; // in-use entries: where "N G obj" starts
    bool in_use = false;
};

// One indirect object as found in the file.
struct PdfObject {
    long number = 0;
    long generation = 0;
    std::size_t offset = 0; // where "N G obj" starts
    std::size_t end = 0;    // just past "endobj" and its end of line; the file's end if cut off
    bool complete = false;  // parsed through "endobj"
    PdfValue value;
    std::optional<std::string> decoded; // streams: the data through their filters
};

// A leaf of the page tree, with what it inherits resolved.
struct PdfPage {
    long number = 0;               // the page object's number
    std::vector<double> media_box; // four numbers; empty when there is none
    long rotate = 0;
    PdfValue resources;   // the resolved dictionary, null when there is none
    std::string contents; // every /Contents stream decoded, one after the other
};

// One entry of the document outline, in the order a reader shows them.
struct PdfOutlineEntry {
    long number = 0;                       // the entry's object number
    int depth = 0;                         // 0 for the top level
    std::string title;                     // the bytes of /Title
    std::optional<std::string> title_utf8; // when /Title is UTF-16BE with its byte order mark
    std::vector<PdfValue> dest;            // the /Dest array as written
    int page = 0;                          // the page /Dest names, from 1; 0 when none
};

class PdfFile {
  public:
    explicit PdfFile(std::string_view bytes);

    const std::string &bytes() const { return bytes_; }
    // "1.1" for a file starting "%PDF-1.1"; empty without a header.
    const std::string &version() const { return version_; }
    // The table's entries, in the order written (empty when it could not be read).
    const std::vector<PdfXrefEntry> &xref() const { return xref_; }
    // True when the table could not be used and the objects were found by
    // their "N G obj" lines instead, as in a file cut off while written.
    bool scanned() const { return scanned_; }
    // The objects in the order of their numbers.
    const std::vector<PdfObject> &objects() const { return objects_; }
    const PdfObject *find(long number) const;
    // The value of object `number`; null when the file has no such object.
    const PdfValue *object(long number) const;
    // Follows references to the value they name; a missing object reads as null.
    const PdfValue &resolve(const PdfValue &value) const;
    // The resolved entry `key` of a dictionary or stream; null when absent.
    const PdfValue *get(const PdfValue &dict, std::string_view key) const;
    // A number, directly or through a reference.
    std::optional<double> number(const PdfValue *value) const;
    const PdfValue &trailer() const { return trailer_; }
    // The trailer's /Info dictionary, resolved; null when there is none.
    const PdfValue *info() const;
    const std::vector<PdfPage> &pages() const { return pages_; }
    const std::vector<PdfOutlineEntry> &outlines() const { return outlines_; }
    // Everything wrong with the file, one text each; empty for a sound file.
    const std::vector<std::string> &problems() const { return problems_; }

    // The bytes of object `number` from its "N G obj" line through
    // "endobj" and its end of line (to the file's end when it is cut off);
    // empty when there is no such object.
    std::string object_text(long number) const;

  private:
    void read_header();
    bool read_table();
    void scan_objects();
    void read_objects();
    void parse_object(std::size_t index);
    void check_references(const PdfValue &value, long in_object, int depth);
    void decode_streams();
    void read_pages();
    void read_outlines();
    void problem(std::string text);
    std::size_t index_of(long number) const;

    std::string bytes_;
    std::string version_;
    std::vector<PdfXrefEntry> xref_;
    bool scanned_ = false;
    std::vector<PdfObject> objects_;
    std::vector<int> state_; // per object: 0 not parsed, 1 being parsed, 2 done
    PdfValue trailer_;
    std::vector<PdfPage> pages_;
    std::vector<PdfOutlineEntry> outlines_;
    std::vector<std::string> problems_;
};

// Objects found by their "N G obj" lines, in file order, whatever the
// table says: (number, offset) pairs.
std::vector<std::pair<long, std::size_t>> scan_object_headers(std::string_view pdf);

// Shorthands for what tests ask most.
std::string object_text(std::string_view pdf, long number);
// Offset of object `number` from the table; npos when it is not listed.
std::size_t object_offset(std::string_view pdf, long number);
// Offsets from the table, indexed by object number (-1 where none).
std::vector<long> xref_offsets(std::string_view pdf);
std::vector<std::string> pdf_problems(std::string_view pdf);

// The decoding filters, by their names without the slash: the data
// through one filter, or nullopt with `problem` set. `parms` is the
// filter's /DecodeParms dictionary or null. DCTDecode hands its data back
// as it is: the samples are the renderers' business.
std::optional<std::string> decode_filter(std::string_view filter, std::string_view data,
                                         const PdfValue *parms, std::string &problem);
std::optional<std::string> decode_ascii_hex(std::string_view data, std::string &problem);
std::optional<std::string> decode_ascii85_data(std::string_view data, std::string &problem);
std::optional<std::string> decode_flate(std::string_view data, const PdfValue *parms,
                                        std::string &problem);

// UTF-16BE text (without its byte order mark) as UTF-8; nullopt when it
// is not well formed.
std::optional<std::string> utf16be_to_utf8(std::string_view text);

} // namespace folium_test
