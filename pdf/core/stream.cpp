// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// stream.cpp - the one stream writer: the frame of every stream object, its filters and its chain.
#include "core_internal.h"

namespace {

// The decoding filters of the codings, outermost first, in full and in the
// inline forms.
struct coding_names {
    const char *full[2];
    const char *abbreviated[2];
};
constexpr coding_names coding_filters[] = {
    {{nullptr, nullptr}, {nullptr, nullptr}},
    {{"ASCII85Decode", nullptr}, {"A85", nullptr}},
    {{"ASCIIHexDecode", nullptr}, {"AHx", nullptr}},
    {{"FlateDecode", nullptr}, {"Fl", nullptr}},
    {{"ASCII85Decode", "FlateDecode"}, {"A85", "Fl"}},
};
constexpr int coding_count = sizeof coding_filters / sizeof coding_filters[0];

const char *const *filter_names(int coding, bool abbreviated)
{
    if (coding <= CODING_RAW || coding >= coding_count)
        return coding_filters[0].full;
    const coding_names &names = coding_filters[coding];
    return abbreviated ? names.abbreviated : names.full;
}

// Running out of memory for zlib leaves a stream that would hold nothing
// of its data: the document stops there.
void report_flate_memory(void *context)
{
    auto *pdf = static_cast<PDF *>(context);
    if (pdf == nullptr || pdf->failed != 0)
        return;
    pdf->failed = 1;
    pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for Flate compression");
}

// The document's zlib stream between its compressed streams.
z_stream_s **spare_of(PDF *pdf)
{
    return pdf != nullptr && pdf->internal != nullptr ? &pdf->internal->flate_spare : nullptr;
}

} // namespace

const char *pdf_coding_filter(int coding, bool abbreviated)
{
    return filter_names(coding, abbreviated)[0];
}

// The header names PDF 1.2 when compress was set before PDF_open; set
// later, it gets the one warning of a feature beyond the header.
int pdf_compressed_coding(PDF *pdf, int plain)
{
    if (pdf->info->compress == 0)
        return plain;
    pdf_need_version(pdf, 2, "Flate-compressed streams");
    return pdf_ascii(pdf) ? CODING_FLATE_ASCII85 : CODING_FLATE;
}

void pdf_chain_begin(pdf_chain *chain, int coding, pdf_writer *next, PDF *pdf)
{
    chain->coding = coding;
    switch (coding) {
    case CODING_ASCII85:
        pdf_ascii85_begin(&chain->ascii85, next);
        chain->head = &chain->ascii85.writer;
        break;
    case CODING_ASCIIHEX:
        pdf_asciihex_begin(&chain->asciihex, next);
        chain->head = &chain->asciihex.writer;
        break;
    case CODING_FLATE:
        pdf_flate_begin(&chain->flate.stage, next, report_flate_memory, pdf, spare_of(pdf));
        chain->head = &chain->flate.stage.writer;
        break;
    case CODING_FLATE_ASCII85:
        pdf_ascii85_begin(&chain->flate.ascii85, next);
        pdf_flate_begin(&chain->flate.stage, &chain->flate.ascii85.writer, report_flate_memory, pdf,
                        spare_of(pdf));
        chain->head = &chain->flate.stage.writer;
        break;
    default:
        chain->coding = CODING_RAW;
        chain->head = next;
        break;
    }
}

// Each stage finishes and hands the rest to the one after it, front to
// back; the sink at the end is left as it is.
void pdf_chain_finish(pdf_chain *chain)
{
    switch (chain->coding) {
    case CODING_RAW:
        break;
    case CODING_FLATE_ASCII85:
        chain->head->finish(chain->head);
        chain->flate.ascii85.writer.finish(&chain->flate.ascii85.writer);
        break;
    default:
        chain->head->finish(chain->head);
        break;
    }
    pdf_chain_release(chain);
}

void pdf_chain_release(pdf_chain *chain)
{
    if (chain->coding == CODING_FLATE || chain->coding == CODING_FLATE_ASCII85)
        pdf_flate_release(&chain->flate.stage);
}

long long pdf_chain_taken(const pdf_chain *chain)
{
    return chain->coding == CODING_ASCII85 ? chain->ascii85.taken : -1;
}

