#include "core/run/input_file.hpp"

#include "core/base/failure.hpp"
#include "core/platform/name_resolution.hpp"

namespace rune {

InputFile open_input(const std::string& typed_name)
{
    const std::string path = resolve_name(typed_name);
    if (!platform::exists(path)) throw Failure("no such input file " + path);
    InputFile input;
    input.file = platform::open_for_reading(path);
    if (platform::kind(input.file) != platform::FileKind::regular) throw Failure("the input " + path + " is not a file");
    input.stamp = platform::stamp(input.file);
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
