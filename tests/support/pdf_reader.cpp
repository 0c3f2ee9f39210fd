// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pdf_reader.cpp - the reader's syntax, cross-reference table, objects, page tree and outline.
#include "pdf_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>

namespace folium_test {

namespace {

// Nesting beyond this is refused rather than followed: the writer never
// nests deeply, and a bound keeps a damaged file from exhausting the stack.
constexpr int max_depth = 100;

// NUL counts as white space here, so a zero byte separates tokens just as a blank does.
bool is_white(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// strchr also matches the terminating NUL of its search string, so without the first test a zero
// byte would count as a delimiter as well as white space.
bool is_delimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr; }

// Whatever is neither white space nor a delimiter is regular, so bytes of 0x80 and above can be
// part of a keyword or a name.
bool is_regular(char c) { return !is_white(c) && !is_delimiter(c); }

// The keywords after an object's value: met inside an array or a
// dictionary, they mean it was never closed.
bool ends_object(std::string_view keyword)
{
    return keyword == "endobj" || keyword == "stream" || keyword == "endstream";
}

// Returns 0 to 15, or -1 for a character that is no hexadecimal digit; callers test the sign
// before combining two digits.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Empty text gives false. Callers use this next to parse_integer to refuse a sign, which
// parse_integer itself accepts.
bool all_digits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads a whole token or nothing: "12x", empty text and a value too large for long long give
// nullopt. std::from_chars accepts a minus sign but no plus sign, which is why a leading plus is
// removed first.
std::optional<long long> parse_integer(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Bytes of a file shown in a problem's text: printable ASCII as it is,
// everything else as \xNN.
std::string shown(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        // Without the cast a byte of 0x80 or more could be a negative char, and the shift below
        // would give a negative index. Byte 0xE9 comes out as \xE9.
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += "0123456789ABCDEF"[u >> 4];
            out += "0123456789ABCDEF"[u & 15];
        }
    }
    return out;
}

// The lexical level: tokens and values at a position in the file. The
// first syntax error is kept with its offset and ends the parse; lesser
// faults (a key given twice) are collected and the parse goes on.
struct Parser {
    // A view, not a copy: the file's bytes must outlive the parser, and so must tokens returned
    // from it. pos may equal the size but must not exceed it, because compare and substr throw
    // beyond the end.
    std::string_view s;
    std::size_t pos = 0;
    std::string error;
    std::vector<std::string> faults;

    bool at_end() const { return pos >= s.size(); }

    bool fail(const std::string &text)
    {
        // Keeps the innermost cause: outer levels that fail in turn do not overwrite it. The
        // offset is wherever pos stands at the call, so callers move pos back when the fault lies
        // earlier. Returning false lets them write "return fail(...)".
        if (error.empty())
            error = text + " at offset " + std::to_string(pos);
        return false;
    }

    // White space and comments.
    void skip_space()
    {
        while (pos < s.size()) {
            if (is_white(s[pos])) {
                ++pos;
            } else if (s[pos] == '%') {
                while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r')
                    ++pos;
            } else {
                break;
            }
        }
    }

    // White space only: "%%EOF" and the binary comment are comments too.
    void skip_white()
    {
        while (pos < s.size() && is_white(s[pos]))
            ++pos;
    }

    // One end of line: CR LF, LF or CR; false when there is none here.
    bool skip_eol()
    {
        // CR LF is tested first, otherwise the CR alone would be taken and the LF left over as a
        // second end of line.
        if (s.compare(pos, 2, "\r\n") == 0)
            pos += 2;
        else if (pos < s.size() && (s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
        else
            return false;
        return true;
    }

    // A keyword or number: the run of regular characters from here.
    std::string_view regular_run()
    {
        // Gives an empty view at the end of the file or at a delimiter, and moves nothing then;
        // callers take an empty result as "no keyword here".
        std::size_t start = pos;
        while (pos < s.size() && is_regular(s[pos]))
            ++pos;
        return s.substr(start, pos - start);
    }

    // The keyword at this position, without moving.
    std::string_view peek_keyword()
    {
        std::size_t start = pos;
        std::string_view word = regular_run();
        pos = start;
        return word;
    }

    // The parse functions share one contract: true with out filled and pos just after the value,
    // or false with error set. After false, out may be half filled and must not be used. Opening
    // characters such as "(" or "[" have been consumed before the specific function is called.
    bool parse_value(PdfValue &out, int depth);
    bool parse_number(std::string_view token, PdfValue &out);
    bool parse_name(std::string &out);
    bool parse_literal(std::string &out);
    bool parse_hex(std::string &out);
    bool parse_array(PdfValue &out, int depth);
    bool parse_dictionary(PdfValue &out, int depth);
};

bool Parser::parse_number(std::string_view token, PdfValue &out)
{
    // The sign is set aside so that the shape can be checked as digits around at most one point.
    // "-.5" and "4." pass; "1.2.3" fails because its fraction "2.3" is not all digits, and "--5"
    // fails because a minus is left in the whole part.
    std::string_view body = token;
    if (!body.empty() && (body[0] == '+' || body[0] == '-'))
        body.remove_prefix(1);
    std::size_t dot = body.find('.');
    std::string_view whole = body.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : body.substr(dot + 1);
    bool digits_ok =
        (whole.empty() || all_digits(whole)) && (fraction.empty() || all_digits(fraction));
    // A lone sign or point has no digits on either side and is refused here. Misspelt words end
    // here too, as parse_value sends this function each token it does not recognise, hence the
    // wording of the message.
    if (!digits_ok || (whole.empty() && fraction.empty()))
        return fail("unknown keyword '" + shown(token) + "'");
    if (dot == std::string_view::npos) {
        // The shape is already known to be an optional sign and digits, so the one failure left is
        // a value that does not fit long long.
        std::optional<long long> value = parse_integer(token);
        if (!value.has_value())
            return fail("integer " + std::string(token) + " out of range");
        out.kind = PdfValue::integer;
        out.number = *value;
        return true;
    }
    // from_chars takes no plus sign and wants a digit before or after the point.
    std::string text(token[0] == '+' ? token.substr(1) : token);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return fail("bad real number '" + shown(token) + "'");
    out.kind = PdfValue::real;
    out.real_number = value;
    return true;
}

// After the slash: regular characters, with #xx standing for one byte.
bool Parser::parse_name(std::string &out)
{
    // The empty name, a slash with nothing after it, is accepted. Decoded bytes are appended to
    // out, so callers pass an empty string.
    std::string_view raw = regular_run();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '#') {
            out += raw[i];
            continue;
        }
        // The bounds tests turn an escape cut off by the end of the name, as in "/A#4", into the
        // same failure as a wrong digit.
        int high = i + 1 < raw.size() ? hex_value(raw[i + 1]) : -1;
        int low = i + 2 < raw.size() ? hex_value(raw[i + 2]) : -1;
        if (high < 0 || low < 0)
            return fail("bad #xx escape in name /" + shown(raw));
        if (high == 0 && low == 0)
            return fail("#00 in name /" + shown(raw));
        out += static_cast<char>(high * 16 + low);
        // Together with the loop's own step this passes the three characters of the escape:
        // "A#20B" becomes "A B".
        i += 2;
    }
    return true;
}

// After "(": balanced parentheses, backslash escapes (\n \r \t \b \f \( \)
// \\, one to three octal digits, a line end for nothing), and every end of
// line read as a line feed.
bool Parser::parse_literal(std::string &out)
{
    // Starts at 1 for the parenthesis the caller consumed. Inner parentheses are kept as text and
    // the closing one is not, so "(a(b)c)" gives "a(b)c".
    int open = 1;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '(') {
            ++open;
        } else if (c == ')') {
            if (--open == 0)
                return true;
        } else if (c == '\r') {
            // Takes the LF of a CR LF pair along, so the pair yields one line feed and not two.
            if (pos < s.size() && s[pos] == '\n')
                ++pos;
            c = '\n';
        } else if (c == '\\') {
            // A backslash as the last byte of the file leaves the loop and is reported as a string
            // not closed.
            if (pos >= s.size())
                break;
            char e = s[pos++];
            switch (e) {
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case '\r':
                if (pos < s.size() && s[pos] == '\n')
                    ++pos;
                // This continues the outer while loop, past the append below, so an escaped line
                // end adds nothing to the string.
                continue;
            case '\n':
                continue;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    // At most two more digits are taken after the first: "\053" is 5 * 8 + 3 = 43,
                    // a plus sign, while "\0053" is byte 5 followed by the character 3.
                    for (int k = 0; k < 2 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++k)
                        value = value * 8 + (s[pos++] - '0');
                    // Three octal digits can reach 511; the mask keeps the low eight bits, so
                    // "\777" becomes byte 255.
                    c = static_cast<char>(value & 0xFF);
                } else {
                    c = e; // \( \) \\ and, as readers do, any other character
                }
            }
        }
        out += c;
    }
    return fail("string not closed");
}

