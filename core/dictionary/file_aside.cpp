#include "core/dictionary/file_aside.hpp"

#include "core/base/failure.hpp"

namespace rune {

std::string write_aside(const std::string& prefix, std::string_view bytes, const platform::File& like)
{
    platform::File file = platform::create_temporary(prefix);
    const std::string name = file.name();
    try {
        platform::write_all(file, bytes.data(), bytes.size());
        platform::copy_permissions(like, file);
        platform::sync(file);
        file.close();
    } catch (const Failure&) {
        file = platform::File();
        platform::remove_quietly(name);
        throw;
    }
    return name;
}

} // namespace rune
