// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// abi_0_6.cpp - the page sizes under the names that programs linked by release 0.6 bind to.
//
// Only the shared library holds this file. Its symbols carry the version
// FOLIUM_0 without being its default, so the dynamic linker hands them to
// the programs linked then, and no new link binds to them: a new program
// may use the short names (a4, letter, ...) for its own variables, in its
// own objects or beside a static libfolium, which has none of them.

extern "C" {

[[gnu::visibility("default")]] extern const double folium_0_6_a0[2] = {2380, 3368};
[[gnu::visibility("default")]] extern const double folium_0_6_a1[2] = {1684, 2380};
[[gnu::visibility("default")]] extern const double folium_0_6_a2[2] = {1190, 1684};
[[gnu::visibility("default")]] extern const double folium_0_6_a3[2] = {842, 1190};
[[gnu::visibility("default")]] extern const double folium_0_6_a4[2] = {595, 842};
[[gnu::visibility("default")]] extern const double folium_0_6_a5[2] = {421, 595};
[[gnu::visibility("default")]] extern const double folium_0_6_a6[2] = {297, 421};
[[gnu::visibility("default")]] extern const double folium_0_6_b5[2] = {501, 709};
[[gnu::visibility("default")]] extern const double folium_0_6_letter[2] = {612, 792};
[[gnu::visibility("default")]] extern const double folium_0_6_legal[2] = {612, 1008};
[[gnu::visibility("default")]] extern const double folium_0_6_ledger[2] = {1224, 792};
[[gnu::visibility("default")]] extern const double folium_0_6_p11x17[2] = {792, 1224};

} // extern "C"

// The names must also stand in FOLIUM_0's list in cmake/folium.map.
#define FOLIUM_0_6(name, old) __asm__(".symver " #name ", " #old "@FOLIUM_0");
FOLIUM_0_6(folium_0_6_a0, a0)
FOLIUM_0_6(folium_0_6_a1, a1)
FOLIUM_0_6(folium_0_6_a2, a2)
FOLIUM_0_6(folium_0_6_a3, a3)
FOLIUM_0_6(folium_0_6_a4, a4)
FOLIUM_0_6(folium_0_6_a5, a5)
FOLIUM_0_6(folium_0_6_a6, a6)
FOLIUM_0_6(folium_0_6_b5, b5)
FOLIUM_0_6(folium_0_6_letter, letter)
FOLIUM_0_6(folium_0_6_legal, legal)
FOLIUM_0_6(folium_0_6_ledger, ledger)
FOLIUM_0_6(folium_0_6_p11x17, p11x17)
