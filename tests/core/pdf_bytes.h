// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pdf_bytes.h - reading back what a document wrote: objects by number, xref checks, captures.
#pragma once

#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace folium_test {

// Offset of the cross-reference table named after "startxref", or npos.
inline std::size_t startxref_offset(const std::string &pdf)
{
    std::size_t at = pdf.rfind("startxref\n");
    if (at == std::string::npos)
        return std::string::npos;
    return std::strtoul(pdf.c_str() + at + 10, nullptr, 10);
}

// Problems of the xref table and trailer, one text each; none for a sound
// file: startxref names the "xref" line, every entry is 20 bytes, every
// in-use entry points at its own "N 0 obj" line and /Size counts them.
inline std::vector<std::string> xref_problems(const std::string &pdf)
{
    std::vector<std::string> problems;
    std::size_t xref = startxref_offset(pdf);
    if (xref == std::string::npos || pdf.compare(xref, 5, "xref\n") != 0) {
        problems.push_back("startxref does not point at an xref line");
        return problems;
    }
    long first = -1;
    long count = -1;
    if (std::sscanf(pdf.c_str() + xref, "xref\n%ld %ld\n", &first, &count) != 2 || first != 0) {
        problems.push_back("bad subsection header");
        return problems;
    }
    std::size_t entries = pdf.find('\n', xref + 5) + 1;
    for (long n = 0; n < count; ++n) {
        std::size_t at = entries + static_cast<std::size_t>(n) * 20;
        std::string entry = pdf.substr(at, 20);
        if (entry.size() != 20 || entry[10] != ' ' || entry[16] != ' ' || entry[18] != ' ' ||
            entry[19] != '\n') {
            problems.push_back("entry " + std::to_string(n) + " is not 20 bytes: " + entry);
            continue;
        }
        if (n == 0) {
            if (entry != "0000000000 65535 f \n")
                problems.push_back("bad free-list head: " + entry);
            continue;
        }
        std::size_t offset = std::strtoul(entry.c_str(), nullptr, 10);
        std::string header = std::to_string(n) + " 0 obj\n";
        if (entry[17] != 'n' || pdf.compare(offset, header.size(), header) != 0 ||
            (offset > 0 && pdf[offset - 1] != '\n'))
            problems.push_back("entry " + std::to_string(n) + " does not point at its object");
    }
    std::size_t trailer = entries + static_cast<std::size_t>(count) * 20;
    if (pdf.compare(trailer, 10, "trailer\n<<") != 0)
        problems.push_back("no trailer after the table");
    if (pdf.find("/Size " + std::to_string(count) + "\n", trailer) == std::string::npos)
        problems.push_back("/Size is not " + std::to_string(count));
    return problems;
}

// Offset of object n's header line, from the xref table; npos if absent.
inline std::size_t object_offset(const std::string &pdf, long n)
{
    std::size_t xref = startxref_offset(pdf);
    if (xref == std::string::npos)
        return std::string::npos;
    std::size_t entries = pdf.find('\n', xref + 5) + 1;
    std::size_t at = entries + static_cast<std::size_t>(n) * 20;
    if (at + 20 > pdf.size())
        return std::string::npos;
    return std::strtoul(pdf.c_str() + at, nullptr, 10);
}

// Object n from its header line through "endobj\n", found by scanning for
// the header (works on unfinished files too); empty if absent.
inline std::string object_text(const std::string &pdf, long n)
{
    std::string header = std::to_string(n) + " 0 obj\n";
    std::size_t at = pdf.compare(0, header.size(), header) == 0 ? 0 : pdf.find("\n" + header);
    if (at == std::string::npos)
        return "";
    if (at != 0)
        ++at;
    std::size_t end = pdf.find("endobj\n", at);
    return end == std::string::npos ? pdf.substr(at) : pdf.substr(at, end + 7 - at);
}

// The bytes that `action` writes to the document's stream.
template <typename Action> std::string written_by(TempDoc &doc, Action action)
{
    std::fflush(doc.pdf()->fp);
    std::size_t before = doc.bytes_so_far().size();
    action();
    return doc.bytes_so_far().substr(before);
}

// Page sizes as poppler reads them, "W x H" for each page.
inline std::vector<std::string> page_sizes(const std::string &path)
{
    CommandResult r = run({"pdfinfo", "-f", "1", "-l", "1000", path});
    std::vector<std::string> sizes;
    std::size_t at = 0;
    while ((at = r.out.find(" size: ", at)) != std::string::npos) {
        std::size_t begin = r.out.find_first_not_of(' ', at + 7);
        std::size_t end = r.out.find(" pts", begin);
        if (r.out.compare(r.out.rfind('\n', at) + 1, 4, "Page") == 0)
            sizes.push_back(r.out.substr(begin, end - begin));
        at = end;
    }
    return sizes;
}

} // namespace folium_test
