// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inputs_fuzz.cpp - fuzz target: snapleaf's lists of names and its first look at any file.
#include "fuzz_support.h"

#include "convert.h"
#include "inputs.h"

#include <string_view>

namespace {

// The names of a list: none empty, none with its separator, in order, and
// each a part of the list.
void check_names(std::string_view text, bool nul)
{
    std::vector<std::string_view> names;
    bool taken = snapleaf::split_names(text, nul, names);
    FUZZ_CHECK(taken == (nul || text.find('\0') == std::string_view::npos));
    const char *last = text.data();
    for (std::string_view name : names) {
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(name.find(nul ? '\0' : '\n') == std::string_view::npos);
        FUZZ_CHECK(name.data() >= last && name.data() + name.size() <= text.data() + text.size());
        last = name.data() + name.size();
    }
}

} // namespace

// The input is a list in both forms, and a file's first bytes: the look at
// it names a reader or gives a reason, never both and never neither, and a
// stream's test of its start agrees with the signatures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    check_names(text, false);
    check_names(text, true);

    static const std::string path = fuzz::scratch_dir() + "/input";
    fuzz::write_file(path, data, size);
    snapleaf::FirstLook look = snapleaf::first_look(path.c_str());
    FUZZ_CHECK((look.format == nullptr) != look.reason.empty());
    FUZZ_CHECK(look.head == text.substr(0, look.head.size()));
    if (look.format != nullptr) {
        bool ask_again = false;
        std::string reason = snapleaf::refusal_reason(look, nullptr, ask_again);
        FUZZ_CHECK(!reason.empty());
        // A signature at the start is a start an image may have.
        if (look.by_signature)
            FUZZ_CHECK(snapleaf::may_be_image(look.head));
    }
    const char *what = snapleaf::looks_like(text.substr(0, 4096));
    FUZZ_CHECK(what == nullptr || std::strlen(what) > 0);
    return 0;
}
