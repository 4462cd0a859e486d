/*
 * Throws a Failure for the first reason found against writing to a path: its name, then the
 * identity of what lies there, then its kind and first bytes. Returning means that the path may be
 * taken. A separate helper changes extensions by looking at the text alone.
 */
#include "core/dictionary/replaceable_name.hpp"

#include "core/base/failure.hpp"
#include "core/dictionary/backup_name.hpp"
#include "core/dictionary/dictionary_writer.hpp"

namespace rune {

void refuse_unless_replaceable(const std::string& path, const std::vector<KeptFile>& keep, std::size_t start_size,
                               const std::function<bool(std::string_view start)>& of_kind, std::string_view other_kind)
{
    const auto refuse = [&](const std::string& why) { throw Failure("refusing to write " + path + ": " + why); };
    // Goes by the name alone, so it holds also where no file exists yet.
    if (const std::string_view name = masters_file(path); !name.empty()) refuse("it is the master's file " + std::string(name));
    const auto identity = platform::identity_of(path);
    if (!identity) return;
    for (const KeptFile& file : keep)
        if (*identity == file.identity) refuse("it is " + std::string(file.what));
    if (const auto master = existing_master(); master && master->identity == *identity)
        refuse("it is the master dictionary " + master->name);
    const platform::File existing = platform::open_for_reading(path);
    if (platform::kind(existing) != platform::FileKind::regular) refuse("it is not a file");
    std::string start(start_size, '\0');
    // A file shorter than start_size hands of_kind only the bytes it has, an empty file none.
    start.resize(platform::read_at(existing, 0, start.data(), start.size()));
    if (!of_kind(start)) refuse(std::string(other_kind));
}

std::string with_extension(const std::string& path, std::string_view extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "v1.2/notes" has no extension and
    // becomes "v1.2/notes.po".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? path.substr(0, dot) : path) + std::string(extension);
}

} // namespace rune