// After "<": hexadecimal digits and white space up to ">"; an odd last
// digit counts as followed by 0.
bool Parser::parse_hex(std::string &out)
{
    // Holds the first digit of a pair, or -1 when none is waiting. "<901FA>" gives the bytes 90,
    // 1F and, from the digit left over, A0.
    int high = -1;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '>') {
            if (high >= 0)
                out += static_cast<char>(high * 16);
            return true;
        }
        if (is_white(c))
            continue;
        int v = hex_value(c);
        if (v < 0) {
            // Steps back so that the reported offset is that of the bad character and not of the
            // one after it.
            --pos;
            return fail("'" + shown(std::string_view(&c, 1)) + "' in a hexadecimal string");
        }
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return fail("hexadecimal string not closed");
}

bool Parser::parse_array(PdfValue &out, int depth)
{
    out.kind = PdfValue::array;
    for (;;) {
        skip_space();
        if (at_end())
            return fail("array not closed");
        if (s[pos] == ']') {
            ++pos;
            return true;
        }
        // Without this test a missing "]" would be reported as an unknown keyword "endobj", which
        // hides the real cause.
        if (ends_object(peek_keyword()))
            return fail("array not closed");
        // The element is added first and filled in place. The reference stays valid during the
        // recursion, because nested values grow the element's own lists and not this one.
        out.items.emplace_back();
        if (!parse_value(out.items.back(), depth + 1))
            return false;
    }
}

bool Parser::parse_dictionary(PdfValue &out, int depth)
{
    out.kind = PdfValue::dictionary;
    for (;;) {
        skip_space();
        if (at_end())
            return fail("dictionary not closed");
        // Both characters are needed: a single ">" falls through and is reported as a key that is
        // not a name.
        if (s.compare(pos, 2, ">>") == 0) {
            pos += 2;
            return true;
        }
        if (ends_object(peek_keyword()))
            return fail("dictionary not closed");
        if (s[pos] != '/')
            return fail("dictionary key is not a name");
        ++pos;
        PdfEntry entry;
        if (!parse_name(entry.key))
            return false;
        skip_space();
        // Catches "/Key >>" here, where the key can still be named; parse_value would merely
        // report an unexpected ">".
        if (at_end() || s.compare(pos, 2, ">>") == 0)
            return fail("dictionary key /" + shown(entry.key) + " has no value");
        if (!parse_value(entry.value, depth + 1))
            return false;
        // Tested before the new entry is added, so that it is compared with earlier ones alone.
        // Both entries are kept, and get() returns the first, so the first value given is the one
        // that counts.
        if (out.get(entry.key) != nullptr)
            faults.push_back("dictionary key /" + shown(entry.key) + " given twice");
        out.entries.push_back(std::move(entry));
    }
}

bool Parser::parse_value(PdfValue &out, int depth)
{
    // Callers start at depth 0, and each array element or dictionary value adds one, so depths 0
    // to 100 are accepted and 101 is refused.
    if (depth > max_depth)
        return fail("values nested deeper than " + std::to_string(max_depth));
    skip_space();
    if (at_end())
        return fail("value expected before the end of the file");
    // The first character decides the kind. After skip_space it is neither white space nor "%",
    // and the other delimiters are handled in the cases, so the default branch is left with a
    // token of at least one character.
    char c = s[pos];
    switch (c) {
    case '/':
        ++pos;
        out.kind = PdfValue::name;
        return parse_name(out.text);
    case '(':
        ++pos;
        out.kind = PdfValue::string;
        return parse_literal(out.text);
    case '<':
        // "<<" has to be tested before "<", or a dictionary would be read as a hexadecimal string.
        // The depth is passed on unchanged since parse_dictionary adds one for its values.
        if (s.compare(pos, 2, "<<") == 0) {
            pos += 2;
            return parse_dictionary(out, depth);
        }
        ++pos;
        out.kind = PdfValue::string;
        out.hex = true;
        return parse_hex(out.text);
    case '[':
        ++pos;
        return parse_array(out, depth);
    case ')':
    case '>':
    case ']':
    case '{':
    case '}':
        return fail(std::string("unexpected '") + c + "'");
    default:
        break;
    }
    std::string_view token = regular_run();
    if (token == "true" || token == "false") {
        out.kind = PdfValue::boolean;
        out.flag = token == "true";
        return true;
    }
    if (token == "null") {
        out.kind = PdfValue::null;
        return true;
    }
    if (!parse_number(token, out))
        return false;
    // "N G R" is a reference: two unsigned integers and the keyword.
    if (out.kind == PdfValue::integer && all_digits(token)) {
        // Looks ahead for "G R" and goes back if it is not there. For "12 0 R" the number 12 is
        // already in out and only the kind and generation change. In "[1 2 3]" the words after 1
        // are "2" and "3", so the position returns to just after 1; without that, two elements
        // would be lost.
        std::size_t after_first = pos;
        skip_space();
        std::string_view second = regular_run();
        skip_space();
        std::string_view keyword = regular_run();
        std::optional<long long> generation = parse_integer(second);
        if (all_digits(second) && keyword == "R" && generation.has_value() &&
            *generation <= 65535) {
            out.kind = PdfValue::reference;
            out.generation = static_cast<long>(*generation);
            return true;
        }
        pos = after_first;
    }
    return true;
}

