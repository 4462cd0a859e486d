/*
 * Makes room for the slots and their tags, and empties them one part at a time; a part must be
 * cleared before it is probed or filled.
 */
#include "core/dictionary/tagged_table.hpp"

#include "core/platform/platform.hpp"

#include <algorithm>

namespace rune {

void TaggedTable::allocate(std::size_t slots, std::size_t parts)
{
    // Both old arrays go first, so old and new never take memory together.
    table_.reset();
    tags_.reset();
    // Not value-initialised: each part is cleared by the thread that fills it.
    table_.reset(new std::uint32_t[slots]);
    tags_.reset(new std::uint8_t[slots]);
    platform::prefer_large_pages(table_.get(), slots * sizeof(std::uint32_t));
    platform::prefer_large_pages(tags_.get(), slots);
    slots_ = slots;
    parts_ = parts;
    // 1024 slots in 8 parts give 128 to a part and the mask 127.
    part_mask_ = slots / parts - 1;
}

void TaggedTable::clear_part(std::size_t part)
{
    std::fill_n(table_.get() + part * (part_mask_ + 1), part_mask_ + 1, empty);
    std::fill_n(tags_.get() + part * (part_mask_ + 1), part_mask_ + 1, std::uint8_t {0});
}

} // namespace rune
