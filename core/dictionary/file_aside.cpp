#include "core/dictionary/file_aside.hpp"

#include "core/base/failure.hpp"
#include "core/platform/interrupt.hpp"

#include <cstdint>

namespace rune {

namespace {

template <class Write> std::string make_aside(const std::string& prefix, const platform::File& like, const Write& write)
{
    platform::File file = platform::create_temporary(prefix);
    const std::string name = file.name();
    try {
        write(file);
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

template <class Make> void replace(const std::string& path, const Replacement& how, const Make& make)
{
    if (how.may_replace) how.may_replace(path);
    stop_if_interrupted();
    const std::string temporary = make(path + std::string(temporary_mark));
    try {
        // A stop that came while the new file was written keeps the old one.
        stop_if_interrupted();
        if (how.before_move) how.before_move();
    } catch (...) {
        platform::remove_quietly(temporary);
        throw;
    }
    move_into_place(temporary, path);
}

} // namespace

std::string write_aside(const std::string& prefix, std::string_view bytes, const platform::File& like)
{
    return make_aside(prefix, like, [&](const platform::File& file) { platform::write_all(file, bytes.data(), bytes.size()); });
}

std::string copy_aside(const std::string& prefix, const platform::File& from)
{
    return make_aside(prefix, from, [&](const platform::File& file) {
        std::string piece(std::size_t {1} << 20, '\0');
        for (std::uint64_t at = 0;;) {
            const std::size_t got = platform::read_at(from, at, piece.data(), piece.size());
            if (got == 0) break;
            platform::write_all(file, piece.data(), got);
            at += got;
        }
    });
}

void move_into_place(const std::string& temporary, const std::string& path)
{
    try {
        platform::rename(temporary, path);
    } catch (const Failure&) {
        platform::remove_quietly(temporary);
        throw;
    }
    platform::sync_folder_of(path);
}

void replace_file(const std::string& path, std::string_view bytes, const platform::File& like, const Replacement& how)
{
    replace(path, how, [&](const std::string& prefix) { return write_aside(prefix, bytes, like); });
}

void replace_with_copy(const std::string& path, const platform::File& from, const Replacement& how)
{
    replace(path, how, [&](const std::string& prefix) { return copy_aside(prefix, from); });
}

} // namespace rune
