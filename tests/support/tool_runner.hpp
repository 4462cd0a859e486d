#pragma once
// Runs a built program the way a user does: in a directory of its own,
// standard output redirected to a file (or closed, or a broken pipe).
#include "tests/support/fixtures.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace rune::testing {

struct RunResult {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string output;
    std::string errors; // standard error
};

struct RunOptions {
    // file: polled with output(); pipe: read at wait(), for runs whose
    // file size limit must not touch what they print; file_with_errors:
    // standard error goes to the same file (2>&1), so errors stays empty.
    enum class Output { file, file_with_errors, pipe, closed, broken_pipe };
    Output output = Output::file;
    std::uint64_t file_size_limit = 0; // bytes; 0 for none (POSIX only)
    std::uint64_t address_space_limit = 0; // bytes, as prlimit --as; 0 for none (POSIX only)
    bool close_all_standard_streams = false; // <&- >&- 2>&-
    std::vector<int> ignored_signals;        // as nohup or trap '' leave them (POSIX only)
    // POSIX: the whole environment; Windows: added to this process's own,
    // which the system needs to start a program at all.
    std::vector<std::string> environment {"LANG=C.UTF-8"};
};

class RunningTool {
public:
    RunningTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& directory, const RunOptions& options);
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;
    ~RunningTool();

#ifdef _WIN32
    unsigned long process_id() const { return process_id_; }
#else
    pid_t pid() const { return pid_; }
#endif
    // What the program has written to its standard output so far.
    std::string output() const;
    std::string errors() const;
    RunResult wait();
    // Whether the program ended within the time, without reading its pipe.
    bool ended_within(int milliseconds);

private:
    TempDir output_dir_;
    RunOptions::Output output_kind_;
#ifdef _WIN32
    void* process_ = nullptr; // HANDLE
    void* pipe_ = nullptr;    // read end, for Output::pipe
    unsigned long process_id_ = 0;
#else
    pid_t pid_ = -1;
    int pipe_ = -1; // read end, for Output::pipe
    int status_ = 0;
#endif
    bool waited_ = false;
};

RunResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, const RunOptions& options = {});

} // namespace rune::testing
