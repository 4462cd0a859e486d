// What the program runner does the same way everywhere.
#include "tests/support/tool_runner.hpp"

namespace rune::testing {

// Gives empty text for a pipe, whose bytes come back only through wait(), and also while the file
// does not exist yet: on POSIX the child creates it, so an early poll can get here first.
std::string RunningTool::output() const
{
    const auto path = output_dir_ / "stdout";
    const bool to_file = output_kind_ == RunOptions::Output::file || output_kind_ == RunOptions::Output::file_with_errors;
    if (!to_file || !std::filesystem::exists(path)) return {};
    return read_file(path);
}

std::string RunningTool::errors() const
{
    // The file can be absent when the child stopped before opening it.
    const auto path = output_dir_ / "stderr";
    return std::filesystem::exists(path) ? read_file(path) : std::string();
}

RunResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, const RunOptions& options)
{
    return RunningTool(program, arguments, directory, options).wait();
}

} // namespace rune::testing