// "N G obj" at the parser's position: the two numbers, or false.
bool parse_object_header(Parser &p, long &number, long &generation)
{
    std::optional<long long> n = parse_integer(p.regular_run());
    p.skip_space();
    std::optional<long long> g = parse_integer(p.regular_run());
    p.skip_space();
    std::string_view keyword = p.regular_run();
    // The bounds keep both numbers within a 32-bit long. On failure neither output is touched, so
    // callers see their initial values; the parser's position has moved all the same.
    if (!n.has_value() || !g.has_value() || keyword != "obj" || *n < 0 || *n > 99999999 || *g < 0 ||
        *g > 65535)
        return false;
    number = static_cast<long>(*n);
    generation = static_cast<long>(*g);
    return true;
}

// One lasting object that resolve() can return by reference when there is nothing to refer to.
const PdfValue null_value;

} // namespace

// The kind is compared too, so the string (Page) does not pass for the name /Page.
bool PdfValue::is_name(std::string_view n) const { return kind == name && text == n; }

// Lets callers accept 612 and 612.0 alike; other kinds give nullopt and are not converted.
std::optional<double> PdfValue::as_number() const
{
    if (kind == integer)
        return static_cast<double>(number);
    if (kind == real)
        return real_number;
    return std::nullopt;
}

// Works for streams as well, since a stream keeps its dictionary's entries. Returns the first
// match, unresolved: the result may be a reference. The pointer goes into this value's own entries
// and is valid only while they are unchanged.
const PdfValue *PdfValue::get(std::string_view key) const
{
    if (kind != dictionary && kind != stream)
        return nullptr;
    for (const PdfEntry &e : entries) {
        if (e.key == key)
            return &e.value;
    }
    return nullptr;
}

// Finds each "obj" and reads backwards from it, since the two numbers before it have no fixed
// width. Results are in file order and may name a number more than once; scan_objects chooses
// among them.
std::vector<std::pair<long, std::size_t>> scan_object_headers(std::string_view pdf)
{
    std::vector<std::pair<long, std::size_t>> found;
    std::size_t at = 0;
    while ((at = pdf.find("obj", at)) != std::string_view::npos) {
        std::size_t keyword = at;
        at += 3;
        // A regular character after "obj" means a longer word such as "object". "endobj" gets past
        // this test but fails below, as a letter and not white space precedes its "obj".
        if (at < pdf.size() && is_regular(pdf[at]))
            continue;
        // Back over "N G " to the start of the line.
        std::size_t start = keyword;
        // For "12 0 obj" the first round steps back over the blank and "0", the second over the
        // blank and "12", leaving start on the 1. Blanks stop at a line end, so the numbers and
        // the keyword must share one line. A round that finds no blank or no digit ends the
        // search.
        int numbers = 0;
        while (numbers < 2) {
            std::size_t end = start;
            while (start > 0 && is_white(pdf[start - 1]) && pdf[start - 1] != '\n' &&
                   pdf[start - 1] != '\r')
                --start;
            if (start == end)
                break;
            std::size_t digits_end = start;
            while (start > 0 && pdf[start - 1] >= '0' && pdf[start - 1] <= '9')
                --start;
            if (start == digits_end)
                break;
            ++numbers;
        }
        // The first number must begin the file or a line; an indented header or one after other
        // text on the line is not taken.
        if (numbers != 2 || (start > 0 && pdf[start - 1] != '\n' && pdf[start - 1] != '\r'))
            continue;
        // The backward pass checked the shape alone; reading the header forwards applies the
        // limits on number and generation.
        Parser p{pdf, start, {}, {}};
        long number = 0;
        long generation = 0;
        if (parse_object_header(p, number, generation))
            found.emplace_back(number, start);
    }
    return found;
}

PdfFile::PdfFile(std::string_view bytes) : bytes_(bytes)
{
    // The order matters. Objects must be read and sorted before references can be looked up,
    // streams decoded before pages collect their contents, and pages listed before outline
    // destinations are turned into page numbers. A problem found in one step is recorded and the
    // later steps still run.
    read_header();
    if (!read_table()) {
        scanned_ = true;
        scan_objects();
    }
    read_objects();
    for (const PdfObject &o : objects_)
        check_references(o.value, o.number, 0);
    // -1 stands for the trailer, which has no object number.
    check_references(trailer_, -1, 0);
    decode_streams();
    read_pages();
    read_outlines();
    // A reference that names no object is left out here because check_references has already
    // reported it.
    const PdfValue *info = trailer_.get("Info");
    if (info != nullptr && !resolve(*info).is(PdfValue::dictionary) &&
        !(info->is(PdfValue::reference) && find(static_cast<long>(info->number)) == nullptr))
        problem("trailer /Info is not a dictionary");
}

void PdfFile::problem(std::string text) { problems_.push_back(std::move(text)); }

void PdfFile::read_header()
{
    std::string_view head(bytes_);
    if (head.substr(0, 5) != "%PDF-") {
        problem("no %PDF- header at the start");
        return;
    }
    // Collects digits and points after "%PDF-": for "%PDF-1.7" and a line end, end stops at the
    // line end and the version is "1.7".
    std::size_t end = 5;
    while (end < head.size() && ((head[end] >= '0' && head[end] <= '9') || head[end] == '.'))
        ++end;
    version_ = bytes_.substr(5, end - 5);
    // The version needs exactly one point with something on both sides, and a line end or the end
    // of the file right after it. Otherwise the version is cleared, so a doubtful one is not kept.
    std::size_t dot = version_.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == version_.size() ||
        version_.find('.', dot + 1) != std::string::npos ||
        (end < head.size() && head[end] != '\n' && head[end] != '\r')) {
        problem("bad header '" + shown(head.substr(0, std::min<std::size_t>(end + 1, 16))) + "'");
        version_.clear();
    }
}

