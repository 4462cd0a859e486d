#include "core/dictionary/file_aside.hpp"

#include "core/base/failure.hpp"
#include "core/platform/interrupt.hpp"

#include <cstdint>
#include <vector>

namespace rune {

namespace {

// The new file, written, flushed and still open: locked for as long as it
// is, so a later run can tell it from one left by a run that was ended.
template <class Write> platform::File make_aside(const std::string& prefix, const platform::File& like, const Write& write)
{
    platform::File file = platform::create_temporary(prefix);
    const std::string name = file.name();
    try {
        platform::lock_exclusively(file);
        write(file);
        platform::copy_permissions(like, file);
        platform::sync(file);
    } catch (const Failure&) {
        file = platform::File();
        platform::remove_quietly(name);
        throw;
    }
    return file;
}

// Temporary files of the name that an earlier run left when it was ended
// (a kill, a power cut) are removed; one still locked is a run's at work.
void remove_left_temporaries(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string start = path.substr(folder.size()) + std::string(temporary_mark);
    std::vector<std::string> names;
    try {
        names = platform::list_directory(folder.empty() ? std::string(".") : folder);
    } catch (const Failure&) {
        return; // a folder that cannot be listed has nothing to tidy that the run can see
    }
    for (const std::string& name : names) {
        if (!name.starts_with(start) || name.size() == start.size()) continue;
        const std::string left = folder + name;
        try {
            platform::File file = platform::open_for_reading(left);
            if (platform::kind(file) != platform::FileKind::regular || !platform::lock_exclusively(file)) continue;
            file.close();
            platform::remove_quietly(left);
        } catch (const Failure&) {
            // Gone meanwhile, or not ours to open: left as it is.
        }
    }
}

template <class Make> void replace(const std::string& path, const Replacement& how, const Make& make)
{
    refuse_device_name(path);
    if (how.may_replace) how.may_replace(path);
    stop_if_interrupted();
    remove_left_temporaries(path);
    platform::File temporary = make(path + std::string(temporary_mark));
    const std::string name = temporary.name();
    try {
        // A stop that came while the new file was written keeps the old one.
        stop_if_interrupted();
        if (how.before_move) how.before_move();
        // Moved while open (and so locked): a file opened for sharing its
        // deletion moves on Windows too.
        move_into_place(name, path);
    } catch (...) {
        temporary = platform::File();
        platform::remove_quietly(name);
        throw;
    }
}

void write_bytes(const platform::File& file, std::string_view bytes) { platform::write_all(file, bytes.data(), bytes.size()); }

void copy_file(const platform::File& file, const platform::File& from)
{
    std::string piece(std::size_t {1} << 20, '\0');
    for (std::uint64_t at = 0;;) {
        const std::size_t got = platform::read_at(from, at, piece.data(), piece.size());
        if (got == 0) break;
        platform::write_all(file, piece.data(), got);
        at += got;
    }
}

std::string closed(platform::File file)
{
    std::string name = file.name();
    try {
        file.close();
    } catch (const Failure&) {
        file = platform::File();
        platform::remove_quietly(name);
        throw;
    }
    return name;
}

} // namespace

std::string write_aside(const std::string& prefix, std::string_view bytes, const platform::File& like)
{
    return closed(make_aside(prefix, like, [&](const platform::File& file) { write_bytes(file, bytes); }));
}

std::string copy_aside(const std::string& prefix, const platform::File& from)
{
    return closed(make_aside(prefix, from, [&](const platform::File& file) { copy_file(file, from); }));
}

void refuse_device_name(const std::string& path)
{
    if (const std::string device = platform::reserved_device(path); !device.empty())
        throw Failure("refusing to write " + path + ": the name stands for the device " + device + " on Windows, not a file");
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
    replace(path, how, [&](const std::string& prefix) {
        return make_aside(prefix, like, [&](const platform::File& file) { write_bytes(file, bytes); });
    });
}

void replace_written(const std::string& path, const platform::File& like, const std::function<void(const platform::File&)>& write,
                     const Replacement& how)
{
    replace(path, how, [&](const std::string& prefix) { return make_aside(prefix, like, write); });
}

void replace_with_copy(const std::string& path, const platform::File& from, const Replacement& how)
{
    replace(path, how, [&](const std::string& prefix) {
        return make_aside(prefix, from, [&](const platform::File& file) { copy_file(file, from); });
    });
}

} // namespace rune