void pdf_write_filters(PDF *pdf, int coding, const char *own, const char *parms, bool as_array,
                       bool abbreviated)
{
    const char *names[3];
    int count = 0;
    for (const char *name :
         {filter_names(coding, abbreviated)[0], filter_names(coding, abbreviated)[1]}) {
        if (name != nullptr)
            names[count++] = name;
    }
    bool has_own = own != nullptr && *own != '\0';
    if (has_own)
        names[count++] = own;
    if (count == 0)
        return;

    bool array = as_array || count > 1;
    pdf_puts(pdf, abbreviated ? "/F " : "/Filter ");
    pdf_puts(pdf, array ? "[" : "");
    for (int i = 0; i < count; ++i)
        pdf_printf(pdf, "%s/%s", i > 0 ? " " : "", names[i]);
    pdf_puts(pdf, array ? "]\n" : "\n");
    // Parameters belong to the data's own filter, which stands last: each
    // encoding in front of it takes a null. They take the form of /Filter,
    // an array for an array: poppler leaves a lone dictionary beside a
    // filter array unused, and then draws predictor rows as samples.
    if (parms != nullptr && has_own) {
        pdf_puts(pdf, abbreviated ? "/DP " : "/DecodeParms ");
        if (!array) {
            pdf_printf(pdf, "%s\n", parms);
        } else {
            pdf_puts(pdf, "[");
            for (int i = 1; i < count; ++i)
                pdf_puts(pdf, "null ");
            pdf_printf(pdf, "%s]\n", parms);
        }
    }
}

long pdf_stream_begin(PDF *pdf, pdf_stream *s, long id, int coding, int extra_lengths)
{
    // The fields, not the stages' blocks (tens of kilobytes, which each
    // stage fills before it passes them on): zeroing those cost more than
    // a small page's whole content.
    s->id = 0;
    s->length_id = 0;
    s->extra_length_count = 0;
    for (int i = 0; i < 3; ++i) {
        s->extra_length_ids[i] = 0;
        s->extra_lengths[i] = 0;
    }
    s->data_start = 0;
    s->chain.coding = coding;
    s->chain.head = nullptr;
    s->chain.flate.stage.zlib = nullptr; // what a release before the chain began looks at
    s->id = pdf_begin_obj(pdf, id);
    if (s->id == 0)
        return 0;
    s->length_id = pdf_alloc_id(pdf);
    s->extra_length_count = extra_lengths < 0 ? 0 : extra_lengths > 3 ? 3 : extra_lengths;
    pdf_puts(pdf, "<<");
    return s->id;
}

void pdf_stream_data(PDF *pdf, pdf_stream *s, long alignment)
{
    pdf_printf(pdf, "/Length %ld 0 R\n", s->length_id);
    for (int i = 0; i < s->extra_length_count; ++i) {
        s->extra_length_ids[i] = pdf_alloc_id(pdf);
        pdf_printf(pdf, "/Length%d %ld 0 R\n", i + 1, s->extra_length_ids[i]);
    }
    if (alignment > 0 && !pdf_failed(pdf)) {
        constexpr long long keyword = sizeof ">>\nstream\n" - 1;
        long long pad = (alignment - (pdf_offset(pdf) + keyword) % alignment) % alignment;
        static const char spaces[] =
            "                                                                ";
        constexpr long long line = sizeof spaces - 1;
        while (pad > 0) {
            long long n = pad < line ? pad : line;
            pdf_write(pdf_out(pdf), spaces, static_cast<std::size_t>(n));
            pad -= n;
        }
    }
    pdf_puts(pdf, ">>\nstream\n");
    if (pdf_failed(pdf))
        return;
    s->data_start = pdf_offset(pdf);
    pdf->stream_start = static_cast<long>(s->data_start);
    pdf_chain_begin(&s->chain, s->chain.coding, &pdf->internal->sink.writer, pdf);
    pdf->internal->out = s->chain.head;
}

void pdf_stream_copy(PDF *pdf, pdf_stream *s, PDF_data_source *src)
{
    if (pdf_failed(pdf) || src == nullptr)
        return;
    pdf_pump(pdf, src, s->chain.head, &pdf->internal->sink);
}

void pdf_stream_end(PDF *pdf, pdf_stream *s)
{
    if (pdf_failed(pdf)) {
        pdf_chain_release(&s->chain);
        pdf->internal->out = &pdf->internal->sink.writer;
        return;
    }
    bool underrun = pdf_chain_taken(&s->chain) == 0;
    pdf_chain_finish(&s->chain);
    pdf->internal->out = &pdf->internal->sink.writer;
    if (underrun)
        pdf_error(pdf, PDF_WARNING, "Data underrun in pdf_ASCII85Encode");
    long length = static_cast<long>(pdf_offset(pdf) - s->data_start);
    pdf_puts(pdf, "endstream\nendobj\n");
    pdf_begin_obj(pdf, s->length_id);
    pdf_printf(pdf, "%ld\nendobj\n", length);
    for (int i = 0; i < s->extra_length_count; ++i) {
        pdf_begin_obj(pdf, s->extra_length_ids[i]);
        pdf_printf(pdf, "%ld\nendobj\n", s->extra_lengths[i]);
    }
}
