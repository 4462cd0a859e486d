#pragma once
// Little-endian numbers in the bytes of an executable, read only where the
// bytes are there: a damaged file gives a reason, never a read beyond it.
#include "core/base/failure.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rune::le {

// Whether [at, at + size) lies within bytes of that length, without overflow.
constexpr bool fits(std::size_t length, std::uint64_t at, std::uint64_t size)
{
    return at <= length && size <= length - at;
}

inline std::uint32_t get(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return value;
}

// The 16- or 32-bit number at `at`; a Failure naming `what` when it is not all there.
inline std::uint16_t u16(std::string_view bytes, std::uint64_t at, const char* what)
{
    if (!fits(bytes.size(), at, 2)) throw Failure(std::string(what) + " lies beyond the end of the data");
    return static_cast<std::uint16_t>(get(bytes, static_cast<std::size_t>(at), 2));
}
inline std::uint32_t u32(std::string_view bytes, std::uint64_t at, const char* what)
{
    if (!fits(bytes.size(), at, 4)) throw Failure(std::string(what) + " lies beyond the end of the data");
    return get(bytes, static_cast<std::size_t>(at), 4);
}

inline void put16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
inline void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}
inline void append16(std::string& bytes, std::uint32_t value)
{
    bytes.append(2, '\0');
    put16(bytes, bytes.size() - 2, value);
}
inline void append32(std::string& bytes, std::uint32_t value)
{
    bytes.append(4, '\0');
    put32(bytes, bytes.size() - 4, value);
}

constexpr std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment)
{
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

} // namespace rune::le
