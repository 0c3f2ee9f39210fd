// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_lex.cpp - the AFM parser's word reader and its conversions of words to numbers.
#include "afm_internal.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

constexpr int EOF_MARK = 26; // control-Z, treated as white space

bool skipped_before_word(int ch)
{
    return ch == ' ' || ch == '\r' || ch == '\n' || ch == EOF_MARK || ch == ',' || ch == '\t' ||
           ch == ';';
}

bool ends_word(int ch)
{
    return ch == ' ' || ch == '\r' || ch == '\n' || ch == EOF_MARK || ch == '\t' || ch == ':' ||
           ch == ';';
}

// The next byte of the input, or EOF at its end or at the input bound.
// At the bound the reader looks one byte ahead, so that a file of exactly
// pdf_afm_input_limit bytes still reads to its end and only a longer one is
// an overrun.
int next_char(pdf_afm_lexer *lex)
{
    // The library is single-threaded and the stream is the parse's alone
    // while it runs, so stdio's locking of every byte buys nothing.
#if defined(__GLIBC__)
    int ch = getc_unlocked(lex->fp);
#else
    int ch = std::getc(lex->fp);
#endif
    if (ch == EOF)
        return EOF;
    if (lex->consumed == pdf_afm_input_limit) {
        std::ungetc(ch, lex->fp);
        lex->overrun = true;
        return EOF;
    }
    ++lex->consumed;
    return ch;
}

void push_back(pdf_afm_lexer *lex, int ch)
{
    if (ch == EOF)
        return;
    std::ungetc(ch, lex->fp);
    --lex->consumed;
}

// Stores one character of a token, or notes that the token had to be cut:
// the buffer keeps its last byte for the terminator.
void collect(pdf_afm_lexer *lex, std::size_t &length, int ch)
{
    if (length + 1 < pdf_afm_token_buffer_size)
        lex->buffer[length++] = static_cast<char>(ch);
    else
        lex->cut = true;
}

// Whether `text` starts with a '+' that strtod would take as the number's
// sign; std::from_chars takes only '-', so the caller passes over it.
bool plus_sign(std::string_view text)
{
    return text.size() >= 2 && text[0] == '+' && text[1] != '+' && text[1] != '-';
}

// For a decimal number out of the range of double: whether it is too
// large (rather than too small). Its order of magnitude is the position
// of its first significant digit, moved by the exponent.
bool too_large(std::string_view text)
{
    std::size_t at = text.front() == '-' ? 1 : 0;
    long order = 0;
    bool significant = false;
    bool after_point = false;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == '.') {
            after_point = true;
        } else if (c >= '0' && c <= '9') {
            if (c != '0')
                significant = true;
            if (significant && !after_point)
                ++order;
            else if (!significant && after_point)
                --order;
        } else {
            break;
        }
    }
    long exponent = 0;
    if (at + 1 < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::string_view digits = text.substr(at + 1);
        if (plus_sign(digits))
            digits.remove_prefix(1);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (error == std::errc::result_out_of_range)
            exponent = digits[0] == '-' ? LONG_MIN / 2 : LONG_MAX / 2;
    }
    return exponent + order > 0;
}

} // namespace

const char *pdf_afm_token(pdf_afm_lexer *lex)
{
    if (lex->again) {
        lex->again = false;
        return lex->buffer;
    }
    int ch;
    do
        ch = next_char(lex);
    while (skipped_before_word(ch));
    if (ch == EOF)
        return nullptr;

    std::size_t length = 0;
    if (ch == ':') {
        collect(lex, length, ch);
    } else {
        while (ch != EOF && !ends_word(ch)) {
            collect(lex, length, ch);
            ch = next_char(lex);
        }
        if (ch != ':')
            push_back(lex, ch);
    }
    lex->buffer[length] = '\0';
    return lex->buffer;
}

void pdf_afm_unread(pdf_afm_lexer *lex) { lex->again = true; }

const char *pdf_afm_line_token(pdf_afm_lexer *lex)
{
    int ch;
    do
        ch = next_char(lex);
    while (ch == ' ' || ch == '\t');

    std::size_t length = 0;
    while (ch != EOF && ch != '\r' && ch != '\n' && ch != EOF_MARK) {
        collect(lex, length, ch);
        ch = next_char(lex);
    }
    push_back(lex, ch);
    lex->buffer[length] = '\0';
    return lex->buffer;
}

int pdf_afm_integer(const char *word)
{
    std::string_view text = word;
    if (plus_sign(text))
        text.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range || value > INT_MAX || value < INT_MIN)
        return text.front() == '-' ? INT_MIN : INT_MAX;
    return error == std::errc{} ? static_cast<int>(value) : 0;
}

bool pdf_afm_real(const char *word, double *value)
{
    std::string_view text = word;
    if (plus_sign(text))
        text.remove_prefix(1);
    double number = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range) {
        double limit = too_large(text) ? HUGE_VAL : 0.0;
        *value = text.front() == '-' ? -limit : limit;
        return false;
    }
    *value = error == std::errc{} ? number : 0.0;
    // A value below the normal range has lost precision: out of range too.
    return std::isfinite(*value) && (*value == 0.0 || std::fabs(*value) >= DBL_MIN);
}