// The table named by "startxref" and the trailer after it. False when the
// objects cannot be found through it; then they are looked for by their
// header lines instead.
bool PdfFile::read_table()
{
    // The last occurrence is used, so the same word earlier in the file, for instance in stream
    // data, does not mislead the search.
    std::size_t sx = bytes_.rfind("startxref");
    if (sx == std::string::npos) {
        problem("no startxref");
        return false;
    }
    Parser p{bytes_, sx + 9, {}, {}};
    p.skip_white();
    std::string_view offset_text = p.regular_run();
    std::optional<long long> offset = parse_integer(offset_text);
    if (!all_digits(offset_text) || !offset.has_value()) {
        problem("startxref is not followed by an offset");
        return false;
    }
    p.skip_white();
    // A missing or misplaced end marker is noted but does not stop the reading: the offset is
    // already known and may well be good.
    if (bytes_.compare(p.pos, 5, "%%EOF") != 0) {
        problem("no %%EOF after startxref");
    } else {
        p.pos += 5;
        p.skip_white();
        if (!p.at_end())
            problem("bytes after %%EOF");
    }
    auto at = static_cast<std::size_t>(*offset);
    // The range is tested before compare, which throws for a position past the end. The byte after
    // "xref" must be white space so that a longer word is not accepted.
    if (*offset < 0 || at >= bytes_.size() || bytes_.compare(at, 4, "xref") != 0 ||
        (at + 4 < bytes_.size() && !is_white(bytes_[at + 4]))) {
        problem("startxref " + std::to_string(*offset) + " does not point at \"xref\"");
        return false;
    }
    if (at > 0 && !is_white(bytes_[at - 1]))
        problem("\"xref\" does not start a line");

    // Subsections: "first count", then count entries of exactly 20 bytes
    // each ("oooooooooo ggggg n" and a two-byte end of line), until "trailer".
    p.pos = at + 4;
    // Shows which numbers are listed twice and, being sorted, gives the highest number for the
    // /Size check.
    std::set<long> numbers;
    // Ends at "trailer" or with a failure. At the end of the file both words are empty, which
    // all_digits refuses, so a table without a trailer cannot loop for ever.
    for (;;) {
        p.skip_white();
        if (p.peek_keyword() == "trailer") {
            p.pos += 7;
            break;
        }
        std::string_view first_text = p.regular_run();
        p.skip_white();
        std::string_view count_text = p.regular_run();
        std::optional<long long> first = parse_integer(first_text);
        std::optional<long long> count = parse_integer(count_text);
        if (!all_digits(first_text) || !all_digits(count_text) || !first.has_value() ||
            !count.has_value() || *first + *count > 100000000) {
            problem("bad subsection header in the cross-reference table at offset " +
                    std::to_string(p.pos));
            return false;
        }
        while (p.pos < bytes_.size() && (bytes_[p.pos] == ' ' || bytes_[p.pos] == '\t'))
            ++p.pos;
        // Takes exactly one line end after optional blanks, since entries are located by counting
        // 20 bytes from here; one more or one fewer would shift them.
        if (!p.skip_eol()) {
            problem("subsection header not ended by an end of line at offset " +
                    std::to_string(p.pos));
            return false;
        }
        for (long long k = 0; k < *count; ++k) {
            auto number = static_cast<long>(*first + k);
            std::string_view entry = std::string_view(bytes_).substr(p.pos, 20);
            // The min keeps substr from throwing when the file ends within the entry. The size
            // test that comes first in shaped then rejects such an entry before any byte is
            // indexed.
            std::string_view eol = entry.substr(std::min<std::size_t>(entry.size(), 18));
            bool shaped = entry.size() == 20 && all_digits(entry.substr(0, 10)) &&
                          entry[10] == ' ' && all_digits(entry.substr(11, 5)) && entry[16] == ' ' &&
                          (entry[17] == 'n' || entry[17] == 'f') &&
                          (eol == " \n" || eol == " \r" || eol == "\r\n");
            // "0000000017 00000 n" is 18 bytes, and a two-byte line end makes 20. One entry of
            // another length moves those after it out of place, so the table is given up and the
            // objects are scanned for instead. The message shows 21 bytes so that the fault at the
            // end is visible.
            if (!shaped) {
                problem("entry for object " + std::to_string(number) + " is not 20 bytes: \"" +
                        shown(std::string_view(bytes_).substr(p.pos, 21)) + "\"");
                xref_.clear();
                return false;
            }
            PdfXrefEntry e;
            e.number = number;
            // The results are used without a test because shaped has established ten and five
            // digits, which fit long long.
            e.offset = static_cast<long>(*parse_integer(entry.substr(0, 10)));
            e.generation = static_cast<long>(*parse_integer(entry.substr(11, 5)));
            e.in_use = entry[17] == 'n';
            if (!numbers.insert(number).second)
                problem("object " + std::to_string(number) + " is listed twice in the table");
            xref_.push_back(e);
            p.pos += 20;
        }
    }
    auto head = std::find_if(xref_.begin(), xref_.end(),
                             [](const PdfXrefEntry &e) { return e.number == 0; });
    if (head == xref_.end() || head->in_use || head->generation != 65535)
        problem("entry 0 is not the head of the free list (free, generation 65535)");

    // A parser of its own keeps the trailer's error and faults together. The trailer may start
    // after comments, hence skip_space.
    Parser t{bytes_, p.pos, {}, {}};
    t.skip_space();
    if (!t.parse_value(trailer_, 0) || !trailer_.is(PdfValue::dictionary)) {
        problem("trailer does not parse as a dictionary" +
                (t.error.empty() ? std::string() : ": " + t.error));
        trailer_ = PdfValue();
        // Still true: the table can locate the objects without the trailer. Resetting trailer_
        // drops what was half parsed, and the page and outline readers then find no /Root and do
        // nothing.
        return true;
    }
    for (const std::string &f : t.faults)
        problem("trailer: " + f);
    // /Size is one more than the highest number: with objects 0 to 5 listed it must be 6. An empty
    // table gives -1 and so expects 0.
    long highest = numbers.empty() ? -1 : *numbers.rbegin();
    const PdfValue *size = trailer_.get("Size");
    if (size == nullptr || !size->is(PdfValue::integer))
        problem("trailer has no /Size");
    else if (size->number != highest + 1)
        problem("trailer /Size is " + std::to_string(size->number) + ", not " +
                std::to_string(highest + 1));
    const PdfValue *root = trailer_.get("Root");
    if (root == nullptr || !root->is(PdfValue::reference))
        problem("trailer has no /Root reference");
    if (trailer_.get("Prev") != nullptr)
        problem("trailer has /Prev: updates appended to a file are not read");
    if (trailer_.get("Encrypt") != nullptr)
        problem("trailer has /Encrypt: encrypted files are not read");
    return true;
}

// Without a usable table: every "N G obj" line, the first of each number.
// A header that turns out to lie inside another object's stream data is
// dropped once the objects are parsed. The last trailer dictionary, if the
// file has one, still leads to the pages and the outline.
void PdfFile::scan_objects()
{
    // Parsed into a local value first, so a dictionary that fails to parse leaves trailer_ as it
    // was. Errors are not reported on this path.
    std::size_t at = bytes_.rfind("trailer");
    if (at != std::string::npos) {
        Parser t{bytes_, at + 7, {}, {}};
        PdfValue trailer;
        if (t.parse_value(trailer, 0) && trailer.is(PdfValue::dictionary))
            trailer_ = std::move(trailer);
    }
    std::set<long> seen;
    for (const auto &[number, offset] : scan_object_headers(bytes_)) {
        // Headers come in file order, so this keeps the one with the lowest offset for each
        // number.
        if (!seen.insert(number).second)
            continue;
        PdfObject o;
        o.number = number;
        o.offset = offset;
        objects_.push_back(std::move(o));
    }
    // index_of searches by halves and relies on this order.
    std::sort(objects_.begin(), objects_.end(),
              [](const PdfObject &a, const PdfObject &b) { return a.number < b.number; });
}

