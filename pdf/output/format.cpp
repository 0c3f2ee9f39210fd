// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// format.cpp - the one number syntax and the one string-literal syntax of all output.
#include "output_internal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// std::to_chars writes as printf would in the C locale, whatever the
// caller's LC_NUMERIC, and parses no format string.
pdf_number to_text(double x, std::chars_format format, int precision)
{
    pdf_number n{};
    std::to_chars_result r =
        std::to_chars(n.text, n.text + sizeof n.text - 1, x, format, precision);
    *r.ptr = '\0';
    return n;
}

bool has_exponent(const pdf_number &n) { return std::strchr(n.text, 'e') != nullptr; }

// "%.Pg" where that needs no exponent, from the shortest digits that read
// back as x (std::to_chars without a precision, which libstdc++ makes
// itself; with one it calls snprintf). Rounding those digits to P rounds
// x itself the same way, as no decimal of P + 1 digits lies between x and
// its shortest digits, except when the digits past P are exactly a 5: a
// tie in the short form that x's exact value may break either way. False
// there, and where "%.Pg" takes an exponent.
bool general_without_exponent(double x, int precision, pdf_number *out)
{
    char text[32];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    // d[.ddd]e[+-]xx
    const char *p = text;
    bool negative = *p == '-';
    p += negative ? 1 : 0;
    char digits[24];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
    if (count > precision) {
        if (count == precision + 1 && digits[precision] == '5')
            return false;
        bool up = digits[precision] >= '5';
        count = precision;
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                for (int k = 1; k < count; ++k)
                    digits[k] = '0';
                ++exponent;
            }
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (exponent < -4 || exponent >= precision)
        return false;
    char *to = out->text;
    if (negative)
        *to++ = '-';
    if (exponent < 0) {
        *to++ = '0';
        *to++ = '.';
        for (int i = -1; i > exponent; --i)
            *to++ = '0';
        for (int i = 0; i < count; ++i)
            *to++ = digits[i];
    } else {
        for (int i = 0; i <= exponent; ++i)
            *to++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *to++ = '.';
            for (int i = exponent + 1; i < count; ++i)
                *to++ = digits[i];
        }
    }
    *to = '\0';
    return true;
}

} // namespace

// "%.4g"; where that takes an exponent, "%1.5f" below 1 and "%1.0f" above.
pdf_number pdf_float(double x)
{
    if (!std::isfinite(x) || std::fabs(x) < 0.00001)
        return pdf_number{"0"};
    pdf_number n;
    if (general_without_exponent(x, 4, &n))
        return n;
    n = to_text(x, std::chars_format::general, 4);
    if (!has_exponent(n))
        return n;
    return to_text(x, std::chars_format::fixed, std::fabs(x) < 1.0 ? 5 : 0);
}

// "%g"; where that takes an exponent, "%.0f" from a million up and
// pdf_float below. Values that are no number at all become 0.
pdf_number pdf_float_general(double x)
{
    if (!std::isfinite(x))
        return pdf_float(x);
    pdf_number n;
    if (x != 0 && general_without_exponent(x, 6, &n))
        return n;
    n = to_text(x, std::chars_format::general, 6);
    if (!has_exponent(n))
        return n;
    if (std::fabs(x) >= 1e6)
        return to_text(x, std::chars_format::fixed, 0);
    return pdf_float(x);
}

namespace {

// Collects a literal in blocks, so a long text costs few writes.
class LiteralBlock {
  public:
    explicit LiteralBlock(pdf_writer *to) : to_(to) {}
    LiteralBlock(const LiteralBlock &) = delete;
    LiteralBlock &operator=(const LiteralBlock &) = delete;
    ~LiteralBlock() { pdf_write(to_, block_, used_); }

    void put(unsigned char c)
    {
        if (used_ == sizeof block_) {
            pdf_write(to_, block_, used_);
            used_ = 0;
        }
        block_[used_++] = c;
    }
    void octal(unsigned char c)
    {
        put('\\');
        put(static_cast<unsigned char>('0' + (c >> 6)));
        put(static_cast<unsigned char>('0' + ((c >> 3) & 7)));
        put(static_cast<unsigned char>('0' + (c & 7)));
    }
    // A byte of a literal's body: the three escapes of the syntax, and an
    // octal escape for anything that is not printable ASCII.
    void escaped(unsigned char c)
    {
        if (c < 32 || c > 126) {
            octal(c);
            return;
        }
        escaped_printable(c);
    }
    // A byte as it is, but for the three escapes of the syntax.
    void escaped_printable(unsigned char c)
    {
        if (c == '(' || c == ')' || c == '\\')
            put('\\');
        put(c);
    }

