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
};

// Opens the input named as typed, without write access; a missing, empty
// or non-regular input is the failure end (nothing is created).
InputFile open_input(const std::string& typed_name);

} // namespace rune