// Needs objects_ sorted by number. Returns objects_.size() when the number is absent, so callers
// must compare with that before indexing.
std::size_t PdfFile::index_of(long number) const
{
    auto it = std::lower_bound(objects_.begin(), objects_.end(), number,
                               [](const PdfObject &o, long n) { return o.number < n; });
    if (it == objects_.end() || it->number != number)
        return objects_.size();
    return static_cast<std::size_t>(it - objects_.begin());
}

void PdfFile::read_objects()
{
    // After a scan objects_ is already filled and sorted; otherwise it is built here from the
    // table's entries in use.
    if (!scanned_) {
        for (const PdfXrefEntry &e : xref_) {
            if (!e.in_use)
                continue;
            std::string name = "object " + std::to_string(e.number);
            auto at = static_cast<std::size_t>(e.offset);
            Parser p{bytes_, at, {}, {}};
            long number = -1;
            long generation = -1;
            // The tests run in this order so that no byte is read outside the file. The one before
            // the header matters when an offset is slightly off: pointing at the "2" of "12 0 obj"
            // would otherwise look like a header for object 2.
            bool header = e.offset >= 0 && at < bytes_.size() &&
                          (at == 0 || !is_regular(bytes_[at - 1])) &&
                          parse_object_header(p, number, generation);
            if (!header || number != e.number || generation != e.generation) {
                problem("table entry for object " + std::to_string(e.number) + " (offset " +
                        std::to_string(e.offset) + ") does not point at \"" +
                        std::to_string(e.number) + " " + std::to_string(e.generation) + " obj\"");
                // The object is left out altogether, so find() returns null for it and references
                // to it are reported too.
                continue;
            }
            PdfObject o;
            o.number = e.number;
            o.generation = e.generation;
            o.offset = at;
            objects_.push_back(std::move(o));
        }
        std::sort(objects_.begin(), objects_.end(),
                  [](const PdfObject &a, const PdfObject &b) { return a.number < b.number; });
    }
    // One state per object, at the same index as in objects_: 0 not started, 1 being parsed, 2
    // done. It is set up after sorting, because a later reordering would break the match.
    state_.assign(objects_.size(), 0);
    for (std::size_t i = 0; i < objects_.size(); ++i)
        parse_object(i);
    if (scanned_) {
        // Headers inside a complete object (stream data that happens to
        // hold "N G obj" on a line) are not objects.
        std::vector<PdfObject> kept;
        for (const PdfObject &o : objects_) {
            bool inside = std::any_of(objects_.begin(), objects_.end(), [&](const PdfObject &x) {
                // An object without a proper end has its end set to the end of the file, and would
                // swallow everything after it if complete were not required. This has to wait
                // until the objects are parsed, since end is unknown before.
                return &x != &o && x.complete && o.offset > x.offset && o.offset < x.end;
            });
            if (!inside)
                kept.push_back(o);
        }
        // kept was filled in order, so objects_ is still sorted for index_of.
        objects_ = std::move(kept);
    }
}

// One object: "N G obj", a value (none at all reads as null, as readers
// take the writer's placeholders), then "endobj", or for a dictionary
// "stream", an end of line, /Length bytes, an optional end of line and
// "endstream" "endobj".
void PdfFile::parse_object(std::size_t index)
{
    // Also stops loops: a stream whose /Length leads back to itself finds state 1 here and
    // returns, and the caller then sees a value that is not an integer and reports it.
    if (state_[index] != 0)
        return;
    state_[index] = 1;
    Parser p{bytes_, objects_[index].offset, {}, {}};
    long number = 0;
    long generation = 0;
    // The result is ignored because both ways of filling objects_ have already parsed this header
    // successfully.
    parse_object_header(p, number, generation);
    PdfValue value;
    bool ok = true;
    std::string name = "object " + std::to_string(number);
    p.skip_space();
    std::string_view next = p.peek_keyword();
    // With "endobj" next, value keeps its default. "stream" without a dictionary before it also
    // skips the parse and is reported below, where "endobj" was expected.
    if (next != "endobj" && next != "stream")
        ok = p.parse_value(value, 0);
    bool complete = false;
    if (ok) {
        p.skip_space();
        std::string_view keyword = p.regular_run();
        if (keyword == "endobj") {
            complete = true;
        } else if (keyword == "stream" && value.is(PdfValue::dictionary)) {
            value.kind = PdfValue::stream;
            // skip_eol also accepts a lone CR, so the last byte consumed is checked: LF and CR LF
            // both end in LF, and a CR there means it stood alone.
            if (!p.skip_eol() || bytes_[p.pos - 1] == '\r') {
                ok = p.fail("\"stream\" not followed by LF or CR LF");
            } else {
                value.data_offset = p.pos;
                const PdfValue *length_entry = value.get("Length");
                std::optional<long long> length;
                if (length_entry != nullptr && length_entry->is(PdfValue::integer)) {
                    length = length_entry->number;
                } else if (length_entry != nullptr && length_entry->is(PdfValue::reference)) {
                    std::size_t target = index_of(static_cast<long>(length_entry->number));
                    if (target < objects_.size()) {
                        // The length object may come later in the list and not be parsed yet, so
                        // it is parsed now. objects_ does not change size during this, which keeps
                        // the indexes valid.
                        parse_object(target);
                        if (objects_[target].value.is(PdfValue::integer))
                            length = objects_[target].value.number;
                    }
                    if (!length.has_value())
                        ok = p.fail("/Length " + std::to_string(length_entry->number) +
                                    " 0 R is not an integer object");
                } else {
                    ok = p.fail("stream without an integer /Length");
                }
                // length holds a value whenever ok is still true, so testing ok first makes the
                // access valid. Comparing with the bytes left, instead of adding length to the
                // position, avoids overflow for a huge /Length.
                if (ok && (*length < 0 ||
                           static_cast<unsigned long long>(*length) > bytes_.size() - p.pos)) {
                    ok = p.fail("/Length " + std::to_string(*length) +
                                " runs past the end of the file");
                } else if (ok) {
                    auto n = static_cast<std::size_t>(*length);
                    value.data = bytes_.substr(p.pos, n);
                    p.pos += n;
                    // One line end between the data and "endstream" is allowed and does not count
                    // as data. Anything more, or a /Length that is too short or too long, means
                    // "endstream" is not found here.
                    p.skip_eol();
                    if (p.peek_keyword() != "endstream") {
                        ok = p.fail("/Length " + std::to_string(n) +
                                    " does not end at \"endstream\"");
                    } else {
                        p.pos += 9;
                        p.skip_space();
                        complete = p.regular_run() == "endobj";
                        if (!complete)
                            ok = p.fail("no \"endobj\" after \"endstream\"");
                    }
                }
            }
        } else if (p.at_end()) {
            ok = p.fail("file ends before \"endobj\"");
        } else {
            ok = p.fail("\"endobj\" expected, not '" + shown(keyword.substr(0, 20)) + "'");
        }
    }
    PdfObject &o = objects_[index];
    o.generation = generation;
    // What did not parse is not passed off as a value.
    if (ok)
        o.value = std::move(value);
    o.complete = complete;
    if (complete) {
        // One line end after "endobj" belongs to the object, so object_text returns complete
        // lines. An object that is not complete extends to the end of the file.
        p.skip_eol();
        o.end = p.pos;
    } else {
        o.end = bytes_.size();
    }
    if (!ok)
        problem(name + ": " + p.error);
    for (const std::string &f : p.faults)
        problem(name + ": " + f);
    state_[index] = 2;
}

