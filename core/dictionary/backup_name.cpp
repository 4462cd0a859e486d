#include "core/dictionary/backup_name.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/platform.hpp"

namespace rune {

std::string_view masters_file(const std::string& path)
{
    const auto identity = platform::identity_of(path);
    const std::size_t slash = path.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    for (const std::string_view name : {dictionary_format::master_backup_name, dictionary_format::memory_file_name,
                                        dictionary_format::memory_backup_name}) {
        if (identity && identity == platform::identity_of(resolve_name(name))) return name;
        // Also where there is none yet: the same name in the master's folder.
        if (!identity && ascii::equal_ignoring_case(base, name)) {
            const auto here = platform::identity_of(".");
            if (here && here == platform::identity_of(folder)) return name;
        }
    }
    return {};
}

std::string backup_name_for(const std::string& preferred, const std::function<bool(const std::string& path)>& holds_work,
                            NewName new_name)
{
    for (int number = 0; number < 1000; ++number) {
        const std::string name = number == 0 ? preferred : resolve_name(preferred + "." + std::to_string(number), new_name);
        if (is_master_backup(name)) continue;
        if (!platform::exists(name) || !holds_work(name)) return name;
    }
    throw Failure("no name is left for a backup of " + preferred + ": " + preferred + ".1 to .999 all hold work");
}

} // namespace rune
