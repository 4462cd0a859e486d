#pragma once
// The one failure type of both tools. Anything that goes wrong after the
// command line has been accepted is thrown as a Failure and caught by the
// error trap in the run frame, which prints the two failure lines.
#include <stdexcept>
#include <string>

namespace rune {

// Exit statuses of both tools.
enum ExitStatus : int {
    exit_ok = 0,
    exit_failure = 1,
    exit_incomplete_command = 2,
};

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& what, int status = exit_failure)
        : std::runtime_error(what), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Longest byte string the tools handle: words, lines and names.
inline constexpr std::size_t max_string_length = 32767;

} // namespace rune
