#pragma once
// The executable a run reads: opened read-only for the whole run.
#include "core/platform/platform.hpp"

#include <cstdint>
#include <string>

namespace rune {

struct InputFile {
    platform::File file;
    std::uint64_t length = 0;
    platform::FileId identity;
    platform::FileStamp stamp; // at the opening
};

// Opens the input named as typed, without write access; a missing, empty
// or non-regular input is the failure end (nothing is created).
InputFile open_input(const std::string& typed_name);
// The failure end when the input is no longer what was opened (shrunk,
// grown or rewritten since): words read from it may then be from neither
// version.
void check_unchanged(const InputFile& input);

} // namespace rune
