/*
 * Opens the input and records its stamp, against which check_unchanged() later compares a fresh
 * one from the same open handle.
 */
#include "core/run/input_file.hpp"

#include "core/base/failure.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/whole_file.hpp"

namespace rune {

InputFile open_input(const std::string& typed_name)
{
    const std::string path = resolve_name(typed_name);
    InputFile input;
    input.file = platform::open_regular_file(path, "input");
    input.stamp = platform::stamp(input.file);
    // Taken from the stamp, so that length and stamp describe the same moment.
    input.length = input.stamp.length;
    input.identity = platform::identity(input.file);
    if (input.length == 0) throw Failure("the input " + path + " is empty");
    return input;
}

void check_unchanged(const InputFile& input)
{
    if (platform::stamp(input.file) != input.stamp) throw Failure("the input changed while it was read");
}

} // namespace rune
