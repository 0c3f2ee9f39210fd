// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// object.cpp - object numbers and the offsets the cross-reference table needs.
#include "core_internal.h"

// Numbers 1 to PDF_MAX_OBJECTS - 1 can be handed out; xref entry 0 belongs
// to the head of the free list. A handler that returns from the overflow
// report leaves the document failed, and 0 tells the caller nothing was
// handed out; last_id never passes the table.
long pdf_alloc_id(PDF *pdf)
{
    if (pdf_failed(pdf))
        return 0;
    long id = pdf->last_id + 1;
    if (id >= PDF_MAX_OBJECTS) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Too many objects (%ld)!", id);
        pdf->failed = 1;
        return 0;
    }
    pdf->last_id = id;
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
    pdf->xref[id] = static_cast<long>(pdf_offset(pdf));
    pdf_printf(pdf, "%ld 0 obj\n", id);
    return id;
}
