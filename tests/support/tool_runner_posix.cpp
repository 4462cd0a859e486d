// POSIX side of the program runner: fork and exec.
#include "tests/support/tool_runner.hpp"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rune::testing {

RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const RunOptions& options)
    : output_kind_(options.output)
{
    const std::string output_path = (output_dir_ / "stdout").string();
    const std::string errors_path = (output_dir_ / "stderr").string();
    std::vector<std::string> argv_storage {program};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into argv_storage, so it must not grow or change after this loop; the same
    // holds for env_storage and envp.
    for (std::string& argument : argv_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_storage = options.environment;
    std::vector<char*> envp;
    for (std::string& variable : env_storage) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // A value of -1 means no pipe was made; the parent tests for it after the fork.
    int pipe_ends[2] = {-1, -1};
    if ((options.output == RunOptions::Output::broken_pipe || options.output == RunOptions::Output::pipe) &&
        ::pipe(pipe_ends) != 0)
        throw std::runtime_error("pipe failed");

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A failure in the child cannot be thrown to the caller, so it becomes an exit status: 126
        // when the setup fails, 127 when execve does. _exit leaves out the exit handlers and
        // buffered output copied from the parent.
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        const int errors = ::open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) ::_exit(126);
        ::close(errors);
        switch (options.output) {
        case RunOptions::Output::closed: ::close(STDOUT_FILENO); break;
        case RunOptions::Output::pipe:
        case RunOptions::Output::broken_pipe:
            ::close(pipe_ends[0]);
            if (::dup2(pipe_ends[1], STDOUT_FILENO) < 0) ::_exit(126);
            ::close(pipe_ends[1]);
            break;
        case RunOptions::Output::file:
        case RunOptions::Output::file_with_errors: {
            const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
            // Both streams share one open file and so one write position; opening the path twice
            // would let them overwrite each other.
            if (options.output == RunOptions::Output::file_with_errors && ::dup2(out, STDERR_FILENO) < 0) ::_exit(126);
            ::close(out);
        }
        }
        // The limits come after the redirections and before execve, which keeps them. Soft and
        // hard limit are equal, so an ordinary program cannot raise its own.
        if (options.address_space_limit != 0) {
            const rlimit limit {options.address_space_limit, options.address_space_limit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (options.file_size_limit != 0) {
            const rlimit limit {options.file_size_limit, options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Comes after the redirections and undoes them, whatever options.output says.
        if (options.close_all_standard_streams)
            for (int handle = 0; handle <= 2; ++handle) ::close(handle);
        ::signal(SIGPIPE, SIG_DFL);
        // Ignored signals stay ignored across execve. This follows the SIGPIPE reset, so a list
        // that names SIGPIPE still has its way.
        for (int signal_number : options.ignored_signals) ::signal(signal_number, SIG_IGN);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent has to drop its write end, or the read loop in wait() would never see the end of
    // the data.
    if (pipe_ends[0] >= 0) {
        ::close(pipe_ends[1]);
        // For a broken pipe nobody reads: every write of the program fails.
        if (options.output == RunOptions::Output::pipe) pipe_ = pipe_ends[0];
        else ::close(pipe_ends[0]);
    }
}

RunningTool::~RunningTool()
{
    if (pipe_ >= 0) ::close(pipe_);
    // A program nobody waited for is killed first, so that the waitpid that reaps it cannot hang.
    if (!waited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool RunningTool::ended_within(int milliseconds)
{
    // Polls about every 10 ms, at least once for 0: with 25 it polls at 0, 10 and 20. A hit reaps
    // the child, so its status is kept in status_ for wait().
    for (int waited = 0; waited <= milliseconds; waited += 10) {
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            waited_ = true;
            return true;
        }
        ::usleep(10000);
    }
    return false;
}

RunResult RunningTool::wait()
{
    std::string piped;
    if (pipe_ >= 0) {
        char buffer[65536];
        // The pipe is emptied before waiting for the exit, since a program blocked on a full pipe
        // would never end. A read that fails, as when a signal interrupts it, is tried again.
        for (ssize_t got; (got = ::read(pipe_, buffer, sizeof buffer)) != 0;)
            if (got > 0) piped.append(buffer, static_cast<std::size_t>(got));
        ::close(pipe_);
        pipe_ = -1;
    }
    // Already filled in when ended_within() reaped the child; a second waitpid would find no such
    // child.
    int status = status_;
    if (!waited_)
        while (::waitpid(pid_, &status, 0) < 0) {
        }
    waited_ = true;
    RunResult result;
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = output_kind_ == RunOptions::Output::pipe ? piped : output();
    result.errors = errors();
    return result;
}

} // namespace rune::testing
