// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// prepare.cpp - image streams decoded and compressed ahead of the document, possibly in another
// thread.
#include "image_internal.h"

bool pdf_image_prepared(const PDF_image *) { return false; }
