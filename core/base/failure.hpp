#pragma once
// The one failure type of both tools. Anything that goes wrong after the
// command line has been accepted is thrown as a Failure and caught by the
// error trap at the entry point, which prints the two failure lines and the
// reason (what() names what failed, the file and the system's reason).
#include <stdexcept>
#include <string>

namespace rune {

// Exit statuses of the tools.
enum ExitStatus : int {
    exit_ok = 0,
    exit_failure = 1,
    exit_incomplete_command = 2,
    exit_signal_base = 128, // 128 + the signal that stopped the run
};

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& what, int status = exit_failure)
        : std::runtime_error(what), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

} // namespace rune