// Looks at references but does not follow them, so loops between objects do no harm; the
// constructor calls it for each object in turn.
void PdfFile::check_references(const PdfValue &value, long in_object, int depth)
{
    if (depth > max_depth)
        return;
    if (value.is(PdfValue::reference)) {
        const PdfObject *target = find(static_cast<long>(value.number));
        // The generation has to match as well: "5 1 R" is reported when object 5 has generation 0.
        if (target == nullptr || target->generation != value.generation)
            problem(
                (in_object < 0 ? std::string("trailer") : "object " + std::to_string(in_object)) +
                ": " + std::to_string(value.number) + " " + std::to_string(value.generation) +
                " R names no object");
        return;
    }
    for (const PdfValue &item : value.items)
        check_references(item, in_object, depth + 1);
    for (const PdfEntry &e : value.entries)
        check_references(e.value, in_object, depth + 1);
}

// Returns null for an unknown number. The pointer goes into objects_ and would not survive a
// change to that list.
const PdfObject *PdfFile::find(long number) const
{
    std::size_t i = index_of(number);
    return i < objects_.size() ? &objects_[i] : nullptr;
}

// Null means no such object. An object that failed to parse still gives a pointer, to a default
// value.
const PdfValue *PdfFile::object(long number) const
{
    const PdfObject *o = find(number);
    return o != nullptr ? &o->value : nullptr;
}

// Does not return a reference value: the result is the argument itself, a value in objects_, or
// null_value for a missing object or a loop. The argument must therefore outlive the result.
// Objects are looked up by number alone; generations are left to check_references.
const PdfValue &PdfFile::resolve(const PdfValue &value) const
{
    const PdfValue *v = &value;
    // A chain of references longer than the objects there are is a loop.
    for (std::size_t hops = 0; v->is(PdfValue::reference); ++hops) {
        const PdfObject *o = find(static_cast<long>(v->number));
        if (o == nullptr || hops > objects_.size())
            return null_value;
        v = &o->value;
    }
    return *v;
}

// Resolves both the dictionary and the entry found. A missing key gives nullptr, while a key whose
// reference names no object gives a pointer to a null value, so callers check the kind as well.
const PdfValue *PdfFile::get(const PdfValue &dict, std::string_view key) const
{
    const PdfValue *v = resolve(dict).get(key);
    return v != nullptr ? &resolve(*v) : nullptr;
}

// Accepts nullptr, so the result of a lookup can be passed straight in.
std::optional<double> PdfFile::number(const PdfValue *value) const
{
    return value != nullptr ? resolve(*value).as_number() : std::nullopt;
}

const PdfValue *PdfFile::info() const
{
    const PdfValue *info = get(trailer_, "Info");
    return info != nullptr && info->is(PdfValue::dictionary) ? info : nullptr;
}

// Each stream through its /Filter list in order, with the matching
// /DecodeParms; the first failure is the stream's problem.
void PdfFile::decode_streams()
{
    for (PdfObject &o : objects_) {
        if (!o.value.is(PdfValue::stream) || !o.complete)
            continue;
        std::string name = "object " + std::to_string(o.number);
        // A single filter or parameter dictionary is turned into a list of one, so the loop below
        // handles both ways of writing them.
        std::vector<const PdfValue *> filters;
        std::vector<const PdfValue *> parms;
        const PdfValue *filter = get(o.value, "Filter");
        const PdfValue *decode_parms = get(o.value, "DecodeParms");
        if (filter != nullptr && filter->is(PdfValue::array)) {
            for (const PdfValue &f : filter->items)
                filters.push_back(&resolve(f));
        } else if (filter != nullptr) {
            filters.push_back(filter);
        }
        if (decode_parms != nullptr && decode_parms->is(PdfValue::array)) {
            for (const PdfValue &d : decode_parms->items)
                parms.push_back(&resolve(d));
        } else if (decode_parms != nullptr) {
            parms.push_back(decode_parms);
        }
        // Parameters are matched to filters by position, so the counts must agree when
        // /DecodeParms is present. Leaving it out altogether is fine.
        if (decode_parms != nullptr && parms.size() != filters.size()) {
            problem(name + ": /DecodeParms does not match /Filter");
            continue;
        }
        // A working copy: the raw bytes stay in o.value.data. A stream without filters ends with
        // decoded equal to its raw data.
        std::string data = o.value.data;
        bool ok = true;
        for (std::size_t i = 0; i < filters.size() && ok; ++i) {
            if (!filters[i]->is(PdfValue::name)) {
                problem(name + ": /Filter holds something other than names");
                ok = false;
                break;
            }
            // /DCTDecode is accepted as the last filter only: /ASCII85Decode then /DCTDecode
            // passes this test, the other way round is reported.
            if (filters[i]->text == "DCTDecode" && i + 1 != filters.size()) {
                problem(name + ": a filter follows /DCTDecode");
                ok = false;
                break;
            }
            const PdfValue *p =
                i < parms.size() && parms[i]->is(PdfValue::dictionary) ? parms[i] : nullptr;
            // A null in the list is the way to say that the filter at that position has no
            // parameters, so it passes with p null; any other kind is an error.
            if (i < parms.size() && p == nullptr && !parms[i]->is(PdfValue::null)) {
                problem(name + ": /DecodeParms holds something other than dictionaries");
                ok = false;
                break;
            }
            std::string why;
            std::optional<std::string> out = decode_filter(filters[i]->text, data, p, why);
            if (!out.has_value()) {
                problem(name + ": /" + filters[i]->text + ": " + why);
                ok = false;
                break;
            }
            data = std::move(*out);
        }
        // On failure decoded stays unset, which is how read_pages knows to leave the stream out.
        if (ok)
            o.decoded = std::move(data);
    }
}