  private:
    pdf_writer *to_;
    std::size_t used_ = 0;
    unsigned char block_[512];
};

// Decodes one UTF-8 sequence at p; returns its length and the code point,
// or 0 for a sequence that is not valid (overlong forms, surrogates and
// values beyond U+10FFFF included).
int utf8_sequence(const unsigned char *p, unsigned long &code)
{
    unsigned char c = p[0];
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0)
        return 0;
    code = length == 1 ? c : c & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    static constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// PDFDocEncoding, the other encoding of text strings, shows TAB, LF and CR
// as themselves; it has no other control character (0x18 to 0x1F stand for
// accents there, the rest for nothing).
bool pdfdoc_lacks(unsigned char c)
{
    return (c < 0x20 && c != 9 && c != 10 && c != 13) || c == 0x7F;
}

// How a text string is written. Valid UTF-8 beyond ASCII, or holding a
// control character that PDFDocEncoding lacks, as UTF-16BE, each
// character as itself (a file name's TAB is U+0009); any other text byte
// for byte as PDFDocEncoding, except that a text that is not valid UTF-8
// but holds such a control character is also made UTF-16BE, its other
// bytes taken as PDFDocEncoding gives them.
enum class TextForm { pdfdoc, utf16, utf16_of_pdfdoc };

TextForm text_form(const char *text)
{
    bool valid = true;
    bool beyond_ascii = false;
    bool controls = false;
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p != '\0';) {
        controls = controls || pdfdoc_lacks(*p);
        unsigned long code = 0;
        int length = valid ? utf8_sequence(p, code) : 0;
        if (length == 0) {
            valid = false;
            ++p;
            continue;
        }
        beyond_ascii = beyond_ascii || length > 1;
        p += length;
    }
    if (valid)
        return beyond_ascii || controls ? TextForm::utf16 : TextForm::pdfdoc;
    return controls ? TextForm::utf16_of_pdfdoc : TextForm::pdfdoc;
}

// The characters PDFDocEncoding gives the codes 0x80 to 0x9F (0x9F has
// none) and 0xA0; from 0xA1 on it is Latin-1.
constexpr unsigned short pdfdoc_high[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};

void utf16_unit(LiteralBlock &out, unsigned long u)
{
    out.escaped(static_cast<unsigned char>(u >> 8));
    out.escaped(static_cast<unsigned char>(u & 0xFF));
}

// The byte-order mark, then each character as one or two UTF-16BE units.
void utf16_body(LiteralBlock &out, const char *text)
{
    out.octal(0xFE);
    out.octal(0xFF);
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p != '\0') {
        unsigned long code = 0;
        p += utf8_sequence(p, code);
        if (code >= 0x10000) {
            code -= 0x10000;
            utf16_unit(out, 0xD800 + (code >> 10));
            utf16_unit(out, 0xDC00 + (code & 0x3FF));
        } else {
            utf16_unit(out, code);
        }
    }
}

// Bytes as PDFDocEncoding reads them, in UTF-16BE: what a reader would show
// of the text byte for byte, control characters as themselves.
void utf16_of_pdfdoc_body(LiteralBlock &out, const char *text)
{
    out.octal(0xFE);
    out.octal(0xFF);
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p)
        utf16_unit(out, *p == 0xAD ? 0xFFFD : *p < 0x80 || *p > 0xA0 ? *p : pdfdoc_high[*p - 0x80]);
}

// A byte of a text written as PDFDocEncoding: the escapes of the syntax;
// the control characters it has (TAB, LF, CR) as octal escapes, as a raw
// CR would be read as a line end and a raw TAB could be taken for spaces;
// and, in the 7-bit form, every byte beyond ASCII as an octal escape.
void pdfdoc_byte(LiteralBlock &out, unsigned char c, bool seven_bit)
{
    if (c < 32 || (seven_bit && c > 127))
        out.octal(c);
    else
        out.escaped_printable(c);
}

