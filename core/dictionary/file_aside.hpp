#pragma once
// New files are written aside and moved into place, so a failure never
// leaves a half-written file under a name the user relies on. Every file
// the programs write under a name, and every backup, goes this way.
#include "core/platform/platform.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace rune {

// The mark between a name and the rest of the name of its temporary file
// ("WORDS.BAK.new-Xa3b9Q").
inline constexpr std::string_view temporary_mark = ".new-";

// Writes the bytes to a new file whose name begins with prefix, with the
// access rights of `like`, flushed to the disk and closed, and returns its
// name; on failure the new file is removed again.
std::string write_aside(const std::string& prefix, std::string_view bytes, const platform::File& like);
// The same with a copy of a whole file, read in pieces (a large file is
// never held in memory).
std::string copy_aside(const std::string& prefix, const platform::File& from);

// A file written aside and renamed cannot go to a device, not even NUL: a
// Failure for a name that stands for one on Windows.
void refuse_device_name(const std::string& path);

// Gives a finished temporary file its name with one rename and makes the
// name last (the folder synced); on failure the temporary file is removed.
void move_into_place(const std::string& temporary, const std::string& path);

struct Replacement {
    // Refuses (a Failure) when the file now under the name may not be
    // replaced; asked before anything is written.
    std::function<void(const std::string& path)> may_replace = {};
    // Done once the new file is complete, before it takes the name: the
    // last moment at which a failure or a stop keeps the old file.
    std::function<void()> before_move = {};
};

// The file under path replaced by the bytes (written aside under the
// name's temporary mark, with the access rights of `like`), or left as it
// was on any failure.
void replace_file(const std::string& path, std::string_view bytes, const platform::File& like, const Replacement& how = {});
// The same with a copy of a whole file.
void replace_with_copy(const std::string& path, const platform::File& from, const Replacement& how = {});
// The same with what `write` writes to the new file.
void replace_written(const std::string& path, const platform::File& like, const std::function<void(const platform::File&)>& write,
                     const Replacement& how = {});

} // namespace rune