// The page tree from the catalog's /Pages: every node a dictionary of
// /Type /Pages or /Page, reached once, with /Parent naming the node above
// and /Count the leaves below. /MediaBox, /Resources and /Rotate are
// inherited from the nodes above a page when it has none of its own.
void PdfFile::read_pages()
{
    const PdfValue *root = trailer_.get("Root");
    // When the table was usable, read_table has already reported a missing /Root.
    if (root == nullptr || !root->is(PdfValue::reference))
        return;
    const PdfValue &catalog = resolve(*root);
    if (!catalog.is(PdfValue::dictionary)) {
        problem("/Root is not a dictionary");
        return;
    }
    if (!(catalog.get("Type") != nullptr && catalog.get("Type")->is_name("Catalog")))
        problem("/Root has no /Type /Catalog");
    const PdfValue *pages = catalog.get("Pages");
    if (pages == nullptr || !pages->is(PdfValue::reference)) {
        problem("catalog has no /Pages reference");
        return;
    }

    // Handed down by value, so what one branch sets is not seen by its siblings. The pointers are
    // to entries as written, perhaps references, and are resolved at the page.
    struct Inherited {
        const PdfValue *media_box = nullptr;
        const PdfValue *resources = nullptr;
        const PdfValue *rotate = nullptr;
    };
    std::set<long> visited;
    // Returns the number of leaves below the node.
    auto walk = [&](auto &self, long id, long parent, Inherited inherited, int depth) -> long long {
        std::string name = "page tree node " + std::to_string(id);
        // The set stops loops and shared nodes, the depth limit protects the stack. Such a node
        // counts as no leaves, so the /Count above it may be reported as well.
        if (depth > max_depth || !visited.insert(id).second) {
            problem(name + " is reached twice");
            return 0;
        }
        const PdfValue *node = object(id);
        if (node == nullptr)
            return 0; // reported as a reference to no object
        if (!node->is(PdfValue::dictionary)) {
            problem(name + " is not a dictionary");
            return 0;
        }
        const PdfValue *up = node->get("Parent");
        // A parent below 0 marks the root of the tree, where /Parent must be absent; further down
        // it must be a reference to the node that listed this one.
        if (parent < 0 && up != nullptr)
            problem(name + ": the root of the page tree has a /Parent");
        if (parent >= 0 && (up == nullptr || !up->is(PdfValue::reference) || up->number != parent))
            problem(name + ": /Parent is not " + std::to_string(parent) + " 0 R");
        // A node's own entry replaces the inherited one, for itself and for the nodes below it.
        if (const PdfValue *v = node->get("MediaBox"))
            inherited.media_box = v;
        if (const PdfValue *v = node->get("Resources"))
            inherited.resources = v;
        if (const PdfValue *v = node->get("Rotate"))
            inherited.rotate = v;
        const PdfValue *type = node->get("Type");
        if (type != nullptr && type->is_name("Pages")) {
            const PdfValue *kids = get(*node, "Kids");
            if (kids == nullptr || !kids->is(PdfValue::array)) {
                problem(name + " has no /Kids array");
                return 0;
            }
            long long leaves = 0;
            // Only what was really reached is counted: a kid that is missing, repeated or of the
            // wrong kind adds 0. With two good pages and one missing, /Count must be 2 to pass.
            for (const PdfValue &kid : kids->items) {
                if (!kid.is(PdfValue::reference))
                    problem(name + ": /Kids holds something other than references");
                else
                    leaves += self(self, static_cast<long>(kid.number), id, inherited, depth + 1);
            }
            std::optional<double> count = number(node->get("Count"));
            if (!count.has_value() || *count != static_cast<double>(leaves))
                problem(name + ": /Count is not " + std::to_string(leaves));
            return leaves;
        }
        if (type == nullptr || !type->is_name("Page")) {
            problem(name + " is neither /Type /Pages nor /Type /Page");
            return 0;
        }
        PdfPage page;
        page.number = id;
        // Pages are numbered from 1 in the order they are reached, and this page is not in the
        // list yet, hence the + 1.
        std::string pname = "page " + std::to_string(pages_.size() + 1);
        const PdfValue *box =
            inherited.media_box != nullptr ? &resolve(*inherited.media_box) : nullptr;
        if (box == nullptr) {
            problem(pname + " has no /MediaBox");
        } else {
            for (const PdfValue &v : box->items) {
                if (std::optional<double> x = number(&v))
                    page.media_box.push_back(*x);
            }
            // Both sizes are tested: the array must have four items and all four must be numbers.
            // [0 0 612 /X] has four items but yields three numbers, so the box is cleared and not
            // left half filled.
            if (!box->is(PdfValue::array) || box->items.size() != 4 || page.media_box.size() != 4) {
                problem(pname + ": /MediaBox is not four numbers");
                page.media_box.clear();
            }
        }
        if (inherited.rotate != nullptr) {
            const PdfValue &r = resolve(*inherited.rotate);
            // Negative multiples pass, and the value is kept as written: -90 is not turned into
            // 270.
            if (!r.is(PdfValue::integer) || r.number % 90 != 0)
                problem(pname + ": /Rotate is not a multiple of 90");
            else
                page.rotate = static_cast<long>(r.number);
        }
        if (inherited.resources != nullptr) {
            // A copy with just its outer reference resolved; references inside the dictionary stay
            // as they are.
            page.resources = resolve(*inherited.resources);
            if (!page.resources.is(PdfValue::dictionary))
                problem(pname + ": /Resources is not a dictionary");
        }
        if (const PdfValue *contents = node->get("Contents")) {
            std::vector<const PdfValue *> parts;
            // A reference may lead to one stream or to an array of them. Only the array is opened
            // here; for a stream the reference itself is kept, since the loop below needs the
            // object number.
            if (contents->is(PdfValue::reference) && resolve(*contents).is(PdfValue::array)) {
                for (const PdfValue &part : resolve(*contents).items)
                    parts.push_back(&part);
            } else if (contents->is(PdfValue::array)) {
                for (const PdfValue &part : contents->items)
                    parts.push_back(&part);
            } else {
                parts.push_back(contents);
            }
            for (const PdfValue *part : parts) {
                // find() is used and not resolve() because the decoded bytes belong to the
                // PdfObject, not to its value. A stream that could not be decoded adds nothing and
                // has been reported by decode_streams.
                const PdfObject *o =
                    part->is(PdfValue::reference) ? find(static_cast<long>(part->number)) : nullptr;
                if (o == nullptr || !o->value.is(PdfValue::stream))
                    problem(pname + ": /Contents holds something other than streams");
                else if (o->decoded.has_value())
                    page.contents += *o->decoded;
            }
        }
        // Added in the order of the walk, left to right, which makes a page's index plus one its
        // page number; read_outlines relies on that.
        pages_.push_back(std::move(page));
        return 1;
    };
    walk(walk, static_cast<long>(pages->number), -1, Inherited{}, 0);
}

