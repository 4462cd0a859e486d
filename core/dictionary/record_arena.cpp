/*
 * Gives the records their room, writes the jumps that join places filled apart, and throws the
 * failures for records that append cannot take.
 */
#include "core/dictionary/record_arena.hpp"

#include "core/base/failure.hpp"
#include "core/platform/platform.hpp"

#include <algorithm>

namespace rune {

void RecordArena::reserve(std::size_t capacity)
{
    if (capacity <= capacity_) return;
    // Not value-initialised: the room is only touched as records are written.
    std::unique_ptr<char[]> larger(new char[capacity]);
    platform::prefer_large_pages(larger.get(), capacity);
    // Only the first size_ bytes move, so records written in place must be declared with set_end
    // before the room grows.
    if (size_ > 0) std::memcpy(larger.get(), text_.get(), size_);
    text_ = std::move(larger);
    capacity_ = capacity;
}

void RecordArena::refuse(std::size_t length) const
{
    if (length >= jump) throw Failure("a line of the master dictionary is too long to index");
    throw Failure("the master dictionary has more than 4 GiB of lines to index");
}

// Takes jump_size bytes at from; the target is stored in the machine's own byte order, as after()
// reads it back.
void RecordArena::write_jump(std::size_t from, std::size_t to)
{
    const std::uint16_t header = jump;
    const auto target = static_cast<std::uint32_t>(to);
    std::memcpy(text_.get() + from, &header, 2);
    std::memcpy(text_.get() + from + 2, &target, 4);
}

} // namespace rune
