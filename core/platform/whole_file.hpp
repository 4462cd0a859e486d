#pragma once
// A whole file read into memory: for the small files the loop's helper
// programs read whole (a dictionary to merge or export, a master).
#include "core/platform/platform.hpp"

#include <string>

namespace rune::platform {

inline std::string read_whole(const File& file)
{
    std::string bytes(static_cast<std::size_t>(file_length(file)), '\0');
    bytes.resize(read_at(file, 0, bytes.data(), bytes.size()));
    return bytes;
}

} // namespace rune::platform
