// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// object.cpp - object numbers and the offsets the cross-reference table needs.
#include "core_internal.h"

namespace {

// A cross-reference entry holds ten digits of offset.
constexpr long long largest_offset = 9999999999LL;

} // namespace

// Numbers are handed out from 1 on, as far as memory goes; entry 0 of the
// table belongs to the head of the free list. The record's own xref array
// mirrors the first PDF_MAX_OBJECTS entries for callers that read it.
long pdf_alloc_id(PDF *pdf)
{
    if (pdf_failed(pdf))
        return 0;
    long id = pdf->last_id + 1;
    if (!pdf_table_reserve(pdf->internal->offsets, id + 1, "pdf_alloc_id")) {
        pdf->failed = 1;
        pdf_error(pdf, PDF_FATAL_ERROR,
                  "Couldn't allocate the cross-reference table for object %ld", id);
        return 0;
    }
    pdf->last_id = id;
    pdf->internal->offsets.items[id] = -1;
    if (id < PDF_MAX_OBJECTS)
        pdf->xref[id] = -1;
    return id;
}

// The offset is taken before the header line "N 0 obj" is written, so the
// xref entry points at the first byte of the object. The sink counts every
// byte, so the offset needs no seekable stream.
long pdf_begin_obj(PDF *pdf, long id)
{
    if (id == 0)
        id = pdf_alloc_id(pdf);
    if (pdf_failed(pdf) || id <= 0 || id > pdf->last_id)
        return 0;
    long long offset = pdf_offset(pdf);
    if (offset > largest_offset) {
        pdf->failed = 1;
        pdf_error(pdf, PDF_FATAL_ERROR, "PDF output file too large");
        return 0;
    }
    pdf->internal->offsets.items[id] = offset;
    if (id < PDF_MAX_OBJECTS)
        pdf->xref[id] = static_cast<long>(offset);
    pdf_printf(pdf, "%ld 0 obj\n", id);
    return id;
}