// The outline from the catalog's /Outlines: each level a chain from
// /First through /Next to /Last, every entry with /Parent naming the level's
// node and /Prev (when written) the entry before it.
void PdfFile::read_outlines()
{
    const PdfValue *root = trailer_.get("Root");
    const PdfValue *top = root != nullptr ? get(*root, "Outlines") : nullptr;
    if (top == nullptr)
        return;
    // The entry is fetched again unresolved, because the top entries' /Parent is compared with its
    // object number. It cannot be null, as get() has just found it.
    const PdfValue *top_ref = resolve(*root).get("Outlines");
    if (!top->is(PdfValue::dictionary) || !top_ref->is(PdfValue::reference)) {
        problem("/Outlines is not a reference to a dictionary");
        return;
    }
    std::vector<std::pair<long, int>> page_numbers;
    // Pairs each page's object number with its page number from 1, for looking up destinations.
    for (std::size_t i = 0; i < pages_.size(); ++i)
        page_numbers.emplace_back(pages_[i].number, static_cast<int>(i) + 1);

    // Shared by all levels, so a loop through /Next and one through /First are both caught.
    std::set<long> visited;
    auto level = [&](auto &self, long parent, const PdfValue &node, int depth) -> void {
        const PdfValue *first = node.get("First");
        const PdfValue *last = node.get("Last");
        // -1 until an entry has been passed. It is what the next entry's /Prev and, after the
        // loop, the level's /Last must name.
        long previous = -1;
        const PdfValue *at = first;
        while (at != nullptr) {
            if (!at->is(PdfValue::reference)) {
                problem("outline item " + std::to_string(parent) +
                        ": /First or /Next is not a reference");
                return;
            }
            auto id = static_cast<long>(at->number);
            std::string name = "outline entry " + std::to_string(id);
            if (depth > max_depth || !visited.insert(id).second) {
                problem(name + " is reached twice");
                return;
            }
            const PdfValue *entry = object(id);
            // Leaving in the middle of a chain skips the /Last check below, which would add a
            // second message about the same break.
            if (entry == nullptr)
                return; // reported as a reference to no object
            if (!entry->is(PdfValue::dictionary)) {
                problem(name + " is not a dictionary");
                return;
            }
            const PdfValue *up = entry->get("Parent");
            if (up == nullptr || !up->is(PdfValue::reference) || up->number != parent)
                problem(name + ": /Parent is not " + std::to_string(parent) + " 0 R");
            const PdfValue *prev = entry->get("Prev");
            // The first entry of a level must have no /Prev; the test below makes it required on
            // the entries after it.
            if (prev != nullptr &&
                (previous < 0 || !prev->is(PdfValue::reference) || prev->number != previous))
                problem(name + ": /Prev does not name the entry before it");
            if (prev == nullptr && previous >= 0)
                problem(name + " has no /Prev");

            PdfOutlineEntry out;
            out.number = id;
            out.depth = depth;
            const PdfValue *title = get(*entry, "Title");
            if (title == nullptr || !title->is(PdfValue::string)) {
                problem(name + " has no /Title string");
            } else {
                out.title = title->text;
                // The bytes FE FF at the start mark UTF-16BE text. A title without them is kept as
                // raw bytes, and title_utf8 stays unset.
                if (out.title.compare(0, 2, "\xFE\xFF") == 0) {
                    out.title_utf8 = utf16be_to_utf8(std::string_view(out.title).substr(2));
                    if (!out.title_utf8.has_value())
                        problem(name + ": /Title is not well-formed UTF-16BE");
                }
            }
            const PdfValue *dest = get(*entry, "Dest");
            // A destination that is not an array is left alone: no page is set and nothing is
            // reported.
            if (dest != nullptr && dest->is(PdfValue::array)) {
                out.dest = dest->items;
                // The first item names the page by object number. It is turned into a page number
                // from 1, and 0 means that no page was found.
                if (!out.dest.empty() && out.dest[0].is(PdfValue::reference)) {
                    for (const auto &[page_number, index] : page_numbers) {
                        if (page_number == out.dest[0].number)
                            out.page = index;
                    }
                }
                if (out.page == 0)
                    problem(name + ": /Dest does not name a page");
            }
            // Stored before its children are visited, so the list reads from top to bottom as the
            // outline is displayed, with depth giving the level.
            outlines_.push_back(std::move(out));
            if (entry->get("First") != nullptr)
                self(self, id, *entry, depth + 1);
            previous = id;
            at = entry->get("Next");
        }
        // For a chain of entries 7, 8 and 9, /Last must be 9 0 R. If previous is still -1 here
        // there was no /First, and then /Last must be absent too.
        if (previous >= 0 &&
            (last == nullptr || !last->is(PdfValue::reference) || last->number != previous))
            problem("outline item " + std::to_string(parent) + ": /Last is not " +
                    std::to_string(previous) + " 0 R");
        if (previous < 0 && last != nullptr)
            problem("outline item " + std::to_string(parent) + " has /Last but no /First");
    };
    level(level, static_cast<long>(top_ref->number), *top, 0);
}

// Returns the bytes as written, from the header through "endobj" and one line end, or an empty
// string for an unknown number. An object that did not parse completely runs to the end of the
// file.
std::string PdfFile::object_text(long number) const
{
    const PdfObject *o = find(number);
    if (o == nullptr)
        return "";
    return bytes_.substr(o->offset, o->end - o->offset);
}

// Parses the whole file for this one call; to read several objects, keep a PdfFile and ask it.
std::string object_text(std::string_view pdf, long number)
{
    return PdfFile(pdf).object_text(number);
}

// Gives the offset the table states, whether or not an object is really there. A free or unlisted
// number gives npos.
std::size_t object_offset(std::string_view pdf, long number)
{
    PdfFile file(pdf);
    for (const PdfXrefEntry &e : file.xref()) {
        if (e.number == number && e.in_use)
            return static_cast<std::size_t>(e.offset);
    }
    return std::string::npos;
}

// The result is indexed by object number, with -1 for free entries and for gaps. Entry 0 free, 1
// at 15 and 3 at 80 give -1, 15, -1, 80. If a number is listed twice, the later entry wins.
std::vector<long> xref_offsets(std::string_view pdf)
{
    std::vector<long> offsets;
    PdfFile file(pdf);
    for (const PdfXrefEntry &e : file.xref()) {
        if (static_cast<std::size_t>(e.number) >= offsets.size())
            offsets.resize(static_cast<std::size_t>(e.number) + 1, -1);
        offsets[static_cast<std::size_t>(e.number)] = e.in_use ? e.offset : -1;
    }
    return offsets;
}

// An empty list means that nothing was reported. It is returned by value, so it outlives the
// temporary PdfFile.
std::vector<std::string> pdf_problems(std::string_view pdf) { return PdfFile(pdf).problems(); }

} // namespace folium_test