void text_body(LiteralBlock &out, const char *text, bool seven_bit)
{
    switch (text_form(text)) {
    case TextForm::utf16:
        utf16_body(out, text);
        return;
    case TextForm::utf16_of_pdfdoc:
        utf16_of_pdfdoc_body(out, text);
        return;
    case TextForm::pdfdoc:
        for (const char *p = text; *p != '\0'; ++p)
            pdfdoc_byte(out, static_cast<unsigned char>(*p), seven_bit);
        return;
    }
}

} // namespace

void pdf_text_string(pdf_writer *to, const char *text, bool ascii)
{
    LiteralBlock out(to);
    out.put('(');
    text_body(out, text != nullptr ? text : "", ascii);
    out.put(')');
}

void pdf_text_string_body(pdf_writer *to, const char *text)
{
    LiteralBlock out(to);
    text_body(out, text != nullptr ? text : "", true);
}

void pdf_byte_string(pdf_writer *to, const char *text)
{
    LiteralBlock out(to);
    out.put('(');
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p)
        out.escaped(static_cast<unsigned char>(*p));
    out.put(')');
}

// The literal is put together in blocks, so a long title costs few writes.
void pdf_quote_string(pdf_writer *to, const char *text, bool ascii)
{
    unsigned char block[512];
    std::size_t used = 0;
    block[used++] = '(';
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (used + 5 > sizeof block) { // room for an escape and the closing parenthesis
            pdf_write(to, block, used);
            used = 0;
        }
        auto c = static_cast<unsigned char>(*p);
        if (c == '\t') {
            std::memcpy(block + used, "    ", 4);
            used += 4;
        } else if (ascii && (c < 32 || c > 127)) {
            block[used++] = '\\';
            block[used++] = static_cast<unsigned char>('0' + (c >> 6));
            block[used++] = static_cast<unsigned char>('0' + ((c >> 3) & 7));
            block[used++] = static_cast<unsigned char>('0' + (c & 7));
        } else {
            if (c == '(' || c == ')' || c == '\\')
                block[used++] = '\\';
            block[used++] = c;
        }
    }
    block[used++] = ')';
    pdf_write(to, block, used);
}

namespace {

// Two passes over the text: one that counts, one that copies.
struct MemoryWriter {
    pdf_writer writer;
    char *at;
    std::size_t size;
};

void count_bytes(pdf_writer *self, const unsigned char *, std::size_t length)
{
    reinterpret_cast<MemoryWriter *>(self)->size += length;
}

void copy_bytes(pdf_writer *self, const unsigned char *data, std::size_t length)
{
    auto *memory = reinterpret_cast<MemoryWriter *>(self);
    std::memcpy(memory->at, data, length);
    memory->at += length;
}

void no_finish(pdf_writer *) {}

} // namespace

char *PDF_make_text_string(const char *text)
{
    MemoryWriter counter{{count_bytes, no_finish, nullptr}, nullptr, 0};
    pdf_text_string_body(&counter.writer, text);
    auto *result = static_cast<char *>(PDF_malloc(counter.size + 1, "PDF_make_text_string"));
    if (result == nullptr)
        return nullptr;
    MemoryWriter copier{{copy_bytes, no_finish, nullptr}, result, 0};
    pdf_text_string_body(&copier.writer, text);
    *copier.at = '\0';
    return result;
}

namespace {

// Bytes that stand in a PDF name as they are: printable ASCII but the
// delimiters and the escape character.
bool plain_in_name(unsigned char c)
{
    if (c < 0x21 || c > 0x7E)
        return false;
    for (char delimiter : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%', '#'}) {
        if (c == static_cast<unsigned char>(delimiter))
            return false;
    }
    return true;
}

} // namespace

bool pdf_name_has_escapes(const char *name)
{
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c != '\0'; ++c) {
        if (!plain_in_name(*c))
            return true;
    }
    return false;
}

void pdf_put_name(pdf_writer *to, const char *name)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string_view text(name);
    pdf_write(to, "/");
    // Runs of plain bytes go out whole; each other byte as # and two digits.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (plain_in_name(c))
            continue;
        pdf_write(to, text.substr(start, i - start));
        const char escape[3] = {'#', digits[c >> 4], digits[c & 15]};
        pdf_write(to, escape, sizeof escape);
        start = i + 1;
    }
    pdf_write(to, text.substr(start));
}
