#pragma once
// Runs a built program the way a user does: in a directory of its own,
// standard output redirected to a file.
#include <filesystem>
#include <string>
#include <vector>

namespace rune::testing {

struct RunResult {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string output;
};

struct RunOptions {
    bool close_standard_output = false;
    std::vector<std::string> environment {"LANG=C.UTF-8"};
};

RunResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, const RunOptions& options = {});

} // namespace rune::testing
