// Runs a command with standard output redirected to a file and prints its
// wall time in seconds and its peak resident memory in KiB:
//   measure OUTPUT COMMAND [ARGUMENTS...]   ->   "SECONDS KIB"
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure OUTPUT COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    // Opened, and emptied of the last run's output, before the clock starts:
    // freeing those pages is no part of the command's time.
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (dup2(out, STDOUT_FILENO) < 0) _exit(126);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    close(out);
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) < 0) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (result != 0) {
        std::printf("fail\n");
        return result;
    }
    std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);
    return 0;
}
