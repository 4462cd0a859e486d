#include "core/po/text_memory.hpp"

#include "core/platform/name_resolution.hpp"
#include "core/platform/platform.hpp"
#include "core/platform/whole_file.hpp"

namespace rune {

TextMemory TextMemory::load()
{
    const std::string path = resolve_name(memory_file_name);
    if (!platform::exists(path)) return {};
    const platform::File file = platform::open_regular_file(path, "memory of texts");
    return from_catalog(read_po_catalog(platform::read_whole(file), path));
}

TextMemory TextMemory::from_catalog(const PoCatalog& catalog)
{
    TextMemory memory;
    for (const PoEntry& entry : catalog.entries) {
        if (entry.obsolete || entry.fuzzy || entry.msgstr.empty()) continue;
        std::string first;
        for (const std::string& comment : entry.comments)
            if (comment.starts_with(first_given_for)) first = comment.substr(first_given_for.size());
        memory.entries_[{entry.context.value_or(std::string()), entry.msgid}] = {entry.msgstr, first};
    }
    return memory;
}

const Remembered* TextMemory::find_own(std::string_view text, std::string_view place) const
{
    const auto found = entries_.find({std::string(place), std::string(text)});
    return found == entries_.end() ? nullptr : &found->second;
}

const Remembered* TextMemory::find(std::string_view text, std::string_view place) const
{
    if (const Remembered* own = find_own(text, place)) return own;
    return find_own(text, "");
}

} // namespace rune
