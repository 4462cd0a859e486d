/*
 * Forks a child that enters the given directory, sends its standard output to a temporary file or
 * closes it, and becomes the program through execve. The parent waits for the end and only then
 * reads the file, so output is complete when the call returns. Standard error is left as
 * inherited.
 */
#include "tool_runner.hpp"

#include "fixtures.hpp"

#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace rune::testing {

RunResult run_tool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, const RunOptions& options)
{
    TempDir output_dir;
    const std::string output_path = (output_dir / "stdout").string();
    std::vector<std::string> argv_storage {program};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into argv_storage, which must stay unchanged until execve.
    for (std::string& argument : argv_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_storage = options.environment;
    std::vector<char*> envp;
    for (std::string& variable : env_storage) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Setup failures reach the caller as status 126, a failed execve as 127.
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        if (options.close_standard_output) {
            ::close(STDOUT_FILENO);
        } else {
            const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
            ::close(out);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    // Tries again when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0) {
    }
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // With standard output closed the file was never created.
    if (!options.close_standard_output) result.output = read_file(output_path);
    return result;
}

} // namespace rune::testing
